#pragma once
// Shared by the libFuzzer targets: a broken promise aborts (libFuzzer then
// keeps the input as a crash artifact), and the readers of files get a
// private folder to write their inputs into.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

inline void require(bool holds, const char* promise, const std::string& detail = "")
{
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s %s\n", promise, detail.c_str());
    std::abort();
}

// Makes a fresh folder under $TMPDIR (the suite's runner gives each target
// its own) the working directory, once per process.
inline void enterScratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()) || chdir(name.data()) != 0) {
        std::perror("fuzz scratch folder");
        std::abort();
    }
}

inline void writeWholeFile(const char* name, const std::string& content)
{
    std::FILE* file = std::fopen(name, "wb");
    require(file != nullptr, "the scratch folder is writable", name);
    require(std::fwrite(content.data(), 1, content.size(), file) == content.size(), "a scratch file is written", name);
    std::fclose(file);
}

// The input split at NUL bytes into at most `most` words (n NUL bytes give
// n + 1 words), for command lines: a real argv word never holds a NUL.
inline std::vector<std::string> splitWords(const unsigned char* data, size_t size, size_t most)
{
    std::vector<std::string> words;
    std::string word;
    for (size_t k = 0; k < size && words.size() < most; k++) {
        if (data[k] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += (char)data[k];
        }
    }
    if (words.size() < most)
        words.push_back(word);
    return words;
}

inline std::vector<char*> makeArgv(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    return argv;
}

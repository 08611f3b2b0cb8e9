/*
 * Builds cells for the tests, sets up scratch and working folders, runs shell commands and reads
 * what they leave behind. runProgram sends both streams to files in a ScratchDir and loads them
 * with readFile, which also serves folderContents and readRunJson. The working directory belongs
 * to the whole process, so nested InFolder objects must end in reverse order of creation.
 */
#include "tests/support/TestSupport.h"

#include "io/FolderLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

Agent* addCell(AgentList<Agent>& list, Boxes<Agent*>* boxes, float x, float y, float z, int type, float radius)
{
    Agent* cell = new Agent();
    cell->position[0] = x;
    cell->position[1] = y;
    cell->position[2] = z;
    cell->type = (int8_t)type;
    cell->radius = radius;
    // Filed under the same coordinates the cell stores, because a later remove finds its box from
    // the position.
    if (boxes)
        boxes->add(x, y, z, cell);
    list.append(cell);
    return cell;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tissue-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place and returns a pointer into pattern, so the buffer
    // must be writable and path has to take a copy.
    char* made = mkdtemp(pattern.data());
    if (!made)
        std::abort();
    path = made;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // A test may have taken away its folder's write permission, which would block the removal. The
    // error_code overloads report failure without throwing, as a destructor must not throw.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

InFolder::InFolder(const std::string& path)
{
    char buffer[4096];
    previous = getcwd(buffer, sizeof buffer) ? buffer : "/";
    if (chdir(path.c_str()) != 0)
        std::abort();
}

InFolder::~InFolder()
{
    // Going on in the wrong folder would mislead every later test, so failure ends the process.
    if (chdir(previous.c_str()) != 0)
        std::abort();
}

ProgramResult runProgram(const std::string& command, const std::string& directory)
{
    ScratchDir streams;
    std::string outFile = streams.file("out"), errFile = streams.file("err");
    // When cd fails the command never starts. Input from /dev/null gives a prompting program end
    // of file instead of a hang.
    std::string full = "cd '" + directory + "' && " + command + " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
    int status = std::system(full.c_str());
    ProgramResult result;
    // system returns a wait status, not an exit code: exit 3 gives 3, signal 11 gives 139. If
    // neither case holds, exitCode stays -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

std::string readFile(const std::string& path)
{
    // A file that can't be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string binary(const std::string& name) { return std::string(TISSUE_BIN_DIR) + "/" + name; }

std::string testHelper(const std::string& name) { return std::string(TISSUE_TEST_BIN_DIR) + "/" + name; }

DefaultRun defaultCryptRun()
{
    DefaultRun run{TISSUE_DEFAULT_CRYPT_DIR, ""};
    nlohmann::json record = readRunJson(run.folder + "/run.json");
    EXPECT_EQ(record.value("state", ""), "finished")
        << "no finished default run in " << run.folder << ": run this test through ctest, whose fixture makes it";
    run.out = readFile(run.folder + ".out");
    return run;
}

std::string onVirtualDisplay() { return std::string(TISSUE_SOURCE_DIR) + "/scripts/with-xvfb --screen 1024x1024x24 "; }

std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.path().filename() != folderLockFileName)
            names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folderContents(const std::string& path)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : folderEntries(path))
        contents[name] = readFile(path + "/" + name);
    return contents;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

nlohmann::json readRunJson(const std::string& path)
{
    // With exceptions off, bad text parses to a discarded value, which is not an object. Callers
    // can therefore use value() without a type error.
    nlohmann::json record = nlohmann::json::parse(readFile(path), nullptr, false);
    return record.is_object() ? record : nlohmann::json::object();
}

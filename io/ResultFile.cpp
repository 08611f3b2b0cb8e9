#include "io/ResultFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static std::string describeFailure(const std::string& path, const char* what, int code)
{
    return std::string("cannot ") + what + " \"" + path + "\": " + std::strerror(code);
}

static bool writeAll(int descriptor, const std::string& content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = write(descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= (size_t)written;
    }
    return true;
}

bool replaceFile(const std::string& path, const std::string& content, std::string& error)
{
    // The process id keeps two programs writing into one folder from
    // sharing a temporary file.
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = describeFailure(path, "write result file", errno);
        return false;
    }
    // The data must be on disk before the name points at it, or a crash
    // could leave a renamed but empty file.
    bool written = writeAll(descriptor, content) && fsync(descriptor) == 0;
    int code = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        code = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (written)
        code = errno;
    unlink(temporary.c_str());
    error = describeFailure(path, "write result file", code);
    return false;
}

bool readResultFile(const std::string& path, std::string& content, bool& exists, std::string& error)
{
    content.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    exists = file != nullptr;
    if (!file) {
        if (errno == ENOENT)
            return true;
        error = describeFailure(path, "read", errno);
        return false;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    int code = errno;
    std::fclose(file);
    if (failed) {
        error = describeFailure(path, "read", code);
        return false;
    }
    return true;
}

bool appendToFile(const std::string& path, const std::string& content, std::string& error)
{
    std::string whole;
    bool exists;
    if (!readResultFile(path, whole, exists, error))
        return false;
    whole += content;
    return replaceFile(path, whole, error);
}

void appendFormatted(std::string& out, const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if ((size_t)length < sizeof line) {
        out.append(line, (size_t)length);
        return;
    }
    // Longer than a record line: format again into the string itself.
    size_t start = out.size();
    out.resize(start + (size_t)length + 1);
    va_start(arguments, format);
    std::vsnprintf(&out[start], (size_t)length + 1, format, arguments);
    va_end(arguments);
    out.resize(start + (size_t)length);
}

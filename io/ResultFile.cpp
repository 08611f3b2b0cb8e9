#include "io/ResultFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/BoundedRead.h"

static std::string describeFailure(const std::string& path, const char* what, int code)
{
    return std::string("cannot ") + what + " \"" + path + "\": " + std::strerror(code);
}

bool writeAll(int descriptor, const char* data, size_t size)
{
    size_t left = size;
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

// The name is one no other process can predict: O_EXCL fails on any
// existing entry, a symbolic link included, so nothing planted at the name
// is ever opened.
int createTemporaryBeside(const std::string& path, mode_t mode, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char noise[8];
        if (getrandom(noise, sizeof noise, 0) != (ssize_t)sizeof noise)
            return -1;
        char suffix[2 * sizeof noise + 1];
        for (size_t k = 0; k < sizeof noise; k++)
            std::snprintf(suffix + 2 * k, 3, "%02x", noise[k]);
        // The process id tells whose a file left by a killed run was.
        temporary = path + "." + std::to_string(getpid()) + "." + suffix + ".tmp";
        int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

int replaceFileContent(const std::string& path, const std::string& content, mode_t mode)
{
    std::string temporary;
    // The kernel applies the umask to `mode`, as for any new file.
    int descriptor = createTemporaryBeside(path, mode, temporary);
    if (descriptor < 0)
        return errno;
    // The data must be on disk before the name points at it, or a crash
    // could leave a renamed but empty file.
    bool written = writeAll(descriptor, content.data(), content.size()) && fsync(descriptor) == 0;
    int code = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        code = errno;
    }
    // rename replaces whatever entry has the name, a link too, and never
    // writes into what that entry points at.
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return 0;
    if (written)
        code = errno;
    unlink(temporary.c_str());
    return code != 0 ? code : EIO;
}

int checkReplaceable(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return EISDIR;
    std::string temporary;
    int descriptor = createTemporaryBeside(path, 0600, temporary);
    if (descriptor < 0)
        return errno;
    close(descriptor);
    unlink(temporary.c_str());
    return 0;
}

bool replaceFile(const std::string& path, const std::string& content, std::string& error)
{
    int code = replaceFileContent(path, content);
    if (code == 0)
        return true;
    error = describeFailure(path, "write result file", code);
    return false;
}

// A result file is this system's own and read as a whole; it may have grown
// a little between its size and its end (a run appending to it elsewhere).
constexpr size_t resultFileGrowth = size_t(1) << 20;

bool readResultFile(const std::string& path, std::string& content, bool& exists, std::string& error)
{
    content.clear();
    // O_NONBLOCK: a FIFO at the name must not hang the run; it is refused
    // below like every other file that is not a regular one.
    int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    exists = descriptor >= 0;
    if (descriptor < 0) {
        if (errno == ENOENT)
            return true;
        error = describeFailure(path, "read", errno);
        return false;
    }
    struct stat status;
    int code = 0;
    if (fstat(descriptor, &status) != 0)
        code = errno;
    else if (S_ISDIR(status.st_mode))
        code = EISDIR;
    else if (!S_ISREG(status.st_mode))
        code = EINVAL;
    if (code == 0)
        code = readDescriptor(descriptor, (size_t)status.st_size + resultFileGrowth, content);
    close(descriptor);
    if (code == 0)
        return true;
    content.clear();
    error = code == EINVAL ? "cannot read \"" + path + "\": not a regular file" : describeFailure(path, "read", code);
    return false;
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

std::string resultPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

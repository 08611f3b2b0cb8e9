/*
 * Reads a file or an open descriptor into a string up to a cap, and gives a reason as text when it
 * cannot. readBoundedFile opens the path, refuses a regular file whose stated size is already over
 * the cap, and leaves the reading to readDescriptor, whose errno-style code it turns into a
 * message. It closes the descriptor it opened on both ways out, while readDescriptor leaves its
 * caller's open.
 */
#include "io/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string describeSize(uint64_t bytes)
{
    // Only exact multiples get a unit: 4194304 gives "4 MiB", but 4194305 gives "4194305 bytes".
    if (bytes >= (uint64_t(1) << 30) && bytes % (uint64_t(1) << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (uint64_t(1) << 20) && bytes % (uint64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

bool readBoundedFile(const std::string& path, size_t most, std::string& content, std::string& problem)
{
    content.clear();
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        problem = std::strerror(errno);
        return false;
    }
    std::string tooLarge = "it is larger than " + describeSize(most) + ", the most it may hold";
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && (uint64_t)status.st_size > most) {
        close(descriptor);
        problem = tooLarge;
        return false;
    }
    int code = readDescriptor(descriptor, most, content);
    close(descriptor);
    if (code == 0)
        return true;
    problem = code == EFBIG ? tooLarge : std::strerror(code);
    return false;
}

int readDescriptor(int descriptor, size_t most, std::string& content)
{
    content.clear();
    // In chunks, and one byte past the cap at most: a file that does not
    // say its size (a pipe, a device) is stopped there.
    char buffer[65536];
    int code = 0;
    while (content.size() <= most) {
        // With a cap of 100 and 98 bytes held, want is 3: a 101st byte proves the file too large.
        size_t want = std::min(sizeof buffer, most + 1 - content.size());
        ssize_t got = read(descriptor, buffer, want);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            break;
        }
        content.append(buffer, (size_t)got);
    }
    if (code == 0 && content.size() > most)
        code = EFBIG;
    if (code != 0)
        content.clear();
    return code;
}

#include "io/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The process id written by the holder, or "" while it has not yet written
// it (or could not).
static std::string readHolder(int descriptor)
{
    char text[32] = {};
    ssize_t got = pread(descriptor, text, sizeof text - 1, 0);
    std::string holder = got > 0 ? std::string(text, (size_t)got) : "";
    size_t end = holder.find_first_not_of("0123456789");
    return holder.substr(0, end == std::string::npos ? holder.size() : end);
}

bool lockFolder(const std::string& folder, FolderLock& lock, std::string& error)
{
    unlockFolder(lock);
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + folderLockFileName;
    // A link planted at the name is not followed; a FIFO does not block.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    bool writable = descriptor >= 0;
    if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A folder, or a lock file, of someone else's: a read-only
        // descriptor locks just as well.
        descriptor = open(path.c_str(), O_RDONLY | flags);
        if (descriptor < 0 && errno == ENOENT)
            return true;   // nothing can be written into this folder at all
    }
    if (descriptor < 0) {
        error = "cannot lock output folder '" + folder + "': " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        error = "cannot lock output folder '" + folder + "': " + path + " is not a regular file";
        return false;
    }
    int taken;
    do
        taken = flock(descriptor, LOCK_EX | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        int code = errno;
        std::string holder;
        // The holder writes its id just after it takes the lock.
        for (int attempt = 0; attempt < 50 && holder.empty() && code == EWOULDBLOCK; attempt++) {
            holder = readHolder(descriptor);
            if (holder.empty())
                usleep(2000);
        }
        close(descriptor);
        if (code != EWOULDBLOCK)
            error = "cannot lock output folder '" + folder + "': " + std::strerror(code);
        else
            error = "output folder '" + folder + "' is in use by another run" +
                    (holder.empty() ? std::string() : " (process " + holder + ")");
        return false;
    }
    if (writable) {
        std::string id = std::to_string(getpid()) + "\n";
        // Only for the message of a run that is refused: a failure here
        // leaves the lock as good as it is.
        if (ftruncate(descriptor, 0) == 0) {
            ssize_t written = pwrite(descriptor, id.data(), id.size(), 0);
            (void)written;
        }
    }
    lock.descriptor = descriptor;
    return true;
}

void unlockFolder(FolderLock& lock)
{
    if (lock.descriptor >= 0)
        close(lock.descriptor);
    lock.descriptor = -1;
}

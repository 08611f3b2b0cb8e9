#include "gui/ImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/ResultFile.h"

static std::string describeFailure(const std::string& path, int code)
{
    return "cannot write picture \"" + path + "\": " + std::strerror(code);
}

// The process's file-creation mask, read without changing it (umask() can
// only be read by setting it, which would race with the simulation thread
// creating its result files).
static mode_t currentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    mode_t mask = 022;
    if (!status)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = (mode_t)value;
            break;
        }
    }
    std::fclose(status);
    return mask;
}

std::string temporaryImagePattern(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + ".XXXXXX";
}

bool saveImageReplacing(const QImage& image, const std::string& path, const std::string& format, std::string& error)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.c_str(), -1)) {
        error = "cannot encode picture \"" + path + "\" as " + format;
        return false;
    }

    // mkstemp makes the name unique and creates the file exclusively, so it
    // never opens a file or follows a link that is already there.
    std::string temporary = temporaryImagePattern(path);
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = describeFailure(path, errno);
        return false;
    }
    // mkstemp creates the file for its owner only; the picture gets the
    // permissions that creating it directly would have given.
    bool written = fchmod(descriptor, 0666 & ~currentUmask()) == 0 &&
                   writeAll(descriptor, encoded.constData(), (size_t)encoded.size()) && fsync(descriptor) == 0;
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
    error = describeFailure(path, code);
    return false;
}

#include "app/Movie.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "io/ResultFile.h"
#include "tools/common/ChildProcess.h"

const char* const missingFfmpegMessage =
    "--movie needs ffmpeg, which is not installed (Debian's package ffmpeg; scripts/install-deps installs it)";

std::string findProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield one last empty folder, which means the current one:
    // "/bin:" gives /bin, then ".".
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat info;
        // Directories can pass the X_OK test too, hence the check for a regular file.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

bool encodeMovie(const std::string& ffmpeg, const std::string& moviePath, std::string& error)
{
    // The movie goes into a file this process made (exclusively, never
    // through a link) and holds open; ffmpeg writes it as its standard
    // output, reopened by /proc/self/fd/1 so the mp4 muxer can seek back
    // to its index. No name ffmpeg opens can be planted beforehand.
    std::string temporary;
    int descriptor = createTemporaryBeside(moviePath, 0666, temporary);
    if (descriptor < 0) {
        error = "cannot write movie " + moviePath + ": " + std::strerror(errno);
        return false;
    }
    ChildSpec spec;
    spec.program = ffmpeg;
    spec.outDescriptor = descriptor;
    // H.264 in 4:2:0, which every player takes; it needs an even size.
    spec.arguments = {"-nostdin",
                      "-y",
                      "-loglevel",
                      "error",
                      "-framerate",
                      "25",
                      "-start_number",
                      "1",
                      "-i",
                      "test%03d.png",
                      "-vf",
                      "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                      "-c:v",
                      "libx264",
                      "-pix_fmt",
                      "yuv420p",
                      "-f",
                      "mp4",
                      "file:/proc/self/fd/1"};
    spec.environment = currentEnvironment();
    pid_t child = startChild(spec, error);
    int status = 0;
    while (child >= 0 && waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
            child = -1;
        }
    }
    bool encoded = child >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (child >= 0 && !encoded)
        error = "ffmpeg could not encode the frames into " + moviePath;
    // The name still stands for the file made above (not for a link put
    // there since), and its data are on disk before it becomes the movie.
    struct stat made, named;
    bool ours = fstat(descriptor, &made) == 0 && lstat(temporary.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                made.st_dev == named.st_dev && made.st_ino == named.st_ino;
    if (encoded && (!ours || fsync(descriptor) != 0 || std::rename(temporary.c_str(), moviePath.c_str()) != 0)) {
        error = "cannot write movie " + moviePath + (ours ? std::string(": ") + std::strerror(errno) : "");
        encoded = false;
    }
    close(descriptor);
    if (!encoded && ours)
        unlink(temporary.c_str());
    return encoded;
}

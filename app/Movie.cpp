/*
 * Looks up an executable along PATH and runs ffmpeg as a child process that turns the numbered
 * frames into one movie. The encoder blocks until the child ends, so it belongs on a thread that
 * may wait. The movie appears under its final name only after ffmpeg has exited with status 0.
 */
#include "app/Movie.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    size_t slash = moviePath.rfind('/');
    std::string folder = slash == std::string::npos ? "" : moviePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? moviePath : moviePath.substr(slash + 1);
    // For out/a.mp4 this is out/.a.mp4.partial: staying in the same folder keeps the rename within
    // one file system. The ending tells ffmpeg nothing, so the format is given with -f.
    std::string temporary = folder + "." + name + ".partial";
    ChildSpec spec;
    spec.program = ffmpeg;
    // H.264 in 4:2:0, which every player takes; it needs an even size.
    spec.arguments = {"-nostdin", "-y",      "-loglevel", "error",   "-framerate", "25",       "-start_number",
                      "1",        "-i",      "test%03d.png", "-vf",  "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                      "-c:v",     "libx264", "-pix_fmt", "yuv420p", "-f",         "mp4",      temporary};
    spec.environment = currentEnvironment();
    pid_t child = startChild(spec, error);
    if (child < 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait while ffmpeg is still running; only other errors give up.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
            return false;
        }
    }
    // A child killed by a signal has no exit status and counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(temporary.c_str());
        error = "ffmpeg could not encode the frames into " + moviePath;
        return false;
    }
    if (std::rename(temporary.c_str(), moviePath.c_str()) != 0) {
        unlink(temporary.c_str());
        error = "cannot write movie " + moviePath;
        return false;
    }
    return true;
}

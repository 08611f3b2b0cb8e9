#include "tools/tissue-run/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int finishStandardOutput(int status)
{
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    int code = errno;
    // A write that failed earlier (in a flush of the scenario's own) leaves
    // only the error indicator set; its reason is gone by now.
    if (flushed && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "tissue-run: cannot write standard output: %s\n",
                 !flushed && code != 0 ? std::strerror(code) : "a write to it failed");
    return status != 0 ? status : 1;
}

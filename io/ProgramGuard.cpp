#include "io/ProgramGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <unistd.h>

void openStandardDescriptors()
{
    for (int descriptor = 0; descriptor <= 2; descriptor++) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number: this one, as those below it are open.
        int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

void prepareProcess()
{
    openStandardDescriptors();
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {
int firstOutputError = 0;   // errno of the first failed writeStandardOutput
}

void writeStandardOutput(const char* text)
{
    errno = 0;
    if (std::fputs(text, stdout) == EOF && firstOutputError == 0)
        firstOutputError = errno;
}

int finishStandardOutput(const char* program, int status)
{
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    int code = !flushed && errno != 0 ? errno : firstOutputError;
    // A write that failed earlier (in a flush of the scenario's own) leaves
    // only the error indicator set; its reason is gone by now.
    if (flushed && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                 code != 0 ? std::strerror(code) : "a write to it failed");
    return status != 0 ? status : 1;
}

static int reportExceptions(const char* program, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::system_error& failure) {
        // A thread is refused its stack (EAGAIN) when the address space is
        // used up, as under a ulimit -v.
        bool memory = failure.code() == std::errc::resource_unavailable_try_again ||
                      failure.code() == std::errc::not_enough_memory;
        if (memory)
            std::fprintf(stderr, "%s: out of memory (%s)\n", program, failure.what());
        else
            std::fprintf(stderr, "%s: %s\n", program, failure.what());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", program, failure.what());
    }
    return 1;
}

int runGuarded(const char* program, const std::function<int()>& body)
{
    prepareProcess();
    return finishStandardOutput(program, reportExceptions(program, body));
}

std::function<void()> keepingExceptions(std::function<void()> work, std::exception_ptr& failure)
{
    return [work = std::move(work), &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
}

void rethrowKept(const std::exception_ptr& failure)
{
    if (failure)
        std::rethrow_exception(failure);
}

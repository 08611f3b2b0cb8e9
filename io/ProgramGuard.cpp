#include "io/ProgramGuard.h"

#include <cstdio>
#include <new>
#include <system_error>

int runGuarded(const char* program, const std::function<int()>& body)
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

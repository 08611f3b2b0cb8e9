#include "tools/common/Interrupt.h"

#include <csignal>

namespace {

// A signal handler can reach nothing but a variable at file scope; a
// lock-free atomic keeps it async-signal-safe.
std::atomic<bool> interruptRequested{false};

void requestStop(int) { interruptRequested.store(true); }

}  // namespace

const std::atomic<bool>* stopOnInterrupt()
{
    static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt handler needs lock-free atomics");
    struct sigaction current;
    sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler != SIG_IGN) {
        struct sigaction action = {};
        action.sa_handler = requestStop;
        // The second Ctrl-C finds the default action again and ends the
        // process; SA_RESTART keeps the result files' writes going.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
    }
    return &interruptRequested;
}

bool wasInterrupted() { return interruptRequested.load(); }

void requestInterrupt() { interruptRequested.store(true); }

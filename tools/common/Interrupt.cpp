#include "tools/common/Interrupt.h"

#include <csignal>
#include <unistd.h>

namespace {

// A signal handler can reach nothing but variables at file scope; lock-free
// atomics keep it async-signal-safe.
std::atomic<bool> interruptRequested{false};
std::atomic<int> firstSignal{0};

const int stoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void requestStop(int signalNumber)
{
    int none = 0;
    bool first = firstSignal.compare_exchange_strong(none, signalNumber);
    interruptRequested.store(true);
    if (!first)
        return;
    // Said at once: a step of a tissue that has grown large can take a while,
    // and the stop waits for its end. write() is async-signal-safe.
    static const char note[] = "\nstopping after the current step (Ctrl-C again ends the run at once)\n";
    ssize_t written = write(STDERR_FILENO, note, sizeof note - 1);
    (void)written;
}

}   // namespace

const std::atomic<bool>* stopOnInterrupt()
{
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "the interrupt handler needs lock-free atomics");
    for (int signalNumber : stoppingSignals) {
        struct sigaction current;
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = requestStop;
        // The second signal of a kind finds the default action again and
        // ends the process; SA_RESTART keeps the result files' writes going.
        // Not so SIGTERM: a batch scheduler sends it to every process of
        // the job at once, so a run gets it from the scheduler and again from
        // the sweep or ensemble that started it, and the scheduler's own
        // next step is SIGKILL after its grace time.
        action.sa_flags = signalNumber == SIGTERM ? SA_RESTART : SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
    return &interruptRequested;
}

bool wasInterrupted() { return interruptRequested.load(); }

int interruptedExitStatus()
{
    int signalNumber = firstSignal.load();
    return 128 + (signalNumber != 0 ? signalNumber : SIGINT);
}

void requestInterrupt() { interruptRequested.store(true); }

#pragma once
// A mutex that serves its lockers in the order they asked. A scenario
// relocks the population straight after every step; with a plain mutex a
// view waiting for its copy could starve for many steps.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class FairMutex {
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard(state);
        uint64_t ticket = nextTicket++;
        turnChanged.wait(guard, [&] { return serving == ticket; });
    }
    bool try_lock()
    {
        std::lock_guard<std::mutex> guard(state);
        if (serving != nextTicket)
            return false;
        nextTicket++;
        return true;
    }
    void unlock()
    {
        std::lock_guard<std::mutex> guard(state);
        serving++;
        turnChanged.notify_all();
    }

private:
    std::mutex state;
    std::condition_variable turnChanged;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
};

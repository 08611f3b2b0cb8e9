#pragma once
// The processor time a step spends in each of its phases, for the `steps`
// progress line. A scenario's clock is a struct of its phases' totals and a
// `mark`, the end of the last timed phase; after each phase of the step the
// scenario calls lap(clock, clock.phase).
#include <cstdint>
#include <ctime>

// Processor time of the calling thread, in microseconds: the phases are
// timed without the work of a view drawing on another thread.
inline int64_t processorMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// Adds the time since the clock's mark to `phase` and sets the mark to now.
template <class Clock>
void lap(Clock& clock, int64_t& phase)
{
    int64_t now = processorMicroseconds();
    phase += now - clock.mark;
    clock.mark = now;
}

// A phase total in seconds, as the progress lines print it (in float).
inline float phaseSeconds(int64_t microseconds) { return (float)microseconds / 1000000.0f; }

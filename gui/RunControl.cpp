/*
 * Holds a simulation back to a chosen pace, to a pause or to the saving of its frames. The run
 * calls waitToStep or waitForFrame and sleeps on one condition variable; the controlling functions
 * change the shared state under the mutex and then notify it. The pace is measured from an anchor,
 * a pair of wall-clock and simulated time, and clearing `anchored` makes waitToStep take a new
 * one.
 */
#include "gui/RunControl.h"

#include <algorithm>

#include "gui/FrameExport.h"

using Clock = std::chrono::steady_clock;

// Needs the mutex held. At an interval of 0.5, t = 1.2 has index 2, so the run waits until two
// frames are reported.
static bool frameAwaited(const RunControl& c, float t)
{
    return c.everyFrame && !c.released && c.framesSaved < frameIndex(t, c.frameInterval);
}

static void awaitFrame(RunControl& c, std::unique_lock<std::mutex>& lock, float t)
{
    if (!frameAwaited(c, t))
        return;
    // Runs with the mutex held, so the callback must not call a function here that locks it.
    if (c.frameDue)
        c.frameDue(frameIndex(t, c.frameInterval));
    c.changed.wait(lock, [&] { return !frameAwaited(c, t); });
}

void waitForFrame(RunControl& control, float t)
{
    std::unique_lock lock(control.mutex);
    awaitFrame(control, lock, t);
}

void waitToStep(RunControl& control, float t)
{
    std::unique_lock lock(control.mutex);
    RunControl& c = control;
    c.lastTime = t;
    awaitFrame(c, lock, t);
    for (;;) {
        if (c.released)
            return;
        if (c.paused) {
            if (t < c.runUntil)
                return;   // a half hour asked for with S goes as fast as it can
            // No predicate is needed: after any wake-up the loop tests everything again.
            c.changed.wait(lock);
            continue;
        }
        if (!c.anchored) {
            c.anchored = true;
            c.anchorWall = Clock::now();
            c.anchorTime = t;
            return;
        }
        if (c.pace <= 0)
            return;
        // The pace is simulated hours per second: at pace 2, a time 3 hours past the anchor is due
        // after 1.5 seconds.
        double seconds = ((double)t - c.anchorTime) / c.pace;
        Clock::time_point due = c.anchorWall +
                                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        if (Clock::now() >= due)
            return;
        // A key may pause or change the pace meanwhile: then look again.
        double pace = c.pace;
        bool changed = c.changed.wait_until(lock, due, [&] { return c.released || c.paused || c.pace != pace; });
        if (!changed)
            return;
    }
}

void togglePause(RunControl& control)
{
    {
        std::lock_guard hold(control.mutex);
        control.paused = !control.paused;
        // Drops what is left of half hours asked for earlier, so a new pause holds at once.
        control.runUntil = control.lastTime;
        control.anchored = false;   // the pace counts afresh from the resume
    }
    control.changed.notify_all();
}

void stepHalfHour(RunControl& control)
{
    {
        std::lock_guard hold(control.mutex);
        if (!control.paused)
            return;
        // Presses add up: at time 10, two of them let the run go on to 11.
        control.runUntil = (control.runUntil > control.lastTime ? control.runUntil : control.lastTime) + 0.5f;
    }
    control.changed.notify_all();
}

void doublePace(RunControl& control)
{
    {
        std::lock_guard hold(control.mutex);
        if (control.pace <= 0)
            return;
        control.pace *= 2;
        // 0 stands for unlimited, the step above the fastest pace.
        if (control.pace > fastestPace)
            control.pace = 0;
        control.anchored = false;
    }
    control.changed.notify_all();
}

void halvePace(RunControl& control)
{
    {
        std::lock_guard hold(control.mutex);
        RunControl& c = control;
        if (c.pace <= 0) {
            // Half the speed the run has gone at since it started, or resumed.
            double seconds = c.anchored ? std::chrono::duration<double>(Clock::now() - c.anchorWall).count() : 0;
            // 30 hours in 10 seconds are a speed of 3, which is halved to 1.5 below.
            double speed = seconds > 0 ? ((double)c.lastTime - c.anchorTime) / seconds : 0;
            c.pace = speed > 0 ? speed : fastestPace;
        }
        // Never below the slowest pace, unless it was given slower still.
        double halved = c.pace / 2;
        c.pace = halved >= slowestPace ? halved : std::min(c.pace, slowestPace);
        c.anchored = false;
    }
    control.changed.notify_all();
}

void reportFramesSaved(RunControl& control, int32_t framesWritten)
{
    {
        std::lock_guard hold(control.mutex);
        control.framesSaved = framesWritten;
    }
    control.changed.notify_all();
}

void releaseRun(RunControl& control)
{
    {
        std::lock_guard hold(control.mutex);
        // Nothing here clears this again, so later waits return at once too.
        control.released = true;
    }
    control.changed.notify_all();
}

RunState readRunState(RunControl& control)
{
    std::lock_guard hold(control.mutex);
    return {control.paused, control.pace};
}

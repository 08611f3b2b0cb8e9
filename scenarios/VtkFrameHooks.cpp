/*
 * Wraps both step hooks so that earlier calls run first and the series is served after them;
 * series and list must outlive the hooks.
 */
#include "scenarios/VtkFrameHooks.h"

#include <cstdio>
#include <string>

void addVtkFrameHooks(StepHooks& hooks, VtkSeries& series, const AgentList<Agent>* list)
{
    auto report = [&series](const std::string& error) {
        std::fprintf(stderr, "\nvtk: %s; no further frames are written\n", error.c_str());
        series.failed = true;
        series.error = error;
    };
    auto write = [&series, list, report](double t) {
        // When beginning the series has just failed at step 0, the flag is already set and this
        // write adds no second message.
        bool failedBefore = series.failed;
        std::string error;
        if (!writeDueVtkFrame(series, list, t, error) && !failedBefore)
            report(error);
    };
    // Taken by copy before the reassignment, since calling hooks.beforeStep from within would
    // recurse endlessly.
    auto before = hooks.beforeStep;
    hooks.beforeStep = [&series, list, before, write, report](long step, float t) {
        if (before)
            before(step, t);
        std::string error;
        if (!series.started && !series.failed && !beginVtkSeries(series, list, error))
            report(error);
        if (step == 0)
            write(t);
    };
    auto after = hooks.afterStep;
    hooks.afterStep = [after, write](long step, float tn) {
        if (after)
            after(step, tn);
        write(tn);
    };
}

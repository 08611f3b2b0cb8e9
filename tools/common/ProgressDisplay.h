#pragma once
// What a command shows of a run's progress on standard error, from the
// reports the simulation makes (scenarios/Progress.h):
//
//   bar    one line redrawn in place, at most five times a second: percent
//          of the simulated time, simulated hours per wall second, elapsed
//          and remaining wall time, cells (the default on a terminal);
//   lines  one plain line per simulated hour, or per tenth of the run when
//          that is longer than 100 hours (the default otherwise, so a log
//          file gets a few lines instead of one per step);
//   steps  the scenario's own line after every step, as it always was;
//   none   nothing.
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "scenarios/Progress.h"

enum class ProgressMode { bar, lines, steps, none };

// "bar", "lines", "steps" or "none"; false for anything else.
bool parseProgressMode(const std::string& text, ProgressMode& mode);
// bar when standard error is a terminal, else lines.
ProgressMode defaultProgressMode();

struct ProgressDisplay {
    ProgressMode mode = ProgressMode::none;
    std::string scenario;   // names the lines: "crypt", "monolayer", "cylinder"
    std::FILE* out = stderr;
    // The wall clock the rate is measured on (a test gives its own).
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;

    // What has been shown so far.
    bool started = false;
    std::chrono::steady_clock::time_point wallStart, lastDrawn;
    double simulatedStart = 0;   // t of the first report (a resumed run starts late)
    double nextLine = 0;         // lines: t at which the next line is due
    bool endShown = false;       // lines: the line of the end is written
    // Recent (wall time, simulated time) pairs, a fifth of a second apart:
    // the rate is measured over the last ten seconds, since a tissue that
    // grows slows its run down.
    std::deque<std::pair<std::chrono::steady_clock::time_point, double>> recent;
    bool lineOpen = false;   // a bar or a step line is on the current line
    ProgressReport last;
};

// A display of `mode` for runs of `scenario`.
ProgressDisplay makeProgressDisplay(ProgressMode mode, const std::string& scenario);

// The callback that shows each report on `display` (which must outlive
// the run); empty for ProgressMode::none.
ProgressCallback progressCallback(ProgressDisplay& display);
void showProgress(ProgressDisplay& display, const ProgressReport& report);

// Clears a bar drawn in place before another line goes to the same terminal
// (a result on standard output); the next report draws it again below.
void clearProgressLine(ProgressDisplay& display);

// Ends the display after the run: the bar drawn once more as the run ended,
// and the current line closed, so that what follows starts a line.
void finishProgress(ProgressDisplay& display);

// "1:02:03" or "2:03" of `seconds`.
std::string formatDuration(double seconds);

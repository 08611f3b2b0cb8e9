#pragma once
// How far a run has come, reported by the simulation after its steps to
// whoever shows it (tools/common/ProgressDisplay.h draws a bar, a line per
// hour or the per-step line). The core writes no progress of its own.
#include <functional>
#include <string>

struct ProgressReport {
    double t = 0;         // simulated time of the report, hours
    double endTime = 0;   // where the run ends, hours
    int cells = 0;        // cells in the population, substrate cells not counted
    // The scenario's per-step line as the programs have always printed it:
    // it begins with a carriage return and ends with a backspace, so that
    // on a terminal each overwrites the last.
    std::string stepLine;
};

// Called on the simulation thread, which alone changes the population.
using ProgressCallback = std::function<void(const ProgressReport&)>;

#pragma once
// Knock-out changes as events of a run: made by a key in the windowed
// application, queued until the simulation starts its next step, applied
// there (so they act from that step's fate update on) and logged with the
// step; a headless run replays the log and applies the same changes at the
// same steps, which gives the same result files.
//
// The log, "knockouts.log", is text, one change per line:
//
//     step 123456 time 181.234567 WNTKnockout 1
//
// the number of the step (counted from 0) at whose start the change was
// applied, the simulated time at which that step starts (hours, "%.6f"),
// the switch (EphrinB12Knockout, EphB2Knockout, EphB3Knockout, WNTKnockout
// or NotchKnockout) and its new value (0 normal, 1 forced on, -1 knocked
// out). Steps never decrease; several changes of one step apply in the
// order of their lines. Lines starting with '#' and empty lines are
// comments.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

constexpr const char* knockoutLogFileName = "knockouts.log";
constexpr int knockoutSwitchCount = 5;

// The switches in the order of the keys 1 to 5.
const char* knockoutName(int knockout);
std::atomic<int8_t>& knockoutFlag(int knockout);
// The number of a switch by its flag or its name; -1 when there is none.
int knockoutNumber(const std::atomic<int8_t>* flag);
int knockoutNumber(const std::string& name);

struct KnockoutChange {
    int64_t step = 0;
    float time = 0;     // start of the step, hours
    int knockout = 0;   // 0 .. knockoutSwitchCount - 1
    int8_t value = 0;
};

// "step %ld time %.6f NAME VALUE\n".
std::string formatKnockoutChange(const KnockoutChange& change);
// The comment line that opens a log.
std::string knockoutLogHeader();

// Parses a log's text; `name` is the file's name for messages. Returns false
// with a one-line `error` "NAME, line N: ..." at the first line that is not
// a change, holds a NUL byte or has a step smaller than the one before.
// readKnockoutLog reads at most knockoutLogLimit bytes (io/BoundedRead.h).
bool parseKnockoutLog(const std::string& text, const std::string& name, std::vector<KnockoutChange>& changes,
                      std::string& error);
bool readKnockoutLog(const std::string& path, std::vector<KnockoutChange>& changes, std::string& error);

// Key presses waiting for the simulation thread, in the order they came.
struct KnockoutQueue {
    std::mutex lock;
    std::vector<int> presses;   // switch numbers, each to be cycled once
};

void queueKnockoutPress(KnockoutQueue& queue, int knockout);
// Cycles each queued switch in order (normal -> forced on -> knocked out ->
// normal) and empties the queue; returns the changes made, as of step
// `step` starting at `t`.
std::vector<KnockoutChange> applyQueuedKnockouts(KnockoutQueue& queue, int64_t step, float t);

// A log being written: the file is emptied and headed when it is opened,
// and every change is flushed as its line is written.
struct KnockoutLogFile {
    std::FILE* file = nullptr;
    std::string path;
};
bool openKnockoutLog(KnockoutLogFile& log, const std::string& path, std::string& error);
bool writeKnockoutChange(KnockoutLogFile& log, const KnockoutChange& change, std::string& error);
void closeKnockoutLog(KnockoutLogFile& log);

// The changes of a log, applied again. `next` is the first not yet applied.
struct KnockoutReplay {
    std::vector<KnockoutChange> changes;
    size_t next = 0;
};

// Sets the switches to the values logged for step `step`, in order, after
// skipping those of earlier steps (a resumed run already holds them).
// Returns false when a change applied here was logged at another start
// time, i.e. this run is not the one that was recorded.
bool replayKnockouts(KnockoutReplay& replay, int64_t step, float t);

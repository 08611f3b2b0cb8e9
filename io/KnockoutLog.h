#pragma once
// Knock-out changes as events of a run: made by a key in the windowed
// application, queued until the simulation starts its next step, applied
// there (so they act from that step's fate update on) and logged with the
// step; a headless run replays the log and applies the same changes at the
// same steps, which gives the same result files. A key pressed after the
// run has ended changes its switch at once and is logged as of the step
// after the last one run, at the end time: a replay never reaches it.
//
// The log, "knockouts.log", is text, one change per line:
//
//     step 123456 time 181.234567 WNTKnockout 1
//
// the number of the step (counted from 0) at whose start the change was
// applied, the simulated time at which that step starts (hours, the
// shortest decimal that reads back to the same float; older logs have six
// decimals, and match as well),
// the switch (EphrinB12Knockout, EphB2Knockout, EphB3Knockout, WNTKnockout
// or NotchKnockout) and its new value (0 normal, 1 forced on, -1 knocked
// out). Steps never decrease; several changes of one step apply in the
// order of their lines. Lines starting with '#' and empty lines are
// comments.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "model/Knockouts.h"

constexpr const char* knockoutLogFileName = "knockouts.log";

// The name of a switch in the log ("WNTKnockout", ...), and the number of a
// switch by its name (-1 when there is none).
const char* knockoutName(int knockout);
int knockoutNumber(const std::string& name);

struct KnockoutChange {
    int64_t step = 0;
    float time = 0;     // start of the step, hours
    int knockout = 0;   // 0 .. knockoutSwitchCount - 1
    int8_t value = 0;
};

// "step N time HOURS NAME VALUE\n", HOURS as short as reads back.
std::string formatKnockoutChange(const KnockoutChange& change);
// The comment line that opens a log.
std::string knockoutLogHeader();

// Parses a log's text; `name` is the file's name for messages. Returns false
// with a one-line `error` "NAME, line N: ..." at the first line that is not
// a change, holds a NUL byte, has a step smaller than the one before or a
// time beyond `endTime`, the end of the run the log is for.
// readKnockoutLog reads at most knockoutLogLimit bytes (io/BoundedRead.h).
bool parseKnockoutLog(const std::string& text, const std::string& name, float endTime,
                      std::vector<KnockoutChange>& changes, std::string& error);
bool readKnockoutLog(const std::string& path, float endTime, std::vector<KnockoutChange>& changes, std::string& error);

// A log being written. Like every result file it is replaced whole: an
// earlier log stays as it is until this run's first change, which replaces
// it with the header and that line; each later change replaces it with one
// line more, on disk before the call returns. A run without a key press
// leaves the earlier log alone.
struct KnockoutLogFile {
    bool open = false;
    std::string path;
    std::string content;   // what the file holds once a change is written; empty before
};
// Starts the log at `path`; writes nothing. False with `error` when the file
// could not be written there (the folder is missing or read-only).
bool openKnockoutLog(KnockoutLogFile& log, const std::string& path, std::string& error);
bool writeKnockoutChange(KnockoutLogFile& log, const KnockoutChange& change, std::string& error);
void closeKnockoutLog(KnockoutLogFile& log);

// Key presses waiting for the simulation thread, in the order they came.
// Once the run has ended there is no next step to wait for: a press then
// changes its switch at once and is logged as of the step after the last.
struct KnockoutQueue {
    Knockouts* switches = nullptr;   // the simulation's, which the presses cycle
    std::mutex lock;
    std::vector<int> presses;   // switch numbers, each to be cycled once
    bool ended = false;
    int64_t endStep = 0;   // the step after the last one run
    float endTime = 0;     // the time the run ended at, hours
    KnockoutLogFile log;   // the run's log, kept for the presses after its end
    ~KnockoutQueue();
};

// A knock-out key. While the run goes on the press is queued for the next
// step; once it has ended the switch is cycled at once and the change is
// logged. Returns false with `error` only when that log line could not be
// written (the switch has changed all the same).
bool queueKnockoutPress(KnockoutQueue& queue, int knockout, std::string& error);
// Cycles each queued switch in order (normal -> forced on -> knocked out ->
// normal) and empties the queue; returns the changes made, as of step
// `step` starting at `t`.
std::vector<KnockoutChange> applyQueuedKnockouts(KnockoutQueue& queue, int64_t step, float t);
// The switches, in the order of the keys 1 to 5, as they are once the
// queued presses are applied: what the keys have set, before the next step
// has made it so.
std::array<int8_t, knockoutSwitchCount> pendingKnockoutValues(KnockoutQueue& queue);
// Ends the run for the queue: the presses still waiting are applied as of
// step `step` starting at `t` (the step after the last one run) and written
// to `log`, which the queue then keeps for the presses to come (`log` is
// left without a file). Returns false with `error` when a line could not be
// written.
bool endKnockoutQueue(KnockoutQueue& queue, int64_t step, float t, KnockoutLogFile& log, std::string& error);

// The changes of a log, applied again. `next` is the first not yet applied.
struct KnockoutReplay {
    std::vector<KnockoutChange> changes;
    size_t next = 0;
};

// Sets `switches` to the values logged for step `step`, in order, after
// skipping those of earlier steps (a resumed run already holds them).
// Returns false when a change applied here was logged at another start
// time, i.e. this run is not the one that was recorded.
bool replayKnockouts(KnockoutReplay& replay, int64_t step, float t, Knockouts& switches);

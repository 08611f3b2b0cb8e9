/*
 * Carries switch changes in both directions between a running simulation and a text log. Live
 * presses wait in a KnockoutQueue, are applied under its mutex by cycling the switch's current
 * value, and come back as KnockoutChange records for the log. A logged text is parsed into the
 * same records, which a replay sets as absolute values, step by step. Once endKnockoutQueue has
 * handed the log to the queue, a press is applied and written inside queueKnockoutPress itself.
 * The log is rewritten whole from the content kept in memory with each change.
 */
#include "io/KnockoutLog.h"

#include <charconv>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "io/BoundedRead.h"
#include "io/ResultFile.h"

namespace {

// The switches' names in the log, in the order of the keys 1 to 5.
const char* const switchNames[knockoutSwitchCount] = {"EphrinB12Knockout", "EphB2Knockout", "EphB3Knockout",
                                                      "WNTKnockout", "NotchKnockout"};

// The start time as the log writes it: the shortest decimal that reads
// back to the same float ("181.23457", "300", "1e+30").
std::string timeText(float t)
{
    // The shortest form of a float takes far fewer than 64 characters, so the conversion cannot
    // run out of room and its error code is not looked at.
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, t).ptr);
}

// Replayed changes are matched on the start time to six decimals, as logs
// were once written: a log of either form matches the run it was made in.
std::string matchedTime(float t)
{
    // Even the largest float, with 39 digits before the point, fits. A start of 0.0000004 was once
    // logged as "0.000000"; both sides give that text here, though the floats differ.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", (double)t);
    return text;
}

// Accepts digits with an optional leading minus. The test of the first character keeps out the
// blanks and the plus sign that strtoll would skip; "12x" or a lone "-" fails because the
// conversion stops before the end of the word.
bool parseWholeNumber(const std::string& word, long long& value)
{
    if (word.empty() || (word[0] != '-' && (word[0] < '0' || word[0] > '9')))
        return false;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Checks the words from left to right and names the first bad one in `problem`. `change` is filled
// in along the way, so after false it may be half set and must be dropped.
bool parseChange(const std::string& line, float endTime, KnockoutChange& change, std::string& problem)
{
    std::istringstream in(line);
    std::string stepWord, step, timeWord, time, name, value, extra;
    in >> stepWord >> step >> timeWord >> time >> name >> value;
    // On a line with too few words the failed extractions leave the later strings empty, so
    // testing the last one covers them all.
    if (stepWord != "step" || timeWord != "time" || value.empty()) {
        problem = "expected \"step N time HOURS SWITCH VALUE\"";
        return false;
    }
    // This also refuses a comment placed behind a change: '#' counts only at the start of a line.
    if (in >> extra) {
        problem = "unexpected '" + extra + "' after the value";
        return false;
    }
    long long number;
    if (!parseWholeNumber(step, number) || number < 0) {
        problem = "step '" + step + "' is not a whole number from 0";
        return false;
    }
    change.step = number;
    char* end = nullptr;
    double hours = std::strtod(time.c_str(), &end);
    // Written as a negated range so that "nan" fails too, since its comparisons are false. The
    // upper limit keeps the conversion to float finite.
    if (time.empty() || *end != '\0' || !(hours >= 0 && hours <= 1e30)) {
        problem = "time '" + time + "' is not a number of hours";
        return false;
    }
    change.time = (float)hours;
    // A key pressed after the end is logged at the end time; no change of
    // the run comes later.
    if (!(change.time <= endTime)) {
        problem = "time '" + time + "' lies beyond the run's end, " + timeText(endTime) + " hours";
        return false;
    }
    change.knockout = knockoutNumber(name);
    if (change.knockout < 0) {
        problem = "unknown switch '" + name + "'";
        return false;
    }
    // The range is checked on the wide number, before the cast to int8_t could wrap 257 round to
    // 1.
    if (!parseWholeNumber(value, number) || number < -1 || number > 1) {
        problem = "value '" + value + "' is not -1, 0 or 1";
        return false;
    }
    change.value = (int8_t)number;
    return true;
}

}   // namespace

// The index is not checked: `knockout` must lie in 0 .. knockoutSwitchCount - 1, which parseChange
// ensures for the changes it reads.
const char* knockoutName(int knockout) { return switchNames[knockout]; }

int knockoutNumber(const std::string& name)
{
    for (int k = 0; k < knockoutSwitchCount; k++)
        if (name == switchNames[k])
            return k;
    return -1;
}

std::string formatKnockoutChange(const KnockoutChange& change)
{
    // std::to_string takes the int8_t value as an int, so -1 is written as "-1" and not as a
    // character. A change reads, for example, "step 12 time 0.5 NotchKnockout -1".
    return "step " + std::to_string(change.step) + " time " + timeText(change.time) + " " +
           knockoutName(change.knockout) + " " + std::to_string(change.value) + "\n";
}

std::string knockoutLogHeader()
{
    return "# knock-out changes: step N (applied at its start) time HOURS (the step's start) SWITCH VALUE "
           "(0 normal, 1 forced on, -1 knocked out)\n";
}

bool parseKnockoutLog(const std::string& text, const std::string& name, float endTime,
                      std::vector<KnockoutChange>& changes, std::string& error)
{
    // Changes gather in a local list, so the caller's `changes` stays as it was when a line is
    // refused.
    std::vector<KnockoutChange> parsed;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        lineNumber++;
        // A NUL byte would end the line for the number parsers and hide
        // what follows it.
        if (line.find('\0') != std::string::npos) {
            error = name + ", line " + std::to_string(lineNumber) + ": holds a NUL byte";
            return false;
        }
        // With '\r' among the blanks, an empty line of a file with CRLF endings is still skipped.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        KnockoutChange change;
        std::string problem;
        if (!parseChange(line, endTime, change, problem)) {
            error = name + ", line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        // Equal steps pass. replayKnockouts stops at the first later step, so it relies on this
        // order.
        if (!parsed.empty() && change.step < parsed.back().step) {
            error = name + ", line " + std::to_string(lineNumber) + ": step " + std::to_string(change.step) +
                    " comes after step " + std::to_string(parsed.back().step);
            return false;
        }
        parsed.push_back(change);
    }
    changes = parsed;
    return true;
}

bool readKnockoutLog(const std::string& path, float endTime, std::vector<KnockoutChange>& changes, std::string& error)
{
    std::string text, problem;
    if (!readBoundedFile(path, knockoutLogLimit, text, problem)) {
        error = "cannot read knock-out log '" + path + "': " + problem;
        return false;
    }
    return parseKnockoutLog(text, path, endTime, changes, error);
}

KnockoutQueue::~KnockoutQueue() { closeKnockoutLog(log); }

// Presses are applied while the queue's lock is held, so that the view's
// pending values never see a press both queued and applied, or neither.
static KnockoutChange applyPress(Knockouts& switches, int knockout, int64_t step, float t)
{
    // The new value follows from the switch's present one, so two waiting presses of one switch
    // move it two places: from 0 to 1, then to -1.
    KnockoutChange change;
    change.step = step;
    change.time = t;
    change.knockout = knockout;
    change.value = nextKnockoutValue(switches[knockout]);
    switches.set(knockout, change.value);
    return change;
}

// The caller must already hold queue.lock; taking it here again would deadlock, as std::mutex is
// not recursive.
static std::vector<KnockoutChange> applyWaitingPresses(KnockoutQueue& queue, int64_t step, float t)
{
    std::vector<KnockoutChange> changes;
    for (int knockout : queue.presses)
        changes.push_back(applyPress(*queue.switches, knockout, step, t));
    queue.presses.clear();
    return changes;
}

static bool writeChanges(KnockoutLogFile& log, const std::vector<KnockoutChange>& changes, std::string& error)
{
    bool written = true;
    for (const KnockoutChange& change : changes) {
        std::string problem;
        // The write stands before the test of `written`, so the remaining changes are still tried
        // after a failure, while `error` keeps the first message. A log that is not open is passed
        // over and counts as no failure.
        if (log.open && !writeKnockoutChange(log, change, problem) && written) {
            written = false;
            error = problem;
        }
    }
    return written;
}

bool queueKnockoutPress(KnockoutQueue& queue, int knockout, std::string& error)
{
    std::lock_guard<std::mutex> hold(queue.lock);
    if (!queue.ended) {
        queue.presses.push_back(knockout);
        return true;
    }
    // The file is written with the lock still held, so two late presses cannot both build on the
    // same log content and lose a line.
    return writeChanges(queue.log, {applyPress(*queue.switches, knockout, queue.endStep, queue.endTime)}, error);
}

std::vector<KnockoutChange> applyQueuedKnockouts(KnockoutQueue& queue, int64_t step, float t)
{
    std::lock_guard<std::mutex> hold(queue.lock);
    return applyWaitingPresses(queue, step, t);
}

std::array<int8_t, knockoutSwitchCount> pendingKnockoutValues(KnockoutQueue& queue)
{
    std::lock_guard<std::mutex> hold(queue.lock);
    // Works on a copy: the switches themselves change only when the presses are applied.
    std::array<int8_t, knockoutSwitchCount> values;
    for (int k = 0; k < knockoutSwitchCount; k++)
        values[k] = (*queue.switches)[k];
    for (int knockout : queue.presses)
        values[knockout] = nextKnockoutValue(values[knockout]);
    return values;
}

bool endKnockoutQueue(KnockoutQueue& queue, int64_t step, float t, KnockoutLogFile& log, std::string& error)
{
    // One lock spans the last presses, the hand-over of the log and the setting of `ended`. A
    // press therefore comes either before all of it, and is applied here, or after it, and finds
    // the end step, end time and log in place.
    std::lock_guard<std::mutex> hold(queue.lock);
    bool written = writeChanges(log, applyWaitingPresses(queue, step, t), error);
    closeKnockoutLog(queue.log);
    // The copy takes path and content along, so later presses extend the same file; the caller's
    // object is then reset and no longer open.
    queue.log = log;
    log = KnockoutLogFile();
    queue.ended = true;
    queue.endStep = step;
    queue.endTime = t;
    return written;
}

bool openKnockoutLog(KnockoutLogFile& log, const std::string& path, std::string& error)
{
    log = KnockoutLogFile();
    // Set before the check, so that a later write to a log that failed to open can still name its
    // path.
    log.path = path;
    if (int code = checkReplaceable(path)) {
        error = "cannot write knock-out log \"" + path + "\": " + std::strerror(code);
        return false;
    }
    log.open = true;
    return true;
}

bool writeKnockoutChange(KnockoutLogFile& log, const KnockoutChange& change, std::string& error)
{
    if (!log.open) {
        error = "knock-out log \"" + log.path + "\" is not open";
        return false;
    }
    // The content in memory moves on only after the file was replaced, so it keeps matching the
    // file when a write fails.
    std::string content = (log.content.empty() ? knockoutLogHeader() : log.content) + formatKnockoutChange(change);
    if (int code = replaceFileContent(log.path, content)) {
        error = "cannot write knock-out log \"" + log.path + "\": " + std::strerror(code);
        return false;
    }
    log.content = content;
    return true;
}

void closeKnockoutLog(KnockoutLogFile& log) { log.open = false; }

bool replayKnockouts(KnockoutReplay& replay, int64_t step, float t, Knockouts& switches)
{
    // `next` moves forward only, so calls must come with rising steps. With changes at steps 40,
    // 100 and 100, a run resumed at 100 skips the first and sets the other two. A time that does
    // not match is reported, but its change is still applied.
    bool matches = true;
    while (replay.next < replay.changes.size() && replay.changes[replay.next].step <= step) {
        const KnockoutChange& change = replay.changes[replay.next++];
        if (change.step < step)
            continue;
        switches.set(change.knockout, change.value);
        if (matchedTime(change.time) != matchedTime(t))
            matches = false;
    }
    return matches;
}

// Knock-out changes as events: queued presses applied in order at a step
// (or at once after the run's end), the log's lines written and read back, malformed logs refused with the
// file and line, and replayed changes applied at their steps.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "io/KnockoutLog.h"
#include "tests/support/TestSupport.h"

namespace {

// Plain numbers, because KnockoutChange and queueKnockoutPress take a switch by number. They must
// match the KnockoutSwitch enumerators, which SwitchNamesAndFlags checks; note that EphB2 comes
// before EphB3.
const int ephrinB12 = 0, ephB2 = 1, ephB3 = 2, wnt = 3, notch = 4;

// The times are compared exactly on purpose: a written time has to read back as the very same
// float.
bool sameChange(const KnockoutChange& a, const KnockoutChange& b)
{
    return a.step == b.step && a.time == b.time && a.knockout == b.knockout && a.value == b.value;
}

}   // namespace

// Number, name and enumerator must agree in both directions, since the log stores names while the
// queue and the changes work with numbers.
TEST(KnockoutLog, SwitchNamesAndFlags)
{
    struct Case {
        int number;
        const char* name;
        KnockoutSwitch knockout;
    } cases[] = {
        {ephrinB12, "EphrinB12Knockout", EphrinB12Knockout},
        {ephB2, "EphB2Knockout", EphB2Knockout},
        {ephB3, "EphB3Knockout", EphB3Knockout},
        {wnt, "WNTKnockout", WNTKnockout},
        {notch, "NotchKnockout", NotchKnockout},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(knockoutName(c.number), c.name);
        EXPECT_EQ((int)c.knockout, c.number) << c.name << ": the keys' order";
        EXPECT_EQ(knockoutNumber(std::string(c.name)), c.number) << c.name;
    }
    // Names are matched with their case, and an unknown name gives -1 rather than a valid switch
    // number.
    EXPECT_EQ(knockoutNumber(std::string("wntknockout")), -1);
}

TEST(KnockoutLog, LineFormat)
{
    // A change and the exact line it becomes. Times carry no padding zeros (300, not 300.000000)
    // but enough digits to find the float again: floats near 181 lie about 0.000015 apart, so
    // 181.23457 is precise enough.
    struct Case {
        KnockoutChange change;
        const char* line;
    } cases[] = {
        {{12345, 181.234567f, wnt, 1}, "step 12345 time 181.23457 WNTKnockout 1\n"},
        {{0, 0.0f, ephrinB12, -1}, "step 0 time 0 EphrinB12Knockout -1\n"},
        {{29036, 300.0f, notch, 0}, "step 29036 time 300 NotchKnockout 0\n"},
        // Every time reads back: six decimals made 0 of this and 31 digits
        // of 1e30, which the reader refused.
        {{7, 1e-7f, ephB3, 1}, "step 7 time 1e-07 EphB3Knockout 1\n"},
        {{2, 1e30f, ephB3, 1}, "step 2 time 1e+30 EphB3Knockout 1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatKnockoutChange(c.change), c.line);
}

TEST(KnockoutLog, WrittenLogReadsBack)
{
    // Two changes share step 19508 and flip the same switch, so the reader has to accept repeated
    // steps and keep the order of the lines.
    std::vector<KnockoutChange> changes = {
        {14604, 192.444183f, wnt, 1},  {19508, 233.568832f, notch, 1}, {19508, 233.568832f, notch, -1},
        {22987, 272.172821f, wnt, -1}, {22990, 272.5f, ephB2, 0},
    };
    // The added newline leaves an empty line after the header, which the reader must skip. The
    // change lines bring their own newline.
    std::string text = knockoutLogHeader() + "\n";
    for (const KnockoutChange& c : changes)
        text += formatKnockoutChange(c);
    std::vector<KnockoutChange> parsed;
    std::string error;
    ASSERT_TRUE(parseKnockoutLog(text, "knockouts.log", 300, parsed, error)) << error;
    ASSERT_EQ(parsed.size(), changes.size());
    for (size_t k = 0; k < changes.size(); k++)
        EXPECT_TRUE(sameChange(parsed[k], changes[k])) << k;
    // An empty text is a valid log without changes. The result replaces what the vector held, here
    // the five changes from the call above.
    EXPECT_TRUE(parseKnockoutLog("", "empty.log", 300, parsed, error));
    EXPECT_TRUE(parsed.empty());
}

TEST(KnockoutLog, MalformedLinesNameFileAndLine)
{
    using namespace std::string_literals;   // "...\0..."s keeps the NUL bytes
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"stp 5 time 1 WNTKnockout 1\n", "my.log, line 1: expected \"step N time HOURS SWITCH VALUE\""},
        {"# comment\n\nstep 5 time 1.5 FooKnockout 1\n", "my.log, line 3: unknown switch 'FooKnockout'"},
        {"step 5 time 1.5 WNTKnockout 2\n", "my.log, line 1: value '2' is not -1, 0 or 1"},
        {"step 5 time 1.5 WNTKnockout +\n", "value '+' is not -1, 0 or 1"},
        {"step -5 time 1.5 WNTKnockout 1\n", "step '-5' is not a whole number from 0"},
        {"step 5.5 time 1.5 WNTKnockout 1\n", "step '5.5' is not a whole number from 0"},
        {"step 5 time soon WNTKnockout 1\n", "time 'soon' is not a number of hours"},
        {"step 5 time -1 WNTKnockout 1\n", "time '-1' is not a number of hours"},
        {"step 5 time 300.001 WNTKnockout 1\n", "my.log, line 1: time '300.001' lies beyond the run's end, 300 hours"},
        {"step 2 time 1.e30 WNTKnockout 1\n", "time '1.e30' lies beyond the run's end"},
        {"step 5 time 1.5 WNTKnockout 1 again\n", "unexpected 'again' after the value"},
        {"step 5 time 1.5 WNTKnockout\n", "line 1: expected"},
        {"step 9 time 2 WNTKnockout 1\nstep 8 time 1.9 WNTKnockout 0\n", "my.log, line 2: step 8 comes after step 9"},
        {"step 5 time 1.5 WNTKnockout 1\0 and more\n"s, "my.log, line 1: holds a NUL byte"},
        {"# comment\nstep 5\0 time 1.5 WNTKnockout 1\n"s, "my.log, line 2: holds a NUL byte"},
        {"step 5 time 1.5\0 WNTKnockout 1\n"s, "my.log, line 1: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        // One entry is put in beforehand to see that a failed parse leaves the caller's vector
        // alone.
        std::vector<KnockoutChange> parsed = {{1, 1, 1, 1}};
        std::string error;
        // 300 is the run's end in hours. 300.001 is refused as beyond it, while a change at
        // exactly 300 is valid, as the log read back in AfterTheEndAPressAppliesAtOnceAndIsLogged
        // shows.
        EXPECT_FALSE(parseKnockoutLog(c.text, "my.log", 300, parsed, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        EXPECT_EQ(parsed.size(), 1u) << "left as it was";
    }
}

TEST(KnockoutLog, QueuedPressesWaitForTheStep)
{
    KnockoutQueue queue;
    Knockouts switches;
    // The queue points to the switches and does not own them, so they must outlive it.
    queue.switches = &switches;
    std::string error;
    EXPECT_TRUE(queueKnockoutPress(queue, wnt, error));
    EXPECT_TRUE(queueKnockoutPress(queue, notch, error));
    EXPECT_TRUE(queueKnockoutPress(queue, wnt, error));
    EXPECT_EQ(switches[WNTKnockout], unaltered) << "a press alone changes nothing";
    EXPECT_EQ(switches[NotchKnockout], unaltered);

    std::vector<KnockoutChange> applied = applyQueuedKnockouts(queue, 42, 181.5f);
    // Each press moves its switch on in the cycle 0, 1, -1, 0. The two WNT presses therefore give
    // 1 and then -1, with the Notch press kept between them, and all three carry the step and time
    // of the call that applies them, not of the press.
    std::vector<KnockoutChange> expected = {{42, 181.5f, wnt, 1}, {42, 181.5f, notch, 1}, {42, 181.5f, wnt, -1}};
    ASSERT_EQ(applied.size(), expected.size());
    for (size_t k = 0; k < expected.size(); k++)
        EXPECT_TRUE(sameChange(applied[k], expected[k])) << k;
    EXPECT_EQ(switches[WNTKnockout], knockedOut);
    EXPECT_EQ(switches[NotchKnockout], forcedOn);
    EXPECT_TRUE(applyQueuedKnockouts(queue, 43, 181.6f).empty()) << "each press is applied once";

    // The cycle goes on from the value the last step left: WNT stands at -1, so this press brings
    // it back to 0.
    EXPECT_TRUE(queueKnockoutPress(queue, wnt, error));
    applied = applyQueuedKnockouts(queue, 50, 182.0f);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value, unaltered) << "knocked out -> normal";
    EXPECT_EQ(switches[WNTKnockout], unaltered);
}

// The pending values are what the switches will be once the queue is applied. They follow every
// press immediately, while the switches themselves wait.
TEST(KnockoutLog, PendingValuesIncludeTheQueuedPresses)
{
    Knockouts switches;
    // Set directly and not by a press, to check that pending values start from the current
    // switches: the first press of EphB2 must lead from -1 to 0, not from 0 to 1.
    switches.set(EphB2Knockout, knockedOut);
    KnockoutQueue queue;
    queue.switches = &switches;
    std::string error;
    // The rows build on each other. Two WNT presses show 1 and then -1; applying the queue leaves
    // the pending values as they are, and the next WNT press continues from -1 to 0.
    struct Case {
        int press;                                         // -1: the step applies the queue
        std::array<int8_t, knockoutSwitchCount> pending;   // EphrinB12, EphB2, EphB3, WNT, Notch
    } cases[] = {
        {-1, {0, -1, 0, 0, 0}},    {wnt, {0, -1, 0, 1, 0}}, {wnt, {0, -1, 0, -1, 0}}, {ephB2, {0, 0, 0, -1, 0}},
        {notch, {0, 0, 0, -1, 1}}, {-1, {0, 0, 0, -1, 1}},  {wnt, {0, 0, 0, 0, 1}},   {ephrinB12, {1, 0, 0, 0, 1}},
        {ephB3, {1, 0, 1, 0, 1}},  {-1, {1, 0, 1, 0, 1}},
    };
    int row = 0;
    for (const Case& c : cases) {
        if (c.press < 0) {
            applyQueuedKnockouts(queue, row, 0.1f * (float)row);
            // After a step nothing is waiting, so the switches must have caught up with the
            // pending values.
            for (int k = 0; k < knockoutSwitchCount; k++)
                EXPECT_EQ(switches[k], c.pending[k]) << "row " << row << ", switch " << k;
        } else {
            // The switch may already differ from its pending value, so it is compared with its own
            // value before the press.
            int8_t before = switches[c.press];
            EXPECT_TRUE(queueKnockoutPress(queue, c.press, error));
            EXPECT_EQ(switches[c.press], before) << "row " << row << ": waits for the step";
        }
        EXPECT_EQ(pendingKnockoutValues(queue), c.pending) << "row " << row;
        row++;
    }
}

TEST(KnockoutLog, AfterTheEndAPressAppliesAtOnceAndIsLogged)
{
    ScratchDir folder;
    std::string path = folder.file("knockouts.log");
    KnockoutQueue queue;
    Knockouts switches;
    queue.switches = &switches;
    KnockoutLogFile log;
    std::string error;
    ASSERT_TRUE(openKnockoutLog(log, path, error)) << error;
    // Written straight to the log, past the queue, so the WNT switch stays 0. The pending values
    // further down depend on that.
    ASSERT_TRUE(writeKnockoutChange(log, {10, 181.0f, wnt, 1}, error)) << error;

    // A press still waiting when the run ends is applied there, as of the
    // step after the last.
    ASSERT_TRUE(queueKnockoutPress(queue, notch, error));
    // Three things happen here: the waiting Notch press is applied and logged at step 3000 and 300
    // hours, the queue takes over the open log, and later presses no longer wait. They are logged
    // with this same step and time.
    ASSERT_TRUE(endKnockoutQueue(queue, 3000, 300.0f, log, error)) << error;
    EXPECT_EQ(switches[NotchKnockout], forcedOn);
    EXPECT_FALSE(log.open) << "the queue keeps the log";
    // From now on a press changes its switch at once.
    ASSERT_TRUE(queueKnockoutPress(queue, ephB3, error)) << error;
    EXPECT_EQ(switches[EphB3Knockout], forcedOn);
    ASSERT_TRUE(queueKnockoutPress(queue, notch, error)) << error;
    EXPECT_EQ(switches[NotchKnockout], knockedOut);
    // EphB3 was pressed once, giving 1. Notch was pressed twice, once before the end and once
    // after it, giving 1 and then -1.
    std::array<int8_t, knockoutSwitchCount> now = {0, 0, 1, 0, -1};
    EXPECT_EQ(pendingKnockoutValues(queue), now) << "WNT was only logged here, not set";
    EXPECT_TRUE(applyQueuedKnockouts(queue, 3000, 300.0f).empty()) << "nothing waits any more";

    // Each line is on disk at once, and the log still reads as a log.
    EXPECT_EQ(readFile(path), knockoutLogHeader() +
                                  "step 10 time 181 WNTKnockout 1\n"
                                  "step 3000 time 300 NotchKnockout 1\n"
                                  "step 3000 time 300 EphB3Knockout 1\n"
                                  "step 3000 time 300 NotchKnockout -1\n");
    std::vector<KnockoutChange> back;
    // The reader accepts these lines although three of them share a step and their time equals the
    // run's end.
    ASSERT_TRUE(readKnockoutLog(path, 300, back, error)) << error;
    EXPECT_EQ(back.size(), 4u);

    // A run without a log: the keys still work after its end.
    KnockoutQueue unlogged;
    Knockouts switchesAfterTheEnd;
    unlogged.switches = &switchesAfterTheEnd;
    // Never opened, which stands for a run without a log. Ending the queue with it succeeds, and a
    // press then reports no error for having nowhere to write.
    KnockoutLogFile none;
    ASSERT_TRUE(endKnockoutQueue(unlogged, 5, 0.5f, none, error));
    ASSERT_TRUE(queueKnockoutPress(unlogged, wnt, error));
    EXPECT_EQ(switchesAfterTheEnd[WNTKnockout], forcedOn);
}

TEST(KnockoutLog, ALogLineThatCannotBeWrittenAfterTheEndIsReported)
{
    ScratchDir folder;
    std::string path = folder.file("knockouts.log");
    KnockoutLogFile readOnly;
    std::string error;
    ASSERT_TRUE(openKnockoutLog(readOnly, path, error)) << error;
    // The folder goes away under the log: every write fails.
    readOnly.path = folder.file("gone/knockouts.log");
    KnockoutQueue queue;
    Knockouts switches;
    queue.switches = &switches;
    // No press is waiting, so ending the queue writes no line and the bad path goes unnoticed
    // until the first press.
    ASSERT_TRUE(endKnockoutQueue(queue, 7, 0.7f, readOnly, error)) << "nothing to write yet";
    // False means only that the line was not logged. A caller must not take it as a press that had
    // no effect, since the switch has moved on.
    EXPECT_FALSE(queueKnockoutPress(queue, wnt, error));
    EXPECT_NE(error.find("knockouts.log"), std::string::npos) << error;
    EXPECT_EQ(switches[WNTKnockout], forcedOn) << "the switch changes all the same";
}

TEST(KnockoutLog, EarlierLogIsKeptUntilTheFirstChangeReplacesItWhole)
{
    ScratchDir folder;
    std::string path = folder.file("knockouts.log");
    // Deliberately not a valid log line: if the old text were kept in front of the new lines,
    // reading the log back below would fail.
    writeFile(path, "an earlier run's log\n");
    KnockoutLogFile log;
    std::string error;
    ASSERT_TRUE(openKnockoutLog(log, path, error)) << error;
    // A run without a key press (or one killed before it) keeps the record
    // of the earlier experiment.
    EXPECT_EQ(readFile(path), "an earlier run's log\n") << "opening the log writes nothing";
    // Closing a log that received no change must not create or empty the file either.
    closeKnockoutLog(log);
    EXPECT_EQ(readFile(path), "an earlier run's log\n");

    ASSERT_TRUE(openKnockoutLog(log, path, error)) << error;
    // The first change is what replaces the old file, header included. The second one below adds
    // to it, so both are read back.
    ASSERT_TRUE(writeKnockoutChange(log, {100, 190.25f, wnt, 1}, error)) << error;
    EXPECT_EQ(readFile(path), knockoutLogHeader() + "step 100 time 190.25 WNTKnockout 1\n")
        << "headed and on disk before the log is closed";
    ASSERT_TRUE(writeKnockoutChange(log, {101, 190.3f, ephB2, -1}, error)) << error;
    closeKnockoutLog(log);
    // The comparison is with the complete folder listing, so a leftover file of any name would
    // fail it.
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"knockouts.log"}) << "no temporary file stays";
    std::vector<KnockoutChange> back;
    ASSERT_TRUE(readKnockoutLog(path, 300, back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].knockout, ephB2);

    // A missing folder is reported on opening, before any change is there to be lost, even though
    // opening writes nothing to the file.
    KnockoutLogFile nowhere;
    EXPECT_FALSE(openKnockoutLog(nowhere, folder.file("missing/knockouts.log"), error));
    EXPECT_NE(error.find("missing/knockouts.log"), std::string::npos) << error;
    EXPECT_FALSE(readKnockoutLog(folder.file("absent.log"), 300, back, error));
    EXPECT_NE(error.find("absent.log"), std::string::npos) << error;
}

TEST(KnockoutLog, ReplayAppliesEachChangeAtItsStep)
{
    // Step 3 changes WNT twice. Both are applied in order within one call, so the flag ends at -1,
    // and the 1 is never visible between steps.
    const std::vector<KnockoutChange> changes = {
        {3, 0.3f, wnt, 1},
        {3, 0.3f, wnt, -1},
        {5, 0.5f, notch, 1},
        {9, 0.9f, wnt, 0},
    };
    // A step to replay and the flags expected after it. Steps without a logged change, such as 4
    // and 8, must leave the flags as they are.
    struct Expect {
        int64_t step;
        int8_t wntFlag, notchFlag;
    } steps[] = {{0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {4, -1, 0}, {5, -1, 1}, {8, -1, 1}, {9, 0, 1}, {10, 0, 1}};
    Knockouts switches;
    KnockoutReplay replay;
    replay.changes = changes;
    for (const Expect& e : steps) {
        // The times need not match to the last bit: 0.1f * 9 comes out one float step above the
        // logged 0.9f, and the replay must still take it as the same time.
        EXPECT_TRUE(replayKnockouts(replay, e.step, 0.1f * (float)e.step, switches)) << e.step;
        EXPECT_EQ(switches[WNTKnockout], e.wntFlag) << e.step;
        EXPECT_EQ(switches[NotchKnockout], e.notchFlag) << e.step;
    }

    // A resumed run starts later: the changes before its first step are in
    // its flags already and are not applied again.
    switches.set(WNTKnockout, unaltered);
    switches.set(NotchKnockout, unaltered);
    // A fresh replay, because the first one has already gone through its changes. Its first call,
    // at step 6, decides which changes count as past.
    KnockoutReplay resumed;
    resumed.changes = changes;
    EXPECT_TRUE(replayKnockouts(resumed, 6, 0.6f, switches));
    EXPECT_EQ(switches[WNTKnockout], unaltered);
    EXPECT_EQ(switches[NotchKnockout], unaltered);
    EXPECT_TRUE(replayKnockouts(resumed, 9, 0.9f, switches));
    EXPECT_EQ(switches[WNTKnockout], unaltered);

    // A step that starts at another time than logged: not the same run.
    KnockoutReplay other;
    other.changes = changes;
    EXPECT_TRUE(replayKnockouts(other, 2, 0.25f, switches)) << "nothing logged for step 2";
    EXPECT_FALSE(replayKnockouts(other, 3, 0.31f, switches));
    // As with a failed log write, the false result is a report and not a refusal: both WNT changes
    // of step 3 have taken effect.
    EXPECT_EQ(switches[WNTKnockout], knockedOut) << "applied all the same";
}

// Knock-out changes as events: queued presses applied in order at a step,
// the log's lines written and read back, malformed logs refused with the
// file and line, and replayed changes applied at their steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Agent.h"
#include "io/KnockoutLog.h"
#include "tests/support/TestSupport.h"

namespace {

const int ephrinB12 = 0, ephB2 = 1, ephB3 = 2, wnt = 3, notch = 4;

bool sameChange(const KnockoutChange& a, const KnockoutChange& b)
{
    return a.step == b.step && a.time == b.time && a.knockout == b.knockout && a.value == b.value;
}

}  // namespace

TEST(KnockoutLog, SwitchNamesAndFlags)
{
    struct Case {
        int number;
        const char* name;
        std::atomic<int8_t>* flag;
    } cases[] = {
        {ephrinB12, "EphrinB12Knockout", &Agent::EphrinB12Knockout}, {ephB2, "EphB2Knockout", &Agent::EphB2Knockout},
        {ephB3, "EphB3Knockout", &Agent::EphB3Knockout},             {wnt, "WNTKnockout", &Agent::WNTKnockout},
        {notch, "NotchKnockout", &Agent::NotchKnockout},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(knockoutName(c.number), c.name);
        EXPECT_EQ(&knockoutFlag(c.number), c.flag) << c.name;
        EXPECT_EQ(knockoutNumber(c.flag), c.number) << c.name;
        EXPECT_EQ(knockoutNumber(std::string(c.name)), c.number) << c.name;
    }
    std::atomic<int8_t> stranger{0};
    EXPECT_EQ(knockoutNumber(&stranger), -1);
    EXPECT_EQ(knockoutNumber(std::string("wntknockout")), -1);
}

TEST(KnockoutLog, LineFormat)
{
    struct Case {
        KnockoutChange change;
        const char* line;
    } cases[] = {
        {{12345, 181.234567f, wnt, 1}, "step 12345 time 181.234573 WNTKnockout 1\n"},
        {{0, 0.0f, ephrinB12, -1}, "step 0 time 0.000000 EphrinB12Knockout -1\n"},
        {{29036, 300.0f, notch, 0}, "step 29036 time 300.000000 NotchKnockout 0\n"},
        {{7, 1e-7f, ephB3, 1}, "step 7 time 0.000000 EphB3Knockout 1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatKnockoutChange(c.change), c.line);
}

TEST(KnockoutLog, WrittenLogReadsBack)
{
    std::vector<KnockoutChange> changes = {
        {14604, 192.444183f, wnt, 1}, {19508, 233.568832f, notch, 1}, {19508, 233.568832f, notch, -1},
        {22987, 272.172821f, wnt, -1}, {22990, 272.5f, ephB2, 0},
    };
    std::string text = knockoutLogHeader() + "\n";
    for (const KnockoutChange& c : changes)
        text += formatKnockoutChange(c);
    std::vector<KnockoutChange> parsed;
    std::string error;
    ASSERT_TRUE(parseKnockoutLog(text, "knockouts.log", parsed, error)) << error;
    ASSERT_EQ(parsed.size(), changes.size());
    for (size_t k = 0; k < changes.size(); k++)
        EXPECT_TRUE(sameChange(parsed[k], changes[k])) << k;
    EXPECT_TRUE(parseKnockoutLog("", "empty.log", parsed, error));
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
        {"step 5 time 1.5 WNTKnockout 1 again\n", "unexpected 'again' after the value"},
        {"step 5 time 1.5 WNTKnockout\n", "line 1: expected"},
        {"step 9 time 2 WNTKnockout 1\nstep 8 time 1.9 WNTKnockout 0\n", "my.log, line 2: step 8 comes after step 9"},
        {"step 5 time 1.5 WNTKnockout 1\0 and more\n"s, "my.log, line 1: holds a NUL byte"},
        {"# comment\nstep 5\0 time 1.5 WNTKnockout 1\n"s, "my.log, line 2: holds a NUL byte"},
        {"step 5 time 1.5\0 WNTKnockout 1\n"s, "my.log, line 1: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        std::vector<KnockoutChange> parsed = {{1, 1, 1, 1}};
        std::string error;
        EXPECT_FALSE(parseKnockoutLog(c.text, "my.log", parsed, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        EXPECT_EQ(parsed.size(), 1u) << "left as it was";
    }
}

TEST(KnockoutLog, QueuedPressesWaitForTheStep)
{
    resetModelParameters();
    KnockoutQueue queue;
    queueKnockoutPress(queue, wnt);
    queueKnockoutPress(queue, notch);
    queueKnockoutPress(queue, wnt);
    EXPECT_EQ(Agent::WNTKnockout, unaltered) << "a press alone changes nothing";
    EXPECT_EQ(Agent::NotchKnockout, unaltered);

    std::vector<KnockoutChange> applied = applyQueuedKnockouts(queue, 42, 181.5f);
    std::vector<KnockoutChange> expected = {{42, 181.5f, wnt, 1}, {42, 181.5f, notch, 1}, {42, 181.5f, wnt, -1}};
    ASSERT_EQ(applied.size(), expected.size());
    for (size_t k = 0; k < expected.size(); k++)
        EXPECT_TRUE(sameChange(applied[k], expected[k])) << k;
    EXPECT_EQ(Agent::WNTKnockout, knockedOut);
    EXPECT_EQ(Agent::NotchKnockout, forcedOn);
    EXPECT_TRUE(applyQueuedKnockouts(queue, 43, 181.6f).empty()) << "each press is applied once";

    queueKnockoutPress(queue, wnt);
    applied = applyQueuedKnockouts(queue, 50, 182.0f);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].value, unaltered) << "knocked out -> normal";
    EXPECT_EQ(Agent::WNTKnockout, unaltered);
    resetModelParameters();
}

TEST(KnockoutLog, LogFileIsHeadedAndFlushedPerLine)
{
    ScratchDir folder;
    std::string path = folder.file("knockouts.log");
    writeFile(path, "an earlier run's log\n");
    KnockoutLogFile log;
    std::string error;
    ASSERT_TRUE(openKnockoutLog(log, path, error)) << error;
    EXPECT_EQ(readFile(path), knockoutLogHeader()) << "emptied and headed";
    ASSERT_TRUE(writeKnockoutChange(log, {100, 190.25f, wnt, 1}, error)) << error;
    EXPECT_EQ(readFile(path), knockoutLogHeader() + "step 100 time 190.250000 WNTKnockout 1\n")
        << "on disk before the log is closed";
    ASSERT_TRUE(writeKnockoutChange(log, {101, 190.3f, ephB2, -1}, error)) << error;
    closeKnockoutLog(log);
    std::vector<KnockoutChange> back;
    ASSERT_TRUE(readKnockoutLog(path, back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].knockout, ephB2);

    KnockoutLogFile nowhere;
    EXPECT_FALSE(openKnockoutLog(nowhere, folder.file("missing/knockouts.log"), error));
    EXPECT_NE(error.find("missing/knockouts.log"), std::string::npos) << error;
    EXPECT_FALSE(readKnockoutLog(folder.file("absent.log"), back, error));
    EXPECT_NE(error.find("absent.log"), std::string::npos) << error;
}

TEST(KnockoutLog, ReplayAppliesEachChangeAtItsStep)
{
    resetModelParameters();
    const std::vector<KnockoutChange> changes = {
        {3, 0.3f, wnt, 1}, {3, 0.3f, wnt, -1}, {5, 0.5f, notch, 1}, {9, 0.9f, wnt, 0},
    };
    struct Expect {
        int64_t step;
        int8_t wntFlag, notchFlag;
    } steps[] = {{0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {4, -1, 0}, {5, -1, 1}, {8, -1, 1}, {9, 0, 1}, {10, 0, 1}};
    KnockoutReplay replay;
    replay.changes = changes;
    for (const Expect& e : steps) {
        EXPECT_TRUE(replayKnockouts(replay, e.step, 0.1f * (float)e.step)) << e.step;
        EXPECT_EQ(Agent::WNTKnockout, e.wntFlag) << e.step;
        EXPECT_EQ(Agent::NotchKnockout, e.notchFlag) << e.step;
    }

    // A resumed run starts later: the changes before its first step are in
    // its flags already and are not applied again.
    resetModelParameters();
    KnockoutReplay resumed;
    resumed.changes = changes;
    EXPECT_TRUE(replayKnockouts(resumed, 6, 0.6f));
    EXPECT_EQ(Agent::WNTKnockout, unaltered);
    EXPECT_EQ(Agent::NotchKnockout, unaltered);
    EXPECT_TRUE(replayKnockouts(resumed, 9, 0.9f));
    EXPECT_EQ(Agent::WNTKnockout, unaltered);

    // A step that starts at another time than logged: not the same run.
    resetModelParameters();
    KnockoutReplay other;
    other.changes = changes;
    EXPECT_TRUE(replayKnockouts(other, 2, 0.25f)) << "nothing logged for step 2";
    EXPECT_FALSE(replayKnockouts(other, 3, 0.31f));
    EXPECT_EQ(Agent::WNTKnockout, knockedOut) << "applied all the same";
    resetModelParameters();
}

// Recorded knock-outs for real: the windowed application is driven with key
// presses under a virtual display while it runs and after it has ended; the
// knock-out log it writes is replayed by tissue-run, which must write the
// same result files.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const char* resultFiles[] = {"snapshot_t0.dat", "snapshot_t1.dat",  "snapshot_t2.dat", "snapshot_t3.dat",
                             "profiles.dat",    "profiles_avg.dat", "cells.dat"};

std::string tissueRun(const std::string& arguments) { return binary("tissue-run") + " crypt " + arguments; }

// Starts tissue-gui and presses keys into its window once the simulated
// time (read from its progress line) has reached each mark: 4 (WNT forced
// on) after 185 h, 5 twice (Notch forced on, then knocked out) after 225 h,
// 4 again (WNT knocked out) after 250 h. The window stays open after the
// run; the script ends it (the process it started, by its id).
const char* driveScript = R"(
"$GUI" >gui.out 2>gui.err & pid=$!
now() { tr '\r' '\n' <gui.err | grep -o 'time = [0-9.]*' | tail -1 | cut -d' ' -f3; }
reach() {
  while :; do
    t=$(now)
    if [ -n "$t" ] && awk "BEGIN { exit !($t >= $1) }"; then return 0; fi
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
}
win=$(xdotool search --sync --onlyvisible --name 'Overpainting a Scene' | head -1)
xdotool mousemove --window "$win" 200 200
reach 185 && xdotool key 4
reach 225 && xdotool key 5 && xdotool key 5
reach 250 && xdotool key 4
while ! grep -q 'STOPPED SIM' gui.err; do sleep 0.5; kill -0 $pid 2>/dev/null || break; done
kill $pid; wait $pid
exit 0
)";

// Starts tissue-gui and waits for the end of the run and for the window to
// stand still (three grabs alike, half a second apart), grabs it, presses 3
// (EphB3 forced on), waits for the change in the log, for the window to
// change (a frame may take seconds on a loaded machine, so grabs alike do
// not tell that it was drawn) and to stand still again, and grabs it once
// more. Each wait gives up after 30 s.
const char* afterTheRunScript = R"(
"$GUI" >gui.out 2>gui.err & pid=$!
win=$(xdotool search --sync --onlyvisible --name 'Overpainting a Scene' | head -1)
xdotool mousemove --window "$win" 200 200
while ! grep -q 'STOPPED SIM' gui.err; do sleep 0.2; kill -0 $pid 2>/dev/null || exit 1; done
# still NAME COUNT: grabs into NAME until COUNT grabs in a row are alike
still() {
  "$GRAB" "$win" "$1"; alike=1
  for i in $(seq 1 60); do
    [ $alike -ge $2 ] && return 0
    sleep 0.5
    "$GRAB" "$win" again.png
    if cmp -s "$1" again.png; then alike=$((alike + 1)); else mv again.png "$1"; alike=1; fi
  done
}
still before.png 3
xdotool key 3
for i in $(seq 1 150); do grep -q EphB3Knockout knockouts.log && break; sleep 0.2; done
for i in $(seq 1 60); do "$GRAB" "$win" after.png; cmp -s before.png after.png || break; sleep 0.5; done
still after.png 2
kill $pid; wait $pid
exit 0
)";

// How far to the right the dark ink of rows [top, bottom) reaches.
int rightmostInk(const QImage& image, int top, int bottom)
{
    int right = -1;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < image.width(); x++)
            if (qGray(image.pixel(x, y)) < 128)
                right = std::max(right, x);
    return right;
}

std::string knockoutLogFromEarlier()
{
    return "# knock-out changes of an earlier session\nstep 14604 time 192.444183 WNTKnockout 1\n";
}

}   // namespace

TEST(RecordedKnockouts, KeyAfterTheRunChangesTheSwitchAtOnce)
{
    ScratchDir windowed, headless;
    writeFile(windowed.file("drive.sh"), afterTheRunScript);
    ProgramResult gui = runProgram("GUI=" + binary("tissue-gui") + " GRAB=" + testHelper("window_grab") +
                                       " LIBGL_ALWAYS_SOFTWARE=1 timeout 900 " + onVirtualDisplay() + "sh drive.sh",
                                   windowed.path);
    ASSERT_EQ(gui.exitCode, 0) << gui.err;
    ASSERT_NE(readFile(windowed.file("gui.err")).find("STOPPED SIM\n"), std::string::npos);

    // Logged at once, as of the step after the last one, at the end time.
    std::vector<std::string> lines = splitLines(readFile(windowed.file("knockouts.log")));
    ASSERT_EQ(lines.size(), 2u) << readFile(windowed.file("knockouts.log"));
    std::istringstream in(lines[1]);
    std::string stepWord, time, rest;
    long step = -1;
    in >> stepWord >> step >> rest >> time;
    std::getline(in, rest);
    EXPECT_EQ(stepWord, "step") << lines[1];
    EXPECT_GT(step, 1000) << lines[1];
    EXPECT_EQ(time, "300") << lines[1];
    EXPECT_EQ(rest, " EphB3Knockout 1") << lines[1];

    // The next frame shows it: the knock-out line (baseline 60, 30 pixels
    // high) reaches further right, and nothing else in the picture changed.
    QImage before(QString::fromStdString(windowed.file("before.png")));
    QImage after(QString::fromStdString(windowed.file("after.png")));
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(after.size(), before.size());
    const int top = 37, bottom = 68;   // below the descenders of the lines above
    EXPECT_GT(rightmostInk(after, top, bottom), rightmostInk(before, top, bottom) + 60);
    int changedElsewhere = 0;
    for (int y = 0; y < before.height(); y++)
        for (int x = 0; x < before.width(); x++)
            if ((y < top || y >= bottom) && before.pixel(x, y) != after.pixel(x, y))
                changedElsewhere++;
    EXPECT_EQ(changedElsewhere, 0);

    // A change after the last step changes no result: the log replays to
    // the same files, every change meeting its step's time.
    ProgramResult replay = runProgram(tissueRun("--replay '" + windowed.file("knockouts.log") + "' --out replay"),
                                      headless.path);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.err.find("warning"), std::string::npos) << replay.err;
    for (const char* name : resultFiles)
        EXPECT_TRUE(readFile(headless.file(std::string("replay/") + name)) == readFile(windowed.file(name))) << name;
}

TEST(RecordedKnockouts, WindowedRunReplaysHeadlessByteForByte)
{
    ScratchDir windowed, headless;
    writeFile(windowed.file("drive.sh"), driveScript);
    ProgramResult plain;
    std::thread reference([&] { plain = runProgram(tissueRun("--quiet --out plain"), headless.path); });
    ProgramResult gui = runProgram(
        "GUI=" + binary("tissue-gui") + " LIBGL_ALWAYS_SOFTWARE=1 timeout 900 " + onVirtualDisplay() + "sh drive.sh",
        windowed.path);
    reference.join();
    ASSERT_EQ(gui.exitCode, 0) << gui.err;
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    std::string guiErr = readFile(windowed.file("gui.err"));
    ASSERT_NE(guiErr.find("STOPPED SIM\n"), std::string::npos) << guiErr.substr(0, 2000);

    // The log: its header, then the four changes in the order of the keys,
    // each at the start of a step after the fate rules began.
    std::vector<std::string> lines = splitLines(readFile(windowed.file("knockouts.log")));
    ASSERT_EQ(lines.size(), 5u) << readFile(windowed.file("knockouts.log"));
    EXPECT_EQ(lines[0].compare(0, 2, "# "), 0) << lines[0];
    const char* expected[] = {"WNTKnockout 1", "NotchKnockout 1", "NotchKnockout -1", "WNTKnockout -1"};
    long previousStep = -1;
    for (int k = 0; k < 4; k++) {
        std::istringstream in(lines[1 + k]);
        std::string stepWord, timeWord, name, value;
        long step;
        double time;
        in >> stepWord >> step >> timeWord >> time >> name >> value;
        EXPECT_EQ(stepWord, "step") << lines[1 + k];
        EXPECT_EQ(timeWord, "time") << lines[1 + k];
        EXPECT_EQ(name + " " + value, expected[k]) << lines[1 + k];
        EXPECT_GE(step, previousStep) << lines[1 + k];
        EXPECT_GT(time, 185.0) << lines[1 + k];
        EXPECT_LT(time, 300.0) << lines[1 + k];
        previousStep = step;
    }

    ProgramResult replay = runProgram(tissueRun("--replay '" + windowed.file("knockouts.log") + "' --out replay"),
                                      headless.path);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.err.find("warning"), std::string::npos) << "every change met its step's time";
    bool anyDifferent = false;
    for (const char* name : resultFiles) {
        std::string mine = readFile(headless.file(std::string("replay/") + name));
        EXPECT_TRUE(mine == readFile(windowed.file(name))) << name;
        anyDifferent = anyDifferent || mine != readFile(headless.file(std::string("plain/") + name));
    }
    EXPECT_TRUE(anyDifferent) << "the knock-outs changed the run";
    EXPECT_EQ(readRunJson(headless.file("replay/run.json"))["replay"]["changes"], 4);
    EXPECT_EQ(splitLines(replay.out).back(), splitLines(readFile(windowed.file("gui.out"))).back());
}

// The record of an earlier experiment survives a session in which no key is
// pressed (here one killed part-way, as a crash or a closed terminal would).
TEST(RecordedKnockouts, WindowedRunWithoutAKeyKeepsTheEarlierLog)
{
    ScratchDir windowed;
    const std::string earlier = knockoutLogFromEarlier();
    writeFile(windowed.file("knockouts.log"), earlier);
    writeFile(windowed.file("drive.sh"), R"(
"$GUI" >gui.out 2>gui.err & pid=$!
while ! tr '\r' '\n' <gui.err | grep -q 'time = 5'; do sleep 0.1; kill -0 $pid 2>/dev/null || exit 1; done
kill -KILL $pid; wait $pid
exit 0
)");
    ProgramResult gui = runProgram(
        "GUI=" + binary("tissue-gui") + " LIBGL_ALWAYS_SOFTWARE=1 timeout 300 " + onVirtualDisplay() + "sh drive.sh",
        windowed.path);
    ASSERT_EQ(gui.exitCode, 0) << gui.err << readFile(windowed.file("gui.err")).substr(0, 500);
    EXPECT_EQ(readFile(windowed.file("knockouts.log")), earlier);
}

TEST(RecordedKnockouts, MalformedReplayLogIsRefused)
{
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"unknown switch", "# header\nstep 3 time 0.3 WNTKnockout 1\nstep 4 time 0.4 Wnt 1\n",
         "bad.log, line 3: unknown switch 'Wnt'"},
        {"steps back", "step 9 time 0.9 WNTKnockout 1\nstep 8 time 0.8 WNTKnockout 0\n",
         "bad.log, line 2: step 8 comes after step 9"},
        {"bad value", "step 9 time 0.9 NotchKnockout 3\n", "bad.log, line 1: value '3' is not -1, 0 or 1"},
        {"not a log", "\x89PNG\r\n", "bad.log, line 1: expected \"step N time HOURS SWITCH VALUE\""},
        {"beyond the end", "step 9 time 0.9 WNTKnockout 1\nstep 12 time 1.e30 WNTKnockout 1\n",
         "bad.log, line 2: time '1.e30' lies beyond the run's end, 300 hours"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        writeFile(folder.file("bad.log"), c.content);
        ProgramResult r = runProgram(tissueRun("--replay bad.log --out results"), folder.path);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, "tissue-run: " + c.message + "\n") << c.name;
        EXPECT_FALSE(fileExists(folder.file("results"))) << c.name;
    }
    ScratchDir folder;
    ProgramResult missing = runProgram(tissueRun("--replay absent.log --out results"), folder.path);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "tissue-run: cannot read knock-out log 'absent.log': No such file or directory\n");
}

// The windowed application started for real: under a virtual display, with
// no display at all, and off screen; its command line, its folder, its
// pace and pause driven by real key presses, its frames and its movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/FrameFiles.h"
#include "tests/support/TestSupport.h"

namespace {

// Starts tissue-gui with `arguments` for a few seconds; a run that is still
// going when the time is up is ended by timeout (status 124).
ProgramResult startGui(const std::string& arguments, const std::string& directory, int seconds = 8)
{
    return runProgram(
        onVirtualDisplay() + "timeout " + std::to_string(seconds) + " " + binary("tissue-gui") + " " + arguments,
        directory);
}

}   // namespace

TEST(Gui, DesignOptionsAreAcceptedAndChangeNothing)
{
    ScratchDir plain, withOptions;
    ProgramResult a = startGui("", plain.path);
    ProgramResult b = startGui("-e 5 -v -s 1 2", withOptions.path);
    for (const ProgramResult* r : {&a, &b}) {
        EXPECT_EQ(r->exitCode, 124) << r->err.substr(0, 500);   // still running: it started normally
        EXPECT_NE(r->err.find("START SIM\n"), std::string::npos) << r->err.substr(0, 500);
    }
    // The seed cell's position, printed at set-up (how far each run got
    // in its seconds may differ).
    std::vector<std::string> linesA = splitLines(a.out), linesB = splitLines(b.out);
    ASSERT_FALSE(linesA.empty());
    ASSERT_FALSE(linesB.empty());
    EXPECT_EQ(linesA[0], linesB[0]);
}

// --help and --version print and exit 0, a bad line exits 2 with a pointer
// to the usage;
// none of them needs a display or writes anything.
TEST(Gui, HelpVersionAndBadCommandLines)
{
    struct Case {
        const char* arguments;
        int status;
        const char* out;   // expected in standard output
        const char* err;   // expected in standard error
    } cases[] = {
        {"--help", 0, "usage: tissue-gui [--pace H]", ""},
        {"--version", 0, "tissue-gui 0.", ""},
        {"-x", 2, "", "tissue-gui: unknown option '-x'\nsee 'tissue-gui --help'\n"},
        {"-vx", 2, "", "unknown option '-x'"},
        {"--bogus", 2, "", "unknown option '--bogus'\nsee 'tissue-gui --help'\n"},
        {"-e", 2, "", "option '-e' needs a number"},
        {"-e five", 2, "", "option '-e' needs a number, not 'five'"},
        {"word", 2, "", "unexpected argument 'word'"},
        {"--pace 0", 2, "", "--pace"},
        {"--pace fast", 2, "", "--pace"},
        {"--hours 301", 2, "", "--hours"},
        {"--movie", 2, "", "option '--movie' needs a value"},
        {"--out", 2, "", "option '--out' needs a value"},
        {"--color red", 2, "", "option '--color' needs type, pressure, wnt, delta or notch, not 'red'"},
        // The parameter options of tissue-run crypt.
        {"--print-params --set cycle_time.stem=18", 0, "[cycle_time]\nstem = 18.0 ", ""},
        {"--set TPwnt=-1e39", 2, "",
         "tissue-gui: option '--set': key 'TPwnt': too large for a single-precision number\nsee 'tissue-gui --help'"},
        {"--params absent.toml", 2, "", "cannot read parameter file 'absent.toml'"},
        {"--set end_time=350 --hours 351", 2, "", "--hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir scratch;
        ProgramResult r = runProgram(withoutDisplay() + "timeout 20 " + binary("tissue-gui") + " " + c.arguments,
                                     scratch.path);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path)) << "nothing is written";
    }
}

// No display: one clear line and status 1, for the crypt and for the 2-D
// scenarios, never Qt's abort.
TEST(Gui, NoDisplayIsOneClearLine)
{
    const std::string line =
        "tissue-gui: cannot open a display; set DISPLAY or run scripts/run, which starts a virtual one\n";
    for (const char* arguments : {"", "--every-frame --hours 2", "monolayer --hours 1", "cylinder --hours 1"}) {
        SCOPED_TRACE(arguments);
        ScratchDir scratch;
        ProgramResult r = runProgram(withoutDisplay() + "timeout 20 " + binary("tissue-gui") + " " + arguments,
                                     scratch.path);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, line);
        EXPECT_EQ(r.out, "");
    }
}

// The display check's connection stays open until Qt has opened its own:
// on an X server that resets when its last client leaves (as xvfb-run's
// does) a gap between the two is a reset, during which Qt's connection can
// be refused and Qt aborts. The server's audit trail lists every
// connection with the program's process id, so a gap shows whether or not
// a connection fell into it.
TEST(Gui, DisplayCheckKeepsItsConnectionUntilQtHasConnected)
{
    ScratchDir scratch;
    const std::string script = "GUI='" + binary("tissue-gui") + "'\n" + R"SH(
# A cookie of its own, as scripts/with-xvfb has, so that no other client
# comes in.
export XAUTHORITY="$PWD/Xauthority"
: >"$XAUTHORITY"
echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" |
  xauth -q nmerge -
Xvfb -displayfd 3 -audit 4 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1024x1024x24 3>display 2>server.log &
server=$!
trap 'kill $server' EXIT
i=0
until grep -q . display && [ "$(tail -c 1 display | od -An -c | tr -d ' ')" = '\n' ]; do
  i=$((i + 1)); [ $i -lt 300 ] && kill -0 $server || exit 1; sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <display)"
"$GUI" --hours 0.5 --close-at-end --out crypt >crypt.out 2>&1 & echo $! >>programs
wait $! || exit 1
"$GUI" cylinder --hours 0.5 --close-at-end --out cylinder >cylinder.out 2>&1 & echo $! >>programs
wait $! || exit 1
exit 0
)SH";
    writeFile(scratch.file("drive.sh"), script);
    ProgramResult r = runProgram(withoutDisplay() + "timeout 120 sh drive.sh", scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err << readFile(scratch.file("crypt.out")).substr(0, 800)
                             << readFile(scratch.file("cylinder.out")).substr(0, 800);
    std::vector<std::string> programs = splitLines(readFile(scratch.file("programs")));
    ASSERT_EQ(programs.size(), 2u);
    // Per program: how many connections it holds, after each line.
    std::map<std::string, std::string> processOf;   // client number -> pid
    std::map<std::string, int> open, gaps, connections;
    for (const std::string& line : splitLines(readFile(scratch.file("server.log")))) {
        size_t at = line.find(": client ");
        if (at == std::string::npos)
            continue;
        std::istringstream words(line.substr(at + 9));
        std::string client, what;
        words >> client >> what;
        if (what == "connected") {
            size_t pid = line.find("pid=");
            ASSERT_NE(pid, std::string::npos) << line;
            std::string process = line.substr(pid + 4, line.find(' ', pid) - pid - 4);
            if (std::find(programs.begin(), programs.end(), process) == programs.end())
                continue;
            if (connections[process] > 0 && open[process] == 0)
                gaps[process]++;
            processOf[client] = process;
            open[process]++;
            connections[process]++;
        } else if (what == "disconnected" && processOf.count(client)) {
            open[processOf[client]]--;
            processOf.erase(client);
        }
    }
    ASSERT_EQ(connections.size(), 2u) << "both programs connected:\n" << readFile(scratch.file("server.log"));
    for (const auto& [process, count] : connections) {
        EXPECT_GE(count, 2) << process << ": the check's and Qt's";
        EXPECT_EQ(gaps[process], 0) << process << " left the server without a client:\n"
                                    << readFile(scratch.file("server.log"));
    }
}

// The 2-D scenarios are watched with tissue-gui, with tissue-run's options:
// a windowed run writes what the headless one writes. tissue-run itself
// has no window and says where to find one.
TEST(Gui, TwoDimensionalScenariosRunInTheWindowedProgram)
{
    struct Case {
        const char* scenario;
        const char* result;
    } cases[] = {{"cylinder", "height.dat"}, {"monolayer", "countApt.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        ScratchDir scratch;
        std::string options = std::string(c.scenario) + " --hours 12 --threads 1 --out ";
        ProgramResult headless = runProgram(binary("tissue-run") + " " + options + "headless", scratch.path);
        ASSERT_EQ(headless.exitCode, 0) << headless.err.substr(0, 500);
        // The window stays open on the final state: it is closed once the
        // run has printed all its lines and written its result, however
        // long a loaded machine takes for that.
        size_t lines = std::count(headless.out.begin(), headless.out.end(), '\n') + 1;
        const std::string script = "GUI='" + binary("tissue-gui") + "'\n\"$GUI\" " + options +
                                   "windowed >windowed.out 2>windowed.err & pid=$!\n"
                                   "while [ $(wc -l <windowed.out) -lt " +
                                   std::to_string(lines) + " ] || ! cmp -s windowed/" + c.result + " headless/" +
                                   c.result +
                                   "; do sleep 0.2; kill -0 $pid 2>/dev/null || exit 1; done\n"
                                   "kill $pid; wait $pid; exit 0\n";
        writeFile(scratch.file("drive.sh"), script);
        ProgramResult windowed = runProgram(onVirtualDisplay() + "timeout 120 sh drive.sh", scratch.path);
        EXPECT_EQ(windowed.exitCode, 0) << readFile(scratch.file("windowed.err")).substr(0, 500);
        EXPECT_EQ(readFile(scratch.file("windowed.out")), "Create Window\n" + headless.out)
            << "the 2-D view announces itself";

        ProgramResult refused = runProgram(binary("tissue-run") + " " + c.scenario + " --window", scratch.path);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find(std::string("tissue-gui ") + c.scenario), std::string::npos) << refused.err;
    }
}

// --close-at-end (what scripts/run asks for on the virtual display it
// starts, where nobody sees the window): the program ends by itself once
// the run has ended and its last frame is saved (and the movie made), says
// where the results are, and exits 0. frame_interval spaces the window's
// pictures as it does the off-screen ones.
TEST(Gui, CloseAtEndEndsTheProgramWithTheRun)
{
    struct Case {
        const char* arguments;
        std::vector<std::string> frames;   // all of them, or (without --every-frame) the last
        const char* result;
    } cases[] = {
        {"--hours 2", {"test004.png"}, "profiles.dat"},
        {"--every-frame --hours 3 --set frame_interval=1.5", frameNames(2), "profiles.dat"},
        {"--movie crypt.mp4 --hours 1", frameNames(2), "profiles.dat"},
        {"cylinder --hours 2", {"test4.png"}, "height.dat"},
        {"cylinder --hours 2 --set frame_interval=1", {"test2.png"}, "height.dat"},
        {"monolayer --hours 2", {"test4.png"}, "countApt.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir scratch;
        ProgramResult r = runProgram(onVirtualDisplay() + "timeout 300 " + binary("tissue-gui") + " " + c.arguments +
                                         " --close-at-end --out run",
                                     scratch.path);
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 800 ? r.err.size() - 800 : 0);
        std::vector<std::string> lines = splitLines(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  "tissue-gui: the run has ended; its result files and pictures are in " + scratch.file("run"));
        EXPECT_TRUE(fileExists(scratch.file("run/") + c.result));
        std::vector<std::string> frames = framesIn(scratch.file("run"));
        if (c.frames.size() == 1) {
            ASSERT_FALSE(frames.empty());
            EXPECT_TRUE(std::count(frames.begin(), frames.end(), c.frames[0])) << "the last frame";
            EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                                    [&](const std::string& f) {
                                        return f.size() > c.frames[0].size() ||
                                               (f.size() == c.frames[0].size() && f > c.frames[0]);
                                    }),
                      0)
                << "none later";
        } else {
            EXPECT_EQ(frames, c.frames);
        }
        if (std::string(c.arguments).find("movie") != std::string::npos) {
            EXPECT_TRUE(fileExists(scratch.file("crypt.mp4")));
        }
        if (std::string(c.arguments).rfind("cylinder", 0) == 0 || std::string(c.arguments).rfind("monolayer", 0) == 0) {
            EXPECT_EQ(readRunJson(scratch.file("run/run.json")).value("state", ""), "finished");
        }
    }
}

// scripts/run on a machine without a display: the crypt runs in its window
// on a virtual display of the script's own and the script returns, status
// 0, with the line that says where the results and frames are.
TEST(Gui, RunScriptReturnsWithoutADisplay)
{
    ScratchDir scratch;
    ProgramResult r = runProgram(withoutDisplay() + "TISSUE_BUILD_DIR='" + std::string(TISSUE_BIN_DIR) +
                                     "/..' timeout 300 '" + TISSUE_SOURCE_DIR + "/scripts/run' --hours 2 --out run",
                                 scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 800 ? r.err.size() - 800 : 0);
    std::vector<std::string> lines = splitLines(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "tissue-gui: the run has ended; its result files and pictures are in " + scratch.file("run"));
    EXPECT_TRUE(fileExists(scratch.file("run/profiles.dat")));
    EXPECT_TRUE(fileExists(scratch.file("run/test004.png")));
}

// Esc and Ctrl+Q close the window at any time, and Ctrl-C does too: a run
// still going stops between two steps as after Ctrl-C (status 130, the
// 2-D scenarios' run.json "interrupted"); once the run has ended the
// program exits 0.
TEST(Gui, CloseKeysAndCtrlCStopTheRunAndCloseTheWindow)
{
    struct Case {
        const char* arguments;
        const char* window;   // the title xdotool finds it by
        const char* wait;     // in standard error before the key
        const char* key;      // xdotool's name, or INT for the signal
        int status;
        const char* state;   // run.json's, where the run writes one
    } cases[] = {
        {"cylinder --hours 1500", "Zoom", "time = ", "Escape", 130, "interrupted"},
        {"monolayer --hours 1500", "Zoom", "time = ", "ctrl+q", 130, "interrupted"},
        {"cylinder --hours 1500", "Zoom", "time = ", "INT", 130, "interrupted"},
        {"cylinder --hours 1", "Zoom", "time = 1.00", "Escape", 0, "finished"},
        {"--hours 300", "Overpainting", "time = ", "Escape", 130, ""},
        {"--hours 300 --every-frame", "Overpainting", "time = ", "ctrl+q", 130, ""},
        {"--hours 300", "Overpainting", "time = ", "INT", 130, ""},
        {"--hours 1", "Overpainting", "STOPPED SIM", "ctrl+q", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + " " + c.key);
        ScratchDir scratch;
        std::string send = std::string(c.key) == "INT"
                               ? "kill -INT $pid"
                               : std::string("xdotool mousemove --window \"$win\" 100 100 key ") + c.key;
        // A program started in the background ignores SIGINT unless it is
        // given back its default.
        const std::string script = "GUI='" + binary("tissue-gui") + "'\nenv --default-signal=INT \"$GUI\" " +
                                   c.arguments + " --out run >gui.out 2>gui.err & pid=$!\n" +
                                   "win=$(xdotool search --sync --onlyvisible --name '" + c.window + "' | head -1)\n" +
                                   "until grep -q '" + c.wait +
                                   "' gui.err; do sleep 0.1; kill -0 $pid 2>/dev/null || exit 1; done\n" + send +
                                   "\nwait $pid; echo $? >status\nexit 0\n";
        writeFile(scratch.file("drive.sh"), script);
        ProgramResult r = runProgram(onVirtualDisplay() + "timeout 120 sh drive.sh", scratch.path);
        ASSERT_EQ(r.exitCode, 0) << readFile(scratch.file("gui.err")).substr(0, 800);
        std::string err = readFile(scratch.file("gui.err"));
        EXPECT_EQ(readFile(scratch.file("status")), std::to_string(c.status) + "\n")
            << err.substr(err.size() > 800 ? err.size() - 800 : 0);
        if (c.status == 130) {
            EXPECT_NE(err.find("tissue-gui: interrupted at t = "), std::string::npos);
        }
        if (*c.state) {
            EXPECT_EQ(readRunJson(scratch.file("run/run.json")).value("state", ""), c.state);
        }
    }
}

// --out: the result files, the frames and the knock-out log go to the
// folder (made if missing), which is locked against a second run; the
// working folder gets nothing.
TEST(Gui, OutFolderTakesResultsFramesAndLog)
{
    ScratchDir scratch;
    const std::string script = "GUI='" + binary("tissue-gui") + "'\n" + R"(
"$GUI" --every-frame --hours 3 --out run/inner >first.out 2>first.err & pid=$!
while ! grep -q 'STOPPED SIM' first.err; do sleep 0.2; kill -0 $pid 2>/dev/null || exit 1; done
"$GUI" --hours 1 --out run/inner >second.out 2>second.err; echo $? >second.status
kill $pid; wait $pid
exit 0
)";
    writeFile(scratch.file("drive.sh"), script);
    ProgramResult r = runProgram(onVirtualDisplay() + "timeout 120 sh drive.sh", scratch.path);
    ASSERT_EQ(r.exitCode, 0) << readFile(scratch.file("first.err")).substr(0, 800);
    std::vector<std::string> here = folderEntries(scratch.path);
    EXPECT_EQ(here, (std::vector<std::string>{"drive.sh", "first.err", "first.out", "run", "second.err", "second.out",
                                              "second.status"}));
    std::string inner = scratch.file("run/inner");
    EXPECT_TRUE(fileExists(inner + "/profiles.dat"));
    EXPECT_TRUE(fileExists(inner + "/params.toml"));
    // The knock-out log is made with the first key press; none was pressed.
    EXPECT_FALSE(fileExists(inner + "/knockouts.log"));
    EXPECT_EQ(framesIn(inner), frameNames(6));
    EXPECT_EQ(readFile(scratch.file("second.status")), "1\n");
    EXPECT_NE(readFile(scratch.file("second.err")).find("run/inner"), std::string::npos)
        << readFile(scratch.file("second.err"));
}

// A run paced, paused, stepped half an hour at a time and resumed by real
// key presses writes the result files of the headless run byte for byte.
TEST(Gui, PacedAndPausedRunWritesTheHeadlessResults)
{
    ScratchDir scratch;
    ProgramResult headless = runProgram(binary("tissue-run") + " crypt --hours 220 --out headless", scratch.path);
    ASSERT_EQ(headless.exitCode, 0) << headless.err.substr(0, 500);

    // Paced at 40 h/s until 100 h; then Space, two S presses, + twice and
    // Space again; the simulated time is read from the progress line.
    const std::string script = "GUI='" + binary("tissue-gui") + "'\n" + R"SH(
"$GUI" --pace 40 --hours 220 --out windowed >gui.out 2>gui.err & pid=$!
now() { tr '\r' '\n' <gui.err | grep -o 'time = [0-9.]*' | tail -1 | cut -d' ' -f3; }
reach() {
  while :; do
    t=$(now)
    if [ -n "$t" ] && awk "BEGIN { exit !($t >= $1) }"; then return 0; fi
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.05
  done
}
# until two looks half a second apart agree
settle() { a=$(now); while :; do sleep 0.5; b=$(now); [ "$a" = "$b" ] && break; a=$b; done; }
# until the time has moved (the key may take a while to arrive), then settled
moved() { a=$(now); for i in $(seq 1 200); do sleep 0.05; [ "$(now)" != "$a" ] && break; done; settle; }
win=$(xdotool search --sync --onlyvisible --name 'Overpainting a Scene' | head -1)
xdotool mousemove --window "$win" 200 200
reach 20 || exit 1
from=$(date +%s.%N)
reach 100 || exit 1
echo "$(date +%s.%N) $from" >paced.txt
xdotool key space
# the title says so once the pause has taken effect (up to 60 s on a loaded machine)
for i in $(seq 1 600); do xdotool search --name 'paused' >/dev/null && { echo yes >titled.txt; break; }; sleep 0.1; done
settle; now >paused.txt
sleep 1; now >still.txt
xdotool key s; moved; now >step1.txt
xdotool key s; moved; now >step2.txt
xdotool key plus plus space
while ! grep -q 'STOPPED SIM' gui.err; do sleep 0.2; kill -0 $pid 2>/dev/null || exit 1; done
kill $pid; wait $pid
exit 0
)SH";
    writeFile(scratch.file("drive.sh"), script);
    ProgramResult r = runProgram(onVirtualDisplay() + "timeout 600 sh drive.sh", scratch.path);
    ASSERT_EQ(r.exitCode, 0) << readFile(scratch.file("gui.err")).substr(0, 800);

    // From 20 to 100 hours at 40 an hour takes at least two seconds (less
    // what reading the progress line may be late by).
    std::istringstream paced(readFile(scratch.file("paced.txt")));
    double reached, started;
    paced >> reached >> started;
    EXPECT_GE(reached - started, 1.7);
    double paused = std::atof(readFile(scratch.file("paused.txt")).c_str());
    double still = std::atof(readFile(scratch.file("still.txt")).c_str());
    double step1 = std::atof(readFile(scratch.file("step1.txt")).c_str());
    double step2 = std::atof(readFile(scratch.file("step2.txt")).c_str());
    EXPECT_GE(paused, 100.0);
    EXPECT_EQ(still, paused) << "paused: the time stands";
    EXPECT_EQ(readFile(scratch.file("titled.txt")), "yes\n") << "the title says so";
    // S runs on to half an hour past the time reached (the step that
    // passes it is at most 0.1 h long).
    EXPECT_GE(step1 - paused, 0.5);
    EXPECT_LE(step1 - paused, 0.62);
    EXPECT_GE(step2 - step1, 0.4);
    EXPECT_LE(step2 - step1, 0.62);

    EXPECT_TRUE(resultFiles(scratch.file("headless")).count("profiles.dat"));
    expectSameResults(scratch.file("windowed"), scratch.file("headless"));
    EXPECT_NE(readFile(scratch.file("gui.out")).find(headless.out), std::string::npos) << "the fit value";
}

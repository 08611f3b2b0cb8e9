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
    return runProgram(onVirtualDisplay() + "timeout " + std::to_string(seconds) + " " + binary("tissue-gui") + " " +
                          arguments,
                      directory);
}

}  // namespace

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

// --help and --version print and exit 0, a bad line exits 2 with the usage;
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
        {"-x", 2, "", "tissue-gui: unknown option '-x'\nusage: tissue-gui"},
        {"-vx", 2, "", "unknown option '-x'"},
        {"--bogus", 2, "", "unknown option '--bogus'\nusage: tissue-gui"},
        {"-e", 2, "", "option '-e' needs a number"},
        {"-e five", 2, "", "option '-e' needs a number, not 'five'"},
        {"word", 2, "", "unexpected argument 'word'"},
        {"--pace 0", 2, "", "--pace"},
        {"--pace fast", 2, "", "--pace"},
        {"--hours 301", 2, "", "--hours"},
        {"--movie", 2, "", "option '--movie' needs a value"},
        {"--out", 2, "", "option '--out' needs a value"},
        // The parameter options of tissue-run crypt.
        {"--print-params --set cycle_time.stem=18", 0, "[cycle_time]\nstem = 18.0 ", ""},
        {"--set TPwnt=2", 2, "", "tissue-gui: option '--set': key 'TPwnt': must be 0 to 1, not 2.0\nusage: tissue-gui"},
        {"--params absent.toml", 2, "", "cannot read parameter file 'absent.toml'"},
        {"--set end_time=350 --hours 351", 2, "", "--hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir scratch;
        ProgramResult r =
            runProgram(withoutDisplay() + "timeout 20 " + binary("tissue-gui") + " " + c.arguments, scratch.path);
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
        ProgramResult r =
            runProgram(withoutDisplay() + "timeout 20 " + binary("tissue-gui") + " " + arguments, scratch.path);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, line);
        EXPECT_EQ(r.out, "");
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
                                   "while [ $(wc -l <windowed.out) -lt " + std::to_string(lines) +
                                   " ] || ! cmp -s windowed/" + c.result + " headless/" + c.result +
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
    EXPECT_EQ(here, (std::vector<std::string>{"drive.sh", "first.err", "first.out", "run", "second.err",
                                               "second.out", "second.status"}));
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

// The windowed application started for real under a virtual display.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

// Starts tissue-gui with `arguments` for a few seconds; a run that is still
// going when the time is up is ended by timeout (status 124).
static ProgramResult startGui(const std::string& arguments, const std::string& directory)
{
    return runProgram(onVirtualDisplay() + "timeout 8 " + binary("tissue-gui") + " " + arguments, directory);
}

TEST(Gui, IgnoredOptionsAndUnknownOptionBothStartNormally)
{
    ScratchDir plain, withOptions, unknown;
    ProgramResult a = startGui("", plain.path);
    ProgramResult b = startGui("-e 5 -v -s 1 2", withOptions.path);
    ProgramResult c = startGui("-x", unknown.path);
    for (const ProgramResult* r : {&a, &b, &c}) {
        EXPECT_EQ(r->exitCode, 124) << r->err;   // still running: it started normally
        EXPECT_NE(r->err.find("START SIM\n"), std::string::npos) << r->err;
    }
    EXPECT_EQ(a.err.find("invalid option"), std::string::npos);
    EXPECT_EQ(b.err.find("invalid option"), std::string::npos);
    EXPECT_NE(c.err.find("invalid option -- 'x'"), std::string::npos) << c.err;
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
        // The window stays open on the final state: the run is over once
        // the scenario has printed its last progress line, well within the time.
        ProgramResult windowed = startGui(options + "windowed", scratch.path);
        EXPECT_EQ(windowed.exitCode, 124) << windowed.err.substr(0, 500);
        EXPECT_EQ(readFile(scratch.file(std::string("windowed/") + c.result)),
                  readFile(scratch.file(std::string("headless/") + c.result)));
        EXPECT_EQ(windowed.out, "Create Window\n" + headless.out) << "the 2-D view announces itself";

        ProgramResult refused = runProgram(binary("tissue-run") + " " + c.scenario + " --window", scratch.path);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find(std::string("tissue-gui ") + c.scenario), std::string::npos) << refused.err;
    }
}

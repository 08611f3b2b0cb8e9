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

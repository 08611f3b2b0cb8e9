// The console prompts read through a pipe: prompt_reader asks one prompt per
// argument and prints the values it ends up with.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct PromptCase {
    const char* name;
    std::string input;        // what arrives through the pipe
    std::string prompts;      // prompt_reader's arguments
    std::string values;       // its standard output
    std::string promptText;   // its standard error
};

const std::string longBlanks(9996, ' ');
const std::string longDigits(10000, '9');

const PromptCase promptCases[] = {
    {"EmptyLineKeepsTheValue", "\n", "int:cells:3", "cells=3\n", "cells? [3] : "},
    {"SevenSetsSeven", "7\n", "int:cells:3", "cells=7\n", "cells? [3] : "},
    {"LettersGiveZero", "abc\n", "int:cells:3", "cells=0\n", "cells? [3] : "},
    {"OneLinePerPrompt", "7\n\nabc\n", "int:a:1 int:b:2 int:c:3", "a=7\nb=2\nc=0\n", "a? [1] : b? [2] : c? [3] : "},
    {"EndOfInputKeepsTheValue", "", "int:n:4 float:rate:0.5", "n=4\nrate=0.5\n", "n? [4] : rate? [0.500000] : "},
    {"LastLineWithoutLineFeed", "9", "int:n:4 int:m:5", "n=9\nm=5\n", "n? [4] : m? [5] : "},
    {"FloatIsSet", "2.5\n", "float:rate:0.1", "rate=2.5\n", "rate? [0.100000] : "},
    {"FloatEmptyLineKeeps", "\n", "float:rate:0.1", "rate=0.100000001\n", "rate? [0.100000] : "},
    {"FloatLettersGiveZero", "fast\n", "float:rate:0.1", "rate=0\n", "rate? [0.100000] : "},
    {"BlanksBeforeTheNumber", "   -12 cells\n", "int:n:4", "n=-12\n", "n? [4] : "},
    {"LongLineIsReadWhole", longBlanks + "1234\n5\n", "int:n:1 int:m:2", "n=1234\nm=5\n", "n? [1] : m? [2] : "},
    {"LongNumberIsClamped", longDigits + "\n6\n", "int:n:1 int:m:2", "n=2147483647\nm=6\n", "n? [1] : m? [2] : "},
    {"LongFloatLine", longBlanks + "0.25\n\n", "float:x:1 float:y:2", "x=0.25\ny=2\n",
     "x? [1.000000] : y? [2.000000] : "},
};

void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

class ConsolePrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(ConsolePrompt, ReadsOneLineAndKeepsTheValueWhenEmpty)
{
    const PromptCase& c = GetParam();
    ScratchDir dir;
    writeFile(dir.file("input"), c.input);
    // Grouped, so that the runner's own redirection of standard input does
    // not replace the pipe.
    ProgramResult r = runProgram("{ cat input | '" + testHelper("prompt_reader") + "' " + c.prompts + "; }", dir.path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.values);
    EXPECT_EQ(r.err, c.promptText);
}

INSTANTIATE_TEST_SUITE_P(Prompts, ConsolePrompt, testing::ValuesIn(promptCases),
                         [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

}   // namespace

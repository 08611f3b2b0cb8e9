// The number a console prompt takes from a typed line.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "intracellular/ConsolePrompts.h"

namespace {

struct IntCase {
    const char* line;
    int expected;
};

// Leading blanks and one sign are accepted, then decimal digits up to the first other character:
// 0x1F stops at x and gives 0, and 007 is 7, not octal. A line without leading digits gives 0.
// Values out of range clamp, so 2147483648, one above INT_MAX, gives INT_MAX.
const IntCase intCases[] = {
    {"7\n", 7},
    {"7", 7},
    {"  42\n", 42},
    {"\t-13 apples\n", -13},
    {"+5\n", 5},
    {"12abc\n", 12},
    {"3.9\n", 3},
    {"abc\n", 0},
    {"\n", 0},
    {"", 0},
    {"   \n", 0},
    {"-\n", 0},
    {"+-3\n", 0},
    {"0x1F\n", 0},
    {"007\n", 7},
    {"2147483647\n", INT_MAX},
    {"2147483648\n", INT_MAX},
    {"-2147483648\n", INT_MIN},
    {"-99999999999999999999999\n", INT_MIN},
    {"99999999999999999999999999999999\n", INT_MAX},
};

TEST(ParseLeadingInt, TakesTheLeadingDecimalInteger)
{
    for (const IntCase& c : intCases)
        EXPECT_EQ(parseLeadingInt(c.line), c.expected) << "line \"" << c.line << "\"";
}

struct FloatCase {
    const char* line;
    float expected;
};

// An exponent without digits is dropped, so 1e reads as 1. The words inf and nan count as no
// number and give 0. 1e400 overflows even a double and -1e39 just a float, yet both clamp to the
// largest finite float of their sign.
const FloatCase floatCases[] = {
    {"7\n", 7.0f},      {"  0.25\n", 0.25f},  {"-1.5e3 hours\n", -1500.0f},
    {".5\n", 0.5f},     {"-.5\n", -0.5f},     {"5.\n", 5.0f},
    {"1e\n", 1.0f},     {"2.5E-1\n", 0.25f},  {"abc\n", 0.0f},
    {"\n", 0.0f},       {"", 0.0f},           {".\n", 0.0f},
    {"-\n", 0.0f},      {"inf\n", 0.0f},      {"nan\n", 0.0f},
    {"0x1p3\n", 0.0f},  {"1e400\n", FLT_MAX}, {"-1e39\n", -FLT_MAX},
    {"1e-400\n", 0.0f}, {"0.1\n", 0.1f},
};

TEST(ParseLeadingFloat, TakesTheLeadingDecimalNumber)
{
    // The comparison is exact, so 0.1 must give the very float that the literal 0.1f does.
    for (const FloatCase& c : floatCases)
        EXPECT_EQ(parseLeadingFloat(c.line), c.expected) << "line \"" << c.line << "\"";
}

TEST(ParseLeadingNumbers, ReadLinesOfAnyLength)
{
    // The digits come after 10000 blanks, so a parser that copied the line into a shorter buffer
    // would miss them.
    std::string longLine(10000, ' ');
    longLine += "123";
    EXPECT_EQ(parseLeadingInt(longLine.c_str()), 123);
    EXPECT_EQ(parseLeadingFloat(longLine.c_str()), 123.0f);
    std::string digits = "1" + std::string(9999, '0');   // 10^9999
    EXPECT_EQ(parseLeadingInt(digits.c_str()), INT_MAX);
    EXPECT_EQ(parseLeadingFloat(digits.c_str()), FLT_MAX);
    // This is 10^-9998, far below the smallest float, so it underflows to 0.
    std::string fraction = "0." + std::string(9997, '0') + "1";
    EXPECT_EQ(parseLeadingFloat(fraction.c_str()), 0.0f);
}

}   // namespace

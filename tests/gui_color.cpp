// The colour formulae, the view palette and the fixed cell-type colours.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/Color.h"

// Compares rgbformulae, viewPalette and cellTypeColor with tables of expected values. Each table
// has a row struct, an array, an empty fixture class and a TEST_P body that gtest runs once per
// row through the INSTANTIATE line. Separate tests pin down the precision of pi with literal
// bounds.
struct FormulaCase {
    int formula;
    double x;
    double expected;   // NaN: the result must be NaN
};

// Set at start-up by a function call, so it has to stay above the table that copies it.
static const double notANumber = std::nan("");

// sin(pi * x) with pi written as 3.14159265, as formula 13 computes it.
static const double sinAtOne = std::sin(3.14159265);

// For the sign rule, take formula 3 at -0.2: the raw value -0.2 clamps to 0, while -3 negates it
// first and gives 0.2. Computing 1 - x would give 1.2, clamped to 1.
static const FormulaCase formulaCases[] = {
    // constants and their negations
    {0, 0.3, 0.0},
    {1, 0.3, 0.5},
    {1, 7.0, 0.5},
    {-1, 0.3, 0.0},
    {2, 0.3, 1.0},
    {-2, 0.3, 0.0},
    // undefined numbers give 0 for every x
    {32, 0.3, 0.0},
    {32, 1.0, 0.0},
    {37, 0.3, 0.0},
    {127, 0.3, 0.0},
    {-37, 0.3, 0.0},
    {-128, 0.3, 0.0},
    {-128, -5.0, 0.0},
    // clamping, and the sign negating the raw value (not 1 - x)
    {3, 0.25, 0.25},
    {3, 1.5, 1.0},
    {3, -0.2, 0.0},
    {-3, -0.2, 0.2},
    {-3, 0.2, 0.0},
    {-31, 0.1, 0.84 - 0.2},
    {4, 0.5, 0.25},
    {5, 0.5, 0.125},
    {6, 0.5, 0.0625},
    {7, 0.25, 0.5},
    {8, 0.0625, 0.5},
    {9, 1.0 / 3.0, 0.5},
    {10, 2.0 / 3.0, 0.5},
    {11, 0.1, 0.4},
    {12, 0.25, 0.25},
    {13, 0.5, 1.0},
    {13, 1.0, sinAtOne},
    {14, 1.0, 1.0},
    {15, 0.25, 1.0},
    {16, 0.5, 0.0},   // cos(pi) = -1, clamped
    {17, 0.75, 1.0},
    {18, 0.5, 1.0},
    {19, 0.125, 1.0},
    {20, 0.25, 1.0},
    {21, 0.2, 0.6000000000000001},
    {22, 0.5, 0.5},
    {23, 0.8, 3 * 0.8 - 2},
    {24, 0.0, 1.0},
    {25, 0.5, 0.5},
    {26, 0.6, (3 * 0.6 - 1) * 0.5},
    {27, 1.0, 0.5},
    {28, 0.0, 0.5},
    {29, 0.0, 1.0},
    {30, 0.4, 0.4 / 0.32 - 0.78125},
    {31, 0.5, 2 * 0.5 - 0.84},
    {33, 0.0, 0.5},
    {34, 0.3, 0.6},
    {35, 0.5, 0.5},
    {36, 0.75, 0.5},
    // square roots of negative numbers pass through the clamp as NaN
    {7, -0.5, notANumber},
    {8, -0.5, notANumber},
    {-7, -0.5, notANumber},
};

class Formula : public testing::TestWithParam<FormulaCase> {};

TEST_P(Formula, GivesTheTabledValue)
{
    const FormulaCase& c = GetParam();
    double result = rgbformulae((int8_t)c.formula, c.x);
    // NaN compares unequal even to itself, so those rows need their own branch. The others allow
    // the few units of rounding that EXPECT_DOUBLE_EQ accepts.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(result)) << result;
    else
        EXPECT_DOUBLE_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Formula, testing::ValuesIn(formulaCases));

// The short pi is about 3.59e-9 below the real one, and the sine that close to pi is nearly equal
// to that gap.
TEST(Formula, ThirteenAtOneUsesTheShortPi)
{
    double value = rgbformulae(13, 1.0);
    EXPECT_NEAR(value, 3.59e-9, 0.01e-9);
    EXPECT_GT(value, 1e-12);   // full-precision pi would give about 1.2e-16
}

TEST(Formula, NinthAndTenthUseFullPrecisionHalfPi)
{
    EXPECT_EQ(rgbformulae(9, 1.0), 1.0);
    // This line tells the two pis apart: half of 3.14159265 would give a cosine near 1.8e-9, while
    // its sine still rounds to 1.
    EXPECT_LT(rgbformulae(10, 1.0), 1e-16);
}

struct PaletteCase {
    double x;
    float red, green, blue;
};

// Red is 3x - 1, green sin(pi * x) and blue 0.84 - 2x, each clamped to 0..1. At 0.5 that is 0.5, 1
// and -0.16, which becomes 0. Expected values are computed in double and narrowed once, because
// the test compares floats exactly.
static const PaletteCase paletteCases[] = {
    {0.0, 0.0f, 0.0f, 0.84f},
    {0.2, 0.0f, (float)std::sin(0.2 * 3.14159265), (float)(0.84 - 0.4)},
    {0.5, (float)(3 * 0.5 - 1), 1.0f, 0.0f},
    {1.0, 1.0f, (float)sinAtOne, 0.0f},
};

class Palette : public testing::TestWithParam<PaletteCase> {};

TEST_P(Palette, MapsValueToRedGreenBlue)
{
    const PaletteCase& c = GetParam();
    RgbColor color = viewPalette(c.x);
    EXPECT_EQ(color.red, c.red);
    EXPECT_EQ(color.green, c.green);
    EXPECT_EQ(color.blue, c.blue);
}

INSTANTIATE_TEST_SUITE_P(Table, Palette, testing::ValuesIn(paletteCases));

TEST(Palette, AtOneKeepsTheTinyGreen) { EXPECT_NEAR(viewPalette(1.0).green, 3.59e-9f, 0.01e-9f); }

struct TypeColorCase {
    int type;
    float red, green, blue;
};

// Types 0 to 7 have their own colours; 8, -1 and 127 check that numbers on either side of them
// give black.
static const TypeColorCase typeColorCases[] = {
    {0, 0.0f, 0.8f, 0.0f}, {1, 0.8f, 0.0f, 0.0f},  {2, 0.0f, 0.5f, 0.8f},   {3, 1.0f, 1.0f, 1.0f},
    {4, 0.8f, 0.8f, 0.0f}, {5, 1.0f, 0.7f, 0.0f},  {6, 0.8f, 0.0f, 0.8f},   {7, 0.0f, 0.0f, 0.8f},
    {8, 0.0f, 0.0f, 0.0f}, {-1, 0.0f, 0.0f, 0.0f}, {127, 0.0f, 0.0f, 0.0f},
};

class TypeColor : public testing::TestWithParam<TypeColorCase> {};

TEST_P(TypeColor, IsFixedPerType)
{
    const TypeColorCase& c = GetParam();
    RgbColor color = cellTypeColor(c.type);
    EXPECT_EQ(color.red, c.red);
    EXPECT_EQ(color.green, c.green);
    EXPECT_EQ(color.blue, c.blue);
}

INSTANTIATE_TEST_SUITE_P(Table, TypeColor, testing::ValuesIn(typeColorCases));

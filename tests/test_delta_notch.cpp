// The Hill functions, the Erlang draw (value and draws consumed), and the
// Delta-Notch right-hand side: lateral inhibition between touching cells and
// the box field.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "intracellular/DeltaNotchModel.h"
#include "intracellular/ModelContext.h"
#include "intracellular/Regulation.h"
#include "scenarios/DeltaNotchParameters.h"
#include "tests/support/TestSupport.h"

namespace {

// ---------------------------------------------------------------- Hill terms

struct HillCase {
    // Doubles as the test's name suffix, so it must be unique within the table and hold only
    // letters, digits or underscores; GoogleTest rejects other names.
    const char* name;
    bool activating;
    float value, threshold;
    int exponent;
    float expected;
};

// Three groups of rows: at the threshold the result is 0.5 whatever the exponent; at value 0
// enhance gives 0 and inhibit 1; with exponent 0 both give 0.5, even for value 0. The last four
// rows pin the curve away from the threshold, where swapping value and threshold would show.
const HillCase hillCases[] = {
    {"EnhanceAtThresholdSmall", true, 0.1f, 0.1f, 2, 0.5f},
    {"EnhanceAtThresholdOne", true, 1.0f, 1.0f, 1, 0.5f},
    {"EnhanceAtThresholdLarge", true, 7.3f, 7.3f, 5, 0.5f},
    {"InhibitAtThresholdSmall", false, 0.1f, 0.1f, 2, 0.5f},
    {"InhibitAtThresholdOne", false, 1.0f, 1.0f, 1, 0.5f},
    {"InhibitAtThresholdLarge", false, 1000.0f, 1000.0f, 7, 0.5f},
    {"EnhanceOfZeroIsZero", true, 0.0f, 0.1f, 2, 0.0f},
    {"EnhanceOfZeroIsZeroLargeThreshold", true, 0.0f, 3.0f, 2, 0.0f},
    {"InhibitOfZeroIsOne", false, 0.0f, 0.1f, 2, 1.0f},
    {"InhibitOfZeroIsOneLargeThreshold", false, 0.0f, 3.0f, 2, 1.0f},
    {"EnhanceExponentZero", true, 0.3f, 5.0f, 0, 0.5f},
    {"EnhanceExponentZeroAtZero", true, 0.0f, 5.0f, 0, 0.5f},
    {"InhibitExponentZero", false, 42.0f, 0.1f, 0, 0.5f},
    {"EnhanceAboveThreshold", true, 0.2f, 0.1f, 2, 0.8f},        // 1/(1 + 1/4)
    {"InhibitAboveThreshold", false, 0.2f, 0.1f, 2, 0.2f},       // 1/(1 + 4)
    {"EnhanceBelowThreshold", true, 1.0f, 3.0f, 3, 1.0f / 28},   // 1/(1 + 27)
    {"InhibitBelowThreshold", false, 1.0f, 3.0f, 3, 27.0f / 28},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be reported as raw bytes.
void PrintTo(const HillCase& c, std::ostream* out) { *out << c.name; }

class HillFunction : public testing::TestWithParam<HillCase> {};

TEST_P(HillFunction, GivesTheExpectedValue)
{
    const HillCase& c = GetParam();
    float got = c.activating ? enhance(c.value, c.threshold, c.exponent) : inhibit(c.value, c.threshold, c.exponent);
    // Allows a few units in the last place, since expected values such as 1/28 have no exact float
    // form.
    EXPECT_FLOAT_EQ(got, c.expected);
}

// The name function turns a row into a filterable test such as
// Regulation/HillFunction.GivesTheExpectedValue/EnhanceAboveThreshold, instead of a bare row
// number that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Regulation, HillFunction, testing::ValuesIn(hillCases),
                         [](const testing::TestParamInfo<HillCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Erlang draw

struct ErlangCase {
    const char* name;
    float mean, phases;
    // Equal to phases rounded up when phases lies between 0 and 100, and 0 outside that range: 2.5
    // phases take 3 draws, 99.5 take 100, and 100 take none.
    int draws;        // values drawn
    float expected;   // with no draw: the result exactly
};

// Rows that draw carry 0 in the last column as a filler, because their result depends on the seed
// and is computed in the test. The rows without a draw cover both ends: from 100 phases up and at
// 0 phases the mean comes back, below 0 phases the result is 0.
const ErlangCase erlangCases[] = {
    {"ManyPhasesIsTheMean", 5.0f, 150.0f, 0, 5.0f}, {"HundredPhasesIsTheMean", 5.0f, 100.0f, 0, 5.0f},
    {"OnePhaseDrawsOne", 2.0f, 1.0f, 1, 0},         {"TwoAndAHalfPhasesDrawThree", 2.0f, 2.5f, 3, 0},
    {"FourPhasesDrawFour", 3.0f, 4.0f, 4, 0},       {"JustBelowHundredDrawsHundred", 1.0f, 99.5f, 100, 0},
    {"SmallFractionDrawsOne", 6.0f, 0.25f, 1, 0},   {"ZeroPhasesIsTheMean", 4.0f, 0.0f, 0, 4.0f},
    {"NegativePhasesIsZero", 4.0f, -2.0f, 0, 0.0f}, {"LargeNegativePhasesIsZero", 4.0f, -250.0f, 0, 0.0f},
};

void PrintTo(const ErlangCase& c, std::ostream* out) { *out << c.name; }

// Instantiation gives these cases the suite name Regulation/ErlangDraw, so the plain tests
// declared under ErlangDraw further down do not clash with this fixture.
class ErlangDraw : public testing::TestWithParam<ErlangCase> {};

TEST_P(ErlangDraw, ConsumesCeilPhasesDrawsAndScalesTheirLog)
{
    const ErlangCase& c = GetParam();
    for (unsigned seed : {1u, 12345u}) {
        RandomEngine random = seededRandomEngine(seed);
        // A second generator with the same seed, stepped by the test itself. It has to advance by
        // exactly c.draws before the comparison below, or the two sequences are out of step.
        QrandModel model(seed);
        double product = 1.0;
        for (int k = 0; k < c.draws; k++)
            product *= 1.0 - model.next() / 2147483648.0;
        // The phases are not rounded when scaling, only when counting draws: mean 6 with 0.25
        // phases takes one draw and multiplies its negative log by 24.
        float got = erl(c.mean, c.phases, random);
        // Comparing the next number of both generators checks the count of draws: one draw too
        // many or too few in erl would leave them at different places in the sequence.
        EXPECT_EQ(drawRandom(random), model.next()) << "seed " << seed;
        // The logarithm formula does not cover these rows: with an empty product it gives 0 for
        // 150 phases, where the mean is expected, and 0/0 for 0 phases.
        if (c.draws == 0) {
            EXPECT_EQ(got, c.expected);
        } else {
            // The tolerance is absolute near 0 and relative for long durations, because erl
            // returns a float while the model multiplies in double.
            EXPECT_NEAR(got, -std::log(product) * c.mean / c.phases, 1e-5 * (1.0 + std::fabs(got))) << "seed " << seed;
        }
        EXPECT_GE(got, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Regulation, ErlangDraw, testing::ValuesIn(erlangCases),
                         [](const testing::TestParamInfo<ErlangCase>& info) { return std::string(info.param.name); });

// Near 100 phases the product of the draws lies around e^-100, far below
// the smallest normal float: the duration must stay finite and near the
// mean (standard deviation a tenth of it).
TEST(ErlangDraw, ManyPhasesStayFinite)
{
    RandomEngine random = seededRandomEngine(3);
    for (int k = 0; k < 2000; k++) {
        // The standard deviation is 2/sqrt(99), about 0.2, so the bounds 1 and 3 lie some five
        // deviations from the mean. The fixed seed makes the 2000 values the same on each run.
        float got = erl(2.0f, 99.0f, random);
        ASSERT_TRUE(std::isfinite(got)) << "draw " << k;
        ASSERT_GT(got, 1.0f) << "draw " << k;
        ASSERT_LT(got, 3.0f) << "draw " << k;
    }
}

TEST(ErlangDraw, SampleMeanIsTheMean)
{
    RandomEngine random = seededRandomEngine(7);
    double sum = 0;
    // With this many samples the mean's standard error is 1.5/sqrt(20000), about 0.011, which
    // leaves the tolerance of 0.05 more than four errors wide.
    const int n = 20000;
    for (int k = 0; k < n; k++)
        sum += erl(3.0f, 4.0f, random);
    // Erlang(4) of mean 3 has standard deviation 1.5: the sample mean lies
    // within 0.05 of 3 with overwhelming probability.
    EXPECT_NEAR(sum / n, 3.0, 0.05);
}

// ---------------------------------------------------------- lateral inhibition

double notchTarget(double meanDelta) { return meanDelta > 0 ? 1.0 / (1.0 + std::pow(0.1 / meanDelta, 2)) : 0.0; }
// Needs no guard for 0, unlike notchTarget, because Notch is the numerator: 0 gives 1, 0.1 gives
// 0.5 and 0.2 gives 1/(1 + 4) = 0.2.
double deltaTarget(double notch) { return 1.0 / (1.0 + std::pow(notch / 0.1, 2)); }

struct CellState {
    float x, y, z, radius;
    double delta, notch;
    double expectedMeanDelta;   // over the touching cells, 0 when none touches
};

struct InhibitionCase {
    const char* name;
    int dimensions;
    std::vector<CellState> cells;
};

// Cells touch when their distance is at most the sum of their radii. The last number of a cell is
// the plain average of its touching neighbours' Delta, itself excluded: the middle of three gets
// (0.1 + 0.7)/2 = 0.4, while the outer two, 16 apart with radii 5, see only the middle one's 0.3.
const InhibitionCase inhibitionCases[] = {
    {"IsolatedCellDecays", 3, {{70, 70, 70, 5, 0.7, 0.05, 0.0}}},
    {"IsolatedCellAtNotchThreshold", 3, {{70, 70, 70, 5, 0.2, 0.1, 0.0}}},
    {"IsolatedCellWithoutNotch", 3, {{70, 70, 70, 5, 0.4, 0.0, 0.0}}},
    {"IsolatedCellWithoutDelta", 3, {{70, 70, 70, 5, 0.0, 0.3, 0.0}}},
    {"TwoTouchingCellsSeeEachOther", 3, {{70, 70, 70, 5, 0.3, 0.2, 0.2}, {78, 70, 70, 5, 0.2, 0.4, 0.3}}},
    {"ExactlyTouchingCounts", 3, {{70, 70, 70, 5, 0.3, 0.2, 0.6}, {70, 80, 70, 5, 0.6, 0.1, 0.3}}},
    {"JustApartDoesNotCount", 3, {{70, 70, 70, 5, 0.3, 0.2, 0.0}, {70, 80.01f, 70, 5, 0.6, 0.1, 0.0}}},
    {"LargerRadiiReachFarther", 3, {{70, 70, 70, 7, 0.3, 0.2, 0.6}, {83, 70, 70, 7, 0.6, 0.1, 0.3}}},
    {"MiddleCellSeesTheMeanOfBoth",
     3,
     {{62, 70, 70, 5, 0.1, 0.5, 0.3}, {70, 70, 70, 5, 0.3, 0.2, 0.4}, {78, 70, 70, 5, 0.7, 0.3, 0.3}}},
    {"PlaneIgnoresDepth", 2, {{70, 70, 60, 5, 0.3, 0.2, 0.2}, {70, 70, 72, 5, 0.2, 0.4, 0.3}}},
    {"DepthCountsInSpace", 3, {{70, 70, 60, 5, 0.3, 0.2, 0.0}, {70, 70, 72, 5, 0.2, 0.4, 0.0}}},
    // 28 apart with radii 15 would touch, but two boxes apart they are not
    // candidates of each other's window.
    {"OnlyTheWindowIsSearched", 3, {{7, 70, 70, 15, 0.3, 0.2, 0.0}, {35, 70, 70, 15, 0.2, 0.4, 0.0}}},
};

void PrintTo(const InhibitionCase& c, std::ostream* out) { *out << c.name; }

class LateralInhibition : public testing::TestWithParam<InhibitionCase> {};

TEST_P(LateralInhibition, NotchFollowsNeighbourDeltaAndDeltaFallsWithNotch)
{
    const InhibitionCase& c = GetParam();
    AgentList<Agent> list;
    list.dimensions = c.dimensions;
    Boxes<Agent*> boxes(10, 10, 10, 14.0f);
    // Has to match the 10 x 10 x 10 grid, because the cells' entries start right after one entry
    // per box.
    const int N = 1000;
    // The -99 marks derivatives that were not written; no expected rate comes near it, so a
    // skipped cell fails the checks below.
    std::vector<double> y(N + 2 * c.cells.size(), 0.5), dydt(y.size(), -99.0);
    for (size_t k = 0; k < c.cells.size(); k++) {
        const CellState& s = c.cells[k];
        addCell(list, &boxes, s.x, s.y, s.z, StemCell, s.radius);
        // Cell k owns the pair at N + 2k, Delta first and Notch second, so the order of adding
        // cells must be the order of the rows.
        y[N + 2 * k] = s.delta;
        y[N + 2 * k + 1] = s.notch;
    }
    ModelContext context{&list, &boxes};
    // GoogleTest allows one stderr capture at a time, so each start needs its matching
    // GetCapturedStderr before the next.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DeltaNotchModel(0.0, y.data(), dydt.data(), &context), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[N=1000]\n");
    for (size_t k = 0; k < c.cells.size(); k++) {
        const CellState& s = c.cells[k];
        // Each rate is target minus current value. For the first of two touching cells the mean
        // Delta 0.2 gives 1/(1 + 0.25) = 0.8, less its Notch 0.2, so 0.6.
        EXPECT_NEAR(dydt[N + 2 * k + 1], notchTarget(s.expectedMeanDelta) - s.notch, 1e-6) << "cell " << k;
        // Delta depends on the cell's own Notch alone: 0.2 gives a target of 0.2, less Delta 0.3,
        // so -0.1.
        EXPECT_NEAR(dydt[N + 2 * k], deltaTarget(s.notch) - s.delta, 1e-6) << "cell " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(DeltaNotch, LateralInhibition, testing::ValuesIn(inhibitionCases),
                         [](const testing::TestParamInfo<InhibitionCase>& info) {
                             return std::string(info.param.name);
                         });

// The isolated-cell rule in its exact float form: h is 0, g is narrowed to
// float before the subtraction.
TEST(DeltaNotch, IsolatedCellRatesAreExact)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(3, 3, 3, 14.0f);
    addCell(list, &boxes, 21, 21, 21);
    const double n = 0.05, d = 0.7;
    // One entry for each of the 27 boxes; the pushes below then put Delta at 27 and Notch at 28.
    std::vector<double> y = std::vector<double>(27, 1.0);
    y.push_back(d);
    y.push_back(n);
    std::vector<double> dydt(y.size());
    ModelContext context{&list, &boxes};
    testing::internal::CaptureStderr();
    DeltaNotchModel(0.0, y.data(), dydt.data(), &context);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dydt[28], -n);
    // The division is done in float and only the power in double; doing it all in double could
    // differ in the last bits and break the exact comparison.
    float g = (float)(1.0 / (1.0 + std::pow((double)((float)n / 0.1f), 2)));
    EXPECT_EQ(dydt[27], g - d);
    // Anchors the result to numbers worked by hand, since the line above repeats the model's own
    // arithmetic: 0.05/0.1 squared is 0.25, and 1/1.25 is 0.8.
    EXPECT_NEAR(dydt[27], 0.8 - 0.7, 1e-7);
}

TEST(DeltaNotch, PrintsTheSizeAtEveryCall)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(5, 3, 2, 14.0f);
    // With no cells the state is just the 5 x 3 x 2 boxes, so the call also covers an empty list.
    std::vector<double> y(30, 1.0), dydt(30);
    ModelContext context{&list, &boxes};
    testing::internal::CaptureStderr();
    DeltaNotchModel(0.0, y.data(), dydt.data(), &context);
    DeltaNotchModel(1.0, y.data(), dydt.data(), &context);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[N=30]\n[N=30]\n");
}

// Every constant takes effect: set to another value, the right-hand side of
// two touching cells in an uneven field changes.
const char* const constantAssignments[] = {
    "delta_notch.hill_threshold=0.3",
    "delta_notch.hill_exponent=3",
    "delta_notch.exchange_rate=0.5",
    "delta_notch.side_value=2",
};

std::vector<double> rightHandSide(const DeltaNotchParameters& parameters)
{
    AgentList<Agent> list;
    list.dimensions = 3;
    Boxes<Agent*> boxes(4, 4, 1, 14.0f);
    addCell(list, &boxes, 21, 21, 7);
    addCell(list, &boxes, 28, 21, 7);
    std::vector<double> y(16 + 4), dydt(y.size());
    for (size_t k = 0; k < 16; k++)
        y[k] = 0.5 + 0.1 * k;
    // None of the four values equals the default threshold 0.1, where the Hill terms give 0.5 for
    // every exponent and a changed exponent would not show.
    y[16] = 0.3, y[17] = 0.05, y[18] = 0.02, y[19] = 0.4;   // Delta and Notch of both cells
    ModelContext context{&list, &boxes};
    // The context holds only a pointer, so the parameters must outlive the model call; a temporary
    // passed by the caller does, as the result is returned by value.
    context.deltaNotch = &parameters;
    testing::internal::CaptureStderr();
    DeltaNotchModel(0.0, y.data(), dydt.data(), &context);
    testing::internal::GetCapturedStderr();
    return dydt;
}

class DeltaNotchConstant : public testing::TestWithParam<const char*> {};

TEST_P(DeltaNotchConstant, ChangesTheRightHandSide)
{
    DeltaNotchParameters changed;
    // The assignment gets this list and not the struct, so the new value reaches `changed` through
    // it.
    ParameterList keys = listParameters(changed);
    std::string error;
    // Stops the test when a key is refused; otherwise two default sets would be compared and the
    // failure would point at the model.
    ASSERT_TRUE(assignParameter(GetParam(), keys, error)) << error;
    EXPECT_NE(rightHandSide(changed), rightHandSide(DeltaNotchParameters()));
}

INSTANTIATE_TEST_SUITE_P(Keys, DeltaNotchConstant, testing::ValuesIn(constantAssignments),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Cuts the assignment down to a legal test name:
                             // "delta_notch.hill_exponent=3" becomes "hill_exponent", without the
                             // dot and equals sign.
                             std::string name = info.param;
                             name = name.substr(name.find('.') + 1);
                             return name.substr(0, name.find('='));
                         });

// ----------------------------------------------------------------- box field

struct BoxValue {
    int i, j, k;
    // Read in three ways, depending on the list it is in: a field value, a number of cells, or an
    // expected derivative.
    double value;
};

struct FieldCase {
    const char* name;
    int X, Y, Z;
    double background;                // field value of every box not listed
    std::vector<BoxValue> field;      // boxes with another value
    std::vector<BoxValue> cells;      // `value` cells filed at the box's centre
    std::vector<BoxValue> expected;   // derivative of these boxes
    bool everyOtherBoxZero;           // and 0 in every box not listed
};

// A box on an x or y side follows 1 - value - cells * value: the far corner with 0.25 and one cell
// gives 0.5. An inner box adds 0.1 times each difference to its four neighbours and loses cells *
// value, here 0.05 - 1.5 = -1.45. The z ends are no sides: the box with 5.0 at z 0 gives -1.6, not
// -4.
const FieldCase fieldCases[] = {
    {"OnesWithoutCellsAreAtRest", 5, 4, 3, 1.0, {}, {}, {}, true},
    {"SideBoxWithTwoCellsAndNoField", 4, 4, 1, 1.0, {{0, 1, 0, 0.0}}, {{0, 1, 0, 2}}, {{0, 1, 0, 1.0}}, false},
    {"FarCornerIsASideBox", 4, 4, 2, 1.0, {{3, 3, 1, 0.25}}, {{3, 3, 1, 1}}, {{3, 3, 1, 0.5}}, false},
    {"SideBoxesAreHeldTowardsOne", 3, 3, 1, 2.5, {}, {}, {{0, 0, 0, -1.5}, {2, 1, 0, -1.5}, {1, 2, 0, -1.5}}, false},
    {"InnerBoxExchangesWithFourNeighbours",
     3,
     3,
     1,
     1.0,
     {{1, 1, 0, 0.5}, {0, 1, 0, 1.0}, {1, 0, 0, 0.2}, {2, 1, 0, 0.4}, {1, 2, 0, 0.9}},
     {{1, 1, 0, 3}},
     {{1, 1, 0, 0.1 * ((1.0 - 0.5) + (0.2 - 0.5) + (0.4 - 0.5) + (0.9 - 0.5)) - 3 * 0.5}},
     false},
    {"NoExchangeAlongZ",
     3,
     3,
     3,
     1.0,
     {{1, 1, 1, 0.0}, {1, 1, 0, 5.0}, {1, 1, 2, 5.0}},
     {},
     {{1, 1, 1, 0.4}, {1, 1, 0, 0.1 * 4 * (1.0 - 5.0)}, {1, 1, 2, 0.1 * 4 * (1.0 - 5.0)}},
     false},
    {"CellsUseUpTheField", 5, 5, 1, 0.5, {}, {{2, 2, 0, 4}}, {{2, 2, 0, -2.0}, {2, 3, 0, 0.0}}, false},
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class BoxField : public testing::TestWithParam<FieldCase> {};

TEST_P(BoxField, SpreadsIsHeldAtTheSidesAndIsUsedUp)
{
    const FieldCase& c = GetParam();
    AgentList<Agent> list;
    Boxes<Agent*> boxes(c.X, c.Y, c.Z, 14.0f);
    for (const BoxValue& b : c.cells)
        for (int n = 0; n < (int)b.value; n++)
            addCell(list, &boxes, (b.i + 0.5f) * 14, (b.j + 0.5f) * 14, (b.k + 0.5f) * 14);
    const int N = c.X * c.Y * c.Z;
    // Sized after the cells are added, because it needs their final count. The background also
    // fills the Delta and Notch entries, which this test does not check.
    std::vector<double> y(N + 2 * list.count, c.background), dydt(y.size(), -99.0);
    for (const BoxValue& b : c.field)
        y[boxes.boxIndex(b.i, b.j, b.k)] = b.value;
    ModelContext context{&list, &boxes};
    testing::internal::CaptureStderr();
    DeltaNotchModel(0.0, y.data(), dydt.data(), &context);
    testing::internal::GetCapturedStderr();
    std::vector<bool> listed(N, false);
    for (const BoxValue& b : c.expected) {
        size_t at = boxes.boxIndex(b.i, b.j, b.k);
        listed[at] = true;
        // Much tighter than for the cells' rates: an exchange rate held as a float 0.1 would be
        // off by about 1.5e-9 and fail the exchange cases.
        EXPECT_NEAR(dydt[at], b.value, 1e-12) << "box " << b.i << "," << b.j << "," << b.k;
    }
    // With the flag unset the unlisted boxes are deliberately unchecked, as many of them have a
    // nonzero derivative that the row does not spell out.
    if (c.everyOtherBoxZero) {
        for (int b = 0; b < N; b++) {
            if (!listed[b]) {
                EXPECT_EQ(dydt[b], 0.0) << "box " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DeltaNotch, BoxField, testing::ValuesIn(fieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// A model call reads and writes only the vectors' N + 2*count entries.
TEST(DeltaNotch, WritesOnlyItsOwnEntries)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(3, 3, 1, 14.0f);
    addCell(list, &boxes, 21, 21, 0);
    addCell(list, &boxes, 25, 21, 0);
    const size_t used = 9 + 4;
    // The derivative vector has one entry more than the 9 boxes and 2 cells need; that spare entry
    // keeps its marker unless the model writes past the end.
    std::vector<double> y(used, 0.3), dydt(used + 1, -99.0);
    ModelContext context{&list, &boxes};
    testing::internal::CaptureStderr();
    DeltaNotchModel(0.0, y.data(), dydt.data(), &context);
    testing::internal::GetCapturedStderr();
    for (size_t k = 0; k < used; k++)
        EXPECT_NE(dydt[k], -99.0) << k;
    EXPECT_EQ(dydt[used], -99.0);
}

}   // namespace

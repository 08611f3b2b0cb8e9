// The monolayer's pieces: state rows from text, the state block and its
// growth, the set-up, and steps that divide cells and integrate an hour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "intracellular/Caspase8Model.h"
#include "scenarios/monolayer/Monolayer.h"
#include "intracellular/StateBlock.h"
#include "intracellular/StateText.h"
#include "tests/support/TestSupport.h"

namespace {

// ---- init -------------------------------------------------------------

struct InitCase {
    const char* name;
    const char* text;
    int n;
    std::vector<double> expected;   // the first n entries; later ones stay untouched
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InitCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

// A value that no case expects, so an entry that init() wrote by mistake cannot pass for one it
// left alone.
const double untouched = -777.0;

const InitCase initCases[] = {
    {"restingState",
     "0 116 93 155 236 973 5178",
     18,
     {0, 116, 93, 155, 236, 973, 5178, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"shortText", "1.5 2", 4, {1.5, 2, 0, 0}},
    {"badTokenEndsTheRow", "3 abc 4", 4, {3, 0, 0, 0}},
    {"emptyText", "", 3, {0, 0, 0}},
    {"readAsFloat", "0.1 -2.5e3", 2, {(double)0.1f, -2500}},
    {"longerThanN", "1 2 3 4 5", 2, {1, 2}},
    {"blanksAndTabs", "  7\t8\n9 ", 4, {7, 8, 9, 0}},
    {"nothingForZero", "1 2 3", 0, {}},
    {"nothingForNegative", "1 2 3", -4, {}},
};

class InitRow : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitRow, ReadsNumbersThenZeros)
{
    const InitCase& c = GetParam();
    // Two entries more than the largest n in the table, 18, so a write just past the row is caught
    // even in the longest case.
    std::vector<double> values(20, untouched);
    init(values.data(), c.n, c.text);
    for (size_t k = 0; k < values.size(); k++) {
        double expected = k < c.expected.size() ? c.expected[k] : untouched;
        EXPECT_EQ(values[k], expected) << "entry " << k;
    }
}

// The case names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(StateText, InitRow, ::testing::ValuesIn(initCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the state block --------------------------------------------------

TEST(StateBlock, AttachesFieldThenRows)
{
    AgentList<Agent> list;
    // 4 x 3 x 2 boxes give a field of 24 values, which is where the offset 24 below comes from.
    Boxes<Agent*> boxes(4, 3, 2, 14.0f);
    StateBlock block;
    makeStateBlock(block, &list, &boxes, 18, 100, 0);
    EXPECT_EQ(block.values.size(), 100u);
    EXPECT_EQ(boxes.values, block.values.data());
    EXPECT_EQ(boxes.valuesPerBox, 1);
    EXPECT_EQ(list.state, block.values.data() + 24);
    EXPECT_EQ(list.stateCount, 18);
    // Only whole rows count: 100 - 24 leaves 76 values, enough for 4 rows of 18, and the last 4
    // values belong to no row.
    EXPECT_EQ(list.stateRows, (100 - 24) / 18);

    // never shorter than the field and the rows asked for
    makeStateBlock(block, &list, &boxes, 18, 10, 3);
    // The asked length of 10 loses against 24 + 3 * 18 = 78. Calling makeStateBlock again on a
    // block in use lays it out afresh.
    EXPECT_EQ(block.values.size(), 24u + 3 * 18);
    EXPECT_EQ(list.stateRows, 3);

    // The list and the boxes hold bare pointers into the block's storage, so the release has to
    // clear them along with the counts.
    releaseStateBlock(block, &list, &boxes);
    EXPECT_EQ(list.state, nullptr);
    EXPECT_EQ(boxes.values, nullptr);
    EXPECT_EQ(list.stateRows, 0);
    EXPECT_EQ(list.stateCount, 0);
}

struct GrowthCase {
    const char* name;
    int rowsBefore, rowsAsked;
    bool grows;
    // The larger of twice rowsBefore and rowsAsked when the block grows: 6 rows asked for 7 become
    // 12, while 2 asked for 40 become 40. Otherwise it equals rowsBefore, as a block does not
    // shrink when fewer rows are asked for.
    int rowsAfter;
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

const GrowthCase growthCases[] = {
    {"enough", 6, 6, false, 6},
    {"fewerAsked", 6, 2, false, 6},
    {"atLeastDoubles", 6, 7, true, 12},
    {"bigJump", 2, 40, true, 40},
};

class StateBlockGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(StateBlockGrowth, KeepsLayoutAndContents)
{
    const GrowthCase& c = GetParam();
    AgentList<Agent> list;
    Boxes<Agent*> boxes(4, 3, 2, 14.0f);
    StateBlock block;
    // With a length of 0 the block holds exactly rowsBefore rows and no spare values, so the sizes
    // below can be worked out from the row count alone.
    makeStateBlock(block, &list, &boxes, 18, 0, c.rowsBefore);
    // Gives each entry its own value, exact in a double, so an entry that lands in the wrong place
    // after the growth shows up.
    for (size_t e = 0; e < block.values.size(); e++)
        block.values[e] = 0.5 * e;
    // A copy, not a pointer, because growing may move the block's storage.
    std::vector<double> before = block.values;

    EXPECT_EQ(reserveStateRows(block, &list, &boxes, c.rowsAsked), c.grows);
    EXPECT_EQ(list.stateRows, c.rowsAfter);
    ASSERT_EQ(block.values.size(), 24u + 18u * c.rowsAfter);
    // Both pointers must be set again after a growth, or they would still refer to the old
    // storage.
    EXPECT_EQ(boxes.values, block.values.data());
    EXPECT_EQ(list.state, block.values.data() + 24);
    // The field comes first and new rows are added at the end, so old entries keep their index and
    // whatever lies beyond them must be 0.
    for (size_t e = 0; e < block.values.size(); e++)
        EXPECT_EQ(block.values[e], e < before.size() ? before[e] : 0.0) << "entry " << e;
}

INSTANTIATE_TEST_SUITE_P(StateBlock, StateBlockGrowth, ::testing::ValuesIn(growthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the scenario -----------------------------------------------------

// Runs each test in a scratch folder, where "countApt.dat" is opened.
class MonolayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a null buffer getcwd allocates the string itself, so it is copied into home and
        // then released with free().
        char* here = getcwd(nullptr, 0);
        home = here;
        free(here);
        ASSERT_EQ(chdir(scratch.path.c_str()), 0);
    }
    // The working folder belongs to the whole process, so it must be put back for the tests that
    // follow. This runs before the member scratch is destroyed, so the process is no longer inside
    // that folder by then.
    void TearDown() override { ASSERT_EQ(chdir(home.c_str()), 0); }
    // The pointer is good only until the block grows or is released, so the tests ask for the row
    // again after stepping instead of keeping it. The cast makes the product a size_t before it
    // can overflow an int.
    const double* row(const AgentList<Agent>& list, int slot) const
    {
        return list.state + (size_t)caspase8Species * slot;
    }
    ScratchDir scratch;
    std::string home;
};

// The entries not listed are 0. Entry 7 being 0 at rest is what lets the later tests use it as a
// marker.
const double restingRow[caspase8Species] = {0, 116, 93, 155, 236, 973, 5178};

TEST_F(MonolayerTest, SetUpPlacesTwoRestingCellsInARichMedium)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    MonolayerSimulation run(&list, &boxes, &time);
    std::string error;
    ASSERT_TRUE(setUpSimulation(run, error)) << error;

    EXPECT_EQ(list.dimensions, 2);
    ASSERT_EQ(list.count, 2);
    // Both cells lie in box 14 along x, since 203 / 14 = 14.5 and 208 / 14 = 14.86. The box count
    // of 2 checked below depends on that.
    const float expectedX[2] = {203.0f, 208.0f};
    for (int s = 0; s < 2; s++) {
        const Agent* cell = list.agents[s];
        EXPECT_EQ(cell->position[0], expectedX[s]);
        EXPECT_EQ(cell->position[1], 203.0f);
        EXPECT_EQ(cell->position[2], 0.0f);
        EXPECT_EQ(cell->type, StemCell);
        EXPECT_EQ(cell->radius, 5.0f);
        for (int m = 0; m < caspase8Species; m++)
            EXPECT_EQ(row(list, s)[m], restingRow[m]) << "cell " << s << " species " << m;
    }
    EXPECT_EQ(boxes.counts[boxes.boxIndex(14, 14, 0)], 2);

    EXPECT_EQ(run.block.values.size(), monolayerStateBlockLength);
    EXPECT_EQ(boxes.values, run.block.values.data());
    EXPECT_EQ(boxes.valuesPerBox, 1);
    // 29 * 29 * 29 = 24389 boxes, one field value each, come before the first row.
    EXPECT_EQ(list.state, run.block.values.data() + 24389);
    EXPECT_EQ(list.stateCount, caspase8Species);
    EXPECT_EQ(list.stateRows, 4200);
    EXPECT_GE(run.work.k.size(), monolayerStateBlockLength);

    // the box field is normal(100, 1)
    double sum = 0, squares = 0;
    for (size_t b = 0; b < boxes.boxCount(); b++) {
        double F = boxes.values[b];
        // Six standard deviations: wide enough that 24389 normal draws practically never leave it,
        // yet tight enough to catch a wrong mean or spread.
        EXPECT_NEAR(F, 100.0, 6.0) << "box " << b;
        sum += F;
        squares += (F - 100.0) * (F - 100.0);
    }
    // The mean of 24389 draws scatters by about 1 / 156 = 0.0064, so 0.05 is nearly eight times
    // that. The spread on the next line scatters even less, by about 0.0045.
    EXPECT_NEAR(sum / boxes.boxCount(), 100.0, 0.05);
    EXPECT_NEAR(std::sqrt(squares / boxes.boxCount()), 1.0, 0.05);

    EXPECT_EQ(run.parameters.pressureThreshold, 500.0f);
    EXPECT_EQ(run.parameters.diffusion[StemCell], 10.0f);
    EXPECT_EQ(run.parameters.cycleTime[StemCell], 24.0f);
    EXPECT_EQ(run.parameters.adhesion[StemCell][StemCell], 50.0f);
    EXPECT_EQ(run.parameters.adhesion[StemCell][1], 0.0f);
    // The expected value is the float 0.001f widened to double, which is not equal to the double
    // 0.001.
    EXPECT_EQ(run.h, (double)0.001f);
    EXPECT_TRUE(fileExists("countApt.dat"));

    tearDownMonolayer(run);
    EXPECT_EQ(list.state, nullptr);
    EXPECT_EQ(boxes.values, nullptr);
}

// A block that holds only the two first rows: the step before the division
// pass grows it, so both daughters get their rows, copied from the mothers.
TEST_F(MonolayerTest, DivisionGrowsAFullStateBlock)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 1, 14.0f);
    float time = 0.0f;
    MonolayerSimulation run(&list, &boxes, &time);
    // Leaves no spare rows behind the field, so the block has room for the two first cells only
    // and any division must make it grow.
    run.blockLength = 0;
    std::string error;
    ASSERT_TRUE(setUpSimulation(run, error)) << error;
    ASSERT_EQ(list.stateRows, 2);
    const size_t field = boxes.boxCount();
    for (int s = 0; s < 2; s++) {
        list.agents[s]->radius = 7.0f;   // ready to divide
        // The mothers' rows are otherwise identical. With 10 in one and 11 in the other, a
        // daughter given the wrong mother's row is noticed.
        list.state[caspase8Species * s + 7] = 10.0 + s;
    }
    std::vector<double> before(run.block.values.begin(), run.block.values.end());

    ASSERT_EQ(stepSimulation(run).status, StepStatus::running);   // the first step, 0.001 h

    ASSERT_EQ(list.count, 4);
    EXPECT_GE(list.stateRows, 4);
    EXPECT_EQ(run.block.values.size(), field + caspase8Species * (size_t)list.stateRows);
    EXPECT_EQ(boxes.values, run.block.values.data());
    EXPECT_EQ(list.state, run.block.values.data() + field);
    // The work arrays have to keep up with the block, or the next integration would run past their
    // end.
    EXPECT_GE(run.work.k.size(), run.block.values.size());
    for (size_t e = 0; e < before.size(); e++)
        ASSERT_EQ(run.block.values[e], before[e]) << "entry " << e;
    // New cells are appended, so slots 2 and 3 hold the daughters of slots 0 and 1, and the mother
    // is at daughter - 2.
    for (int daughter = 2; daughter < 4; daughter++)
        for (int m = 0; m < caspase8Species; m++)
            EXPECT_EQ(row(list, daughter)[m], row(list, daughter - 2)[m]) << "daughter " << daughter;
    tearDownMonolayer(run);
}

// Steps across the first hour mark after a division: the integration covers
// every row, daughters included, and prints the first cell's state.
TEST_F(MonolayerTest, HourMarkIntegratesEveryRow)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 1, 14.0f);
    float time = -1.0f;
    MonolayerSimulation run(&list, &boxes, &time);
    run.blockLength = 0;
    run.endTime = 2.0f;
    std::string error;
    ASSERT_TRUE(setUpSimulation(run, error)) << error;
    // Makes both cells divide in the first step, so that four rows exist well before the hour mark
    // is reached.
    for (int s = 0; s < 2; s++)
        list.agents[s]->radius = 7.0f;
    ASSERT_EQ(stepSimulation(run).status, StepStatus::running);
    ASSERT_EQ(list.count, 4);

    testing::internal::CaptureStdout();
    int steps = 0;
    // After the loop this is the time at which the step across hour 1 began, while run.t is the
    // time at which it ended.
    float lastStart = run.t;
    while (run.t < 1.0f) {
        lastStart = run.t;
        ASSERT_EQ(stepSimulation(run).status, StepStatus::running);
        steps++;
    }
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_GT(steps, 10);
    EXPECT_EQ(readTime(&time), run.t) << "a step publishes the time it reached";
    // one line: t0 and 18 values, each followed by a blank
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    ASSERT_EQ(std::count(out.begin(), out.end(), ' '), 19) << out;
    EXPECT_NEAR(std::stod(out), lastStart, 1e-6) << "the hour is integrated from the step's start";
    // Slots 2 and 3 are the daughters. Entry 7 starts at 0 and entry 2 at 93, so a row left out of
    // the integration fails both checks.
    for (int s = 0; s < list.count; s++) {
        EXPECT_GT(row(list, s)[7], 0.0) << "cell " << s << " was not integrated";
        EXPECT_LT(row(list, s)[2], 93.0) << "cell " << s;
    }
    tearDownMonolayer(run);
}

// The loop ends exactly at the end time, one progress line after the last
// step.
TEST_F(MonolayerTest, RunEndsExactlyAtTheEndTime)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 1, 14.0f);
    float time = 0.0f;
    MonolayerSimulation run(&list, &boxes, &time);
    run.blockLength = 0;
    run.endTime = 0.5f;
    std::string error;
    ASSERT_TRUE(setUpSimulation(run, error)) << error;
    testing::internal::CaptureStdout();
    StepResult result;
    // The loop stops on any status but running, so the check after it is what tells a finished run
    // from a failed one.
    while ((result = stepSimulation(run)).status == StepStatus::running) {
        ASSERT_LE(run.t, 0.5f);
        ASSERT_LE(run.dt, 0.1f);
    }
    EXPECT_EQ(result.status, StepStatus::finished);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Exact equality is fair here because 0.5 has an exact float value and the last step has to
    // land on it.
    EXPECT_EQ(run.t, 0.5f);
    EXPECT_EQ(readTime(&time), 0.5f);
    tearDownMonolayer(run);
}

// Every constant of the caspase-8 network and of the hourly integration
// takes effect: set to another value, two simulated hours end in another
// state (cells' rows and the medium, bit for bit) or another ODE step.
struct ConstantCase {
    const char* assignment;
};

void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.assignment; }

// Each value must differ from the default of its key, or the changed run would equal the reference
// and the test would fail.
const ConstantCase constantCases[] = {
    {"caspase8.B=1.6e-3"}, {"caspase8.Ba=200"},     {"caspase8.Bb=9"},    {"caspase8.Bc=300"},    {"caspase8.Bd=2000"},
    {"caspase8.Be=16"},    {"caspase8.E=0.01"},     {"caspase8.M=1e-3"},  {"caspase8.P4=1e-3"},   {"caspase8.P5=3e-3"},
    {"caspase8.P6=3e-3"},  {"caspase8.D=0.2"},      {"caspase8.F8=0.02"}, {"caspase8.G=1e-3"},    {"caspase8.H=7e-3"},
    {"caspase8.F10=0.02"}, {"caspase8.K=1e-3"},     {"caspase8.V=7e-3"},  {"ode.tolerance=1e-3"}, {"ode.safety=0.5"},
    {"ode.exponent=0.25"}, {"ode.least_step=0.05"},
};

struct TwoHours {
    std::vector<double> block;
    double h = 0;
};

// Uses EXPECT and not ASSERT because GoogleTest's fatal assertions return without a value and so
// compile only in void functions.
TwoHours runTwoHours(const MonolayerParameters& parameters)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(10, 10, 1, 14.0f);
    float time = 0.0f;
    MonolayerSimulation run(&list, &boxes, &time, parameters);
    run.blockLength = 0;
    run.verbose = false;
    run.endTime = 2.0f;
    std::string error;
    EXPECT_TRUE(setUpSimulation(run, error)) << error;
    // Captured only to keep the hourly state lines out of the test log; the text is dropped.
    testing::internal::CaptureStdout();
    StepResult result = runToEnd(run);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.status, StepStatus::finished) << result.message;
    // Copies the block, as the tear-down on the next line releases it.
    TwoHours end{run.block.values, run.h};
    tearDownMonolayer(run);
    return end;
}

// Takes the scratch folder from MonolayerTest and adds only the parameter interface. TestWithParam
// would bring in a second ::testing::Test base and make the class ambiguous.
class MonolayerConstant : public MonolayerTest, public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(MonolayerConstant, ChangesTheRun)
{
    MonolayerParameters changed;
    // The keys refer to the fields of changed, so assigning through them alters that object, which
    // must live as long as the list.
    ParameterList keys = listParameters(changed);
    std::string error;
    ASSERT_TRUE(assignParameter(GetParam().assignment, keys, error)) << error;
    // The comparison relies on both runs drawing the same random medium, so that the changed
    // constant is the only source of a difference.
    const TwoHours reference = runTwoHours(MonolayerParameters());
    const TwoHours other = runTwoHours(changed);
    // Equal lengths come first, so that a difference below lies in the values and not in the
    // number of rows.
    ASSERT_EQ(other.block.size(), reference.block.size());
    EXPECT_TRUE(other.block != reference.block || other.h != reference.h) << "the run is the default one";
}

// Test names may hold only letters, digits and underscores, so "caspase8.Ba=200" becomes
// "caspase8_Ba". As the value is cut off, a second case for the same key would clash.
INSTANTIATE_TEST_SUITE_P(Keys, MonolayerConstant, ::testing::ValuesIn(constantCases), [](const auto& info) {
    std::string name = info.param.assignment;
    name = name.substr(0, name.find('='));
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
});

}   // namespace

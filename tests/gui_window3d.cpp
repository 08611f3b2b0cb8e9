// The 3-D view: its text lines, keys, wheel, frame export, the colour of a
// cell in each display mode, the cut-away, and pictures drawn for real
// under a virtual display and read back.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

#include "gui/CellColoring.h"
#include "gui/DisplayMode.h"
#include "gui/FrameExport.h"
#include "gui/Overlay.h"
#include "gui/ViewInput.h"
#include "gui/WindowGL.h"
#include "tests/support/TestSupport.h"

// ---------------------------------------------------------------- text lines

struct KnockoutLineCase {
    KnockoutFlags flags;   // wnt, notch, ephrinB12, ephB2, ephB3
    const char* line;
};

// Each active switch adds a space, its name and a sign to a heading that already ends in a space,
// so two spaces precede the first name and one precedes each later one. With nothing active the
// trailing space stays. {0, 1, 0, 0, -1} thus gives "Knockout: " + " Notch+" + " EphB3-".
static const KnockoutLineCase knockoutLineCases[] = {
    {{0, 0, 0, 0, 0}, "Knockout: "},
    {{-1, 0, 0, 0, 0}, "Knockout:  WNT-"},
    {{1, 0, 0, 0, 0}, "Knockout:  WNT+"},
    {{-1, 1, 0, 0, 0}, "Knockout:  WNT- Notch+"},
    {{0, -1, 0, 0, 0}, "Knockout:  Notch-"},
    {{0, 0, 1, 0, 0}, "Knockout:  EphrinB1/B2+"},
    {{0, 0, 0, -1, 0}, "Knockout:  EphB2-"},
    {{0, 0, 0, 0, 1}, "Knockout:  EphB3+"},
    {{0, 1, 0, 0, -1}, "Knockout:  Notch+ EphB3-"},
    {{1, 1, 1, 1, 1}, "Knockout:  WNT+ Notch+ EphrinB1/B2+ EphB2+ EphB3+"},
    {{-1, -1, -1, -1, -1}, "Knockout:  WNT- Notch- EphrinB1/B2- EphB2- EphB3-"},
    // any non-zero value other than -1 reads as forced on
    {{5, -7, 0, 0, 0}, "Knockout:  WNT+ Notch+"},
};

class KnockoutLine : public testing::TestWithParam<KnockoutLineCase> {};

TEST_P(KnockoutLine, ListsTheActiveSwitchesInOrder) { EXPECT_EQ(knockoutLine(GetParam().flags), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(Table, KnockoutLine, testing::ValuesIn(knockoutLineCases));

// The component number appears in the title of mode 3 alone. Modes 5 and 6 expect an empty string,
// which the drawing tests below treat as no title at all.
TEST(Overlay, TitleLineOfEachMode)
{
    struct Case {
        int mode, component;
        const char* title;
    } cases[] = {
        {0, 0, "Color Code: Cell Types"},
        {1, 0, "Color Code: WNT"},
        {2, 0, "Color Code: Delta"},
        {3, 0, "Color Code: Notch (0)"},
        {3, 17, "Color Code: Notch (17)"},
        {4, 0, "Color Code: Pressure"},
        {5, 0, ""},
        {6, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleLine(c.mode, c.component), c.title) << "mode " << c.mode;
}

// Hours are divided by 24 and rounded to two decimals, not cut off: 11.9 h is 0.4958 days and
// reads 0.50, while 0.1 h is 0.0042 days and reads 0.00.
TEST(Overlay, TimeLineInDays)
{
    struct Case {
        float hours;
        const char* line;
    } cases[] = {
        {0.0f, "Time: 0.00 days"}, {36.0f, "Time: 1.50 days"}, {300.0f, "Time: 12.50 days"},
        {0.1f, "Time: 0.00 days"}, {11.9f, "Time: 0.50 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeLine(c.hours), c.line) << c.hours;
}

// The ink of a line as it is drawn, placed at its position.
static QRect inkAt(const QFontMetrics& metrics, TextPosition at, const std::string& text)
{
    // tightBoundingRect measures from the start of the baseline, so its top is normally negative.
    // Moving it by the text position turns it into window pixels with y downwards, which can then
    // be compared with other lines and with the window's edges.
    return metrics.tightBoundingRect(QString::fromStdString(text)).translated(at.x, at.y);
}

TEST(Overlay, LinesStayApartInTheOverlayFont)
{
    // The positions are laid out for Arial's widths: the font must be Arial
    // or its metric-compatible substitute (scripts/install-deps installs
    // fonts-liberation for it).
    QFontInfo info(overlayFont());
    // This stops the test instead of going on: with another font the measured widths would say
    // nothing about the layout, and the failures below would mislead.
    ASSERT_TRUE(info.family() == "Arial" || info.family() == "Liberation Sans")
        << "Arial is drawn in " << info.family().toStdString() << "; install fonts-liberation";
    EXPECT_EQ(info.pixelSize(), 30);

    QFontMetrics metrics(overlayFont());
    const QRect window(0, 0, 800, 800);   // the view's size at start
    // The longest time line the crypt shows, and the longest knock-out line.
    QRect time = inkAt(metrics, timePosition, timeLine(300.0f));
    QRect knockout = inkAt(metrics, knockoutPosition, knockoutLine({-1, -1, -1, -1, -1}));
    EXPECT_TRUE(window.contains(time)) << time.right();
    EXPECT_TRUE(window.contains(knockout)) << knockout.right();
    // Strictly less, because bottom() and top() are the last and first pixel rows that hold ink:
    // the two lines may not share a row.
    EXPECT_LT(time.bottom(), knockout.top());
    for (int mode = 0; mode <= GridMode; mode++) {
        // Mode 3 names the state component: the widest of those below 10000,
        // more than any population's state row holds.
        QRect title = inkAt(metrics, titlePosition, titleLine(mode, 0));
        // The state component changes the title's width, so the widest measured rectangle stands
        // for the mode. All the candidates start at the same position, hence the widest also
        // reaches furthest towards the time line.
        if (mode == NotchMode)
            for (int component : {9, 99, 999, 9999}) {
                QRect wider = inkAt(metrics, titlePosition, titleLine(mode, component));
                if (wider.width() > title.width())
                    title = wider;
            }
        // The grid mode has no ink to place, and an empty rectangle has no meaningful edges, so
        // the comparisons below are skipped for it.
        if (mode == GridMode) {
            EXPECT_TRUE(title.isEmpty());
            continue;
        }
        EXPECT_LT(title.right(), time.left()) << titleLine(mode, 0);
        EXPECT_LT(title.bottom(), knockout.top()) << titleLine(mode, 0);
        EXPECT_TRUE(window.contains(title)) << titleLine(mode, 0) << ": top " << title.top();
    }
}

// Goes from the switch container through the flag reader to the text, so that a switch stored
// under one index and read under another would show up as a wrong name. WNT and EphB3 are the
// first and last names of the line, and the two values cover both signs.
TEST(Overlay, ReadsTheCurrentSwitches)
{
    Knockouts switches;
    switches.set(WNTKnockout, knockedOut);
    switches.set(EphB3Knockout, forcedOn);
    EXPECT_EQ(knockoutLine(readShownKnockoutFlags(switches, nullptr)), "Knockout:  WNT- EphB3+");
}

// ---------------------------------------------------------------- keys, wheel

TEST(ViewInput, KeyTable)
{
    // In both result columns -1 means that the key does nothing of that kind, and no row sets
    // both. The digits follow a different order from the text line: key 1 is EphrinB1/B2 and WNT
    // comes only at key 4.
    struct Case {
        int key;
        int mode;
        int knockout;
    } cases[] = {
        {Qt::Key_1, -1, EphrinB12Knockout},
        {Qt::Key_2, -1, EphB2Knockout},
        {Qt::Key_3, -1, EphB3Knockout},
        {Qt::Key_4, -1, WNTKnockout},
        {Qt::Key_5, -1, NotchKnockout},
        {Qt::Key_T, CellTypesMode, -1},
        {Qt::Key_W, WntMode, -1},
        {Qt::Key_D, DeltaMode, -1},
        {Qt::Key_N, NotchMode, -1},
        {Qt::Key_P, PressureMode, -1},
        {Qt::Key_M, GridMode, -1},
        // keys outside the table
        {Qt::Key_0, -1, -1},
        {Qt::Key_6, -1, -1},
        {Qt::Key_9, -1, -1},
        {Qt::Key_A, -1, -1},
        {Qt::Key_Left, -1, -1},
        {Qt::Key_Escape, -1, -1},
        {'n', -1, -1},   // not a Qt key code: letters arrive upper case
    };
    for (const Case& c : cases) {
        KeyAction action = keyAction(c.key);
        EXPECT_EQ(action.mode, c.mode) << "key " << c.key;
        EXPECT_EQ(action.knockout, c.knockout) << "key " << c.key;
    }
}

// Three steps make a full round: unaltered, forced on, knocked out, and back to unaltered. The
// keyboard test below relies on this when it presses each key three times.
TEST(ViewInput, KnockoutCycle)
{
    EXPECT_EQ(nextKnockoutValue(0), 1);
    EXPECT_EQ(nextKnockoutValue(1), -1);
    EXPECT_EQ(nextKnockoutValue(-1), 0);
}

// The next component is (component + 1) % stateCount, so an index left over from a longer row
// comes back into range: 7 of 3 gives 8 % 3 = 2. For the largest int32_t the sum no longer fits in
// 32 bits; the expected value is worked out in 64 bits, 2147483648 % 5 = 3.
TEST(ViewInput, NextComponent)
{
    struct Case {
        int32_t component;
        int stateCount;
        int32_t next;
    } cases[] = {
        {0, 3, 1},
        {1, 3, 2},
        {2, 3, 0},
        {0, 1, 0},
        {7, 3, 2},
        {5, 0, 5},   // no per-cell state: unchanged, no division by zero
        {5, -1, 5},
        {-3, 3, -2},   // remainder with the sign of the dividend
        {std::numeric_limits<int32_t>::max(), 5, (int32_t)(2147483648LL % 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextComponent(c.component, c.stateCount), c.next) << c.component << " of " << c.stateCount;
}

// One notch is 120 units, and the division drops the remainder before the result becomes a float.
// Rounding downwards would differ for -119, giving -1 instead of 0, so a small backward movement
// would already change the zoom.
TEST(ViewInput, WheelNotchesTruncateTowardZero)
{
    struct Case {
        int delta;
        float notches;
    } cases[] = {{120, 1.0f}, {119, 0.0f}, {-119, 0.0f}, {-240, -2.0f}, {360, 3.0f}, {0, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(wheelNotches(c.delta), c.notches) << c.delta;
}

// ---------------------------------------------------------------- frame export

TEST(FrameExport, IndexCountsCompletedHalfHours)
{
    // The index is twice the hours, truncated: 0.99 h gives 1.98 and so 1. Values that do not fit
    // in an int32_t are expected at the nearest limit and NaN at 0, because a plain C++ conversion
    // of such a float has no defined result.
    struct Case {
        float hours;
        int32_t index;
    } cases[] = {
        {0.0f, 0},
        {0.49f, 0},
        {0.5f, 1},
        {0.99f, 1},
        {1.0f, 2},
        {10.0f, 20},
        {300.0f, 600},
        {-0.3f, 0},   // truncation toward zero
        {-1.0f, -2},
        {std::nanf(""), 0},
        {1e10f, INT32_MAX},
        {-1e10f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameIndex(c.hours), c.index) << c.hours;
}

// Three digits are the minimum width, not a limit: index 1000 simply makes a longer name. The
// format is the text after the last dot, so the dot in the folder name "dir.d" does not count, and
// a name without an extension falls back to PNG.
TEST(FrameExport, FileNameAndFormat)
{
    EXPECT_EQ(frameFileName(1), "test001.png");
    EXPECT_EQ(frameFileName(20), "test020.png");
    EXPECT_EQ(frameFileName(600), "test600.png");
    EXPECT_EQ(frameFileName(1000), "test1000.png");
    EXPECT_EQ(imageFormatOf("test001.png"), "png");
    EXPECT_EQ(imageFormatOf("dir.d/frame.jpeg"), "jpeg");
    EXPECT_EQ(imageFormatOf("frame"), "PNG");
}

// ---------------------------------------------------------------- colouring

static const double cryptBound = 203.0;   // cut-away bound of the 29 x 14.0 grid

// The comparison with the bound is strict: a cell at exactly 203.0 stays, one at 202.9 is in the
// near half. There a substrate cell is cut whatever its contacts, and another cell is cut as soon
// as its contact count is not zero, which includes -1.
TEST(CutAway, NearHalfShowsOnlyFreeNonSubstrateCells)
{
    struct Case {
        float z;
        int type;
        int contacts;
        bool cut;
    } cases[] = {
        {203.0f, SubstrateCell, 0, false}, {203.0f, SubstrateCell, 3, false},    {203.0f, StemCell, 2, false},
        {300.0f, SubstrateCell, 1, false}, {202.9f, SubstrateCell, 0, true},     {202.9f, StemCell, 1, true},
        {202.9f, StemCell, 0, false},      {0.0f, DifferentiatedCell, 0, false}, {0.0f, Progenitor, -1, true},
    };
    for (const Case& c : cases) {
        // The braces fill the fields by position: centre, radius, pressure, contacts, type.
        // Changing the order of CellView's fields would shift these values, so keep this line and
        // the one in the colour test in step with it.
        CellView cell{{10.0f, 10.0f, c.z}, 5.0f, 0.0f, c.contacts, (int8_t)c.type};
        EXPECT_EQ(isCutAway(cell, cryptBound), c.cut)
            << "z " << c.z << " type " << c.type << " contacts " << c.contacts;
    }
}

TEST(CutAway, BoundIsHalfTheDepth)
{
    // The small grid has a different box count along each axis, so taking the wrong one shows: the
    // depth gives 5 * 1.5 / 2 = 3.75, whereas the other two would give 1.5 or 2.25.
    Boxes<Agent*> grid(29, 29, 29, 14.0f), small(2, 3, 5, 1.5f);
    EXPECT_EQ(cutAwayBound(grid), 203.0);
    EXPECT_EQ(cutAwayBound(small), 3.75);
}

// The channels are compared exactly, without a tolerance. A NaN channel equals nothing, so a
// colour spoilt by 0/0 cannot pass for the expected black.
static bool sameColor(RgbColor a, RgbColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

static std::ostream& operator<<(std::ostream& out, RgbColor c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

struct ColorCase {
    const char* name;
    int mode;
    int32_t component;
    int8_t type;
    float y;
    float pressure;
    int stateCount;              // 0: no per-cell state
    // The rows follow one another in a single array, stateCount values for each cell. With
    // stateCount 3, component 2 of cell 1 is at 1 * 3 + 2 = 5, the value 0.6 in the table below.
    std::vector<double> state;   // rows of the two cells of the snapshot
    ColoringParameters parameters;
    size_t cell;   // which of the two cells is coloured
    RgbColor expected;
};

static const RgbColor black = {0.0f, 0.0f, 0.0f};
// The fields are the WNT switch, the two ends of the WNT gradient and the pressure threshold. In
// WNT mode the palette argument is (y - min) / (max - min), so y = 200 gives (200 - 100) / 200 =
// 0.5 and y = 0 gives -0.5. A switch of -1 or 1 replaces this with 0 or 1 whatever y is.
static const ColoringParameters gradient = {0, 100.0f, 300.0f, 300.0f};   // wntmin 100, wntmax 300

// Pressure is taken as |p| / threshold and capped at 1: both 600 and -600 over 300 give 2 and so
// 1. In the Notch mode the substrate check comes before any look at the state, so the wall is blue
// even without one. Component 3 of a row of 3 must be black although the array holds a value at
// index 3, because that value belongs to the second cell.
static std::vector<ColorCase> colorCases()
{
    return {
        {"TypeFour", CellTypesMode, 0, DifferentiatedCell, 0, 0, 0, {}, gradient, 0, {0.8f, 0.8f, 0.0f}},
        {"UnknownTypeIsBlack", CellTypesMode, 0, 9, 0, 0, 0, {}, gradient, 0, black},
        {"WntKnockedOut", WntMode, 0, StemCell, 250, 0, 0, {}, {-1, 100.0f, 300.0f, 300.0f}, 0, viewPalette(0)},
        {"WntForcedOn", WntMode, 0, StemCell, 150, 0, 0, {}, {1, 100.0f, 300.0f, 300.0f}, 0, viewPalette(1)},
        {"WntAtMin", WntMode, 0, StemCell, 100, 0, 0, {}, gradient, 0, viewPalette(0)},
        {"WntAtMax", WntMode, 0, StemCell, 300, 0, 0, {}, gradient, 0, viewPalette(1)},
        {"WntMiddle", WntMode, 0, StemCell, 200, 0, 0, {}, gradient, 0, viewPalette(0.5)},
        {"WntBelowMinNotClamped", WntMode, 0, StemCell, 0, 0, 0, {}, gradient, 0, viewPalette(-0.5)},
        // before a scenario sets the gradient, wntmin == wntmax: 0/0 draws black
        {"WntUnsetGradient", WntMode, 0, StemCell, 0, 0, 0, {}, {0, 0.0f, 0.0f, 300.0f}, 0, black},
        {"DeltaReadsStrideTwo",
         DeltaMode,
         0,
         StemCell,
         0,
         0,
         3,
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         gradient,
         1,
         viewPalette(0.3)},
        {"DeltaWithoutState", DeltaMode, 0, StemCell, 0, 0, 0, {}, gradient, 0, black},
        {"DeltaPastTheCopiedState", DeltaMode, 0, StemCell, 0, 0, 1, {0.1, 0.2}, gradient, 1, black},
        {"NotchComponent",
         NotchMode,
         2,
         StemCell,
         0,
         0,
         3,
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         gradient,
         1,
         viewPalette(0.6)},
        {"NotchSubstrateIsBlue",
         NotchMode,
         2,
         SubstrateCell,
         0,
         0,
         3,
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         gradient,
         1,
         {0.0f, 0.0f, 0.8f}},
        {"NotchSubstrateWithoutState", NotchMode, 0, SubstrateCell, 0, 0, 0, {}, gradient, 0, {0.0f, 0.0f, 0.8f}},
        {"NotchWithoutState", NotchMode, 0, StemCell, 0, 0, 0, {}, gradient, 0, black},
        {"NotchComponentBeyondRow",
         NotchMode,
         3,
         StemCell,
         0,
         0,
         3,
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         gradient,
         0,
         black},
        {"NotchNaNState", NotchMode, 0, StemCell, 0, 0, 1, {std::nan(""), 0.0}, gradient, 0, black},
        {"PressureZero", PressureMode, 0, StemCell, 0, 0.0f, 0, {}, gradient, 0, {0.0f, 0.0f, 0.84f}},
        {"PressureHalf", PressureMode, 0, StemCell, 0, 150.0f, 0, {}, gradient, 0, viewPalette(0.5)},
        {"PressureTwiceClamped", PressureMode, 0, StemCell, 0, 600.0f, 0, {}, gradient, 0, viewPalette(1)},
        {"PressureNegativeAsPositive", PressureMode, 0, StemCell, 0, -600.0f, 0, {}, gradient, 0, viewPalette(1)},
        {"PressureZeroOverZeroThreshold", PressureMode, 0, StemCell, 0, 0.0f, 0, {}, {0, 0, 0, 0.0f}, 0, black},
        {"GridModeHasNoCellColour", GridMode, 0, StemCell, 0, 0, 0, {}, gradient, 0, black},
    };
}

class CellColor : public testing::TestWithParam<ColorCase> {};

TEST_P(CellColor, ByMode)
{
    const ColorCase& c = GetParam();
    Snapshot snapshot;
    // Both cells are alike, so the choice of cell can change the result only through the state
    // values that are read for it.
    for (int k = 0; k < 2; k++)
        snapshot.cells.push_back(CellView{{10.0f, c.y, 250.0f}, 5.0f, c.pressure, 0, c.type});
    snapshot.state = c.state;
    snapshot.stateCount = c.stateCount;
    RgbColor color = cellColor(snapshot, c.cell, c.mode, c.component, c.parameters);
    EXPECT_TRUE(sameColor(color, c.expected)) << color << " expected " << c.expected;
}

// The case name becomes part of the test's name, for example Table/CellColor.ByMode/WntMiddle.
// GoogleTest accepts only letters, digits and underscores there, and each name must occur once.
INSTANTIATE_TEST_SUITE_P(Table, CellColor, testing::ValuesIn(colorCases()),
                         [](const testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the window

// Exposes resizeGL so a test can resize to a height the window manager
// would refuse (the widget's minimum is 200 x 200).
class ProbeWindow : public WindowGL {
public:
    using WindowGL::resizeGL;
    using WindowGL::WindowGL;
};

// A view on its own population, shown at 406 x 406 pixels so that one
// pixel is one unit of the 29 x 14.0 domain.
class View : public testing::Test {
protected:
    static constexpr int side = 406;

    void SetUp() override { makeWindow(29, 14.0f); }

    void makeWindow(int boxesPerSide, float boxLength)
    {
        // The old window goes first because it was given a raw pointer to the boxes that the next
        // line replaces. The list is kept, so cells meant for the new grid must be added after
        // this call, or they would have been entered in the old boxes.
        window.reset();
        boxes = std::make_unique<Boxes<Agent*>>(boxesPerSide, boxesPerSide, boxesPerSide, boxLength);
        window = std::make_unique<ProbeWindow>(&list, boxes.get(), &time);
        window->resize(side, side);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), windowWaitMs));
    }

    // The slot is called by its name through Qt's meta-object system, so renaming it still
    // compiles and fails only here, at run time. Window and test share a thread, so the call has
    // finished when invokeMethod returns, and no timer has to be waited for.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "animate")); }

    // updateGL draws at once, whether or not anything has changed. The tests that count painted
    // frames therefore use tick() to drive the view and do not call this.
    QImage render()
    {
        window->updateGL();
        return window->grabFrameBuffer(true);
    }

    // The default radius of 8 units is 8 pixels at the standard window size. The returned cell can
    // be changed in place, which is how tests set pressure and contacts after it has been added.
    Agent* cellAt(float x, float y, float z, int type, float radius = 8.0f)
    {
        return addCell(list, boxes.get(), x, y, z, type, radius);
    }

    // The knock-out line the view would draw now.
    std::string shownKnockoutLine() { return knockoutLine(readShownKnockoutFlags(window->switches(), nullptr)); }

    // The window holds pointers to the three members above it. Members are destroyed in reverse
    // order of declaration, so the window must stay last to go before what it points to.
    AgentList<Agent> list;
    std::unique_ptr<Boxes<Agent*>> boxes;
    float time = 0.0f;
    std::unique_ptr<ProbeWindow> window;
};

// The pixel over the domain point (x, y): x to the right, y upwards.
static QColor pixelAt(const QImage& image, float x, float y)
{
    // Image rows count from the top while the domain's y counts from the bottom, so the row is
    // flipped: y = 100 in a picture 406 high is row 305. No scaling is done, so the result is
    // right only while one pixel is one unit.
    return QColor(image.pixel((int)x, image.height() - 1 - (int)y));
}

// White is the background, and the comparison is exact: a pixel that is only partly covered by a
// cell or a letter already counts as drawn.
static bool isWhite(QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }

// The ranges leave out x1 and y1, and y is an image row counted from the top, unlike in pixelAt.
// The grey limit of 128 leaves out the faint edges of smoothed letters, so the callers ask for a
// minimum number of dark pixels and not for an exact one.
static int darkPixels(const QImage& image, int x0, int x1, int y0, int y1)
{
    int dark = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (qGray(image.pixel(x, y)) < 128)
                dark++;
    return dark;
}

TEST_F(View, StartsInPressureModeWithNothingWritten)
{
    EXPECT_EQ(window->displayMode(), PressureMode);
    EXPECT_EQ(window->zoomLevel(), 0.0f);
    EXPECT_EQ(window->framesWritten(), 0);
    EXPECT_EQ(window->windowTitle(), "Overpainting a Scene");
    EXPECT_GE(window->minimumWidth(), 200);
}

// Every key is taken through its whole cycle, so each row starts with all the switches unaltered
// and the line can be compared as a whole, with just one name in it. The display mode is checked
// too, as both kinds of key come in by the same route.
TEST_F(View, KnockoutKeysCycleTheSwitches)
{
    struct Case {
        Qt::Key key;
        int knockout;
        const char* name;
    } cases[] = {
        {Qt::Key_1, EphrinB12Knockout, "EphrinB1/B2"}, {Qt::Key_2, EphB2Knockout, "EphB2"},
        {Qt::Key_3, EphB3Knockout, "EphB3"},           {Qt::Key_4, WNTKnockout, "WNT"},
        {Qt::Key_5, NotchKnockout, "Notch"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(window->switches()[c.knockout], forcedOn) << name;
        EXPECT_EQ(shownKnockoutLine(), "Knockout:  " + name + "+");
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(window->switches()[c.knockout], knockedOut) << name;
        EXPECT_EQ(shownKnockoutLine(), "Knockout:  " + name + "-");
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(window->switches()[c.knockout], unaltered) << name;
        EXPECT_EQ(shownKnockoutLine(), "Knockout: ");
        EXPECT_EQ(window->displayMode(), PressureMode) << name;
    }
}

// The modes are written as numbers to pin the values themselves, which titleLine also takes.
// Returning to T at the end shows that the grid mode can be left again.
TEST_F(View, ModeKeysSelectTheDisplayMode)
{
    struct Case {
        Qt::Key key;
        int mode;
    } cases[] = {{Qt::Key_T, 0}, {Qt::Key_W, 1}, {Qt::Key_D, 2}, {Qt::Key_N, 3},
                 {Qt::Key_P, 4}, {Qt::Key_M, 5}, {Qt::Key_T, 0}};
    for (const Case& c : cases) {
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(window->displayMode(), c.mode) << c.key;
    }
    // Shift makes no difference: the key code is the upper-case letter.
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ShiftModifier);
    EXPECT_EQ(window->displayMode(), WntMode);
}

TEST_F(View, KeysOutsideTheTableChangeNothing)
{
    // The view is first moved away from its starting mode. Otherwise a key that wrongly reset the
    // mode to pressure would go unnoticed.
    QTest::keyClick(window.get(), Qt::Key_T);
    for (Qt::Key key : {Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0, Qt::Key_A, Qt::Key_Z, Qt::Key_Left,
                        Qt::Key_Up, Qt::Key_Space}) {
        QTest::keyClick(window.get(), key);
        EXPECT_EQ(window->displayMode(), CellTypesMode) << key;
        EXPECT_EQ(window->selectedComponent(), 0) << key;
        EXPECT_EQ(shownKnockoutLine(), "Knockout: ") << key;
    }
}

TEST_F(View, NAdvancesTheComponentOverTheStateRow)
{
    std::vector<double> state(3 * 2, 0.0);
    cellAt(100, 100, 300, StemCell);
    cellAt(200, 100, 300, StemCell);
    list.state = state.data();
    list.stateCount = 3;
    list.stateRows = 2;
    // The first press already gives 1 and not 0: the same key press selects the mode and moves the
    // component on. After 2 it wraps to 0, as the row has three values.
    int32_t expected[] = {1, 2, 0, 1};
    for (int32_t component : expected) {
        QTest::keyClick(window.get(), Qt::Key_N);
        EXPECT_EQ(window->displayMode(), NotchMode);
        EXPECT_EQ(window->selectedComponent(), component);
    }
    EXPECT_EQ(titleLine(window->displayMode(), window->selectedComponent()), "Color Code: Notch (1)");
    render();   // draws mode 3 from the copied rows
    // The list only borrows the local vector's memory, and the list and the window both outlive
    // this test body. The pointer and its counts are cleared together so that nothing can read the
    // freed rows.
    list.state = nullptr;
    list.stateCount = 0;
    list.stateRows = 0;
}

TEST_F(View, NWithoutStateSelectsModeThreeAndKeepsTheComponent)
{
    QTest::keyClick(window.get(), Qt::Key_N);
    EXPECT_EQ(window->displayMode(), NotchMode);
    EXPECT_EQ(window->selectedComponent(), 0);
    // A stateCount without a state array is no state either.
    list.stateCount = 3;
    QTest::keyClick(window.get(), Qt::Key_N);
    EXPECT_EQ(window->selectedComponent(), 0);
    list.stateCount = 0;
}

TEST_F(View, WheelAddsWholeNotchesAndReportsTheZoom)
{
    struct Case {
        int delta;
        float zoom;
        const char* line;
    } cases[] = {
        {120, 1.0f, "zoom = 1.000000e+00\n"},
        {119, 1.0f, "zoom = 1.000000e+00\n"},
        {-240, -1.0f, "zoom = -1.000000e+00\n"},
        {1200, 9.0f, "zoom = 9.000000e+00\n"},
    };
    // The zoom adds up over the rows: 0 + 1 = 1, then 119 adds nothing, then 1 - 2 = -1, then -1 +
    // 10 = 9. The event that adds nothing is still reported on stderr.
    for (const Case& c : cases) {
        QPointF at(10, 10);
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(0, 0), QPoint(0, c.delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The capture has to start before the event is sent. sendEvent delivers directly, so the
        // line has been printed by the time it returns.
        testing::internal::CaptureStderr();
        QCoreApplication::sendEvent(window.get(), &event);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(window->zoomLevel(), c.zoom) << c.delta;
        EXPECT_EQ(printed, c.line) << c.delta;
    }
}

// Nothing the view shows changes once a run has ended: ticks then draw
// nothing until something shown does, or a key or the wheel comes in.
TEST_F(View, TicksRedrawOnlyWhenSomethingShownChanged)
{
    Agent* cell = cellAt(100, 100, 300, StemCell);
    time = 0.4f;   // no frame is due before 0.5 h
    // This tick takes in the new cell and the new time, so that the first step below starts from a
    // view that is up to date.
    tick();
    // The captured text is thrown away: the capture only keeps the zoom report out of the test's
    // output.
    auto wheel = [this](int delta) {
        QPointF at(10, 10);
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(0, 0), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        testing::internal::CaptureStderr();
        QCoreApplication::sendEvent(window.get(), &event);
        testing::internal::GetCapturedStderr();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool redraws;
    } steps[] = {
        {"nothing", [] {}, false},
        {"nothing, again", [] {}, false},
        {"the time", [this] { time = 0.45f; }, true},
        {"a cell moves", [cell] { cell->position[0] = 120.0f; }, true},
        {"a cell's pressure", [cell] { cell->pressure = 50.0f; }, true},
        {"a cell's contacts", [cell] { cell->contacts = 2; }, true},
        {"a new cell", [this] { cellAt(200, 200, 300, StemCell); }, true},
        {"a key outside the table", [this] { QTest::keyClick(window.get(), Qt::Key_A); }, false},
        {"a mode key", [this] { QTest::keyClick(window.get(), Qt::Key_T); }, true},
        {"a knock-out key", [this] { QTest::keyClick(window.get(), Qt::Key_1); }, true},
        {"a switch set elsewhere", [this] { window->switches().set(WNTKnockout, knockedOut); }, true},
        {"the wheel", [&wheel] { wheel(120); }, true},
        {"nothing after all that", [] {}, false},
    };
    for (const Step& s : steps) {
        // The count is read before the change because a key or the wheel may cause painting by
        // itself. The change, the tick and the queued events together must give exactly one
        // painted frame, so drawing once for the key and again for the tick would fail as well.
        int64_t before = window->framesPainted();
        s.change();
        tick();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->framesPainted() - before, s.redraws ? 1 : 0) << s.what;
    }
    int64_t idle = window->framesPainted();
    for (int k = 0; k < 40; k++)
        tick();
    EXPECT_EQ(window->framesPainted(), idle) << "an idle window draws nothing";
    // A resize repaints by itself, without a tick.
    window->resize(300, 300);
    // The resize reaches the window through the event loop, so the check is repeated while events
    // are processed, up to the time limit.
    QTRY_VERIFY_WITH_TIMEOUT(window->framesPainted() > idle, windowWaitMs);
}

// Runs in a scratch folder as the working directory, as a run does.
class FrameRule : public View {
protected:
    void SetUp() override
    {
        View::SetUp();
        original = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path);
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process, so it is put back before the next
        // test runs. This also happens before the scratch member is destroyed, which comes after
        // TearDown.
        std::filesystem::current_path(original);
        View::TearDown();
    }

    std::set<std::string> files() const
    {
        std::set<std::string> names;
        // With an error code, a folder that cannot be opened gives an empty range instead of an
        // exception, so the test sees an empty set.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path, ignored))
            names.insert(entry.path().filename().string());
        return names;
    }

    ScratchDir scratch;
    std::filesystem::path original;
};

TEST_F(FrameRule, OneFramePerHalfHourAndCatchUpAfterAJump)
{
    cellAt(100, 100, 300, DifferentiatedCell);
    // A tick writes at most one frame, and only while the count is below the current index. The
    // jump to 2.5 h makes the index 5 with a count of 2, so three ticks write test005.png and
    // bring the count to 3, 4 and 5. On the fourth the two are equal, and the deleted file stays
    // away.
    struct Step {
        float time;
        bool removeBefore;   // delete this step's file first, to see it written again
        int framesWritten;
        std::set<std::string> files;
    } steps[] = {
        {0.0f, false, 0, {}},
        {0.49f, false, 0, {}},
        {0.5f, false, 1, {"test001.png"}},
        {0.5f, false, 1, {"test001.png"}},   // a second tick at the same time writes nothing
        {0.99f, false, 1, {"test001.png"}},
        {1.0f, false, 2, {"test001.png", "test002.png"}},
        // a jump to index 5: the indices between get no file, and the current
        // index is written on every tick until the count has caught up
        {2.5f, false, 3, {"test001.png", "test002.png", "test005.png"}},
        {2.5f, true, 4, {"test001.png", "test002.png", "test005.png"}},
        {2.5f, true, 5, {"test001.png", "test002.png", "test005.png"}},
        {2.5f, true, 5, {"test001.png", "test002.png"}},
        {2.9f, false, 5, {"test001.png", "test002.png"}},
        {3.0f, false, 6, {"test001.png", "test002.png", "test006.png"}},
    };
    int number = 0;
    for (const Step& s : steps) {
        if (s.removeBefore)
            std::filesystem::remove(scratch.file(frameFileName(frameIndex(s.time))));
        time = s.time;
        tick();
        EXPECT_EQ(window->framesWritten(), s.framesWritten) << "step " << number;
        EXPECT_EQ(files(), s.files) << "step " << number;
        number++;
    }
    QImage frame(QString::fromStdString(scratch.file("test001.png")));
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), window->size());
    // The saved frame is the picture: the cell is drawn at its place.
    EXPECT_FALSE(isWhite(pixelAt(frame, 100, 100)));
    EXPECT_TRUE(isWhite(pixelAt(frame, 300, 200)));
}

TEST_F(FrameRule, EveryFrameWrittenIsDrawnOnItsTick)
{
    // The time stands still from here on, so the ticks in the loop have no new time to show: it is
    // the frame still due that makes each of them draw. The first tick makes the count 1 and the
    // loop takes it to 5, rewriting test005.png each time.
    cellAt(100, 100, 300, DifferentiatedCell);
    time = 2.5f;   // index 5: the count catches up one frame per tick
    tick();
    for (int k = 1; k < 5; k++) {
        int64_t painted = window->framesPainted();
        if (k == 3)
            QTest::keyClick(window.get(), Qt::Key_M);   // the grid mode: no cells, no title
        tick();
        EXPECT_EQ(window->framesPainted(), painted + 1) << "frame " << k + 1;
        EXPECT_EQ(window->framesWritten(), k + 1);
    }
    // The last frame is the picture of its tick: the grid mode's.
    QImage frame(QString::fromStdString(scratch.file("test005.png")));
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(isWhite(pixelAt(frame, 100, 100)));
    int64_t painted = window->framesPainted();
    tick();
    EXPECT_EQ(window->framesPainted(), painted) << "caught up, and nothing changed";
}

TEST_F(FrameRule, UnsavableFrameIsSkippedAndCounted)
{
    // A working directory that no longer exists cannot take the file.
    std::filesystem::remove_all(scratch.path);
    // One hour is index 2, so two ticks are due. A failed save raises the count like a successful
    // one, and the third tick therefore leaves it at 2. If failures were not counted, the view
    // would try again on every tick for as long as the folder was missing.
    time = 1.0f;
    tick();
    EXPECT_EQ(window->framesWritten(), 1);
    tick();
    EXPECT_EQ(window->framesWritten(), 2);
    tick();
    EXPECT_EQ(window->framesWritten(), 2);
}

// Lit spheres are not flat colours: compare channels, not exact values.
enum class Hue { Yellow, Blue, Green, Red, YellowGreen };

// Light scales the channels, so each hue is told by the gaps between them. Yellow needs red and
// green less than 25 apart, while yellow-green needs green more than 25 above red, so no colour
// can be both. For example (200, 190, 20) is yellow: the gap is 10, and 20 is below 200 - 80.
static bool hasHue(QColor c, Hue hue)
{
    int r = c.red(), g = c.green(), b = c.blue();
    switch (hue) {
    case Hue::Yellow:
        return r > 150 && g > 150 && std::abs(r - g) < 25 && b < r - 80;
    case Hue::Blue:
        return b > 150 && b > r + 80 && b > g + 80 && std::abs(r - g) < 25;
    case Hue::Green:
        return g > 150 && g > r + 80 && g > b + 80;
    case Hue::Red:
        return r > 150 && r > g + 80 && r > b + 80;
    case Hue::YellowGreen:
        return g > 150 && r > b + 60 && g > r + 25;
    }
    return false;
}

static const char* hueName(Hue hue)
{
    // The names are looked up by the enumerator's number, so they must stay in the order in which
    // Hue declares them.
    const char* names[] = {"yellow", "blue", "green", "red", "yellow-green"};
    return names[(int)hue];
}

struct Probe {
    float x, y;
    Hue hue;
};

static void expectHues(const QImage& image, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes) {
        QColor c = pixelAt(image, p.x, p.y);
        EXPECT_TRUE(hasHue(c, p.hue)) << "at (" << p.x << ", " << p.y << "): " << c.red() << " " << c.green() << " "
                                      << c.blue() << ", expected " << hueName(p.hue);
    }
}

TEST_F(View, CellTypesDrawnInTheirColours)
{
    // The probes below use domain units as pixels, so any other window size would make them look
    // in the wrong places.
    ASSERT_EQ(window->width(), side);
    ASSERT_EQ(window->height(), side);
    cellAt(100, 100, 300, DifferentiatedCell);
    cellAt(200, 100, 300, SubstrateCell);
    cellAt(300, 100, 300, StemCell);
    cellAt(100, 250, 300, NicheDeltaCell);
    QTest::keyClick(window.get(), Qt::Key_T);
    // The legend's corner would hide the cell at (300, 100) in this small window.
    QTest::keyClick(window.get(), Qt::Key_L);
    // The second of two frames: drawing the text must leave the lighting as
    // the next frame needs it.
    render();
    QImage image = render();
    ASSERT_EQ(image.size(), QSize(side, side));
    expectHues(image, {{100, 100, Hue::Yellow}, {200, 100, Hue::Blue}, {300, 100, Hue::Green}, {100, 250, Hue::Red}});
    EXPECT_TRUE(isWhite(pixelAt(image, 150, 100)));    // between the cells
    // The probes keep a small distance from the edge, 11 and 6 units from the centre for a radius
    // of 8, so that smoothing at the rim does not decide the result.
    EXPECT_TRUE(isWhite(pixelAt(image, 100, 111)));    // just beyond a radius of 8
    EXPECT_FALSE(isWhite(pixelAt(image, 100, 106)));   // just inside it
}

// No mode key is needed, as the view starts in pressure mode. Over the threshold of 300 the four
// pressures give 0, 2, 2 and 0.5. The values of 2 are capped at 1, the red end of the palette, and
// 0.5 is its yellow-green middle.
TEST_F(View, PressureDrawnInThePalette)
{
    cellAt(100, 100, 300, StemCell)->pressure = 0.0f;   // the threshold is the view's default, 300
    cellAt(200, 100, 300, StemCell)->pressure = 600.0f;
    cellAt(300, 100, 300, StemCell)->pressure = -600.0f;
    cellAt(100, 250, 300, StemCell)->pressure = 150.0f;
    QImage image = render();
    expectHues(image,
               {{100, 100, Hue::Blue}, {200, 100, Hue::Red}, {300, 100, Hue::Red}, {100, 250, Hue::YellowGreen}});
}

TEST_F(View, NearerCellHidesTheOneBehind)
{
    // The two pairs are added in opposite order, the nearer cell last in one and first in the
    // other. Drawing in list order without a depth test would get one of them wrong.
    QTest::keyClick(window.get(), Qt::Key_T);
    cellAt(100, 100, 350, StemCell);
    cellAt(100, 100, 300, DifferentiatedCell);   // smaller z: in front
    cellAt(200, 100, 300, StemCell);
    cellAt(200, 100, 350, DifferentiatedCell);   // behind the stem cell
    QImage image = render();
    expectHues(image, {{100, 100, Hue::Yellow}, {200, 100, Hue::Green}});
}

TEST_F(View, CutAwayHidesTheNearHalfOfTheWall)
{
    struct Case {
        float x, y, z;
        int type, contacts;
        bool drawn;
    } cases[] = {
        {60, 60, 202.9f, SubstrateCell, 0, false}, {120, 60, 203.0f, SubstrateCell, 0, true},
        {180, 60, 150.0f, StemCell, 1, false},     {240, 60, 150.0f, StemCell, 0, true},
        {300, 60, 203.0f, StemCell, 4, true},      {60, 200, 20.0f, SubstrateCell, 0, false},
    };
    QTest::keyClick(window.get(), Qt::Key_T);
    // The contacts are set on the returned cell before anything is drawn. The cells are at least
    // 60 units apart with a radius of 8, so no neighbour can colour a probed pixel.
    for (const Case& c : cases)
        cellAt(c.x, c.y, c.z, c.type)->contacts = c.contacts;
    QImage image = render();
    for (const Case& c : cases)
        EXPECT_EQ(!isWhite(pixelAt(image, c.x, c.y)), c.drawn) << "z " << c.z << " type " << c.type;
}

TEST_F(View, ModesWithoutDataDrawBlackCells)
{
    cellAt(100, 100, 300, StemCell);
    cellAt(200, 100, 300, SubstrateCell);
    // N has to come last: it leaves the view in mode 3, which the check of the wall after the loop
    // needs. Equal red and blue show that the dark pixel has no tint of its own.
    for (Qt::Key key : {Qt::Key_D, Qt::Key_N}) {
        QTest::keyClick(window.get(), key);
        QImage image = render();
        QColor stem = pixelAt(image, 100, 100);
        EXPECT_LT(std::max({stem.red(), stem.green(), stem.blue()}), 100) << key;   // only ambient light on black
        EXPECT_EQ(stem.red(), stem.blue()) << key;
    }
    // Mode 3 still shows the wall in blue.
    expectHues(render(), {{200, 100, Hue::Blue}});
}

TEST_F(View, TextLinesAreDrawnAndTheGridModeHasNoTitle)
{
    QImage pressure = render();
    // Rows are counted from the top of the image: the title lies in rows 0 to 25 and the knock-out
    // line in rows 40 to 65. The gap between the bands keeps the ink of one line out of the count
    // for the other.
    EXPECT_GT(darkPixels(pressure, 50, 390, 0, 26), 50);    // "Color Code: Pressure"
    EXPECT_GT(darkPixels(pressure, 50, 390, 40, 66), 50);   // "Knockout: "
    EXPECT_TRUE(isWhite(pixelAt(pressure, 203, 203)));      // an empty population draws only text
    QTest::keyClick(window.get(), Qt::Key_M);
    QImage grid = render();
    EXPECT_EQ(darkPixels(grid, 50, 390, 0, 26), 0);
    EXPECT_GT(darkPixels(grid, 50, 390, 40, 66), 50);
}

TEST_F(View, TitleEndsBeforeTheTimeLineInEveryMode)
{
    window->resize(800, 800);   // the size it starts with, so the time line is whole
    QTRY_COMPARE_WITH_TIMEOUT(window->width(), 800, windowWaitMs);
    time = 300.0f;
    QFontMetrics metrics(overlayFont());
    for (Qt::Key key : {Qt::Key_T, Qt::Key_W, Qt::Key_D, Qt::Key_N, Qt::Key_P, Qt::Key_M}) {
        QTest::keyClick(window.get(), key);
        QImage image = render();
        ASSERT_EQ(image.width(), 800);
        std::string title = titleLine(window->displayMode(), window->selectedComponent());
        // The search for stray ink starts two pixels past the title's last ink column, which
        // leaves room for a smoothed edge. The grid mode has no title, so there the search covers
        // the title's place as well.
        int from = title.empty() ? titlePosition.x : inkAt(metrics, titlePosition, title).right() + 2;
        // Between the title and the time line, down to the knock-out line,
        // the picture is white; both lines are drawn.
        EXPECT_EQ(darkPixels(image, from, timePosition.x - 1, 0, 37), 0) << title;
        EXPECT_GT(darkPixels(image, timePosition.x, 800, 0, 37), 200) << title;
        if (!title.empty()) {
            EXPECT_GT(darkPixels(image, titlePosition.x, from, 0, 37), 200) << title;
        }
    }
}

TEST_F(View, GridModeDrawsBoxesOnlyWithPerBoxValues)
{
    // The grid is replaced before the cell is added, so that the cell is entered in the new boxes.
    // The domain is now 4 * 14 = 56 units wide and the cell sits at its centre, 28, which is drawn
    // at the middle of the window.
    makeWindow(4, 14.0f);
    cellAt(28, 28, 28, StemCell);
    QTest::keyClick(window.get(), Qt::Key_M);
    QImage without = render();
    EXPECT_TRUE(isWhite(QColor(without.pixel(side / 2, side / 2))));   // no cubes, and no cells in mode 5
    std::vector<double> values(boxes->boxCount(), 1.0);
    boxes->values = values.data();
    boxes->valuesPerBox = 1;
    QImage with = render();
    EXPECT_FALSE(isWhite(QColor(with.pixel(side / 2, side / 2))));
    // The boxes belong to the fixture and outlive the local vector, so the borrowed pointer is
    // removed before the values are freed.
    boxes->values = nullptr;
    boxes->valuesPerBox = 0;
}

TEST_F(View, ResizeToHeightZeroUsesOne)
{
    // resizeGL is called directly here, without Qt making the context current first as it does for
    // a real resize. Both the call and the glGet queries below act on whichever context is
    // current.
    window->makeCurrent();
    window->resizeGL(300, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 1);
    // The projection maps the whole domain, z = 0 nearest.
    GLdouble projection[16];
    // OpenGL stores the matrix by columns: 0, 5 and 10 are the scales and 12 to 14 the shifts.
    // Coordinate 0 maps to -1, and 406 maps to 406 * 2 / 406 - 1 = 1. The depth scale is positive
    // like the other two, which is what puts smaller z in front.
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const float scale = 2.0f / 406.0f;
    EXPECT_FLOAT_EQ((float)projection[0], scale);
    EXPECT_FLOAT_EQ((float)projection[5], scale);
    EXPECT_FLOAT_EQ((float)projection[10], scale);
    EXPECT_FLOAT_EQ((float)projection[12], -1.0f);
    EXPECT_FLOAT_EQ((float)projection[13], -1.0f);
    EXPECT_FLOAT_EQ((float)projection[14], -1.0f);
    // The widget itself has kept its size, so the viewport is set back to match it.
    window->resizeGL(side, side);
}

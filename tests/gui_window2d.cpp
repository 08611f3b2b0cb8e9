// The 2-D view: its painting gate, scale and circles, brushes, time text,
// zoom, clicks and wheel, frame files and the painted picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <climits>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs a test in a scratch folder, since every first tick writes test0.png
// into the working directory.
class InScratchDir : public ::testing::Test {
protected:
    // Declared before here, because members are built in this order and here takes scratch.path.
    // Destruction runs in reverse, so here goes first, while scratch still exists.
    ScratchDir scratch;
    InFolder here{scratch.path};
};

// Calls timeout by name through Qt's meta-object system. The call is direct within one thread, so
// its effects are visible on return. These tests run no event loop, so the 50 ms timer doesn't add
// ticks of its own. A failed ASSERT here leaves only this helper, not the calling test.
void tick(Window& window) { ASSERT_TRUE(QMetaObject::invokeMethod(&window, "timeout")); }

void press(Window& window, double x, double y)
{
    // The first button argument is the one that caused the event, the second the set held down.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so callers can check the window right after the press.
    QApplication::sendEvent(&window, &event);
}

void drag(Window& window, double x, double y)
{
    // A move isn't caused by a button, hence NoButton; the left button is only reported as held.
    QMouseEvent event(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

void wheel(Window& window, int delta)
{
    // The step travels in the vertical angle delta, with the pixel delta left at zero. One notch
    // of a common mouse wheel is 120.
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(0, 0), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &event);
}

// findChild returns null when there is no such child; ConstructorsOnBothSources asserts that there
// is one.
QTimer* timerOf(Window& window) { return window.findChild<QTimer*>(); }

// Compares the eight-byte PNG signature. Content that is shorter, even empty, compares unequal
// instead of throwing, since position 0 is valid in an empty string.
bool isPng(const std::string& path) { return readFile(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

}   // namespace

// Entry k of each array describes cell k, so the arrays must grow and empty together. appendCell
// returns the index of the new cell, which starts again at 0 after clearCells.
TEST(Cells, AppendKeepsTheArraysInStepAndClearEmptiesThem)
{
    Cells cells;
    // Leaves out the trailing arguments; the hours then read back as 0.
    EXPECT_EQ(appendCell(cells, 1, 2, 3, 5), 0);
    EXPECT_EQ(appendCell(cells, 4, 5, 6, 7, 12.5f, 1, 2), 1);
    EXPECT_EQ(cells.cellCount, 2);
    for (size_t size : {cells.cellPositions.size(), cells.cellRadii.size(), cells.cellHours.size(),
                        cells.cellFlags.size(), cells.cellStates.size()})
        EXPECT_EQ(size, 2u);
    EXPECT_EQ(cells.cellPositions[1][0], 4.0f);
    EXPECT_EQ(cells.cellPositions[1][1], 5.0f);
    EXPECT_EQ(cells.cellRadii[1], 7.0f);
    EXPECT_EQ(cells.cellHours[1], 12.5f);
    EXPECT_EQ(cells.cellFlags[1], 1);
    EXPECT_EQ(cells.cellStates[1], 2);
    EXPECT_EQ(cells.cellHours[0], 0.0f);
    clearCells(cells);
    EXPECT_EQ(cells.cellCount, 0);
    EXPECT_TRUE(cells.cellRadii.empty());
    EXPECT_EQ(appendCell(cells, 0, 0, 0, 1), 0);
}

// One tick per row, applied in order to one gate.
TEST(PaintingGate, GrowsWhileTheMouseStaysShrinksWhenItLeavesAndReanchorsAtZero)
{
    struct Tick {
        int mouseX, mouseY;
        int phase, anchorX, anchorY;
    };
    // Each row gives the mouse position and the gate expected after that tick. The distance is
    // compared with the phase left by the row before: at (102, 102) d^2 is 4 + 4 = 8 against 3^2 =
    // 9, so the phase grows to 4.
    const Tick ticks[] = {
        {100, 100, 1, 100, 100},                                                     // first tick: anchor at the mouse
        {100, 100, 2, 100, 100}, {100, 100, 3, 100, 100}, {102, 102, 4, 100, 100},   // d^2 = 8 <= 9: still near
        {110, 100, 3, 100, 100},                                                     // d^2 = 100 > 16: away
        {110, 100, 2, 100, 100}, {110, 100, 1, 100, 100}, {110, 100, 0, 100, 100},   // d^2 = 100 > 1
        {110, 100, 1, 110, 100},                                                     // new anchor where the mouse is
        {111, 100, 2, 110, 100},                                                     // d^2 = 1 = phase^2 counts as near
        {112, 100, 3, 110, 100},                                                     // d^2 = 4 = phase^2
    };
    // One gate serves the whole table, so reordering or removing a row changes what the later rows
    // should give.
    PaintingGate gate;
    for (const Tick& t : ticks) {
        advancePaintingGate(gate, t.mouseX, t.mouseY);
        EXPECT_EQ(gate.phase, t.phase) << "mouse " << t.mouseX << "," << t.mouseY;
        EXPECT_EQ(gate.anchorX, t.anchorX);
        EXPECT_EQ(gate.anchorY, t.anchorY);
    }
}

TEST(PaintingGate, FarApartPositionsDoNotOverflow)
{
    // Each axis differs by 2^32 - 1, so d^2 is about 3.7e19, too large even for an unsigned 64-bit
    // integer. A wrapped distance could pass for near and raise the phase to 6 instead of lowering
    // it to 4.
    PaintingGate gate{INT32_MIN, INT32_MIN, 5};
    advancePaintingGate(gate, INT32_MAX, INT32_MAX);
    EXPECT_EQ(gate.phase, 4);
    // The phase is already the largest 32-bit value: taking this mouse for near would push it past
    // the range, and squaring it needs 64 bits.
    PaintingGate wide{0, 0, INT32_MAX};
    advancePaintingGate(wide, 2000000000, 2000000000);   // d^2 = 8e18 > phase^2 = 4.6e18
    EXPECT_EQ(wide.phase, INT32_MAX - 1);
}

TEST(Pixels, MousePositionsRoundHalvesUpward)
{
    // The negative halves tell this rule from std::round, which goes away from zero: -2.5 gives -2
    // here, where std::round gives -3.
    const std::pair<double, int> cases[] = {{12.5, 13}, {12.49, 12}, {-0.5, 0}, {-0.51, -1}, {-2.5, -2}, {7.0, 7}};
    for (auto [coordinate, pixel] : cases)
        EXPECT_EQ(roundToPixel(coordinate), pixel) << coordinate;
}

TEST(Geometry, ScaleOfTheFourHundredByThreeHundredCase)
{
    // The scale grows in proportion to the zoom and falls with the square root of the count. From
    // this case to the 0.75 zoom with 3 cells: 1.772569 * 0.75 * sqrt(100 / 3) = 7.675448.
    EXPECT_NEAR(getViewScale(400, 300, 1.0f, 100), 1.772569f, 1e-6);
    EXPECT_NEAR(getViewScale(300, 400, 1.0f, 100), 1.772569f, 1e-6);   // the shorter side counts
    EXPECT_NEAR(getViewScale(400, 300, 0.75f, 3), 7.675448f, 1e-6);
    EXPECT_TRUE(std::isinf(getViewScale(400, 300, 1.0f, 0)));   // not needed: nothing to draw
}

TEST(Geometry, CircleRectangles)
{
    struct Case {
        int width, height;
        float zoom;
        int count;
        float x, y, radius;
        QRect expected;
    };
    // Offsets from the domain centre are scaled, added to the window centre and reduced by the
    // scaled radius; then the results are truncated. First row: 200 - 5 * 1.772569 = 191.14 gives
    // 191, and the width 17.73 gives 17. In the third row 200 + 0.71 - 8.86 = 191.85 gives 191,
    // while a half width of 200.5 would give 192.
    const Case cases[] = {
        {400, 300, 1.0f, 100, 203, 203, 5, QRect(191, 141, 17, 17)},      // domain centre
        {400, 300, 1.0f, 100, 0, 0, 5, QRect(-168, -218, 17, 17)},        // -168.69 truncates toward zero
        {401, 300, 1.0f, 100, 203.4f, 203, 5, QRect(191, 141, 17, 17)},   // W / 2 is 200, not 200.5
        {400, 400, 0.75f, 1, 210, 190, 7, QRect(200, -154, 248, 248)},
        {400, 300, 0.75f, 3, 203, 215, 5, QRect(161, 203, 76, 76)},   // y grows downward
    };
    // 29 boxes of 14 units span 406, which puts the domain centre at 203.
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    for (const Case& c : cases) {
        float s = getViewScale(c.width, c.height, c.zoom, c.count);
        EXPECT_EQ(getCircleRect(c.x, c.y, c.radius, s, c.width, c.height, boxes), c.expected)
            << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    }
}

TEST(Geometry, HugeScalesStayWithinPainterRange)
{
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    // At this scale the float coordinates lie far outside the int range, where a plain conversion
    // is undefined. They have to be limited first, and tightly enough that left plus width still
    // fits in an int.
    QRect r = getCircleRect(0, 0, 5, 1e30f, 400, 400, boxes);
    EXPECT_LT(r.left(), -1000000);
    EXPECT_GT(r.width(), 1000000);
    EXPECT_GT(r.right(), r.left());   // no wrap-around in the painter's integers
}

TEST(Brushes, PopulationListCells)
{
    struct Case {
        int type;
        float pressure;
        QColor expected;
    };
    const QColor blue(0, 0, 255), red(255, 0, 0), green(0, 255, 0);
    // DeltaCellA stays blue at both low and high pressure. The other types listed are red below
    // 400 and green from exactly 400 on, and a negative pressure counts as low.
    const Case cases[] = {
        {DeltaCellA, 0.0f, blue},         {DeltaCellA, 1000.0f, blue}, {StemCell, 399.9f, red},
        {StemCell, 400.0f, green},        {DeltaCellB, 10.0f, red},    {SubstrateCell, 500.0f, green},
        {DifferentiatedCell, -1.0f, red},
    };
    for (const Case& c : cases) {
        QColor brush = getAgentBrush(c.type, c.pressure);
        EXPECT_EQ(brush, c.expected) << "type " << c.type << " pressure " << c.pressure;
        EXPECT_EQ(brush.alpha(), 255);
    }
}

TEST(Brushes, CellsCollection)
{
    struct Case {
        float hours;
        int8_t flag;
        int32_t state;
        QColor expected;
    };
    // State 1 is decided first, then the flag or hours that aren't above zero, and only then the
    // shade of red: hours / 24 * 255, capped at 255. So 0.05 h gives 0.53, truncated to 0. NaN is
    // not above zero and must end up green, since it can't be converted to a colour value.
    const Case cases[] = {
        {12.0f, 0, 0, QColor(127, 0, 0)},   // 127.5 truncates
        {30.0f, 0, 0, QColor(255, 0, 0)},         {24.0f, 0, 0, QColor(255, 0, 0)},
        {0.05f, 0, 0, QColor(0, 0, 0)},   // a newborn is nearly black
        {0.0f, 0, 0, QColor(0, 255, 0)},          {-3.0f, 0, 0, QColor(0, 255, 0)},
        {12.0f, 1, 0, QColor(0, 255, 0)},   // flagged
        {12.0f, 0, 1, QColor(0, 0, 255)},   // state 1 wins
        {0.0f, 1, 1, QColor(0, 0, 255)},          {12.0f, 0, 2, QColor(127, 0, 0)},
        {std::nanf(""), 0, 0, QColor(0, 255, 0)},
    };
    // The flag is cast for the message because an int8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(getCellsBrush(c.hours, c.flag, c.state), c.expected)
            << "hours " << c.hours << " flag " << (int)c.flag << " state " << c.state;
}

TEST(Text, TimeInDaysAndHours)
{
    // Days are truncated and the remaining hours rounded, with no carry between them: 47.6 is 1
    // day and 23.6 hours, shown as 24 hours.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0 days, 0 hours"},      {50.0f, "2 days, 2 hours"},  {47.6f, "1 days, 24 hours"},
        {24.0f, "1 days, 0 hours"},     {23.4f, "0 days, 23 hours"}, {300.0f, "12 days, 12 hours"},
        {1500.0f, "62 days, 12 hours"},
    };
    // One side is a std::string, so the comparison is by content and not by pointer.
    for (auto [time, text] : cases)
        EXPECT_EQ(formatTimeText(time).toStdString(), text) << time;
}

TEST(Zoom, WheelStepsAndTitles)
{
    struct Case {
        float zoom;
        int delta;
        float expected;
        const char* title;
    };
    // A step multiplies the zoom by 1 + 0.002 * delta: 0.75 * 1.24 = 0.93 and 0.75 * 0.76 = 0.57.
    // A result that isn't positive is dropped and the old zoom stays.
    const Case cases[] = {
        {0.75f, 120, 0.93f, "[Zoom: 93 %]"}, {0.75f, -120, 0.57f, "[Zoom: 57 %]"}, {1.0f, 120, 1.24f, "[Zoom: 124 %]"},
        {1.0f, 240, 1.48f, "[Zoom: 148 %]"}, {1.0f, 0, 1.0f, "[Zoom: 100 %]"},     {1.0f, -240, 0.52f, "[Zoom: 52 %]"},
        {1.0f, -600, 1.0f, "[Zoom: 100 %]"},   // would reach 0: ignored
        {1.0f, -720, 1.0f, "[Zoom: 100 %]"},   // would turn negative: ignored
    };
    for (const Case& c : cases) {
        float zoom = getZoomAfterWheel(c.zoom, c.delta);
        EXPECT_FLOAT_EQ(zoom, c.expected) << c.zoom << " by " << c.delta;
        EXPECT_EQ(formatZoomTitle(zoom).toStdString(), c.title);
    }
}

TEST(Frames, IndexOfTheDueFrame)
{
    // A frame falls due each half hour of simulated time, and the quotient is truncated toward
    // zero: 8.6 / 0.5 = 17.2 gives 17, -0.6 / 0.5 = -1.2 gives -1. NaN and values beyond the int
    // range have fixed results because converting them directly is undefined.
    const std::pair<float, int> cases[] = {
        {0.0f, 0},          {0.49f, 0}, {0.5f, 1},   {8.6f, 17},
        {300.0f, 600},      {-0.3f, 0}, {-0.6f, -1}, {std::nanf(""), INT32_MIN},
        {1e20f, INT32_MAX},
    };
    for (auto [time, index] : cases)
        EXPECT_EQ(getFrameIndex(time), index) << time;
}

TEST(Frames, ImageFormatOfAFileName)
{
    // Only a dot in the last path component counts, so the folder out.d gives no format. A name
    // without an extension, or with nothing after its dot, falls back to PNG.
    const std::pair<const char*, const char*> cases[] = {
        {"test0.png", "png"},     {"picture", "PNG"},    {"frame.jpg", "jpg"}, {"a.tar.bmp", "bmp"},
        {"out.d/picture", "PNG"}, {"./frames/f", "PNG"}, {"ends.", "PNG"},
    };
    for (auto [name, format] : cases)
        EXPECT_EQ(getImageFormat(name).toStdString(), format) << name;
}

TEST_F(InScratchDir, SaveToFileWritesTheFormatOfTheName)
{
    Cells cells;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    // The window gets pointers, so the sources and the time are declared before it and outlive it.
    Window window(&cells, &boxes, &time);
    window.resize(60, 40);
    window.saveToFile("plain");
    window.saveToFile("picture.jpg");
    window.saveToFile("picture.bmp");
    window.saveToFile("missing-folder/picture.png");   // skipped silently
    EXPECT_TRUE(isPng("plain"));
    // A JPEG file starts with the bytes FF D8.
    EXPECT_EQ(readFile("picture.jpg").compare(0, 2, "\xff\xd8"), 0);
    EXPECT_EQ(readFile("picture.bmp").compare(0, 2, "BM"), 0);
    EXPECT_FALSE(fileExists("missing-folder/picture.png"));
    // The name has no extension, so the format is passed explicitly.
    QImage saved("plain", "PNG");
    EXPECT_EQ(saved.size(), QSize(60, 40));
}

TEST_F(InScratchDir, ConstructorsOnBothSources)
{
    AgentList<Agent> list;
    Cells cells;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    // Google Test allows one stdout capture at a time, so this one is collected before the next
    // begins. Only the list constructor is expected to print.
    testing::internal::CaptureStdout();
    Window onList(&list, &boxes, &time);
    std::string listOut = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    Window onCells(&cells, &boxes, &time);
    std::string cellsOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listOut, "Create Window\n");
    EXPECT_EQ(cellsOut, "");
    EXPECT_EQ(onList.zoomFactor(), 0.75f);
    EXPECT_EQ(onCells.zoomFactor(), 1.0f);
    for (Window* w : {&onList, &onCells}) {
        EXPECT_EQ(w->windowTitle().toStdString(), "[Zoom: use mouse wheel]");
        EXPECT_EQ(w->sizeHint(), QSize(400, 400));
        // Starting at -1 makes frame 0 due at time 0.
        EXPECT_EQ(w->lastFrameIndex(), -1);
        EXPECT_EQ(w->paintingGate().phase, 0);
        QTimer* timer = timerOf(*w);
        // ASSERT rather than EXPECT, since the lines below dereference the timer.
        ASSERT_NE(timer, nullptr);
        // As a child of the window, the timer is deleted with it.
        EXPECT_EQ(timer->parent(), w);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 50);
    }
}

TEST_F(InScratchDir, ClicksPauseAndResumeAndTheWheelZooms)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    Window window(&list, &boxes, &time);
    QTimer* timer = timerOf(window);

    press(window, 12.5, 7.4);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(window.windowTitle().toStdString(), "[Click to Resume]");
    press(window, 12.5, 7.4);
    EXPECT_TRUE(timer->isActive());
    // Resuming shows the current zoom, not the hint that the title held at the start.
    EXPECT_EQ(window.windowTitle().toStdString(), "[Zoom: 75 %]");

    wheel(window, 120);
    EXPECT_FLOAT_EQ(window.zoomFactor(), 0.93f);
    EXPECT_EQ(window.windowTitle().toStdString(), "[Zoom: 93 %]");
    press(window, 0, 0);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(window.windowTitle().toStdString(), "[Click to Resume]");
    wheel(window, -120);   // zooms while paused, and says so
    // Steps multiply, so one up and one down don't cancel: 0.93 * 0.76 = 0.7068, shown as 71 %.
    EXPECT_FLOAT_EQ(window.zoomFactor(), 0.7068f);
    EXPECT_EQ(window.windowTitle().toStdString(), "[Zoom: 71 %]");
    EXPECT_FALSE(timer->isActive());
    press(window, 0, 0);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(window.windowTitle().toStdString(), "[Zoom: 71 %]");
}

TEST_F(InScratchDir, PaintingGateFollowsPressesAndDrags)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    Window window(&list, &boxes, &time);
    // This press also stops the timer, which doesn't matter here because tick calls timeout
    // directly.
    press(window, 12.5, 7.4);   // rounds to (13, 7)
    tick(window);
    EXPECT_EQ(window.paintingGate().phase, 1);
    EXPECT_EQ(window.paintingGate().anchorX, 13);
    EXPECT_EQ(window.paintingGate().anchorY, 7);
    tick(window);
    tick(window);
    EXPECT_EQ(window.paintingGate().phase, 3);
    // d^2 = 400 is beyond even 3^2 = 9, so the phase falls by one each tick; the anchor moves to
    // the new position only on the tick after it reaches 0.
    drag(window, 33, 7);   // 20 pixels away
    for (int expected : {2, 1, 0}) {
        tick(window);
        EXPECT_EQ(window.paintingGate().phase, expected);
    }
    tick(window);
    EXPECT_EQ(window.paintingGate().phase, 1);
    EXPECT_EQ(window.paintingGate().anchorX, 33);
}

TEST_F(InScratchDir, FramesAreNumberedFromZeroAndCatchUpOnePerTick)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    addCell(list, &boxes, 203, 203, 203);
    float time = 0.0f;
    Window window(&list, &boxes, &time);
    window.resize(120, 100);

    tick(window);
    EXPECT_TRUE(isPng("test0.png"));
    EXPECT_EQ(window.lastFrameIndex(), 0);
    tick(window);
    // 0.4 / 0.5 truncates to 0, the index already written, so no file is due. The window sees the
    // new time through the pointer it was given.
    publishTime(&time, 0.4f);
    tick(window);
    EXPECT_FALSE(fileExists("test1.png"));
    EXPECT_EQ(window.lastFrameIndex(), 0);
    publishTime(&time, 0.5f);
    tick(window);
    EXPECT_TRUE(isPng("test1.png"));
    EXPECT_EQ(window.lastFrameIndex(), 1);

    // Jump to 2 h (index 4): three ticks catch up, each writing the file of
    // the current index; then nothing more is written.
    publishTime(&time, 2.0f);
    for (int expected : {2, 3, 4}) {
        // Removed before the tick, so finding the file afterwards proves that this tick wrote it.
        std::remove("test4.png");
        tick(window);
        EXPECT_TRUE(isPng("test4.png")) << expected;
        EXPECT_EQ(window.lastFrameIndex(), expected);
    }
    std::remove("test4.png");
    tick(window);
    EXPECT_FALSE(fileExists("test4.png"));
    EXPECT_EQ(window.lastFrameIndex(), 4);
    EXPECT_FALSE(fileExists("test2.png"));
    EXPECT_FALSE(fileExists("test3.png"));
    // The number in the name isn't padded with zeros.
    EXPECT_FALSE(fileExists("test000.png"));
}

namespace {

// Building a QColor from a QRgb ignores its alpha, so the result is opaque and compares equal to
// plain colours.
QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// Whether the rectangle holds a nearly black pixel (outline or text).
bool hasDarkPixel(const QImage& image, QRect area)
{
    // QRect::bottom() is top + height - 1, so the inclusive bounds cover the area exactly.
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++) {
            QColor c = pixel(image, x, y);
            // Pure red, green and blue circles don't count as dark, because each has one channel
            // at 255.
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

}   // namespace

TEST_F(InScratchDir, PaintedPopulationListShowsCirclesWhereTheCellsAre)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    // The pressures lie on either side of the 400 limit. Cells 12 units apart land 12 * 7.675 = 92
    // pixels apart, more than the 76-pixel circles, so none covers another's centre.
    addCell(list, &boxes, 203, 203, 203)->pressure = 10.0f;               // red, at the centre
    addCell(list, &boxes, 191, 203, 203)->pressure = 500.0f;              // green, to the left
    addCell(list, &boxes, 203, 215, 100, DeltaCellA)->pressure = 10.0f;   // blue, below
    float time = 50.0f;
    Window window(&list, &boxes, &time);
    window.resize(400, 300);   // zoom 0.75 and 3 cells: circles of 76 pixels

    QImage before = window.grab().toImage();
    EXPECT_NE(pixel(before, 199, 149), QColor(255, 0, 0));   // gated: nothing painted before a tick
    EXPECT_FALSE(hasDarkPixel(before, QRect(10, 6, 120, 16)));
    // A saved picture records the cells though the gate is still shut (a
    // short run can end before the view's first tick).
    window.saveDueFrame();
    EXPECT_EQ(window.paintingGate().phase, 0);
    QImage saved("test100.png", "PNG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(pixel(saved, 199, 149), QColor(255, 0, 0));

    // Raises the phase from 0 to 1, which lets the next grab show the cells and the text.
    tick(window);
    QImage image = window.grab().toImage();
    EXPECT_EQ(pixel(image, 199, 149), QColor(255, 0, 0));
    EXPECT_EQ(pixel(image, 107, 149), QColor(0, 255, 0));
    EXPECT_EQ(pixel(image, 199, 241), QColor(0, 0, 255));
    EXPECT_NE(pixel(image, 107, 241), QColor(0, 255, 0));       // nothing there
    // The circle's rectangle begins at y = 111, inside the strip of rows 109 to 112.
    EXPECT_TRUE(hasDarkPixel(image, QRect(161, 109, 76, 4)));   // the black outline on top
    EXPECT_TRUE(hasDarkPixel(image, QRect(10, 6, 120, 16)));    // the time text
}

TEST_F(InScratchDir, PaintedCellsCollectionUsesItsOwnBrushes)
{
    Cells cells;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    // The count matters: 100 cells at zoom 1 give the scale 1.772569 and so the 17-pixel circle
    // checked below.
    for (int k = 0; k < 100; k++)   // 100 cells, all at the centre but the last
        appendCell(cells, 203, 203, 0, 5, 12.0f);
    // At (0, 0) the last cell falls left of and above the picture, which leaves cell 98 as the
    // topmost one at the centre.
    cells.cellPositions[99] = {0, 0, 0};
    Window window(&cells, &boxes, &time);
    window.resize(400, 300);
    tick(window);
    QImage image = window.grab().toImage();
    EXPECT_EQ(pixel(image, 199, 149), QColor(127, 0, 0));   // inside (191, 141) .. (207, 157)
    EXPECT_NE(pixel(image, 189, 149), QColor(127, 0, 0));   // left of the circle
    // Changed directly in the collection, which the window reads again when it paints. Later cells
    // cover earlier ones, so this one alone turns the centre blue.
    cells.cellStates[98] = 1;                               // the last drawn at the centre
    tick(window);
    EXPECT_EQ(pixel(window.grab().toImage(), 199, 149), QColor(0, 0, 255));
}

// Knock-out keys of a 3-D view that has a queue: the press waits for the
// simulation's next step, which applies it, while the view's knock-out line
// shows it from the next frame on; after the run has ended, the press
// changes the switch at once and is logged.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>
#include <memory>

#include "gui/Overlay.h"
#include "gui/ViewInput.h"
#include "gui/WindowGL.h"
#include "io/KnockoutLog.h"
#include "tests/support/TestSupport.h"

// Fixture joining one set of switches, one queue and one 3-D window. No simulation runs here: the
// tests play its part by calling applyQueuedKnockouts or endKnockoutQueue themselves. The window
// is declared last so that it is destroyed before the objects whose addresses it was given.
class QueuedKeys : public testing::Test {
protected:
    void SetUp() override
    {
        // applyQueuedKnockouts is handed only the queue, so this pointer is its way to the
        // switches.
        queue.switches = &switches;
        window = std::make_unique<WindowGL>(&list, &boxes, &time);
        ViewedModel model;
        model.knockouts = &switches;
        window->setModel(model);
        window->setKnockoutQueue(&queue);
        window->resize(300, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), windowWaitMs));
    }

    // Calls the slot by name, so a renamed slot fails here at run time, not at compile time. A
    // failed ASSERT leaves only this helper; the test goes on.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "animate")); }

    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float time = 0;
    Knockouts switches;   // the simulation's
    KnockoutQueue queue;
    std::unique_ptr<WindowGL> window;
};

TEST_F(QueuedKeys, PressesWaitForTheNextStep)
{
    // The rows build on each other, since the switches keep their state. Key 4 walks through the
    // whole cycle: unaltered, WNT+, WNT-, then unaltered again, which drops WNT from the line. The
    // line has its own order, WNT and Notch first, whatever the knockout index.
    struct Case {
        Qt::Key key;
        int knockout;
        const char* line;   // after the step applied the press
    } cases[] = {
        {Qt::Key_4, 3, "Knockout:  WNT+"},
        {Qt::Key_5, 4, "Knockout:  WNT+ Notch+"},
        {Qt::Key_4, 3, "Knockout:  WNT- Notch+"},
        {Qt::Key_1, 0, "Knockout:  WNT- Notch+ EphrinB1/B2+"},
        {Qt::Key_2, 1, "Knockout:  WNT- Notch+ EphrinB1/B2+ EphB2+"},
        {Qt::Key_3, 2, "Knockout:  WNT- Notch+ EphrinB1/B2+ EphB2+ EphB3+"},
        {Qt::Key_4, 3, "Knockout:  Notch+ EphrinB1/B2+ EphB2+ EphB3+"},
    };
    long step = 100;
    for (const Case& c : cases) {
        std::string before = knockoutLine(readShownKnockoutFlags(switches, nullptr));
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(knockoutLine(readShownKnockoutFlags(switches, nullptr)), before)
            << c.line << ": applied before the step";
        tick();
        EXPECT_EQ(window->shownKnockoutLine(), c.line) << "the next frame shows the press";
        std::vector<KnockoutChange> applied = applyQueuedKnockouts(queue, step, 0.5f * (float)step);
        ASSERT_EQ(applied.size(), 1u) << c.line;
        EXPECT_EQ(applied[0].knockout, c.knockout) << c.line;
        EXPECT_EQ(applied[0].step, step) << c.line;
        EXPECT_EQ(knockoutLine(readShownKnockoutFlags(switches, nullptr)), c.line);
        // The press has now moved from the queue into the switch. Counting it in both would turn
        // WNT+ into WNT- in this frame.
        tick();
        EXPECT_EQ(window->shownKnockoutLine(), c.line);
        // A new step number for each press, 100, 107, 114 and so on, so a change stamped with an
        // earlier step is noticed.
        step += 7;
    }
}

TEST_F(QueuedKeys, ModeKeysAreNotQueued)
{
    QTest::keyClick(window.get(), Qt::Key_T);
    QTest::keyClick(window.get(), Qt::Key_W);
    EXPECT_TRUE(applyQueuedKnockouts(queue, 0, 0).empty());
    EXPECT_EQ(window->displayMode(), 1);
}

TEST_F(QueuedKeys, TwoPressesBeforeOneStepBothApplyInOrder)
{
    QTest::keyClick(window.get(), Qt::Key_5);
    QTest::keyClick(window.get(), Qt::Key_5);
    // The second press builds on the first, not on the switch as it stood when the key went down:
    // unaltered to forcedOn, then forcedOn to knockedOut.
    std::vector<KnockoutChange> applied = applyQueuedKnockouts(queue, 9, 190.0f);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].value, forcedOn);
    EXPECT_EQ(applied[1].value, knockedOut);
    EXPECT_EQ(switches[NotchKnockout], knockedOut);
    EXPECT_EQ(formatKnockoutChange(applied[1]), "step 9 time 190 NotchKnockout -1\n");
}

// Rows of the picture that hold the knock-out line, and how far to the right
// its ink reaches.
static int rightmostInk(const QImage& image, int top, int bottom)
{
    // Stays -1 when no pixel in rows top to bottom - 1 is darker than mid-grey.
    int right = -1;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < image.width(); x++)
            if (qGray(image.pixel(x, y)) < 128)
                right = std::max(right, x);
    return right;
}

TEST_F(QueuedKeys, AfterTheRunAKeyChangesTheSwitchAtOnceAndShowsInTheNextFrame)
{
    ScratchDir folder;
    std::string path = folder.file("knockouts.log");
    KnockoutLogFile log;
    std::string error;
    ASSERT_TRUE(openKnockoutLog(log, path, error)) << error;
    time = 300.0f;
    // From here on there is no step to stamp a change with, so later presses are logged with this
    // step and time.
    ASSERT_TRUE(endKnockoutQueue(queue, 2718, 300.0f, log, error)) << error;
    tick();
    QImage before = window->grabFrameBuffer(true);
    ASSERT_EQ(window->shownKnockoutLine(), "Knockout: ");

    QTest::keyClick(window.get(), Qt::Key_3);
    EXPECT_EQ(switches[EphB3Knockout], forcedOn) << "no step is left to wait for";
    EXPECT_EQ(readFile(path), knockoutLogHeader() + "step 2718 time 300 EphB3Knockout 1\n");
    tick();
    EXPECT_EQ(window->shownKnockoutLine(), "Knockout:  EphB3+");
    // The picture shows it: the line's ink reaches further to the right.
    QImage after = window->grabFrameBuffer(true);
    EXPECT_GT(rightmostInk(after, 38, 62), rightmostInk(before, 38, 62) + 60);

    QTest::keyClick(window.get(), Qt::Key_3);
    tick();
    EXPECT_EQ(switches[EphB3Knockout], knockedOut);
    EXPECT_EQ(window->shownKnockoutLine(), "Knockout:  EphB3-");
    EXPECT_EQ(splitLines(readFile(path)).back(), "step 2718 time 300 EphB3Knockout -1");
}

TEST_F(QueuedKeys, APressWaitingWhenTheRunEndsIsAppliedAtTheEnd)
{
    QTest::keyClick(window.get(), Qt::Key_4);
    tick();
    EXPECT_EQ(window->shownKnockoutLine(), "Knockout:  WNT+");
    // The frame already shows the press although the switch itself is untouched.
    EXPECT_EQ(switches[WNTKnockout], unaltered);
    // Never opened: ending the queue must succeed without a log file too.
    KnockoutLogFile none;
    std::string error;
    ASSERT_TRUE(endKnockoutQueue(queue, 12, 1.2f, none, error));
    EXPECT_EQ(switches[WNTKnockout], forcedOn);
    tick();
    // Same line as before the end: the waiting press was applied exactly once.
    EXPECT_EQ(window->shownKnockoutLine(), "Knockout:  WNT+");
}

// Knock-out keys of a 3-D view that has a queue: the press waits for the
// simulation's next step, which applies it; the view's knock-out line then
// shows the applied value.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "gui/Overlay.h"
#include "gui/ViewInput.h"
#include "gui/WindowGL.h"
#include "io/KnockoutLog.h"
#include "tests/support/TestSupport.h"

class QueuedKeys : public testing::Test {
protected:
    void SetUp() override
    {
        resetModelParameters();
        window = std::make_unique<WindowGL>(&list, &boxes, &time);
        window->setKnockoutQueue(&queue);
        window->resize(300, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { resetModelParameters(); }

    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float time = 0;
    KnockoutQueue queue;
    std::unique_ptr<WindowGL> window;
};

TEST_F(QueuedKeys, PressesWaitForTheNextStep)
{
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
        std::string before = knockoutLine(readKnockoutFlags());
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(knockoutLine(readKnockoutFlags()), before) << c.line << ": applied before the step";
        std::vector<KnockoutChange> applied = applyQueuedKnockouts(queue, step, 0.5f * (float)step);
        ASSERT_EQ(applied.size(), 1u) << c.line;
        EXPECT_EQ(applied[0].knockout, c.knockout) << c.line;
        EXPECT_EQ(applied[0].step, step) << c.line;
        EXPECT_EQ(knockoutLine(readKnockoutFlags()), c.line);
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
    std::vector<KnockoutChange> applied = applyQueuedKnockouts(queue, 9, 190.0f);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].value, forcedOn);
    EXPECT_EQ(applied[1].value, knockedOut);
    EXPECT_EQ(Agent::NotchKnockout, knockedOut);
    EXPECT_EQ(formatKnockoutChange(applied[1]), "step 9 time 190.000000 NotchKnockout -1\n");
}

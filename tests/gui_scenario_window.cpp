// Watching a scenario in the 2-D view: the scenario runs on a thread of its
// own while the window draws it and writes its frames; the window stays on
// the final state; closing it while the scenario still runs ends the
// process with the event loop's code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "gui/Window.h"
#include "tests/support/TestSupport.h"
#include "app/ScenarioWindow.h"

namespace {

class InScratchDir : public ::testing::Test {
protected:
    ScratchDir scratch;
    InFolder here{scratch.path};
};

Window* findShownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget))
            return window;
    return nullptr;
}

char programName[] = "gui_scenario_window";
char* arguments[] = {programName, nullptr};

}   // namespace

TEST_F(InScratchDir, ScenarioRunsOnItsOwnThreadAndTheWindowStaysOnTheFinalState)
{
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    float time = 0.0f;
    std::atomic<bool> done{false};
    std::thread::id scenarioThread;
    // Eight steps of a quarter hour: one cell drifts to the domain centre
    // while a second one is added half-way.
    auto scenario = [&] {
        scenarioThread = std::this_thread::get_id();
        for (int step = 1; step <= 8; step++) {
            {
                std::lock_guard guard(list.mutex);
                if (step == 1)
                    addCell(list, &boxes, 163, 203, 203);
                if (step == 4)
                    addCell(list, &boxes, 100, 100, 203, StemCell, 5.0f)->pressure = 1000.0f;
                Agent* drifting = list.agents[0];
                boxes.remove(drifting->position[0], drifting->position[1], drifting->position[2], drifting);
                drifting->position[0] += 5.0f;
                boxes.add(drifting->position[0], drifting->position[1], drifting->position[2], drifting);
                publishTime(&time, 0.25f * step);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        done = true;
    };

    // Once the scenario has ended, wait until the window has caught up with
    // the last frame (index 4 at 2 h), then take its picture and close it.
    bool sawTheEnd = false, openAfterTheEnd = false;
    QImage finalPicture;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Window* window = findShownWindow();
        if (!window || !done)
            return;
        if (!sawTheEnd) {
            sawTheEnd = true;
            openAfterTheEnd = window->isVisible();
        }
        if (window->lastFrameIndex() < 4)
            return;
        finalPicture = window->grab().toImage();
        watch.stop();   // the loop may still run a tick before it ends
        window->close();
    });
    watch.start();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QApplication::exit(9); });
    giveUp.start(20000);

    testing::internal::CaptureStdout();
    int code = runScenarioInWindow(1, arguments, &list, &boxes, &time, PlaneView(), scenario);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(done);
    EXPECT_TRUE(openAfterTheEnd);
    EXPECT_EQ(out, "Create Window\n");
    EXPECT_NE(scenarioThread, std::this_thread::get_id());
    EXPECT_TRUE(fileExists("test4.png"));
    EXPECT_FALSE(fileExists("test5.png"));
    EXPECT_EQ(findShownWindow(), nullptr);   // the window is gone with the call
    ASSERT_FALSE(finalPicture.isNull());
    // The drifting cell ended at the domain centre, which is the widget's.
    QColor centre(finalPicture.pixel(finalPicture.width() / 2, finalPicture.height() / 2));
    EXPECT_EQ(centre, QColor(255, 0, 0));
}

// Closing the window while the scenario runs leaves at once with the event
// loop's code, after flushing every open stream. The death test runs this
// body again in a new process, which finds the trace file's name in the
// environment.
TEST(ScenarioWindowDeathTest, LeavingWhileTheScenarioRunsFlushesAndExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* traceVariable = "SCENARIO_WINDOW_TRACE";
    std::unique_ptr<ScratchDir> scratch;
    if (!getenv(traceVariable)) {
        scratch = std::make_unique<ScratchDir>();
        setenv(traceVariable, scratch->file("trace").c_str(), 1);
    }
    std::string trace = getenv(traceVariable);
    auto leaveWhileRunning = [&] {
        AgentList<Agent> list;
        Boxes<Agent*> boxes(29, 29, 29, 14.0f);
        float time = 0.0f;
        FILE* file = std::fopen(trace.c_str(), "w");
        std::atomic<bool> started{false};
        auto scenario = [&] {
            std::fputs("still running", file);   // buffered: only a flush writes it
            started = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        QTimer leave;
        QObject::connect(&leave, &QTimer::timeout, [&] {
            if (started)
                QApplication::exit(3);
        });
        leave.start(20);
        runScenarioInWindow(1, arguments, &list, &boxes, &time, PlaneView(), scenario);
    };
    EXPECT_EXIT(leaveWhileRunning(), testing::ExitedWithCode(3), "");
    unsetenv(traceVariable);
    EXPECT_EQ(readFile(trace), "still running");
}

#include "app/ScenarioWindow.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "app/DisplayCheck.h"
#include "gui/Window.h"

int runScenarioInWindow(int argc, char** argv, AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                        const PlaneView& view, std::function<void()> scenario, DisplayProbe* probe)
{
    // A program that already has its application object (a test, say) runs
    // its event loop; otherwise one is made here.
    std::unique_ptr<QApplication> application;
    if (!QCoreApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
    if (probe)
        closeDisplayProbe(*probe);
    // Qt resets the locale from the environment; result files and the view's
    // text use the decimal point whatever the user's locale is.
    std::setlocale(LC_ALL, "C");

    auto window = std::make_unique<Window>(list, boxes, time);
    window->setFrameInterval(view.frameInterval);
    if (view.framed) {
        PlaneRegion region;
        region.left = view.left;
        region.right = view.right;
        region.bottom = view.bottom;
        region.top = view.top;
        window->frameRegion(region);
    }
    window->show();

    std::unique_ptr<QThread> thread(QThread::create(std::move(scenario)));
    // Once the scenario has ended: the last picture, and the window closes
    // when it is to close at the end or Ctrl-C has stopped the run (a Ctrl-C
    // after the end closes it too).
    auto closeWhenDone = [&view, &thread, window = window.get()] {
        bool stopped = view.stopRequest && view.stopRequest->load();
        if (!thread->isFinished() || !(view.closeAtEnd || stopped))
            return;
        window->saveDueFrame();
        QCoreApplication::exit(0);
    };
    QObject::connect(thread.get(), &QThread::finished, window.get(), closeWhenDone, Qt::QueuedConnection);
    // The signal comes just before the thread has finished: a timer looks
    // again, and notices a Ctrl-C.
    QTimer interrupts;
    if (view.stopRequest || view.closeAtEnd) {
        QObject::connect(&interrupts, &QTimer::timeout, window.get(), closeWhenDone);
        interrupts.start(100);
    }
    thread->start(QThread::InheritPriority);
    int code = QApplication::exec();
    // The window closed while the run goes on: the run stops between two
    // steps, as after Ctrl-C, and its result files are complete.
    if (thread->isRunning() && view.requestStop) {
        view.requestStop();
        thread->wait();
        return code;
    }
    // Without a way to stop it, a run that is still going ends with the
    // process: leave without running destructors under the scenario
    // thread's feet.
    if (thread->isRunning()) {
        std::fflush(nullptr);
        _exit(code);
    }
    thread->wait();
    return code;
}

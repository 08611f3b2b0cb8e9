#include "app/ScenarioWindow.h"

#include <QApplication>
#include <QThread>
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
    window->show();

    std::unique_ptr<QThread> thread(QThread::create(std::move(scenario)));
    thread->start(QThread::InheritPriority);
    int code = QApplication::exec();
    // A run that is still going ends with the process: leave without running
    // destructors under the scenario thread's feet.
    if (thread->isRunning()) {
        std::fflush(nullptr);
        _exit(code);
    }
    thread->wait();
    return code;
}

// The windowed application: the crypt grows on a worker thread while the 3-D
// view draws it live.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/ScenarioWindow.h"
#include "app/SimulationThread.h"
#include "gui/WindowGL.h"
#include "scenarios/crypt/CryptSimulation.h"
#include "io/FolderLock.h"
#include "io/KnockoutLog.h"
#include "io/ProgramGuard.h"
#include "tools/common/ScenarioCommand.h"

// The options are accepted for compatibility and change nothing.
static void readOptions(int argc, char** argv)
{
    int option;
    while ((option = getopt(argc, argv, "vse:")) != -1) {
        if (option == 'e')
            (void)std::atof(optarg);
    }
    for (int k = optind; k < argc; k++)
        (void)std::atof(argv[k]);
}

static int runApplication(int argc, char** argv)
{
    readOptions(argc, argv);
    // One run per folder: the results go to the working directory.
    FolderLock lock;
    std::string error;
    if (!lockFolder(".", lock, error)) {
        std::fprintf(stderr, "tissue-gui: %s\n", error.c_str());
        return 1;
    }
    std::setlocale(LC_ALL, "C");
    QApplication application(argc, argv);
    // Qt resets the locale from the environment; result files and the view's
    // text use the decimal point whatever the user's locale is.
    std::setlocale(LC_ALL, "C");
    // One full crypt run in the writing mode, with progress output.
    auto* crypt = new CryptSimulation();
    crypt->verbose = true;

    // Knock-out keys wait here until the simulation's next step applies
    // and logs them.
    auto* knockouts = new KnockoutQueue();
    knockouts->switches = &crypt->knockouts;
    auto* window = new WindowGL(crypt->list, crypt->boxes, crypt->time);
    window->setModel(viewedModel(*crypt));
    window->setKnockoutQueue(knockouts);
    window->show();

    auto* thread = new MyThread(crypt, knockouts);
    thread->start(QThread::InheritPriority);
    int code = application.exec();
    // A run that is still going ends with the process: leave without running
    // static destructors under the simulation thread's feet.
    if (thread->isRunning()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}

// tissue-gui monolayer|cylinder [options]: the 2-D scenarios in the 2-D
// view, with the options of tissue-run's commands.
static int runScenarioCommand(int argc, char** argv)
{
    const ScenarioProgram program = {
        "tissue-gui", [argc, argv](AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time,
                                   std::function<void()> scenario) {
            return runScenarioInWindow(argc, argv, list, boxes, time, std::move(scenario));
        }};
    std::string name = argv[1];
    return name == "monolayer" ? runMonolayerCommand(argc, argv, program) : runCylinderCommand(argc, argv, program);
}

int main(int argc, char** argv)
{
    return runGuarded("tissue-gui", [&] {
        std::string first = argc > 1 ? argv[1] : "";
        if (first == "monolayer" || first == "cylinder")
            return runScenarioCommand(argc, argv);
        return runApplication(argc, argv);
    });
}

// The windowed application: the crypt grows on a worker thread while the 3-D
// view draws it live.
#include <GL/freeglut.h>
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/SimulationThread.h"
#include "gui/WindowGL.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "io/KnockoutLog.h"
#include "io/ProgramGuard.h"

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

int main(int argc, char** argv)
{
    prepareProcess();
    readOptions(argc, argv);
    std::setlocale(LC_ALL, "C");
    QApplication application(argc, argv);
    // Qt resets the locale from the environment; result files and the view's
    // text use the decimal point whatever the user's locale is.
    std::setlocale(LC_ALL, "C");
    qsrand(0);
    // freeglut's sphere and cube need it, even without a GLUT window.
    glutInit(&argc, argv);

    auto* list = new AgentList<Agent>();
    auto* boxes = new Boxes<Agent*>(29, 29, 29, 14.0f);
    float time = 0.0f;

    // Knock-out keys wait here until the simulation's next step applies
    // and logs them.
    auto* knockouts = new KnockoutQueue();
    auto* window = new WindowGL(list, boxes, &time);
    window->setKnockoutQueue(knockouts);
    window->show();

    auto* thread = new MyThread(list, boxes, &time, knockouts);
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

#include "gui/WindowGL.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdio>
#include <mutex>

#include "gui/CellColoring.h"
#include "gui/DisplayMode.h"
#include "gui/FrameExport.h"
#include "gui/ImageFile.h"
#include "gui/Overlay.h"
#include "gui/RunControl.h"
#include "gui/ViewInput.h"

static const char* const windowTitleText = "Overpainting a Scene";

WindowGL::WindowGL(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, QWidget* parent)
    : QGLWidget(),
      timer(),
      zoom(0.0f),
      list(list),
      boxes(boxes),
      time(time),
      frameCount(0),
      mode(PressureMode),
      component(0)
{
    (void)parent;
    view.camera = defaultCamera(*boxes);
    timer.setSingleShot(false);
    connect(&timer, SIGNAL(timeout()), this, SLOT(animate()));
    timer.start(25);

    setAutoFillBackground(false);
    setMinimumSize(200, 200);
    resize(800, 800);
    setWindowTitle(tr(windowTitleText));
    // Optional: without the file the platform's default icon stays.
    setWindowIcon(QIcon("animal_cell.jpg"));
}

void WindowGL::initializeGL()
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    meshes = buildSceneMeshes(boxes->boxLength);
}

void WindowGL::resizeGL(int width, int height) { setSceneProjection(view.camera, *boxes, width, height); }

void WindowGL::paintGL()
{
    makeCurrent();
    // A repaint that the window system asks for (an expose, a resize) takes
    // its own copy; a tick has taken it already.
    if (!snapshotTaken)
        takeSnapshot(*list, boxes, time, model, snapshot);
    snapshotTaken = false;
    view.mode = mode;
    view.component = component;
    view.coloring = readColoringParameters(snapshot);
    // The switches as the keys have set them, even while the simulation has
    // yet to apply a press at its next step.
    shownKnockouts = knockoutLine(readShownKnockoutFlags(switches(), knockouts));
    controlsChanged = false;
    paints++;

    drawScene(snapshot, *boxes, view, meshes, width(), height());
    paintOverlayOnWindow();
}

// The text and the legend are painted over the picture with Qt's OpenGL
// paint engine. Ending the painter would show the picture before the
// widget does: the buffer swap is held back meanwhile.
void WindowGL::paintOverlayOnWindow()
{
    OverlayContent content;
    content.title = titleLine(mode, component);
    content.knockouts = shownKnockouts;
    content.time = timeLine(snapshot.time);
    if (showLegend)
        content.legend = legendFor(mode, component, view.coloring);
    bool swaps = autoBufferSwap();
    setAutoBufferSwap(false);
    {
        QPainter painter(this);
        paintOverlay(painter, content, width(), height());
    }
    setAutoBufferSwap(swaps);
    makeCurrent();
}

// Whether the picture would look different now: a new time or population,
// other switches, or a key, the mouse or the wheel since the last frame. If
// so the copy just taken becomes the one the next frame draws.
bool WindowGL::takeOutdatedSnapshot()
{
    takeSnapshot(*list, boxes, time, model, latest);
    bool outdated = controlsChanged || !sameSnapshot(latest, snapshot) ||
                    readColoringParameters(latest).wntKnockout != view.coloring.wntKnockout ||
                    knockoutLine(readShownKnockoutFlags(switches(), knockouts)) != shownKnockouts;
    if (outdated) {
        std::swap(snapshot, latest);
        snapshotTaken = true;
    }
    return outdated;
}

void WindowGL::saveDueFrame() { animate(); }

void WindowGL::animate()
{
    showRunState();
    // An unchanged picture is not drawn again (resizes and exposes repaint
    // by themselves), so an idle window costs next to nothing.
    bool painted = takeOutdatedSnapshot();
    if (painted)
        updateGL();
    // Named by the time of the population drawn, which the simulation may
    // have left behind since it was copied.
    int32_t n = frameIndex(snapshot.time, frameInterval);
    if (frameCount >= n)
        return;
    // Every frame written is drawn on its own tick.
    if (!painted)
        updateGL();
    // A frame that cannot be saved is skipped: the count still advances.
    std::string name = frameFileName(n);
    std::string ignored;
    (void)saveImageReplacing(grabFrameBuffer(true), name, imageFormatOf(name), ignored);
    frameCount++;
    if (control)
        reportFramesSaved(*control, frameCount);
}

void WindowGL::setModel(const ViewedModel& viewed)
{
    model = viewed;
    controlsChanged = true;
}

void WindowGL::setRunControl(RunControl* runControl)
{
    control = runControl;
    showRunState();
}

void WindowGL::setDisplayMode(uint8_t displayMode)
{
    mode = displayMode;
    controlsChanged = true;
}

void WindowGL::setTurningCentre(float x, float y, float z)
{
    view.camera.centre = QVector3D(x, y, z);
    controlsChanged = true;
}

// The title names a paused run and the pace.
void WindowGL::showRunState()
{
    if (!control)
        return;
    RunState state = readRunState(*control);
    std::string text;
    if (state.paused)
        text = " [paused: Space resumes, S steps]";
    else if (state.pace > 0) {
        char pace[64];
        std::snprintf(pace, sizeof pace, " [%g h/s]", state.pace);
        text = pace;
    }
    if (text == shownRunState)
        return;
    shownRunState = text;
    setWindowTitle(tr(windowTitleText) + QString::fromStdString(text));
}

int WindowGL::currentStateCount()
{
    std::lock_guard guard(list->mutex);
    return list->state ? list->stateCount : 0;
}

void WindowGL::runCommand(int command)
{
    switch (command) {
    case PauseCommand:
        if (control)
            togglePause(*control);
        break;
    case FasterCommand:
        if (control)
            doublePace(*control);
        break;
    case SlowerCommand:
        if (control)
            halvePace(*control);
        break;
    case StepCommand:
        if (control)
            stepHalfHour(*control);
        break;
    case LegendCommand:
        showLegend = !showLegend;
        controlsChanged = true;
        break;
    case ResetViewCommand:
        resetCamera(view.camera);
        zoom = 0.0f;
        controlsChanged = true;
        break;
    default:
        break;
    }
    showRunState();
}

void WindowGL::keyPressEvent(QKeyEvent* event)
{
    if (isCloseKey(event->key(), (int)event->modifiers())) {
        close();
        return;
    }
    KeyAction action = keyAction(event->key());
    if (action.knockout >= 0)
        pressKnockoutKey(switches(), action.knockout, knockouts);
    if (action.mode == NotchMode)
        component = nextComponent(component, currentStateCount());
    if (action.mode >= 0)
        mode = (uint8_t)action.mode;
    if (action.command != NoCommand)
        runCommand(action.command);
    if (action.knockout >= 0 || action.mode >= 0)
        controlsChanged = true;
    else if (action.command == NoCommand)
        QGLWidget::keyPressEvent(event);
}

void WindowGL::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        dragging = event->button();
        lastMouse = event->localPos();
    }
}

void WindowGL::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging == Qt::NoButton)
        return;
    QPointF at = event->localPos();
    if (dragging == Qt::LeftButton)
        turnByDrag(view.camera, lastMouse, at, width(), height());
    else
        moveByDrag(view.camera, *boxes, lastMouse, at, width(), height());
    lastMouse = at;
    controlsChanged = true;
}

void WindowGL::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == dragging)
        dragging = Qt::NoButton;
}

void WindowGL::wheelEvent(QWheelEvent* event)
{
    zoom += wheelNotches(event->angleDelta().y());
    view.camera.zoom = zoom;
    controlsChanged = true;
    std::fprintf(stderr, "zoom = %e\n", (double)zoom);
}

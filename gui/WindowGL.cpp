#include "gui/WindowGL.h"

#include <GL/freeglut.h>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QWheelEvent>
#include <cstdio>
#include <mutex>

#include "gui/CellColoring.h"
#include "gui/DisplayMode.h"
#include "gui/FrameExport.h"
#include "gui/ImageFile.h"
#include "gui/Overlay.h"
#include "gui/ViewInput.h"

WindowGL::WindowGL(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, QWidget* parent)
    : QGLWidget(), timer(), zoom(0.0f), list(list), boxes(boxes), time(time), frameCount(0), mode(PressureMode),
      component(0)
{
    (void)parent;
    timer.setSingleShot(false);
    connect(&timer, SIGNAL(timeout()), this, SLOT(animate()));
    timer.start(25);

    setAutoFillBackground(false);
    setMinimumSize(200, 200);
    resize(800, 800);
    setWindowTitle(tr("Overpainting a Scene"));
    // Optional: without the file the platform's default icon stays.
    setWindowIcon(QIcon("animal_cell.jpg"));
}

void WindowGL::initializeGL()
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);  // the text overlay is drawn in it

    // A positional light over the middle of the domain's x-y extent.
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat position[] = {boxes->X * boxes->boxLength * 0.5f, boxes->Y * boxes->boxLength * 0.5f, 100.0f,
                                1.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // Spheres are the unit mesh scaled by the radius; rescaling keeps their
    // normals unit length, so the lighting equals that of a sphere of that
    // radius tessellated directly.
    glEnable(GL_RESCALE_NORMAL);

    sphereList = glGenLists(2);
    cubeList = sphereList + 1;
    glNewList(sphereList, GL_COMPILE);
    glutSolidSphere(1.0, 15, 15);
    glEndList();
    glNewList(cubeList, GL_COMPILE);
    glutSolidCube(boxes->boxLength);
    glEndList();
}

void WindowGL::resizeGL(int width, int height)
{
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    // The whole domain fills the viewport; z = 0 is nearest.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, boxes->X * boxes->boxLength, 0, boxes->Y * boxes->boxLength, 0, -(boxes->Z * boxes->boxLength));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void WindowGL::paintGL()
{
    makeCurrent();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A repaint that the window system asks for (an expose, a resize) takes
    // its own copy; a tick has taken it already.
    if (!snapshotTaken)
        takeSnapshot(*list, boxes, time, model, snapshot);
    snapshotTaken = false;
    coloring = readColoringParameters(snapshot);
    // The switches as the keys have set them, even while the simulation has
    // yet to apply a press at its next step.
    shownKnockouts = knockoutLine(readShownKnockoutFlags(switches(), knockouts));
    controlsChanged = false;
    paints++;

    if (mode == GridMode)
        drawGrid();
    else
        drawCells();
    drawText();
}

void WindowGL::drawCells()
{
    double bound = cutAwayBound(*boxes);
    for (size_t i = 0; i < snapshot.cells.size(); i++) {
        const CellView& cell = snapshot.cells[i];
        if (isCutAway(cell, bound))
            continue;
        glPushMatrix();
        RgbColor color = cellColor(snapshot, i, mode, component, coloring);
        const GLfloat diffuse[] = {color.red, color.green, color.blue, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glTranslatef(cell.position[0], cell.position[1], cell.position[2]);
        glScalef(cell.radius, cell.radius, cell.radius);
        glCallList(sphereList);
        glPopMatrix();
    }
}

// Translucent red boxes whose opacity is the box's value; without per-box
// values there is nothing to show.
void WindowGL::drawGrid()
{
    if (snapshot.values.empty())
        return;
    const int X = boxes->X, Y = boxes->Y, Z = boxes->Z;
    const double edge = boxes->boxLength;
    for (int i = 0; i < X; i++)
        for (int j = 0; j < Y; j++)
            for (int k = 0; k < Z; k++) {
                glPushMatrix();
                glTranslatef((float)((i + 0.5) * edge), (float)((j + 0.5) * edge), (float)((k - 0.5) * edge));
                const GLfloat diffuse[] = {1.0f, 0.0f, 0.0f, (float)snapshot.values[((size_t)i * Y + j) * Z + k]};
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
                glCallList(cubeList);
                glPopMatrix();
            }
}

void WindowGL::drawText()
{
    QFont font = overlayFont();
    renderText(titlePosition.x, titlePosition.y, QString::fromStdString(titleLine(mode, component)), font);
    renderText(knockoutPosition.x, knockoutPosition.y, QString::fromStdString(shownKnockouts), font);
    renderText(timePosition.x, timePosition.y, QString::fromStdString(timeLine(snapshot.time)), font);
}

// Whether the picture would look different now: a new time or population,
// other switches, or a key or the wheel since the last frame. If so the copy
// just taken becomes the one the next frame draws.
bool WindowGL::takeOutdatedSnapshot()
{
    takeSnapshot(*list, boxes, time, model, latest);
    bool outdated = controlsChanged || !sameSnapshot(latest, snapshot) ||
                    readColoringParameters(latest).wntKnockout != coloring.wntKnockout ||
                    knockoutLine(readShownKnockoutFlags(switches(), knockouts)) != shownKnockouts;
    if (outdated) {
        std::swap(snapshot, latest);
        snapshotTaken = true;
    }
    return outdated;
}

void WindowGL::animate()
{
    // An unchanged picture is not drawn again (resizes and exposes repaint
    // by themselves), so an idle window costs next to nothing.
    bool painted = takeOutdatedSnapshot();
    if (painted)
        updateGL();
    int32_t n = frameIndex(readTime(time));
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
}

void WindowGL::setModel(const ViewedModel& viewed)
{
    model = viewed;
    controlsChanged = true;
}

int WindowGL::currentStateCount()
{
    std::lock_guard guard(list->mutex);
    return list->state ? list->stateCount : 0;
}

void WindowGL::keyPressEvent(QKeyEvent* event)
{
    KeyAction action = keyAction(event->key());
    if (action.knockout >= 0)
        pressKnockoutKey(switches(), action.knockout, knockouts);
    if (action.mode == NotchMode)
        component = nextComponent(component, currentStateCount());
    if (action.mode >= 0)
        mode = (uint8_t)action.mode;
    if (action.knockout >= 0 || action.mode >= 0)
        controlsChanged = true;
    else
        QGLWidget::keyPressEvent(event);
}

void WindowGL::wheelEvent(QWheelEvent* event)
{
    zoom += wheelNotches(event->angleDelta().y());
    controlsChanged = true;
    std::fprintf(stderr, "zoom = %e\n", (double)zoom);
}

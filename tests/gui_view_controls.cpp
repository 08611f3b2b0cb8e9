// What the 3-D view adds to watching a run: the mouse turns, moves and
// zooms the tissue (and R puts it back), the cut-away turns with it, a
// legend explains the colours (L hides it), and Space, +, - and S pace,
// pause and step the simulation through a RunControl. The view's sphere is
// freeglut's. Real events on a real window under a virtual display.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "gui/CellColoring.h"
#include "gui/DisplayMode.h"
#include "gui/FrameExport.h"
#include "gui/Legend.h"
#include "gui/Overlay.h"
#include "gui/RunControl.h"
#include "gui/SceneDrawing.h"
#include "gui/ShapeMeshes.h"
#include "gui/ViewCamera.h"
#include "gui/ViewInput.h"
#include "gui/WindowGL.h"
#include "tests/support/TestSupport.h"

namespace {

// A view on its own population, 406 x 406 pixels: one pixel per unit of the
// 29 x 14.0 domain.
class Controls : public testing::Test {
protected:
    static constexpr int side = 406;

    void SetUp() override
    {
        boxes = std::make_unique<Boxes<Agent*>>(29, 29, 29, 14.0f);
        window = std::make_unique<WindowGL>(&list, boxes.get(), &time);
        window->resize(side, side);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), windowWaitMs));
    }

    QImage render()
    {
        window->updateGL();
        return window->grabFrameBuffer(true);
    }

    Agent* cellAt(float x, float y, float z, int type, float radius = 8.0f)
    {
        return addCell(list, boxes.get(), x, y, z, type, radius);
    }

    // A drag with `button` from `from` to `to` in steps, as a hand makes it.
    void drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(window.get(), button, Qt::NoModifier, from);
        const int steps = 8;
        for (int k = 1; k <= steps; k++) {
            QPoint at = from + (to - from) * k / steps;
            QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, button, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &move);
        }
        QTest::mouseRelease(window.get(), button, Qt::NoModifier, to);
    }

    void wheel(int delta)
    {
        QPointF at(200, 200);
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(0, 0), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        testing::internal::CaptureStderr();
        QCoreApplication::sendEvent(window.get(), &event);
        testing::internal::GetCapturedStderr();
    }

    AgentList<Agent> list;
    std::unique_ptr<Boxes<Agent*>> boxes;
    float time = 0.0f;
    std::unique_ptr<WindowGL> window;
};

// The pixel over the domain point (x, y) of the default view: x to the
// right, y upwards.
QColor pixelAt(const QImage& image, float x, float y)
{
    return QColor(image.pixel((int)x, image.height() - 1 - (int)y));
}

bool isWhite(QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }

// The middle of the non-white pixels of rows [y0, y1), columns [x0, x1).
QPointF inkCentre(const QImage& image, int x0, int x1, int y0, int y1)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (!isWhite(QColor(image.pixel(x, y)))) {
                sx += x;
                sy += y;
                n++;
            }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

int inkCount(const QImage& image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++)
            if (!isWhite(QColor(image.pixel(x, y))))
                n++;
    return n;
}

// The picture below the text lines, where the cells are.
const QRect cellsArea(0, 80, 406, 200);

}   // namespace

// ---------------------------------------------------------------- the keys

TEST(ViewInput, CommandKeys)
{
    struct Case {
        int key;
        int command;
    } cases[] = {
        {Qt::Key_Space, PauseCommand},  {Qt::Key_Plus, FasterCommand}, {Qt::Key_Equal, FasterCommand},
        {Qt::Key_Minus, SlowerCommand}, {Qt::Key_S, StepCommand},      {Qt::Key_L, LegendCommand},
        {Qt::Key_R, ResetViewCommand},  {Qt::Key_T, NoCommand},        {Qt::Key_1, NoCommand},
        {Qt::Key_A, NoCommand},         {Qt::Key_Escape, NoCommand},
    };
    for (const Case& c : cases) {
        KeyAction action = keyAction(c.key);
        EXPECT_EQ(action.command, c.command) << "key " << c.key;
        if (c.command != NoCommand) {
            EXPECT_EQ(action.mode, -1) << "key " << c.key;
            EXPECT_EQ(action.knockout, -1) << "key " << c.key;
        }
    }
}

// ---------------------------------------------------------------- the sphere

// The view draws its own mesh where the design drew glutSolidSphere: the
// pictures of the two, lit and large, are alike pixel for pixel.
TEST_F(Controls, SphereMeshDrawsAsFreeglutsSphere)
{
    window->makeCurrent();
    auto picture = [this](bool freeglut) {
        SceneView view;
        view.camera = defaultCamera(*boxes);
        Snapshot empty;
        SceneMeshes none;
        drawScene(empty, *boxes, view, none, side, side);   // the state and lighting of a frame
        const GLfloat diffuse[] = {0.0f, 0.8f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glPushMatrix();
        glTranslatef(203, 203, 300);
        glScalef(150, 150, 150);
        if (freeglut)
            glutSolidSphere(1.0, 15, 15);
        else
            drawMesh(sphereMesh(1.0f, 15, 15));
        glPopMatrix();
        glFinish();
        QImage image(side, side, QImage::Format_RGBA8888);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image;
    };
    QImage ours = picture(false), theirs = picture(true);
    int differing = 0, drawn = 0;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            if (ours.pixel(x, y) != theirs.pixel(x, y))
                differing++;
            if (!isWhite(QColor(theirs.pixel(x, y))))
                drawn++;
        }
    EXPECT_GT(drawn, 50000);   // a disc of radius 150
    EXPECT_EQ(differing, 0);
}

// A frame of overlapping cells, some turned, is the picture of drawing each
// cell's freeglut sphere in turn with nothing culled: leaving out the faces
// turned away changes no pixel.
TEST_F(Controls, CellsDrawAsTheirFreeglutSpheresWhicheverWayTurned)
{
    QTest::keyClick(window.get(), Qt::Key_T);
    struct Cell {
        float x, y, z, radius;
        int type;
    } cells[] = {{150, 200, 300, 30, StemCell},       {180, 210, 280, 25, DifferentiatedCell},
                 {170, 180, 330, 40, DeltaCellA},     {260, 150, 250, 20, Progenitor},
                 {250, 160, 240, 12, NicheDeltaCell}, {100, 300, 210, 50, DeltaProgenitor}};
    for (const Cell& c : cells)
        cellAt(c.x, c.y, c.z, c.type, c.radius)->contacts = 0;
    Snapshot snapshot;
    takeSnapshot(list, boxes.get(), &time, ViewedModel(), snapshot);
    for (float angle : {0.0f, 40.0f, 150.0f}) {
        SCOPED_TRACE(angle);
        SceneView view;
        view.mode = CellTypesMode;
        view.camera = defaultCamera(*boxes);
        view.camera.rotation = QQuaternion::fromAxisAndAngle(QVector3D(1, 1, 0).normalized(), angle);
        window->makeCurrent();
        SceneMeshes meshes = buildSceneMeshes(boxes->boxLength);
        auto read = [] {
            glFinish();
            QImage image(side, side, QImage::Format_RGBA8888);
            glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
            return image;
        };
        drawScene(snapshot, *boxes, view, meshes, side, side);
        QImage ours = read();
        Snapshot empty;
        drawScene(empty, *boxes, view, meshes, side, side);   // the same state, nothing drawn
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMultMatrixf(cameraMatrix(view.camera).constData());
        for (const Cell& c : cells) {
            RgbColor color = cellTypeColor(c.type);
            const GLfloat diffuse[] = {color.red, color.green, color.blue, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
            glPushMatrix();
            glTranslatef(c.x, c.y, c.z);
            glScalef(c.radius, c.radius, c.radius);
            glutSolidSphere(1.0, 15, 15);
            glPopMatrix();
        }
        QImage theirs = read();
        glDeleteLists(meshes.sphere, 2);
        int differing = 0;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++)
                if (ours.pixel(x, y) != theirs.pixel(x, y))
                    differing++;
        EXPECT_EQ(differing, 0);
        EXPECT_NE(ours, QImage(side, side, QImage::Format_RGBA8888)) << "something is drawn";
    }
}

TEST(ShapeMeshes, SphereHasPolesRingsAndClosedStrips)
{
    Mesh sphere = sphereMesh(2.0f, 15, 15);
    ASSERT_EQ(sphere.vertices.size(), (size_t)(2 + 14 * 15) * 3);
    EXPECT_EQ(sphere.stripLength, 32);
    EXPECT_EQ(sphere.indices.size(), (size_t)15 * 32);
    for (size_t v = 0; v < sphere.vertices.size(); v += 3) {
        double r = std::sqrt((double)sphere.vertices[v] * sphere.vertices[v] +
                             (double)sphere.vertices[v + 1] * sphere.vertices[v + 1] +
                             (double)sphere.vertices[v + 2] * sphere.vertices[v + 2]);
        EXPECT_NEAR(r, 2.0, 1e-5);
        EXPECT_NEAR(sphere.normals[v] * 2.0f, sphere.vertices[v], 1e-6);
    }
    Mesh cube = cubeMesh(14.0f);
    EXPECT_EQ(cube.indices.size(), (size_t)36);
    for (float c : cube.vertices)
        EXPECT_EQ(std::fabs(c), 7.0f);
}

// ---------------------------------------------------------------- the camera

TEST(ViewCamera, DefaultViewIsTheWholeDomain)
{
    Boxes<Agent*> grid(29, 29, 29, 14.0f);
    ViewCamera camera = defaultCamera(grid);
    EXPECT_TRUE(isDefaultView(camera));
    ViewBox box = viewBox(camera, grid, 800, 800);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 406);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(box.top, 406);
    EXPECT_EQ(box.nearPlane, 0);
    EXPECT_EQ(box.farPlane, -406);
    float p[3] = {10, 20, 202.9f};
    EXPECT_EQ(viewDepth(camera, p), (double)202.9f);
}

TEST(ViewCamera, TurnedCameraSeesEveryCornerAndMeasuresDepthAlongItsView)
{
    Boxes<Agent*> grid(29, 29, 29, 14.0f);
    ViewCamera camera = defaultCamera(grid);
    camera.centre = QVector3D(203, 105, 203);
    // Half a turn about the y axis: what was far is near.
    camera.rotation = QQuaternion::fromAxisAndAngle(0, 1, 0, 180);
    float far[3] = {203, 105, 300}, near[3] = {203, 105, 100};
    EXPECT_NEAR(viewDepth(camera, far), 106, 1e-3);
    EXPECT_NEAR(viewDepth(camera, near), 306, 1e-3);
    ViewBox box = viewBox(camera, grid, 800, 800);
    QMatrix4x4 m = cameraMatrix(camera);
    for (float x : {0.0f, 406.0f})
        for (float y : {0.0f, 406.0f})
            for (float z : {0.0f, 406.0f}) {
                float depth = m.map(QVector3D(x, y, z)).z();
                EXPECT_GE(depth, -box.nearPlane - 1e-3);
                EXPECT_LE(depth, -box.farPlane + 1e-3);
            }
}

TEST(ViewCamera, ZoomIsBounded)
{
    EXPECT_EQ(zoomFactor(0), 1.0);
    EXPECT_NEAR(zoomFactor(1), 1.2, 1e-12);
    EXPECT_NEAR(zoomFactor(-2), 1 / 1.44, 1e-12);
    EXPECT_EQ(zoomFactor(1000), zoomFactor(mostZoomNotches));
    EXPECT_EQ(zoomFactor(-1000), zoomFactor(-mostZoomNotches));
}

TEST_F(Controls, LeftDragTurnsTheTissueAndRPutsItBack)
{
    QTest::keyClick(window.get(), Qt::Key_L);   // the legend would be in the measurements
    // A cell in front of the centre and one beside it, at the same depth.
    cellAt(203, 203, 150, DifferentiatedCell)->contacts = 0;
    cellAt(300, 203, 203, StemCell)->contacts = 0;
    QImage before = render();
    QPointF beside = inkCentre(before, 250, 406, 150, 260);
    ASSERT_NEAR(beside.x(), 300, 2);
    // Dragging to the left across the middle spins the tissue about the
    // vertical through the centre like a globe: the front goes left, the
    // right side comes forward and towards the middle of the picture.
    drag(Qt::LeftButton, QPoint(260, 203), QPoint(146, 203));
    const ViewCamera& camera = window->camera();
    float angle;
    QVector3D axis;
    camera.rotation.getAxisAndAngle(&axis, &angle);
    ASSERT_GT(angle, 10.0f);
    EXPECT_NEAR(std::fabs(axis.y()), 1.0f, 1e-3) << "a horizontal drag turns about the vertical";
    float right[3] = {300, 203, 203};
    EXPECT_LT(viewDepth(camera, right), 203) << "the right side comes forward";
    QImage turned = render();
    QPointF moved = inkCentre(turned, 203, 406, 150, 260);
    EXPECT_NEAR(moved.x(), 203 + 97 * std::cos(angle * M_PI / 180), 2.0);
    EXPECT_NEAR(moved.y(), beside.y(), 2.0);
    QTest::keyClick(window.get(), Qt::Key_R);
    EXPECT_TRUE(isDefaultView(window->camera()));
    EXPECT_EQ(render(), before);
}

TEST_F(Controls, RightDragMovesThePictureWithTheMouse)
{
    QTest::keyClick(window.get(), Qt::Key_L);   // the legend would be in the measurements
    cellAt(203, 203, 300, StemCell);
    QImage before = render();
    QPointF at = inkCentre(before, 0, side, 80, side);
    drag(Qt::RightButton, QPoint(200, 200), QPoint(240, 170));
    QImage after = render();
    QPointF moved = inkCentre(after, 0, side, 80, side);
    EXPECT_NEAR(moved.x() - at.x(), 40, 1.5);
    EXPECT_NEAR(moved.y() - at.y(), -30, 1.5);
    EXPECT_TRUE(window->camera().rotation.isIdentity()) << "moving does not turn";
    QTest::keyClick(window.get(), Qt::Key_R);
    EXPECT_EQ(render(), before);
}

TEST_F(Controls, WheelZoomsAboutTheMiddle)
{
    QTest::keyClick(window.get(), Qt::Key_L);   // the legend would be in the measurements
    cellAt(203, 203, 300, StemCell, 10.0f);
    auto width = [](const QImage& image) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); x++)
            if (!isWhite(QColor(image.pixel(x, image.height() / 2)))) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return last - first + 1;
    };
    QImage plain = render();
    wheel(240);   // two notches in
    EXPECT_EQ(window->zoomLevel(), 2.0f);
    QImage zoomed = render();
    EXPECT_NEAR(width(zoomed), width(plain) * 1.44, 2.0);
    EXPECT_NEAR(inkCentre(zoomed, 0, side, 80, side).x(), 203, 1.5) << "the middle stays";
    QTest::keyClick(window.get(), Qt::Key_R);
    EXPECT_EQ(window->zoomLevel(), 0.0f);
    EXPECT_EQ(render(), plain);
}

// Half a turn about the vertical: the cut-away hides the half nearest the
// camera, which is now the far half of the domain.
TEST_F(Controls, CutAwayKeepsFacingTheCamera)
{
    QTest::keyClick(window.get(), Qt::Key_T);
    QTest::keyClick(window.get(), Qt::Key_L);
    cellAt(120, 203, 300, SubstrateCell);   // far half: drawn at first
    cellAt(290, 203, 100, SubstrateCell);   // near half: cut away at first
    QImage before = render();
    EXPECT_FALSE(isWhite(pixelAt(before, 120, 203)));
    EXPECT_TRUE(isWhite(pixelAt(before, 290, 203)));
    // A long drag to the right: more than a quarter turn about the vertical.
    drag(Qt::LeftButton, QPoint(20, 203), QPoint(386, 203));
    const ViewCamera& camera = window->camera();
    float angle;
    QVector3D axis;
    window->camera().rotation.getAxisAndAngle(&axis, &angle);
    ASSERT_GT(angle, 95.0f);
    QImage turned = render();
    QMatrix4x4 onScreen = cameraMatrix(camera);
    int flipped = 0;
    for (const float x : {120.0f, 290.0f}) {
        float position[3] = {x, 203, x == 120.0f ? 300.0f : 100.0f};
        bool before = position[2] >= 203;
        bool drawn = viewDepth(camera, position) >= 203;   // the substrate's rule, along the view
        QVector3D at = onScreen.map(QVector3D(position[0], position[1], position[2]));
        EXPECT_EQ(!isWhite(pixelAt(turned, at.x(), at.y())), drawn) << "the cell at x " << x;
        if (drawn != before)
            flipped++;
    }
    EXPECT_EQ(flipped, 2) << "turned past a quarter, the near and far halves have swapped";
}

// ---------------------------------------------------------------- the legend

TEST(Legend, ContentOfEachMode)
{
    ColoringParameters coloring;
    coloring.pressureThreshold = 1000.0f;
    Legend types = legendFor(CellTypesMode, 0, coloring);
    ASSERT_EQ(types.swatches.size(), 8u);
    EXPECT_EQ(types.swatches[0].name, "stem cell");
    EXPECT_EQ(types.swatches[4].name, "differentiated cell");
    EXPECT_EQ(types.swatches[7].name, "substrate cell");
    for (int type = 0; type < 8; type++) {
        RgbColor c = cellTypeColor(type);
        EXPECT_EQ(types.swatches[type].color.red, c.red);
        EXPECT_EQ(types.swatches[type].color.green, c.green);
        EXPECT_EQ(types.swatches[type].color.blue, c.blue);
    }
    struct Case {
        int mode;
        const char *name, *low, *high;
    } bars[] = {{PressureMode, "|pressure|", "0", "\u2265 1000"},
                {WntMode, "WNT level", "0", "1"},
                {DeltaMode, "Delta", "0", "1"},
                {NotchMode, "state (2)", "0", "1"}};
    for (const Case& c : bars) {
        Legend bar = legendFor(c.mode, 2, coloring);
        EXPECT_TRUE(bar.bar);
        EXPECT_TRUE(bar.swatches.empty());
        EXPECT_EQ(bar.barName, c.name);
        EXPECT_EQ(bar.low, c.low);
        EXPECT_EQ(bar.high, c.high);
    }
    EXPECT_TRUE(isEmpty(legendFor(GridMode, 0, coloring)));
}

// In a corner, clear of the three text lines, at the window's size at start
// and at the tests' size; the smallest window has no room for it.
TEST(Legend, SitsInTheCornerClearOfTheText)
{
    ColoringParameters coloring;
    QFontMetrics metrics(overlayFont());
    for (int size : {800, 406, 200}) {
        for (int mode : {CellTypesMode, WntMode, PressureMode, NotchMode}) {
            QRect area = legendArea(legendFor(mode, 9999, coloring), size, size);
            if (size == 200) {
                EXPECT_TRUE(area.isEmpty()) << "no room for it beside the text: none";
                continue;
            }
            EXPECT_TRUE(QRect(0, 0, size, size).contains(area)) << mode << " at " << size;
            EXPECT_GT(area.top(), 60 + metrics.descent()) << mode << " at " << size;
            EXPECT_GE(area.right(), size - 20);
            EXPECT_GE(area.bottom(), size - 20);
        }
    }
}

// The legend is drawn in the picture (so in the saved frames too), shows
// each type's colour in the type mode, and L hides and shows it.
TEST_F(Controls, LegendIsInThePictureAndLTogglesIt)
{
    ASSERT_TRUE(window->legendShown());
    ColoringParameters coloring;
    QTest::keyClick(window.get(), Qt::Key_T);
    QRect area = legendArea(legendFor(CellTypesMode, 0, coloring), side, side);
    QImage shown = render();
    EXPECT_GT(inkCount(shown, area), area.width() * area.height() / 20);
    for (int type = 0; type < 8; type++) {
        RgbColor c = cellTypeColor(type);
        QColor want = QColor::fromRgbF(c.red, c.green, c.blue);
        bool found = false;
        for (int y = area.top(); y <= area.bottom() && !found; y++)
            for (int x = area.left(); x <= area.right() && !found; x++) {
                QColor got(shown.pixel(x, y));
                found = std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
                        std::abs(got.blue() - want.blue()) <= 2;
            }
        EXPECT_TRUE(found) << "type " << type << "'s colour is in the legend";
    }
    QTest::keyClick(window.get(), Qt::Key_L);
    EXPECT_FALSE(window->legendShown());
    EXPECT_EQ(inkCount(render(), area), 0);
    QTest::keyClick(window.get(), Qt::Key_L);
    EXPECT_EQ(render(), shown);
    // The pressure mode's bar runs from the palette's red at the top to its
    // blue at the bottom.
    QTest::keyClick(window.get(), Qt::Key_P);
    QRect bar = legendArea(legendFor(PressureMode, 0, coloring), side, side);
    QImage pressure = render();
    QColor top = QColor(pressure.pixel(bar.left() + 18, bar.top() + 48));
    QColor bottom = QColor(pressure.pixel(bar.left() + 18, bar.bottom() - 14));
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 50);
    EXPECT_GT(bottom.blue(), 150);
    EXPECT_LT(bottom.red(), 50);
    // The grid mode has no legend.
    QTest::keyClick(window.get(), Qt::Key_M);
    EXPECT_EQ(inkCount(render(), bar), 0);
}

// ---------------------------------------------------------------- pace and pause

// Runs waitToStep(t) on a thread of its own; `done` once it returns.
struct Waiter {
    Waiter(RunControl& control, float t)
        : thread([&control, t, this] {
              waitToStep(control, t);
              done = true;
          })
    {}
    ~Waiter() { thread.join(); }
    bool returnsWithin(std::chrono::milliseconds limit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done;
    }
    std::atomic<bool> done{false};
    std::thread thread;
};

TEST(RunControl, UnpacedStepsDoNotWait)
{
    RunControl control;
    for (float t = 0; t < 10; t += 0.1f)
        waitToStep(control, t);
    SUCCEED();
}

TEST(RunControl, PauseHoldsTheNextStepUntilResumed)
{
    RunControl control;
    waitToStep(control, 1.0f);
    togglePause(control);
    {
        Waiter waiter(control, 1.1f);
        EXPECT_FALSE(waiter.returnsWithin(std::chrono::milliseconds(150)));
        togglePause(control);
        EXPECT_TRUE(waiter.returnsWithin(std::chrono::seconds(10)));
    }
}

TEST(RunControl, StepRunsHalfAnHourWhilePaused)
{
    RunControl control;
    waitToStep(control, 2.0f);
    togglePause(control);
    stepHalfHour(control);   // on to 2.5 h
    for (float t = 2.0f; t < 2.49f; t += 0.1f)
        waitToStep(control, t);   // returns: within the half hour
    {
        Waiter waiter(control, 2.55f);
        EXPECT_FALSE(waiter.returnsWithin(std::chrono::milliseconds(150))) << "past the half hour it waits";
        stepHalfHour(control);   // on to 3.0 h
        EXPECT_TRUE(waiter.returnsWithin(std::chrono::seconds(10)));
    }
    RunState state = readRunState(control);
    EXPECT_TRUE(state.paused);
}

TEST(RunControl, PaceSpreadsTheStepsOverWallTime)
{
    RunControl control;
    control.pace = 10;   // hours per second
    auto start = std::chrono::steady_clock::now();
    for (float t = 0; t <= 2.0f; t += 0.1f)
        waitToStep(control, t);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.19) << "2 hours at 10 hours a second";
}

TEST(RunControl, PlusAndMinusDoubleAndHalveThePace)
{
    RunControl control;
    control.pace = 8;
    doublePace(control);
    EXPECT_EQ(readRunState(control).pace, 16);
    halvePace(control);
    halvePace(control);
    EXPECT_EQ(readRunState(control).pace, 4);
    control.pace = fastestPace;
    doublePace(control);
    EXPECT_EQ(readRunState(control).pace, 0) << "past the fastest pace the run goes as fast as it can";
    doublePace(control);
    EXPECT_EQ(readRunState(control).pace, 0);
    halvePace(control);
    EXPECT_GT(readRunState(control).pace, 0) << "an unpaced run slows down to half its speed";
    control.pace = slowestPace;
    halvePace(control);
    EXPECT_EQ(readRunState(control).pace, slowestPace);
    control.pace = slowestPace / 10;   // as --pace may give it
    halvePace(control);
    EXPECT_EQ(readRunState(control).pace, slowestPace / 10) << "halving never speeds a run up";
}

TEST(RunControl, EveryFrameWaitsForTheViewToSaveTheMarkPassed)
{
    RunControl control;
    control.everyFrame = true;
    std::atomic<int32_t> due{0};
    control.frameDue = [&due](int32_t frame) { due = frame; };
    waitToStep(control, 0.4f);   // no mark passed yet
    {
        Waiter waiter(control, 0.52f);
        EXPECT_FALSE(waiter.returnsWithin(std::chrono::milliseconds(150)));
        EXPECT_EQ(due.load(), 1);
        reportFramesSaved(control, 1);
        EXPECT_TRUE(waiter.returnsWithin(std::chrono::seconds(10)));
    }
    {
        Waiter waiter(control, 1.03f);
        EXPECT_FALSE(waiter.returnsWithin(std::chrono::milliseconds(100)));
        releaseRun(control);   // the view is gone: nothing waits any more
        EXPECT_TRUE(waiter.returnsWithin(std::chrono::seconds(10)));
    }
    waitToStep(control, 5.0f);
}

// The keys reach the run's control, and the window's title says how it goes.
TEST_F(Controls, SpacePlusMinusAndSReachTheRun)
{
    RunControl control;
    control.pace = 10;
    window->setRunControl(&control);
    EXPECT_TRUE(window->windowTitle().contains("[10 h/s]")) << window->windowTitle().toStdString();
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_EQ(readRunState(control).pace, 20);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_EQ(readRunState(control).pace, 5);
    waitToStep(control, 3.0f);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_TRUE(readRunState(control).paused);
    EXPECT_TRUE(window->windowTitle().contains("paused")) << window->windowTitle().toStdString();
    QTest::keyClick(window.get(), Qt::Key_S);
    {
        std::lock_guard hold(control.mutex);
        EXPECT_EQ(control.runUntil, 3.5f);
    }
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_FALSE(readRunState(control).paused);
    EXPECT_EQ(window->displayMode(), PressureMode) << "no key of the run changes the picture's mode";
    window->setRunControl(nullptr);
}

// Every frame saved is reported, so an every-frame run goes on.
TEST_F(Controls, SavedFramesAreReported)
{
    ScratchDir scratch;
    std::string original = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch.path);
    RunControl control;
    window->setRunControl(&control);
    time = 1.0f;
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "animate"));
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "animate"));
    {
        std::lock_guard hold(control.mutex);
        EXPECT_EQ(control.framesSaved, 2);
    }
    window->setRunControl(nullptr);
    std::filesystem::current_path(original);
}

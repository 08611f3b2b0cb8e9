#pragma once
// The live 3-D view: draws every cell of the shared population as a lit
// sphere in an orthographic projection of the whole grid, with the colour
// code, the knock-out switches and the simulated time written over it.
// Every 25 ms it redraws if anything it shows has changed, and once per
// simulated half hour it saves the picture as "test%03i.png" in the working
// directory. The mouse turns (left button), moves (right) and zooms (wheel)
// the picture; a legend of the colours sits in the bottom right corner.
// With a RunControl its keys also pace, pause and step the simulation; Esc
// and Ctrl+Q close it.
#include <QGLWidget>
#include <QTimer>
#include <cstdint>
#include <string>

#include "gui/CellColoring.h"
#include "gui/SceneDrawing.h"
#include "gui/ShapeMeshes.h"
#include "gui/ViewCamera.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Snapshot.h"

struct KnockoutQueue;
struct RunControl;

class WindowGL : public QGLWidget {
    Q_OBJECT

public:
    // Always a top-level window: `parent` is accepted and not used.
    WindowGL(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, QWidget* parent = nullptr);

    // The controls as the keys and the wheel left them.
    uint8_t displayMode() const { return mode; }
    int32_t selectedComponent() const { return component; }
    float zoomLevel() const { return zoom; }
    int32_t framesWritten() const { return frameCount; }
    // The knock-out line of the last frame drawn, and how many were drawn.
    const std::string& shownKnockoutLine() const { return shownKnockouts; }
    int64_t framesPainted() const { return paints; }
    bool legendShown() const { return showLegend; }
    const ViewCamera& camera() const { return view.camera; }
    // Saves the picture of the population as it is now when its frame is
    // due (as the next tick would); the last frame of a run that has ended.
    void saveDueFrame();
    // Hours between two saved pictures (frame_interval; half an hour by default).
    void setFrameInterval(double hours) { frameInterval = hours; }
    // The display mode (gui/DisplayMode.h) until a key changes it.
    void setDisplayMode(uint8_t displayMode);
    // What the view turns about (the middle of the domain by default).
    void setTurningCentre(float x, float y, float z);

    // The simulation's switches (which the knock-out line shows and the keys
    // 1 to 5 cycle) and the values the colours are made from; without one,
    // the view keeps switches of its own and colours by the defaults.
    void setModel(const ViewedModel& viewed);
    // The switches as the keys 1 to 5 and the text line see them.
    Knockouts& switches() { return model.knockouts ? *model.knockouts : ownSwitches; }

    // Knock-out keys go to `queue` for the simulation to apply at its next
    // step, or at once after the run has ended (null, the default: they
    // change the switches at once). The knock-out line shows a press from
    // the next frame on either way.
    void setKnockoutQueue(KnockoutQueue* queue) { knockouts = queue; }

    // Space, +, - and S go to `control` (none, the default: they do
    // nothing), and each frame saved is reported to it.
    void setRunControl(RunControl* control);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private slots:
    void animate();

private:
    void paintOverlayOnWindow();
    bool takeOutdatedSnapshot();
    int currentStateCount();
    void runCommand(int command);
    void showRunState();

    QTimer timer;
    float zoom;
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;
    int32_t frameCount;
    double frameInterval = 0.5;
    uint8_t mode;
    int32_t component;
    KnockoutQueue* knockouts = nullptr;
    RunControl* control = nullptr;
    ViewedModel model;
    Knockouts ownSwitches;

    // What the last frame drew, copied under the list's mutex; both copies
    // are reused from frame to frame so drawing allocates nothing once they
    // have grown. A tick takes `latest` and draws only when it differs from
    // what was drawn (or a key or the wheel came in).
    Snapshot snapshot;
    Snapshot latest;
    bool snapshotTaken = false;    // the tick has just put `latest` into `snapshot`
    SceneView view;                // the camera, and the colouring values the last frame read
    std::string shownKnockouts;    // the last frame's knock-out line
    bool controlsChanged = true;   // a key, the mouse or the wheel since the last frame
    int64_t paints = 0;
    bool showLegend = true;
    Qt::MouseButton dragging = Qt::NoButton;
    QPointF lastMouse;
    std::string shownRunState;   // what the title says of the run
    // One unit sphere (15 x 15) and one cube of edge boxLength, tessellated
    // once per OpenGL context.
    SceneMeshes meshes;
};

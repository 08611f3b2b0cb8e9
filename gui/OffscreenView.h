#pragma once
// The 3-D view without a window or a display: the same pictures drawn into
// an off-screen OpenGL context of Mesa's EGL (its surfaceless platform, a
// pixel buffer), read back and written over with the same text and legend,
// and saved as the window saves them ("test%03i.png" once per simulated
// half hour). For frames and movies on a machine with no display, where
// Qt runs on its offscreen platform.
#include <EGL/egl.h>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

#include "gui/SceneDrawing.h"
#include "gui/ShapeMeshes.h"
#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Snapshot.h"

struct RunControl;

class OffscreenView : public QObject {
    Q_OBJECT

public:
    // A picture of width x height pixels, the window's size at start by
    // default; in the pressure mode with the legend, as the window starts.
    OffscreenView(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, int width = 800, int height = 800);
    ~OffscreenView() override;
    OffscreenView(const OffscreenView&) = delete;
    OffscreenView& operator=(const OffscreenView&) = delete;

    // Makes the OpenGL context. False with `error` when Mesa's EGL gives
    // none; the view then draws nothing.
    bool open(std::string& error);

    void setModel(const ViewedModel& viewed) { model = viewed; }
    // Each frame saved is reported to `control`.
    void setRunControl(RunControl* runControl) { control = runControl; }
    void setTurningCentre(float x, float y, float z);
    // Ticks every 25 ms from here on, as the window does.
    void start() { timer.start(25); }

    void setDisplayMode(int displayMode) { view.mode = displayMode; }
    // Hours between two saved pictures (frame_interval; half an hour by default).
    void setFrameInterval(double hours) { frameInterval = hours; }
    void setLegendShown(bool shown) { showLegend = shown; }
    ViewCamera& camera() { return view.camera; }
    int32_t framesWritten() const { return frameCount; }

    // The picture of the population as it is now.
    QImage render();

private:
    QImage draw();   // the picture of `snapshot`

public slots:
    // Saves the frame that is due, if any (the window's rule).
    void animate();

private:
    AgentList<Agent>* list;
    Boxes<Agent*>* boxes;
    float* time;
    int width, height;
    ViewedModel model;
    RunControl* control = nullptr;
    SceneView view;
    bool showLegend = true;
    int32_t frameCount = 0;
    double frameInterval = 0.5;
    Snapshot snapshot;
    SceneMeshes meshes;
    QTimer timer;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

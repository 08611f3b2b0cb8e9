#include "gui/OffscreenView.h"

#include <EGL/eglext.h>
#include <GL/glext.h>
#include <QPainter>
#include <cstring>
#include <vector>

#include "gui/DisplayMode.h"
#include "gui/FrameExport.h"
#include "gui/ImageFile.h"
#include "gui/Overlay.h"
#include "gui/RunControl.h"
#include "model/Knockouts.h"

OffscreenView::OffscreenView(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, int width, int height)
    : list(list), boxes(boxes), time(time), width(width), height(height)
{
    view.mode = PressureMode;
    view.camera = defaultCamera(*boxes);
    connect(&timer, &QTimer::timeout, this, &OffscreenView::animate);
}

OffscreenView::~OffscreenView()
{
    if (display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    // The display stays initialised: terminating it unloads Mesa's driver,
    // and what the driver keeps for the process would then look leaked.
}

static std::string eglFailure(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", (unsigned)eglGetError());
    return std::string("cannot make an off-screen OpenGL context (Mesa's EGL, Debian's libegl-mesa0): ") + what +
           " failed (EGL error " + code + ")";
}

bool OffscreenView::open(std::string& error)
{
    // Mesa's surfaceless platform needs no display, no window system and
    // no graphics device: a pixel buffer is drawn by the software renderer
    // when there is no device.
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = eglFailure("eglGetPlatformDisplay");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = eglFailure("eglInitialize");
        display = EGL_NO_DISPLAY;
        return false;
    }
    // The fixed-function pipeline: desktop OpenGL in a compatibility context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglFailure("eglBindAPI");
        return false;
    }
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_NONE};
    EGLConfig config;
    EGLint found = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &found) || found < 1) {
        error = eglFailure("eglChooseConfig");
        return false;
    }
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) {
        error = eglFailure("eglCreatePbufferSurface");
        return false;
    }
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        error = eglFailure("eglCreateContext");
        return false;
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = eglFailure("eglMakeCurrent");
        return false;
    }
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    meshes = buildSceneMeshes(boxes->boxLength);
    return true;
}

void OffscreenView::setTurningCentre(float x, float y, float z) { view.camera.centre = QVector3D(x, y, z); }

QImage OffscreenView::render()
{
    if (context == EGL_NO_CONTEXT)
        return QImage();
    takeSnapshot(*list, boxes, time, model, snapshot);
    return draw();
}

QImage OffscreenView::draw()
{
    if (context == EGL_NO_CONTEXT)
        return QImage();
    eglMakeCurrent(display, surface, surface, context);
    view.coloring = readColoringParameters(snapshot);
    drawScene(snapshot, *boxes, view, meshes, width, height);
    glFinish();
    // Read straight into the layout of the image saved (Qt's ARGB32 is
    // B, G, R, A in memory here), flipped by rows: OpenGL's run from the
    // bottom up. No conversion of Qt's, which would hand the work to a
    // pool of threads.
    QImage picture(width, height, QImage::Format_ARGB32);
    std::vector<uchar> rows((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    for (int y = 0; y < height; y++)
        std::memcpy(picture.scanLine(height - 1 - y), rows.data() + (size_t)y * width * 4, (size_t)width * 4);

    OverlayContent content;
    content.title = titleLine(view.mode, view.component);
    Knockouts normal;
    content.knockouts = knockoutLine(readShownKnockoutFlags(model.knockouts ? *model.knockouts : normal, nullptr));
    content.time = timeLine(snapshot.time);
    if (showLegend)
        content.legend = legendFor(view.mode, view.component, view.coloring);
    QPainter painter(&picture);
    paintOverlay(painter, content, width, height);
    painter.end();
    return picture;
}

void OffscreenView::animate()
{
    // Frames are drawn only when they are due: nothing looks at the others.
    if (frameCount >= frameIndex(readTime(time), frameInterval))
        return;
    takeSnapshot(*list, boxes, time, model, snapshot);
    int32_t n = frameIndex(snapshot.time, frameInterval);
    if (frameCount >= n)
        return;
    std::string name = frameFileName(n);
    std::string ignored;
    (void)saveImageReplacing(draw(), name, imageFormatOf(name), ignored);
    // The intervals passed since the last tick get no picture of their
    // own, as in the window; with nothing on screen to keep responsive the
    // count catches up at once.
    frameCount = n;
    if (control)
        reportFramesSaved(*control, frameCount);
}

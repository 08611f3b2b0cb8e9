#pragma once
// The 2-D view: every cell a filled circle at its (x, y), coloured by a
// simple rule, with the simulated time in the corner. It shows either a
// population list or a Cells collection, ticks every 50 ms, pauses and
// resumes on a click, zooms with the wheel, closes on Esc or Ctrl+Q and
// saves itself as "test%i.png" once per half hour of simulated time.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "model/Cells.h"
#include "model/Snapshot.h"

class QTimer;

// Painting gate: the view paints only while `phase` is at least 1. The
// phase grows by one per tick while the last mouse position stays within
// `phase` pixels of the anchor and shrinks by one while it lies farther
// away; at 0 the next tick takes a new anchor.
struct PaintingGate {
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t phase = 0;
};
void advancePaintingGate(PaintingGate& gate, int32_t mouseX, int32_t mouseY);

// A mouse coordinate rounded to the nearest pixel, halves upward.
int32_t roundToPixel(double coordinate);

// Pixels per length unit for `cellCount` cells in a width x height widget.
float getViewScale(int width, int height, float zoom, int cellCount);

// The square a circle of `radius` at (x, y) is inscribed in; the centre of
// the grid's X x Y domain lands on the centre of the widget.
QRect getCircleRect(float x, float y, float radius, float scale, int width, int height, const Boxes<Agent*>& boxes);
// The same with the point (centreX, centreY) on the centre of the widget.
QRect getCircleRectAbout(float x, float y, float radius, float scale, int width, int height, float centreX,
                         float centreY);

// A rectangle of the plane, x from left to right and y from bottom to top.
struct PlaneRegion {
    float left = 0, right = 0, bottom = 0, top = 0;
};
// `region` widened to take in every cell of `cells` that is not substrate,
// with its radius.
PlaneRegion regionWithCells(PlaneRegion region, const std::vector<CellView>& cells);
// Pixels per length unit that fit `region` into a width x height widget at
// `zoom`, with margins of a twentieth across and a tenth along (room for
// the time line).
float getRegionScale(const PlaneRegion& region, int width, int height, float zoom);

// Brush of a population-list cell and of a Cells cell.
QColor getAgentBrush(int type, float pressure);
QColor getCellsBrush(float hours, int8_t flag, int32_t state);

// "%.0lf days, %.0lf hours" of a simulation time in hours.
QString formatTimeText(float time);

// The zoom after a vertical wheel delta (120 per notch), and the title that
// shows it.
float getZoomAfterWheel(float zoom, int delta);
QString formatZoomTitle(float zoom);

// Index of the frame file due at a simulation time: one per `interval`
// hours (frame_interval; half an hour by default).
int32_t getFrameIndex(float time, double interval = 0.5);

// Image format of a file name: the text after the last '.' of its last
// path component, or "PNG".
QString getImageFormat(const QString& fileName);

class Window : public QWidget {
    Q_OBJECT
public:
    Window(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, QWidget* parent = nullptr);
    Window(Cells* cells, Boxes<Agent*>* boxes, float* time, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void saveToFile(const QString& fileName);
    // Saves the picture when its frame is due, as the next tick would (the
    // last frame of a run that has ended); none before the population has
    // its first cells.
    void saveDueFrame();
    // Frames the view on `region` and the cells (the substrate aside)
    // instead of the middle of the grid, at zoom 1: the region fits the
    // width or the height, with its bottom edge at the top.
    void frameRegion(const PlaneRegion& region);
    // Hours between two saved pictures.
    void setFrameInterval(double hours) { frameInterval = hours; }

    float zoomFactor() const { return zoom; }
    int32_t lastFrameIndex() const { return lastFrame; }
    const PaintingGate& paintingGate() const { return gate; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void timeout();

private:
    // One circle to paint, copied from the shown population.
    struct Disc {
        QRect rect;
        QColor brush;
    };
    void setUpTimer();
    void collectDiscs();

    Cells* cells = nullptr;
    AgentList<Agent>* list = nullptr;
    Boxes<Agent*>* boxes;   // its X, Y and boxLength place the domain; must not be null
    float* time;
    float zoom;
    int32_t lastFrame = -1;
    double frameInterval = 0.5;
    bool populated = false;   // the population has had cells: pictures are saved
    bool framed = false;      // on `region` and the cells
    PlaneRegion region;
    PaintingGate gate;
    bool saving = false;   // painting a picture to be saved, whatever the gate says
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    QTimer* timer = nullptr;
    // Reused from frame to frame, so painting allocates only when the
    // population has grown.
    Snapshot snapshot;
    std::vector<Disc> discs;
    float shownTime = 0.0f;
};

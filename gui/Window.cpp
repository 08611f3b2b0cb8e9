#include "gui/Window.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/ImageFile.h"
#include "gui/ViewInput.h"

void advancePaintingGate(PaintingGate& gate, int32_t mouseX, int32_t mouseY)
{
    if (gate.phase == 0) {
        gate.anchorX = mouseX;
        gate.anchorY = mouseY;
    }
    // d^2 > phase^2 without overflow: a side longer than phase decides at
    // once; otherwise both squares are below 2^62 and their sum fits.
    uint64_t dx = (uint64_t)std::llabs((int64_t)mouseX - gate.anchorX);
    uint64_t dy = (uint64_t)std::llabs((int64_t)mouseY - gate.anchorY);
    uint64_t phase = (uint64_t)std::llabs((int64_t)gate.phase);
    bool away = dx > phase || dy > phase || dx * dx + dy * dy > phase * phase;
    if (away)
        gate.phase--;
    else if (gate.phase < INT32_MAX)
        gate.phase++;
}

int32_t roundToPixel(double coordinate) { return (int32_t)std::floor(coordinate + 0.5); }

float getViewScale(int width, int height, float zoom, int cellCount)
{
    // The scale shrinks with the colony's diameter, sqrt(4 N / pi), so a
    // round colony of N cells of radius 5 spans about 0.59 of the shorter
    // side at zoom 1 whatever N is (pi taken as 3.142).
    float side = (float)std::min(width, height) * zoom;
    return (float)((side / 15.0) / std::sqrt(4.0 * cellCount / 3.142));
}

// Truncation toward zero, kept within a range the painter's integer
// arithmetic cannot overflow (a huge zoom only moves circles far off the
// widget).
static int truncateToPixels(float value)
{
    const float limit = 16777216.0f;
    if (std::isnan(value))
        return 0;
    return (int)std::max(-limit, std::min(limit, value));
}

QRect getCircleRect(float x, float y, float radius, float scale, int width, int height, const Boxes<Agent*>& boxes)
{
    float length = boxes.boxLength;
    return getCircleRectAbout(x, y, radius, scale, width, height, boxes.X * length * 0.5f, boxes.Y * length * 0.5f);
}

QRect getCircleRectAbout(float x, float y, float radius, float scale, int width, int height, float centreX,
                         float centreY)
{
    int diameter = truncateToPixels(2.0f * radius * scale);
    int left = truncateToPixels((float)(width / 2) + (x - radius - centreX) * scale);
    int top = truncateToPixels((float)(height / 2) + (y - radius - centreY) * scale);
    return QRect(left, top, diameter, diameter);
}

PlaneRegion regionWithCells(PlaneRegion region, const std::vector<CellView>& cells)
{
    for (const CellView& c : cells) {
        if (c.type == SubstrateCell || !std::isfinite(c.position[0]) || !std::isfinite(c.position[1]) ||
            !std::isfinite(c.radius))
            continue;
        region.left = std::min(region.left, c.position[0] - c.radius);
        region.right = std::max(region.right, c.position[0] + c.radius);
        region.bottom = std::min(region.bottom, c.position[1] - c.radius);
        region.top = std::max(region.top, c.position[1] + c.radius);
    }
    return region;
}

float getRegionScale(const PlaneRegion& region, int width, int height, float zoom)
{
    // A region of no extent along one side is fitted by the other.
    float across = std::max(region.right - region.left, 1e-6f);
    float along = std::max(region.top - region.bottom, 1e-6f);
    return zoom * std::min(0.95f * (float)width / across, 0.9f * (float)height / along);
}

QColor getAgentBrush(int type, float pressure)
{
    if (type == DeltaCellA)
        return QColor(0, 0, 255, 255);
    // A fixed 400, whatever the growth threshold (pressureThreshold) is.
    if (pressure < 400.0f)
        return QColor(255, 0, 0, 255);
    return QColor(0, 255, 0, 255);
}

QColor getCellsBrush(float hours, int8_t flag, int32_t state)
{
    if (state == 1)
        return QColor(0, 0, 255, 255);
    if (hours > 0.0f && flag == 0) {
        // From dark to full red over the first day.
        double red = hours / 24.0 * 255.0;
        return QColor(red < 255.0 ? (int)red : 255, 0, 0, 255);
    }
    return QColor(0, 255, 0, 255);
}

QString formatTimeText(float time)
{
    double t = time;
    double days = std::floor(t / 24.0);
    double hours = t - 24.0 * days;
    char text[96];
    std::snprintf(text, sizeof text, "%.0lf days, %.0lf hours", days, hours);
    return QString::fromLatin1(text);
}

float getZoomAfterWheel(float zoom, int delta)
{
    float next = (float)(zoom + (double)((float)delta * zoom) / 500.0);
    // A single event of five or more notches down would turn the picture
    // inside out (zoom <= 0); such a step, like one to infinity, is ignored.
    if (!(next > 0.0f) || std::isinf(next))
        return zoom;
    return next;
}

QString formatZoomTitle(float zoom) { return QString::asprintf("[Zoom: %.0f %%]", (double)(100.0f * zoom)); }

int32_t getFrameIndex(float time, double interval)
{
    // For the half hour exactly time * 2.
    double n = (double)time / interval;
    if (!(n > -2147483649.0))
        return INT32_MIN;   // also NaN: no frame is due
    if (n >= 2147483648.0)
        return INT32_MAX;
    return (int32_t)n;
}

QString getImageFormat(const QString& fileName)
{
    // A '.' in a folder name is not a format.
    QString name = fileName.section('/', -1);
    int dot = name.lastIndexOf('.');
    if (dot < 0 || dot == name.size() - 1)
        return QStringLiteral("PNG");
    return name.mid(dot + 1);
}

Window::Window(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()), list(list), boxes(boxes), time(time), zoom(0.75f)
{
    // Flushed at once: a script driving the program waits for this line, and
    // a redirected stdout would otherwise hold it until the program ends.
    std::printf("Create Window\n");
    std::fflush(stdout);
    setUpTimer();
}

Window::Window(Cells* cells, Boxes<Agent*>* boxes, float* time, QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()), cells(cells), boxes(boxes), time(time), zoom(1.0f)
{
    setUpTimer();
}

void Window::frameRegion(const PlaneRegion& shown)
{
    framed = true;
    region = shown;
    zoom = 1.0f;
}

void Window::setUpTimer()
{
    setWindowTitle(QStringLiteral("[Zoom: use mouse wheel]"));
    timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, &Window::timeout);
    timer->start();
}

QSize Window::sizeHint() const { return QSize(400, 400); }

void Window::saveToFile(const QString& fileName)
{
    // A saved picture records the cells also before the gate has opened the
    // view (a short run can end before the view's first tick).
    saving = true;
    QPixmap picture = grab(QRect(0, 0, -1, -1));
    saving = false;
    // A picture that cannot be saved is skipped.
    std::string ignored;
    (void)saveImageReplacing(picture.toImage(), QFile::encodeName(fileName).toStdString(),
                             getImageFormat(fileName).toStdString(), ignored);
}

void Window::mousePressEvent(QMouseEvent* event)
{
    mouseX = roundToPixel(event->localPos().x());
    mouseY = roundToPixel(event->localPos().y());
    if (timer->isActive()) {
        timer->stop();
        setWindowTitle(QStringLiteral("[Click to Resume]"));
    } else {
        timer->start();
        setWindowTitle(formatZoomTitle(zoom));
    }
}

void Window::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void Window::mouseMoveEvent(QMouseEvent* event)
{
    mouseX = roundToPixel(event->localPos().x());
    mouseY = roundToPixel(event->localPos().y());
}

void Window::wheelEvent(QWheelEvent* event)
{
    zoom = getZoomAfterWheel(zoom, event->angleDelta().y());
    setWindowTitle(formatZoomTitle(zoom));
    event->accept();
}

void Window::keyPressEvent(QKeyEvent* event)
{
    if (isCloseKey(event->key(), (int)event->modifiers()))
        close();
    else
        QWidget::keyPressEvent(event);
}

void Window::timeout()
{
    advancePaintingGate(gate, mouseX, mouseY);
    saveDueFrame();
    update();
}

void Window::saveDueFrame()
{
    // Nothing is saved before the scenario has set its population up (under
    // the population's lock): the first picture shows its cells.
    if (!populated) {
        if (cells) {
            std::lock_guard<std::mutex> guard(cells->mutex);
            populated = cells->cellCount > 0;
        } else {
            std::lock_guard guard(list->mutex);
            populated = list->count > 0;
        }
        if (!populated)
            return;
    }
    int32_t n = getFrameIndex(time ? readTime(time) : 0.0f, frameInterval);
    if (lastFrame < n) {
        saveToFile(QString::asprintf("test%i.png", n));
        lastFrame++;
    }
}

void Window::collectDiscs()
{
    int width = this->width(), height = this->height();
    discs.clear();
    if (cells) {
        std::lock_guard<std::mutex> guard(cells->mutex);
        float scale = getViewScale(width, height, zoom, cells->cellCount);
        for (int i = 0; i < cells->cellCount; i++) {
            const std::array<float, 3>& p = cells->cellPositions[i];
            float radius = cells->cellRadii[i];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(radius))
                continue;   // a cell without a place is not drawn
            discs.push_back({getCircleRect(p[0], p[1], radius, scale, width, height, *boxes),
                             getCellsBrush(cells->cellHours[i], cells->cellFlags[i], cells->cellStates[i])});
        }
        shownTime = time ? readTime(time) : 0.0f;
        return;
    }
    // The copy and the time are taken together under the list's mutex.
    takeSnapshot(*list, boxes, time, ViewedModel(), snapshot);
    float scale = getViewScale(width, height, zoom, (int)snapshot.cells.size());
    // The middle of the grid, or of the region with the cells.
    float centreX = boxes->X * boxes->boxLength * 0.5f, centreY = boxes->Y * boxes->boxLength * 0.5f;
    if (framed) {
        PlaneRegion shown = regionWithCells(region, snapshot.cells);
        scale = getRegionScale(shown, width, height, zoom);
        // Centred across; the region's bottom (y grows downwards on screen)
        // just below the time line, so what lies beyond its top (the
        // channels above the cells) fills the rest of the height.
        centreX = 0.5f * (shown.left + shown.right);
        centreY = shown.bottom + 0.42f * (float)height / scale;
    }
    for (const CellView& c : snapshot.cells) {
        if (!std::isfinite(c.position[0]) || !std::isfinite(c.position[1]) || !std::isfinite(c.radius))
            continue;
        discs.push_back(
            {getCircleRectAbout(c.position[0], c.position[1], c.radius, scale, width, height, centreX, centreY),
             getAgentBrush(c.type, c.pressure)});
    }
    shownTime = snapshot.time;
}

void Window::paintEvent(QPaintEvent*)
{
    if (gate.phase < 1 && !saving)
        return;
    collectDiscs();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(0, 0, 0, 255));
    for (const Disc& disc : discs) {
        painter.setBrush(QBrush(disc.brush, Qt::SolidPattern));
        painter.drawEllipse(disc.rect);
    }
    painter.drawText(QPointF(10.0, 20.0), formatTimeText(shownTime));
}

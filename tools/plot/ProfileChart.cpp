/*
 * Turns one block of a profile file into a stacked column chart and saves it as a PNG. The file's
 * blocks are read and one is chosen, its last row fixes the height axis, and the columns, crypt
 * marks, axes and legend are then painted over one another into an in-memory image. That order
 * matters, because later layers must stay visible above the filled columns. The finished image is
 * encoded in memory before the target file is touched. Text can only be painted while a
 * QGuiApplication exists, so a PaintingApplication must outlive the drawing calls when the process
 * has no other.
 */
#include "tools/plot/ProfileChart.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "gui/Color.h"
#include "scenarios/crypt/CryptGeometry.h"
#include "io/ResultFile.h"

// The platform's notes while it starts (a missing session folder, say)
// concern a desktop session, which the minimal platform does not need;
// only its errors are shown.
static void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tissue-run: %s\n", qPrintable(message));
}

// An application that already exists is left alone, and `application` then stays null. The message
// filter is in place only while the constructor runs, after which the earlier handler is back.
// QGuiApplication keeps referring to argc and argv, which is why they are members, declared before
// `application` so that they are destroyed after it.
PaintingApplication::PaintingApplication()
{
    if (!QCoreApplication::instance()) {
        QtMessageHandler previous = qInstallMessageHandler(dropMessage);
        application = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(previous);
    }
    // Qt sets the locale from the environment; numbers stay "C".
    std::setlocale(LC_ALL, "C");
}

// Defined here because the header only forward-declares QGuiApplication, and unique_ptr needs the
// complete type to delete it.
PaintingApplication::~PaintingApplication() = default;

namespace {

// Indexed by cell type number, the same index that row.fraction and cellTypeColor take, so the
// order must not change on its own.
const char* typeNames[] = {"stem cell",           "niche Delta cell", "Delta cell A",    "Delta cell B",
                           "differentiated cell", "progenitor",       "Delta progenitor"};
constexpr int plottedTypes = 7;   // substrate cells are never counted in a profile

// Where the plot area sits in the picture.
constexpr int left = 80, top = 60, right = profileChartWidth - 220, bottom = profileChartHeight - 70;

QColor toQColor(const RgbColor& c) { return QColor::fromRgbF(c.red, c.green, c.blue); }

// The smallest step of 1, 2 or 5 times a power of ten that covers `range`
// in at most `most` steps.
double tickStep(double range, int most)
{
    // The range must be above 0 for the logarithm; chooseAxes passes at least one row height, 14.
    double power = std::pow(10.0, std::floor(std::log10(range / most)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (range / (factor * power) <= most)
            return factor * power;
    return 10.0 * power;
}

struct Axes {
    double xMax = 1;   // heights 0 .. xMax
    double xStep = 1;

    int px(double x) const { return left + (int)std::lround((right - left) * x / xMax); }
    // Pixel rows grow downwards, so the fraction is subtracted from the bottom: 0.25 of the 470
    // pixel height rounds to 118 and lands on row 412.
    int py(double fraction) const { return bottom - (int)std::lround((bottom - top) * fraction); }
};

Axes chooseAxes(const ProfileBlock& block)
{
    // Starting at row 0 gives an empty block an axis one row long. With last row 20 the extent is
    // 21 * 14 = 294, the step 50, and xMax is rounded up to 300, so the axis ends on a tick.
    int lastRow = 0;
    for (const ProfileRow& row : block.rows)
        lastRow = std::max(lastRow, row.row);
    double extent = (lastRow + 1) * profileRowHeight;
    Axes axes;
    axes.xStep = tickStep(extent, 10);
    axes.xMax = std::ceil(extent / axes.xStep) * axes.xStep;
    return axes;
}

QFont chartFont(int pixels, bool bold = false)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Each row is a column of its slab's width, the fractions stacked from the
// stem cells up; every band is outlined so that white (Delta cell B) shows.
void drawStackedRows(QPainter& painter, const Axes& axes, const ProfileBlock& block)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    for (const ProfileRow& row : block.rows) {
        // Both edges come from the same rounding, so one row's right edge is the next row's left
        // edge and no gap opens between columns.
        int x0 = axes.px(row.row * profileRowHeight), x1 = axes.px((row.row + 1) * profileRowHeight);
        double below = 0;
        for (int type = 0; type < plottedTypes; type++) {
            double f = row.fraction[type];
            if (!(f > 0))
                continue;
            // The cap at 1 keeps the top band inside the frame if the fractions add up to slightly
            // more than 1.
            int y0 = axes.py(below), y1 = axes.py(std::min(1.0, below + f));
            // The sum grows before the thin-band test, so a skipped band still shifts those above
            // it. A fraction of 0.001 is 0.47 pixels and may vanish, yet its share is not lost.
            below += f;
            if (y0 <= y1)
                continue;   // thinner than a pixel
            painter.setBrush(toQColor(cellTypeColor(type)));
            painter.drawRect(x0, y1, x1 - x0, y0 - y1);
        }
    }
}

// Dashed lines at the crypt's closed end and its mouth, labelled above.
void drawCryptMarks(QPainter& painter, const Axes& axes)
{
    painter.setFont(chartFont(12));
    const struct {
        double y;
        const char* label;
    } marks[] = {{CryptParameters().cryptBottom, "bottom"}, {CryptParameters().cryptMouth, "mouth"}};
    for (const auto& mark : marks) {
        // A short profile may end below the mouth; its mark would then fall to the right of the
        // plot area.
        if (mark.y > axes.xMax)
            continue;
        int x = axes.px(mark.y);
        painter.setPen(QPen(QColor(40, 40, 40), 1, Qt::DashLine));
        painter.drawLine(x, top, x, bottom);
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(QRect(x - 50, top - 18, 100, 16), Qt::AlignHCenter | Qt::AlignBottom, mark.label);
    }
}

void drawAxes(QPainter& painter, const Axes& axes)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(left, top, right - left, bottom - top);
    painter.setFont(chartFont(12));
    // Each tick is a multiple of the step rather than a running sum, and the small tolerance keeps
    // the last tick at xMax despite rounding.
    for (int k = 0; k * axes.xStep <= axes.xMax + 1e-9; k++) {
        double x = k * axes.xStep;
        int at = axes.px(x);
        painter.drawLine(at, bottom, at, bottom + 5);
        painter.drawText(QRect(at - 40, bottom + 7, 80, 16), Qt::AlignHCenter | Qt::AlignTop, QString::number(x));
    }
    for (int k = 0; k <= 5; k++) {
        double f = 0.2 * k;
        int at = axes.py(f);
        painter.drawLine(left - 5, at, left, at);
        painter.drawText(QRect(left - 50, at - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(f, 'f', 1));
    }
    painter.setFont(chartFont(14));
    painter.drawText(QRect(left, bottom + 28, right - left, 20), Qt::AlignHCenter | Qt::AlignTop,
                     QString("height along the crypt axis (grid units; rows of %1)").arg(profileRowHeight));
    // The origin moves to the middle of the axis and the page turns a quarter, so the text
    // rectangle centred on 0 reads upwards. Restoring undoes both for whatever is drawn next.
    painter.save();
    painter.translate(left - 55, (top + bottom) / 2);
    painter.rotate(-90);
    painter.drawText(QRect(-200, -20, 400, 20), Qt::AlignHCenter | Qt::AlignBottom, "fraction of the row's cells");
    painter.restore();
}

void drawLegend(QPainter& painter)
{
    int x = right + 25, y = top + 10;
    painter.setPen(Qt::black);
    painter.setFont(chartFont(14, true));
    painter.drawText(QRect(x, y, 180, 20), Qt::AlignLeft | Qt::AlignVCenter, "cell type");
    painter.setFont(chartFont(13));
    for (int type = 0; type < plottedTypes; type++) {
        y += 26;
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.setBrush(toQColor(cellTypeColor(type)));
        painter.drawRect(x, y + 2, 16, 16);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x + 24, y, 160, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QString("%1  %2").arg(type).arg(typeNames[type]));
    }
    y += 26;
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    // The same grey as the plot background in drawProfileChart; the two must change together or
    // the legend no longer explains the empty heights.
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRect(x, y + 2, 16, 16);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 24, y, 160, 20), Qt::AlignLeft | Qt::AlignVCenter, "no cells");
}

}   // namespace

QImage drawProfileChart(const ProfileBlock& block, const std::string& title)
{
    QImage image(profileChartWidth, profileChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Axes axes = chooseAxes(block);
    // Heights without a row in the file held no cells.
    painter.fillRect(QRect(left, top, right - left, bottom - top), QColor(235, 235, 235));
    // The columns switch antialiasing off to keep their edges on whole pixels, so it is switched
    // on again afterwards for the lines and text.
    drawStackedRows(painter, axes, block);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawCryptMarks(painter, axes);
    drawAxes(painter, axes);
    drawLegend(painter);
    painter.setPen(Qt::black);
    painter.setFont(chartFont(16, true));
    painter.drawText(QRect(0, 8, profileChartWidth, 24), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString(title));
    // Painting must be finished before the image is handed to the caller.
    painter.end();
    return image;
}

bool drawProfileFile(const std::string& path, long blockNumber, const std::string& pngPath, std::string& error)
{
    std::vector<ProfileBlock> blocks;
    if (!readProfileBlocks(path, blocks, error))
        return false;
    long count = (long)blocks.size();
    if (blockNumber < 0 || blockNumber > count) {
        error = "profile file \"" + path + "\" holds " + std::to_string(count) + (count == 1 ? " block" : " blocks") +
                "; there is no block " + std::to_string(blockNumber);
        return false;
    }
    // Block numbers count from 1 and 0 means the last: of 3 blocks, 1 picks index 0 and both 3 and
    // 0 pick index 2.
    long chosen = blockNumber == 0 ? count : blockNumber;
    const ProfileBlock& block = blocks[chosen - 1];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path serves
    // as the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string title = name;
    if (count > 1)
        title += ", block " + std::to_string(chosen) + " of " + std::to_string(count);
    if (block.hasTime) {
        char when[64];
        std::snprintf(when, sizeof when, ", t = %g h", block.time);
        title += when;
    }
    // Encoding into memory first means that a failure here returns before the file at pngPath is
    // touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!drawProfileChart(block, title).save(&buffer, "PNG")) {
        error = "cannot encode the chart of \"" + path + "\" as PNG";
        return false;
    }
    return replaceFile(pngPath, std::string(png.constData(), (size_t)png.size()), error);
}

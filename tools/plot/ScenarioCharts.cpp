/*
 * Draws height blocks as lines or a heat map, and species amounts as curves on a logarithmic
 * scale. The two file functions read the table, build a title and pass the data to a chart
 * function, whose image goes to savePicture. Within a chart, an Axis maps values to pixels and a
 * PlotArea fixes the frame; the data are painted first, then frame and labels over them, and the
 * colour bar or legend at the right. The chart functions take the first or last entries of their
 * input directly, so it must not be empty, and they expect bins and times in ascending order.
 */
#include "tools/plot/ScenarioCharts.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "intracellular/Caspase8Species.h"
#include "tools/plot/ChartParts.h"

namespace {

constexpr double binWidth = 7.0;   // the cylinder's bins along the floor

// A linear axis from 0 (or `low`) to a round value above `high`.
struct Axis {
    double low = 0, high = 1, step = 1;
    // The pixel ends may run either way: a vertical axis has from at the bottom and to at the top,
    // which turns it upwards without a special case.
    int from = 0, to = 1;   // pixels
    bool logarithmic = false;

    // On a logarithmic axis low, high and step are exponents of ten while v is the plain amount,
    // so v must be above 0. With low -4 and high 3, an amount of 1 has exponent 0 and lies at 4/7
    // of the axis.
    double fraction(double v) const
    {
        if (logarithmic)
            return (std::log10(v) - low) / (high - low);
        return (v - low) / (high - low);
    }
    double pixel(double v) const { return from + (to - from) * fraction(v); }
};

// Widens the range outwards to whole steps so that both ends carry a tick. From 0 to 406 with 10
// ticks the step is 50 and the axis ends at 450. An empty or reversed range becomes one unit long,
// which keeps fraction() from dividing by zero, as when all heights are 0.
Axis roundAxis(double low, double high, int from, int to, int ticks)
{
    Axis axis;
    axis.from = from;
    axis.to = to;
    if (!(high > low))
        high = low + 1;
    axis.step = tickStep(high - low, ticks);
    axis.low = std::floor(low / axis.step) * axis.step;
    axis.high = std::ceil(high / axis.step) * axis.step;
    return axis;
}

void startChart(QImage& image, QPainter& painter, const PlotArea& area)
{
    image.fill(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), QColor(250, 250, 250));
}

void drawTitle(QPainter& painter, const std::string& title)
{
    painter.setPen(Qt::black);
    painter.setFont(chartFont(16, true));
    painter.drawText(QRect(0, 8, chartWidth, 24), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(title));
}

// The frame, the ticks and labels of both axes and their titles.
void drawAxes(QPainter& painter, const PlotArea& area, const Axis& x, const Axis& y, const QString& xTitle,
              const QString& yTitle)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    painter.setFont(chartFont(12));
    // v is a running sum, so the tolerance, a tiny part of a step, keeps the last tick from being
    // lost to rounding.
    for (double v = x.low; v <= x.high + 1e-9 * x.step; v += x.step) {
        int at = (int)std::lround(x.pixel(v));
        painter.drawLine(at, area.bottom, at, area.bottom + 5);
        painter.drawText(QRect(at - 40, area.bottom + 7, 80, 16), Qt::AlignHCenter | Qt::AlignTop, tickLabel(v));
    }
    for (double v = y.low; v <= y.high + 1e-9 * y.step; v += y.step) {
        // The ticks of a logarithmic axis are already exponents, and pixel() would take their
        // logarithm again; they are therefore placed linearly between low and high. A tick at -3
        // is labelled 1e-3.
        int at = (int)std::lround(y.logarithmic ? y.from + (y.to - y.from) * (v - y.low) / (y.high - y.low)
                                                : y.pixel(v));
        painter.drawLine(area.left - 5, at, area.left, at);
        QString label = y.logarithmic ? QString("1e%1").arg((int)std::lround(v)) : tickLabel(v);
        painter.drawText(QRect(area.left - 62, at - 8, 54, 16), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.setFont(chartFont(14));
    painter.drawText(QRect(area.left, area.bottom + 28, area.right - area.left, 20), Qt::AlignHCenter | Qt::AlignTop,
                     xTitle);
    painter.save();
    painter.translate(area.left - 66, (area.top + area.bottom) / 2);
    painter.rotate(-90);
    painter.drawText(QRect(-200, -20, 400, 20), Qt::AlignHCenter | Qt::AlignBottom, yTitle);
    painter.restore();
}

// A vertical colour bar right of the plot, from `low` (bottom) to `high`.
void drawColorBar(QPainter& painter, const PlotArea& area, const QString& title, double low, double high)
{
    int x = area.right + 40, top = area.top + 30, bottom = area.bottom - 10;
    // One pixel row at a time, from fraction 1 at the top to 0 at the bottom, through the same
    // scaleColor as the data, so the bar matches what it explains.
    for (int y = top; y <= bottom; y++)
        painter.fillRect(QRect(x, y, 22, 1), scaleColor((double)(bottom - y) / (bottom - top)));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x, top, 22, bottom - top);
    painter.setFont(chartFont(14, true));
    painter.drawText(QRect(x - 20, area.top, 180, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(chartFont(12));
    painter.drawText(QRect(x + 28, top - 8, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, tickLabel(high));
    painter.drawText(QRect(x + 28, bottom - 8, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, tickLabel(low));
}

double tallest(const std::vector<HeightBlock>& blocks)
{
    double most = 0;
    for (const HeightBlock& b : blocks)
        for (const HeightPoint& p : b.points)
            most = std::max(most, p.height);
    return most;
}

// Looks only at the last point of each block, so every block needs at least one point and its
// highest bin at the end.
int lastBin(const std::vector<HeightBlock>& blocks)
{
    int last = 0;
    for (const HeightBlock& b : blocks)
        last = std::max(last, b.points.back().bin);
    return last;
}

void drawHeightLines(QPainter& painter, const PlotArea& area, const std::vector<HeightBlock>& blocks)
{
    // The axis reaches the right edge of the last bin, hence the + 1: bins 0 to 57 cover 58 * 7 =
    // 406 units.
    Axis x = roundAxis(0, (lastBin(blocks) + 1) * binWidth, area.left, area.right, 10);
    // A little room above the tallest, so its line clears the frame.
    Axis y = roundAxis(0, 1.05 * tallest(blocks), area.bottom, area.top, 8);
    // The first and last blocks set the ends of the colour scale, which relies on the blocks being
    // in order of time.
    int first = blocks.front().time, last = blocks.back().time;
    for (const HeightBlock& block : blocks) {
        // For times from 0 to 100 h a block at 25 h gets 0.25 of the scale. A single block, or
        // blocks all at one time, would divide by zero and takes the yellow end instead.
        double when = last > first ? (double)(block.time - first) / (last - first) : 1.0;
        painter.setPen(QPen(scaleColor(when), 2));
        QPainterPath path;
        // Must not be -1: bin 0 would then look like the successor of an earlier bin, and the path
        // would start with a line from the picture's corner.
        int previous = -2;
        for (const HeightPoint& p : block.points) {
            // The point sits at the middle of its bin, so bin 3, which spans 21 to 28, is drawn at
            // 24.5.
            QPointF at(x.pixel((p.bin + 0.5) * binWidth), y.pixel(p.height));
            // A bin no cell covered breaks the line.
            if (p.bin == previous + 1)
                path.lineTo(at);
            else
                path.moveTo(at);
            previous = p.bin;
        }
        painter.drawPath(path);
    }
    drawAxes(painter, area, x, y, "position along the floor (grid units; bins of 7)", "height of the tissue");
    drawColorBar(painter, area, "time (h)", first, last);
}

void drawHeightMap(QPainter& painter, const PlotArea& area, const std::vector<HeightBlock>& blocks)
{
    Axis x = roundAxis(0, (lastBin(blocks) + 1) * binWidth, area.left, area.right, 10);
    // One maximum over all blocks, so that a colour means the same height in every band.
    double most = tallest(blocks);
    size_t count = blocks.size();
    // Each block is a band of the plot's height, the first at the bottom.
    double band = (double)(area.bottom - area.top) / count;
    painter.setPen(Qt::NoPen);
    for (size_t k = 0; k < count; k++) {
        // Adjacent bands round the same boundary, so they meet without a gap. With 4 blocks a band
        // is 117.5 pixels, and the first runs from row 530 up to row 413, where the second begins.
        int y0 = (int)std::lround(area.bottom - (k + 1) * band), y1 = (int)std::lround(area.bottom - k * band);
        for (const HeightPoint& p : blocks[k].points) {
            int x0 = (int)std::lround(x.pixel(p.bin * binWidth)),
                x1 = (int)std::lround(x.pixel((p.bin + 1) * binWidth));
            // At least one pixel each way, so that a bin or band narrower than a pixel is still
            // painted. When every height is 0 the division is skipped and the lowest colour used.
            painter.fillRect(QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)),
                             scaleColor(most > 0 ? p.height / most : 0));
        }
    }
    // The time axis labels the bands by their blocks' times.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    painter.setFont(chartFont(12));
    // Thins the labels when there are many blocks: 25 blocks give every second one, 13 labels,
    // while fewer than 20 are all labelled.
    size_t every = std::max<size_t>(1, count / 10);
    for (size_t k = 0; k < count; k += every) {
        // The label stands at the middle of its band. Bands are equally high whatever the time
        // between blocks, so the axis shows block order and is not a linear time scale.
        int at = (int)std::lround(area.bottom - (k + 0.5) * band);
        painter.drawLine(area.left - 5, at, area.left, at);
        painter.drawText(QRect(area.left - 62, at - 8, 54, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(blocks[k].time));
    }
    // The frame and ticks are drawn here and not by drawAxes, which would put a linear scale on
    // the left side.
    for (double v = x.low; v <= x.high + 1e-9 * x.step; v += x.step) {
        int at = (int)std::lround(x.pixel(v));
        painter.drawLine(at, area.bottom, at, area.bottom + 5);
        painter.drawText(QRect(at - 40, area.bottom + 7, 80, 16), Qt::AlignHCenter | Qt::AlignTop, tickLabel(v));
    }
    painter.setFont(chartFont(14));
    painter.drawText(QRect(area.left, area.bottom + 28, area.right - area.left, 20), Qt::AlignHCenter | Qt::AlignTop,
                     "position along the floor (grid units; bins of 7)");
    painter.save();
    painter.translate(area.left - 66, (area.top + area.bottom) / 2);
    painter.rotate(-90);
    painter.drawText(QRect(-200, -20, 400, 20), Qt::AlignHCenter | Qt::AlignBottom, "time of the block (h)");
    painter.restore();
    drawColorBar(painter, area, "height", 0, most);
}

}   // namespace

QImage drawHeightChart(const std::vector<HeightBlock>& blocks, HeightStyle style, const std::string& title)
{
    QImage image(chartWidth, chartHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    PlotArea area;
    startChart(image, painter, area);
    if (style == HeightStyle::lines)
        drawHeightLines(painter, area, blocks);
    else
        drawHeightMap(painter, area, blocks);
    drawTitle(painter, title);
    painter.end();
    return image;
}

QImage drawStateChart(const std::vector<StateLine>& lines, const std::string& title)
{
    QImage image(chartWidth, chartHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    PlotArea area;
    startChart(image, painter, area);
    // Only amounts above 0 take part, since the others have no logarithm. If there are none, least
    // stays at HUGE_VAL and the axis falls back to the exponents 0 to 1.
    double least = HUGE_VAL, most = 0;
    for (const StateLine& line : lines)
        for (double v : line.species)
            if (v > 0) {
                least = std::min(least, v);
                most = std::max(most, v);
            }
    // The time axis ends at the last line's time, so the lines must be in ascending order for the
    // whole run to fit.
    Axis x = roundAxis(0, lines.back().t, area.left, area.right, 10);
    Axis y;
    y.logarithmic = true;
    y.from = area.bottom;
    y.to = area.top;
    // Whole decades, with room beyond the extremes so their lines clear the frame.
    y.low = least < HUGE_VAL ? std::floor(std::log10(least) - 0.25) : 0;
    // Amounts from 0.001 to 100 have exponents -3 and 2; the margin of 0.25 makes them -3.25 and
    // 2.25, and rounding outwards gives an axis from 1e-4 to 1e3.
    y.high = most > 0 ? std::ceil(std::log10(most) + 0.25) : 1;
    if (!(y.high > y.low))
        y.high = y.low + 1;
    // A whole number of decades per tick, so that the labels stay whole exponents: 7 decades give
    // step 1, and 13 give step 2.
    y.step = std::max(1.0, std::ceil((y.high - y.low) / 10));
    painter.save();
    // Keeps thick lines inside the plot area; the restore after the loop lifts the clip again,
    // without which the axis labels and legend would be cut off.
    painter.setClipRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
    for (int s = 0; s < 18; s++) {
        painter.setPen(QPen(lineColor(s, 18), 2));
        QPainterPath path;
        // False at the start and after each gap, so the next drawable amount begins a new piece
        // instead of being joined across the gap.
        bool drawing = false;
        for (const StateLine& line : lines) {
            double v = line.species[s];
            // A value at or below 0 has no place on the scale: the line breaks.
            if (!(v > 0)) {
                drawing = false;
                continue;
            }
            QPointF at(x.pixel(line.t), y.pixel(v));
            if (drawing)
                path.lineTo(at);
            else
                path.moveTo(at);
            drawing = true;
        }
        painter.drawPath(path);
    }
    painter.restore();
    drawAxes(painter, area, x, y, "time (h)", "amount (logarithmic)");
    // The legend: each species with its colour, or marked when never above 0.
    int lx = area.right + 20, ly = area.top - 6;
    painter.setFont(chartFont(11));
    // Uses the same lineColor arguments as the curves, so each entry matches its line. Rows are 25
    // pixels apart: the first starts at 54 and the last at 479, which fits the picture's height of
    // 600.
    for (int s = 0; s < 18; s++) {
        bool shown = false;
        for (const StateLine& line : lines)
            shown = shown || line.species[s] > 0;
        int at = ly + 25 * s;
        painter.setPen(QPen(lineColor(s, 18), 3));
        if (shown)
            painter.drawLine(lx, at + 9, lx + 22, at + 9);
        painter.setPen(shown ? Qt::black : QColor(130, 130, 130));
        painter.drawText(QRect(lx + 28, at, 180, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString("%1 %2%3").arg(s).arg(caspase8SpeciesNames[s]).arg(shown ? "" : " (never > 0)"));
    }
    drawTitle(painter, title);
    painter.end();
    return image;
}

bool drawHeightFile(const std::string& path, long block, HeightStyle style, const std::string& pngPath,
                    std::string& error)
{
    std::vector<HeightBlock> blocks;
    if (!readHeightBlocks(path, blocks, error))
        return false;
    long count = (long)blocks.size();
    // 0 is accepted and means every block; numbers count from 1 up to the count.
    if (block < 0 || block > count) {
        error = "height file \"" + path + "\" holds " + std::to_string(count) + (count == 1 ? " block" : " blocks") +
                "; there is no block " + std::to_string(block);
        return false;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string title = name + (style == HeightStyle::lines ? ", height along the floor" : ", height over time");
    if (block > 0) {
        // The chosen block is copied into the list before the vector is overwritten, so assigning
        // from its own element is sound. The chart functions then see a single block, and its axes
        // and colours are scaled to it alone.
        blocks = {blocks[block - 1]};
        title += ", block " + std::to_string(block) + " of " + std::to_string(count);
    }
    // Comes after the choice, so the title shows the one time of a picked block or the span of all
    // that are drawn.
    title += ", t = " + std::to_string(blocks.front().time) +
             (blocks.size() > 1 ? " .. " + std::to_string(blocks.back().time) : std::string()) + " h";
    return savePicture(drawHeightChart(blocks, style, title), pngPath, error);
}

bool drawStateFile(const std::string& path, const std::string& pngPath, std::string& error)
{
    std::vector<StateLine> lines;
    if (!readStateLines(path, lines, error))
        return false;
    std::string name = path.substr(path.find_last_of('/') + 1);
    char span[96];
    // The times come from the first and last lines, the same order that the chart's time axis
    // depends on.
    std::snprintf(span, sizeof span, ", caspase-8 species of cell 0, t = %g .. %g h", lines.front().t, lines.back().t);
    return savePicture(drawStateChart(lines, name + span), pngPath, error);
}

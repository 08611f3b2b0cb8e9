/*
 * Builds the key to a display mode's colours as plain data, then measures and paints it. legendFor
 * fills either the swatches or the bar, and the measuring and painting code branches on which one
 * is present. contentSize and paintLegend use the same font and spacing constants but work the
 * layout out separately, so a change to one has to be matched in the other.
 */
#include "gui/Legend.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cstdio>

#include "gui/DisplayMode.h"

namespace {

const int margin = 12;   // from the picture's edges
const int padding = 8;   // inside the legend's box
const int rowHeight = 22;
const int swatchSize = 14;
const int barWidth = 20;
const int barHeight = 160;
const int clearOfText = 80;   // below the knock-out line's baseline (60) and its descent

// Indexed by cell type, in the same order as the colours in cellTypeColor. legendFor reads
// cellTypeCount entries, so a new type needs a name here too.
const char* const typeNames[] = {"stem cell",           "niche Delta cell", "Delta cell A",     "Delta cell B",
                                 "differentiated cell", "progenitor",       "Delta progenitor", "substrate cell"};

// Sized in pixels, so the text keeps its proportion to the pixel constants above at any screen
// resolution.
QFont legendFont()
{
    QFont font("Arial");
    font.setPixelSize(16);
    return font;
}

QColor qtColor(RgbColor c) { return QColor::fromRgbF(c.red, c.green, c.blue); }

std::string formatValue(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", (double)value);
    return text;
}

// The size of the box the legend's content needs.
QSize contentSize(const Legend& legend)
{
    QFontMetrics metrics(legendFont());
    if (!legend.swatches.empty()) {
        int widest = 0;
        for (const LegendEntry& e : legend.swatches)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(e.name)));
        // The 8 is the gap between disc and name that paintLegend leaves as well. Eight types make
        // a height of 8 * 22 = 176 pixels.
        return {swatchSize + 8 + widest, (int)legend.swatches.size() * rowHeight};
    }
    int labels = std::max(metrics.horizontalAdvance(QString::fromStdString(legend.low)),
                          metrics.horizontalAdvance(QString::fromStdString(legend.high)));
    // The name stands in a row of its own above the bar, so the wider of the two rows decides.
    int width = std::max(barWidth + 8 + labels, metrics.horizontalAdvance(QString::fromStdString(legend.barName)));
    // Of the half text height added, paintLegend puts a quarter between the name and the bar; the
    // rest stays free below the bar.
    return {width, rowHeight + barHeight + metrics.height() / 2};
}

}   // namespace

Legend legendFor(int mode, int32_t component, const ColoringParameters& coloring)
{
    Legend legend;
    switch (mode) {
    case CellTypesMode:
        for (int type = 0; type < cellTypeCount; type++)
            legend.swatches.push_back({cellTypeColor(type), typeNames[type]});
        return legend;
    case WntMode:
        legend.barName = "WNT level";
        legend.low = "0";
        legend.high = "1";
        break;
    case DeltaMode:
        legend.barName = "Delta";
        legend.low = "0";
        legend.high = "1";
        break;
    case NotchMode:
        legend.barName = "state (" + std::to_string(component) + ")";
        legend.low = "0";
        legend.high = "1";
        break;
    case PressureMode:
        // |pressure| / threshold, clamped: the top stands for the threshold and above.
        legend.barName = "|pressure|";
        legend.low = "0";
        // The escape is the greater-or-equal sign, and %g drops trailing zeros, so a threshold of
        // 0.5 is labelled with that sign and "0.5".
        legend.high = "\u2265 " + formatValue(coloring.pressureThreshold);
        break;
    // The grid mode and unknown modes leave both the swatches and the bar unset, which isEmpty
    // reports as nothing to draw.
    default:
        return legend;
    }
    legend.bar = true;
    return legend;
}

bool isEmpty(const Legend& legend) { return legend.swatches.empty() && !legend.bar; }

QRect legendArea(const Legend& legend, int width, int height)
{
    if (isEmpty(legend))
        return QRect();
    QSize content = contentSize(legend);
    int w = content.width() + 2 * padding, h = content.height() + 2 * padding;
    // Anchored to the bottom right: at a picture width of 800 and a box width of 116, the left
    // edge is 800 - 12 - 116 = 672.
    QRect area(width - margin - w, height - margin - h, w, h);
    // A window too small for it beside the text shows none.
    if (area.left() < 0 || area.top() < clearOfText)
        return QRect();
    return area;
}

void paintLegend(QPainter& painter, const Legend& legend, int width, int height)
{
    if (isEmpty(legend))
        return;
    QRect area = legendArea(legend, width, height);
    if (area.isEmpty())
        return;
    // Pen, brush, font and render hints change below; each way out from here on needs a matching
    // restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(QColor(255, 255, 255, 225));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay inside the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setFont(legendFont());
    QFontMetrics metrics(legendFont());
    int x = area.left() + padding, y = area.top() + padding;
    // Text baselines sit in the middle of their row.
    int baseline = (rowHeight + metrics.ascent() - metrics.descent()) / 2;
    if (!legend.swatches.empty()) {
        for (const LegendEntry& e : legend.swatches) {
            painter.setPen(QColor(90, 90, 90));
            painter.setBrush(qtColor(e.color));
            // Centres the disc in its row: (22 - 14) / 2 = 4 pixels from the top.
            painter.drawEllipse(QRectF(x, y + (rowHeight - swatchSize) / 2.0, swatchSize, swatchSize));
            painter.setPen(Qt::black);
            painter.drawText(x + swatchSize + 8, y + baseline, QString::fromStdString(e.name));
            y += rowHeight;
        }
        painter.restore();
        return;
    }
    painter.setPen(Qt::black);
    painter.drawText(x, y + baseline, QString::fromStdString(legend.barName));
    int top = y + rowHeight + metrics.height() / 4;
    // The palette from 1 at the top to 0 at the bottom, one pixel row each.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < barHeight; row++) {
        // Samples the middle of each row: row 0 gives 1 - 0.5 / 160 = 0.996875 and row 159 gives
        // 0.003125.
        double value = 1.0 - (row + 0.5) / barHeight;
        painter.fillRect(x, top + row, barWidth, 1, qtColor(viewPalette(value)));
    }
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x, top, barWidth - 1, barHeight - 1);
    painter.setPen(Qt::black);
    int labelX = x + barWidth + 8;
    // The upper label hangs from the bar's top edge and the lower one rests on its bottom edge, so
    // neither sticks out far beyond the bar.
    painter.drawText(labelX, top + metrics.ascent() - 2, QString::fromStdString(legend.high));
    painter.drawText(labelX, top + barHeight - metrics.descent(), QString::fromStdString(legend.low));
    painter.restore();
}

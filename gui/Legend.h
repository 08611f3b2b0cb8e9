#pragma once
// The key to the colours of the 3-D view, drawn in its bottom right corner
// (clear of the three text lines at the top): the cell types' colours with
// their names, or the palette as a colour bar with its range.
#include <QPainter>
#include <QRect>
#include <string>
#include <vector>

#include "gui/CellColoring.h"
#include "gui/Color.h"

struct LegendEntry {
    RgbColor color;
    std::string name;
};

struct Legend {
    std::vector<LegendEntry> swatches;   // the cell types mode: one per type
    bool bar = false;                    // the palette modes: a colour bar
    std::string barName;                 // what the bar measures
    std::string low, high;               // the values at its bottom and top
};

// The legend of a display mode; the grid mode has none (empty).
Legend legendFor(int mode, int32_t component, const ColoringParameters& coloring);
bool isEmpty(const Legend& legend);

// Where the legend goes on a picture of width x height pixels; empty (and
// not drawn) when the picture is too small for it below the text lines.
QRect legendArea(const Legend& legend, int width, int height);
void paintLegend(QPainter& painter, const Legend& legend, int width, int height);

#pragma once
// The three text lines drawn over the 3-D view, and the legend.
#include <QFont>
#include <QPainter>
#include <cstdint>
#include <string>

#include "gui/Legend.h"
#include "model/Knockouts.h"

// Where each line starts: the left end of its baseline, in window pixels
// from the top-left corner.
struct TextPosition {
    int x;
    int y;
};
constexpr TextPosition titlePosition = {50, 30};
constexpr TextPosition knockoutPosition = {50, 60};
constexpr TextPosition timePosition = {400, 30};

// "Arial" at 30 points as the positions above were laid out for: one point
// to the pixel (a 72 dpi screen), so 30 pixels high whatever the screen's
// resolution. At 96 or 100 dpi 30 points would be 40 to 42 pixels, and the
// title would run into the time line and be cut at the top of the window.
// Where no Arial is installed, fontconfig's metric-compatible Liberation
// Sans (fonts-liberation) takes its place with the same widths.
QFont overlayFont();

// The five knock-out switches, in the order the overlay lists them.
struct KnockoutFlags {
    int8_t wnt = 0;
    int8_t notch = 0;
    int8_t ephrinB12 = 0;
    int8_t ephB2 = 0;
    int8_t ephB3 = 0;
};

struct KnockoutQueue;   // io/KnockoutLog.h

// The flags of switch values given in the order of the keys 1 to 5.
KnockoutFlags knockoutFlags(const int8_t* values);
// What the knock-out line shows: the switches as the keys have set them,
// including presses still queued for the simulation's next step (without a
// queue, the current values of `switches`).
KnockoutFlags readShownKnockoutFlags(const Knockouts& switches, KnockoutQueue* queue);

// "Color Code: ..." for a display mode; mode 3 names `component`, mode 5
// (and any unknown mode) is empty.
std::string titleLine(int mode, int component);

// "Knockout: " followed by " WNT-", " Notch+", ... for each switch that is
// not 0 ('-' for knocked out, '+' for any other non-zero value).
std::string knockoutLine(const KnockoutFlags& flags);

// "Time: %.2lf days" of a time in hours.
std::string timeLine(float hours);

// What is written over one picture; an empty legend is not drawn.
struct OverlayContent {
    std::string title;
    std::string knockouts;
    std::string time;
    Legend legend;
};

// Draws the three lines in black at their positions and the legend in its
// corner, on a picture of width x height pixels (the window's, or an image).
void paintOverlay(QPainter& painter, const OverlayContent& content, int width, int height);

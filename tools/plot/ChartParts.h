#pragma once
// What the charts share: their size, fonts, tick steps, a colour scale and
// the PNG they are saved as.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <string>

constexpr int chartWidth = 1000;
constexpr int chartHeight = 600;

// The plot area of a chart with a legend or colour bar on its right.
struct PlotArea {
    int left = 80, top = 60, right = chartWidth - 220, bottom = chartHeight - 70;
};

QFont chartFont(int pixels, bool bold = false);

// The smallest step of 1, 2 or 5 times a power of ten that covers `range`
// in at most `most` steps.
double tickStep(double range, int most);

// A colour from dark blue (0) through green to yellow (1), for heights and
// times; clamped to 0..1.
QColor scaleColor(double fraction);

// A distinct colour for line `k` of `count`.
QColor lineColor(int k, int count);

// A number as a tick label: "0.5", "20", "1e+03".
QString tickLabel(double value);

// Writes `image` as a PNG to `path`, replacing it whole. False with `error`
// naming the file.
bool savePicture(const QImage& image, const std::string& path, std::string& error);

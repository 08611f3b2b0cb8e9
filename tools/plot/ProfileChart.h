#pragma once
// The crypt's profiles as a picture: the fraction of each cell type along
// the crypt axis, stacked, in the 3-D view's type colours, with axes, tick
// labels, axis titles and a legend. Drawn with Qt's painter into an image,
// so no display is needed.
#include <QImage>
#include <memory>
#include <string>

#include "io/ProfileTable.h"

class QGuiApplication;

constexpr int profileChartWidth = 1000;
constexpr int profileChartHeight = 600;
// Row j of a profile covers heights 14j .. 14(j+1): the crypt grid's box edge.
constexpr double profileRowHeight = 14.0;

// Painting text needs a QGuiApplication. This makes one on the "minimal"
// platform with its fonts, which needs no display (and, unlike "offscreen",
// frees all it made), when the process has none yet; it lives as long as
// this object. The process locale stays "C".
class PaintingApplication {
public:
    PaintingApplication();
    ~PaintingApplication();
    PaintingApplication(const PaintingApplication&) = delete;
    PaintingApplication& operator=(const PaintingApplication&) = delete;

private:
    char name[16] = "tissue-run", option[16] = "-platform", platform[32] = "minimal:enable_fonts";
    int argc = 3;
    char* argv[4] = {name, option, platform, nullptr};
    std::unique_ptr<QGuiApplication> application;
};

// The chart of one profile, titled `title`. Needs a QGuiApplication.
QImage drawProfileChart(const ProfileBlock& block, const std::string& title);

// Reads the profile file at `path` and writes the chart of its block
// `blockNumber` (1 the first, 0 the last) as a PNG to `pngPath`, replacing
// it whole. False with a one-line `error` when the file cannot be read,
// holds no such block, or the picture cannot be written (an old picture is
// then left as it was). Needs a QGuiApplication.
bool drawProfileFile(const std::string& path, long blockNumber, const std::string& pngPath, std::string& error);

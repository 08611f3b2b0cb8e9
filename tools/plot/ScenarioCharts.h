#pragma once
// The 2-D scenarios' results as pictures, drawn with Qt's painter like the
// crypt's profiles (tools/plot/ProfileChart.h):
//
// - the cylinder's height profile ("height.dat") as lines, one per block
//   (the height along the floor at that time, coloured by time), or as a
//   heat map (position along the floor across, time up, height as colour);
// - the monolayer's states ("state.dat") as the 18 caspase-8 species over
//   time on a logarithmic scale (a species that is never above 0, such as
//   the inert one, cannot be shown there and is marked so in the legend).
#include <QImage>
#include <string>
#include <vector>

#include "io/ScenarioTables.h"

enum class HeightStyle { lines, heatMap };

QImage drawHeightChart(const std::vector<HeightBlock>& blocks, HeightStyle style, const std::string& title);
QImage drawStateChart(const std::vector<StateLine>& lines, const std::string& title);

// Reads the file at `path` and writes its chart as a PNG to `pngPath`
// (replaced whole). `block` (1 the first, 0 all) picks one block of the
// height lines. False with a one-line `error` when the file cannot be
// read, holds no such block, or the picture cannot be written. Need a
// QGuiApplication.
bool drawHeightFile(const std::string& path, long block, HeightStyle style, const std::string& pngPath,
                    std::string& error);
bool drawStateFile(const std::string& path, const std::string& pngPath, std::string& error);

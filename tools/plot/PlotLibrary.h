#pragma once
// The charts in a library of their own ("tissue-plot.so", in lib/tissue
// beside the programs' bin folder). Drawing them needs Qt's GUI module and,
// through it, OpenGL's libraries, which tissue-run must not need to start
// on a machine without a graphics stack; so tissue-run loads the library
// only when it is asked for a picture.
#include <string>

// The library's one entry: reads the profile file at `path` and writes the
// chart of its block `block` (1 the first, 0 the last) as a PNG to `png`.
// False with a one-line `error` when that fails (tools/plot/ProfileChart.h).
using PlotProfileFile = bool (*)(const char* path, long block, const char* png, std::string* error);
constexpr const char* plotProfileFileSymbol = "tissuePlotProfileFile";

// The library's general entry: the chart of `kind` ("profile", "height" or
// "state"; tools/plot/ScenarioCharts.h) of the file at `path`, with `block`
// (1 the first, 0 the last profile or every height block) and `style`
// ("lines" or "heatmap", for the heights).
using PlotChart = bool (*)(const char* kind, const char* path, long block, const char* style, const char* png,
                           std::string* error);
constexpr const char* plotChartSymbol = "tissuePlotChart";

// Loads the library (once per call; the process keeps it) and draws the
// chart. False with a one-line `error` when the library cannot be loaded
// (Qt's GUI libraries missing, say) or the chart cannot be drawn.
bool plotProfileFile(const std::string& path, long block, const std::string& png, std::string& error);
bool plotChart(const std::string& kind, const std::string& path, long block, const std::string& style,
               const std::string& png, std::string& error);

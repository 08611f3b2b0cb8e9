// The entries of the charts' library (tools/plot/PlotLibrary.h).
#include <string>

#include "tools/plot/PlotLibrary.h"
#include "tools/plot/ProfileChart.h"
#include "tools/plot/ScenarioCharts.h"

// C linkage keeps the name unmangled, so dlsym finds it under the string in PlotLibrary.h; name
// and signature must change there too.
extern "C" bool tissuePlotProfileFile(const char* path, long block, const char* png, std::string* error)
{
    PaintingApplication painting;
    return drawProfileFile(std::string(path), block, std::string(png), *error);
}

extern "C" bool tissuePlotChart(const char* kind, const char* path, long block, const char* style, const char* png,
                                std::string* error)
{
    PaintingApplication painting;
    std::string which = kind;
    // Only "height" and "state" are told apart: another kind is drawn as a profile, and a style
    // other than "heatmap" as lines.
    if (which == "height")
        return drawHeightFile(path, block, std::string(style) == "heatmap" ? HeightStyle::heatMap : HeightStyle::lines,
                              png, *error);
    if (which == "state")
        return drawStateFile(path, png, *error);
    return drawProfileFile(path, block, png, *error);
}

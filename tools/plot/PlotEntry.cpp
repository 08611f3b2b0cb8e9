// The entry of the charts' library (tools/plot/PlotLibrary.h).
#include <string>

#include "tools/plot/PlotLibrary.h"
#include "tools/plot/ProfileChart.h"

extern "C" bool tissuePlotProfileFile(const char* path, long block, const char* png, std::string* error)
{
    PaintingApplication painting;
    return drawProfileFile(std::string(path), block, std::string(png), *error);
}

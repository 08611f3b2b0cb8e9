#include "io/VtkSeries.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io/ResultFile.h"

long vtkFrameIndex(double t, double period) { return (long)std::floor(t / period); }

std::string vtkFrameName(long index)
{
    char name[64];
    std::snprintf(name, sizeof name, "cells_%06ld.vtp", index);
    return name;
}

std::string vtkSubstrateName(long index)
{
    if (index < 0)
        return "substrate.vtp";
    char name[64];
    std::snprintf(name, sizeof name, "substrate_%06ld.vtp", index);
    return name;
}

// `name` is prefix, six or more digits, ".vtp": what the names above give.
static bool isNumberedName(const std::string& name, const std::string& prefix)
{
    const std::string suffix = ".vtp";
    if (name.size() < prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t k = prefix.size(); k < name.size() - suffix.size(); k++)
        if (!std::isdigit((unsigned char)name[k]))
            return false;
    return true;
}

bool isVtkSeriesFile(const std::string& name)
{
    return name == vtkCollectionName || name == vtkSubstrateName(-1) || isNumberedName(name, "cells_") ||
           isNumberedName(name, "substrate_");
}

std::string composeCollection(const std::vector<VtkFrame>& frames, double period)
{
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
                      "<Collection>\n";
    // %.17g prints each time exactly, and half hours (the default) short.
    for (const VtkFrame& frame : frames) {
        const double time = (double)frame.index * period;
        appendFormatted(xml, "<DataSet timestep=\"%.17g\" group=\"\" part=\"0\" file=\"%s\"/>\n", time,
                        frame.file.c_str());
        // A part that does not change is listed again at every time, since
        // ParaView shows at each time the parts listed for it.
        if (!frame.substrate.empty())
            appendFormatted(xml, "<DataSet timestep=\"%.17g\" group=\"\" part=\"1\" file=\"%s\"/>\n", time,
                            frame.substrate.c_str());
    }
    xml += "</Collection>\n</VTKFile>\n";
    return xml;
}

static std::string inFolder(const VtkSeries& series, const std::string& name) { return series.folder + "/" + name; }

// The collection, frames and substrates an earlier series left; another
// file (or a folder) of the same name pattern is the user's and stays.
bool removeEarlierSeries(const std::string& folder, std::string& error)
{
    std::error_code code;
    std::vector<std::filesystem::path> earlier;
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        std::error_code kind;
        if (isVtkSeriesFile(it->path().filename().string()) && !it->is_directory(kind))
            earlier.push_back(it->path());
    }
    if (code) {
        error = "cannot list the folder \"" + folder + "\" of the VTK frames: " + code.message();
        return false;
    }
    for (const std::filesystem::path& path : earlier)
        if (!std::filesystem::remove(path, code) && code) {
            error = "cannot remove \"" + path.string() + "\" of an earlier VTK series: " + code.message();
            return false;
        }
    return true;
}

bool startVtkSeries(VtkSeries& series, const std::string& folder, std::string& error)
{
    series = VtkSeries();
    series.folder = folder;
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder)) {
        error = "cannot make the folder \"" + folder + "\" for the VTK frames" +
                (code ? ": " + code.message() : ": a file of that name is in the way");
        return false;
    }
    return removeEarlierSeries(folder, error) &&
           replaceFile(inFolder(series, vtkCollectionName), composeCollection(series.frames), error);
}

// The substrate file of the frame `frameIndex`: the one last written while
// the substrate stays as it was, else a new file with its arrays now
// (named after the frame when it is not the series' first). Empty when
// the population holds no substrate cells.
static bool writeSubstrateIfChanged(VtkSeries& series, const AgentList<Agent>* list, long frameIndex,
                                    std::string& file, std::string& error)
{
    file.clear();
    PolyDataArrays substrate = collectPolyData(list, VtkPart::Substrate, series.model);
    if (substrate.points == 0)
        return true;
    if (series.substrateFile.empty() || substrate != series.substrate) {
        std::string name = vtkSubstrateName(series.substrateFile.empty() ? -1 : frameIndex);
        if (!replaceFile(inFolder(series, name), composePolyData(substrate, std::nullopt), error))
            return false;
        series.substrate = std::move(substrate);
        series.substrateFile = name;
    }
    file = series.substrateFile;
    return true;
}

bool writeDueVtkFrame(VtkSeries& series, const AgentList<Agent>* list, double t, std::string& error)
{
    if (series.failed) {
        error = series.error;
        return false;
    }
    long index = vtkFrameIndex(t, series.period);
    if (!series.frames.empty() && index <= series.frames.back().index)
        return true;
    VtkFrame frame{index, vtkFrameName(index), ""};
    if (writeSubstrateIfChanged(series, list, index, frame.substrate, error)) {
        series.frames.push_back(frame);
        if (replaceFile(inFolder(series, frame.file), composePolyData(list, VtkPart::MovingCells, t, series.model), error) &&
            replaceFile(inFolder(series, vtkCollectionName), composeCollection(series.frames, series.period), error))
            return true;
        // The collection on disk still lists only the frames before this one.
        series.frames.pop_back();
    }
    series.failed = true;
    series.error = error;
    return false;
}

void addVtkFrameHooks(StepHooks& hooks, VtkSeries& series, const AgentList<Agent>* list)
{
    auto write = [&series, list](double t) {
        bool failedBefore = series.failed;
        std::string error;
        if (!writeDueVtkFrame(series, list, t, error) && !failedBefore)
            std::fprintf(stderr, "\nvtk: %s; no further frames are written\n", error.c_str());
    };
    auto before = hooks.beforeStep;
    hooks.beforeStep = [before, write](long step, float t) {
        if (before)
            before(step, t);
        if (step == 0)
            write(t);
    };
    auto after = hooks.afterStep;
    hooks.afterStep = [after, write](long step, float tn) {
        if (after)
            after(step, tn);
        write(tn);
    };
}

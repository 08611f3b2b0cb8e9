#include "io/VtkSeries.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io/ResultFile.h"
#include "io/VtkPolyData.h"

long vtkFrameIndex(double t) { return (long)std::floor(t / vtkFramePeriod); }

std::string vtkFrameName(long index)
{
    char name[64];
    std::snprintf(name, sizeof name, "cells_%06ld.vtp", index);
    return name;
}

std::string composeCollection(const std::vector<VtkFrame>& frames)
{
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
                      "<Collection>\n";
    // Half hours are exact in binary, so %.17g prints them short and exact.
    for (const VtkFrame& frame : frames)
        appendFormatted(xml, "<DataSet timestep=\"%.17g\" group=\"\" part=\"0\" file=\"%s\"/>\n",
                        (double)frame.index * vtkFramePeriod, frame.file.c_str());
    xml += "</Collection>\n</VTKFile>\n";
    return xml;
}

static std::string inFolder(const VtkSeries& series, const std::string& name) { return series.folder + "/" + name; }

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
    return replaceFile(inFolder(series, vtkCollectionName), composeCollection(series.frames), error);
}

bool writeDueVtkFrame(VtkSeries& series, const AgentList<Agent>* list, double t, std::string& error)
{
    if (series.failed) {
        error = series.error;
        return false;
    }
    long index = vtkFrameIndex(t);
    if (!series.frames.empty() && index <= series.frames.back().index)
        return true;
    VtkFrame frame{index, vtkFrameName(index)};
    series.frames.push_back(frame);
    if (replaceFile(inFolder(series, frame.file), composePolyData(list, t, series.model), error) &&
        replaceFile(inFolder(series, vtkCollectionName), composeCollection(series.frames), error))
        return true;
    // The collection on disk still lists only the frames before this one.
    series.frames.pop_back();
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

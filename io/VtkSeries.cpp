#include "io/VtkSeries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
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

static std::string inFolder(const VtkSeries& series, const std::string& name) { return series.folder + "/" + name; }

std::string composeCollection(const std::vector<VtkFrame>& frames, double period)
{
    std::string xml =
        "<?xml version=\"1.0\"?>\n"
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

// Whether `folder` is a folder itself, not a symbolic link to one.
static bool isRealFolder(const std::string& folder)
{
    struct stat status;
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

static std::string notRealFolderMessage(const std::string& folder)
{
    return "cannot use \"" + folder + "\" for the VTK frames: it is a symbolic link, not a folder of the run";
}

// The collection, frames and substrates an earlier series left; another
// file (or a folder) of the same name pattern is the user's and stays.
bool removeEarlierSeries(const std::string& folder, std::string& error, const std::vector<std::string>& keep)
{
    struct stat status;
    if (lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        error = notRealFolderMessage(folder);
        return false;
    }
    std::error_code code;
    std::vector<std::filesystem::path> earlier;
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        std::error_code kind;
        std::string name = it->path().filename().string();
        if (isVtkSeriesFile(name) && !it->is_directory(kind) && std::find(keep.begin(), keep.end(), name) == keep.end())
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

bool openVtkSeries(VtkSeries& series, const std::string& folder, std::string& error)
{
    series = VtkSeries();
    series.folder = folder;
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0)
        return true;   // made when the series begins
    if (S_ISLNK(status.st_mode))
        error = notRealFolderMessage(folder);
    else if (!S_ISDIR(status.st_mode))
        error = "cannot make the folder \"" + folder + "\" for the VTK frames: a file of that name is in the way";
    return error.empty();
}

// The series' folder, made if missing (and its parents); never a link.
static bool makeVtkFolder(const std::string& folder, std::string& error)
{
    struct stat status;
    if (lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        error = notRealFolderMessage(folder);
        return false;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !isRealFolder(folder)) {
        error = "cannot make the folder \"" + folder + "\" for the VTK frames" +
                (code ? ": " + code.message() : ": a file of that name is in the way");
        return false;
    }
    return true;
}

// The value of attribute `name` in an XML line of the collection, or "".
static std::string attributeOf(const std::string& line, const std::string& name)
{
    std::string start = " " + name + "=\"";
    size_t at = line.find(start);
    if (at == std::string::npos)
        return "";
    at += start.size();
    size_t end = line.find('"', at);
    return end == std::string::npos ? "" : line.substr(at, end - at);
}

static bool isRegularFile(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The frames up to series.keepThrough that the collection on disk lists, in
// its order, as long as each is one this system names and finds there.
static std::vector<VtkFrame> listedFramesToKeep(const VtkSeries& series)
{
    std::vector<VtkFrame> frames;
    std::string collection, ignored;
    bool exists = false;
    if (!readResultFile(series.folder + "/" + vtkCollectionName, collection, exists, ignored) || !exists)
        return frames;
    size_t start = 0;
    while (start < collection.size()) {
        size_t end = collection.find('\n', start);
        if (end == std::string::npos)
            end = collection.size();
        std::string line = collection.substr(start, end - start);
        start = end + 1;
        if (line.rfind("<DataSet ", 0) != 0)
            continue;
        std::string part = attributeOf(line, "part"), file = attributeOf(line, "file");
        if (!isVtkSeriesFile(file) || file == vtkCollectionName || !isRegularFile(series.folder + "/" + file))
            break;
        if (part == "0" && file.rfind("cells_", 0) == 0) {
            long index = std::atol(file.c_str() + 6);
            if (file != vtkFrameName(index) || index > series.keepThrough ||
                (!frames.empty() && index <= frames.back().index))
                break;
            frames.push_back({index, file, ""});
        } else if (part == "1" && !frames.empty() && frames.back().substrate.empty() &&
                   file.rfind("substrate", 0) == 0) {
            frames.back().substrate = file;
        } else {
            break;
        }
    }
    return frames;
}

bool beginVtkSeries(VtkSeries& series, const AgentList<Agent>* list, std::string& error)
{
    series.frames.clear();
    if (series.keepThrough >= 0)
        series.frames = listedFramesToKeep(series);
    std::vector<std::string> keep;
    for (const VtkFrame& frame : series.frames) {
        keep.push_back(frame.file);
        if (!frame.substrate.empty())
            keep.push_back(frame.substrate);
    }
    // The substrate last written goes on being named while it is the
    // population's: its file holds what the population would write now.
    if (list && !series.frames.empty() && !series.frames.back().substrate.empty()) {
        series.substrateFile = series.frames.back().substrate;
        PolyDataArrays now = collectPolyData(list, VtkPart::Substrate, series.model);
        std::string written, ignored;
        bool exists = false;
        if (readResultFile(series.folder + "/" + series.substrateFile, written, exists, ignored) && exists &&
            written == composePolyData(now, std::nullopt))
            series.substrate = std::move(now);
    }
    series.started = true;
    return makeVtkFolder(series.folder, error) && removeEarlierSeries(series.folder, error, keep) &&
           replaceFile(series.folder + "/" + vtkCollectionName, composeCollection(series.frames, series.period), error);
}

bool startVtkSeries(VtkSeries& series, const std::string& folder, std::string& error)
{
    return openVtkSeries(series, folder, error) && beginVtkSeries(series, nullptr, error);
}

// The substrate file of the frame `frameIndex`: the one last written while
// the substrate stays as it was, else a new file with its arrays now
// (named after the frame when it is not the series' first). Empty when
// the population holds no substrate cells.
static bool writeSubstrateIfChanged(VtkSeries& series, const AgentList<Agent>* list, long frameIndex, std::string& file,
                                    std::string& error)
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
        if (replaceFile(inFolder(series, frame.file), composePolyData(list, VtkPart::MovingCells, t, series.model),
                        error) &&
            replaceFile(inFolder(series, vtkCollectionName), composeCollection(series.frames, series.period), error))
            return true;
        // The collection on disk still lists only the frames before this one.
        series.frames.pop_back();
    }
    series.failed = true;
    series.error = error;
    return false;
}

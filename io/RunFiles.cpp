#include "io/RunFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "io/CheckpointFile.h"
#include "io/FolderLock.h"
#include "io/KnockoutLog.h"
#include "io/ParameterRecord.h"
#include "io/ResultCatalog.h"
#include "io/ResultFile.h"
#include "io/RunRecord.h"
#include "io/VtkSeries.h"

using Json = nlohmann::ordered_json;

namespace {

const char* const vtkCollectionEntry = "vtk/cells.pvd";

FileIdentity identify(const std::string& name)
{
    FileIdentity identity;
    struct stat status;
    if (lstat(name.c_str(), &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.modifiedNanoseconds = (long long)status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// The frames have no file of that name: the collection stands for them.
std::string standIn(const std::string& name) { return name == vtkFramesEntry ? vtkCollectionEntry : name; }

// The path of a name within the run's folder.
std::string pathOf(const RunFiles& files, const std::string& name)
{
    return files.folder.empty() ? name : files.folder + "/" + name;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isWritten(const RunFiles& files, size_t k)
{
    std::string name = standIn(files.planned[k]);
    FileIdentity now = identify(pathOf(files, name));
    if (!now.exists)
        return false;
    // Opened and left as it was: it is the run's once it is there.
    if (contains(files.opened, name))
        return true;
    return k >= files.before.size() || !sameFile(now, files.before[k]);
}

// Whether "vtk" is a folder of the run's, not a link to another.
bool hasVtkFolder(const RunFiles& files)
{
    struct stat status;
    return lstat(pathOf(files, "vtk").c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The files the scenarios, the ensembles and the charts write into a run's
// folder under fixed names.
const char* const resultNames[] = {
    "profiles.dat",  "cells.dat",           "profiles_avg.dat", "profiles_avg_mean.dat", "profiles_avg_std.dat",
    "countApt.dat",  "state.dat",           "height.dat",       "profiles_avg.png",      "state.png",
    "height.png",    runParametersFileName, checkpointFileName, knockoutLogFileName,     "state_mean.dat",
    "state_std.dat", "height_mean.dat",     "height_std.dat"};

// "snapshot_t" and a day mark's number, ".dat".
bool isSnapshotName(const std::string& name)
{
    const std::string prefix = "snapshot_t", suffix = ".dat";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t k = prefix.size(); k < name.size() - suffix.size(); k++)
        if (name[k] < '0' || name[k] > '9')
            return false;
    return true;
}

// A name an earlier record may make this run remove: one of the files the
// scenarios write into a run's folder, or one of the VTK series in its own
// "vtk" folder. A record is only a file in the folder: whatever else it
// names (the record itself, the lock, a user's file, a name with a NUL
// byte that would stand for a shorter one) is left alone.
bool isRemovable(const RunFiles& files, const std::string& name)
{
    if (name.rfind("vtk/", 0) == 0)
        return hasVtkFolder(files) && isVtkSeriesFile(name.substr(4));
    for (const char* resultName : resultNames)
        if (name == resultName)
            return true;
    return isSnapshotName(name);
}

// Removes what the earlier run's record lists and this run neither writes
// nor reads. A record that cannot be read is left alone, and so is the
// folder: nothing can be told about its files.
bool removeEarlierRunFiles(const RunFiles& files, std::string& error)
{
    Json earlier;
    bool exists = false;
    std::string problem;
    if (!readRunRecord(pathOf(files, runRecordFileName), earlier, exists, problem) || !exists ||
        !earlier.contains("files") || !earlier["files"].is_array())
        return true;
    for (const Json& entry : earlier["files"]) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            continue;
        std::string name = entry["name"];
        if (contains(files.planned, name) || contains(files.inputs, name))
            continue;
        if (name == vtkFramesEntry || name == vtkCollectionEntry) {
            if (hasVtkFolder(files) && !removeEarlierSeries(pathOf(files, "vtk"), error))
                return false;
            continue;
        }
        if (!isRemovable(files, name))
            continue;
        struct stat status;
        std::string path = pathOf(files, name);
        if (lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
            continue;
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove \"" + name + "\" of an earlier run: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

Json composeRecord(const RunFiles& files, const std::string& state, double reached)
{
    Json record = files.record;
    record["state"] = state;
    record["reached"] = state == "running" ? Json(nullptr) : Json(shortestDouble((float)reached));
    Json list = Json::array();
    for (size_t k = 0; k < files.planned.size(); k++) {
        Json entry = {{"name", files.planned[k]}, {"written", isWritten(files, k)}};
        Json description = describeResultFile(files.planned[k]);
        for (auto& [key, value] : description.items())
            entry[key] = value;
        list.push_back(entry);
    }
    record["files"] = list;
    if (!files.inputs.empty())
        record["inputs"] = files.inputs;
    return record;
}

}   // namespace

void noteFilesBefore(RunFiles& files)
{
    files.before.clear();
    for (const std::string& name : files.planned)
        files.before.push_back(identify(pathOf(files, standIn(name))));
}

bool startRunFiles(RunFiles& files, std::string& error)
{
    if (!removeEarlierRunFiles(files, error))
        return false;
    files.started = true;
    return replaceFile(pathOf(files, runRecordFileName), formatRunRecord(composeRecord(files, "running", 0)), error);
}

bool finishRunFiles(RunFiles& files, const std::string& state, double reached, std::string& error)
{
    if (!files.started)
        return true;
    return replaceFile(pathOf(files, runRecordFileName), formatRunRecord(composeRecord(files, state, reached)), error);
}

std::vector<std::string> writtenFiles(const RunFiles& files)
{
    std::vector<std::string> names;
    for (size_t k = 0; k < files.planned.size(); k++)
        if (isWritten(files, k))
            names.push_back(files.planned[k]);
    return names;
}

std::vector<std::string> plannedVtkFiles(bool withSubstrate)
{
    std::vector<std::string> names = {vtkCollectionEntry, vtkFramesEntry};
    if (withSubstrate)
        names.push_back("vtk/substrate.vtp");
    return names;
}

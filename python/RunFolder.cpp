/*
 * Opens, locks and closes the folder a run writes to, and copies results into another folder.
 * Closing deletes only a folder made here as temporary. writeResultFolder gathers all contents in
 * memory before it writes any, under the target's lock. Failures are returned as false, with the
 * text in `error`.
 */
#include "python/RunFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/ResultFile.h"
#include "io/RunFiles.h"
#include "scenarios/Simulation.h"

namespace fs = std::filesystem;

RunFolder::~RunFolder() { closeRunFolder(*this); }

// Clearing `temporary` keeps the destructor from deleting again after an explicit close.
void closeRunFolder(RunFolder& folder)
{
    unlockFolder(folder.lock);
    if (folder.temporary) {
        std::error_code ignored;
        fs::remove_all(folder.path, ignored);
        folder.temporary = false;
    }
}

static bool makeTemporaryFolder(std::string& path, std::string& error)
{
    std::error_code code;
    fs::path base = fs::temp_directory_path(code);
    if (code)
        base = "/tmp";
    std::string pattern = (base / "tissue-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` must be writable and afterwards holds the
    // real name.
    if (!mkdtemp(pattern.data())) {
        error = "cannot create a temporary folder in '" + base.string() + "': " + std::strerror(errno);
        return false;
    }
    path = pattern;
    return true;
}

static bool makeFolder(const std::string& path, std::string& error)
{
    std::error_code code;
    fs::create_directories(path, code);
    // An existing folder is no error, so the code is tested and not the return value.
    if (code) {
        error = "cannot create output folder '" + path + "': " + code.message();
        return false;
    }
    return true;
}

bool openRunFolder(const std::string& requested, RunFolder& folder, std::string& error)
{
    if (requested.empty()) {
        if (!makeTemporaryFolder(folder.path, error))
            return false;
        // Set before locking, so that a folder whose lock fails is still removed on close.
        folder.temporary = true;
    } else {
        folder.path = requested;
        if (!makeFolder(requested, error))
            return false;
    }
    return lockFolder(folder.path, folder.lock, error);
}

bool isSameFolder(const std::string& a, const std::string& b)
{
    std::error_code code;
    // Compares the folders themselves, so "out" and "./out" match; an error counts as different.
    bool same = fs::equivalent(a, b, code);
    return !code && same;
}

bool writeResultFolder(const std::string& from, const std::vector<std::string>& names,
                       const std::vector<SavedResultFile>& made, const std::string& to, std::string& error,
                       const nlohmann::ordered_json* record, const std::string& state, double reached)
{
    // Created first, since isSameFolder needs both folders to exist.
    if (!makeFolder(to, error))
        return false;
    // The run's own folder is locked by the run already.
    bool own = isSameFolder(from, to);
    FolderLock lock;
    if (!own && !lockFolder(to, lock, error))
        return false;
    std::vector<SavedResultFile> files;
    bool written = true;
    for (const std::string& name : names) {
        SavedResultFile file{name, ""};
        bool exists = false;
        // A missing file is skipped, while a failed read stops the copy before anything is
        // replaced.
        if (!own && (written = readResultFile(resultPath(from, name), file.content, exists, error)) && exists)
            files.push_back(std::move(file));
        if (!written)
            break;
    }
    files.insert(files.end(), made.begin(), made.end());
    RunFiles run;
    if (written && record && !own) {
        run.folder = to;
        run.record = *record;
        for (const SavedResultFile& file : files)
            run.planned.push_back(file.name);
        noteFilesBefore(run);
        written = startRunFiles(run, error);
    }
    for (size_t k = 0; written && k < files.size(); k++)
        written = replaceFile(resultPath(to, files[k].name), files[k].content, error);
    if (written && run.started)
        written = finishRunFiles(run, state, reached, error);
    // Failures above clear `written` instead of returning, so the lock is released here either
    // way.
    unlockFolder(lock);
    return written;
}

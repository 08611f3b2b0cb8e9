#pragma once
// The folder a simulation driven from Python writes its result files into:
// one the caller names (made if missing), or a temporary one of its own
// that is removed with the simulation. Either is locked against a second
// run (io/FolderLock.h) for as long as the simulation lives, as the
// programs lock theirs.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenarios/crypt/CryptCheckpoint.h"
#include "io/FolderLock.h"

struct RunFolder {
    std::string path;
    bool temporary = false;
    FolderLock lock;

    RunFolder() = default;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder();
};

// Makes and locks `requested`, or a new temporary folder when it is empty.
// False with a one-line `error`, as the programs word it.
bool openRunFolder(const std::string& requested, RunFolder& folder, std::string& error);

// Releases the folder's lock and removes it when it is a temporary one; the
// folder is the run's no more. Nothing happens a second time.
void closeRunFolder(RunFolder& folder);

// Whether two paths name the same existing folder.
bool isSameFolder(const std::string& a, const std::string& b);

// The files `names` of folder `from` that exist, and then the files `made`,
// replaced whole into folder `to` (made if missing and locked while they
// are written; `from` itself when it is the same folder). In another
// folder, with `record` (its members before "state"), the rule of one run
// per folder holds as for a run: the files an earlier run there listed and
// these are not go first, and run.json lists these with `state` and the
// time `reached`. False with `error` naming the file or folder.
bool writeResultFolder(const std::string& from, const std::vector<std::string>& names,
                       const std::vector<SavedResultFile>& made, const std::string& to, std::string& error,
                       const nlohmann::ordered_json* record = nullptr, const std::string& state = "",
                       double reached = 0);

#pragma once
// The files of one run in its folder (the working directory, or the one
// RunFiles::folder names), and the run.json that lists them:
//
// - before anything is written, the files the run will write are noted as
//   they are (noteFilesBefore), so that at any later moment each can be
//   told written by this run or left from an earlier one: every result
//   file is replaced through a new file, so one this run wrote is another
//   file than the one it found;
// - once the run has started (its set-up succeeded), the files an earlier
//   run in the folder listed in its run.json and this run will not write
//   again (snapshot_t2.dat after a longer run, say) are removed, so no
//   file of another run stays beside this run's record; files that
//   record does not list are never touched; then run.json is written with
//   "state": "running" (startRunFiles);
// - at the end run.json is written again, with "finished", "failed" or
//   "interrupted", the time reached and, per file, whether the run has
//   written it (finishRunFiles).
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    long long modifiedNanoseconds = 0;
};

struct RunFiles {
    std::string folder;                 // the run's folder; "": the working directory
    nlohmann::ordered_json record;      // run.json's members before "state"
    std::vector<std::string> planned;   // the files the run writes, names within the folder
    std::vector<std::string> inputs;    // files of the folder it reads and keeps (references, a checkpoint)
    std::vector<std::string> opened;    // planned files it opens and leaves as they are: its own once they exist
    std::vector<FileIdentity> before;   // of each planned file, before the run wrote anything
    bool started = false;
};

// Notes the planned files as they are now.
void noteFilesBefore(RunFiles& files);

// Removes the earlier run's files that this run does not write, then
// writes run.json ("running"). False with `error` when run.json cannot be
// written or an earlier file cannot be removed.
bool startRunFiles(RunFiles& files, std::string& error);

// Writes run.json again with the run's end: `state` "finished", "failed" or
// "interrupted", and the simulated time reached. Does nothing for a run
// that never started.
bool finishRunFiles(RunFiles& files, const std::string& state, double reached, std::string& error);

// The planned files the run has written so far (each whole), in plan order.
std::vector<std::string> writtenFiles(const RunFiles& files);

// The VTK series' entries in run.json: the collection, the frames (one
// entry for all) and, with a substrate, its file.
std::vector<std::string> plannedVtkFiles(bool withSubstrate);

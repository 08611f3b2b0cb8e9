#pragma once
// "run.json": how a run's folder was made and what it holds, so that the
// folder explains itself: the program version, the options, the
// scenario's settings (for the crypt: seed, thresholds, end time, mode,
// checkpoints, replayed knock-outs, resumes), how far the run came, and
// every file it writes with its columns and blocks (io/ResultCatalog.h),
// and, once the run has finished, its summary numbers: the few numbers a
// sweep tables, each scenario naming its own.
// Written and read with nlohmann-json; text that is not valid UTF-8 (an
// argument in another encoding) is written with U+FFFD in its place, so
// every JSON reader accepts the file.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

constexpr const char* runRecordFileName = "run.json";
constexpr int32_t largestReplicateCount = 10000;   // of tissue-run crypt --replicates
constexpr int64_t defaultSeed = -1;                // the simulation thread never seeds: the stream of seed 1

// A resumed part of the run: it continued from the checkpoint written at
// the end of step `step` - 1, at simulated time `time`.
struct ResumePoint {
    int64_t step = 0;
    float time = 0;
};

// The crypt's settings as run.json records them (and a checkpoint keeps).
struct RunRecord {
    std::vector<std::string> arguments;         // the command's options, as given
    int64_t seed = defaultSeed;                 // a replicate ensemble: its first seed
    int32_t replicates = 0;                     // > 0: an ensemble's folder, seeds seed .. seed + replicates - 1
    float thresholds[3] = {0.8f, 1.0f, 0.2f};   // TPwnt, TPnotch, TDwnt
    float endTime = 300.0f;                     // hours
    bool compare = false;                       // comparison mode
    float checkpointEvery = 0;                  // hours; 0: no checkpoints
    std::string replayFile;                     // knock-out log replayed; empty: none
    int32_t replayChanges = 0;
    std::vector<ResumePoint> resumes;   // in the order the run was resumed
};

// One of a run's summary numbers, named as a sweep's table names its
// column ("fit", "cells", "mean.caspase8").
struct SummaryNumber {
    std::string name;
    double value = 0;   // not finite: none (a mean over no cells), null in run.json
};

// run.json's "summary": {name: value, ...} in the numbers' order.
nlohmann::ordered_json formatSummary(const std::vector<SummaryNumber>& summary);

// Puts the summary of a finished run into `record` (run.json's members
// before "state").
void recordSummary(nlohmann::ordered_json& record, const std::vector<SummaryNumber>& summary);

// The values of `names` in the "summary" of a run.json's `record`, in that
// order (a null value is NaN). False with `error` when the record has no
// summary or it lacks a name or holds something else than a number there.
bool readSummary(const nlohmann::ordered_json& record, const std::vector<std::string>& names,
                 std::vector<double>& values, std::string& error);

// The members every run.json starts with: "program", "version",
// "scenario" and "arguments".
nlohmann::ordered_json startRunRecord(const std::string& program, const std::string& scenario,
                                      const std::vector<std::string>& arguments);

// The crypt's record (of tissue-run): the start, then "seed" (or "replicates" and
// "seeds"), "thresholds", "endTime", "mode", "checkpointEvery", "replay"
// and "resumed", in that order.
nlohmann::ordered_json cryptRunRecord(const RunRecord& record);

// A float as the shortest decimal that reads back as the same float (0.8,
// not 0.800000011920929), held as a double.
double shortestDouble(float value);

// The record as text: two blanks of indent, members in their order,
// invalid UTF-8 replaced, a line feed at the end.
std::string formatRunRecord(const nlohmann::ordered_json& record);
std::string formatRunRecord(const RunRecord& record);

// Reads and parses the run.json at `path`. False with `error` when it
// cannot be read (`exists` false when there is none) or is not a JSON
// object.
bool readRunRecord(const std::string& path, nlohmann::ordered_json& record, bool& exists, std::string& error);

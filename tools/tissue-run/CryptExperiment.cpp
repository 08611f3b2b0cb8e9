/*
 * Turns the crypt command's experiment options into a CryptExperiment and ties it to the
 * simulation. prepareCryptExperiment checks the options and fills in the seed, replay log,
 * checkpoint settings and run record; with --resume, prepareResume takes them from the checkpoint
 * instead. Once the output folder is entered, planCryptExperimentFiles lists what the run reads
 * and writes, and the hook from addCryptExperimentHooks does the first writing when the first step
 * starts. That hook and checkpointing.resumeFrom refer into the experiment, so it must stay in
 * place until the run has ended.
 */
#include "tools/tissue-run/CryptExperiment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "scenarios/crypt/CryptStep.h"
#include "io/ResultFile.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptProfiles.h"
#include "tools/common/RunParameters.h"
#include "tools/tissue-run/Commands.h"

// Returns the status it is given, so a caller can report and leave in one statement. Unlike
// commandLineError it prints no usage text, which suits a bad file better than a badly formed
// command.
static int fail(const std::string& message, int status)
{
    std::fprintf(stderr, "tissue-run: %s\n", message.c_str());
    return status;
}

// Parameters given with --resume must be the checkpoint's (its end time
// aside when --hours moves the end): the first key that is not, or "".
static std::string differingFromCheckpoint(const CryptParameters& given, const CryptParameters& saved, bool newEnd,
                                           std::string& values)
{
    CryptParameters a = given, b = saved;
    // With --hours both sides carry the saved end time, so a given 200 against a saved 300 does
    // not count as a difference. The change stays in the local copy.
    if (newEnd)
        a.endTime = b.endTime;
    ParameterList mine = listParameters(a), theirs = listParameters(b);
    std::string key = firstDifferingParameter(mine, theirs);
    if (!key.empty())
        values = formatParameterValue(*findParameter(theirs, key)) + " in the checkpoint, not " +
                 formatParameterValue(*findParameter(mine, key));
    return key;
}

// A resumed run continues with the checkpoint's settings and parameters;
// only where it ends and how often it saves itself may change.
static int prepareResume(const CommandLine& line, const char* usage, CryptParameters& model, bool& compare,
                         double& hours, CryptExperiment& experiment)
{
    // These are refused even when they repeat the checkpoint's value, while --params and --set are
    // compared with it below.
    for (const char* fixed : {"seed", "tpwnt", "tpnotch", "tdwnt", "compare", "replay"})
        if (line.has(fixed))
            return commandLineError(usage, std::string("option '--") + fixed +
                                               "' cannot be combined with '--resume': the checkpoint holds the "
                                               "run's settings");
    const std::string& path = line.value("resume");
    std::string error;
    // Read into the experiment, not a local, because resumeFrom keeps pointing at it during the
    // run.
    CryptCheckpoint& checkpoint = experiment.resumed;
    if (!readCheckpointFile(path, checkpoint, error))
        return fail("cannot resume from '" + path + "': " + error, 1);
    // Without either option the model was not chosen by the user, so it is replaced below without
    // a comparison.
    if (line.has("params") || line.has("set")) {
        std::string values, key = differingFromCheckpoint(model, checkpoint.parameters, line.has("hours"), values);
        if (!key.empty())
            return fail("cannot resume from '" + path + "' with these parameters: key '" + key + "' is " + values +
                            (key == "end_time" ? " (--hours moves the end of a resumed run)" : ""),
                        2);
    }
    model = checkpoint.parameters;
    std::error_code code;
    // Made absolute now: the command enters the output folder later, and a relative path would
    // then name another place.
    experiment.resumedPath = std::filesystem::absolute(path, code).lexically_normal().string();
    // The inverse of how the command sets writeSnapshots, so a comparison run resumes as a
    // comparison run.
    compare = !checkpoint.writeSnapshots;
    // A new end must lie strictly later: for a checkpoint at 120 hours, --hours 120 is refused.
    // The negated test also refuses a NaN.
    if (!line.has("hours"))
        hours = checkpoint.endTime;
    else if (!(hours > checkpoint.t))
        return commandLineError(
            usage, "option '--hours' must lie after the checkpoint's time, " + std::to_string(checkpoint.t) + " hours");
    CryptCheckpointing& checkpointing = experiment.checkpointing;
    // everyHours already holds the option's value, or 0 without it; only in the latter case does
    // the saved interval take over.
    if (!line.has("checkpoint-every"))
        checkpointing.everyHours = checkpoint.checkpointEvery;
    checkpointing.resumeFrom = &checkpoint;
    checkpointing.replay = checkpoint.replay;
    // The step hook applies this copy; the one in checkpointing goes with the checkpoint settings.
    experiment.replay.changes = checkpoint.replay;
    RunRecord& record = checkpointing.record;
    // Continues the saved record, so the resumes already in it stay and this one is appended; only
    // the end and the interval are overwritten.
    record = checkpoint.record;
    record.endTime = (float)hours;
    record.checkpointEvery = checkpointing.everyHours;
    ResumePoint point;
    point.step = checkpoint.step;
    point.time = checkpoint.t;
    record.resumes.push_back(point);
    return 0;
}

int prepareCryptExperiment(int argc, char** argv, const CommandLine& line, const char* usage, CryptParameters& model,
                           bool& compare, double& hours, CryptExperiment& experiment)
{
    std::string error;
    // A command line with --replicates has already branched off to runCryptReplicates, so --jobs
    // seen here stands alone.
    if (line.has("jobs"))
        return commandLineError(usage, "option '--jobs' needs '--replicates'");
    double every = 0;
    if (!numberOption(line, "checkpoint-every", shortestCheckpointInterval, CryptParameters().endTime, every, error))
        return commandLineError(usage, error);
    // Must be set before prepareResume, which reads it.
    experiment.checkpointing.everyHours = (float)every;
    if (line.has("resume"))
        return prepareResume(line, usage, model, compare, hours, experiment);

    long seed = 1;
    if (!integerOption(line, "seed", 0, largestSeed, seed, error))
        return commandLineError(usage, error);
    experiment.seeded = line.has("seed");
    experiment.seed = (uint32_t)seed;
    RunRecord& record = experiment.checkpointing.record;
    if (line.has("replay")) {
        const std::string& path = line.value("replay");
        // A log of a run to end_time replays in a shorter one too; no
        // change of it lies beyond that end.
        if (!readKnockoutLog(path, std::max(model.endTime, (float)hours), experiment.replay.changes, error))
            return fail(error, 2);
        experiment.checkpointing.replay = experiment.replay.changes;
        record.replayFile = path;
        record.replayChanges = (int32_t)experiment.replay.changes.size();
    }
    // Skips the program and command names: "tissue-run crypt --seed 5" records "--seed" and "5".
    for (int k = 2; k < argc; k++)
        record.arguments.push_back(argv[k]);
    // Records N for --seed N, and defaultSeed when no seed was given.
    record.seed = experiment.seeded ? seed : defaultSeed;
    const float thresholds[3] = {model.TPwnt, model.TPnotch, model.TDwnt};
    for (int k = 0; k < 3; k++)
        record.thresholds[k] = thresholds[k];
    record.endTime = (float)hours;
    record.compare = compare;
    record.checkpointEvery = experiment.checkpointing.everyHours;
    return 0;
}

std::string cryptOutputFolder(const CommandLine& line)
{
    if (line.has("out"))
        return line.value("out");
    if (line.has("resume")) {
        // "runs/a/checkpoint.bin" gives "runs/a"; a bare "checkpoint.bin" has no parent, so "."
        // stands for the working folder.
        std::string folder = std::filesystem::path(line.value("resume")).parent_path().string();
        return folder.empty() ? "." : folder;
    }
    return "";
}

void addCryptExperimentHooks(CryptExperiment& experiment, CryptSimulation& crypt)
{
    // The hook installed earlier is kept by value and called last, so run.json is written before
    // it acts.
    std::function<void(long, float)> before = crypt.hooks.beforeStep;
    crypt.hooks.beforeStep = [&experiment, &crypt, before](long step, float t) {
        // Written once the set-up (or the resume) has succeeded, so a run
        // that cannot start leaves its folder as it was.
        if (!experiment.files.started && !experiment.failed) {
            std::string error;
            experiment.files.record = cryptRunRecord(experiment.checkpointing.record);
            if (!startRunFiles(experiment.files, error) ||
                !writeRunParameters(listParameters(crypt.parameters), "crypt", crypt.folder, error)) {
                std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
                // Keeps later steps from trying again. The steps go on, and the command counts the
                // run as failed at its end.
                experiment.failed = true;
            }
        }
        // replayKnockouts has to stay the first operand: it applies the changes at every step, and
        // testing replayWarned first would stop the replay after the first warning.
        if (!replayKnockouts(experiment.replay, step, t, crypt.knockouts) && !experiment.replayWarned) {
            experiment.replayWarned = true;
            std::fprintf(stderr,
                         "tissue-run: warning: step %ld starts at %.6f hours, not at the time the knock-out log "
                         "gives for it; this run is not the one that was recorded\n",
                         step, (double)t);
        }
        if (before)
            before(step, t);
    };
}

void planCryptExperimentFiles(CryptExperiment& experiment, const CommandLine& line, const CryptParameters& parameters,
                              double hours, bool compare)
{
    RunFiles& files = experiment.files;
    files.planned = planCryptFiles(parameters, hours, !compare, experiment.checkpointing.everyHours, line.has("vtk"),
                                   line.has("plot"));
    // Added by hand because the step hook writes this file.
    files.planned.push_back(runParametersFileName);
    if (compare)
        for (int i = 0; i < referenceSnapshotCount; i++)
            files.inputs.push_back(snapshotFileName(i));
    // A checkpoint resumed in its own folder is read from here.
    if (!experiment.resumedPath.empty()) {
        std::error_code code;
        std::filesystem::path resumed(experiment.resumedPath);
        // Compares the folders themselves, not their spelling, so a link to the output folder
        // matches too. With the error code a failed lookup gives false instead of throwing.
        if (std::filesystem::equivalent(resumed.parent_path(), ".", code))
            files.inputs.push_back(resumed.filename().string());
    }
    // Comes last, when the planned files and the inputs are both complete.
    noteFilesBefore(files);
}

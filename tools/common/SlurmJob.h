#pragma once
// Handing a sweep or an ensemble to Slurm: the batch script that runs this
// same program, with the same command line less the Slurm options, as a
// job, and its submission with sbatch.
//
// The script is written into the output folder and submitted from there,
// so the job's log (slurm-<job id>.out) lands beside the results, and it
// can be submitted again by hand ("cd FOLDER && sbatch NAME.sbatch"). Its
// #SBATCH lines hold only checked values (a partition name, a time limit,
// counts) and names relative to the folder; every word of the command the
// job runs (the program, the folder it starts in, each argument) is quoted
// for the shell, so no text a user gives can change what the job runs.
#include <string>
#include <vector>

#include "tools/common/CommandLine.h"

// What the Slurm options ask for.
struct SlurmRequest {
    bool submit = false;     // --slurm
    bool dryRun = false;     // --dry-run: write the script, do not submit it
    std::string partition;   // --partition; empty: the cluster's default
    std::string time;        // --time; empty: the partition's default
    long ntasks = 0;         // --ntasks; 0: not given
};

// --slurm, --dry-run, --partition, --time and --ntasks.
std::vector<OptionSpec> slurmOptionSpecs();

// Reads them from `line`. Returns false with a one-line `error` when one is
// given without --slurm, or a value is not one Slurm takes (a partition is
// letters, digits and "-_.,"; a time is Slurm's "minutes", "M:S", "H:M:S",
// "D-H", "D-H:M" or "D-H:M:S"; tasks `fewestTasks` .. `mostTasks`).
bool readSlurmRequest(const CommandLine& line, long fewestTasks, long mostTasks, SlurmRequest& request,
                      std::string& error);

// argv[first..] without the Slurm options (their values included); `specs`
// are all the command's options, which tell an option's value from an
// option.
std::vector<std::string> withoutSlurmOptions(int argc, char** argv, int first, const std::vector<OptionSpec>& specs);

// One job: `command` run in `start` by `launcher`, on `tasks` tasks of
// `cpusPerTask` cores each.
struct BatchJob {
    std::string name;                    // the job's name, also the script's: NAME.sbatch
    std::string folder;                  // where the script is written and submitted from
    std::string start;                   // the folder the command starts in (relative paths in it)
    std::vector<std::string> launcher;   // "mpirun", or "srun" with its options
    std::vector<std::string> command;    // the program (absolute) and its arguments
    long tasks = 1;
    long cpusPerTask = 1;
    bool oneNode = false;   // all tasks on one node (an ensemble's replicates are one process's children)
    long threads = 0;       // OMP_NUM_THREADS for the command unless the submitter set one; 0: none
    SlurmRequest request;
};

// `word` as one word for a POSIX shell: in single quotes, each ' written as '\''.
std::string quoteForShell(const std::string& word);

// The text of the batch script.
std::string formatBatchScript(const BatchJob& job);

// FOLDER/NAME.sbatch.
std::string getBatchScriptPath(const BatchJob& job);

// The job id in what `sbatch --parsable` printed ("ID" or "ID;CLUSTER").
bool parseJobId(const std::string& output, std::string& id);

// Writes the script (in place of an earlier one) and, unless a dry run is
// asked for, submits it with sbatch from its folder. Prints the script's
// path, and the job id once submitted, on standard output. Returns 0, or
// 1 after printing one line naming `program` (the script cannot be
// written, sbatch cannot be started or refuses the job).
int submitBatchJob(const char* program, const BatchJob& job);

// The absolute path of this program, for the job to run it again.
std::string getThisProgram();

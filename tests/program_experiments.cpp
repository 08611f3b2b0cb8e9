// tissue-run crypt's reproducible experiments for real: seeds, checkpoints
// resumed to byte-identical result files (also after the folder went on
// past the checkpoint, and in the comparison mode), refused checkpoints,
// replicate ensembles with their mean and deviation, and bad options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// The names expectSameResults compares byte for byte. run.json stays out because its "resumed" and
// "checkpointEvery" entries depend on how a run was started, not on what it computed.
const char* resultFiles[] = {"snapshot_t0.dat", "snapshot_t1.dat",  "snapshot_t2.dat", "snapshot_t3.dat",
                             "profiles.dat",    "profiles_avg.dat", "cells.dat"};

// Quoting for the shell keeps a folder name such as "two again" one argument. The path itself must
// contain no single quote, which would end the quoting early.
std::string quoted(const std::string& path) { return "'" + path + "'"; }
std::string tissueRun(const std::string& arguments) { return binary("tissue-run") + " crypt " + arguments; }

// Runs the commands side by side, each its own process, to save time.
std::vector<ProgramResult> runConcurrently(const std::vector<std::string>& commands, const std::string& directory)
{
    // Sized before the first thread starts: each thread then writes only its own element, so the
    // vector never reallocates under them and no lock is needed. Results keep the order of the
    // commands, whichever process ends first, and callers pick them by index.
    std::vector<ProgramResult> results(commands.size());
    std::vector<std::thread> threads;
    // k is captured by value because the loop goes on changing it while the threads start. The
    // vectors and the directory are captured by reference.
    for (size_t k = 0; k < commands.size(); k++)
        threads.emplace_back([&, k] { results[k] = runProgram(commands[k], directory); });
    // All threads must be joined before the return: they still refer to the locals here, and
    // destroying a joinable std::thread terminates the process.
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

// The ASSERT inside ends just this helper, not the calling test, which goes on with its next
// check.
void expectSameResults(const std::string& folder, const std::string& reference, const std::string& what)
{
    for (const char* name : resultFiles) {
        // Checking that the reference exists keeps a file absent from both folders from passing as
        // equal.
        ASSERT_TRUE(fileExists(reference + "/" + name)) << name;
        // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch reports the
        // file name instead of printing two whole result files.
        EXPECT_TRUE(readFile(folder + "/" + name) == readFile(reference + "/" + name)) << what << ": " << name;
    }
}

// The "time" of the one resume point in a run.json.
double resumedTime(const nlohmann::json& record)
{
    // value() returns a temporary, whose life the const reference extends to the end of the
    // function. A record without "resumed" gives the empty array, hence -1 below.
    const nlohmann::json& resumed = record.value("resumed", nlohmann::json::array());
    // No entry, or more than one, gives -1, which fails the caller's lower bound of 150 h or more.
    return resumed.size() == 1 ? resumed[0].value("time", -1.0) : -1;
}

}   // namespace

TEST(Seeds, ChooseTheStreamAndAreRecorded)
{
    ScratchDir scratch;
    // The expected seed is a json value because the record holds either a number or, for a run
    // without --seed, the word "default". The cases use both spellings of the option, "--seed 1"
    // and "--seed=0".
    struct Case {
        const char* folder;
        const char* options;
        nlohmann::json recorded;
    } cases[] = {
        {"default", "", "default"}, {"one", "--seed 1", 1},       {"zero", "--seed=0", 0},
        {"two", "--seed 2", 2},     {"two again", "--seed 2", 2}, {"largest", "--seed 2147483646", 2147483646},
    };
    std::vector<std::string> commands;
    for (const Case& c : cases)
        commands.push_back(tissueRun("--hours 0.05 --out " + quoted(c.folder) + " " + c.options));
    std::vector<ProgramResult> runs = runConcurrently(commands, scratch.path);
    std::map<std::string, std::string> seedLine;
    for (size_t k = 0; k < runs.size(); k++) {
        ASSERT_EQ(runs[k].exitCode, 0) << cases[k].options << runs[k].err;
        // at(0) throws on empty output, which gtest reports as a failure, where [0] would read
        // past the end.
        seedLine[cases[k].folder] = splitLines(runs[k].out).at(0);   // the seed cell's position
        nlohmann::json record = readRunJson(scratch.file(std::string(cases[k].folder) + "/run.json"));
        EXPECT_EQ(record["seed"], cases[k].recorded) << record.dump();
    }
    // qsrand(0) and qsrand(1) give the stream of the thread that never seeds.
    EXPECT_EQ(seedLine["one"], seedLine["default"]);
    EXPECT_EQ(seedLine["zero"], seedLine["default"]);
    EXPECT_NE(seedLine["two"], seedLine["default"]);
    EXPECT_EQ(seedLine["two again"], seedLine["two"]);
    // 2147483646 is the upper end of the accepted range. Comparing it with seed 2 shows that it
    // selects a stream of its own.
    EXPECT_NE(seedLine["largest"], seedLine["two"]);
    // A run of 0.05 h ends long before the first day mark at 216 h, so there is no snapshot,
    // averaged profile or cell list yet.
    EXPECT_EQ(folderEntries(scratch.file("two")),
              (std::vector<std::string>{"params.toml", "profiles.dat", "run.json"}));
}

// Works in three rounds: uninterrupted runs give the reference and the checkpoints, a second batch
// resumes from copies of those checkpoints, and a last run resumes the comparison run of the
// second batch. Each round needs files the one before it has finished writing.
TEST(Checkpoints, ResumedRunsEndByteIdentical)
{
    ScratchDir scratch;
    std::string plain = scratch.file("plain");
    // Uninterrupted runs that save themselves at 150 h, exactly after the
    // 216 h day mark, and between two marks (220 h); the plain run has no
    // checkpoints.
    struct Saved {
        const char* name;
        double hours;
    } saved[] = {{"every150", 150}, {"every216", 216}, {"every220", 220}};
    // The plain run comes first, so first[0] is the reference output and first[1] to first[3]
    // belong to the entries of saved.
    std::vector<std::string> commands = {tissueRun("--quiet --out plain")};
    for (const Saved& s : saved)
        commands.push_back(
            tissueRun("--quiet --out " + std::string(s.name) + " --checkpoint-every " + std::to_string(s.hours)));
    std::vector<ProgramResult> first = runConcurrently(commands, scratch.path);
    for (const ProgramResult& r : first)
        ASSERT_EQ(r.exitCode, 0) << r.err;
    // The seven result files plus checkpoint.bin, params.toml and run.json. The exact list also
    // catches surplus files.
    std::vector<std::string> withCheckpoint = {
        "cells.dat", "checkpoint.bin",  "params.toml",     "profiles.dat",    "profiles_avg.dat",
        "run.json",  "snapshot_t0.dat", "snapshot_t1.dat", "snapshot_t2.dat", "snapshot_t3.dat"};
    for (const Saved& s : saved) {
        std::string folder = scratch.file(s.name);
        expectSameResults(folder, plain, std::string("checkpointing run ") + s.name);
        EXPECT_EQ(folderEntries(folder), withCheckpoint) << s.name << ": no temporary file stays behind";
        // The new folder receives nothing but the checkpoint. The run saved at 220 h had already
        // passed the 216 h mark, yet its resumed folder must end up with snapshot_t0.dat too, so
        // the checkpoint has to carry results from before it was taken. The copies are made before
        // the second batch, in which a run resumes in every150 itself.
        std::filesystem::create_directories(scratch.file(std::string("resumed-") + s.name));
        std::filesystem::copy_file(folder + "/checkpoint.bin",
                                   scratch.file(std::string("resumed-") + s.name + "/checkpoint.bin"));
    }
    EXPECT_TRUE(readRunJson(plain + "/run.json")["checkpointEvery"].is_null());

    // Resumed in a folder of their own, and at 150 h in the folder of the
    // run itself, which has gone on past the checkpoint; meanwhile a
    // comparison run against the plain run's snapshots saves itself at 250 h.
    std::filesystem::create_directories(scratch.file("comparison"));
    // A comparison run reads its reference snapshots from its own output folder, so all four must
    // be there before it starts.
    for (int i = 0; i < 4; i++) {
        std::string name = "snapshot_t" + std::to_string(i) + ".dat";
        std::filesystem::copy_file(plain + "/" + name, scratch.file("comparison/" + name));
    }
    // The order fixes the indices used below: second[0] to second[2] are the resumed copies,
    // second[3] is the run in every150 and second[4] the comparison. Each has a folder of its own,
    // so they can run at the same time. The resumed runs get no --out and write beside their
    // checkpoint.
    commands.clear();
    for (const Saved& s : saved)
        commands.push_back(
            tissueRun("--quiet --resume " + quoted(std::string("resumed-") + s.name + "/checkpoint.bin")));
    commands.push_back(tissueRun("--quiet --resume every150/checkpoint.bin"));
    commands.push_back(tissueRun("--quiet --compare --checkpoint-every 250 --out comparison"));
    std::vector<ProgramResult> second = runConcurrently(commands, scratch.path);
    for (const ProgramResult& r : second)
        ASSERT_EQ(r.exitCode, 0) << r.err;
    for (size_t k = 0; k < 3; k++) {
        std::string folder = scratch.file(std::string("resumed-") + saved[k].name);
        expectSameResults(folder, plain, folder);
        EXPECT_EQ(second[k].out, first[0].out) << "the fit value line";
        double at = resumedTime(readRunJson(folder + "/run.json"));
        // The state is saved at the end of a step, which need not fall on the requested hour, so
        // 0.1 h of slack is allowed. For every150 this also shows that the checkpoint left behind
        // is the one from 150 h, not one from the end at 300 h.
        EXPECT_GE(at, saved[k].hours) << saved[k].name;
        EXPECT_LT(at, saved[k].hours + 0.1) << saved[k].name;
    }
    expectSameResults(scratch.file("every150"), plain, "resumed in its own folder");

    // The comparison run resumed where the reference snapshots are not:
    // the checkpoint holds the reference, and the fit value is the same.
    std::filesystem::create_directories(scratch.file("comparison-resumed"));
    std::filesystem::copy_file(scratch.file("comparison/checkpoint.bin"),
                               scratch.file("comparison-resumed/checkpoint.bin"));
    ProgramResult resumed = runProgram(tissueRun("--quiet --resume comparison-resumed/checkpoint.bin"), scratch.path);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    const std::string& fit = second[4].out;
    EXPECT_EQ(resumed.out, fit);
    // If both fit values were zero, the equality above would prove nothing about the reference
    // being restored.
    EXPECT_NE(fit, "0.000000e+00\n") << "a real comparison";
    // Checked against the uninterrupted comparison run, not the plain one, and without
    // resultFiles, since that list includes snapshots.
    for (const char* name : {"profiles.dat", "profiles_avg.dat", "cells.dat"})
        EXPECT_EQ(readFile(scratch.file(std::string("comparison-resumed/") + name)),
                  readFile(scratch.file(std::string("comparison/") + name)))
            << name;
    EXPECT_FALSE(fileExists(scratch.file("comparison-resumed/snapshot_t0.dat"))) << "the comparison writes none";
    // The resuming command has no --compare, so the mode must come from the checkpoint.
    EXPECT_EQ(readRunJson(scratch.file("comparison-resumed/run.json"))["mode"], "comparison");
}

namespace {

// Overwrites four bytes in little-endian order: v = 4 becomes 04 00 00 00. The string must already
// reach at least to at + 4; it is not extended.
void putU32At(std::string& bytes, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        bytes[at + k] = (char)((v >> (8 * k)) & 0xFF);
}

}   // namespace

TEST(Checkpoints, RefusedFilesWriteNothing)
{
    ScratchDir scratch;
    ProgramResult source = runProgram(tissueRun("--quiet --hours 2 --checkpoint-every 1 --out source"), scratch.path);
    ASSERT_EQ(source.exitCode, 0) << source.err;
    const std::string valid = readFile(scratch.file("source/checkpoint.bin"));
    // Makes the edits below meaningful: a third of more than 1000 bytes is at least 333, well past
    // the 24-byte header, so the flipped bit lies in the payload, and size() - 100 cannot wrap
    // around.
    ASSERT_GT(valid.size(), 1000u);

    struct Case {
        const char* name;
        std::string content;   // of "checkpoint.bin"; empty: no such file
        const char* message;
    };
    std::string flipped = valid;
    flipped[valid.size() / 3] ^= 0x01;
    std::string nextVersion = valid;
    // Byte 8 is where the version follows the eight-byte magic. 4 is the first version the program
    // does not read; when it learns a new one, this number and the expected message must change
    // together.
    putU32At(nextVersion, 8, 4);
    const Case cases[] = {
        {"one bit flipped", flipped, "the file is damaged (its checksum does not match)"},
        {"another version", nextVersion, "the checkpoint has format version 4; this program reads versions 1 to 3"},
        {"truncated", valid.substr(0, valid.size() - 100), "the file is truncated"},
        {"not a checkpoint", "step 1 time 0.1 WNTKnockout 1\n", "not a checkpoint file"},
        {"missing", "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        if (!c.content.empty())
            writeFile(folder.file("checkpoint.bin"), c.content);
        writeFile(folder.file("profiles.dat"), "an earlier run's blocks\n");
        writeFile(folder.file("cells.dat"), "an earlier run's cells\n");
        std::map<std::string, std::string> before = folderContents(folder.path);
        // Without --out the run would write into the checkpoint's folder, with it into "elsewhere"
        // under scratch. Both places are checked after each attempt, as a refusal must come before
        // any folder is created.
        for (const std::string& out : {std::string(), std::string(" --out elsewhere")}) {
            ProgramResult r = runProgram(tissueRun("--resume " + quoted(folder.file("checkpoint.bin")) + out),
                                         scratch.path);
            EXPECT_EQ(r.exitCode, 1) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            std::string expected = "tissue-run: cannot resume from '" + folder.file("checkpoint.bin") + "': ";
            EXPECT_EQ(r.err.compare(0, expected.size(), expected), 0) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
            EXPECT_EQ(splitLines(r.err).size(), 1u) << c.name << ": " << r.err;
            EXPECT_EQ(folderContents(folder.path), before) << c.name;
            EXPECT_FALSE(fileExists(scratch.file("elsewhere"))) << c.name;
        }
    }

    // A resumed run must end after its checkpoint.
    ProgramResult early = runProgram(tissueRun("--resume source/checkpoint.bin --hours 0.5"), scratch.path);
    EXPECT_EQ(early.exitCode, 2);
    EXPECT_NE(early.err.find("option '--hours' must lie after the checkpoint's time, 1.0"), std::string::npos)
        << early.err;
}

TEST(ExperimentOptions, BadCommandLinesWriteNothing)
{
    // The message is just the start of the first error line, so an entry may stop before details
    // such as the limits of a range.
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Several entries sit right at a limit: 2147483647 is one above the largest seed, and two
    // replicates from 2147483646 would need that same seed. The file "x" does not exist, so exit
    // status 2 for the --resume entries shows that conflicting options are reported before the
    // checkpoint is opened.
    const Case cases[] = {
        {"--seed -1", "option '--seed' must lie between 0 and 2147483646"},
        {"--seed 2147483647", "option '--seed' must lie between 0 and 2147483646"},
        {"--seed 1.5", "option '--seed' needs a whole number, not '1.5'"},
        {"--checkpoint-every 0", "option '--checkpoint-every' must lie between"},
        {"--checkpoint-every 301", "option '--checkpoint-every' must lie between"},
        {"--checkpoint-every", "option '--checkpoint-every' needs a value"},
        {"--jobs 2", "option '--jobs' needs '--replicates'"},
        {"--replicates 0", "option '--replicates' must lie between 1 and 10000"},
        {"--replicates 2 --jobs 0", "option '--jobs' must lie between 1 and 1024"},
        {"--replicates 2 --compare", "option '--compare' cannot be combined with '--replicates'"},
        {"--replicates 2 --resume x", "option '--resume' cannot be combined with '--replicates'"},
        {"--replicates 2 --hours 100", "option '--replicates' needs runs that reach the first day mark (--hours 216"},
        {"--replicates 2 --seed 2147483646", "option '--replicates' runs seeds beyond 2147483646"},
        {"--resume x --seed 3", "option '--seed' cannot be combined with '--resume'"},
        {"--resume x --tdwnt 0.3", "option '--tdwnt' cannot be combined with '--resume'"},
        {"--resume x --compare", "option '--compare' cannot be combined with '--resume'"},
        {"--resume x --replay y", "option '--replay' cannot be combined with '--resume'"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        // --out comes first so that a program creating its folder too early would leave "results"
        // behind, which the empty-folder check catches.
        ProgramResult r = runProgram(tissueRun("--out results " + c.arguments), folder.path);
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        // 12 is the length of "tissue-run: ". The comparison covers the prefix and the expected
        // message and ignores the rest of the line.
        EXPECT_EQ(r.err.compare(0, 12 + c.message.size(), "tissue-run: " + c.message), 0) << r.err;
        // Everything from the first line break on must be exactly the pointer to the help, so the
        // error is two lines long. With no line break at all, substr throws and the test fails.
        EXPECT_EQ(r.err.substr(r.err.find('\n')), "\nsee 'tissue-run crypt --help'\n") << r.err;
        EXPECT_TRUE(folderEntries(folder.path).empty()) << c.arguments;
    }
    ProgramResult help = runProgram(tissueRun("--help"));
    for (const char* option : {"--seed", "--replicates", "--jobs", "--checkpoint-every", "--resume", "--replay"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

namespace {

using Profile = std::map<int, std::vector<double>>;

// Reads each line as a row index followed by its numbers: "12 0.5 0.5 0 0 0 0 0 0" becomes entry
// 12 with eight values. Keying by index rather than line position lets the caller match rows
// between files that do not have the same rows.
Profile readProfile(const std::string& path)
{
    Profile rows;
    for (const std::string& line : splitLines(readFile(path))) {
        std::istringstream in(line);
        int row;
        in >> row;
        std::vector<double> values;
        for (double v; in >> v;)
            values.push_back(v);
        rows[row] = values;
    }
    return rows;
}

}   // namespace

TEST(Replicates, MeanAndDeviationOverSeedsInSubfolders)
{
    ScratchDir scratch;
    // An earlier run in the ensemble's folder: its files go, as any run's.
    ProgramResult earlier = runProgram(tissueRun("--quiet --hours 1 --checkpoint-every 0.5 --out ensemble"),
                                       scratch.path);
    ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
    // Confirms that a checkpoint was there to remove; otherwise the folder listing further down
    // would not show any cleaning up.
    ASSERT_TRUE(fileExists(scratch.file("ensemble/checkpoint.bin")));
    // Seed 5 is computed three ways: within an ensemble of two jobs, alone, and within an ensemble
    // of one job. Seed 6 is computed in both ensembles. 217 h is just past the first day mark at
    // 216 h, so there are averaged profiles to combine.
    std::vector<ProgramResult> runs = runConcurrently(
        {
            tissueRun("--replicates 3 --seed 4 --jobs 2 --hours 217 --out ensemble"),
            tissueRun("--seed 5 --hours 217 --quiet --out direct"),
            tissueRun("--replicates 2 --seed=5 --jobs=1 --hours 217 --quiet --out 'second ensemble'"),
        },
        scratch.path);
    for (const ProgramResult& r : runs)
        ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(runs[0].out, "") << "the replicates' fit values are not printed";
    EXPECT_NE(runs[0].err.find("replicate seed 6 done"), std::string::npos) << runs[0].err;
    EXPECT_EQ(runs[2].err, "") << "--quiet";

    std::string top = scratch.file("ensemble");
    // The exact listing shows that the earlier run's checkpoint.bin, params.toml and profiles.dat
    // are gone from the top folder.
    EXPECT_EQ(folderEntries(top), (std::vector<std::string>{"profiles_avg_mean.dat", "profiles_avg_std.dat",
                                                            "replicate-4", "replicate-5", "replicate-6", "run.json"}));
    nlohmann::json record = readRunJson(top + "/run.json");
    EXPECT_EQ(record["replicates"], 3) << record.dump();
    EXPECT_EQ(record["seeds"], nlohmann::json({4, 5, 6})) << record.dump();
    EXPECT_EQ(record["state"], "finished");
    EXPECT_EQ(record["files"][0]["name"], "profiles_avg_mean.dat");
    EXPECT_EQ(record["files"][1]["written"], true);
    // The row index and one column for each of the eight types.
    EXPECT_EQ(record["files"][1]["columns"].size(), 9u);
    EXPECT_EQ(record["folders"], nlohmann::json({"replicate-4", "replicate-5", "replicate-6"}));
    EXPECT_EQ(readRunJson(top + "/replicate-5/run.json")["seed"], 5);

    // A replicate is the seeded run itself, whatever else runs beside it.
    for (const char* name : {"profiles.dat", "profiles_avg.dat", "cells.dat", "snapshot_t0.dat"}) {
        std::string mine = readFile(top + "/replicate-5/" + name);
        EXPECT_EQ(mine, readFile(scratch.file(std::string("direct/") + name))) << name;
        EXPECT_EQ(mine, readFile(scratch.file(std::string("second ensemble/replicate-5/") + name))) << name;
        EXPECT_EQ(readFile(top + "/replicate-6/" + name),
                  readFile(scratch.file(std::string("second ensemble/replicate-6/") + name)))
            << name;
    }
    // Different seeds must differ, or the equalities above would hold even if the seed were
    // ignored.
    EXPECT_NE(readFile(top + "/replicate-4/cells.dat"), readFile(top + "/replicate-5/cells.dat"));

    // The mean and deviation, recomputed here, a row missing from a
    // replicate counting as eight zeros.
    std::vector<Profile> replicates;
    // The union of the row indices over all replicates. The mean and deviation files must have a
    // line for each of them, including rows found in one replicate alone.
    std::set<int> rows;
    for (int seed = 4; seed <= 6; seed++) {
        replicates.push_back(readProfile(top + "/replicate-" + std::to_string(seed) + "/profiles_avg.dat"));
        for (const auto& entry : replicates.back())
            rows.insert(entry.first);
    }
    Profile mean = readProfile(top + "/profiles_avg_mean.dat");
    Profile deviation = readProfile(top + "/profiles_avg_std.dat");
    ASSERT_EQ(mean.size(), rows.size());
    ASSERT_EQ(deviation.size(), rows.size());
    bool someSpread = false;
    for (int row : rows) {
        ASSERT_EQ(mean[row].size(), 8u) << row;
        ASSERT_EQ(deviation[row].size(), 8u) << row;
        for (int type = 0; type < 8; type++) {
            double sum = 0, squares = 0;
            // count() comes first because p[row] on a missing row would insert an empty vector,
            // and [type] would then read outside it. With 0.3, 0.3 and a missing row the mean is
            // 0.2, not 0.3.
            for (Profile& p : replicates)
                sum += p.count(row) ? p[row][type] : 0.0;
            double m = sum / 3;
            for (Profile& p : replicates) {
                double v = p.count(row) ? p[row][type] : 0.0;
                squares += (v - m) * (v - m);
            }
            EXPECT_NEAR(mean[row][type], m, 1e-6) << "row " << row << " type " << type;
            // The sum of squares is divided by 3, the number of replicates, not by 2. Values 0.2,
            // 0.4 and 0.6 have mean 0.4 and squares adding up to 0.08, so the deviation is about
            // 0.163; dividing by 2 would give 0.2.
            EXPECT_NEAR(deviation[row][type], std::sqrt(squares / 3), 1e-6) << "row " << row << " type " << type;
            // Without some visible spread, identical replicates with a deviation of zero
            // everywhere would pass all the checks above.
            someSpread = someSpread || deviation[row][type] > 0.01;
        }
    }
    EXPECT_TRUE(someSpread) << "different seeds give different profiles";
    for (const std::string& line : splitLines(readFile(top + "/profiles_avg_mean.dat")))
        EXPECT_EQ(line.back(), ' ') << "every number is followed by a blank";
}

// SIGTERM (a scheduler's end of the job, or timeout) ends the ensemble as
// it ends a run: each replicate stops between two steps, and every record
// says "interrupted". The signal comes once both replicates have started
// (a replicate stopped before its first step has no record yet).
TEST(Replicates, AStopSignalEndsTheEnsembleAndItsReplicates)
{
    ScratchDir scratch;
    // The script starts the ensemble in the background, polls for both records and then signals
    // it. 1200 rounds of 0.05 s limit the polling to about a minute, so a run that never starts
    // fails the checks instead of hanging the test.
    writeFile(scratch.file("stop.sh"),
              tissueRun("--replicates 2 --jobs 2 --hours 300 --out ensemble") +
                  " 2> err.txt &\n"
                  "pid=$!\n"
                  "i=0\n"
                  "while { [ ! -f ensemble/replicate-1/run.json ] || [ ! -f ensemble/replicate-2/run.json ]; } &&\n"
                  "      [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                  "kill -TERM $pid\n"
                  "wait $pid\n"
                  "echo $?\n");
    ProgramResult r = runProgram("sh stop.sh", scratch.path);
    // 143 is 128 + 15, the number of SIGTERM; the script prints the status that wait reports.
    EXPECT_EQ(r.out, "143\n") << readFile(scratch.file("err.txt"));
    EXPECT_NE(readFile(scratch.file("err.txt")).find("tissue-run: interrupted; 0 of 2 replicates finished"),
              std::string::npos)
        << readFile(scratch.file("err.txt"));
    for (const char* record : {"ensemble/run.json", "ensemble/replicate-1/run.json", "ensemble/replicate-2/run.json"})
        EXPECT_EQ(readRunJson(scratch.file(record))["state"], "interrupted") << record;
}

TEST(Replicates, FailedReplicateWritesNoMean)
{
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.file("ensemble"));
    // Seeds 7 and 8 are run. A plain file under the folder's name makes creating replicate-8 fail
    // whatever the user's permissions, even for root.
    writeFile(scratch.file("ensemble/replicate-8"), "a plain file where the replicate's folder would go");
    ProgramResult r = runProgram(tissueRun("--replicates 2 --seed 7 --jobs 2 --hours 216 --out ensemble"),
                                 scratch.path);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot create output folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tissue-run: replicate seed 8 failed (exit status 1)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tissue-run: no mean and deviation written"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(scratch.file("ensemble/profiles_avg_mean.dat")));
    EXPECT_FALSE(fileExists(scratch.file("ensemble/profiles_avg_std.dat")));
    EXPECT_EQ(readRunJson(scratch.file("ensemble/run.json"))["state"], "failed");
    EXPECT_TRUE(fileExists(scratch.file("ensemble/replicate-7/profiles_avg.dat"))) << "the other one ran";
}

// An ensemble started again on its folder (after a Ctrl-C, a cancelled
// batch job) runs only the replicates that have not finished with the same
// command line: the others' files give the same mean.
TEST(Replicates, AnEnsembleStartedAgainRunsOnlyTheReplicatesItLacks)
{
    ScratchDir scratch;
    // Kept in one string because the second start must repeat the command line exactly for
    // finished replicates to be skipped. Without --seed the replicates are seeds 1 to 3.
    const std::string ensemble = tissueRun("--replicates 3 --jobs 3 --hours 216 --out ensemble");
    ProgramResult first = runProgram(ensemble, scratch.path);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string mean = readFile(scratch.file("ensemble/profiles_avg_mean.dat"));
    // Seed 2 as a cut-off run leaves it.
    nlohmann::json record = readRunJson(scratch.file("ensemble/replicate-2/run.json"));
    // Just the state changes; the rest of the record still matches the command line, so this alone
    // makes the replicate count as unfinished.
    record["state"] = "interrupted";
    writeFile(scratch.file("ensemble/replicate-2/run.json"), record.dump(2));
    // The damaged profile makes the later comparison of means a real test: the old mean can return
    // only if seed 2 was run again and its file replaced.
    writeFile(scratch.file("ensemble/replicate-2/profiles_avg.dat"), "cut off\n");

    ProgramResult again = runProgram(ensemble, scratch.path);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("replicate seed 1 finished before"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("replicate seed 3 finished before"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("replicate seed 2 done"), std::string::npos) << again.err;
    EXPECT_EQ(readFile(scratch.file("ensemble/profiles_avg_mean.dat")), mean);
    EXPECT_EQ(readRunJson(scratch.file("ensemble/replicate-2/run.json"))["state"], "finished");

    // Another command line is another ensemble: every replicate runs.
    ProgramResult longer = runProgram(tissueRun("--replicates 3 --jobs 3 --hours 220 --out ensemble"), scratch.path);
    ASSERT_EQ(longer.exitCode, 0) << longer.err;
    EXPECT_EQ(longer.err.find("finished before"), std::string::npos) << longer.err;
}

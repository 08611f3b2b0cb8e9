#include "tools/tissue-sweep/MpiSweep.h"

#include <cmath>
#include <cstdio>
#include <mpi.h>
#include <sstream>

#include "tools/common/ChildProcess.h"
#include "tools/common/CommandLine.h"

// A work message is the text of one combination: its index among the
// pending ones, the summary numbers' names on one line, then (the crypt's)
// tpwnt, tpnotch and tdwnt, then a line "KEY TEXT VALUE" for each extra
// key, every number in a form that reads back exactly; a stop message is
// empty. A report is {index, ok, exit code, value...}, one value per
// summary number, with index -1 in a worker's first request: an int
// travels exactly in a double, and so does a value.
enum MessageTag { workTag = 1, stopTag = 2, reportTag = 3 };

static std::string encodeWork(size_t index, const std::vector<std::string>& numbers, const Combination& c)
{
    std::string text = std::to_string(index) + "\n";
    for (size_t k = 0; k < numbers.size(); k++)
        text += (k > 0 ? " " : "") + numbers[k];
    text += "\n";
    if (c.thresholds)
        text += formatThreshold(c.tpwnt) + "\n" + formatThreshold(c.tpnotch) + "\n" + formatThreshold(c.tdwnt) + "\n";
    for (const ParameterSetting& s : c.extras)
        text += s.key + " " + s.text + " " + formatFit(s.value) + "\n";
    return text;
}

static bool decodeWork(const std::string& text, bool thresholds, double& index, std::vector<std::string>& numbers,
                       Combination& c)
{
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    const size_t first = thresholds ? 5 : 2;   // the first extra key's line
    if (lines.size() < first || !parseNumber(lines[0], index))
        return false;
    std::istringstream names(lines[1]);
    numbers.clear();
    for (std::string name; names >> name;)
        numbers.push_back(name);
    c.thresholds = thresholds;
    if (thresholds && !(parseThreshold(lines[2], c.tpwnt) && parseThreshold(lines[3], c.tpnotch) &&
                        parseThreshold(lines[4], c.tdwnt)))
        return false;
    for (size_t k = first; k < lines.size(); k++) {
        std::istringstream words(lines[k]);
        ParameterSetting s;
        std::string value;
        if (!(words >> s.key >> s.text >> value) || !parseNumber(value, s.value))
            return false;
        c.extras.push_back(s);
    }
    return true;
}

static void sendNextOrStop(SweepState& state, size_t& next, int worker, int& working)
{
    if (next < state.pending.size()) {
        std::string work = encodeWork(next, state.layout.numbers, state.pending[next]);
        next++;
        MPI_Send(work.data(), (int)work.size(), MPI_CHAR, worker, workTag, MPI_COMM_WORLD);
    } else {
        MPI_Send(nullptr, 0, MPI_CHAR, worker, stopTag, MPI_COMM_WORLD);
        working--;
    }
}

int runSweepMaster(int ranks, SweepState& state)
{
    size_t next = 0;
    int working = ranks - 1;
    std::string error;
    const size_t numbers = state.layout.numbers.size();
    while (working > 0) {
        std::vector<double> report(3 + numbers);
        MPI_Status status;
        MPI_Recv(report.data(), (int)report.size(), MPI_DOUBLE, MPI_ANY_SOURCE, reportTag, MPI_COMM_WORLD, &status);
        if (report[0] >= 0) {
            RunResult result;
            result.combination = state.pending[(size_t)report[0]];
            result.ok = report[1] != 0;
            result.exitCode = (int)report[2];
            if (result.ok)
                result.values.assign(report.begin() + 3, report.end());
            result.folder = getRunFolderName(result.combination);
            if (!recordRun(state, result, error)) {
                std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
                // The workers' handlers stop their runs when the job is torn down.
                MPI_Abort(MPI_COMM_WORLD, 1);
            }
        }
        sendNextOrStop(state, next, status.MPI_SOURCE, working);
    }
    return 0;
}

void runSweepWorker(const RunSettings& settings)
{
    std::vector<double> report = {-1, 0, 0};
    while (true) {
        MPI_Send(report.data(), (int)report.size(), MPI_DOUBLE, 0, reportTag, MPI_COMM_WORLD);
        MPI_Status status;
        MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        int length = 0;
        MPI_Get_count(&status, MPI_CHAR, &length);
        std::string work((size_t)length, '\0');
        MPI_Recv(&work[0], length, MPI_CHAR, 0, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (status.MPI_TAG == stopTag)
            return;
        Combination c;
        std::vector<std::string> numbers;
        double index = -1;
        if (!decodeWork(work, settings.scenario == "crypt", index, numbers, c)) {
            std::fprintf(stderr, "tissue-sweep: a work message from rank 0 is malformed\n");
            MPI_Abort(MPI_COMM_WORLD, 1);
        }
        std::string error;
        RunResult result = getUnstartedRun(c);
        if (startSweepRun(settings, c, error) > 0) {
            int exitCode = -1;
            waitForChild(exitCode);
            result = finishSweepRun(settings, numbers, c, exitCode);
        } else {
            std::fprintf(stderr, "tissue-sweep: %s\n", error.c_str());
        }
        report.assign(3 + numbers.size(), 0.0);
        report[0] = index;
        report[1] = result.ok ? 1 : 0;
        report[2] = result.exitCode;
        for (size_t k = 0; result.ok && k < numbers.size(); k++)
            report[3 + k] = result.values[k];
    }
}

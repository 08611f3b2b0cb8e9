// tissue-run crypt: the crypt scenario without a display, run exactly as the
// windowed application runs it.
#include <cfloat>
#include <cstdio>
#include <string>
#include <thread>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/Crypt.h"
#include "tools/tissue-run/CommandLine.h"
#include "tools/tissue-run/Commands.h"

static const char* cryptUsage =
    "usage: tissue-run crypt [--out DIR] [--tpwnt X] [--tpnotch X] [--tdwnt X] [--compare] [--quiet] [--hours H]\n"
    "  --out DIR     folder for the result files (created if missing; default: the working folder)\n"
    "  --tpwnt X     upper WNT threshold (default 0.8)\n"
    "  --tpnotch X   Notch threshold (default 1)\n"
    "  --tdwnt X     lower WNT threshold (default 0.2)\n"
    "  --compare     comparison mode: read snapshot_t0.dat .. snapshot_t3.dat from the output folder as the\n"
    "                reference and write no snapshots\n"
    "  --quiet       print only the fit value\n"
    "  --hours H     end the run after H simulated hours (default and at most 300)\n"
    "  --help        show this text\n"
    "  --version     show the program version\n";

int runCryptCommand(int argc, char** argv)
{
    const std::vector<OptionSpec> specs = {
        {"out", true},      {"tpwnt", true}, {"tpnotch", true}, {"tdwnt", true},
        {"compare", false}, {"quiet", false}, {"help", false},   {"version", false}, {"hours", true},
    };
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, 2, specs, line, error))
        return commandLineError(cryptUsage, error);
    if (!line.positional.empty())
        return commandLineError(cryptUsage, "unexpected argument '" + line.positional.front() + "'");
    if (line.has("help")) {
        std::fputs(cryptUsage, stdout);
        return 0;
    }
    if (line.has("version")) {
        std::printf("tissue-run %s\n", TISSUE_VERSION);
        return 0;
    }

    // The overrides go in the order TPwnt, TPnotch, TDwnt; the count covers
    // the last one given, and one left out before it keeps its default.
    const char* thresholdNames[] = {"tpwnt", "tpnotch", "tdwnt"};
    double parameters[3] = {Agent::TPwnt, Agent::TPnotch, Agent::TDwnt};
    int parameterCount = 0;
    for (int k = 0; k < 3; k++) {
        // Any finite single-precision value is accepted.
        if (!numberOption(line, thresholdNames[k], -FLT_MAX, FLT_MAX, parameters[k], error))
            return commandLineError(cryptUsage, error);
        if (line.has(thresholdNames[k]))
            parameterCount = k + 1;
    }
    double hours = cryptEndTime;
    if (!numberOption(line, "hours", 0.001, cryptEndTime, hours, error))
        return commandLineError(cryptUsage, error);
    bool compare = line.has("compare"), verbose = !line.has("quiet");

    if (line.has("out") && !enterOutputDirectory(line.value("out"), error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }

    // The windowed application's grid and list, fresh.
    auto* list = new AgentList<Agent>();
    auto* boxes = new Boxes<Agent*>(29, 29, 29, 14.0f);
    float time = 0.0f;
    // A new thread that never seeds qrand, like the windowed application's
    // simulation thread, so both draw the same numbers and write the same
    // files.
    bool finished = false;
    std::thread simulation([&] {
        finished = simCrypt(list, boxes, &time, verbose, !compare, parameters, parameterCount, (float)hours);
    });
    simulation.join();
    delete list;
    delete boxes;
    return finished ? 0 : 1;
}

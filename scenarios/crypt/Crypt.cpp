/*
 * Takes a crypt from its start to its fit value. runCryptToEnd sets the run up or resumes it and
 * then steps it to its end, and printFitValue reduces the profiles it leaves in the
 * CryptSimulation to one number. simCrypt builds that CryptSimulation from plain arguments and
 * hands it to runCrypt, which prints the value after a complete run.
 */
#include "scenarios/crypt/Crypt.h"

#include <cstdio>

#include "scenarios/crypt/CryptSetup.h"
#include "scenarios/crypt/CryptSimulation.h"

bool runCryptToEnd(CryptSimulation& crypt, const CryptCheckpoint* resumeFrom)
{
    std::string error;
    bool started = resumeFrom ? resumeSimulation(crypt, *resumeFrom, error) : setUpSimulation(crypt, error);
    if (!started) {
        std::fprintf(stderr, "crypt: %s\n", error.c_str());
        return false;
    }
    StepResult result = runToEnd(crypt);
    if (result.status == StepStatus::failed) {
        reportStepFailure(result, (bool)crypt.progress);
        return false;
    }
    if (result.status == StepStatus::stopped)
        return false;   // no fit value for a run cut short; the caller says why
    return true;
}

void printFitValue(const CryptSimulation& crypt, const char* label)
{
    std::printf("%s%e\n", label, computeFitValue(crypt.profiles));
    // Flushed at once because standard output is buffered when it goes to a file or a pipe, and
    // the value would otherwise appear late.
    std::fflush(stdout);
}

bool runCrypt(CryptSimulation& crypt, const CryptCheckpoint* resumeFrom)
{
    if (!runCryptToEnd(crypt, resumeFrom))
        return false;
    printFitValue(crypt);
    return true;
}

bool simCrypt(AgentList<Agent>* list, Boxes<Agent*>* boxes, float* time, bool verbose, bool writeSnapshots,
              const double* parameters, int parameterCount, float endTime, const StepHooks& hooks,
              const CryptCheckpointing* checkpointing, uint32_t seed)
{
    CryptSimulation crypt(list, boxes, time);
    crypt.verbose = verbose;
    crypt.writeSnapshots = writeSnapshots;
    applyThresholdOverrides(crypt.parameters, parameters, parameterCount);
    crypt.endTime = endTime;
    crypt.seed = seed;
    crypt.hooks = hooks;
    // Without checkpointing the crypt keeps its default settings, and the null resumeFrom passed
    // below makes runCryptToEnd choose setUpSimulation.
    if (checkpointing)
        crypt.checkpointing = *checkpointing;
    return runCrypt(crypt, checkpointing ? checkpointing->resumeFrom : nullptr);
}

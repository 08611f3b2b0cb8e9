// Reading and checking a complete crypt parameter file, as every run given
// --params does before it starts, set against what it costs: a 30-hour
// crypt (on one thread, its files written into a scratch folder).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/ParameterFile.h"
#include "kinetics/Threads.h"
#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/crypt/CryptSimulation.h"

static void BM_ReadCryptParameterFile(benchmark::State& state)
{
    CryptParameters defaults;
    const std::string file = formatParameterFile(listParameters(defaults), "every parameter");
    for (auto _ : state) {
        CryptParameters read;
        ParameterList list = listParameters(read);
        std::string error, key, problem;
        bool ok = readParameterText(file, "params.toml", list, error) && checkParameters(read, key, problem);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}
BENCHMARK(BM_ReadCryptParameterFile)->Unit(benchmark::kMicrosecond);

static void BM_Crypt30Hours(benchmark::State& state)
{
    char folder[] = "/tmp/bench-crypt-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    setWorkerThreads(1);
    for (auto _ : state) {
        CryptParameters parameters;
        parameters.endTime = 30;
        CryptSimulation crypt(parameters);
        crypt.folder = folder;
        std::string error;
        if (!setUpSimulation(crypt, error) || runToEnd(crypt).status != StepStatus::finished)
            state.SkipWithError("the crypt did not run");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Crypt30Hours)->Unit(benchmark::kMillisecond)->Iterations(5);

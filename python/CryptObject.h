#pragma once
// tissue.Crypt: a crypt run driven from Python, with what the crypt has
// beyond the other scenarios: its type profiles along the axis, the fit
// value, the knock-out switches (changed as the window's keys change them,
// through the same queue and log) and checkpoints.
#include <memory>
#include <vector>

#include <pybind11/pybind11.h>

#include "io/KnockoutLog.h"
#include "python/ScenarioObject.h"
#include "scenarios/crypt/CryptSimulation.h"

namespace py = pybind11;

// One day mark's profile: its time as "profiles.dat" gives it (the hour
// the day mark falls in) and rows x 8 fractions.
struct DayMarkProfile {
    float time = 0;
    std::vector<float> fractions;
};

struct CryptObject : ScenarioObject<CryptSimulation> {
    // Knock-out changes wait here for the next step, as the window's keys
    // do; the step applies them and writes them to `log`, "knockouts.log"
    // of the run's folder, opened with the first change. Once the run has
    // ended, the queue keeps the log.
    KnockoutQueue queue;
    KnockoutLogFile log;
    bool logOpened = false;
    std::vector<KnockoutChange> earlierChanges;   // a resumed run's log up to its checkpoint
    KnockoutReplay replay;                        // a resumed run's replayed changes still to come
    std::vector<DayMarkProfile> dayMarks;         // so far, in order

    CryptObject() = default;
    CryptObject(const CryptObject&) = delete;
    CryptObject& operator=(const CryptObject&) = delete;
    ~CryptObject();
};

const char* scenarioName(const CryptObject&);
std::vector<std::string> resultFileNames(const CryptObject& crypt);
CellTableColumns cellColumns(CryptObject& crypt);
void finishRun(CryptObject& crypt);

// Adds tissue.Crypt, its knock-out view and tissue.fit to the module.
void defineCrypt(py::module_& m);

#pragma once
// The parameters a sweep starts from (the swept scenario's model, or those
// of --params FILE) and the checks of what it varies, all before any run
// starts: each value against its parameter's range and type, each
// combination against the whole set (checkParameters of the scenario's
// parameters), so a sweep never starts runs the scenario would refuse.
#include <string>
#include <variant>
#include <vector>

#include "scenarios/crypt/CryptParameters.h"
#include "scenarios/cylinder/CylinderParameters.h"
#include "scenarios/monolayer/MonolayerParameters.h"
#include "tools/tissue-sweep/Combination.h"

// The parameters of one of the scenarios a sweep runs.
using SweptParameters = std::variant<CryptParameters, MonolayerParameters, CylinderParameters>;

// "crypt", "monolayer", "cylinder": the model's defaults of that scenario.
// False for any other name.
bool getScenarioDefaults(const std::string& scenario, SweptParameters& parameters);

// Whether the parameters are the crypt's (which has the three thresholds).
bool isCrypt(const SweptParameters& parameters);

// Every parameter of `parameters`, as a parameter file names it.
ParameterList listSweptParameters(SweptParameters& parameters);

// The names of the scenario's summary numbers for these parameters, in
// the order its run.json gives them.
std::vector<std::string> listSweptSummary(const SweptParameters& parameters);

// 0, 1, 2 for the thresholds TPwnt, TPnotch and TDwnt, by their keys or by
// the names of their columns (tpwnt, tpnotch, tdwnt); -1 for any other name.
int findThreshold(const std::string& name);

// "TPwnt", "TPnotch", "TDwnt": threshold k's key.
const char* getThresholdKey(int k);

// `base` (the scenario's defaults on entry), then the parameter file at
// `path` when it is not empty, checked as a whole. False with tissue-run's
// message for the same file ("FILE:LINE:COLUMN: ...", "FILE: key 'KEY':
// ...").
bool readBaseParameters(const std::string& path, SweptParameters& base, std::string& error);

// The base's thresholds (the crypt's), and no other key; a combination of
// no key for the other scenarios.
Combination getBaseCombination(const SweptParameters& base);

// A set of parameters and its list, made once to try many values on.
// Not copyable: the list points into `values`.
struct ParameterTrial {
    SweptParameters values;
    ParameterList list;

    explicit ParameterTrial(const SweptParameters& base);
    ParameterTrial(const ParameterTrial&) = delete;
    ParameterTrial& operator=(const ParameterTrial&) = delete;
};

// Whether `key` is a parameter that holds a number. False with the
// reason: an unknown key comes with the nearest known one.
bool checkSweptKey(const ParameterList& list, const std::string& key, std::string& error);

// Sets `key` (a key checkSweptKey accepts) to the number `text` in `trial`,
// checked as a parameter file's value is (range, single precision, whole
// numbers for integer keys), and gives the value as the parameter holds
// it. False with "KEY=TEXT is refused: why" ("must be 0 to 1, not 1.5").
bool trySweptValue(ParameterTrial& trial, const std::string& key, const std::string& text, ParameterSetting& setting,
                   std::string& error);

// The combination's values over `base` (which passed checkParameters), in
// `trial`, and the whole set checked as checkParameters does, for values
// that trySweptValue accepted: false with the key to blame and the reason.
bool checkCombination(ParameterTrial& trial, const SweptParameters& base, const Combination& combination,
                      std::string& key, std::string& problem);

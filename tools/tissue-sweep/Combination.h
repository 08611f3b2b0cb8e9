#pragma once
// One combination of a sweep: the crypt's three fate thresholds (a sweep of
// another scenario has none) and the values of the other parameters the
// sweep varies. And its names: the text
// passed to the crypt, the key a result table is searched by and the run
// folder's name.
#include <string>
#include <vector>

#include "io/ParameterFile.h"

// The value of one parameter other than the thresholds.
struct ParameterSetting {
    std::string key;    // as a parameter file names it: "cycle_time.stem"
    std::string text;   // the shortest text that reads back as the value: "18", "0.7"; an integer's digits
    double value = 0;   // the value itself (a float's exactly), for ordering
};

// The model keeps the thresholds in single precision, so two values that
// round to the same float are the same combination. Every combination of
// one sweep has the same keys in `extras`, in the sweep's order.
struct Combination {
    bool thresholds = true;   // the crypt's: the three below belong to it
    float tpwnt = 0.0f;
    float tpnotch = 0.0f;
    float tdwnt = 0.0f;
    std::vector<ParameterSetting> extras;
};

// The shortest text that reads back as the same float, so 0.7 stays "0.7"
// and 30 "30".
std::string formatThreshold(float value);

// Strict: the whole text is one finite number within single precision.
bool parseThreshold(const std::string& text, float& value);

// The setting of `parameter` as its field holds it now (a number field).
ParameterSetting getParameterSetting(const Parameter& parameter);

// `text` read as a value of the type of `parameter` (a float rounded to
// single precision, an integer whole), without its range: for values read
// back from a result table. False when it is no such number.
bool parseParameterSetting(const Parameter& parameter, const std::string& text, ParameterSetting& setting);

// The extra keys of a combination, in order.
std::vector<std::string> getExtraKeys(const Combination& combination);

// "tpwnt,tpnotch,tdwnt" (the crypt's) and then ",value" for each extra
// key, as formatted above; equal keys, equal combination (of one sweep's
// keys).
std::string getCombinationKey(const Combination& combination);

// "run_<tpwnt>_<tpnotch>_<tdwnt>" (the crypt's; another scenario's "run"),
// then "_<value>" for each extra key: the
// same combination always gets the same folder, whatever order or sweep it
// comes from, and a sweep of the thresholds alone names its folders as
// sweeps always have.
std::string getRunFolderName(const Combination& combination);

// "tpwnt 0.7, tpnotch 1, tdwnt 0.2, cycle_time.stem 18".
std::string describeCombination(const Combination& combination);

// Orders by tpwnt, tpnotch, tdwnt, then each extra value in turn.
bool isBefore(const Combination& a, const Combination& b);

#pragma once
// One combination of the crypt's three fate thresholds, and its names: the
// text passed to the crypt, the key a result table is searched by and the
// run folder's name.
#include <string>

// The model keeps the thresholds in single precision, so two values that
// round to the same float are the same combination.
struct Thresholds {
    float tpwnt = 0.0f;
    float tpnotch = 0.0f;
    float tdwnt = 0.0f;
};

// The model's own defaults (CryptParameters: TPwnt, TPnotch, TDwnt).
Thresholds getDefaultThresholds();

// The shortest text that reads back as the same float, so 0.7 stays "0.7"
// and 30 "30".
std::string formatThreshold(float value);

// Strict: the whole text is one finite number within single precision.
bool parseThreshold(const std::string& text, float& value);

// "tpwnt,tpnotch,tdwnt" as formatted above; equal keys, equal combination.
std::string getThresholdKey(const Thresholds& thresholds);

// "run_<tpwnt>_<tpnotch>_<tdwnt>": the same combination always gets the
// same folder, whatever order or sweep it comes from.
std::string getRunFolderName(const Thresholds& thresholds);

// Orders by tpwnt, then tpnotch, then tdwnt.
bool isBefore(const Thresholds& a, const Thresholds& b);

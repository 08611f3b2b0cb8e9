#pragma once
// The combinations of a sweep: value lists given on the command line
// (their Cartesian product) or the rows of a CSV file, each checked against
// the swept scenario's parameters.
#include <string>
#include <vector>

#include "tools/tissue-sweep/Combination.h"
#include "tools/tissue-sweep/SweepParameters.h"

// "A:B:N" gives N evenly spaced values from A to B inclusive (A may exceed
// B); "A" gives the single value A. Returns false with `error` set (naming
// the text, not the option) on anything else.
bool parseValueRange(const std::string& text, std::vector<double>& values, std::string& error);

// The values a sweep gives one parameter other than the thresholds.
struct SweepAxis {
    std::string key;
    std::vector<ParameterSetting> values;
};

// Every combination of one value from each list: tpwnt varies slowest,
// then tpnotch, tdwnt and the axes in order, the last fastest. A threshold
// whose list is empty keeps its value in `base`; a combination has
// thresholds when `base` has.
std::vector<Combination> combineValues(const Combination& base, const std::vector<float> (&thresholds)[3],
                                       const std::vector<SweepAxis>& axes);

// Reads a CSV file whose header names parameters of the scenario of
// `base`, each at most once: the crypt's thresholds by their keys (TPwnt,
// ...) or as the result table names them (tpwnt, tpnotch, tdwnt), any
// other key as in a parameter file. A
// threshold left out keeps its value in `base`; the other columns are the
// combinations' extra keys, in the header's order. Blank lines and lines
// starting with '#' are skipped. Returns false with `error` set
// ("FILE:LINE: ...") when the file cannot be read, the header names an
// unknown key (with the nearest known one) or one twice, a row has the
// wrong number of fields, a field is not a number or not a value of its
// parameter, a row's combination does not fit the rest of `base`
// (checkParameters), a line holds a NUL byte, the file is larger than
// combinationsFileLimit (io/BoundedRead.h), or no row is given.
bool readCombinationsFile(const std::string& path, const SweptParameters& base, std::vector<Combination>& combinations,
                          std::string& error);

// Keeps the first of each set of equal combinations, in order.
std::vector<Combination> removeDuplicateCombinations(const std::vector<Combination>& combinations);

// Whether every combination fits the rest of `base` (checkParameters).
// False with the first that does not: "the combination tpwnt 0.8, ...:
// key 'KEY': why".
bool checkCombinations(const SweptParameters& base, const std::vector<Combination>& combinations, std::string& error);

// Whether every combination gives the scenario the summary numbers of the
// first (a key such as the cylinder's wall_count changes them), into
// `names`. False with the first that does not.
bool checkSummaryNames(const SweptParameters& base, const std::vector<Combination>& combinations,
                       std::vector<std::string>& names, std::string& error);

// Splits one CSV line at commas and trims blanks around each field (no
// quoting: no field of these tables holds a comma).
std::vector<std::string> splitCsvLine(const std::string& line);

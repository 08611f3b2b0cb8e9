#pragma once
// The threshold combinations of a sweep: ranges given on the command line
// (their Cartesian product) or the rows of a CSV file.
#include <string>
#include <vector>

#include "tools/tissue-sweep/Thresholds.h"

// "A:B:N" gives N evenly spaced values from A to B inclusive (A may exceed
// B); "A" gives the single value A. Returns false with `error` set (naming
// the text, not the option) on anything else.
bool parseThresholdRange(const std::string& text, std::vector<float>& values, std::string& error);

// Every combination of one value from each list, tpwnt varying slowest.
std::vector<Thresholds> combineThresholds(const std::vector<float>& tpwnt, const std::vector<float>& tpnotch,
                                          const std::vector<float>& tdwnt);

// Reads a CSV file whose header names some or all of tpwnt, tpnotch and
// tdwnt (in any order); a column left out takes its value from `defaults`.
// Blank lines and lines starting with '#' are skipped. Returns false with
// `error` set ("FILE:LINE: ...") when the file cannot be read, the header
// is wrong, a row has the wrong number of fields or a field is not a
// number, a line holds a NUL byte, the file is larger than
// combinationsFileLimit (io/BoundedRead.h), or no row is given.
bool readCombinationsFile(const std::string& path, const Thresholds& defaults, std::vector<Thresholds>& combinations,
                          std::string& error);

// Keeps the first of each set of equal combinations, in order.
std::vector<Thresholds> removeDuplicateCombinations(const std::vector<Thresholds>& combinations);

// Splits one CSV line at commas and trims blanks around each field (no
// quoting: no field of these tables holds a comma).
std::vector<std::string> splitCsvLine(const std::string& line);

#pragma once
// One line of a result file's table: numbers separated by blanks.
#include <string>
#include <vector>

// The numbers of `line`; false at the first word that is not a number.
bool splitNumbers(const std::string& line, std::vector<double>& values);

// Whether `line` holds nothing but blanks.
bool isBlankLine(const std::string& line);

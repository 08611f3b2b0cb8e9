/*
 * Splits a line into doubles by moving a cursor from the end of one strtod result to the start of
 * the next.
 */
#include "io/NumberLine.h"

#include <cstdlib>

bool splitNumbers(const std::string& line, std::vector<double>& values)
{
    values.clear();
    const char* cursor = line.c_str();
    while (true) {
        while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r')
            cursor++;
        if (*cursor == '\0')
            return true;
        char* end = nullptr;
        double value = std::strtod(cursor, &end);
        // The number has to end at a blank or the end of the line, so "1.5x" fails; numbers
        // already read stay in `values`.
        if (end == cursor || (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r'))
            return false;
        values.push_back(value);
        cursor = end;
    }
}

bool isBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

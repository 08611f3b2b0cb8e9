#include "tools/tissue-sweep/Combinations.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "io/BoundedRead.h"
#include "tools/common/CommandLine.h"

// Enough for any sweep one would run; it keeps the product from overflowing.
static const long maximumValuesPerRange = 100000;

bool parseThresholdRange(const std::string& text, std::vector<float>& values, std::string& error)
{
    values.clear();
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));

    if (parts.size() == 1) {
        float value;
        if (!parseThreshold(text, value)) {
            error = "'" + text + "' is neither a number nor a range A:B:N";
            return false;
        }
        values.push_back(value);
        return true;
    }
    double from, to;
    long count;
    if (parts.size() != 3 || !parseNumber(parts[0], from) || !parseNumber(parts[1], to) ||
        !parseInteger(parts[2], count)) {
        error = "'" + text + "' is not a range A:B:N (two numbers and a count)";
        return false;
    }
    float check;
    if (!parseThreshold(parts[0], check) || !parseThreshold(parts[1], check)) {
        error = "range '" + text + "' lies outside single precision";
        return false;
    }
    if (count < 1 || count > maximumValuesPerRange) {
        error = "range '" + text + "' needs a count from 1 to " + std::to_string(maximumValuesPerRange);
        return false;
    }
    if (count == 1 && from != to) {
        error = "range '" + text + "' has one value but two different ends";
        return false;
    }
    for (long i = 0; i < count; i++) {
        // Weighted ends rather than A + i*step, so both ends come out exact.
        double t = count == 1 ? 0.0 : (double)i / (double)(count - 1);
        double value = from * (1.0 - t) + to * t;
        // An inner point that should be 0 but carries the rounding of the
        // ends; the ends themselves are exact and stay as given.
        bool inner = i > 0 && i < count - 1;
        if (inner && std::fabs(value) <= 1e-12 * std::fmax(std::fabs(from), std::fabs(to)))
            value = 0.0;
        values.push_back((float)value);
    }
    return true;
}

std::vector<Thresholds> combineThresholds(const std::vector<float>& tpwnt, const std::vector<float>& tpnotch,
                                          const std::vector<float>& tdwnt)
{
    std::vector<Thresholds> combinations;
    for (float a : tpwnt)
        for (float b : tpnotch)
            for (float c : tdwnt)
                combinations.push_back({a, b, c});
    return combinations;
}

std::vector<std::string> splitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t first = field.find_first_not_of(" \t"), last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

bool readCombinationsFile(const std::string& path, const Thresholds& defaults, std::vector<Thresholds>& combinations,
                          std::string& error)
{
    combinations.clear();
    std::error_code code;
    std::string text, problem;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "cannot read combinations file '" + path + "'";
        return false;
    }
    if (!readBoundedFile(path, combinationsFileLimit, text, problem)) {
        error = "cannot read combinations file '" + path + "': " + problem;
        return false;
    }
    std::istringstream in(text);
    // Column k of the file feeds threshold columns[k] (0 tpwnt, 1 tpnotch, 2 tdwnt).
    const char* names[3] = {"tpwnt", "tpnotch", "tdwnt"};
    std::vector<int> columns;
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A NUL byte would end a field for the number parser and hide what
        // follows it.
        if (line.find('\0') != std::string::npos) {
            error = path + ":" + std::to_string(number) + ": holds a NUL byte";
            return false;
        }
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        std::string where = path + ":" + std::to_string(number) + ": ";
        std::vector<std::string> fields = splitCsvLine(line);
        if (columns.empty()) {
            for (const std::string& field : fields) {
                int column = -1;
                for (int k = 0; k < 3; k++)
                    if (field == names[k])
                        column = k;
                for (int seen : columns)
                    if (seen == column)
                        column = -2;
                if (column < 0) {
                    error = where + "the header must name each of tpwnt, tpnotch, tdwnt at most once, not '" +
                            field + "'";
                    return false;
                }
                columns.push_back(column);
            }
            continue;
        }
        if (fields.size() != columns.size()) {
            error = where + "expected " + std::to_string(columns.size()) + " fields, found " +
                    std::to_string(fields.size());
            return false;
        }
        Thresholds row = defaults;
        float* slots[3] = {&row.tpwnt, &row.tpnotch, &row.tdwnt};
        for (size_t k = 0; k < fields.size(); k++)
            if (!parseThreshold(fields[k], *slots[columns[k]])) {
                error = where + "'" + fields[k] + "' is not a number";
                return false;
            }
        combinations.push_back(row);
    }
    if (combinations.empty()) {
        error = "combinations file '" + path + "' holds no combination";
        return false;
    }
    return true;
}

std::vector<Thresholds> removeDuplicateCombinations(const std::vector<Thresholds>& combinations)
{
    std::vector<Thresholds> kept;
    std::set<std::string> seen;
    for (const Thresholds& t : combinations)
        if (seen.insert(getThresholdKey(t)).second)
            kept.push_back(t);
    return kept;
}

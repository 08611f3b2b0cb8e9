#include "tools/tissue-sweep/ResultTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "io/BoundedRead.h"
#include "io/ResultFile.h"
#include "scenarios/crypt/CryptParameters.h"
#include "tools/common/CommandLine.h"
#include "tools/tissue-sweep/Combinations.h"
#include "tools/tissue-sweep/SweepParameters.h"

void sortResults(std::vector<RunResult>& results)
{
    std::sort(results.begin(), results.end(), [](const RunResult& a, const RunResult& b) {
        if (a.ok != b.ok)
            return a.ok;
        if (a.ok && a.fit != b.fit)
            return a.fit < b.fit;
        return isBefore(a.combination, b.combination);
    });
}

std::string formatFit(double fit)
{
    char text[40];
    for (int digits = 1; digits <= 17; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, fit);
        if (std::strtod(text, nullptr) == fit)
            break;
    }
    return text;
}

std::string formatTableHeader(const std::vector<std::string>& extraKeys)
{
    std::string header = "tpwnt,tpnotch,tdwnt,";
    for (const std::string& key : extraKeys)
        header += key + ",";
    return header + "fit,status,exit_code,folder";
}

std::string formatResultTable(const std::vector<std::string>& extraKeys, const std::vector<RunResult>& results)
{
    std::string table = formatTableHeader(extraKeys) + "\n";
    for (const RunResult& r : results)
        table += getCombinationKey(r.combination) + "," + (r.ok ? formatFit(r.fit) : "") + "," +
                 (r.ok ? "ok" : "failed") + "," + std::to_string(r.exitCode) + "," + r.folder + "\n";
    return table;
}

// The extra keys of a header line: the fields between tdwnt and fit, each a
// crypt parameter other than the thresholds, given once.
static bool readTableHeader(const std::string& line, const ParameterList& list, std::vector<std::string>& keys,
                            std::string& error)
{
    std::vector<std::string> fields = splitCsvLine(line);
    keys.clear();
    if (fields.size() >= 7)
        keys.assign(fields.begin() + 3, fields.end() - 4);
    if (line != formatTableHeader(keys)) {
        error =
            "not a sweep result table (its header is not 'tpwnt,tpnotch,tdwnt[,KEY...],fit,status,exit_code,"
            "folder')";
        return false;
    }
    for (size_t k = 0; k < keys.size(); k++) {
        std::string problem;
        bool again = std::find(keys.begin(), keys.begin() + (long)k, keys[k]) != keys.begin() + (long)k;
        if (again || findThreshold(keys[k]) >= 0) {
            error = "column '" + keys[k] + "' names a key twice";
            return false;
        }
        if (!checkSweptKey(list, keys[k], problem)) {
            error = "column '" + keys[k] + "': " + problem;
            return false;
        }
    }
    return true;
}

bool readResultTable(const std::string& path, std::vector<std::string>& extraKeys, std::vector<RunResult>& results,
                     std::string& error)
{
    results.clear();
    extraKeys.clear();
    std::error_code code;
    if (!std::filesystem::exists(path, code))
        return true;
    std::string text, problem;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "cannot read result table '" + path + "'";
        return false;
    }
    if (!readBoundedFile(path, resultTableLimit, text, problem)) {
        error = "cannot read result table '" + path + "': " + problem;
        return false;
    }
    // The extra columns' types, to read their values as the sweep wrote them.
    CryptParameters types;
    ParameterList list = listParameters(types);
    std::vector<const Parameter*> parameters;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (number == 1) {
            if (!readTableHeader(line, list, extraKeys, problem)) {
                error = where + problem;
                return false;
            }
            for (const std::string& key : extraKeys)
                parameters.push_back(findParameter(list, key));
            continue;
        }
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitCsvLine(line);
        const size_t extras = extraKeys.size(), columns = 7 + extras;
        RunResult r;
        long exitCode = 0;
        Combination& c = r.combination;
        bool valid = fields.size() == columns && parseThreshold(fields[0], c.tpwnt) &&
                     parseThreshold(fields[1], c.tpnotch) && parseThreshold(fields[2], c.tdwnt) &&
                     (fields[4 + extras] == "ok" || fields[4 + extras] == "failed") &&
                     parseInteger(fields[5 + extras], exitCode);
        for (size_t k = 0; valid && k < extras; k++) {
            c.extras.emplace_back();
            valid = parseParameterSetting(*parameters[k], fields[3 + k], c.extras.back());
        }
        if (valid) {
            r.ok = fields[4 + extras] == "ok";
            r.exitCode = (int)exitCode;
            r.folder = fields[6 + extras];
            valid = r.ok ? parseNumber(fields[3 + extras], r.fit) : fields[3 + extras].empty();
        }
        if (!valid) {
            error = where + "not a row of " + std::to_string(columns) + " fields '" + formatTableHeader(extraKeys) +
                    "'";
            return false;
        }
        results.push_back(r);
    }
    return true;
}

bool writeResultTable(const std::string& path, const std::vector<std::string>& extraKeys,
                      std::vector<RunResult> results, std::string& error)
{
    sortResults(results);
    // Replaced whole through a temporary file of an unguessable name.
    int reason = replaceFileContent(path, formatResultTable(extraKeys, results));
    if (reason != 0) {
        error = "cannot write result table '" + path + "': " + std::strerror(reason);
        return false;
    }
    return true;
}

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
#include "tools/common/CommandLine.h"
#include "tools/tissue-sweep/Combinations.h"

static const char* header = "tpwnt,tpnotch,tdwnt,fit,status,exit_code,folder";

void sortResults(std::vector<RunResult>& results)
{
    std::sort(results.begin(), results.end(), [](const RunResult& a, const RunResult& b) {
        if (a.ok != b.ok)
            return a.ok;
        if (a.ok && a.fit != b.fit)
            return a.fit < b.fit;
        return isBefore(a.thresholds, b.thresholds);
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

std::string formatResultTable(const std::vector<RunResult>& results)
{
    std::string table = std::string(header) + "\n";
    for (const RunResult& r : results)
        table += getThresholdKey(r.thresholds) + "," + (r.ok ? formatFit(r.fit) : "") + "," +
                 (r.ok ? "ok" : "failed") + "," + std::to_string(r.exitCode) + "," + r.folder + "\n";
    return table;
}

bool readResultTable(const std::string& path, std::vector<RunResult>& results, std::string& error)
{
    results.clear();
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
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (number == 1) {
            if (line != header) {
                error = where + "not a sweep result table (its header is not '" + std::string(header) + "')";
                return false;
            }
            continue;
        }
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitCsvLine(line);
        RunResult r;
        long exitCode = 0;
        bool valid = fields.size() == 7 && parseThreshold(fields[0], r.thresholds.tpwnt) &&
                     parseThreshold(fields[1], r.thresholds.tpnotch) && parseThreshold(fields[2], r.thresholds.tdwnt) &&
                     (fields[4] == "ok" || fields[4] == "failed") && parseInteger(fields[5], exitCode);
        if (valid) {
            r.ok = fields[4] == "ok";
            r.exitCode = (int)exitCode;
            r.folder = fields[6];
            valid = r.ok ? parseNumber(fields[3], r.fit) : fields[3].empty();
        }
        if (!valid) {
            error = where + "not a row of seven fields 'tpwnt,tpnotch,tdwnt,fit,status,exit_code,folder'";
            return false;
        }
        results.push_back(r);
    }
    return true;
}

bool writeResultTable(const std::string& path, std::vector<RunResult> results, std::string& error)
{
    sortResults(results);
    // Replaced whole through a temporary file of an unguessable name.
    int reason = replaceFileContent(path, formatResultTable(results));
    if (reason != 0) {
        error = "cannot write result table '" + path + "': " + std::strerror(reason);
        return false;
    }
    return true;
}

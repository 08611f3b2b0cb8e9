/*
 * Turns sweep results into CSV text and back, with a TableLayout deciding the columns in both
 * directions. Writing sorts the rows, formats them and replaces the file whole. Reading finds the
 * key columns from the header first, since the rows can only be split and typed once layout.keys
 * is known. Numbers are written by formatFit so that they read back unchanged, and NaN in memory
 * stands for an empty field in the file.
 */
#include "tools/tissue-sweep/ResultTable.h"

#include <algorithm>
#include <cmath>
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
#include "tools/tissue-sweep/SweepParameters.h"

// A successful result must hold a value at index rankBy when that is not negative; failed ones
// have no values and are never indexed, because the test of `ok` comes first.
void sortResults(const TableLayout& layout, std::vector<RunResult>& results)
{
    const int rank = layout.rankBy;
    std::sort(results.begin(), results.end(), [rank](const RunResult& a, const RunResult& b) {
        if (a.ok != b.ok)
            return a.ok;
        if (a.ok && rank >= 0) {
            double x = a.values[(size_t)rank], y = b.values[(size_t)rank];
            // NaN compares false with everything, itself included, so it is placed by hand: left
            // to `<` it would seem equal to every number and break the consistent order std::sort
            // requires. Two NaNs fall through to the combination.
            if (std::isnan(x) != std::isnan(y))
                return !std::isnan(x);
            if (x != y && !std::isnan(x))
                return x < y;
        }
        return isBefore(a.combination, b.combination);
    });
}

// Tries one significant digit more each time until the text reads back equal. 12.5 gives 1e+01,
// then 12, then 12.5, and stops at three digits. 17 digits are enough for any finite double, so
// the loop's limit loses nothing.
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

std::string formatTableHeader(const TableLayout& layout)
{
    std::string header = layout.thresholds ? "tpwnt,tpnotch,tdwnt," : "";
    for (const std::string& key : layout.keys)
        header += key + ",";
    for (const std::string& number : layout.numbers)
        header += number + ",";
    return header + "status,exit_code,folder";
}

std::string formatResultTable(const TableLayout& layout, const std::vector<RunResult>& results)
{
    std::string table = formatTableHeader(layout) + "\n";
    for (const RunResult& r : results) {
        std::string row = getCombinationKey(r.combination);
        for (size_t k = 0; k < layout.numbers.size(); k++) {
            // The comma depends on k as well as on the text so far: in a table without thresholds
            // or keys, an empty first number leaves the row empty, yet the second number still
            // needs its separator.
            if (!row.empty() || k > 0)
                row += ",";
            // A number the run has none of, and every number of a failed run, is an empty field.
            if (r.ok && !std::isnan(r.values[k]))
                row += formatFit(r.values[k]);
        }
        table += row + "," + (r.ok ? "ok" : "failed") + "," + std::to_string(r.exitCode) + "," + r.folder + "\n";
    }
    return table;
}

// The keys of a header line: the fields between the thresholds and the
// numbers, each a parameter of the scenario other than the thresholds,
// given once.
static bool readTableHeader(const std::string& line, const ParameterList& list, TableLayout& layout, std::string& error)
{
    std::vector<std::string> fields = splitCsvLine(line);
    // Columns present whatever the keys: for the crypt with its one number, 3 + 1 + 3 = 7. A
    // header of 8 fields then has one key, the field at index 3. With fewer than 7 fields the keys
    // stay empty and the comparison below rejects the line.
    const size_t fixed = (layout.thresholds ? 3 : 0) + layout.numbers.size() + 3;
    layout.keys.clear();
    if (fields.size() >= fixed)
        layout.keys.assign(fields.begin() + (layout.thresholds ? 3 : 0),
                           fields.end() - (long)(layout.numbers.size() + 3));
    // Building the header again from the keys found and comparing whole lines checks the names and
    // order of all the fixed columns at once.
    if (line != formatTableHeader(layout)) {
        TableLayout shown = layout;
        shown.keys = {"KEY..."};
        error = "not a result table of this sweep (its header is not '" + formatTableHeader(shown) + "')";
        return false;
    }
    const std::vector<std::string>& keys = layout.keys;
    for (size_t k = 0; k < keys.size(); k++) {
        std::string problem;
        // Searches only the keys before k; std::find returns the end of that range when there is
        // no earlier one.
        bool again = std::find(keys.begin(), keys.begin() + (long)k, keys[k]) != keys.begin() + (long)k;
        if (again || (layout.thresholds && findThreshold(keys[k]) >= 0)) {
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

// The caller sets layout.thresholds and layout.numbers beforehand; only the keys are filled in
// here. After a false return, `results` may still hold the rows accepted before the bad line.
bool readResultTable(const std::string& path, const SweptParameters& base, TableLayout& layout,
                     std::vector<RunResult>& results, std::string& error)
{
    results.clear();
    layout.keys.clear();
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
    // The key columns' types, to read their values as the sweep wrote them.
    SweptParameters types = base;
    ParameterList list = listSweptParameters(types);
    std::vector<const Parameter*> parameters;
    std::istringstream in(text);
    std::string line;
    const size_t first = layout.thresholds ? 3 : 0;   // the first key's column
    // Blank lines are skipped but still counted, so the number in an error message is the line's
    // place in the file.
    for (int number = 1; std::getline(in, line); number++) {
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (number == 1) {
            if (!readTableHeader(line, list, layout, problem)) {
                error = where + problem;
                return false;
            }
            // In column order, so that parameters[k] gives the type of fields[first + k] in the
            // rows below.
            for (const std::string& key : layout.keys)
                parameters.push_back(findParameter(list, key));
            continue;
        }
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitCsvLine(line);
        const size_t keys = layout.keys.size(), numbers = layout.numbers.size();
        // With thresholds, one key and one number, status is at 3 + 1 + 1 = 5 and a row has 8
        // columns.
        const size_t status = first + keys + numbers, columns = status + 3;
        RunResult r;
        long exitCode = 0;
        Combination& c = r.combination;
        c.thresholds = layout.thresholds;
        // The field count is tested first, and each later step runs only while `valid` holds, so
        // no index goes past the end of a short row.
        bool valid = fields.size() == columns && (fields[status] == "ok" || fields[status] == "failed") &&
                     parseInteger(fields[status + 1], exitCode);
        if (valid && layout.thresholds)
            valid = parseThreshold(fields[0], c.tpwnt) && parseThreshold(fields[1], c.tpnotch) &&
                    parseThreshold(fields[2], c.tdwnt);
        for (size_t k = 0; valid && k < keys; k++) {
            c.extras.emplace_back();
            valid = parseParameterSetting(*parameters[k], fields[first + k], c.extras.back());
        }
        if (valid) {
            r.ok = fields[status] == "ok";
            r.exitCode = (int)exitCode;
            r.folder = fields[status + 2];
            for (size_t k = 0; valid && k < numbers; k++) {
                const std::string& field = fields[first + keys + k];
                // Stays NaN when the field is empty, the same mark that formatResultTable writes
                // as an empty field. In a failed row any text here makes the row invalid.
                double value = NAN;
                // A failed run has no numbers; a run that has none of one leaves it empty.
                valid = field.empty() ? true : r.ok && parseNumber(field, value);
                r.values.push_back(value);
            }
            if (!r.ok)
                r.values.clear();
        }
        if (!valid) {
            error = where + "not a row of " + std::to_string(columns) + " fields '" + formatTableHeader(layout) + "'";
            return false;
        }
        results.push_back(r);
    }
    return true;
}

// `results` is the function's own copy, so sorting it leaves the caller's order alone.
bool writeResultTable(const std::string& path, const TableLayout& layout, std::vector<RunResult> results,
                      std::string& error)
{
    sortResults(layout, results);
    // Replaced whole through a temporary file of an unguessable name.
    int reason = replaceFileContent(path, formatResultTable(layout, results));
    if (reason != 0) {
        error = "cannot write result table '" + path + "': " + std::strerror(reason);
        return false;
    }
    return true;
}

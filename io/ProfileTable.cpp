/*
 * Turns a text file of numbers into blocks of profile rows, all or nothing: after a failure the
 * caller's vector is empty. The text is read whole under a size cap, then taken line by line. The
 * first line that is not blank fixes the column count, a blank line ends the current block, and
 * each other line is checked before its row joins the newest block.
 */
#include "io/ProfileTable.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "io/BoundedRead.h"
#include "io/NumberLine.h"

namespace {

// Checks one line of `columns` numbers and appends its row to `block`.
bool addProfileLine(const std::vector<double>& values, size_t columns, ProfileBlock& block, std::string& problem)
{
    // Guards the indexing below: with 10 columns the last fraction read is values[1 + 1 + 7], the
    // tenth number.
    if (values.size() != columns) {
        problem = "expected " + std::to_string(columns) + " numbers like the first line, found " +
                  std::to_string(values.size());
        return false;
    }
    size_t first = 0;
    if (columns == cellTypeCount + 2) {
        double time = values[0];
        if (!std::isfinite(time)) {
            problem = "the time is not a number";
            return false;
        }
        // The block's first line sets the time; later lines must parse to exactly the same double.
        if (block.hasTime && time != block.time) {
            problem = "the time differs from the block's first line";
            return false;
        }
        block.hasTime = true;
        block.time = time;
        first = 1;
    }
    double row = values[first];
    // Written as a negated condition so that NaN fails too. The upper bound keeps the cast to int
    // below well defined.
    if (!(row >= 0 && row <= 1e6 && row == std::floor(row))) {
        problem = "the row is not a whole number from 0";
        return false;
    }
    ProfileRow parsed;
    parsed.row = (int)row;
    for (int type = 0; type < cellTypeCount; type++) {
        double f = values[first + 1 + type];
        if (!(f >= 0 && f <= 1)) {
            problem = "a fraction lies outside 0..1";
            return false;
        }
        parsed.fraction[type] = (float)f;
    }
    block.rows.push_back(parsed);
    return true;
}

}   // namespace

// The lines of `in` into `blocks`; false with `error` at the first bad line.
static bool parseProfileLines(std::istream& in, const std::string& path, std::vector<ProfileBlock>& blocks,
                              std::string& error)
{
    size_t columns = 0;   // fixed by the first line: 9 or 10
    bool inBlock = false;
    std::vector<double> values;
    long lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        lineNumber++;
        // Blank lines only clear the flag, so two in a row, as profiles.dat has between blocks, do
        // not produce an empty block.
        if (isBlankLine(line)) {
            inBlock = false;
            continue;
        }
        std::string where = "profile file \"" + path + "\", line " + std::to_string(lineNumber) + ": ";
        if (!splitNumbers(line, values)) {
            error = where + "expected numbers only";
            return false;
        }
        if (columns == 0) {
            columns = values.size();
            if (columns != cellTypeCount + 1 && columns != cellTypeCount + 2) {
                error = where + "expected a row and eight fractions, with or without a time before them";
                return false;
            }
        }
        if (!inBlock)
            blocks.emplace_back();
        inBlock = true;
        std::string problem;
        if (!addProfileLine(values, columns, blocks.back(), problem)) {
            error = where + problem;
            return false;
        }
    }
    return true;
}

bool readProfileBlocks(const std::string& path, std::vector<ProfileBlock>& blocks, std::string& error)
{
    blocks.clear();
    std::string text, problem;
    if (!readBoundedFile(path, profileFileLimit, text, problem)) {
        error = "cannot read profile file \"" + path + "\": " + problem;
        return false;
    }
    std::istringstream in(text);
    bool parsed = parseProfileLines(in, path, blocks, error);
    // A file that is empty or has only blank lines parses without complaint, so it is caught here.
    if (parsed && blocks.empty()) {
        error = "profile file \"" + path + "\" holds no rows";
        parsed = false;
    }
    // Drops the blocks read before the bad line, including one just opened for it that has no rows
    // yet.
    if (!parsed)
        blocks.clear();
    return parsed;
}

/*
 * Reads two kinds of plain-text result table into vectors, refusing a malformed table as a whole
 * instead of returning the part that parsed. Both readers load the text in one bounded read, then
 * walk it line by line, split each line into numbers and check these against the line before.
 * Blank lines count towards the line number in messages. After a failure the output vector is
 * empty.
 */
#include "io/ScenarioTables.h"

#include <cmath>
#include <sstream>

#include "io/BoundedRead.h"
#include "io/NumberLine.h"

namespace {

constexpr size_t stateColumns = 19;

bool readWhole(const std::string& path, const char* kind, std::string& text, std::string& error)
{
    std::string problem;
    if (readBoundedFile(path, profileFileLimit * 4, text, problem))
        return true;
    error = std::string("cannot read ") + kind + " \"" + path + "\": " + problem;
    return false;
}

// The bound keeps the later casts to int in range: 24.0 passes, 24.5 and 1e9 do not.
bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9; }

}   // namespace

bool readHeightBlocks(const std::string& path, std::vector<HeightBlock>& blocks, std::string& error)
{
    blocks.clear();
    std::string text;
    if (!readWhole(path, "height file", text, error))
        return false;
    std::istringstream in(text);
    std::vector<double> v;
    bool inBlock = false;
    long number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        if (isBlankLine(line)) {
            // A blank line only ends the block. The next block is added when a data line comes, so
            // repeated, leading or trailing blank lines make no empty block.
            inBlock = false;
            continue;
        }
        std::string where = "height file \"" + path + "\", line " + std::to_string(number) + ": ";
        if (!splitNumbers(line, v) || v.size() != 6) {
            error = where + "expected six numbers: time bin height pressure shiftX shiftY";
            blocks.clear();
            return false;
        }
        if (!isWhole(v[0]) || !isWhole(v[1]) || v[1] < 0 || !std::isfinite(v[2])) {
            error = where + "the time and the bin must be whole numbers (the bin from 0), the height finite";
            blocks.clear();
            return false;
        }
        if (!inBlock) {
            blocks.emplace_back();
            blocks.back().time = (int)v[0];
        }
        inBlock = true;
        HeightBlock& block = blocks.back();
        // A block's first line sets its time and passes both tests. Bins may skip but not repeat:
        // after bin 3, bin 5 is taken and a second 3 refused.
        if ((int)v[0] != block.time || (!block.points.empty() && (int)v[1] <= block.points.back().bin)) {
            error = where + "the time differs from its block's, or the bins do not rise";
            blocks.clear();
            return false;
        }
        block.points.push_back({(int)v[1], v[2], v[3], v[4], v[5]});
    }
    if (blocks.empty()) {
        error = "height file \"" + path + "\" holds no block";
        return false;
    }
    return true;
}

bool readStateLines(const std::string& path, std::vector<StateLine>& lines, std::string& error)
{
    lines.clear();
    std::string text;
    if (!readWhole(path, "state file", text, error))
        return false;
    std::istringstream in(text);
    std::vector<double> v;
    long number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        if (isBlankLine(line))
            continue;
        std::string where = "state file \"" + path + "\", line " + std::to_string(number) + ": ";
        bool finite = splitNumbers(line, v) && v.size() == stateColumns;
        // The loop can only turn the flag off, so a line that did not split or has the wrong count
        // stays refused.
        for (double x : v)
            finite = finite && std::isfinite(x);
        if (!finite) {
            error = where + "expected 19 finite numbers: the time and the 18 species";
            lines.clear();
            return false;
        }
        // Equal times are refused as well as falling ones.
        if (!lines.empty() && !(v[0] > lines.back().t)) {
            error = where + "the time does not rise";
            lines.clear();
            return false;
        }
        lines.push_back({v[0], std::vector<double>(v.begin() + 1, v.end())});
    }
    if (lines.empty()) {
        error = "state file \"" + path + "\" holds no line";
        return false;
    }
    return true;
}

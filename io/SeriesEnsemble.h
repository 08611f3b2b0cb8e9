#pragma once
// The result series of replicate runs (the monolayer's state.dat, the
// cylinder's height.dat), combined into their mean and standard deviation
// per row and column.
//
// A row is keyed by its first `keyColumns` numbers (the block's time and
// the bin), or with none by its number among the rows from 1 (the hour:
// each replicate crosses it at its own time); the values after the key are
// combined over the replicates that list it. The deviation is the population one
// (divided by that number of replicates), as the crypt's ensemble gives it.
#include <map>
#include <string>
#include <vector>

using SeriesKey = std::vector<double>;
using SeriesRows = std::map<SeriesKey, std::vector<double>>;

// Parses a result text of whitespace-separated numbers, a row per line
// (empty lines are block separators and skipped); `name` names the file in
// messages. False with a one-line `error` "NAME, line N: ..." for a line
// that is not numbers, has no value after its key, or repeats a key.
bool parseSeries(const std::string& text, const std::string& name, int keyColumns, SeriesRows& rows,
                 std::string& error);

struct SeriesStatistics {
    SeriesRows mean, deviation;
    std::map<SeriesKey, int> replicates;   // how many listed each key
};

// Over the keys any replicate lists; a key whose rows differ in length
// between replicates is combined over the columns all of them have.
SeriesStatistics combineSeries(const std::vector<SeriesRows>& replicates);

// How a combined series is written: its key columns as whole numbers
// ("%i") or as the run wrote them ("%e"), a block break (two empty lines)
// where the key's first number changes, and the number of replicates that
// listed the key as the last column.
struct SeriesFormat {
    bool wholeKeys = false;
    bool blocks = false;
    bool replicateColumn = false;
};

// The rows: each number followed by a blank, values as "%e ".
std::string formatSeries(const SeriesRows& rows, const std::map<SeriesKey, int>& replicates,
                         const SeriesFormat& format);

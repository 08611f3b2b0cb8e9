/*
 * Parses number tables of replicate runs, combines them row by row into mean and deviation, and
 * formats such rows as text. Rows meet across replicates by key in ordered maps, so replicates may
 * list different rows in any order and the output is sorted by key. The combiner takes the
 * parser's maps, and its mean or deviation map goes to the formatter with the replicate counts.
 */
#include "io/SeriesEnsemble.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "io/ResultFile.h"

bool parseSeries(const std::string& text, const std::string& name, int keyColumns, SeriesRows& rows, std::string& error)
{
    rows.clear();
    std::istringstream lines(text);
    std::string line;
    int row = 0;
    for (int number = 1; std::getline(lines, line); number++) {
        std::vector<double> values;
        const char* at = line.c_str();
        for (;;) {
            while (*at == ' ' || *at == '\t' || *at == '\r')
                at++;
            if (*at == '\0')
                break;
            char* end = nullptr;
            // strtod sets errno but never clears it, so an old ERANGE would make a good number
            // look out of range.
            errno = 0;
            double value = std::strtod(at, &end);
            // The number must end at a blank or the line's end: "1.5x" is refused, not read as
            // 1.5.
            if (end == at || errno == ERANGE || !std::isfinite(value) ||
                !(*end == '\0' || *end == ' ' || *end == '\t' || *end == '\r')) {
                error = name + ", line " + std::to_string(number) + ": not a list of numbers";
                return false;
            }
            values.push_back(value);
            at = end;
        }
        if (values.empty())
            continue;
        if ((int)values.size() <= keyColumns) {
            error = name + ", line " + std::to_string(number) + ": no value after the key";
            return false;
        }
        SeriesKey key(values.begin(), values.begin() + keyColumns);
        if (keyColumns == 0)
            key = {(double)++row};
        if (!rows.emplace(key, std::vector<double>(values.begin() + keyColumns, values.end())).second) {
            error = name + ", line " + std::to_string(number) + ": the row's key appears twice";
            return false;
        }
    }
    return true;
}

SeriesStatistics combineSeries(const std::vector<SeriesRows>& replicates)
{
    // Holds pointers into the caller's rows, not copies, so `replicates` must stay unchanged while
    // they are used.
    std::map<SeriesKey, std::vector<const std::vector<double>*>> listed;
    for (const SeriesRows& rows : replicates)
        for (const auto& [key, values] : rows)
            listed[key].push_back(&values);
    SeriesStatistics out;
    for (const auto& [key, rows] : listed) {
        size_t columns = rows.front()->size();
        for (const std::vector<double>* row : rows)
            columns = std::min(columns, row->size());
        std::vector<double> mean(columns, 0.0), deviation(columns, 0.0);
        const double n = (double)rows.size();
        // Summed in replicate order, so the figures repeat bit for bit.
        for (size_t c = 0; c < columns; c++) {
            double sum = 0.0;
            for (const std::vector<double>* row : rows)
                sum += (*row)[c];
            mean[c] = sum / n;
            double squares = 0.0;
            for (const std::vector<double>* row : rows)
                squares += ((*row)[c] - mean[c]) * ((*row)[c] - mean[c]);
            // Values 2 and 4 give mean 3, squares 2 and deviation 1; a key listed by one replicate
            // gets deviation 0.
            deviation[c] = std::sqrt(squares / n);
        }
        out.mean[key] = mean;
        out.deviation[key] = deviation;
        out.replicates[key] = (int)rows.size();
    }
    return out;
}

std::string formatSeries(const SeriesRows& rows, const std::map<SeriesKey, int>& replicates, const SeriesFormat& format)
{
    std::string out;
    bool first = true;
    double block = 0.0;
    for (const auto& [key, values] : rows) {
        // The map's order keeps keys with the same first number together, so each block is written
        // once. Keys must not be empty here, since front() is read.
        if (format.blocks && !first && key.front() != block)
            out += "\n\n";
        first = false;
        block = key.front();
        for (double k : key)
            if (format.wholeKeys)
                appendFormatted(out, "%i ", (int)k);
            else
                appendFormatted(out, "%e ", k);
        for (double v : values)
            appendFormatted(out, "%e ", v);
        if (format.replicateColumn) {
            auto found = replicates.find(key);
            appendFormatted(out, "%i ", found == replicates.end() ? 0 : found->second);
        }
        out += '\n';
    }
    // The last block is closed like the others, but no rows give an empty text.
    if (format.blocks && !rows.empty())
        out += "\n\n";
    return out;
}

/*
 * Builds the JSON object that describes a run, turns it into text and reads it back. The crypt's
 * settings extend a small common start, and RunFiles.cpp later adds state and file list to such an
 * object before writing it. Floats pass through one shortening helper, so the text shows the
 * decimals a user would type. Summary numbers make a round trip: a value that is not finite is
 * stored as null and comes back as NaN.
 */
#include "io/RunRecord.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "io/ResultFile.h"

using Json = nlohmann::ordered_json;

// A run.json lists a few hundred files at most.
constexpr size_t runRecordLimit = size_t(16) << 20;

double shortestDouble(float value)
{
    char text[32];
    // Without a precision, to_chars gives the fewest digits that identify the float. It writes no
    // terminator, so one byte is held back for the NUL that strtod needs.
    std::to_chars_result result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

Json startRunRecord(const std::string& program, const std::string& scenario, const std::vector<std::string>& arguments)
{
    return {{"program", program}, {"version", TISSUE_VERSION}, {"scenario", scenario}, {"arguments", arguments}};
}

Json cryptRunRecord(const RunRecord& r)
{
    Json out = startRunRecord("tissue-run", "crypt", r.arguments);
    // Tested before the default seed, so an ensemble gets only "seeds": seed 5 with 3 replicates
    // lists 5, 6, 7.
    if (r.replicates > 0) {
        out["replicates"] = r.replicates;
        Json seeds = Json::array();
        for (int32_t k = 0; k < r.replicates; k++)
            seeds.push_back(r.seed + k);
        out["seeds"] = seeds;
    } else if (r.seed == defaultSeed) {
        out["seed"] = "default";
    } else {
        out["seed"] = r.seed;
    }
    out["thresholds"] = {{"TPwnt", shortestDouble(r.thresholds[0])},
                         {"TPnotch", shortestDouble(r.thresholds[1])},
                         {"TDwnt", shortestDouble(r.thresholds[2])}};
    out["endTime"] = shortestDouble(r.endTime);
    out["mode"] = r.compare ? "comparison" : "writing";
    out["checkpointEvery"] = r.checkpointEvery > 0 ? Json(shortestDouble(r.checkpointEvery)) : Json(nullptr);
    out["replay"] = r.replayFile.empty() ? Json(nullptr) : Json({{"file", r.replayFile}, {"changes", r.replayChanges}});
    // Made an array explicitly: a run never resumed then records [] and not null.
    Json resumed = Json::array();
    for (const ResumePoint& point : r.resumes)
        resumed.push_back({{"step", point.step}, {"time", shortestDouble(point.time)}});
    out["resumed"] = resumed;
    return out;
}

Json formatSummary(const std::vector<SummaryNumber>& summary)
{
    Json out = Json::object();
    for (const SummaryNumber& number : summary)
        out[number.name] = std::isfinite(number.value) ? Json(number.value) : Json(nullptr);
    return out;
}

void recordSummary(Json& record, const std::vector<SummaryNumber>& summary)
{
    record["summary"] = formatSummary(summary);
}

bool readSummary(const Json& record, const std::vector<std::string>& names, std::vector<double>& values,
                 std::string& error)
{
    // On failure `values` may keep the numbers found before the failing name, so use it only after
    // true.
    values.clear();
    if (!record.contains("summary") || !record["summary"].is_object()) {
        error = "the run recorded no summary";
        return false;
    }
    const Json& summary = record["summary"];
    for (const std::string& name : names) {
        if (!summary.contains(name) || !(summary[name].is_number() || summary[name].is_null())) {
            error = "the run's summary has no number \"" + name + "\"";
            return false;
        }
        values.push_back(summary[name].is_null() ? NAN : summary[name].get<double>());
    }
    return true;
}

std::string formatRunRecord(const Json& record)
{
    // With the default error handler, dump would throw on invalid UTF-8.
    return record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string formatRunRecord(const RunRecord& record) { return formatRunRecord(cryptRunRecord(record)); }

bool readRunRecord(const std::string& path, Json& record, bool& exists, std::string& error)
{
    std::string text;
    exists = false;
    // A missing file returns true with `exists` false and `record` untouched, so callers must test
    // both. `error` is not cleared here and must come in empty, or a missing file counts as a
    // failure.
    if (!readResultFile(path, text, exists, error) || !exists)
        return !exists && error.empty();
    if (text.size() > runRecordLimit) {
        error = "run record \"" + path + "\" is larger than 16 MiB";
        return false;
    }
    // Exceptions are off: malformed text yields a discarded value, caught below.
    record = Json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        error = "run record \"" + path + "\" is not a JSON object";
        record = Json();
        return false;
    }
    return true;
}

#include "io/RunRecord.h"

#include <charconv>
#include <cstdio>

static std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// The shortest decimal that reads back as the same float.
static std::string number(float value)
{
    char text[32];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string formatRunRecord(const RunRecord& r)
{
    std::string out = "{\n";
    out += "  \"program\": \"tissue-run\",\n";
    out += std::string("  \"version\": ") + quoted(TISSUE_VERSION) + ",\n";
    out += "  \"scenario\": \"crypt\",\n";
    out += "  \"arguments\": [";
    for (size_t k = 0; k < r.arguments.size(); k++)
        out += (k ? ", " : "") + quoted(r.arguments[k]);
    out += "],\n";
    if (r.replicates > 0) {
        out += "  \"replicates\": " + std::to_string(r.replicates) + ",\n";
        out += "  \"seeds\": [";
        for (int32_t k = 0; k < r.replicates; k++)
            out += (k ? ", " : "") + std::to_string(r.seed + k);
        out += "],\n";
    } else if (r.seed == defaultSeed) {
        out += "  \"seed\": \"default\",\n";
    } else {
        out += "  \"seed\": " + std::to_string(r.seed) + ",\n";
    }
    out += "  \"thresholds\": {\"TPwnt\": " + number(r.thresholds[0]) + ", \"TPnotch\": " + number(r.thresholds[1]) +
           ", \"TDwnt\": " + number(r.thresholds[2]) + "},\n";
    out += "  \"endTime\": " + number(r.endTime) + ",\n";
    out += std::string("  \"mode\": ") + (r.compare ? "\"comparison\"" : "\"writing\"") + ",\n";
    out += "  \"checkpointEvery\": " + (r.checkpointEvery > 0 ? number(r.checkpointEvery) : "null") + ",\n";
    if (r.replayFile.empty())
        out += "  \"replay\": null,\n";
    else
        out += "  \"replay\": {\"file\": " + quoted(r.replayFile) + ", \"changes\": " +
               std::to_string(r.replayChanges) + "},\n";
    out += "  \"resumed\": [";
    for (size_t k = 0; k < r.resumes.size(); k++)
        out += (k ? ", " : "") + std::string("{\"step\": ") + std::to_string(r.resumes[k].step) +
               ", \"time\": " + number(r.resumes[k].time) + "}";
    out += "]\n}\n";
    return out;
}

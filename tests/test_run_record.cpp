// "run.json": the record of how a folder was made, written and read back
// with nlohmann-json.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "io/ResultCatalog.h"
#include "io/RunRecord.h"
#include "tests/support/TestSupport.h"

using Json = nlohmann::json;

// A record with just its arguments set must still name the other members with their defaults. Text
// and parsed value are both checked, because parsing drops layout and a final newline.
TEST(RunRecord, DefaultRun)
{
    RunRecord record;
    record.arguments = {"--out", "results"};
    std::string text = formatRunRecord(record);
    EXPECT_EQ(text.back(), '\n');
    // The 28 characters are the brace, the newline, two spaces, nine for the quoted key, colon and
    // space, twelve for the quoted value and the comma. compare takes that many from the front, so
    // the count must follow any change to the literal.
    EXPECT_EQ(text.compare(0, 28, "{\n  \"program\": \"tissue-run\","), 0) << text;
    // Numbers are compared as doubles after parsing: a threshold of 0.8f written in its widened
    // form, 0.800000011920929, would not equal 0.8 here. The empty list needs Json::array(), as
    // empty braces do not make an array.
    Json expected = {{"program", "tissue-run"},
                     {"version", TISSUE_VERSION},
                     {"scenario", "crypt"},
                     {"arguments", {"--out", "results"}},
                     {"seed", "default"},
                     {"thresholds", {{"TPwnt", 0.8}, {"TPnotch", 1}, {"TDwnt", 0.2}}},
                     {"endTime", 300},
                     {"mode", "writing"},
                     {"checkpointEvery", nullptr},
                     {"replay", nullptr},
                     {"resumed", Json::array()}};
    EXPECT_EQ(Json::parse(text), expected) << text;
    // The members keep their order.
    std::vector<std::string> order;
    // Json keeps its members sorted by name, so the comparison above holds for any order in the
    // text. ordered_json keeps them as they were read.
    nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(text);
    for (auto& [key, value] : ordered.items())
        order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"program", "version", "scenario", "arguments", "seed", "thresholds",
                                               "endTime", "mode", "checkpointEvery", "replay", "resumed"}));
}

TEST(RunRecord, Members)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*set)(RunRecord&);
        const char* pointer;
        // A braced list becomes an array, as {4, 5, 6} does, unless each of its elements is a pair
        // that begins with a string: then it becomes an object, as for the replay case.
        Json value;
    } cases[] = {
        {"seed", [](RunRecord& r) { r.seed = 17; }, "/seed", 17},
        {"seed 0", [](RunRecord& r) { r.seed = 0; }, "/seed", 0},
        {"ensemble", [](RunRecord& r) { r.seed = 4, r.replicates = 3; }, "/seeds", {4, 5, 6}},
        {"ensemble size", [](RunRecord& r) { r.seed = 4, r.replicates = 3; }, "/replicates", 3},
        {"threshold as given", [](RunRecord& r) { r.thresholds[2] = 0.3f; }, "/thresholds/TDwnt", 0.3},
        // The shortest decimal that reads back as the same float.
        {"threshold exactly", [](RunRecord& r) { r.thresholds[0] = std::nextafter(0.8f, 1.0f); }, "/thresholds/TPwnt",
         0.8000001},
        {"negative", [](RunRecord& r) { r.thresholds[1] = -2.5e-8f; }, "/thresholds/TPnotch", -2.5e-08},
        {"end", [](RunRecord& r) { r.endTime = 216.5f; }, "/endTime", 216.5},
        {"comparison", [](RunRecord& r) { r.compare = true; }, "/mode", "comparison"},
        {"checkpoints", [](RunRecord& r) { r.checkpointEvery = 12.5f; }, "/checkpointEvery", 12.5},
        {"replay",
         [](RunRecord& r) { r.replayFile = "k.log", r.replayChanges = 4; },
         "/replay",
         {{"file", "k.log"}, {"changes", 4}}},
        {"resumed twice",
         [](RunRecord& r) {
             // Both resumes must appear, in the order they were added. The time 220.0f matches the
             // integer 220, since the library compares numbers by value across its number types.
             r.resumes = {{10270, 150.00546f}, {18000, 220.0f}};
         },
         "/resumed", Json::array({{{"step", 10270}, {"time", 150.00546}}, {{"step", 18000}, {"time", 220}}})},
        {"quoting",
         [](RunRecord& r) {
             // JSON does not allow a bare quote, backslash, newline or control character inside a
             // string. The comparison is made after parsing, so it accepts whichever valid escape
             // the writer picks.
             r.arguments = {"--out", "a \"b\"\\c\nd\x01"};
         },
         "/arguments/1", "a \"b\"\\c\nd\x01"},
        // Not UTF-8 (a name in Latin-1): replaced, so every reader takes the file.
        {"invalid UTF-8",
         [](RunRecord& r) {
             // One U+FFFD, the bytes ef bf bd, is expected for each bad byte: one for e9, which
             // has no continuation bytes, and two for ff fe. The library's default dump throws on
             // such text instead of replacing it.
             r.arguments = {"--out", "caf\xe9", "\xff\xfe ok"};
         },
         "/arguments",
         {"--out", "caf\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd ok"}},
    };
    for (const Case& c : cases) {
        // A new record for each case, so that no case sees a member set by an earlier one.
        RunRecord record;
        c.set(record);
        std::string text = formatRunRecord(record);
        // With exceptions turned off, text that is not JSON gives a discarded value instead of a
        // throw, so the failure can show the case and the text.
        Json parsed = Json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << c.name << ":\n" << text;
        // at() throws if the pointer leads nowhere, so an absent member ends the test rather than
        // comparing as null.
        EXPECT_EQ(parsed.at(Json::json_pointer(c.pointer)), c.value) << c.name << ":\n" << text;
    }
}

TEST(RunRecord, ReadsBackWhatItWritesAndRefusesWhatIsNotARecord)
{
    ScratchDir folder;
    RunRecord record;
    record.seed = 9;
    writeFile(folder.file("run.json"), formatRunRecord(record));
    nlohmann::ordered_json back;
    // Starts false, so the true expected after the first read has to come from the call.
    bool exists = false;
    std::string error;
    ASSERT_TRUE(readRunRecord(folder.file("run.json"), back, exists, error)) << error;
    EXPECT_TRUE(exists);
    // Objects of ordered_json are equal only with their members in the same order, so this covers
    // the order as well as the values.
    EXPECT_EQ(back, cryptRunRecord(record));

    // A file that is not there counts as a successful read with exists false. A caller has to look
    // at both results to tell it from a refused file.
    ASSERT_TRUE(readRunRecord(folder.file("none.json"), back, exists, error)) << error;
    EXPECT_FALSE(exists);
    // An object cut short, valid JSON that is not an object, plain text and an empty file. Each
    // must fail with a message that names the file.
    for (const char* text : {"{\"files\": [", "[1, 2]", "not json", ""}) {
        writeFile(folder.file("bad.json"), text);
        EXPECT_FALSE(readRunRecord(folder.file("bad.json"), back, exists, error)) << text;
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    }
}

// The summary as written reads back exactly, in order; a number none is
// null and reads back as NaN; what is not a summary of those names is refused.
TEST(RunRecord, SummaryReadsBackExactlyAndRefusesWhatItLacks)
{
    // The caspase8 value has 17 significant digits, as many as a double may need to survive a trip
    // through text; a shorter form would fail the exact comparison below.
    const std::vector<SummaryNumber> summary = {
        {"cells", 144}, {"mean.caspase8", 1.4349192320244028e-05}, {"height.channel5", NAN}, {"fit", 0.1f}};
    nlohmann::ordered_json record = cryptRunRecord(RunRecord());
    recordSummary(record, summary);
    nlohmann::ordered_json back = nlohmann::ordered_json::parse(formatRunRecord(record));
    EXPECT_TRUE(back["summary"]["height.channel5"].is_null());
    // Asked for in another order than the summary holds them: the values must follow the names
    // requested, not the file.
    std::vector<std::string> names = {"fit", "cells", "height.channel5", "mean.caspase8"};
    std::vector<double> values;
    std::string error;
    ASSERT_TRUE(readSummary(back, names, values, error)) << error;
    ASSERT_EQ(values.size(), 4u);
    // 0.1f widened to double is about 0.10000000149, not 0.1, and it is the widened value that
    // must come back.
    EXPECT_EQ(values[0], (double)0.1f);
    EXPECT_EQ(values[1], 144.0);
    EXPECT_TRUE(std::isnan(values[2]));
    EXPECT_EQ(values[3], 1.4349192320244028e-05);

    struct Case {
        const char* name;
        const char* summary;   // run.json's "summary", or nothing
        const char* expected;  // in the message
    } refused[] = {
        {"no summary", nullptr, "no summary"},
        {"not an object", "[1]", "no summary"},
        {"name missing", "{\"cells\": 1}", "\"fit\""},
        {"text value", "{\"fit\": \"1\"}", "\"fit\""},
    };
    for (const Case& c : refused) {
        nlohmann::ordered_json bad = cryptRunRecord(RunRecord());
        // A null pointer leaves the member out altogether, which tests an absent summary apart
        // from one of the wrong type.
        if (c.summary)
            bad["summary"] = nlohmann::ordered_json::parse(c.summary);
        EXPECT_FALSE(readSummary(bad, {"fit"}, values, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

// Every file the scenarios write is described with its columns.
TEST(ResultCatalog, DescribesEveryResultFile)
{
    struct Case {
        const char* name;
        const char* format;
        size_t columns;
        bool blocks;
    } cases[] = {
        {"profiles.dat", "text", 10, true},
        {"snapshot_t3.dat", "text", 9, false},
        {"cells.dat", "text", 4, true},
        {"profiles_avg.dat", "text", 9, false},
        {"profiles_avg_std.dat", "text", 9, false},
        {"state.dat", "text", 19, false},
        {"height.dat", "text", 6, true},
        {"countApt.dat", "text", 0, false},
        {"checkpoint.bin", "binary", 0, true},
        {"height.png", "png", 0, false},
        {"vtk/cells.pvd", "xml", 0, true},
        {vtkFramesEntry, "xml", 6, true},
        {"vtk/substrate.vtp", "xml", 6, true},
        {"elsewhere.txt", "unknown", 0, false},
    };
    for (const Case& c : cases) {
        // Not const: on a changeable object, d["format"] gives null for a missing member and the
        // comparison fails without a crash.
        nlohmann::ordered_json d = describeResultFile(c.name);
        EXPECT_EQ(d["format"], c.format) << c.name;
        EXPECT_EQ(d.contains("blocks"), c.blocks) << c.name;
        // contains is asked first because looking up "columns" would otherwise insert it. A count
        // of 0 in the table stands for a file described without columns.
        EXPECT_EQ(d.contains("columns") ? d["columns"].size() : 0u, c.columns) << c.name;
        if (d.contains("columns"))
            for (const auto& column : d["columns"]) {
                // get throws if the member is not a string, so a column must have all three texts,
                // and the unit may not be left blank.
                EXPECT_FALSE(column["name"].get<std::string>().empty()) << c.name;
                EXPECT_FALSE(column["unit"].get<std::string>().empty()) << c.name;
                EXPECT_FALSE(column["meaning"].get<std::string>().empty()) << c.name;
            }
    }
    // The index counts from zero, so this is the thirteenth of the 19 columns.
    EXPECT_EQ(describeResultFile("state.dat")["columns"][12]["name"], "caspase8");
    EXPECT_EQ(describeResultFile("height.dat")["columns"][2]["unit"], "length");
}

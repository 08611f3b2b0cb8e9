// "run.json": the record of how a folder was made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "io/RunRecord.h"

TEST(RunRecord, DefaultRun)
{
    RunRecord record;
    record.arguments = {"--out", "results"};
    EXPECT_EQ(formatRunRecord(record), std::string("{\n"
                                                   "  \"program\": \"tissue-run\",\n"
                                                   "  \"version\": \"") +
                                           TISSUE_VERSION +
                                           "\",\n"
                                           "  \"scenario\": \"crypt\",\n"
                                           "  \"arguments\": [\"--out\", \"results\"],\n"
                                           "  \"seed\": \"default\",\n"
                                           "  \"thresholds\": {\"TPwnt\": 0.8, \"TPnotch\": 1, \"TDwnt\": 0.2},\n"
                                           "  \"endTime\": 300,\n"
                                           "  \"mode\": \"writing\",\n"
                                           "  \"checkpointEvery\": null,\n"
                                           "  \"replay\": null,\n"
                                           "  \"resumed\": []\n"
                                           "}\n");
}

TEST(RunRecord, Members)
{
    struct Case {
        const char* name;
        void (*set)(RunRecord&);
        const char* member;
    } cases[] = {
        {"seed", [](RunRecord& r) { r.seed = 17; }, "\"seed\": 17,"},
        {"seed 0", [](RunRecord& r) { r.seed = 0; }, "\"seed\": 0,"},
        {"ensemble", [](RunRecord& r) { r.seed = 4, r.replicates = 3; }, "\"replicates\": 3,\n  \"seeds\": [4, 5, 6],"},
        {"threshold as given", [](RunRecord& r) { r.thresholds[2] = 0.3f; }, "\"TDwnt\": 0.3}"},
        {"threshold exactly", [](RunRecord& r) { r.thresholds[0] = std::nextafter(0.8f, 1.0f); },
         "\"TPwnt\": 0.8000001,"},
        {"negative", [](RunRecord& r) { r.thresholds[1] = -2.5e-8f; }, "\"TPnotch\": -2.5e-08,"},
        {"end", [](RunRecord& r) { r.endTime = 216.5f; }, "\"endTime\": 216.5,"},
        {"comparison", [](RunRecord& r) { r.compare = true; }, "\"mode\": \"comparison\","},
        {"checkpoints", [](RunRecord& r) { r.checkpointEvery = 12.5f; }, "\"checkpointEvery\": 12.5,"},
        {"replay", [](RunRecord& r) { r.replayFile = "k.log", r.replayChanges = 4; },
         "\"replay\": {\"file\": \"k.log\", \"changes\": 4},"},
        {"resumed twice", [](RunRecord& r) { r.resumes = {{10270, 150.00546f}, {18000, 220.0f}}; },
         "\"resumed\": [{\"step\": 10270, \"time\": 150.00546}, {\"step\": 18000, \"time\": 220}]\n}"},
        {"quoting", [](RunRecord& r) { r.arguments = {"--out", "a \"b\"\\c\nd\x01"}; },
         "\"arguments\": [\"--out\", \"a \\\"b\\\"\\\\c\\u000ad\\u0001\"],"},
    };
    for (const Case& c : cases) {
        RunRecord record;
        c.set(record);
        std::string text = formatRunRecord(record);
        EXPECT_NE(text.find(c.member), std::string::npos) << c.name << ":\n" << text;
    }
}

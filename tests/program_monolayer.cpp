// tissue-run monolayer, run as a program on real folders: its state lines,
// progress and result files (what it shares with the cylinder is tested in
// program_plane_scenarios.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Splits at newlines. A final newline adds no empty entry, so "a\nb\n" gives two lines, and empty
// text gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The progress lines: each begins with a carriage return and ends with a
// backspace.
std::vector<std::string> progressLines(const std::string& err)
{
    std::vector<std::string> out;
    // The search resumes one past the last carriage return, so text between progress lines is
    // skipped: "\rab\bxx\rcd\b" gives "\rab\b" and "\rcd\b".
    for (size_t start = err.find('\r'); start != std::string::npos; start = err.find('\r', start + 1)) {
        size_t end = err.find('\b', start);
        // With no backspace left in the text, no later carriage return can start a complete line
        // either.
        if (end == std::string::npos)
            break;
        out.push_back(err.substr(start, end - start + 1));
    }
    return out;
}

TEST(MonolayerProgram, ThreeHoursPrintOneStateLinePerHour)
{
    ScratchDir dir;
    std::string out = dir.file("run");
    std::filesystem::create_directories(out);
    // Planted before the run, so that the checks at the end can tell whether the run leaves a file
    // it finds in its folder untouched.
    writeFile(out + "/countApt.dat", "kept from before\n");

    ProgramResult result = runProgram(
        binary("tissue-run") + " monolayer --out '" + out + "' --hours 3 --progress=steps", dir.path);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(result.err.rfind("ADD CELLS\nSIMULATE (", 0), 0u) << result.err.substr(0, 200);
    EXPECT_NE(result.err.find("INITIALIZE\nINITIALIZE\n"), std::string::npos);

    std::vector<std::string> state = lines(result.out);
    ASSERT_EQ(state.size(), 3u) << result.out;
    // Checks the layout of the whole line: each number, the last one too, is followed by one
    // space.
    const std::regex nineteenNumbers("([-+0-9.e]+ ){19}");
    // The strict form of a single field: 116 must be printed as 1.160000e+02.
    const std::regex number("[-+]?[0-9]\\.[0-9]{6}e[-+][0-9]{2}");
    for (size_t k = 0; k < state.size(); k++) {
        ASSERT_TRUE(std::regex_match(state[k], nineteenNumbers)) << "line " << k << ": " << state[k];
        std::istringstream fields(state[k]);
        std::vector<double> values;
        for (std::string field; fields >> field;) {
            EXPECT_TRUE(std::regex_match(field, number)) << field;
            values.push_back(std::stod(field));
        }
        // Must stop the test on failure, since the checks below index into the values.
        ASSERT_EQ(values.size(), 19u);
        // integrated from the step that crosses hour k + 1
        EXPECT_LT(values[0], k + 1.0);
        // For the third line, k = 2, the value must lie between 2.9 and 3, short of the hour
        // itself.
        EXPECT_GT(values[0], k + 0.9);
        EXPECT_EQ(values[1], 0.0);
        EXPECT_EQ(values[2], 116.0) << "the receptor level never changes";
    }

    std::vector<std::string> progress = progressLines(result.err);
    // Also guards front() and back() below, which are undefined on an empty vector.
    ASSERT_GT(progress.size(), 30u);
    EXPECT_TRUE(std::regex_search(progress.front(), std::regex("^\r time = 0\\.00 hours, clock \\([^)]*\\),  dt =  ")))
        << progress.front();
    EXPECT_NE(progress.front().find(", h = 1.000000e-03 \b"), std::string::npos) << progress.front();
    EXPECT_EQ(progress.back().rfind("\r time = 3.00 hours,", 0), 0u) << progress.back();

    EXPECT_EQ(readFile(out + "/countApt.dat"), "kept from before\n");
    // The state lines also go to state.dat, and run.json lists the files.
    EXPECT_EQ(readFile(out + "/state.dat"), result.out);
    EXPECT_EQ(folderEntries(out), (std::vector<std::string>{"countApt.dat", "params.toml", "run.json", "state.dat"}));
    nlohmann::json record = readRunJson(out + "/run.json");
    // A key missing from the record reads as null, so it fails its comparison instead of throwing.
    EXPECT_EQ(record["scenario"], "monolayer");
    EXPECT_EQ(record["endTime"], 3);
    EXPECT_EQ(record["state"], "finished");
    ASSERT_EQ(record["files"].size(), 3u) << record.dump(2);
    EXPECT_EQ(record["files"][1]["name"], "state.dat");
    EXPECT_EQ(record["files"][1]["written"], true);
    // One column for each of the 19 numbers on a state line.
    EXPECT_EQ(record["files"][1]["columns"].size(), 19u);
}

}   // namespace

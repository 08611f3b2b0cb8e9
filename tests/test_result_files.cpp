// The crypt's result files on a small hand-built population, the safe file
// replacement, the reference loader and the fit value.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>
#include <vector>

#include "scenarios/crypt/CryptProfiles.h"
#include "io/ResultFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Eight fractions as "%e" prints them, each followed by a space, so a finished row has a space
// before its line break. The comparisons below are byte for byte and fail if that trailing space
// goes.
const std::string zeros8 =
    "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 ";

// Serves as expected output and as loader input alike. The index is not checked here, which lets
// the damage cases build rows such as -1 and 29.
std::string emptyRow(int row) { return std::to_string(row) + " " + zeros8 + "\n"; }

// Rows of 14: a Delta cell A at y = 0 (row 0), a Delta progenitor at y = 14
// (row 1), three stem cells and a progenitor in row 2, two differentiated
// cells in row 5, and substrate cells, which are never counted.
struct SmallCrypt {
    // The cells go into this list alone: the box argument is null in each call, so the row has to
    // come from the y coordinate, y / 14 rounded down.
    AgentList<Agent> list;
    SmallCrypt()
    {
        // At y = 30 this substrate cell lies in row 2 among the four counted cells. If it were
        // counted, that row's total would be 5 instead of 4.
        addCell(list, nullptr, 1, 30, 2, SubstrateCell);
        addCell(list, nullptr, 10, 0, 20, DeltaCellA);
        addCell(list, nullptr, 11, 14, 21, DeltaProgenitor);
        addCell(list, nullptr, 12.5f, 30, 22, StemCell);
        // 41.99 / 14 is just under 3, so this cell still belongs to row 2, while y = 28 below lies
        // exactly on the row's lower edge. The two pin both ends of the row.
        addCell(list, nullptr, 13, 41.99f, 23, Progenitor);
        addCell(list, nullptr, 14, 28, 24, StemCell);
        addCell(list, nullptr, 15, 70, 25, DifferentiatedCell);
        addCell(list, nullptr, 16, 83.5f, 26, DifferentiatedCell);
        addCell(list, nullptr, 17, 35, 27, StemCell);
        addCell(list, nullptr, 18, 180, 28, SubstrateCell);
    }
};

// The nonempty rows without their index, because a snapshot puts "row " in front and a profile
// block "hours row ". Columns follow the type numbers: in row 2, three stem cells of four give
// 0.75 in column 0 and one progenitor gives 0.25 in column 5.
const std::string dayOneRows[] = {
    "0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 \n",
    "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 \n",
    "7.500000e-01 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 2.500000e-01 0.000000e+00 0.000000e+00 \n",
    "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 \n",
};
// Grid row of each entry in dayOneRows. It must stay in ascending order, since expectedSnapshot()
// walks it once alongside the row counter.
const int dayOneRowIndex[] = {0, 1, 2, 5};

std::string expectedSnapshot()
{
    std::string out;
    int next = 0;
    for (int row = 0; row < 29; row++) {
        // The bound on next is tested first: after row 5 all four entries are used up, and the
        // index array must not be read at position 4.
        if (next < 4 && dayOneRowIndex[next] == row)
            out += std::to_string(row) + " " + dayOneRows[next++];
        else
            out += emptyRow(row);
    }
    return out;
}

// A profile block leaves out empty rows, unlike a snapshot, and closes with two extra line breaks
// that separate it from the next block. The hours are passed as text because a mark reached at
// 216.04 is expected to be written as 216.
std::string expectedBlock(const char* hours)
{
    std::string out;
    for (int k = 0; k < 4; k++)
        out += std::string(hours) + " " + std::to_string(dayOneRowIndex[k]) + " " + dayOneRows[k];
    return out + "\n\n";
}

// One group per type in the order 0 to 7, each closed by a blank line. Types 1 and 3 have no cells
// and leave just their blank line, hence the double gaps. Within a group the cells keep the order
// in which SmallCrypt added them. Substrate cells do appear here, although the profiles skip them.
// 41.990002 is 41.99 after rounding to single precision.
const char* expectedCellList =
    "12.500000 30.000000 22.000000 0 \n"
    "14.000000 28.000000 24.000000 0 \n"
    "17.000000 35.000000 27.000000 0 \n"
    "\n"
    "\n"
    "10.000000 0.000000 20.000000 2 \n"
    "\n"
    "\n"
    "15.000000 70.000000 25.000000 4 \n"
    "16.000000 83.500000 26.000000 4 \n"
    "\n"
    "13.000000 41.990002 23.000000 5 \n"
    "\n"
    "11.000000 14.000000 21.000000 6 \n"
    "\n"
    "1.000000 30.000000 2.000000 7 \n"
    "18.000000 180.000000 28.000000 7 \n"
    "\n";

}   // namespace

TEST(CryptProfiles, DayCountsSkipSubstrateAndCellsOutsideTheRows)
{
    SmallCrypt crypt;
    // -0.5 / 14 truncated toward zero would give row 0. The total of 1 expected for row 0 shows
    // that a negative y is rejected before it can be mistaken for the lowest row.
    addCell(crypt.list, nullptr, 5, -0.5f, 5, StemCell);    // below the grid
    // 406 = 29 * 14 gives row 29, the first index past the last row, 28. Counting it would write
    // beyond the arrays.
    addCell(crypt.list, nullptr, 5, 406.0f, 5, StemCell);   // at its top
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    countDayProfile(&crypt.list, CryptParameters(), 216.04f, profiles);
    EXPECT_EQ(profiles.dayTotals[0], 1);
    EXPECT_EQ(profiles.dayTotals[1], 1);
    EXPECT_EQ(profiles.dayTotals[2], 4);
    EXPECT_EQ(profiles.dayTotals[5], 2);
    EXPECT_EQ(profiles.dayTotals[12], 0);   // the plate's substrate
    int total = 0;
    for (int t : profiles.dayTotals)
        total += t;
    // Ten cells of SmallCrypt less two substrate cells, 1 + 1 + 4 + 2. The sum over all rows would
    // also reveal a stray cell in a row not checked above.
    EXPECT_EQ(total, 8);
    // Counts are stored flat as row * 8 + type, eight types to a row.
    EXPECT_EQ(profiles.dayCounts[2 * 8 + StemCell], 3);
    EXPECT_EQ(profiles.dayCounts[2 * 8 + Progenitor], 1);
    // 216.04 lies past the 200 hour limit and this is the first mark counted, so the running sums
    // equal the day's own counts.
    EXPECT_EQ(profiles.averagedTotals, profiles.dayTotals);
}

TEST(CryptProfiles, DayCountsAreClearedAndAveragedOnlyAfter200Hours)
{
    SmallCrypt crypt;
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    countDayProfile(&crypt.list, CryptParameters(), 192.0f, profiles);
    // Exactly 200 hours is still left out of the average: the limit itself does not count.
    countDayProfile(&crypt.list, CryptParameters(), 200.0f, profiles);
    for (int t : profiles.averagedTotals)
        EXPECT_EQ(t, 0);
    countDayProfile(&crypt.list, CryptParameters(), 216.04f, profiles);
    countDayProfile(&crypt.list, CryptParameters(), 240.02f, profiles);
    // After four calls the day's total is still 4, not 16, because the day arrays start from zero
    // at each call. The averaged arrays keep adding: two marks past the limit give 4 + 4 = 8 cells
    // in row 2 and 3 + 3 = 6 stem cells.
    EXPECT_EQ(profiles.dayTotals[2], 4);
    EXPECT_EQ(profiles.averagedTotals[2], 8);
    EXPECT_EQ(profiles.averagedCounts[2 * 8 + StemCell], 6);
}

TEST(CryptProfiles, FileFormats)
{
    SmallCrypt crypt;
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    countDayProfile(&crypt.list, CryptParameters(), 216.04f, profiles);
    EXPECT_EQ(formatSnapshot(profiles), expectedSnapshot());
    EXPECT_EQ(formatProfileBlock(profiles, 216.04f), expectedBlock("2.160000e+02"));
    EXPECT_EQ(formatCellList(&crypt.list), expectedCellList);

    // A second day with one more stem cell in row 5: the average pools the
    // counts of both days (4 differentiated, 1 stem in row 5).
    addCell(crypt.list, nullptr, 19, 75, 29, StemCell);
    // Pooling gives 4 / 5 = 0.8 and 1 / 5 = 0.2 in row 5. Averaging the two daily fractions of
    // stem cells, 0 and 1/3, would give 0.167 instead, so this row tells the two methods apart.
    // Rows 0 to 2 hold the same cells on both days and keep their fractions, for example 6 / 8 =
    // 0.75.
    countDayProfile(&crypt.list, CryptParameters(), 240.02f, profiles);
    EXPECT_EQ(formatAveragedProfile(profiles),
              std::string("0 ") + dayOneRows[0] + "1 " + dayOneRows[1] + "2 " + dayOneRows[2] +
                  "5 2.000000e-01 0.000000e+00 0.000000e+00 0.000000e+00 8.000000e-01 0.000000e+00 "
                  "0.000000e+00 0.000000e+00 \n");
}

TEST(CryptProfiles, SnapshotNames)
{
    struct Case {
        float tn;
        const char* name;
    };
    // Marks are 24 hours apart, starting at 216. The simulated time may hit a mark exactly or pass
    // it slightly, and an excess such as 0.08 hours must not change the index: (264.08 - 216) / 24
    // is 2.003, which still names snapshot 2.
    const Case cases[] = {{216.04f, "snapshot_t0.dat"},
                          {240.0f, "snapshot_t1.dat"},
                          {264.08f, "snapshot_t2.dat"},
                          {288.01f, "snapshot_t3.dat"}};
    for (const Case& c : cases)
        EXPECT_EQ(snapshotFileName(snapshotIndex(CryptParameters(), c.tn)), c.name) << c.tn;
}

TEST(CryptProfiles, DayMarkFilesInBothModes)
{
    for (bool writeSnapshots : {true, false}) {
        ScratchDir folder;
        // Declared after the scratch folder and therefore destroyed before it. The relative file
        // names below refer to that folder.
        InFolder inside(folder.path);
        SmallCrypt crypt;
        CryptProfiles profiles;
        clearProfiles(profiles, 29);
        std::string error;
        // Each day mark appends to profiles.dat, so text from an earlier run would stay at its
        // head unless the file is emptied once before the first mark.
        writeFile("profiles.dat", "left from an earlier run\n");
        ASSERT_TRUE(startProfileFile("", error)) << error;
        EXPECT_EQ(readFile("profiles.dat"), "");
        ASSERT_TRUE(writeDayMarkFiles(&crypt.list, CryptParameters(), 216.04f, writeSnapshots, profiles, "", error))
            << error;
        ASSERT_TRUE(writeDayMarkFiles(&crypt.list, CryptParameters(), 240.02f, writeSnapshots, profiles, "", error))
            << error;
        // The profile file collects both blocks in order, while cells.dat, checked next, is
        // replaced at each mark and holds a single list.
        EXPECT_EQ(readFile("profiles.dat"), expectedBlock("2.160000e+02") + expectedBlock("2.400000e+02"));
        EXPECT_EQ(readFile("cells.dat"), expectedCellList);
        EXPECT_EQ(readFile("profiles_avg.dat"), formatAveragedProfile(profiles));
        // The vectors are compared element by element, so the names stand in sorted order:
        // "profiles.dat" precedes "profiles_avg.dat" because '.' sorts before '_'.
        std::vector<std::string> expected = {"cells.dat", "profiles.dat", "profiles_avg.dat"};
        if (writeSnapshots) {
            EXPECT_EQ(readFile("snapshot_t0.dat"), expectedSnapshot());
            // The population does not change between the marks, so the second snapshot equals the
            // first. Pooled counts would give the same fractions here; the separate count test is
            // what shows that the day arrays are cleared.
            EXPECT_EQ(readFile("snapshot_t1.dat"), expectedSnapshot());
            expected.insert(expected.end(), {"snapshot_t0.dat", "snapshot_t1.dat"});
        }
        EXPECT_EQ(folderEntries(folder.path), expected) << "no temporary file stays behind";
    }
}

TEST(CryptProfiles, DayMarkStopsAtAFileThatCannotBeWritten)
{
    ScratchDir folder;
    InFolder inside(folder.path);
    // A directory at the result's name makes the replacement fail whatever the user's permissions
    // are, so the test also works for root.
    std::filesystem::create_directory("cells.dat");
    SmallCrypt crypt;
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    std::string error;
    EXPECT_FALSE(writeDayMarkFiles(&crypt.list, CryptParameters(), 216.04f, true, profiles, "", error));
    EXPECT_NE(error.find("\"cells.dat\""), std::string::npos) << error;
    EXPECT_FALSE(fileExists("profiles_avg.dat"));
    // The listing fixes the order of writing: the snapshot and profiles.dat come before cells.dat,
    // and profiles_avg.dat comes after it. A failure ends the sequence but does not undo the files
    // already written.
    EXPECT_EQ(folderEntries(folder.path), (std::vector<std::string>{"cells.dat", "profiles.dat", "snapshot_t0.dat"}));
}

TEST(ResultFile, ReplaceAndAppend)
{
    struct Case {
        const char* name;
        const char* before;   // nullptr: no file
        bool append;
        const char* content;
        const char* after;
    };
    // The shorter replacement would expose a file overwritten in place without truncation, since
    // the tail of the old text would remain. In the last case the old blank lines must survive,
    // because they separate profile blocks.
    const Case cases[] = {
        {"replace a missing file", nullptr, false, "new\n", "new\n"},
        {"replace by a shorter text", "a much longer old text\n", false, "new\n", "new\n"},
        {"replace by nothing", "old\n", false, "", ""},
        {"append to a missing file", nullptr, true, "block\n", "block\n"},
        {"append to a file", "first\n\n\n", true, "second\n", "first\n\n\nsecond\n"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        std::string path = folder.file("result.dat");
        if (c.before)
            writeFile(path, c.before);
        std::string error;
        bool ok = c.append ? appendToFile(path, c.content, error) : replaceFile(path, c.content, error);
        EXPECT_TRUE(ok) << c.name << ": " << error;
        EXPECT_EQ(readFile(path), c.after) << c.name;
        // The folder may hold the result and nothing else, so a temporary file left after success
        // fails here.
        EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"result.dat"}) << c.name;
    }
}

TEST(ResultFile, FailuresNameTheFileAndLeaveNoTrace)
{
    ScratchDir folder;
    std::filesystem::create_directory(folder.file("taken.dat"));
    // Makes the directory nonempty; the final check shows that neither failed call touched its
    // content.
    writeFile(folder.file("taken.dat/inside"), "kept");
    struct Case {
        std::string path;
        bool append;
        const char* reason;
    };
    // Both modes meet a directory at the target name; the last case has no parent folder, which
    // must be reported and not created.
    const Case cases[] = {
        {folder.file("taken.dat"), false, "Is a directory"},
        {folder.file("taken.dat"), true, "Is a directory"},
        {folder.file("missing/result.dat"), false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        bool ok = c.append ? appendToFile(c.path, "x", error) : replaceFile(c.path, "x", error);
        EXPECT_FALSE(ok) << c.path;
        EXPECT_NE(error.find("\"" + c.path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"taken.dat"});
    EXPECT_EQ(readFile(folder.file("taken.dat/inside")), "kept");
}

// A link at the result's name is replaced by the new file; what it pointed
// at is never written, and never read into an appended result either.
TEST(ResultFile, LinkAtTheNameIsReplacedNotFollowed)
{
    for (bool append : {false, true}) {
        ScratchDir folder;
        writeFile(folder.file("elsewhere"), "someone else's\n");
        std::string path = folder.file("result.dat");
        // A relative target is resolved from the link's own folder, so it names the file written
        // above whatever the working directory is.
        ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
        std::string error;
        bool ok = append ? appendToFile(path, "block\n", error) : replaceFile(path, "new\n", error);
        EXPECT_EQ(readFile(folder.file("elsewhere")), "someone else's\n") << append;
        // Appending needs the old content, and taking it through the link would copy a foreign
        // file into the result, so it refuses. Replacing needs nothing from the old file and can
        // put a regular file in the link's place.
        if (append) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
            EXPECT_TRUE(std::filesystem::is_symlink(path)) << "a failed append leaves the name as it was";
        } else {
            EXPECT_TRUE(ok) << error;
            EXPECT_FALSE(std::filesystem::is_symlink(path));
            EXPECT_EQ(readFile(path), "new\n");
        }
    }
}

// Reading back a result file (to append to it, or to keep it in a
// checkpoint) takes only a regular file: a FIFO would hang the run.
TEST(ResultFile, ReadRefusesWhatIsNotARegularFile)
{
    ScratchDir folder;
    // Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here.
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0644), 0);
    // /dev/zero never reaches an end of file, so reading until the end through this link would not
    // stop.
    ASSERT_EQ(symlink("/dev/zero", folder.file("zero").c_str()), 0);
    for (const char* name : {"fifo", "zero"}) {
        std::string content, error;
        bool exists = false;
        EXPECT_FALSE(readResultFile(folder.file(name), content, exists, error)) << name;
        EXPECT_NE(error.find(folder.file(name)), std::string::npos) << error;
        EXPECT_EQ(content, "");
    }
}

TEST(ResultFile, AppendFormattedHandlesLongText)
{
    // The text already in the string must be kept, and the 7 behind the 2000 characters shows that
    // the end of the formatted text was not cut off.
    std::string out = "start ";
    std::string longWord(2000, 'w');
    appendFormatted(out, "%s %i", longWord.c_str(), 7);
    EXPECT_EQ(out, "start " + longWord + " 7");
}

namespace {

// Four reference snapshots: row 3 holds stem-cell fractions 0.1 ... 0.4
// (the rest progenitors), row 7 only differentiated cells in all four.
std::string referenceSnapshot(int index)
{
    std::string out;
    for (int row = 0; row < 29; row++) {
        if (row == 3) {
            char line[256];
            // Indices 0 to 3 give 0.1, 0.2, 0.3 and 0.4; the progenitors in column 5 take the
            // rest, 0.9 down to 0.6.
            float stem = 0.1f * (index + 1);
            std::snprintf(line, sizeof line, "3 %e 0 0 0 0 %e 0 0 \n", stem, 1 - stem);
            out += line;
        } else if (row == 7) {
            // Written as plain integers and without the trailing space, so the loader is also
            // tested on input that differs from the program's own format.
            out += "7 0 0 0 0 1 0 0 0\n";
        } else {
            out += emptyRow(row);
        }
    }
    return out;
}

// Writes a complete valid set under the names the loader looks for. Tests that need a damaged or
// unusual file overwrite one of the four afterwards.
void writeReference(const ScratchDir& folder)
{
    for (int i = 0; i < 4; i++)
        writeFile(folder.file(snapshotFileName(i)), referenceSnapshot(i));
}

// A NaN counts as nonzero here, because NaN != 0 is true, so a NaN left behind by a failed load is
// noticed too.
bool allZero(const std::vector<float>& values)
{
    for (float v : values)
        if (v != 0)
            return false;
    return true;
}

}   // namespace

TEST(ReferenceProfile, MeanAndDeviationOverFourSnapshots)
{
    ScratchDir folder;
    writeReference(folder);
    InFolder inside(folder.path);
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    std::string error;
    ASSERT_TRUE(loadReferenceProfile(profiles, "", error)) << error;
    EXPECT_NEAR(profiles.referenceMean[3 * 8 + StemCell], 0.25f, 1e-6f);
    EXPECT_NEAR(profiles.referenceMean[3 * 8 + Progenitor], 0.75f, 1e-6f);
    // The squared distances from 0.25 are 0.0225, 0.0025, 0.0025 and 0.0225, together 0.05.
    // Divided by the four snapshots that is 0.0125; dividing by three, as for a sample, would give
    // 0.0167 and fail.
    EXPECT_NEAR(profiles.referenceDeviation[3 * 8 + StemCell], std::sqrt(0.0125), 1e-5);
    EXPECT_NEAR(profiles.referenceDeviation[3 * 8 + Progenitor], std::sqrt(0.0125), 1e-5);
    EXPECT_EQ(profiles.referenceMean[7 * 8 + DifferentiatedCell], 1.0f);
    // Four equal values must give exactly 0, because computeFitValue() recognises entries to skip
    // by a zero deviation.
    EXPECT_EQ(profiles.referenceDeviation[7 * 8 + DifferentiatedCell], 0.0f);
    EXPECT_EQ(profiles.referenceMean[0], 0.0f);
}

TEST(ReferenceProfile, RowIndexIsTruncatedAndLinesMayFillTheBuffer)
{
    ScratchDir folder;
    writeReference(folder);
    // Row "2.9" is row 2; a line of exactly 1023 characters is whole. It
    // stands in the place of the snapshot's own row 2, so no row is given
    // twice.
    std::string line = "2.9 1 0 0 0 0 0 0 0";
    // Fills the line to the longest length allowed, not counting the line break. Trailing spaces
    // must not be taken for extra text.
    line += std::string(1023 - line.size(), ' ');
    std::string snapshot = referenceSnapshot(0);
    // Rows 12 and 22 also contain this text, since their indices end in 2, but row 2 comes earlier
    // and find() returns the first match.
    size_t row2 = snapshot.find(emptyRow(2));
    ASSERT_NE(row2, std::string::npos);
    snapshot.replace(row2, emptyRow(2).size(), line + "\n");
    writeFile(folder.file("snapshot_t0.dat"), snapshot);
    InFolder inside(folder.path);
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    std::string error;
    ASSERT_TRUE(loadReferenceProfile(profiles, "", error)) << error;
    // One snapshot has the fraction 1 and the other three have 0, so the mean is 1 / 4.
    EXPECT_EQ(profiles.referenceMean[2 * 8 + StemCell], 0.25f);
}

// A row left out is a row without cells; only a row given twice, or a file
// cut inside a line, is a damaged file.
TEST(ReferenceProfile, MissingRowsCountAsEmpty)
{
    ScratchDir folder;
    writeReference(folder);
    writeFile(folder.file("snapshot_t0.dat"), "3 1 0 0 0 0 0 0 0 \n");
    InFolder inside(folder.path);
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    std::string error;
    ASSERT_TRUE(loadReferenceProfile(profiles, "", error)) << error;
    // The divisor stays four: (0 + 1 + 1 + 1) / 4 = 0.75.
    EXPECT_EQ(profiles.referenceMean[7 * 8 + DifferentiatedCell], 0.75f) << "row 7 missing from one snapshot";
}

TEST(ReferenceProfile, DamagedReferenceNamesFileAndLine)
{
    struct Case {
        const char* name;
        int file;
        std::string content;   // "" with missing: the file is absent
        bool missing;
        std::string message;
    };
    // A row index and seven fractions, one short of a full row.
    std::string eightNumbers = "3 0 0 0 0 0 0 0\n";
    // The nine numbers are valid and only spaces follow, so the length of 1117 characters is the
    // sole reason to reject the line.
    std::string tooLong = "3 0 0 0 0 0 0 0 0" + std::string(1100, ' ') + "\n";
    const Case cases[] = {
        {"missing file", 2, "", true, "\"snapshot_t2.dat\": No such file or directory"},
        {"row above the grid", 1, emptyRow(0) + emptyRow(1) + emptyRow(2) + emptyRow(3) + emptyRow(29), false,
         "\"snapshot_t1.dat\", line 5: row index outside 0..28"},
        {"negative row", 0, emptyRow(-1), false, "\"snapshot_t0.dat\", line 1: row index outside 0..28"},
        {"row not a number", 0, "nan " + zeros8 + "\n", false, "\"snapshot_t0.dat\", line 1: row index outside"},
        {"eight numbers", 3, emptyRow(0) + emptyRow(1) + emptyRow(2) + eightNumbers, false,
         "\"snapshot_t3.dat\", line 4: expected a row index and eight fractions"},
        {"a word among the numbers", 2, emptyRow(0) + "1 0 0 0 zero 0 0 0 0\n", false,
         "\"snapshot_t2.dat\", line 2: expected a row index and eight fractions"},
        {"blank line", 2, emptyRow(0) + "\n" + emptyRow(1), false, "\"snapshot_t2.dat\", line 2: expected"},
        {"line too long", 1, emptyRow(0) + tooLong, false, "\"snapshot_t1.dat\", line 2: longer than 1023 characters"},
        {"empty file", 3, "", false, "\"snapshot_t3.dat\" holds no rows"},
        {"fraction not a number", 1, emptyRow(0) + "1 nan 0 0 0 0 0 0 1\n", false,
         "\"snapshot_t1.dat\", line 2: the fraction of type 0 is not a finite number"},
        {"fraction infinite", 2, "0 0 0 0 0 0 0 -inf 1\n", false,
         "\"snapshot_t2.dat\", line 1: the fraction of type 6 is not a finite number"},
        {"fraction beyond single precision", 0, "0 0 0 0 1e39 0 0 0 1\n", false,
         "\"snapshot_t0.dat\", line 1: the fraction of type 3 is not a finite number"},
        {"cut inside the first line", 0, "0 0.000000e+00 0.000000e+00 0.0", false,
         "\"snapshot_t0.dat\", line 1: the file ends inside this line"},
        {"cut after nine numbers", 3, emptyRow(0) + "1 0 0 0 0 0 0 0 1", false,
         "\"snapshot_t3.dat\", line 2: the file ends inside this line"},
        {"text after the fractions", 2, emptyRow(0) + "1 0 0 0 0 0 0 0 1 extra\n", false,
         "\"snapshot_t2.dat\", line 2: unexpected text after the eight fractions"},
        {"a tenth number", 1, "0 0 0 0 0 0 0 0 1 0\n", false,
         "\"snapshot_t1.dat\", line 1: unexpected text after the eight fractions"},
        {"row given twice", 0, emptyRow(0) + emptyRow(1) + "0.5 1 0 0 0 0 0 0 0\n", false,
         "\"snapshot_t0.dat\", line 3: row 0 is given twice (first on line 1)"},
    };
    for (const Case& c : cases) {
        ScratchDir folder;
        writeReference(folder);
        std::string path = folder.file(snapshotFileName(c.file));
        if (c.missing)
            std::filesystem::remove(path);
        else
            writeFile(path, c.content);
        InFolder inside(folder.path);
        CryptProfiles profiles;
        clearProfiles(profiles, 29);
        std::string error;
        EXPECT_FALSE(loadReferenceProfile(profiles, "", error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        // Three of the four files are valid in each case, yet none of their numbers may remain
        // after a failure: a partly filled reference would give a fit value that looks real.
        EXPECT_TRUE(allZero(profiles.referenceMean) && allZero(profiles.referenceDeviation)) << c.name;
    }
}

TEST(FitValue, KnownNumbers)
{
    // Reference: row 3 mean 0.25 (stem) and 0.75 (progenitor), both with
    // deviation sqrt(0.0125); row 7 has deviation 0 and is skipped.
    struct Case {
        const char* name;
        int stem, progenitor, differentiatedInRow7;
        double expected;
    };
    // Each entry adds (fraction - mean)² / deviation². For one stem cell and one progenitor both
    // fractions are 0.5, each 0.25 from its mean, giving 2 * 0.0625 / 0.0125 = 10. Stem cells only
    // gives 0.75 squared twice, 90 in all. In the first and third cases row 7 is empty against a
    // reference mean of 1, so without the skip its zero deviation would be a divisor.
    const Case cases[] = {
        {"half and half", 1, 1, 0, 2 * 0.0625 / 0.0125},
        {"like the mean", 1, 3, 5, 0.0},
        {"empty row counts as fractions 0", 0, 0, 0, (0.0625 + 0.5625) / 0.0125},
        {"stem cells only", 2, 0, 1, (0.5625 + 0.5625) / 0.0125},
    };
    ScratchDir folder;
    writeReference(folder);
    InFolder inside(folder.path);
    for (const Case& c : cases) {
        CryptProfiles profiles;
        clearProfiles(profiles, 29);
        std::string error;
        ASSERT_TRUE(loadReferenceProfile(profiles, "", error)) << error;
        profiles.averagedCounts[3 * 8 + StemCell] = c.stem;
        profiles.averagedCounts[3 * 8 + Progenitor] = c.progenitor;
        // The total is the divisor for the fractions and has to match the counts set above. When
        // it is 0 the fractions must be taken as 0, not computed as 0 / 0.
        profiles.averagedTotals[3] = c.stem + c.progenitor;
        profiles.averagedCounts[7 * 8 + DifferentiatedCell] = c.differentiatedInRow7;
        profiles.averagedTotals[7] = c.differentiatedInRow7;
        // The tolerance grows with the expected value, from 0.0001 at 0 to 0.0091 at 90, because
        // the reference is held in single precision.
        EXPECT_NEAR(computeFitValue(profiles), c.expected, 1e-4 * (1 + c.expected)) << c.name;
    }
}

TEST(FitValue, WithoutReferenceIsZeroAndNaNDeviationsAreSkipped)
{
    CryptProfiles profiles;
    clearProfiles(profiles, 29);
    profiles.averagedCounts[4 * 8 + StemCell] = 3;
    profiles.averagedTotals[4] = 3;
    // clearProfiles() leaves all deviations at 0, so no entry contributes even though row 4 has
    // cells.
    EXPECT_EQ(computeFitValue(profiles), 0.0);
    // NaN compares unequal to 0, so a test for a nonzero deviation alone would let this entry
    // through and turn the whole sum into NaN.
    profiles.referenceDeviation[4 * 8 + StemCell] = std::numeric_limits<float>::quiet_NaN();
    profiles.referenceDeviation[4 * 8 + Progenitor] = 0.5f;   // a = 0, mean 0
    profiles.referenceMean[4 * 8 + Progenitor] = 0.25f;
    // Only the progenitor entry remains: (0 - 0.25)² / 0.5² = 0.25.
    EXPECT_NEAR(computeFitValue(profiles), 0.0625 / 0.25, 1e-9);
}

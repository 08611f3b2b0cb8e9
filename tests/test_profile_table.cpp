// Reading the crypt's profile files back for plotting: both kinds of file,
// their blocks, and the lines that are refused.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "io/ProfileTable.h"
#include "tests/support/TestSupport.h"

namespace {

// One file and its expected outcome. Exactly one of the last two fields is filled: the row counts
// for a file that is read, the message part for one that is refused.
struct ReadCase {
    const char* name;
    std::string content;
    std::vector<size_t> rowsPerBlock;   // empty: the file is refused
    std::string errorPart;              // in the message of a refused file
};

// Nine numbers: the row, then eight fractions. The line below has ten, with the time in front, and
// this difference tells the two kinds of file apart. Both strings must stay above the table of
// cases, which copies them during static initialization, in order of definition.
const std::string avgLine =
    "3 5.000000e-01 0.000000e+00 0.000000e+00 0.000000e+00 2.500000e-01 2.500000e-01 "
    "0.000000e+00 0.000000e+00 \n";
const std::string dayLine =
    "2.160000e+02 3 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
    "0.000000e+00 0.000000e+00 0.000000e+00 \n";

// Replaces everything before the first space, that is the time, and keeps the row and fractions:
// 240 gives "240 3 1.000000e+00 ...".
std::string withTime(const char* time) { return time + dayLine.substr(dayLine.find(' ')); }

// In the case of two day blocks, two rows at 216 and one at 240 give the counts 2 and 1; the empty
// lines at the end open no third block. ColumnsChange joins two lines that are each valid alone,
// so only the change from nine to ten numbers is refused.
const ReadCase readCases[] = {
    {"AveragedProfile", avgLine + "4 0 0 0 0 1 0 0 0\n", {2}, ""},
    {"DayBlocksSeparatedByTwoEmptyLines", dayLine + dayLine + "\n\n" + withTime("240") + "\n\n", {2, 1}, ""},
    {"CarriageReturnsAndTabs", "1\t0 0 0 0 1 0 0 0\r\n", {1}, ""},
    {"EmptyFile", "", {}, "holds no rows"},
    {"OnlyEmptyLines", "\n\n  \n", {}, "holds no rows"},
    {"Words", "row 1 0 0 0 0 0 0 0\n", {}, "line 1: expected numbers only"},
    {"NumberGluedToAWord", "1 0 0 0 0 1 0 0 0x\n", {}, "line 1: expected numbers only"},
    {"TooFewColumns", "1 0.5 0.5\n", {}, "line 1: expected a row and eight fractions"},
    {"ColumnsChange", avgLine + dayLine, {}, "line 2: expected 9 numbers"},
    {"NegativeRow", "-1 0 0 0 0 1 0 0 0\n", {}, "line 1: the row is not a whole number"},
    {"FractionalRow", "1.5 0 0 0 0 1 0 0 0\n", {}, "line 1: the row is not a whole number"},
    {"FractionAboveOne", "1 0 0 0 0 1.5 0 0 0\n", {}, "line 1: a fraction lies outside 0..1"},
    {"FractionNotANumber", "1 0 0 0 0 nan 0 0 0\n", {}, "line 1: a fraction lies outside 0..1"},
    {"TimeChangesWithinABlock", dayLine + withTime("240"), {}, "line 2: the time differs"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ProfileFiles : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileFiles, AreReadOrRefusedWithTheLine)
{
    const ReadCase& c = GetParam();
    ScratchDir scratch;
    std::string path = scratch.file("profile.dat");
    writeFile(path, c.content);
    std::vector<ProfileBlock> blocks;
    std::string error;
    bool read = readProfileBlocks(path, blocks, error);
    if (c.rowsPerBlock.empty()) {
        EXPECT_FALSE(read);
        // Matters where a good line comes before the bad one, as in ColumnsChange: rows read up to
        // the error must not be handed out as if they were the file.
        EXPECT_TRUE(blocks.empty());
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // The message has to fit on one line, so no line end from the file may get into it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(read) << error;
    // Comparing the list of row counts checks the number of blocks and the split between them at
    // once.
    std::vector<size_t> rows;
    for (const ProfileBlock& block : blocks)
        rows.push_back(block.rows.size());
    EXPECT_EQ(rows, c.rowsPerBlock);
}

// The case name becomes part of the test name, where googletest takes only letters, digits and
// underscores and needs each name to be unique. New cases must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileFiles, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A plain TEST beside the parameterized suite of the same name; they do not clash, because the
// latter is registered with the prefix Cases/.
TEST(ProfileFiles, KeepRowsFractionsAndDayMarks)
{
    ScratchDir scratch;
    writeFile(scratch.file("a.dat"), avgLine);
    writeFile(scratch.file("b.dat"), dayLine + "\n\n" + withTime("240") + "\n\n");
    std::vector<ProfileBlock> blocks;
    std::string error;
    ASSERT_TRUE(readProfileBlocks(scratch.file("a.dat"), blocks, error)) << error;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].hasTime);
    EXPECT_EQ(blocks[0].rows[0].row, 3);
    // Exact comparison is possible because 0.5 and 0.25 have exact binary values.
    const float averaged[cellTypeCount] = {0.5f, 0, 0, 0, 0.25f, 0.25f, 0, 0};
    for (int type = 0; type < cellTypeCount; type++)
        EXPECT_EQ(blocks[0].rows[0].fraction[type], averaged[type]) << "type " << type;

    ASSERT_TRUE(readProfileBlocks(scratch.file("b.dat"), blocks, error)) << error;
    // The vector still holds the block of the first file when the second is read, so a count of 2
    // shows that reading replaces the contents and does not append.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].hasTime);
    EXPECT_EQ(blocks[0].time, 216.0);
    EXPECT_EQ(blocks[1].time, 240.0);
    // The day line has its 1 in the first fraction column, so this ties that column to StemCell
    // and shows that the time in front does not shift the fractions.
    EXPECT_EQ(blocks[1].rows[0].fraction[StemCell], 1.0f);
}

TEST(ProfileFiles, AMissingFileIsNamed)
{
    ScratchDir scratch;
    std::vector<ProfileBlock> blocks;
    std::string error;
    EXPECT_FALSE(readProfileBlocks(scratch.file("none.dat"), blocks, error));
    EXPECT_NE(error.find("none.dat"), std::string::npos) << error;
    // The system's own reason must be in the message, so that a missing file can be told from one
    // that was read and refused.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}   // namespace

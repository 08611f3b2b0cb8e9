// tissue-run plot and crypt --plot for real: pictures drawn from profile
// files written here and from a crypt run, looked at pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const int chartWidth = 1000, chartHeight = 600;
// The 3-D view's type colours at 8 bits: stem cell (0, 0.8, 0) and
// differentiated cell (0.8, 0.8, 0).
const QRgb stemGreen = qRgb(0, 204, 0);
const QRgb differentiatedYellow = qRgb(204, 204, 0);

struct ColourArea {
    long pixels = 0;
    double meanX = 0;
};

ColourArea areaOf(const QImage& image, QRgb colour)
{
    ColourArea area;
    double sumX = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) {
                area.pixels++;
                sumX += x;
            }
    area.meanX = area.pixels > 0 ? sumX / area.pixels : -1;
    return area;
}

// A profiles_avg.dat line: the row and the eight fractions.
std::string averagedLine(int row, const std::vector<double>& fractions)
{
    std::string line = std::to_string(row) + " ";
    for (int type = 0; type < 8; type++) {
        char number[32];
        std::snprintf(number, sizeof number, "%e ", type < (int)fractions.size() ? fractions[type] : 0.0);
        line += number;
    }
    return line + "\n";
}

// Rows first..last with the same fractions.
std::string averagedRows(int first, int last, const std::vector<double>& fractions)
{
    std::string text;
    for (int row = first; row <= last; row++)
        text += averagedLine(row, fractions);
    return text;
}

const std::vector<double> allStem = {1, 0, 0, 0, 0, 0, 0, 0};
const std::vector<double> allDifferentiated = {0, 0, 0, 0, 1, 0, 0, 0};

std::string plot(const std::string& arguments) { return binary("tissue-run") + " plot " + arguments; }

// Draws `content` as a profile file and loads the picture.
QImage drawn(const ScratchDir& scratch, const std::string& name, const std::string& content,
             const std::string& options = "")
{
    writeFile(scratch.file(name + ".dat"), content);
    ProgramResult result = runProgram(plot(name + ".dat -o " + name + ".png " + options), scratch.path);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    QImage image(QString::fromStdString(scratch.file(name + ".png")));
    EXPECT_EQ(image.width(), chartWidth) << name;
    EXPECT_EQ(image.height(), chartHeight) << name;
    return image;
}

// The legend's swatches alone: a profile with no stem cell at all.
long legendGreen(const ScratchDir& scratch)
{
    return areaOf(drawn(scratch, "nostem", averagedRows(2, 14, allDifferentiated)), stemGreen).pixels;
}

TEST(ProfilePlot, DrawsEachTypeAtItsHeight)
{
    ScratchDir scratch;
    QImage bottom = drawn(scratch, "bottom", averagedRows(2, 6, allStem) + averagedRows(10, 14, allDifferentiated));
    QImage top = drawn(scratch, "top", averagedRows(2, 6, allDifferentiated) + averagedRows(10, 14, allStem));
    long legend = legendGreen(scratch);
    ColourArea green = areaOf(bottom, stemGreen), yellow = areaOf(bottom, differentiatedYellow);
    EXPECT_GT(green.pixels, 20 * legend);
    EXPECT_LT(green.meanX, yellow.meanX);
    ColourArea greenTop = areaOf(top, stemGreen), yellowTop = areaOf(top, differentiatedYellow);
    EXPECT_GT(greenTop.meanX, yellowTop.meanX);
    // The same rows, the other way round: the same areas.
    EXPECT_NEAR((double)greenTop.pixels / green.pixels, 1.0, 0.02);
}

TEST(ProfilePlot, StacksTheFractions)
{
    ScratchDir scratch;
    long legend = legendGreen(scratch);
    QImage most = drawn(scratch, "most", averagedRows(2, 6, {0.75, 0, 0, 0, 0.25}));
    QImage least = drawn(scratch, "least", averagedRows(2, 6, {0.25, 0, 0, 0, 0.75}));
    double ratio = (double)(areaOf(most, stemGreen).pixels - legend) / (areaOf(least, stemGreen).pixels - legend);
    EXPECT_NEAR(ratio, 3.0, 0.15);
    double yellowRatio = (double)(areaOf(least, differentiatedYellow).pixels) /
                         (double)(areaOf(most, differentiatedYellow).pixels);
    EXPECT_NEAR(yellowRatio, 3.0, 0.3);
}

// profiles.dat: one block per day mark.
std::string dayBlocks()
{
    std::string text;
    const std::vector<double>* blocks[] = {&allStem, &allDifferentiated, &allDifferentiated};
    int day = 216;
    for (const std::vector<double>* fractions : blocks) {
        for (int row = 2; row <= 12; row++) {
            std::string line = averagedLine(row, *fractions);
            char time[32];
            std::snprintf(time, sizeof time, "%e ", (double)day);
            text += time + line;
        }
        text += "\n\n";
        day += 24;
    }
    return text;
}

TEST(ProfilePlot, DrawsTheChosenBlockOfDailyProfilesAndTheLastByDefault)
{
    ScratchDir scratch;
    long legend = legendGreen(scratch);
    QImage first = drawn(scratch, "first", dayBlocks(), "--block 1");
    QImage last = drawn(scratch, "last", dayBlocks(), "--block 3");
    EXPECT_GT(areaOf(first, stemGreen).pixels, 20 * legend);
    EXPECT_EQ(areaOf(last, stemGreen).pixels, legend);
    // The title names the file, so both pictures are drawn from one.
    writeFile(scratch.file("days.dat"), dayBlocks());
    ProgramResult chosen = runProgram(plot("days.dat --block 3 -o chosen.png"), scratch.path);
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    ProgramResult byDefault = runProgram(plot("days.dat"), scratch.path);
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    // Without -o the picture goes beside the file.
    ASSERT_TRUE(fileExists(scratch.file("days.png")));
    EXPECT_TRUE(readFile(scratch.file("days.png")) == readFile(scratch.file("chosen.png")));
}

struct RefusedCase {
    const char* name;
    const char* arguments;   // after "tissue-run plot", in a folder holding the files below
    int exitCode;
    const char* messagePart;
};

const RefusedCase refusedCases[] = {
    {"NoFile", "", 2, "no profile file given"},
    {"TwoFiles", "good.dat days.dat", 2, "unexpected argument 'days.dat'"},
    {"BlockZero", "days.dat --block 0", 2, "option '--block' must lie between 1"},
    {"BlockNotANumber", "days.dat --block last", 2, "option '--block' needs a whole number"},
    {"UnknownOption", "good.dat --colour", 2, "unknown option '--colour'"},
    {"MissingFile", "missing.dat -o old.png", 1, "\"missing.dat\""},
    {"BadLine", "bad.dat -o old.png", 1, "\"bad.dat\", line 2"},
    {"NoSuchBlock", "days.dat --block 4 -o old.png", 1, "holds 3 blocks; there is no block 4"},
    {"PictureFolderMissing", "good.dat -o nowhere/out.png", 1, "nowhere/out.png"},
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedPlot : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPlot, SaysWhyAndWritesNothing)
{
    const RefusedCase& c = GetParam();
    ScratchDir scratch;
    writeFile(scratch.file("good.dat"), averagedRows(2, 6, allStem));
    writeFile(scratch.file("bad.dat"), averagedRows(2, 2, allStem) + "3 0.5 0.5\n");
    writeFile(scratch.file("days.dat"), dayBlocks());
    writeFile(scratch.file("old.png"), "an earlier picture");
    auto before = folderContents(scratch.path);
    ProgramResult result = runProgram(plot(c.arguments), scratch.path);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err.rfind("tissue-run: ", 0), 0u) << result.err;
    std::string firstLine = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(firstLine.find(c.messagePart), std::string::npos) << result.err;
    if (c.exitCode == 1) {
        EXPECT_EQ(firstLine.size() + 1, result.err.size()) << "one line: " << result.err;
    }
    EXPECT_EQ(folderContents(scratch.path), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPlot, testing::ValuesIn(refusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A crypt run to the first averaged profile: stem cells at the bottom of
// the crypt, differentiated cells towards its mouth.
TEST(CryptPlot, DrawsTheAveragedProfileAtTheEnd)
{
    ScratchDir scratch;
    long legend = legendGreen(scratch);
    ProgramResult run = runProgram(binary("tissue-run") + " crypt --quiet --hours 216 --plot --out run", scratch.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QImage image(QString::fromStdString(scratch.file("run/profiles_avg.png")));
    ASSERT_EQ(image.width(), chartWidth);
    ASSERT_EQ(image.height(), chartHeight);
    ColourArea green = areaOf(image, stemGreen), yellow = areaOf(image, differentiatedYellow);
    EXPECT_GT(green.pixels, 10 * legend);
    EXPECT_GT(yellow.pixels, 10 * legend);
    EXPECT_LT(green.meanX, yellow.meanX);
    // The same picture as tissue-run plot draws from the run's file.
    ProgramResult again = runProgram(plot("run/profiles_avg.dat -o again.png"), scratch.path);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readFile(scratch.file("again.png")) == readFile(scratch.file("run/profiles_avg.png")));
}

TEST(CryptPlot, NeedsARunThatReachesTheAveragedProfile)
{
    ScratchDir scratch;
    ProgramResult run = runProgram(binary("tissue-run") + " crypt --quiet --hours 200 --plot --out run", scratch.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("tissue-run: option '--plot' needs a run that reaches the first averaged profile "
                           "(--hours 216 or more)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(folderContents(scratch.path).empty());
}

}  // namespace

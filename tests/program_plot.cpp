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

// Draws pictures with tissue-run plot and with the scenarios' --plot option, loads them as QImage
// and counts pixels by colour and place to check what was drawn. Small builders make profile,
// height and state files as text, and one helper writes such a file, runs the plot command and
// returns the picture. Profile tests measure the stem colour against the pixels its legend swatch
// takes up. Refused commands are checked by exit code, message and an unchanged folder. The fixed
// pixel ranges further down depend on this chart size.
const int chartWidth = 1000, chartHeight = 600;
// The 3-D view's type colours at 8 bits: stem cell (0, 0.8, 0) and
// differentiated cell (0.8, 0.8, 0).
const QRgb stemGreen = qRgb(0, 204, 0);
// 0.8 of 255 is 204. Areas are matched by exact colour, so pixels blended at an edge do not count.
const QRgb differentiatedYellow = qRgb(204, 204, 0);

// How much of a colour a picture holds and how far to the right it lies on average.
struct ColourArea {
    long pixels = 0;
    double meanX = 0;
};

// Visits all pixels, the legend's included, so callers compare the count with the legend's own
// share. The mask drops the alpha byte and leaves red, green and blue to be compared.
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
    // Avoids a division by zero; -1 is no column of a picture, so it marks a colour that does not
    // occur.
    area.meanX = area.pixels > 0 ? sumX / area.pixels : -1;
    return area;
}

// A profiles_avg.dat line: the row and the eight fractions.
std::string averagedLine(int row, const std::vector<double>& fractions)
{
    std::string line = std::to_string(row) + " ";
    for (int type = 0; type < 8; type++) {
        char number[32];
        // A list shorter than eight is filled up with zeros, so {0.75, 0, 0, 0, 0.25} still gives
        // eight fractions. The cast keeps the comparison signed.
        std::snprintf(number, sizeof number, "%e ", type < (int)fractions.size() ? fractions[type] : 0.0);
        line += number;
    }
    return line + "\n";
}

// Rows first..last with the same fractions.
std::string averagedRows(int first, int last, const std::vector<double>& fractions)
{
    std::string text;
    // Both ends are included: rows 2 to 6 make five lines.
    for (int row = first; row <= last; row++)
        text += averagedLine(row, fractions);
    return text;
}

// Entry 0 is the stem cells' fraction and entry 4 the differentiated cells'; the colour checks
// rest on these two places.
const std::vector<double> allStem = {1, 0, 0, 0, 0, 0, 0, 0};
const std::vector<double> allDifferentiated = {0, 0, 0, 0, 1, 0, 0, 0};

std::string plot(const std::string& arguments) { return binary("tissue-run") + " plot " + arguments; }

// Draws `content` as a profile file and loads the picture.
QImage drawn(const ScratchDir& scratch, const std::string& name, const std::string& content,
             const std::string& options = "")
{
    writeFile(scratch.file(name + ".dat"), content);
    ProgramResult result = runProgram(plot(name + ".dat -o " + name + ".png " + options), scratch.path);
    // These are EXPECTs because an ASSERT returns without a value and so does not compile in a
    // function that returns a picture.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    QImage image(QString::fromStdString(scratch.file(name + ".png")));
    // A picture that could not be loaded is a null QImage of width 0, so a missing or broken file
    // fails here.
    EXPECT_EQ(image.width(), chartWidth) << name;
    EXPECT_EQ(image.height(), chartHeight) << name;
    return image;
}

// The legend's swatches alone: a profile with no stem cell at all.
long legendGreen(const ScratchDir& scratch)
{
    // Fraction 1 of the differentiated type fills the rows, so the stem green that remains belongs
    // to the legend. Tests use this count as their baseline.
    return areaOf(drawn(scratch, "nostem", averagedRows(2, 14, allDifferentiated)), stemGreen).pixels;
}

TEST(ProfilePlot, DrawsEachTypeAtItsHeight)
{
    ScratchDir scratch;
    // Rows 7 to 9 have no line in either file, which keeps the two coloured areas apart.
    QImage bottom = drawn(scratch, "bottom", averagedRows(2, 6, allStem) + averagedRows(10, 14, allDifferentiated));
    QImage top = drawn(scratch, "top", averagedRows(2, 6, allDifferentiated) + averagedRows(10, 14, allStem));
    long legend = legendGreen(scratch);
    ColourArea green = areaOf(bottom, stemGreen), yellow = areaOf(bottom, differentiatedYellow);
    // The factor of 20 rules out that the swatch alone accounts for the green.
    EXPECT_GT(green.pixels, 20 * legend);
    // The row number runs along x, so the lower rows of the crypt lie to the left and have the
    // smaller mean column.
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
    // The swatch is the same size in both pictures and is taken off first; what remains should
    // stand as 0.75 to 0.25, which is 3.
    double ratio = (double)(areaOf(most, stemGreen).pixels - legend) / (areaOf(least, stemGreen).pixels - legend);
    EXPECT_NEAR(ratio, 3.0, 0.15);
    // Here the swatch stays in both counts and pulls the ratio slightly below 3, as in (3A + s) /
    // (A + s), hence the wider tolerance.
    double yellowRatio = (double)(areaOf(least, differentiatedYellow).pixels) /
                         (double)(areaOf(most, differentiatedYellow).pixels);
    EXPECT_NEAR(yellowRatio, 3.0, 0.3);
}

// profiles.dat: one block per day mark.
std::string dayBlocks()
{
    std::string text;
    // Only the first block has stem cells, so green in a picture tells whether block 1 was drawn.
    const std::vector<double>* blocks[] = {&allStem, &allDifferentiated, &allDifferentiated};
    int day = 216;
    for (const std::vector<double>* fractions : blocks) {
        for (int row = 2; row <= 12; row++) {
            std::string line = averagedLine(row, *fractions);
            char time[32];
            // The time goes in front of the row number, the one difference from a line of the
            // averaged profile. The blocks get the times 216, 240 and 264.
            std::snprintf(time, sizeof time, "%e ", (double)day);
            text += time + line;
        }
        // The last line has already ended, so these two newlines leave two empty lines, which part
        // the blocks.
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
    // Exact equality is possible because the third block has no stem cells and the swatch does not
    // change.
    EXPECT_EQ(areaOf(last, stemGreen).pixels, legend);
    // The title names the file, so both pictures are drawn from one.
    writeFile(scratch.file("days.dat"), dayBlocks());
    // The output name is given here so that the default run below, which writes days.png, does not
    // overwrite it.
    ProgramResult chosen = runProgram(plot("days.dat --block 3 -o chosen.png"), scratch.path);
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    ProgramResult byDefault = runProgram(plot("days.dat"), scratch.path);
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    // Without -o the picture goes beside the file.
    ASSERT_TRUE(fileExists(scratch.file("days.png")));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of two PNG files.
    EXPECT_TRUE(readFile(scratch.file("days.png")) == readFile(scratch.file("chosen.png")));
}

// One plot command that must be refused. The exit code is 2 where the command line itself is wrong
// and 1 where a file cannot be read, drawn from or written.
struct RefusedCase {
    const char* name;
    const char* arguments;   // after "tissue-run plot", in a folder holding the files below
    int exitCode;
    const char* messagePart;
};

// Rows with -o old.png aim at a picture that already exists, to show that a failed drawing leaves
// it in place.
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
    // Taken after the input files are written, so a difference at the end comes from the plot
    // command.
    auto before = folderContents(scratch.path);
    ProgramResult result = runProgram(plot(c.arguments), scratch.path);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err.rfind("tissue-run: ", 0), 0u) << result.err;
    std::string firstLine = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(firstLine.find(c.messagePart), std::string::npos) << result.err;
    // With one line the text is that line plus its newline. A message without a newline fails too,
    // since firstLine is then the whole text. Exit code 2 may bring further lines.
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
    // 216 hours is the shortest run that --plot accepts, as the refusal in the next test states.
    ProgramResult run = runProgram(binary("tissue-run") + " crypt --quiet --hours 216 --plot --out run", scratch.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QImage image(QString::fromStdString(scratch.file("run/profiles_avg.png")));
    ASSERT_EQ(image.width(), chartWidth);
    ASSERT_EQ(image.height(), chartHeight);
    ColourArea green = areaOf(image, stemGreen), yellow = areaOf(image, differentiatedYellow);
    EXPECT_GT(green.pixels, 10 * legend);
    EXPECT_GT(yellow.pixels, 10 * legend);
    // The stem cells sit at the bottom of the crypt, which is the left side of the chart.
    EXPECT_LT(green.meanX, yellow.meanX);
    // The same picture as tissue-run plot draws from the run's file.
    ProgramResult again = runProgram(plot("run/profiles_avg.dat -o again.png"), scratch.path);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readFile(scratch.file("again.png")) == readFile(scratch.file("run/profiles_avg.png")));
}

TEST(CryptPlot, NeedsARunThatReachesTheAveragedProfile)
{
    ScratchDir scratch;
    // 200 hours end before the averaged profile at 216, so the option must be refused before the
    // folder run is made.
    ProgramResult run = runProgram(binary("tissue-run") + " crypt --quiet --hours 200 --plot --out run", scratch.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("tissue-run: option '--plot' needs a run that reaches the first averaged profile "
                           "(--hours 216 or more)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(folderContents(scratch.path).empty());
}

}   // namespace

// ---------------------------------------------------------------------------
// The 2-D scenarios' files: the cylinder's heights and the monolayer's states.

namespace {

// A height.dat of blocks at 9, 19, ... h, each over bins 0..40 at `heights[k]`.
std::string heightFile(const std::vector<double>& heights)
{
    std::string text;
    for (size_t k = 0; k < heights.size(); k++) {
        for (int bin = 0; bin <= 40; bin++) {
            char line[128];
            // Six numbers a line, with the block's hour and the bin first: heights {10, 60, 100}
            // give blocks at 9, 19 and 29 h. The last three columns are the same in all lines.
            std::snprintf(line, sizeof line, "%d %d %e %e %e %e\n", (int)(10 * k + 9), bin, heights[k], 1.0, 0.0, 0.0);
            text += line;
        }
        text += "\n\n";
    }
    return text;
}

// Accepts a range of shades, because lines and colour scales blend: (204, 204, 0) passes, and
// white fails on its blue of 255.
bool isYellowish(QRgb c) { return qRed(c) > 190 && qGreen(c) > 170 && qBlue(c) < 120; }
// Blue must lead red by more than 40, so black and grey, whose channels are equal, do not count:
// (0, 0, 128) passes.
bool isNavy(QRgb c) { return qBlue(c) > qRed(c) + 40 && qRed(c) < 90 && qGreen(c) < 90; }

// The mean row of the pixels in the plot area that `is` picks; -1 for none.
double meanRow(const QImage& image, bool (*is)(QRgb), long& count)
{
    double sum = 0;
    count = 0;
    // Stays within columns 80 to 779 and rows 60 to 529, so ink outside this range cannot shift
    // the mean. Rows count from the top, so a smaller mean lies higher.
    for (int y = 60; y < 530; y++)
        for (int x = 80; x < 780; x++)
            if (is(image.pixel(x, y))) {
                sum += y;
                count++;
            }
    return count > 0 ? sum / count : -1;
}

}   // namespace

TEST(ScenarioPlot, HeightLinesAndHeatMapPutTheLaterTallerTissueHigher)
{
    ScratchDir scratch;
    // The early block low and dark, the late one high and yellow.
    const std::string heights = heightFile({10, 60, 100});
    for (const char* style : {"lines", "heatmap"}) {
        QImage image = drawn(scratch, std::string("height_") + style, heights, std::string("--style ") + style);
        // The calls below set both counts; the counts are checked before the rows because a mean
        // of -1 for a missing colour would otherwise look like the highest place.
        long yellow = 0, navy = 0;
        double yellowRow = meanRow(image, isYellowish, yellow), navyRow = meanRow(image, isNavy, navy);
        EXPECT_GT(yellow, 200) << style;
        EXPECT_GT(navy, 200) << style;
        EXPECT_LT(yellowRow, navyRow) << style << ": the latest block is drawn above the first";
    }
    // One block alone: only its line.
    QImage first = drawn(scratch, "height_first", heights, "--block 1");
    long yellow = 0, navy = 0;
    meanRow(first, isYellowish, yellow);
    meanRow(first, isNavy, navy);
    EXPECT_GT(yellow, 200) << "a single block takes the colour of the end";
    // The first block is navy when all three are drawn; none here means that neither it nor a navy
    // remnant of the others appears.
    EXPECT_EQ(navy, 0);
}

TEST(ScenarioPlot, StatesOnALogarithmicScale)
{
    ScratchDir scratch;
    // Species 1 at 1e-6, species 2 at 1e6, the others at 1 (species 0 at 0,
    // which a logarithmic scale cannot show).
    std::string text;
    for (int hour = 1; hour <= 20; hour++) {
        char line[64];
        // The times are 0.95, 1.95 and so on up to 19.95.
        std::snprintf(line, sizeof line, "%e ", hour - 0.05);
        text += line;
        // Eighteen species after the time make the 19 numbers a state line needs. The values stay
        // constant, so each curve is a level line and its height can be told in advance.
        for (int s = 0; s < 18; s++)
            text += s == 0 ? "0.000000e+00 " : s == 1 ? "1.000000e-06 " : s == 2 ? "1.000000e+06 " : "1.000000e+00 ";
        text += "\n";
    }
    QImage image = drawn(scratch, "state", text);
    // Rows with coloured ink in the plot area: at the bottom, the top and,
    // on a logarithmic scale, the middle (1 lies halfway between 1e-6 and 1e6).
    std::vector<long> ink(600, 0);
    // One or two pixels are left out at each border of the plot area, so its edge does not count
    // as ink.
    for (int y = 61; y < 529; y++)
        for (int x = 82; x < 778; x++) {
            QColor c = QColor::fromRgb(image.pixel(x, y));
            // Saturation drops white, grey and black, such as text and grid lines in those shades;
            // value drops colours that are nearly black.
            if (c.saturation() > 100 && c.value() > 60)
                ink[y]++;
        }
    auto inkIn = [&](int from, int to) {
        long n = 0;
        for (int y = from; y <= to; y++)
            n += ink[y];
        return n;
    };
    // The middle is row 295, so the band checked first runs from 291 to 299.
    const int top = 60, bottom = 530, middle = (top + bottom) / 2;
    // The logarithm of 1 is 0, midway between -6 and 6. On a linear scale up to 1e6 these curves
    // would lie at the bottom instead.
    EXPECT_GT(inkIn(middle - 4, middle + 4), 1000) << "fifteen species at 1, halfway up";
    EXPECT_GT(inkIn(top, top + 80), 300) << "1e6 near the top";
    EXPECT_GT(inkIn(bottom - 80, bottom), 300) << "1e-6 near the bottom";
    // The bands are rows 215 to 275 and 315 to 375. Level curves do not cross them, so up to 49
    // stray pixels are tolerated.
    EXPECT_LT(inkIn(middle - 80, middle - 20) + inkIn(middle + 20, middle + 80), 50) << "nothing between";
}

TEST(ScenarioPlot, RefusedLinesAndFilesSayWhy)
{
    struct Case {
        const char* arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {"height.dat --style bars", 2, "option '--style' needs lines or heatmap, not 'bars'"},
        {"good.dat --style heatmap", 2, "option '--style' is for height files only"},
        {"height.dat --kind tables", 2, "option '--kind' needs profile, height or state, not 'tables'"},
        {"state.dat --block 2", 2, "option '--block' is for profiles and height lines only"},
        {"height.dat --style heatmap --block 1", 2, "option '--block' is for profiles and height lines only"},
        {"height.dat --block 9 -o old.png", 1, "holds 3 blocks; there is no block 9"},
        {"bad_height.dat --kind height -o old.png", 1, "\"bad_height.dat\", line 2: expected six numbers"},
        {"state_short.dat -o old.png", 1, "\"state_short.dat\", line 1: expected 19 finite numbers"},
        {"good.dat --kind state -o old.png", 1, "\"good.dat\", line 1: expected 19 finite numbers"},
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        writeFile(scratch.file("good.dat"), averagedRows(2, 6, allStem));
        writeFile(scratch.file("height.dat"), heightFile({10, 20, 30}));
        // The first line is complete and the second has four numbers, which fixes the line number
        // in the message.
        writeFile(scratch.file("bad_height.dat"), "9 0 1 1 1 1\n9 1 1 1\n");
        writeFile(scratch.file("state.dat"), "1 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n");
        writeFile(scratch.file("state_short.dat"), "1 2 3\n");
        writeFile(scratch.file("old.png"), "an earlier picture");
        // The folder is made anew for each case, so this snapshot holds the same six files every
        // time.
        auto before = folderContents(scratch.path);
        ProgramResult r = runProgram(plot(c.arguments), scratch.path);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.err;
        std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(first.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(folderContents(scratch.path), before) << c.arguments;
    }
}

// Checks that --plot gives the same bytes as the separate plot command on the run's data file, and
// that run.json lists the picture.
TEST(ScenarioPlot, PlotOptionDrawsTheRunsFileAtTheEnd)
{
    struct Case {
        const char* command;
        const char* picture;
        const char* drawnFrom;
        const char* kind;
    } cases[] = {
        {"cylinder --quiet --hours 30 --plot", "height.png", "height.dat", "height"},
        {"monolayer --quiet --hours 3 --plot", "state.png", "state.dat", "state"},
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        ProgramResult run = runProgram(binary("tissue-run") + " " + c.command + " --out run", scratch.path);
        ASSERT_EQ(run.exitCode, 0) << c.command << "\n" << run.err;
        QImage image(QString::fromStdString(scratch.file(std::string("run/") + c.picture)));
        EXPECT_EQ(image.width(), chartWidth) << c.command;
        EXPECT_EQ(image.height(), chartHeight) << c.command;
        // The same picture as tissue-run plot draws from the run's file.
        ProgramResult again = runProgram(plot(std::string("run/") + c.drawnFrom + " -o again.png"), scratch.path);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_TRUE(readFile(scratch.file("again.png")) == readFile(scratch.file(std::string("run/") + c.picture)))
            << c.command;
        nlohmann::json record = readRunJson(scratch.file("run/run.json"));
        bool listed = false;
        // The name alone is not enough: the entry must also say that the file was written.
        for (const auto& entry : record["files"])
            listed = listed || (entry["name"] == c.picture && entry["written"] == true);
        EXPECT_TRUE(listed) << record.dump(2);
    }
    // A run that writes nothing to draw is refused before it starts.
    for (const char* refused : {"monolayer --hours 0.5 --plot", "cylinder --hours 0 --plot"}) {
        ScratchDir scratch;
        ProgramResult r = runProgram(binary("tissue-run") + " " + refused + " --out run", scratch.path);
        EXPECT_EQ(r.exitCode, 2) << refused;
        EXPECT_EQ(r.err.rfind("tissue-run: option '--plot' needs a run", 0), 0u) << r.err;
        // The folder run must not exist either, so the refusal has to come before the output
        // folder is made.
        EXPECT_TRUE(folderContents(scratch.path).empty()) << refused;
    }
}

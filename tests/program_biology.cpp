// The crypt's behaviour over seeds, so that a deliberate change of the
// result bytes is still held to it: 20 seeds of the 220-hour crypt (the
// first day mark), run side by side, compared with seed 1's default run.
//
// The bands are today's: the same 20 runs gave, over the seeds (mean, and
// the standard deviation sd of one seed; the standard error se = sd / sqrt(20)),
//   stem fraction of rows 2 and 3 (the bottom of the crypt) in profiles_avg.dat:
//     mean 0.710490, sd 0.054471, se 0.012180
//   differentiated fraction of rows 11 and 12 (its top):
//     mean 0.694664, sd 0.035461, se 0.007929
//   fit value against the default run's snapshots:
//     mean 132.685, sd 75.991, se 16.992, largest 388.05 (seed 5).
// The averages over the seeds must stay within mean +- 4 se. Each seed's
// fit must stay below mean + 4 sd: one seed spreads by sd, not se (a bound
// of mean + 4 se, 200.7, is passed by today's seed 5 itself).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/Agent.h"
#include "tests/support/TestSupport.h"

namespace {

struct Band {
    const char* what;
    double low, high;
};

// Row -> fractions of the eight types; a row the file leaves out has none.
std::map<int, std::vector<double>> profileRows(const std::string& text)
{
    std::map<int, std::vector<double>> rows;
    for (const std::string& line : splitLines(text)) {
        std::istringstream in(line);
        int row;
        std::vector<double> fractions;
        in >> row;
        for (double v; in >> v;)
            fractions.push_back(v);
        EXPECT_EQ(fractions.size(), (size_t)cellTypeCount) << line;
        rows[row] = fractions;
    }
    return rows;
}

double fractionOf(const std::map<int, std::vector<double>>& rows, std::vector<int> which, int type)
{
    double sum = 0;
    for (int row : which) {
        auto found = rows.find(row);
        if (found != rows.end() && (int)found->second.size() == cellTypeCount)
            sum += found->second[type];
    }
    return sum / which.size();
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / values.size();
}

void expectWithin(double value, const Band& band)
{
    EXPECT_GE(value, band.low) << band.what;
    EXPECT_LE(value, band.high) << band.what;
}

}   // namespace

TEST(CryptBiology, TwentySeedsStayInTodaysBand)
{
    const DefaultRun reference = defaultCryptRun();
    ScratchDir scratch;
    const int seeds = 20;
    std::vector<ProgramResult> results(seeds);
    std::vector<std::thread> runs;
    for (int seed = 1; seed <= seeds; seed++) {
        const std::string folder = scratch.file("seed" + std::to_string(seed));
        std::filesystem::create_directories(folder);
        for (int mark = 0; mark < 4; mark++) {
            const std::string name = "/snapshot_t" + std::to_string(mark) + ".dat";
            std::filesystem::copy_file(reference.folder + name, folder + name);
        }
        runs.emplace_back([&results, seed, folder] {
            results[seed - 1] = runProgram(binary("tissue-run") + " crypt --seed " + std::to_string(seed) +
                                           " --hours 220 --compare --quiet --threads 1 --out '" + folder + "'");
        });
    }
    for (std::thread& run : runs)
        run.join();

    std::vector<double> stem, differentiated, fits;
    for (int seed = 1; seed <= seeds; seed++) {
        const ProgramResult& r = results[seed - 1];
        ASSERT_EQ(r.exitCode, 0) << "seed " << seed << ": " << r.err.substr(0, 500);
        auto rows = profileRows(readFile(scratch.file("seed" + std::to_string(seed) + "/profiles_avg.dat")));
        stem.push_back(fractionOf(rows, {2, 3}, StemCell));
        differentiated.push_back(fractionOf(rows, {11, 12}, DifferentiatedCell));
        fits.push_back(std::atof(r.out.c_str()));
        EXPECT_LT(fits.back(), 132.685 + 4 * 75.991) << "seed " << seed << "'s fit";
    }
    expectWithin(mean(stem), {"stem fraction of the bottom rows", 0.710490 - 4 * 0.012180, 0.710490 + 4 * 0.012180});
    expectWithin(mean(differentiated),
                 {"differentiated fraction of the top rows", 0.694664 - 4 * 0.007929, 0.694664 + 4 * 0.007929});
    expectWithin(mean(fits), {"mean fit", 132.685 - 4 * 16.992, 132.685 + 4 * 16.992});
}

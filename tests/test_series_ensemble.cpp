// The replicates' series: what is refused when read, and how rows that not
// every replicate lists are combined.
#include <gtest/gtest.h>

#include <string>

#include "io/SeriesEnsemble.h"

namespace {

struct BadSeries {
    const char* name;
    const char* text;
    int keyColumns;
    const char* message;
};

void PrintTo(const BadSeries& c, std::ostream* out) { *out << c.name; }

const BadSeries badSeries[] = {
    {"NotANumber", "1 2 3\n4 x 6\n", 1, "f, line 2: not a list of numbers"},
    {"NumberRunsIntoText", "1 2e 3\n", 1, "f, line 1: not a list of numbers"},
    {"NotFinite", "1 inf\n", 1, "f, line 1: not a list of numbers"},
    {"OnlyTheKey", "9 0 1 2\n\n\n9 1\n", 2, "f, line 4: no value after the key"},
    {"KeyTwice", "9 0 1\n9 0 2\n", 2, "f, line 2: the row's key appears twice"},
};

class SeriesRefused : public testing::TestWithParam<BadSeries> {};

TEST_P(SeriesRefused, WithTheLine)
{
    SeriesRows rows;
    std::string error;
    EXPECT_FALSE(parseSeries(GetParam().text, "f", GetParam().keyColumns, rows, error));
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(SeriesEnsemble, SeriesRefused, testing::ValuesIn(badSeries),
                         [](const auto& info) { return std::string(info.param.name); });

// Bin 1 is in one replicate's block only: it is taken over that one, and
// the count column says so; blocks stay blocks.
TEST(SeriesEnsemble, KeysThatNotEveryReplicateListsAreTakenOverThoseThatDo)
{
    SeriesRows a, b;
    std::string error;
    ASSERT_TRUE(parseSeries("9 0 1 4\n9 1 3 3\n\n\n19 0 2 2\n\n\n", "a", 2, a, error)) << error;
    ASSERT_TRUE(parseSeries("9 0 3 8\n\n\n19 0 4 2\n\n\n", "b", 2, b, error)) << error;
    SeriesStatistics s = combineSeries({a, b});
    const SeriesFormat blocks{true, true, true};
    EXPECT_EQ(formatSeries(s.mean, s.replicates, blocks),
              "9 0 2.000000e+00 6.000000e+00 2 \n9 1 3.000000e+00 3.000000e+00 1 \n\n\n"
              "19 0 3.000000e+00 2.000000e+00 2 \n\n\n");
    EXPECT_EQ(formatSeries(s.deviation, s.replicates, blocks),
              "9 0 1.000000e+00 2.000000e+00 2 \n9 1 0.000000e+00 0.000000e+00 1 \n\n\n"
              "19 0 1.000000e+00 0.000000e+00 2 \n\n\n");
}

// Without key columns a row is keyed by its number: the replicates' hours
// line up although each crossed them at its own time.
TEST(SeriesEnsemble, RowsWithoutKeyColumnsAreKeyedByTheirNumber)
{
    SeriesRows a, b;
    std::string error;
    ASSERT_TRUE(parseSeries("0.95 10\n1.93 20\n", "a", 0, a, error)) << error;
    ASSERT_TRUE(parseSeries("0.97 30\n1.99 40\n", "b", 0, b, error)) << error;
    SeriesStatistics s = combineSeries({a, b});
    EXPECT_EQ(formatSeries(s.mean, s.replicates, SeriesFormat{true, false, false}),
              "1 9.600000e-01 2.000000e+01 \n2 1.960000e+00 3.000000e+01 \n");
}

}   // namespace

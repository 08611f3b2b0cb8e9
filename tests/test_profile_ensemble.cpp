// The mean and deviation of replicate runs' averaged profiles: parsing the
// files, rows missing in a replicate, and the output format.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/ProfileEnsemble.h"

namespace {

// Value initialization sets the fractions to 0 first, so a short list fills the leading cell types
// and leaves the others at 0. The list must not be longer than the array, as the index is not
// checked.
ProfileFractions fractions(std::initializer_list<double> values)
{
    ProfileFractions out{};
    size_t k = 0;
    for (double v : values)
        out[k++] = v;
    return out;
}

}   // namespace

TEST(ProfileEnsemble, ParsesTheAveragedProfile)
{
    // Covers what a reader of these files must accept: a space before the line end, an empty line
    // between rows, row numbers with gaps, and plain integers beside exponent notation.
    std::string text =
        "2 7.777778e-01 2.222222e-01 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
        "0.000000e+00 0.000000e+00 \n"
        "\n"
        "10 1 0 0 0 0 0 0 0\n";
    AveragedProfile profile;
    std::string error;
    ASSERT_TRUE(parseAveragedProfile(text, "profiles_avg.dat", profile, error)) << error;
    // Two rows from three lines: the empty line adds none. It is an ASSERT because at() throws for
    // a row that is not there.
    ASSERT_EQ(profile.size(), 2u);
    EXPECT_EQ(profile.at(2)[0], 7.777778e-01);
    EXPECT_EQ(profile.at(2)[1], 2.222222e-01);
    EXPECT_EQ(profile.at(10)[0], 1.0);
}

TEST(ProfileEnsemble, MalformedLinesNameFileAndLine)
{
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 0 0 0 0 0 0 0\n", "a.dat, line 1: expected a row index and eight fractions"},
        {"1 0 0 0 0 0 0 0 0 0\n", "line 1: expected"},
        {"0 0 0 0 0 0 0 0 0\nx 0 0 0 0 0 0 0 0\n", "a.dat, line 2: expected"},
        {"-1 0 0 0 0 0 0 0 0\n", "line 1: expected"},
        {"1.5 0 0 0 0 0 0 0 0\n", "line 1: expected"},
        {"1 0 0 nan 0 0 0 0 0\n", "line 1: expected"},
        {"3 0 0 0 0 0 0 0 1\n3 0 0 0 0 0 0 0 1\n", "a.dat, line 2: row 3 appears twice"},
    };
    for (const Case& c : cases) {
        AveragedProfile profile;
        std::string error;
        EXPECT_FALSE(parseAveragedProfile(c.text, "a.dat", profile, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ProfileEnsemble, MeanAndPopulationDeviationWithMissingRowsAsEmpty)
{
    AveragedProfile a, b, c;
    a[2] = fractions({1, 0});
    b[2] = fractions({0, 1});
    c[2] = fractions({0.5, 0.5});
    b[5] = fractions({0.3, 0, 0, 0, 0, 0, 0, 0.6});   // only b holds cells in row 5
    struct Case {
        const char* name;
        std::vector<AveragedProfile> replicates;
        int row;
        ProfileFractions mean, deviation;
    } cases[] = {
        {"one replicate", {a}, 2, fractions({1, 0}), fractions({0, 0})},
        {"two opposite", {a, b}, 2, fractions({0.5, 0.5}), fractions({0.5, 0.5})},
        {"three", {a, b, c}, 2, fractions({0.5, 0.5}), fractions({std::sqrt(1.0 / 6), std::sqrt(1.0 / 6)})},
        {"row in one of two",
         {a, b},
         5,
         fractions({0.15, 0, 0, 0, 0, 0, 0, 0.3}),
         fractions({0.15, 0, 0, 0, 0, 0, 0, 0.3})},
        {"row in one of three",
         {a, b, c},
         5,
         fractions({0.1, 0, 0, 0, 0, 0, 0, 0.2}),
         fractions({std::sqrt(0.02), 0, 0, 0, 0, 0, 0, std::sqrt(0.08)})},
    };
    for (const Case& t : cases) {
        ProfileStatistics s = combineProfiles(t.replicates);
        // Checked first because the at() calls below throw for a missing row.
        ASSERT_EQ(s.mean.count(t.row), 1u) << t.name;
        for (int type = 0; type < cellTypeCount; type++) {
            // The fractions are at most 1, so 1e-15 allows a few rounding errors in the last place
            // and nothing more.
            EXPECT_NEAR(s.mean.at(t.row)[type], t.mean[type], 1e-15) << t.name << " type " << type;
            EXPECT_NEAR(s.deviation.at(t.row)[type], t.deviation[type], 1e-15) << t.name << " type " << type;
        }
    }
    // Row 2 is in both replicates and row 5 only in b; the result has the union of the two, in the
    // mean and in the deviation alike.
    ProfileStatistics rows = combineProfiles({a, b});
    EXPECT_EQ(rows.mean.size(), 2u) << "the rows of any replicate";
    EXPECT_EQ(rows.deviation.size(), 2u);
    // With no replicates there is nothing to divide by; the result is an empty profile.
    EXPECT_TRUE(combineProfiles({}).mean.empty());
}

TEST(ProfileEnsemble, WrittenInTheFormatOfTheAveragedProfile)
{
    AveragedProfile profile;
    profile[3] = fractions({0.5, 0.25, 0, 0, 0, 0, 0, 0.25});
    profile[12] = fractions({1.0 / 3});
    // The whole text is compared, so the space before each line end and the ascending order of
    // rows are part of the format.
    EXPECT_EQ(formatEnsembleProfile(profile),
              "3 5.000000e-01 2.500000e-01 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
              "2.500000e-01 \n"
              "12 3.333333e-01 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
              "0.000000e+00 \n");
    AveragedProfile back;
    std::string error;
    ASSERT_TRUE(parseAveragedProfile(formatEnsembleProfile(profile), "mean", back, error)) << error;
    // Only the number of rows is compared after reading back: a third is written as 3.333333e-01
    // and does not return exactly.
    EXPECT_EQ(back.size(), 2u);
}

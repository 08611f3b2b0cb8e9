// Parameter files: values written and read back bit for bit, assignments
// as --set and a sweep's --vary give them, and the comparison a resume
// makes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "io/ParameterFile.h"
#include "scenarios/ParameterLists.h"
#include "scenarios/crypt/CryptParameters.h"

namespace {

// One parameter of each kind, in a table and at the top level.
struct Fixture {
    float length = 5.0f;
    double rate = 0.001;
    int boxes = 29;
    std::string state = "0 116";
    // Eight values are listed, so cellTypeCount must be at least 8. Slot 0 is StemCell's: a later
    // test expects its 24 to survive a file that doesn't mention it.
    float cycle[cellTypeCount] = {24, 0, 0, 0, 0, 12, 0, 0};

    // The entries refer to this object's own fields, so reading through the list changes the
    // fixture. A list must therefore not be used after its fixture is gone, and it stays tied to
    // the fixture that made it.
    ParameterList list()
    {
        // The final true on length makes its lower bound exclusive, so 0 is refused with "must be
        // > 0". The whole-number range of grid.x includes both ends.
        ParameterList l = {
            realParameter("length", length, 0, unbounded, "length", "a radius", true),
            realParameter("rate", rate, -unbounded, unbounded, "1/h", "a rate"),
            wholeParameter("grid.x", boxes, 1, 100000, "boxes along x"),
            {"initial_state", &state, 0, 0, false, "", "the first state row"},
        };
        // Adds keys of the form cycle_time.stem and cycle_time.progenitor, each bound to that cell
        // type's slot in the array.
        addPerTypeParameters(l, "cycle_time", cycle, 0, unbounded, "h", "hours to division");
        return l;
    }
};

// Comparing bytes tells -0.0 from 0.0, which == treats as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ParameterFile, WrittenValuesReadBackBitForBit)
{
    // These strain the number formatting: 0.1f has no exact binary form, FLT_MAX and 1.4e-45f (the
    // smallest subnormal) are the ends of the positive range, and 16777215 is 2^24 - 1, which
    // needs all 24 significant bits.
    const float lengths[] = {0.1f, 1e-30f, FLT_MAX, 1.4e-45f, 16777215.0f, 0.33f, 7.0f};
    const double rates[] = {0.1, 1.0 / 3, -2.5e-300, 1e300, -0.0};
    // Quotes, backslashes, tabs and newlines have to be escaped in the file and restored on
    // reading. The bytes c2 b5 are one UTF-8 character and must come back unchanged.
    const std::string states[] = {"plain", "a \"quoted\" \\ path", "tab\there\nnewline", "\xc2\xb5m", ""};
    for (size_t k = 0; k < std::size(lengths); k++) {
        Fixture written;
        written.length = lengths[k];
        // The shorter arrays wrap round: at k = 5 the rate is rates[0] again, so every length is
        // used without needing as many rates or states.
        written.rate = rates[k % std::size(rates)];
        written.boxes = 1 + (int)k * 1000;
        written.state = states[k % std::size(states)];
        // Takes the lengths in reverse, so k = 0 pairs 0.1f with 7.0f, and uses the last slot to
        // show that the per-type table is written to its end.
        written.cycle[cellTypeCount - 1] = lengths[std::size(lengths) - 1 - k];
        // The two-line heading checks that its second line doesn't end up as something the parser
        // would refuse.
        std::string file = formatParameterFile(written.list(), "heading\nsecond line");

        // Starts from the defaults, so a value that matches the written one but differs from its
        // default must have come from the file.
        Fixture read;
        ParameterList list = read.list();
        std::string error;
        ASSERT_TRUE(readParameterText(file, "f.toml", list, error)) << error << "\n" << file;
        EXPECT_TRUE(sameBits(read.length, written.length)) << file;
        // A byte comparison again, because one of the rates is -0.0.
        EXPECT_EQ(std::memcmp(&read.rate, &written.rate, sizeof read.rate), 0) << file;
        EXPECT_EQ(read.boxes, written.boxes);
        EXPECT_EQ(read.state, written.state);
        EXPECT_TRUE(sameBits(read.cycle[cellTypeCount - 1], written.cycle[cellTypeCount - 1])) << file;
        EXPECT_EQ(firstDifferingParameter(read.list(), written.list()), "");
    }
}

TEST(ParameterFile, AFileSetsSomeAndTheRestKeepTheirValues)
{
    Fixture f;
    ParameterList list = f.list();
    std::string error;
    // A real parameter accepts the integer -3, and x under [grid] sets the same parameter as the
    // key grid.x.
    ASSERT_TRUE(readParameterText("rate = -3\n[cycle_time]\nprogenitor = 18.5\n[grid]\nx = 7\n", "f.toml", list, error))
        << error;
    EXPECT_EQ(f.rate, -3.0);
    EXPECT_EQ(f.cycle[Progenitor], 18.5f);
    EXPECT_EQ(f.cycle[StemCell], 24.0f);
    EXPECT_EQ(f.boxes, 7);
    EXPECT_EQ(f.length, 5.0f);
    // Three parameters differ here (rate, grid.x and cycle_time.progenitor), but one key is
    // returned: rate, which stands before the other two in the list. The temporary Fixture lives
    // until the whole expression ends, so its list stays valid during the call.
    EXPECT_EQ(firstDifferingParameter(f.list(), Fixture().list()), "rate");
}

// A file and what reading it says: one rule for whole numbers, a
// parameter set twice under two spellings, and keys deeper than any
// parameter's, which are refused before the TOML library recurses into
// them (a 100 kB file of them overflowed its stack).
struct FileText {
    // Becomes part of the test's name, so it must be unique and use only characters GoogleTest
    // allows there.
    const char* name;
    std::string text;
    const char* error;   // empty when it is accepted
};

// GoogleTest finds this by argument type and prints the short name in its output; some of the
// texts are 100 kB long.
void PrintTo(const FileText& c, std::ostream* out) { *out << c.name; }

class FileTexts : public testing::TestWithParam<FileText> {};

TEST_P(FileTexts, AreReadOrRefusedInOneLine)
{
    Fixture f;
    ParameterList list = f.list();
    std::string error;
    bool accepted = readParameterText(GetParam().text, "f.toml", list, error);
    // The expected message decides the expected result as well. The next check also requires that
    // error stays empty when the text is accepted.
    EXPECT_EQ(accepted, *GetParam().error == '\0') << error;
    EXPECT_EQ(error, GetParam().error);
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int k = 0; k < times; k++)
        out += piece;
    return out;
}

// Messages give line and column: 29.5 starts at 2:5, and z, the third key part in x = {y = {z =
// 1}}, at 1:11. A key set twice is reported at its quoted spelling, whether that comes first or
// second. Depth counts the enclosing table, so stem.x under [cycle_time] has three parts. Dots in
// comments, strings and numbers don't count.
INSTANTIATE_TEST_SUITE_P(
    ParameterFile, FileTexts,
    testing::Values(
        FileText{"wholeNumberWithPoint", "[grid]\nx = 29.0\n", ""},
        FileText{"wholeNumberWithFraction", "[grid]\nx = 29.5\n", "f.toml:2:5: key 'grid.x': must be a whole number"},
        FileText{"twoSpellingsOfOneKey", "\"cycle_time.stem\" = 18\n[cycle_time]\nstem = 19\n",
                 "f.toml:1:1: key 'cycle_time.stem' is set twice"},
        FileText{"twoSpellingsInline", "cycle_time = {stem = 1}\n\"cycle_time.stem\" = 2\n",
                 "f.toml:2:1: key 'cycle_time.stem' is set twice"},
        FileText{"deepTableHeader", "[" + repeated("a.", 50000) + "b]\n",
                 "f.toml:1:1: a key of more than 2 parts: no parameter's key is that deep"},
        FileText{"deepDottedKey", "rate = 1\n" + repeated("a.", 50000) + "b = 1\n",
                 "f.toml:2:1: a key of more than 2 parts: no parameter's key is that deep"},
        FileText{"deepBelowATable", "[cycle_time]\nstem.x = 1\n",
                 "f.toml:2:1: a key of more than 2 parts: no parameter's key is that deep"},
        FileText{"deepInlineTables", "x = {y = {z = 1}}\n",
                 "f.toml:1:11: a key of more than 2 parts: no parameter's key is that deep"},
        FileText{"dotsInStringsAndNumbers", "# a.b.c.d\ninitial_state = \"[a.b.c] = 1.5\"\nrate = 1.5e-3\n", ""}),
    [](const testing::TestParamInfo<FileText>& info) { return info.param.name; });

struct Assignment {
    const char* text;
    const char* error;   // empty when it is accepted
};

void PrintTo(const Assignment& a, std::ostream* out) { *out << a.text; }

class Assignments : public testing::TestWithParam<Assignment> {};

// The messages match the file reader's wording but carry no file name or position.
TEST_P(Assignments, AreCheckedLikeTheFile)
{
    Fixture f;
    ParameterList list = f.list();
    std::string error;
    bool accepted = assignParameter(GetParam().text, list, error);
    EXPECT_EQ(accepted, *GetParam().error == '\0') << error;
    EXPECT_EQ(error, GetParam().error);
}

// 1e39 is a valid double but exceeds FLT_MAX, about 3.4e38, so it gets its own message.
// Hexadecimal, inf and trailing text are refused even though strtod would read them, at least in
// part. A near miss such as stam brings a suggestion, which may be just a table name, as for
// cycletime; zzzzzzzz resembles no key and gets none.
INSTANTIATE_TEST_SUITE_P(
    ParameterFile, Assignments,
    testing::Values(Assignment{"length=2.5", ""}, Assignment{"cycle_time.stem=18", ""}, Assignment{"rate=-1e-3", ""},
                    Assignment{"initial_state=1 2 3", ""}, Assignment{"grid.x=100000", ""},
                    Assignment{"grid.x=29.0", ""}, Assignment{"length=0", "key 'length': must be > 0, not 0.0"},
                    Assignment{"length=1e39", "key 'length': too large for a single-precision number"},
                    Assignment{"length=0x1p3", "key 'length': '0x1p3' is not a number"},
                    Assignment{"length=inf", "key 'length': 'inf' is not a number"},
                    Assignment{"length=2.5mm", "key 'length': '2.5mm' is not a number"},
                    Assignment{"length=", "key 'length': '' is not a number"},
                    Assignment{"grid.x=2.5", "key 'grid.x': must be a whole number"},
                    Assignment{"grid.x=0", "key 'grid.x': must be 1 to 100000, not 0.0"},
                    Assignment{"=3", "'=3' is not KEY=VALUE"}, Assignment{"length", "'length' is not KEY=VALUE"},
                    Assignment{"cycle_time.stam=3", "unknown key 'cycle_time.stam' (did you mean 'cycle_time.stem'?)"},
                    Assignment{"cycletime=3", "unknown key 'cycletime' (did you mean 'cycle_time'?)"},
                    Assignment{"zzzzzzzz=3", "unknown key 'zzzzzzzz'"}),
    [](const testing::TestParamInfo<Assignment>& info) { return "case" + std::to_string(info.index); });

// Every crypt parameter is listed once, and the documentation's table has a
// row for each.
TEST(ParameterFile, TheCryptListNamesEachFieldOnce)
{
    CryptParameters p;
    ParameterList list = listParameters(p);
    // Compares each pair once. The field check catches a row copied under a new key that still
    // points at the old field, which would leave two keys setting one value.
    for (size_t a = 0; a < list.size(); a++)
        for (size_t b = a + 1; b < list.size(); b++) {
            EXPECT_NE(list[a].key, list[b].key);
            EXPECT_NE(list[a].field, list[b].field) << list[a].key << " and " << list[b].key;
        }
    std::string table = describeParameters(list);
    for (const Parameter& parameter : list)
        EXPECT_NE(table.find("| `" + parameter.key + "` | "), std::string::npos) << parameter.key;
    // The default parameters must themselves pass the checks; key and problem say which one failed
    // and why.
    std::string key, problem;
    EXPECT_TRUE(checkParameters(p, key, problem)) << key << ": " << problem;
}

}   // namespace

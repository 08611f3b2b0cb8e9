// The checkpoint file that knows no scenario: its sections come back as
// they were written, and a file whose sections do not hold together, or
// that holds another scenario's run, is refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/CheckpointFile.h"
#include "io/Crc32.h"

namespace {

std::vector<CheckpointSection> twoSections()
{
    CheckpointWriter first, second;
    first.u32(7);
    first.f64(0.25);
    second.string("text");
    return {{"first", first.bytes}, {"second", second.bytes}};
}

// Reads "first" (a u32 and a double) and "second" (a string) of `bytes`
// as the scenario "plane"; the reason of the first failure, or "".
std::string readTwoSections(const std::string& bytes)
{
    CheckpointContents contents;
    std::string problem;
    if (!decodeCheckpointFile(bytes, contents, problem))
        return problem;
    SectionCursor cursor;
    if (!startSections(cursor, contents, "plane", problem) || !openSection(cursor, "first", problem))
        return problem;
    uint32_t n = cursor.reader.u32();
    double x = cursor.reader.f64();
    if (!closeSection(cursor, "first", problem) || !openSection(cursor, "second", problem))
        return problem;
    std::string text = cursor.reader.string();
    if (!closeSection(cursor, "second", problem) || !finishSections(cursor, problem))
        return problem;
    if (n != 7 || x != 0.25 || text != "text")
        return "the values changed";
    return "";
}

}   // namespace

TEST(CheckpointFile, SectionsComeBackAsWritten)
{
    const std::string bytes = encodeCheckpointFile("plane", twoSections());
    EXPECT_EQ(bytes.compare(0, 8, "TISSUECP"), 0);
    EXPECT_EQ(readTwoSections(bytes), "");
}

TEST(CheckpointFile, SectionsThatDoNotHoldTogetherAreRefused)
{
    std::vector<CheckpointSection> longer = twoSections(), shorter = twoSections(), swapped = twoSections(),
                                   missing = twoSections(), extra = twoSections();
    longer[0].bytes += 'x';
    shorter[0].bytes.pop_back();
    std::swap(swapped[0], swapped[1]);
    missing.pop_back();
    extra.push_back({"third", ""});
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"a section longer than its fields", encodeCheckpointFile("plane", longer),
         "its section 'first' is longer than its fields"},
        {"a section cut inside a field", encodeCheckpointFile("plane", shorter),
         "its section 'first' ends inside a field"},
        {"sections out of order", encodeCheckpointFile("plane", swapped),
         "its section 'first' is missing or out of order"},
        {"a section missing", encodeCheckpointFile("plane", missing),
         "its section 'second' is missing or out of order"},
        {"a section more", encodeCheckpointFile("plane", extra), "bytes follow its last section"},
        {"another scenario's", encodeCheckpointFile("crypt", twoSections()),
         "it is the checkpoint of a crypt run, not of a plane run"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readTwoSections(c.bytes), c.problem) << c.name;
}

// A section size that runs past the payload (under a checksum that holds)
// is refused before anything is taken for it.
TEST(CheckpointFile, SizePastThePayloadIsRefused)
{
    const std::string bytes = encodeCheckpointFile("plane", twoSections());
    // The payload: the scenario (u32 5, "plane"), the count, then the
    // first section's name (u32 5, "first") and its u64 size.
    std::string payload = bytes.substr(24);
    payload[4 + 5 + 4 + 4 + 5 + 7] = (char)0x7F;
    CheckpointWriter file;
    file.bytes = "TISSUECP";
    file.u32(checkpointFormatVersion);
    file.u64(payload.size());
    file.u32(crc32(payload.data(), payload.size()));
    EXPECT_EQ(readTwoSections(file.bytes + payload), "the file is damaged (its sections run past its end)");
}

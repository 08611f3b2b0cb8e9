// The VTK time series: base64, the compressed arrays taken apart by the
// format's own rules, which frames a run writes and when, the
// substrate written once and again only when it changes, the collection
// that lists them, the files of an earlier series, and what is left on disk
// when a write fails.
// (The files themselves are opened with VTK's reader in program_vtk.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <zlib.h>

#include "io/Base64.h"
#include "io/VtkPolyData.h"
#include "scenarios/VtkFrameHooks.h"
#include "tests/support/TestSupport.h"

namespace {

// std::string and not a C string, because the bytes may include zeros. Such cases pass their
// length explicitly, as a literal alone would end at its first zero.
struct Base64Case {
    std::string bytes, encoded;
};

// RFC 4648's test vectors, bytes above 127, and every digit of the alphabet.
const Base64Case base64Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xff\xfe\x00", 3), "//4A"},
    {std::string("\x00", 1), "AA=="},
    {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
                 "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                 48),
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
};

// GoogleTest finds PrintTo through the argument's namespace, so it has to stand beside the type.
// It prints the number of bytes, since the bytes themselves may not be printable.
void PrintTo(const Base64Case& c, std::ostream* out) { *out << c.bytes.size() << " bytes -> \"" << c.encoded << '"'; }

class Base64Encoding : public testing::TestWithParam<Base64Case> {};

// The text already in the string must survive: the encoding is added after it.
TEST_P(Base64Encoding, MatchesTheStandardAndAppends)
{
    const Base64Case& c = GetParam();
    std::string out = "prefix:";
    appendBase64(out, c.bytes);
    EXPECT_EQ(out, "prefix:" + c.encoded);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Encoding, testing::ValuesIn(base64Cases));

struct IndexCase {
    double t;
    long index;
};

// The index is twice the time rounded down, not to the nearest: 0.4999 h gives 0.9998 and so 0,
// and 299.99 h gives 599.98 and so 599.
const IndexCase indexCases[] = {
    {0.0, 0}, {0.4999, 0}, {0.5, 1}, {0.5169, 1}, {0.9999, 1}, {1.0, 2}, {299.99, 599}, {300.0, 600},
};

void PrintTo(const IndexCase& c, std::ostream* out) { *out << "t = " << c.t << " -> " << c.index; }

class FrameIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(FrameIndex, CountsHalfHours) { EXPECT_EQ(vtkFrameIndex(GetParam().t), GetParam().index); }

INSTANTIATE_TEST_SUITE_P(Times, FrameIndex, testing::ValuesIn(indexCases));

// Six digits is the least width, not a limit: 1234567 keeps all seven of its digits.
TEST(FrameName, HoldsTheIndexInSixDigits)
{
    EXPECT_EQ(vtkFrameName(0), "cells_000000.vtp");
    EXPECT_EQ(vtkFrameName(1), "cells_000001.vtp");
    EXPECT_EQ(vtkFrameName(600), "cells_000600.vtp");
    EXPECT_EQ(vtkFrameName(1234567), "cells_1234567.vtp");
}

// -1 asks for the name of the first substrate file. Any other number here is the index of the
// frame at which the substrate changed.
TEST(SubstrateName, IsPlainForTheFirstAndNumberedForAChange)
{
    EXPECT_EQ(vtkSubstrateName(-1), "substrate.vtp");
    EXPECT_EQ(vtkSubstrateName(0), "substrate_000000.vtp");
    EXPECT_EQ(vtkSubstrateName(37), "substrate_000037.vtp");
}

struct SeriesNameCase {
    const char* name;
    bool ours;
};

// The names a series writes, and names like them that it never writes.
const SeriesNameCase seriesNameCases[] = {
    {"cells.pvd", true},
    {"cells_000000.vtp", true},
    {"cells_001234.vtp", true},
    {"cells_1234567.vtp", true},
    {"substrate.vtp", true},
    {"substrate_000012.vtp", true},
    {"cells_12.vtp", false},
    {"cells_00001.vtp", false},
    {"cells_00000a.vtp", false},
    {"cells_000001.vtp.bak", false},
    {"cells_000001.vtp.77.tmp", false},
    {"cells_.vtp", false},
    {"cells.pvd.old", false},
    {"substrate_1.vtp", false},
    {"substrate.vtk", false},
    {"notes.txt", false},
    {"Cells_000001.vtp", false},
    {"cells_-00001.vtp", false},
};

void PrintTo(const SeriesNameCase& c, std::ostream* out) { *out << c.name; }

class SeriesFileName : public testing::TestWithParam<SeriesNameCase> {};

// The whole name has to match, with nothing before or after it. Six digits or more are accepted,
// so cells_1234567.vtp belongs to the series while cells_00001.vtp, with five, does not.
TEST_P(SeriesFileName, IsTheSeriesOwnExactlyWhenItWritesSuchNames)
{
    EXPECT_EQ(isVtkSeriesFile(GetParam().name), GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(Names, SeriesFileName, testing::ValuesIn(seriesNameCases));

// The time stays text, so that the way it is written is compared too: "0.5" and "0.50" would be
// different entries.
struct Entry {
    std::string time, part, file;
    bool operator==(const Entry& o) const { return time == o.time && part == o.part && file == o.file; }
};

std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << e.time << " " << e.part << " " << e.file; }

// The (time, part, file) entries of a collection, in their order.
std::vector<Entry> collectionEntries(const std::string& xml)
{
    std::vector<Entry> entries;
    // Expects the attributes in exactly this order and spacing, with an empty group. An entry
    // written any other way is skipped, and shows up as missing when the lists are compared.
    std::regex dataset("<DataSet timestep=\"([^\"]*)\" group=\"\" part=\"([^\"]*)\" file=\"([^\"]*)\"/>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), dataset); it != std::sregex_iterator(); ++it)
        entries.push_back({(*it)[1], (*it)[2], (*it)[3]});
    return entries;
}

// A stem cell (slot 0) and two substrate cells (slots 1 and 2), with the
// switches of their simulation.
struct Population {
    // The constructor fills this in a fixed order that the tests rely on when they index agents: 0
    // is the stem cell, 1 and 2 are the substrate.
    AgentList<Agent> list;
    Knockouts switches;
    Population()
    {
        addCell(list, nullptr, 1, 2, 3, StemCell, 5.0f);
        addCell(list, nullptr, 4, 5, 6, SubstrateCell, 5.0f);
        addCell(list, nullptr, 7, 7, 7, SubstrateCell, 5.0f);
    }
    ViewedModel model()
    {
        ViewedModel viewed;
        // The model points at this object's own switches. A population must therefore outlive any
        // model taken from it, and a switch set later is seen through a model handed out earlier.
        viewed.knockouts = &switches;
        return viewed;
    }
};

// What a substrate file should contain for the population as it stands at the moment of the call.
// It has no time value, so two results differ only if the substrate does.
std::string substrateFileOf(Population& population)
{
    return composePolyData(collectPolyData(&population.list, VtkPart::Substrate, population.model()), std::nullopt);
}

// The two kinds alternate in the list, so each part has to pick its cells out of the middle and
// still keep their order.
TEST(VtkParts, SplitThePopulationIntoMovingCellsAndSubstrate)
{
    AgentList<Agent> list;
    addCell(list, nullptr, 1, 2, 3, SubstrateCell, 5.0f);
    addCell(list, nullptr, 4, 5, 6, StemCell, 5.5f);
    addCell(list, nullptr, 7, 8, 9, SubstrateCell, 5.0f);
    addCell(list, nullptr, 1, 1, 1, DeltaProgenitor, 6.0f);
    PolyDataArrays moving = collectPolyData(&list, VtkPart::MovingCells, ViewedModel());
    PolyDataArrays substrate = collectPolyData(&list, VtkPart::Substrate, ViewedModel());
    EXPECT_EQ(moving.points, 2);
    EXPECT_EQ(substrate.points, 2);
    // slot order within each part: 4, 5, 6 then 1, 1, 1
    std::string expected(24, '\0');
    const float movingPositions[6] = {4, 5, 6, 1, 1, 1};
    // Two points of three 4-byte floats make the 24 bytes; the arrays hold raw bytes, not text.
    std::memcpy(&expected[0], movingPositions, 24);
    EXPECT_EQ(moving.positions, expected);
    // Types are stored as 32-bit integers, 8 bytes for two cells.
    const int32_t movingTypes[2] = {StemCell, DeltaProgenitor};
    EXPECT_EQ(moving.type, std::string(reinterpret_cast<const char*>(movingTypes), 8));
    const int32_t substrateTypes[2] = {SubstrateCell, SubstrateCell};
    EXPECT_EQ(substrate.type, std::string(reinterpret_cast<const char*>(substrateTypes), 8));

    std::string frame = composePolyData(&list, VtkPart::MovingCells, 2.5, ViewedModel());
    EXPECT_NE(frame.find("NumberOfPoints=\"2\" NumberOfVerts=\"2\""), std::string::npos);
    EXPECT_NE(frame.find("Name=\"TimeValue\""), std::string::npos);
    // The substrate holds for many moments: no time of its own.
    std::string fixed = composePolyData(substrate, std::nullopt);
    EXPECT_NE(fixed.find("NumberOfPoints=\"2\" NumberOfVerts=\"2\""), std::string::npos);
    EXPECT_EQ(fixed.find("TimeValue"), std::string::npos);
}

// Base64 back to bytes (what VTK's reader does first).
std::string decodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned group = 0;
    int bits = 0;
    // Each digit adds 6 bits and a byte is taken whenever 8 are waiting. For "Zg==", Z is 25 and g
    // is 32, which makes 25 * 64 + 32 = 1632 in 12 bits; shifted right by 4 that is 102, the
    // letter f. The 4 bits left over are dropped.
    for (char c : text) {
        // Padding ends the decoding, so text made of two separately encoded pieces must be cut
        // apart before it comes here.
        if (c == '=')
            break;
        size_t digit = alphabet.find(c);
        if (digit == std::string::npos) {
            ADD_FAILURE() << "not a base64 digit: '" << c << "'";
            return bytes;
        }
        // Bits already used are never cleared. They move up and out of the unsigned value, and the
        // mask below keeps them out of the result.
        group = group << 6 | (unsigned)digit;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += (char)(group >> bits & 0xff);
        }
    }
    return bytes;
}

// Reads the little-endian 64-bit word with this number, counted in words and not bytes. The string
// must hold at least 8 * (word + 1) bytes, as nothing here checks its length.
uint64_t wordAt(const std::string& bytes, size_t word)
{
    uint64_t value = 0;
    // Goes from the highest byte down, so the result does not depend on the host's byte order. The
    // cast to unsigned char stops bytes above 127 from being sign-extended into the upper bits.
    for (int k = 7; k >= 0; k--)
        value = value << 8 | (unsigned char)bytes[word * 8 + k];
    return value;
}

// The text between <DataArray ... Name="name" ...> and </DataArray>.
std::string encodedArray(const std::string& xml, const std::string& name)
{
    size_t at = xml.find("Name=\"" + name + "\"");
    if (at == std::string::npos)
        return "";
    // The encoded text starts on the line after the opening tag, hence the 2 characters skipped,
    // and ends before the newline in front of the closing tag.
    size_t start = xml.find(">\n", at) + 2;
    return xml.substr(start, xml.find("\n</DataArray>", start) - start);
}

// One compressed inline array taken apart as VTK's XML format documents
// it: a base64 header of UInt64 words (blocks, block size, size of a
// partial last block, compressed size of each block), then, encoded on its
// own, the blocks, each inflated on its own. Returns the values.
std::string inflateArray(const std::string& encoded, size_t expectedSize)
{
    // The first three words are 24 bytes: 32 digits without padding.
    std::string start = decodeBase64(encoded.substr(0, 32));
    const uint64_t blocks = wordAt(start, 0), blockSize = wordAt(start, 1), lastSize = wordAt(start, 2);
    EXPECT_EQ(blockSize, vtkCompressionBlock);
    // Rounded up, so a partial block counts as one. With blocks of 32768 bytes, 10001 radii take
    // 40004 bytes: two blocks, the last of 7236.
    EXPECT_EQ(blocks, (expectedSize + blockSize - 1) / blockSize);
    EXPECT_EQ(lastSize, expectedSize % blockSize);
    // Every 3 bytes, or part of them, become 4 digits. One block gives a header of 32 bytes, 11
    // groups and 44 digits with padding; no blocks gives 24 bytes and 32 digits. The data begins
    // right after.
    const size_t headerDigits = (8 * (3 + blocks) + 2) / 3 * 4;
    std::string header = decodeBase64(encoded.substr(0, headerDigits));
    std::string data = decodeBase64(encoded.substr(headerDigits));
    std::string values;
    size_t offset = 0;
    for (uint64_t b = 0; b < blocks; b++) {
        const size_t compressed = wordAt(header, 3 + b);
        // A last size of 0 means that the data ends on a block boundary, so the final block is a
        // full one.
        const size_t size = b + 1 == blocks && lastSize > 0 ? lastSize : blockSize;
        std::string block(size, '\0');
        // uncompress reads the room available from got and puts the length it produced there, so
        // it is set again for each block.
        uLongf got = size;
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&block[0]), &got,
                             reinterpret_cast<const Bytef*>(data.data() + offset), compressed),
                  Z_OK)
            << "block " << b;
        EXPECT_EQ(got, size) << "block " << b;
        values += block;
        offset += compressed;
    }
    // Catches bytes after the last block, which inflating the blocks would not notice.
    EXPECT_EQ(offset, data.size()) << "the compressed sizes do not add up to the data";
    return values;
}

struct CompressionCase {
    int cells;
    int stateCount;
};

void PrintTo(const CompressionCase& c, std::ostream* out) { *out << c.cells << " cells, state " << c.stateCount; }

// No values; one cell; radius and type exactly one full block (8192 cells
// of 4 bytes); several blocks with a partial last one; the state of a
// monolayer-sized colony.
const CompressionCase compressionCases[] = {{0, 0}, {1, 0}, {8192, 0}, {10001, 0}, {3000, 18}};

class CompressedArrays : public testing::TestWithParam<CompressionCase> {};

TEST_P(CompressedArrays, InflateToTheValuesByTheFormatsRules)
{
    const CompressionCase& c = GetParam();
    ViewedModel crypt;
    crypt.wntmin = 180;
    crypt.wntmax = 30;
    AgentList<Agent> list;
    QrandModel draw(7);
    // The language leaves open in which order the arguments below draw their numbers. That does no
    // harm, because the expected bytes come from the collected arrays and not from fixed values.
    for (int i = 0; i < c.cells; i++) {
        Agent* cell = addCell(list, nullptr, (float)(draw.next() % 400000) / 1000.0f,
                              (float)(draw.next() % 400000) / 1000.0f, (float)(draw.next() % 400000) / 1000.0f,
                              draw.next() % 7, 5.0f + (float)(draw.next() % 2000) / 1000.0f);
        cell->pressure = (float)(draw.next() % 100000) / 100.0f;
        cell->contacts = draw.next() % 5;
    }
    std::vector<double> state((size_t)c.cells * c.stateCount);
    for (double& value : state)
        value = (double)draw.next() / 1000.0;
    if (c.stateCount > 0) {
        // The list is given a pointer into the local vector, with one row of stateCount values for
        // each cell.
        list.state = state.data();
        list.stateCount = c.stateCount;
        list.stateRows = c.cells;
    }
    // These arrays are both what is composed and what is expected back, so the test is about the
    // encoding. How cells are collected is checked in the test of the parts.
    PolyDataArrays arrays = collectPolyData(&list, VtkPart::MovingCells, crypt);
    std::string xml = composePolyData(arrays, 1.5);
    EXPECT_NE(xml.find("header_type=\"UInt64\" compressor=\"vtkZLibDataCompressor\""), std::string::npos);

    // Little-endian, whatever the host.
    auto littleEndian = [](uint64_t value, int bytes) {
        // Takes the lowest byte first by shifting: 258 in 4 bytes becomes 02 01 00 00.
        std::string out;
        for (int k = 0; k < bytes; k++)
            out += (char)(value >> (8 * k) & 0xff);
        return out;
    };
    std::string connectivity, offsets;
    for (int k = 0; k < c.cells; k++) {
        // Each cell is drawn as a vertex of one point. For three cells the connectivity is 0 1 2,
        // the point of each vertex, and the offsets are 1 2 3, where each vertex's entries end.
        connectivity += littleEndian((uint64_t)k, 4);
        offsets += littleEndian((uint64_t)k + 1, 4);
    }
    const double time = 1.5;
    uint64_t timeBits;
    // Copies the bits of the double into an integer, so that its bytes can be laid out by shifting
    // as well.
    std::memcpy(&timeBits, &time, 8);
    const std::pair<const char*, std::string> expected[] = {
        {"TimeValue", littleEndian(timeBits, 8)},
        {"radius", arrays.radius},
        {"type", arrays.type},
        {"pressure", arrays.pressure},
        {"contacts", arrays.contacts},
        {"wnt", arrays.wnt},
        {"Points", arrays.positions},
        {"connectivity", connectivity},
        {"offsets", offsets},
    };
    for (const auto& [name, values] : expected) {
        std::string encoded = encodedArray(xml, name);
        ASSERT_FALSE(encoded.empty() && !values.empty()) << name;
        // A failure names just the array. EXPECT_EQ would print both byte strings, and the
        // positions of 10001 cells alone are 120012 bytes.
        EXPECT_TRUE(inflateArray(encoded, values.size()) == values) << name;
    }
    if (c.stateCount > 0) {
        // Each value is a double of 8 bytes: 3000 cells with 18 values make 432000 bytes, spread
        // over 14 blocks. The size matches only if all the cells drawn above count as moving.
        EXPECT_EQ(arrays.state.size(), state.size() * 8);
        EXPECT_TRUE(inflateArray(encodedArray(xml, "state"), arrays.state.size()) == arrays.state);
    } else {
        EXPECT_EQ(xml.find("Name=\"state\""), std::string::npos);
    }
    // The vector is declared after the list and so is destroyed before it. Clearing the pointer
    // keeps the list from ending its life with one to freed memory.
    list.state = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompressedArrays, testing::ValuesIn(compressionCases));

// Step ends of a run and the frames the series holds after each: a frame
// at the first step end in each half hour, none for a half hour that a long
// step jumps over.
struct SeriesStep {
    double t;
    // Times are those of the half hour, not of the step end: 1.7 h has index 3 and is listed as
    // 1.5. The step to 1.9 has the same index and adds nothing.
    std::vector<std::string> times;   // the collection after this step
};

const SeriesStep seriesSteps[] = {
    {0.0, {"0"}},
    {0.1, {"0"}},
    {0.49, {"0"}},
    {0.5, {"0", "0.5"}},
    {0.52, {"0", "0.5"}},
    {1.7, {"0", "0.5", "1.5"}},
    {1.9, {"0", "0.5", "1.5"}},
    {2.0, {"0", "0.5", "1.5", "2"}},
};

TEST(VtkSeries, StartsWithAnEmptyCollectionInANewFolder)
{
    ScratchDir scratch;
    VtkSeries series;
    std::string error;
    // Neither run nor vtk exists yet, so both levels of the path have to be created.
    ASSERT_TRUE(startVtkSeries(series, scratch.file("run/vtk"), error)) << error;
    std::string xml = readFile(scratch.file("run/vtk/cells.pvd"));
    EXPECT_NE(xml.find("<VTKFile type=\"Collection\""), std::string::npos);
    EXPECT_NE(xml.find("<Collection>\n</Collection>"), std::string::npos);
    EXPECT_EQ(folderEntries(scratch.file("run/vtk")), std::vector<std::string>{"cells.pvd"});
}

TEST(VtkSeries, ListsEveryFrameWithTheSubstrateOnDiskAfterEachStep)
{
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    for (const SeriesStep& step : seriesSteps) {
        // Success does not mean that a frame was written: a step with none due, such as the one to
        // 0.1 h, must return true as well.
        ASSERT_TRUE(writeDueVtkFrame(series, &population.list, step.t, error)) << error;
        std::vector<Entry> expected;
        for (const std::string& time : step.times) {
            // Turns the listed time back into the frame's index: "1.5" gives 3.
            long index = std::lround(std::stod(time) * 2);
            expected.push_back({time, "0", vtkFrameName(index)});
            expected.push_back({time, "1", "substrate.vtp"});
        }
        // Read from disk after each step, because the collection has to be complete at any moment
        // and not just at the end of the run.
        EXPECT_EQ(collectionEntries(readFile(scratch.file("cells.pvd"))), expected) << "after t = " << step.t;
        for (const Entry& entry : expected)
            EXPECT_TRUE(fileExists(scratch.file(entry.file))) << entry.file;
    }
    // Frame 3 (1.5 h) holds the moving cells at the step end that reached
    // it; the substrate was written once.
    std::string frame = readFile(scratch.file(vtkFrameName(3)));
    // The frame carries the real step end, 1.7, as its time, although the collection lists it at
    // 1.5.
    EXPECT_EQ(frame, composePolyData(&population.list, VtkPart::MovingCells, 1.7, ViewedModel()));
    EXPECT_NE(frame.find("NumberOfPoints=\"1\" NumberOfVerts=\"1\""), std::string::npos);
    EXPECT_EQ(readFile(scratch.file("substrate.vtp")), substrateFileOf(population));
    // There is no frame 2, as the step from 0.52 to 1.7 jumped over its half hour. The exact
    // listing also shows that no temporary file stays behind.
    EXPECT_EQ(folderEntries(scratch.path),
              (std::vector<std::string>{"cells.pvd", vtkFrameName(0), vtkFrameName(1), vtkFrameName(3), vtkFrameName(4),
                                        "substrate.vtp"}));
}

TEST(VtkSeries, APopulationWithoutSubstrateHasNoSecondPart)
{
    ScratchDir scratch;
    AgentList<Agent> list;
    addCell(list, nullptr, 1, 2, 0, StemCell, 5.0f);
    addCell(list, nullptr, 6, 2, 0, StemCell, 5.0f);
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    ASSERT_TRUE(writeDueVtkFrame(series, &list, 0.0, error)) << error;
    ASSERT_TRUE(writeDueVtkFrame(series, &list, 0.6, error)) << error;
    // With no substrate cell, neither the entries for part 1 nor a substrate file may appear.
    EXPECT_EQ(collectionEntries(readFile(scratch.file("cells.pvd"))),
              (std::vector<Entry>{{"0", "0", vtkFrameName(0)}, {"0.5", "0", vtkFrameName(1)}}));
    EXPECT_EQ(folderEntries(scratch.path), (std::vector<std::string>{"cells.pvd", vtkFrameName(0), vtkFrameName(1)}));
    EXPECT_NE(readFile(scratch.file(vtkFrameName(1))).find("NumberOfPoints=\"2\""), std::string::npos);
}

struct SubstrateChange {
    const char* what;
    std::function<void(AgentList<Agent>&, Knockouts&)> change;   // made after frame 0
    bool newSubstrate;                                           // frame 1 gets a substrate file of its own
};

void PrintTo(const SubstrateChange& c, std::ostream* out) { *out << c.what; }

// A change counts by what the substrate file would hold, however slight: 5.0000005f is the very
// next float after 5. Changes to moving cells must not lead to a new substrate file.
const SubstrateChange substrateChanges[] = {
    {"a moving cell moves", [](AgentList<Agent>& l, Knockouts&) { l.agents[0]->position[0] = 9.0f; }, false},
    {"a moving cell changes type", [](AgentList<Agent>& l, Knockouts&) { l.agents[0]->type = Progenitor; }, false},
    {"the substrate cell moves", [](AgentList<Agent>& l, Knockouts&) { l.agents[1]->position[2] = 6.5f; }, true},
    {"the substrate cell grows", [](AgentList<Agent>& l, Knockouts&) { l.agents[1]->radius = 5.0000005f; }, true},
    {"the WNT level is forced on", [](AgentList<Agent>&, Knockouts& k) { k.set(WNTKnockout, forcedOn); }, true},
    {"a substrate cell is added",
     [](AgentList<Agent>& l, Knockouts&) { addCell(l, nullptr, 0, 0, 0, SubstrateCell, 5.0f); }, true},
    {"the substrate cells change slots",
     [](AgentList<Agent>& l, Knockouts&) {
         // The same two cells in other slots make another file, since points are written in slot
         // order. Each agent also stores its slot, so index has to be put right after the swap.
         std::swap(l.agents[1], l.agents[2]);
         l.agents[1]->index = 1;
         l.agents[2]->index = 2;
     },
     true},
};

class SubstrateChanges : public testing::TestWithParam<SubstrateChange> {};

TEST_P(SubstrateChanges, AreWrittenAsANewFileThatLaterFramesName)
{
    const SubstrateChange& c = GetParam();
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    // Set before the first frame, so that frames 0 and 1 see the same switches and differ only by
    // the change made between them.
    series.model = population.model();
    ASSERT_TRUE(writeDueVtkFrame(series, &population.list, 0.0, error)) << error;
    // Composed before the change, to be compared at the end with the file that frame 0 named.
    std::string first = substrateFileOf(population);
    c.change(population.list, population.switches);
    ASSERT_TRUE(writeDueVtkFrame(series, &population.list, 0.5, error)) << error;
    ASSERT_TRUE(writeDueVtkFrame(series, &population.list, 1.0, error)) << error;
    // The number is that of the frame where the change was found. Frame 2 finds the substrate as
    // frame 1 left it, so it names the same file and none is made for it.
    std::string second = c.newSubstrate ? vtkSubstrateName(1) : "substrate.vtp";
    EXPECT_EQ(collectionEntries(readFile(scratch.file("cells.pvd"))), (std::vector<Entry>{{"0", "0", vtkFrameName(0)},
                                                                                          {"0", "1", "substrate.vtp"},
                                                                                          {"0.5", "0", vtkFrameName(1)},
                                                                                          {"0.5", "1", second},
                                                                                          {"1", "0", vtkFrameName(2)},
                                                                                          {"1", "1", second}}));
    // The first substrate file still holds the substrate of frame 0.
    EXPECT_EQ(readFile(scratch.file("substrate.vtp")), first);
    // Without a change to the substrate this is the first file again, which must then still match
    // the population as it is now.
    EXPECT_EQ(readFile(scratch.file(second)), substrateFileOf(population));
    EXPECT_EQ(fileExists(scratch.file(vtkSubstrateName(1))), c.newSubstrate);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubstrateChanges, testing::ValuesIn(substrateChanges));

TEST(VtkSeries, RemovesTheFilesOfAnEarlierSeriesAndNothingElse)
{
    ScratchDir scratch;
    const std::vector<std::string> earlier = {"cells.pvd",           "cells_000000.vtp",  "cells_000001.vtp",
                                              "cells_000600.vtp",    "cells_1234567.vtp", "substrate.vtp",
                                              "substrate_000042.vtp"};
    // Near misses of the series' names, including a temporary file. They must survive with their
    // contents, as they could belong to someone else.
    const std::vector<std::string> others = {"cells_12.vtp", "cells_000001.vtp.bak", "cells_final.vtp", "notes.txt",
                                             "substrate.vtp.4242.tmp"};
    for (const std::string& name : earlier)
        writeFile(scratch.file(name), "earlier series");
    for (const std::string& name : others)
        writeFile(scratch.file(name), "mine");
    // A folder with a frame's name is not a frame, and is left alone.
    std::filesystem::create_directories(scratch.file("cells_000002.vtp/inside"));

    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    // What should remain: the other files, the folder, and a cells.pvd that the new series has
    // written in place of the old one.
    std::vector<std::string> left = others;
    left.push_back("cells.pvd");
    left.push_back("cells_000002.vtp");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folderEntries(scratch.path), left);
    for (const std::string& name : others)
        EXPECT_EQ(readFile(scratch.file(name)), "mine") << name;
    // The name cells.pvd was there before, so only its contents show that it was replaced.
    EXPECT_TRUE(collectionEntries(readFile(scratch.file("cells.pvd"))).empty());
    EXPECT_TRUE(fileExists(scratch.file("cells_000002.vtp/inside")));
}

TEST(VtkSeries, AFolderThatCannotBeMadeIsReported)
{
    ScratchDir scratch;
    // A plain file already has the name that the folder needs. The start must fail with the path
    // in its message and leave the file as it was.
    writeFile(scratch.file("vtk"), "a file in the way");
    VtkSeries series;
    std::string error;
    EXPECT_FALSE(startVtkSeries(series, scratch.file("vtk"), error));
    EXPECT_NE(error.find(scratch.file("vtk")), std::string::npos) << error;
    EXPECT_EQ(readFile(scratch.file("vtk")), "a file in the way");
}

// A folder (not empty) where a file of the series should go: the rename
// onto it fails, whoever runs the test.
struct BlockedFile {
    const char* name;    // in the way of the frame at 0.5 h
    long framesBefore;   // frames the series wrote before it
};

void PrintTo(const BlockedFile& c, std::ostream* out) { *out << c.name; }

const BlockedFile blockedFiles[] = {
    {"cells_000001.vtp", 1},       // the cells of frame 1
    {"substrate_000001.vtp", 1},   // the changed substrate of frame 1
};

class BlockedFiles : public testing::TestWithParam<BlockedFile> {};

TEST_P(BlockedFiles, LeaveTheCollectionWholeAndEndTheSeries)
{
    const BlockedFile& c = GetParam();
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    ASSERT_TRUE(writeDueVtkFrame(series, &population.list, 0.0, error)) << error;
    // Kept to show that the failed frame does not touch the collection, which goes on listing
    // frame 0 alone.
    std::string before = readFile(scratch.file("cells.pvd"));
    std::filesystem::create_directories(scratch.file(std::string(c.name) + "/inside"));
    // Slot 1 is a substrate cell, so frame 1 needs a new substrate file. Without this the blocked
    // substrate name would never be written to, and that case could not fail.
    population.list.agents[1]->position[0] = 4.5f;   // the substrate changes

    EXPECT_FALSE(writeDueVtkFrame(series, &population.list, 0.5, error));
    EXPECT_TRUE(series.failed);
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_EQ(readFile(scratch.file("cells.pvd")), before);
    EXPECT_EQ((long)series.frames.size(), c.framesBefore);
    // Later frames are not tried, so the collection never lists a gap it
    // cannot explain, and no temporary file is left behind.
    std::string later;
    // Nothing blocks the files of frame 2, so this call fails only because the series has already
    // ended. It gives the first error again, so a caller still learns the cause.
    EXPECT_FALSE(writeDueVtkFrame(series, &population.list, 1.0, later));
    EXPECT_EQ(later, error);
    EXPECT_EQ(readFile(scratch.file("cells.pvd")), before);
    for (const std::string& name : folderEntries(scratch.path))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_FALSE(fileExists(scratch.file(vtkFrameName(2))));
}

INSTANTIATE_TEST_SUITE_P(Files, BlockedFiles, testing::ValuesIn(blockedFiles));

TEST(VtkHooks, WriteTheSetUpAtTheFirstStepAndChainEarlierHooks)
{
    ScratchDir scratch;
    Population population;
    VtkSeries series;
    std::string error;
    ASSERT_TRUE(startVtkSeries(series, scratch.path, error)) << error;
    std::vector<std::string> calls;
    StepHooks hooks;
    // Both hooks are set before the series adds its own, which therefore has to call them and not
    // replace them.
    hooks.beforeStep = [&](long step, float) { calls.push_back("before " + std::to_string(step)); };
    hooks.afterStep = [&](long step, float) { calls.push_back("after " + std::to_string(step)); };
    addVtkFrameHooks(hooks, series, &population.list);

    // Composed before any step runs, as the reference for frame 0.
    std::string setUp = composePolyData(&population.list, VtkPart::MovingCells, 0.0, ViewedModel());
    hooks.beforeStep(0, 0.0f);
    // The first frame is written before step 0, so it shows the population as set up and not after
    // one step.
    EXPECT_EQ(series.frames.size(), 1u);
    // 0.3 h still belongs to half hour 0, which has its frame, so nothing is written here.
    hooks.afterStep(0, 0.3f);
    hooks.beforeStep(1, 0.3f);
    // Moved between the two hooks of step 1: the frame at 0.6 h has to show the new position, and
    // frame 0 the old one.
    population.list.agents[0]->position[0] = 42.0f;   // moved during step 1
    hooks.afterStep(1, 0.6f);
    EXPECT_EQ(calls, (std::vector<std::string>{"before 0", "after 0", "before 1", "after 1"}));
    ASSERT_EQ(series.frames.size(), 2u);
    EXPECT_EQ(readFile(scratch.file(vtkFrameName(0))), setUp);
    // The hook receives a float, so the expected time must be 0.6f widened to double, about
    // 0.60000002. A plain 0.6 would give other bytes for the time value.
    EXPECT_EQ(readFile(scratch.file(vtkFrameName(1))),
              composePolyData(&population.list, VtkPart::MovingCells, 0.6f, ViewedModel()));
    // Confirms that the move changes the composed text. Otherwise the match of frame 0 with the
    // set-up would not show when it was written.
    EXPECT_NE(setUp, composePolyData(&population.list, VtkPart::MovingCells, 0.0, ViewedModel()));
}

}   // namespace

/*
 * Packs a run's named sections into one checksummed file image and takes such an image apart
 * again, giving a one-line reason when it refuses one. On the way out, fields gather in a
 * CheckpointWriter, encodeCheckpointFile wraps the sections in payload and header, and
 * writeCheckpointFile hands the result to replaceFile. On the way in, readCheckpointContents
 * screens the header and size, decodeCheckpointFile checks and splits the bytes, and a
 * SectionCursor walks the sections. That walk goes startSections, then openSection and
 * closeSection around each section's reads, then finishSections. The cursor points into the
 * decoded contents, which must outlive it.
 */
#include "io/CheckpointFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "io/BoundedRead.h"
#include "io/Crc32.h"
#include "io/ResultFile.h"

namespace {

constexpr char magic[8] = {'T', 'I', 'S', 'S', 'U', 'E', 'C', 'P'};
// 8 bytes of magic, 4 of version, 8 of payload size and 4 of checksum; the payload starts at this
// offset.
constexpr size_t headerSize = 24;

bool knownVersion(uint64_t version) { return version >= oldestCheckpointVersion && version <= checkpointFormatVersion; }

}   // namespace

// Compares how many whole intervals lie before each end of the step. With everyHours 12, a step
// from 11.9 to 12.1 gives 0 and 1 and is due; the next, from 12.1 to 12.3, gives 1 and 1 and is
// not.
bool isCheckpointDue(float everyHours, float t0, float tn, float endTime)
{
    // The negated comparisons also turn away NaN, and an interval of 0 never reaches the division.
    if (!(everyHours > 0) || !(tn < endTime))
        return false;
    return std::floor((double)t0 / everyHours) != std::floor((double)tn / everyHours);
}

// ------------------------------------------------------------ writing

void CheckpointWriter::u32(uint32_t v)
{
    // Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
    for (int k = 0; k < 4; k++)
        bytes += (char)((v >> (8 * k)) & 0xFF);
}

void CheckpointWriter::u64(uint64_t v)
{
    for (int k = 0; k < 8; k++)
        bytes += (char)((v >> (8 * k)) & 0xFF);
}

void CheckpointWriter::f32(float v)
{
    // Copying the bits, not converting the value, lets a resumed run continue from exactly the
    // same number, negative zero included.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void CheckpointWriter::f64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
}

void CheckpointWriter::endSection(const char* name)
{
    sections.push_back({name, std::move(bytes)});
    // A moved-from string holds an unspecified value, so it is emptied explicitly before the next
    // section's fields are appended.
    bytes.clear();
}

void CheckpointWriter::string(const std::string& s)
{
    u32((uint32_t)s.size());
    bytes += s;
}

// ------------------------------------------------------------ reading

bool CheckpointReader::take(size_t n)
{
    // Failure sticks: after one refused read even a read that would fit is refused, so a late
    // check of `failed` still finds an early overrun. Comparing n with left() avoids a sum that
    // could wrap. The position is left for the caller to advance.
    if (failed || n > left()) {
        failed = true;
        return false;
    }
    return true;
}

uint64_t CheckpointReader::bytes(int n)
{
    if (!take((size_t)n))
        return 0;
    // Each byte goes through unsigned char first; a negative char such as 0xFF would otherwise be
    // sign-extended and set all the higher bits of v.
    uint64_t v = 0;
    for (int k = 0; k < n; k++)
        v |= (uint64_t)(unsigned char)(*data)[at + k] << (8 * k);
    at += (size_t)n;
    return v;
}

float CheckpointReader::f32()
{
    uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double CheckpointReader::f64()
{
    uint64_t bits = bytes(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A read past the end yields byte 0, so this returns true with value false; that case shows only
// in `failed`.
bool CheckpointReader::boolean(bool& value)
{
    uint8_t b = u8();
    value = b == 1;
    return b <= 1;
}

std::string CheckpointReader::string()
{
    uint32_t n = u32();
    // The length is checked before substr, so a damaged one allocates nothing. The empty result
    // looks like a stored empty string; `failed` tells them apart.
    if (!take(n))
        return std::string();
    std::string s = data->substr(at, n);
    at += n;
    return s;
}

bool CheckpointReader::count(size_t itemSize, uint32_t& n)
{
    n = u32();
    // The product is formed in 64 bits so that a huge n cannot wrap to a small one. With 100 bytes
    // left and items of 12, n may be 8 at most. On refusal n can still hold the bad count and must
    // not be used.
    if (failed || (uint64_t)n * itemSize > left()) {
        failed = true;
        return false;
    }
    return true;
}

// ------------------------------------------------------------ the file

std::string encodeCheckpointFile(const std::string& scenario, const std::vector<CheckpointSection>& sections)
{
    // The payload is built first because the header carries its size and checksum. The checksum
    // does not cover the header itself.
    CheckpointWriter payload;
    payload.string(scenario);
    payload.u32((uint32_t)sections.size());
    for (const CheckpointSection& section : sections) {
        payload.string(section.name);
        payload.u64(section.bytes.size());
        payload.bytes += section.bytes;
    }
    CheckpointWriter out;
    out.bytes.assign(magic, sizeof magic);
    out.u32(checkpointFormatVersion);
    out.u64(payload.bytes.size());
    out.u32(crc32(payload.bytes.data(), payload.bytes.size()));
    return out.bytes + payload.bytes;
}

bool decodeCheckpointFile(const std::string& bytes, CheckpointContents& contents, std::string& error)
{
    // Fewer than 8 bytes, or other first bytes, count as a foreign file; 8 to 23 bytes with the
    // right magic count as a truncated checkpoint.
    if (bytes.size() < sizeof magic || bytes.compare(0, sizeof magic, magic, sizeof magic) != 0) {
        error = "not a checkpoint file";
        return false;
    }
    if (bytes.size() < headerSize) {
        error = "the file is truncated (" + std::to_string(bytes.size()) + " bytes, shorter than its header)";
        return false;
    }
    CheckpointReader header{&bytes, sizeof magic, headerSize};
    uint32_t version = header.u32();
    uint64_t payloadSize = header.bytes(8);
    uint32_t checksum = header.u32();
    // The version is judged before size and checksum, so a file of another format is reported as
    // such and not as damaged.
    if (!knownVersion(version)) {
        error = "the checkpoint has format version " + std::to_string(version) + "; this program reads versions " +
                std::to_string(oldestCheckpointVersion) + " to " + std::to_string(checkpointFormatVersion);
        return false;
    }
    uint64_t actual = bytes.size() - headerSize;
    if (actual < payloadSize) {
        error = "the file is truncated (" + std::to_string(bytes.size()) + " of " +
                std::to_string(payloadSize + headerSize) + " bytes)";
        return false;
    }
    if (actual > payloadSize) {
        error = "the file is damaged (" + std::to_string(actual - payloadSize) + " bytes more than its header says)";
        return false;
    }
    // The two size checks above leave exactly payloadSize bytes after the header, so the checksum
    // reads within the string.
    if (crc32(bytes.data() + headerSize, payloadSize) != checksum) {
        error = "the file is damaged (its checksum does not match)";
        return false;
    }
    contents = CheckpointContents();
    contents.version = version;
    // Earlier payloads have no section table, so they are passed on whole and startSections sets
    // one reader over them.
    if (version < 3) {
        contents.scenario = "crypt";
        contents.payload = bytes.substr(headerSize);
        return true;
    }
    CheckpointReader in{&bytes, headerSize, bytes.size()};
    contents.scenario = in.string();
    uint32_t count;
    // The smallest section takes 12 bytes: a 4-byte length for an empty name and the 8-byte size.
    if (in.count(12, count))
        for (uint32_t k = 0; k < count && !in.failed; k++) {
            CheckpointSection section;
            section.name = in.string();
            uint64_t size = in.bytes(8);
            // The size is compared while still 64 bits wide and before `at` moves; were `at` to
            // pass the end, left() would wrap to a huge number.
            if (in.failed || size > in.left()) {
                in.failed = true;
                break;
            }
            section.bytes = bytes.substr(in.at, (size_t)size);
            in.at += (size_t)size;
            contents.sections.push_back(std::move(section));
        }
    if (in.failed || in.left() != 0) {
        error = in.failed ? "the file is damaged (its sections run past its end)"
                          : "the file is damaged (bytes follow its last section)";
        return false;
    }
    return true;
}

bool readCheckpointContents(const std::string& path, CheckpointContents& contents, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::string bytes(headerSize, '\0');
    // Shrinks the string to what was really read, so a short file fails the length tests here and
    // in decodeCheckpointFile.
    bytes.resize(std::fread(&bytes[0], 1, headerSize, file));
    // Magic, u32 version, u64 payload size: only a header of a known
    // version gives a size to go by; any other is decodeCheckpointFile's to
    // refuse.
    uint64_t version = 0, payloadSize = 0;
    // Bytes 8 to 11 form the version and 12 to 19 the payload size, lowest byte first: k = 4 reads
    // byte 12 with shift 0, k = 11 byte 19 with shift 56.
    for (int k = 0; k < 12 && bytes.size() == headerSize; k++)
        (k < 4 ? version : payloadSize) |= (uint64_t)(unsigned char)bytes[8 + k] << (8 * (k < 4 ? k : k - 4));
    bool headed = bytes.size() == headerSize && bytes.compare(0, sizeof magic, magic, sizeof magic) == 0 &&
                  knownVersion(version);
    struct stat status;
    // Only a regular file has a size to compare with the header; for a pipe or device the length
    // shows up while reading.
    bool sized = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    // This test must precede the sums of headerSize and payloadSize below, which a header near the
    // 64-bit limit would make wrap.
    if (headed && payloadSize > checkpointPayloadLimit) {
        std::fclose(file);
        error = "the file is damaged (its header gives a payload of " + std::to_string(payloadSize) +
                " bytes, more than the " + describeSize(checkpointPayloadLimit) + " a checkpoint may hold)";
        return false;
    }
    if (headed && sized && (uint64_t)status.st_size < headerSize + payloadSize) {
        std::fclose(file);
        error = "the file is truncated (" + std::to_string(status.st_size) + " of " +
                std::to_string(payloadSize + headerSize) + " bytes)";
        return false;
    }
    if (headed && sized && (uint64_t)status.st_size > headerSize + payloadSize) {
        std::fclose(file);
        error = "the file is damaged (" + std::to_string(status.st_size - headerSize - payloadSize) +
                " bytes more than its header says)";
        return false;
    }
    // The payload and one byte more, which tells a stream longer than its
    // header says; a file that is not a checkpoint gets only its header read.
    uint64_t wanted = headed ? headerSize + payloadSize + 1 : bytes.size();
    // Reading in chunks lets memory grow with the bytes that arrive, not with the size the header
    // claims.
    char buffer[65536];
    size_t got = 0;
    while (bytes.size() < wanted &&
           (got = std::fread(buffer, 1, (size_t)std::min<uint64_t>(sizeof buffer, wanted - bytes.size()), file)) > 0)
        bytes.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite errno.
    int code = errno;
    std::fclose(file);
    if (failed) {
        error = std::strerror(code);
        return false;
    }
    return decodeCheckpointFile(bytes, contents, error);
}

// ------------------------------------------------------------ sections

bool startSections(SectionCursor& cursor, const CheckpointContents& contents, const std::string& scenario,
                   std::string& problem)
{
    cursor = SectionCursor();
    cursor.contents = &contents;
    if (contents.scenario != scenario) {
        problem = "it is the checkpoint of a " +
                  (contents.scenario.empty() ? std::string("nameless") : contents.scenario) + " run, not of a " +
                  scenario + " run";
        return false;
    }
    // This one reader serves all sections of an earlier version; its position carries over from
    // one to the next.
    if (contents.version < 3)
        cursor.reader = CheckpointReader{&contents.payload, 0, contents.payload.size()};
    return true;
}

bool openSection(SectionCursor& cursor, const char* name, std::string& problem)
{
    const CheckpointContents& contents = *cursor.contents;
    if (contents.version < 3)
        return true;
    // The cursor moves on only when the name matches, so a section cannot be skipped, repeated or
    // swapped unnoticed.
    if (cursor.next >= contents.sections.size() || contents.sections[cursor.next].name != name) {
        problem = std::string("its section '") + name + "' is missing or out of order";
        return false;
    }
    const std::string& bytes = contents.sections[cursor.next++].bytes;
    cursor.reader = CheckpointReader{&bytes, 0, bytes.size()};
    return true;
}

bool closeSection(SectionCursor& cursor, const char* name, std::string& problem)
{
    // Because failure sticks, this single check covers every read made from the section.
    if (cursor.reader.failed) {
        problem = std::string("its section '") + name + "' ends inside a field";
        return false;
    }
    // In earlier versions the bytes left over belong to the following sections, so they are no
    // error here.
    if (cursor.contents->version >= 3 && cursor.reader.left() != 0) {
        problem = std::string("its section '") + name + "' is longer than its fields";
        return false;
    }
    return true;
}

bool finishSections(const SectionCursor& cursor, std::string& problem)
{
    const CheckpointContents& contents = *cursor.contents;
    // Earlier versions are finished when the shared reader is used up, version 3 when every
    // section has been opened.
    bool more = contents.version < 3 ? cursor.reader.left() != 0 : cursor.next != contents.sections.size();
    if (more)
        problem = "bytes follow its last section";
    return !more;
}

bool refuseField(std::string& problem, const std::string& field, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%g", value);
    problem = "its " + field + " is " + text + ", which no run makes";
    return false;
}

bool writeCheckpointFile(const std::string& path, const std::string& scenario,
                         const std::vector<CheckpointSection>& sections, std::string& error)
{
    // The whole image is encoded in memory before replaceFile is called with the path.
    return replaceFile(path, encodeCheckpointFile(scenario, sections), error);
}

#pragma once
// The checkpoint file: a container that knows no scenario. Each scenario
// writes its own named sections into it (scenarios/crypt/CryptCheckpoint.h,
// scenarios/monolayer/MonolayerCheckpoint.h,
// scenarios/cylinder/CylinderCheckpoint.h) and reads them back with the
// bounded readers here.
//
// Integers are little-endian, floats and doubles the IEEE-754 bit patterns
// as little-endian integers of their width, a bool one byte 0 or 1, a
// string a u32 byte count and the bytes.
//
//   header (24 bytes)
//     8   magic "TISSUECP"
//     u32 format version (3; versions 1 and 2 are crypt checkpoints whose
//         payload is the crypt's sections one after the other, unnamed)
//     u64 payload size in bytes
//     u32 CRC-32 of the payload (io/Crc32.h)
//   payload (version 3)
//     string  the scenario ("crypt", "monolayer", "cylinder")
//     u32     section count, then per section: string name, u64 size, the bytes
//
// A file of another version, with another magic, truncated, longer than its
// header says or whose checksum does not match is refused as a whole, with
// one line saying why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t checkpointFormatVersion = 3;
constexpr uint32_t oldestCheckpointVersion = 1;
constexpr float shortestCheckpointInterval = 0.001f;   // hours
constexpr const char* checkpointFileName = "checkpoint.bin";

// Whether the step from t0 to tn ends a checkpoint interval: it crosses a
// multiple of everyHours (or ends on one), and the run goes on after it.
bool isCheckpointDue(float everyHours, float t0, float tn, float endTime);

struct CheckpointSection {
    std::string name;
    std::string bytes;
};

// The bytes of one section, appended field by field; endSection files them
// as a named section and starts the next.
struct CheckpointWriter {
    std::string bytes;
    std::vector<CheckpointSection> sections;   // those ended so far, in order

    void endSection(const char* name);

    void u8(uint8_t v) { bytes += (char)v; }
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i32(int32_t v) { u32((uint32_t)v); }
    void i64(int64_t v) { u64((uint64_t)v); }
    void f32(float v);
    void f64(double v);
    void boolean(bool v) { u8(v ? 1 : 0); }
    void string(const std::string& s);
};

// A cursor over a section's bytes; any read past their end marks it failed
// and gives zeros, so a decoder checks once per group of fields.
struct CheckpointReader {
    const std::string* data = nullptr;
    size_t at = 0;
    size_t end = 0;   // one past the last byte this reader may read
    bool failed = false;

    size_t left() const { return end - at; }
    bool take(size_t n);
    uint64_t bytes(int n);
    uint8_t u8() { return (uint8_t)bytes(1); }
    int8_t i8() { return (int8_t)u8(); }
    uint32_t u32() { return (uint32_t)bytes(4); }
    int32_t i32() { return (int32_t)u32(); }
    int64_t i64() { return (int64_t)bytes(8); }
    float f32();
    double f64();
    // False for a byte other than 0 or 1 (the value is then false).
    bool boolean(bool& value);
    std::string string();
    // A count of items of at least `itemSize` bytes each, checked against
    // what is left, so a damaged count cannot ask for more memory than the
    // file has. False (and failed) when it cannot be.
    bool count(size_t itemSize, uint32_t& n);
};

// A checkpoint file's contents: its version and, for version 3, the
// scenario and the sections; for the crypt's versions 1 and 2, the scenario
// "crypt" and the whole payload.
struct CheckpointContents {
    uint32_t version = checkpointFormatVersion;
    std::string scenario;
    std::vector<CheckpointSection> sections;
    std::string payload;   // versions 1 and 2 only
};

// A whole file of version 3.
std::string encodeCheckpointFile(const std::string& scenario, const std::vector<CheckpointSection>& sections);

// False with a one-line `error` (what a message "cannot resume from F: ..."
// ends with) when the bytes are not a whole checkpoint of a known version.
bool decodeCheckpointFile(const std::string& bytes, CheckpointContents& contents, std::string& error);

// The header first: the payload it declares is read only when it lies
// within checkpointPayloadLimit (io/BoundedRead.h) and within the file, and
// never more than that, so a wrong file (/dev/zero, say) is refused at once.
bool readCheckpointContents(const std::string& path, CheckpointContents& contents, std::string& error);

// The sections of a decoded file, read in the order they were written. In a
// file of version 3 each is a section of its own, to be read to its end; in
// an earlier version's payload they follow one another unnamed.
struct SectionCursor {
    const CheckpointContents* contents = nullptr;
    size_t next = 0;   // the next section of a version-3 file
    CheckpointReader reader;
};

// Starts reading `contents`; with `scenario` other than the file's, false
// with `problem` ("it is the checkpoint of a crypt run, not of a monolayer
// run"), which is no damage.
bool startSections(SectionCursor& cursor, const CheckpointContents& contents, const std::string& scenario,
                   std::string& problem);
// The section `name` next: in a version-3 file it must be the next one.
bool openSection(SectionCursor& cursor, const char* name, std::string& problem);
// The section just read must end here (version 3).
bool closeSection(SectionCursor& cursor, const char* name, std::string& problem);
// Nothing may follow the last section.
bool finishSections(const SectionCursor& cursor, std::string& problem);

// "its FIELD is VALUE, which no run makes" into `problem`; returns false.
bool refuseField(std::string& problem, const std::string& field, double value);

// Replaces `path` whole with a version-3 file of `sections`.
bool writeCheckpointFile(const std::string& path, const std::string& scenario,
                         const std::vector<CheckpointSection>& sections, std::string& error);

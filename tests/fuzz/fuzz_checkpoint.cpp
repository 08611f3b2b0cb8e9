// The checkpoint reader of `tissue-run crypt --resume FILE`. The first
// input byte picks how the rest is used: as the whole file (so the header
// checks see any bytes), or as the payload under a header made to fit it
// (its size and CRC-32 right; odd: the current version, even: version 1),
// so the fuzzer reaches the payload's own checks past the checksum. Checked against io/CryptCheckpoint.h: a
// refused file says why in one line; an accepted one, encoded again, decodes
// to a checkpoint that encodes to the very same bytes. The bytes are also
// read back as a real file, header first (io/BoundedRead.h): the file
// reader takes and refuses exactly what the decoder does, with the same
// message, except that it refuses at once a payload beyond its cap.
//
// The mutator knows the format: an input that decodes has one of its
// numbers set to a value a crafted file would use (NaN, infinities, huge,
// tiny, negative) and is encoded again, checksum and all, so the decoder's
// range checks meet such values behind a valid CRC (the clock, its end and
// the scenario's end also all at once, to one value). An accepted
// checkpoint must hold only numbers a run can make.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "io/BoundedRead.h"
#include "io/Crc32.h"
#include "scenarios/crypt/CryptCheckpoint.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void putLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; k++)
        out += (char)(value >> (8 * k));
}

// The 24-byte header of the format's `version` for `payload`, then the
// payload.
std::string withHeader(const std::string& payload, uint32_t version)
{
    std::string file = "TISSUECP";
    putLittleEndian(file, version, 4);
    putLittleEndian(file, payload.size(), 8);
    putLittleEndian(file, crc32(payload.data(), payload.size()), 4);
    return file + payload;
}

// The file an input stands for: by its first byte, the rest as it is or
// under a header made to fit.
std::string asFile(uint8_t mode, const std::string& rest)
{
    if (mode % 8 == 0)
        return rest;
    return withHeader(rest, mode % 2 ? checkpointFormatVersion : oldestCheckpointVersion);
}

// The payload size a header declares, or 0.
uint64_t declaredPayload(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "TISSUECP") != 0)
        return 0;
    uint64_t size = 0;
    for (int k = 0; k < 8; k++)
        size |= (uint64_t)(unsigned char)bytes[12 + k] << (8 * k);
    return size;
}

const float strangeFloats[] = {NAN,           INFINITY, -INFINITY, 1e30f,  -1e30f, 0.0f, -0.0f,       1e-30f, -1.0f,
                               2147483648.0f, FLT_MAX,  1.4e-45f,  100.0f, 0.5f,   1e9f, 16777216.0f, 1e-20f};
const int64_t strangeIntegers[] = {0, -1, 1, 100, -128, 127, 255, 2147483647, -2147483647 - 1, 1ll << 40};

// One number of a decoded checkpoint, set to a strange value by `pick`.
void setStrangeNumber(CryptCheckpoint& c, std::mt19937& pick)
{
    float f = strangeFloats[pick() % std::size(strangeFloats)];
    int64_t i = strangeIntegers[pick() % std::size(strangeIntegers)];
    ParameterList parameters = listParameters(c.parameters);
    const std::vector<std::function<void()>> changes = {
        [&] { c.t = f; },
        [&] { c.dt = f; },
        [&] { c.endTime = f; },
        [&] { c.checkpointEvery = f; },
        [&] { c.step = i; },
        [&] { c.increment = (int32_t)i; },
        [&] { c.dimensions = (int32_t)i; },
        [&] { c.knockouts[pick() % knockoutSwitchCount] = (int8_t)i; },
        [&] { c.phaseTimes[pick() % 5] = i; },
        [&] {
            const Parameter& p = parameters[pick() % parameters.size()];
            if (float* const* field = std::get_if<float*>(&p.field))
                **field = f;
            else if (int* const* whole = std::get_if<int*>(&p.field))
                **whole = (int)i;
        },
        [&] {
            if (c.cells.empty())
                return;
            Agent& a = c.cells[pick() % c.cells.size()];
            float* fields[] = {&a.radius, &a.velocity[pick() % 3], &a.acceleration[pick() % 3], &a.pressure};
            *fields[pick() % std::size(fields)] = f;
        },
        [&] {
            if (!c.profiles.dayTotals.empty())
                c.profiles.dayTotals[pick() % c.profiles.dayTotals.size()] = (int)i;
        },
        [&] { c.record.seed = i; },
        [&] { c.record.endTime = f; },
        [&] { c.record.replicates = (int32_t)i; },
        [&] {
            c.record.resumes.push_back({i, f});
        },
        // The clock, its end and the scenario's end moved together, so that
        // a time at which no step moves the clock gets past the other checks.
        [&] { c.t = c.endTime = c.record.endTime = c.parameters.endTime = f; },
        [&] { c.parameters.hoursPerDay = f; },
        [&] {
            if (!c.replay.empty())
                c.replay[pick() % c.replay.size()].time = f;
        },
    };
    changes[pick() % changes.size()]();
}

}   // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::mt19937 pick(seed);
    if (size > 1 && pick() % 2 == 0) {
        std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
        std::string bytes = asFile(data[0], rest);
        CryptCheckpoint checkpoint;
        std::string error;
        if (decodeCheckpoint(bytes, checkpoint, error)) {
            setStrangeNumber(checkpoint, pick);
            // Written back as a payload under a header made to fit.
            std::string payload = encodeCheckpoint(checkpoint).substr(24);
            if (payload.size() + 1 <= maxSize) {
                data[0] = 1;
                std::memcpy(data + 1, payload.data(), payload.size());
                return payload.size() + 1;
            }
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes = asFile(data[0], rest);

    CryptCheckpoint checkpoint;
    std::string error;
    bool decoded = decodeCheckpoint(bytes, checkpoint, error);
    writeWholeFile("input.bin", bytes);
    CryptCheckpoint fromFile;
    std::string fileError;
    bool read = readCheckpointFile("input.bin", fromFile, fileError);
    require(read == decoded, "the file reader takes what the decoder takes", fileError + " / " + error);
    if (declaredPayload(bytes) <= checkpointPayloadLimit)
        require(fileError == error, "the file reader says what the decoder says", fileError + " / " + error);
    if (!decoded) {
        require(!error.empty() && error.find('\n') == std::string::npos, "a refused file says why in one line", error);
        require(!fileError.empty() && fileError.find('\n') == std::string::npos, "a refused file says why in one line",
                fileError);
        return 0;
    }
    // Only numbers a run can make: the clock runs forward to an end within
    // the scenario's, the list grows by a sane amount, the switches and the
    // parameters are in their ranges.
    std::string key, problem;
    require(std::isfinite(checkpoint.t) && checkpoint.t >= 0 && checkpoint.t <= checkpoint.endTime &&
                checkpoint.endTime <= checkpoint.parameters.endTime,
            "an accepted checkpoint's clock lies within its run");
    require(std::isfinite(checkpoint.dt) && checkpoint.dt > 0, "an accepted checkpoint's step is a length");
    require(checkpoint.checkpointEvery == 0 ||
                (checkpoint.checkpointEvery >= shortestCheckpointInterval && std::isfinite(checkpoint.checkpointEvery)),
            "an accepted checkpoint's interval is one the command line allows");
    require(checkpoint.increment >= 1 && checkpoint.increment <= 65536, "an accepted list grows by a sane amount");
    for (int8_t v : checkpoint.knockouts)
        require(v >= -1 && v <= 1, "an accepted switch is -1, 0 or 1");
    require(checkParameters(checkpoint.parameters, key, problem), "accepted parameters are in range", key);
    require(checkpoint.t + checkpoint.parameters.longestStep > checkpoint.t, "an accepted clock moves at each step");
    require(countDayMarks(checkpoint.parameters, checkpoint.parameters.endTime) <= mostDayMarks,
            "an accepted run writes a sane number of day marks");
    require(checkpoint.dimensions == 3, "an accepted crypt has three dimensions");
    require(checkpoint.record.replicates >= 0 && checkpoint.record.replicates <= largestReplicateCount,
            "an accepted record counts replicates the command line allows");
    for (const ResumePoint& point : checkpoint.record.resumes)
        require(point.step <= checkpoint.step && point.time <= checkpoint.t, "an accepted run was resumed before now");
    for (const Agent& a : checkpoint.cells)
        require(std::isfinite(a.radius) && a.radius > 0 && std::isfinite(a.velocity[0]) &&
                    std::isfinite(a.velocity[1]) && std::isfinite(a.velocity[2]),
                "an accepted cell has a size and a finite motion");
    std::string encoded = encodeCheckpoint(checkpoint);
    CryptCheckpoint again;
    require(decodeCheckpoint(encoded, again, error), "an encoded checkpoint decodes", error);
    require(encodeCheckpoint(again) == encoded, "decoding and encoding again changes nothing");
    return 0;
}

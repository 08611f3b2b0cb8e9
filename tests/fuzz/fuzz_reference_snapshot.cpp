// The comparison mode's reader of the four reference snapshots
// "snapshot_t0.dat" .. "snapshot_t3.dat", fed real files in a private
// folder. The input holds the grid's row count and, for each file, whether
// it exists and its bytes. Checked against scenarios/crypt/CryptProfiles.h: a
// failure names the file in one line and leaves the reference cleared; a
// missing or empty file, a line longer than 1023 characters, a NUL byte or
// a file cut inside its last line (no final line feed) always fails; a
// success gives finite means and deviations that are never negative.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "scenarios/crypt/CryptProfiles.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool holdsLongLine(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (length > 1023)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    int rows = input.ConsumeIntegralInRange(1, 40);
    bool mustFail = false;
    for (int i = 0; i < referenceSnapshotCount; i++) {
        std::string name = snapshotFileName(i);
        bool present = input.ConsumeBool();
        std::string content = input.ConsumeRandomLengthString(1 << 14);
        std::remove(name.c_str());
        if (present)
            writeWholeFile(name.c_str(), content);
        // The first file that fails ends the load; those before it are read.
        mustFail = mustFail || !present || content.empty() || holdsLongLine(content) ||
                   content.find('\0') != std::string::npos || content.back() != '\n';
    }

    CryptProfiles profiles;
    clearProfiles(profiles, rows);
    // Left from an earlier load: a failure must not keep it.
    profiles.referenceMean.assign(profiles.referenceMean.size(), 0.5f);
    profiles.referenceDeviation.assign(profiles.referenceDeviation.size(), 0.25f);
    std::string error;
    bool loaded = loadReferenceProfile(profiles, "", error);

    require((size_t)rows * cellTypeCount == profiles.referenceMean.size() &&
                profiles.referenceMean.size() == profiles.referenceDeviation.size(),
            "the reference keeps the grid's size");
    if (!loaded) {
        require(error.find("\"snapshot_t") != std::string::npos, "the error names the file", error);
        require(error.find('\n') == std::string::npos, "the error is one line", error);
        for (size_t e = 0; e < profiles.referenceMean.size(); e++)
            require(profiles.referenceMean[e] == 0.0f && profiles.referenceDeviation[e] == 0.0f,
                    "a failed load leaves the reference cleared");
        return 0;
    }
    require(!mustFail, "a missing or empty file, an over-long line, a NUL byte or a cut line is refused");
    for (float mean : profiles.referenceMean)
        require(std::isfinite(mean), "a mean is finite");
    for (float deviation : profiles.referenceDeviation)
        require(!(deviation < 0.0f), "a deviation is never negative");
    return 0;
}

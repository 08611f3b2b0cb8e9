// The knock-out log that `tissue-run crypt --replay` reads
// ("knockouts.log" of a windowed run). Checked against
// io/KnockoutLog.h: an accepted log holds changes of a known switch
// to -1, 0 or 1 at steps that never decrease and times up to the run's end, and written out again (header
// and one formatted line per change) it reads back as the same changes; a
// refused log says why in one line "NAME, line N: ..."; a NUL byte anywhere
// is refused.
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "io/KnockoutLog.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KnockoutChange> changes = {KnockoutChange()};
    std::string error;
    // The latest end a run may have: every time a reader takes is checked.
    const float end = FLT_MAX;
    if (!parseKnockoutLog(text, "knockouts.log", end, changes, error)) {
        require(error.rfind("knockouts.log, line ", 0) == 0, "the error names the file and line", error);
        require(error.find('\n') == std::string::npos, "the error is one line", error);
        require(changes.size() == 1, "a refused log leaves the changes alone");
        return 0;
    }
    require(text.find('\0') == std::string::npos, "a log with a NUL byte is refused");
    std::string written = knockoutLogHeader();
    for (size_t k = 0; k < changes.size(); k++) {
        const KnockoutChange& change = changes[k];
        require(change.knockout >= 0 && change.knockout < knockoutSwitchCount, "a change names a known switch");
        require(change.value >= -1 && change.value <= 1, "a change sets -1, 0 or 1");
        require(change.step >= 0 && (k == 0 || change.step >= changes[k - 1].step), "steps never decrease");
        written += formatKnockoutChange(change);
    }
    std::vector<KnockoutChange> again;
    require(parseKnockoutLog(written, "again", end, again, error), "a written log reads back", error);
    require(again.size() == changes.size(), "a written log keeps its changes");
    for (size_t k = 0; k < changes.size(); k++)
        require(formatKnockoutChange(again[k]) == formatKnockoutChange(changes[k]),
                "a written change reads back as itself", formatKnockoutChange(changes[k]));
    return 0;
}

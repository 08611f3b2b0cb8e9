// The parameter file that `tissue-run --params`, tissue-sweep and Python
// read (io/ParameterFile.h), with the crypt's parameters. The first input
// byte picks how the rest is used: as the whole file, or repeated to some
// 200 kB, so that a short input stands for the long keys and deep tables
// ("a.a.a..." of tens of thousands of parts) a file under the cap can
// hold. Checked: a refused file says why in one line that names the file;
// an accepted one, written out again, reads back to the same values, and
// its values lie in their ranges.
#include <cstdint>
#include <string>

#include "io/ParameterFile.h"
#include "scenarios/crypt/CryptParameters.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 && !text.empty()) {
        std::string piece = text;
        while (text.size() < 200000)
            text += piece;
    }
    CryptParameters read;
    ParameterList list = listParameters(read);
    std::string error;
    if (!readParameterText(text, "params.toml", list, error)) {
        require(error.rfind("params.toml:", 0) == 0, "the error names the file", error);
        require(error.find('\n') == std::string::npos, "the error is one line", error);
        return 0;
    }
    std::string key, problem;
    require(checkParameterRanges(list, key, problem), "an accepted value lies in its range", key + ": " + problem);
    CryptParameters again;
    ParameterList back = listParameters(again);
    require(readParameterText(formatParameterFile(list, "again"), "again", back, error), "a written file reads back",
            error);
    require(firstDifferingParameter(list, back).empty(), "a written file gives the same values",
            firstDifferingParameter(list, back));
    return 0;
}

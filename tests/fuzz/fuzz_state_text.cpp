// init(): a state row given as text ("0 116 93 155 ...") read into n
// doubles. Checked: it writes exactly n entries (guards on both sides stay
// untouched), every entry is a float widened to double, asking for fewer
// entries gives a prefix of asking for more, and reading stops for good at
// the end of the text or at a token that is not a number.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "intracellular/StateText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const double guard = -12345.678;
const int most = 48;

bool sameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads n entries into a buffer with one guard entry before and after.
std::vector<double> readEntries(int n, const std::string& text)
{
    int entries = n > 0 ? n : 0;
    std::vector<double> buffer((size_t)entries + 2, guard);
    init(buffer.data() + 1, n, text.c_str());
    require(sameNumber(buffer.front(), guard) && sameNumber(buffer.back(), guard), "init writes only n entries", text);
    return std::vector<double>(buffer.begin() + 1, buffer.end() - 1);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte asks for -4 .. most entries; the rest is the text.
    int n = (int)(data[0] % (most + 5)) - 4;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();

    std::vector<double> values = readEntries(n, text);
    for (double value : values)
        require(std::isnan(value) || value == (double)(float)value, "each entry is a float", text);

    // A shorter read is a prefix of the longer one: no entry depends on how
    // many come after it.
    std::vector<double> longer = readEntries(most + 8, text);
    for (size_t k = 0; k < values.size(); k++)
        require(sameNumber(values[k], longer[k]), "a shorter read is a prefix of a longer one", text);

    // Blanks after the text change nothing, and neither does a token that
    // is not a number: reading stops there, and a number after it is never
    // read.
    std::vector<double> padded = readEntries(most + 8, text + "   \n");
    std::vector<double> stopped = readEntries(most + 8, text + " x 7");
    for (size_t k = 0; k < longer.size(); k++) {
        require(sameNumber(padded[k], longer[k]), "trailing blanks change nothing", text);
        require(sameNumber(stopped[k], longer[k]), "reading stops at a token that is not a number", text);
    }
    return 0;
}

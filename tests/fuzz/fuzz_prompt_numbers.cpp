// The console prompts' number parsing: one typed line in, the leading
// number out. Checked against the promises of intracellular/ConsolePrompts.h: the
// int is the leading decimal integer clamped to the int range (computed
// here digit by digit), the float is always finite, hexadecimal and words
// give 0, and leading blanks and the sign behave as written.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "intracellular/ConsolePrompts.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

size_t skipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace((unsigned char)text[at]))
        at++;
    return at;
}

// The leading integer by hand: saturating once it passes the int range.
int expectedLeadingInt(const std::string& text)
{
    size_t at = skipBlanks(text, 0);
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        at++;
    if (at >= text.size() || !std::isdigit((unsigned char)text[at]))
        return 0;
    int64_t magnitude = 0;
    for (; at < text.size() && std::isdigit((unsigned char)text[at]); at++)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), (int64_t)1 << 40);
    int64_t value = negative ? -magnitude : magnitude;
    return (int)std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value));
}

bool startsWithNumber(const std::string& text)
{
    size_t at = skipBlanks(text, 0);
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        at++;
    if (at < text.size() && std::isdigit((unsigned char)text[at]))
        return true;
    return at + 1 < text.size() && text[at] == '.' && std::isdigit((unsigned char)text[at + 1]);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A C string, as getline hands it over: the parsers see up to a NUL.
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();

    int integer = parseLeadingInt(line.c_str());
    require(integer == expectedLeadingInt(line), "parseLeadingInt reads the leading integer, clamped", line);

    float number = parseLeadingFloat(line.c_str());
    require(std::isfinite(number), "parseLeadingFloat is finite", line);
    if (!startsWithNumber(line))
        require(number == 0.0f, "a line without a leading number reads as 0", line);

    // Leading blanks change nothing; a minus sign in front of an unsigned
    // number negates it exactly (rounding and clamping are symmetric).
    require(parseLeadingInt((" \t" + line).c_str()) == integer, "blanks before an int are skipped", line);
    float blanked = parseLeadingFloat(("\n " + line).c_str());
    require(blanked == number, "blanks before a float are skipped", line);
    size_t start = skipBlanks(line, 0);
    if (start < line.size() && line[start] != '-' && line[start] != '+') {
        std::string negated = "-" + line.substr(start);
        require(parseLeadingFloat(negated.c_str()) == -number, "a minus sign negates the float", line);
        long expected = -(long)integer;
        if (expected < INT_MIN)
            expected = INT_MIN;
        // +INT_MAX negated is INT_MIN + 1; a clamped INT_MAX may stand for
        // a larger number, whose negation clamps to INT_MIN.
        if (integer == INT_MAX)
            require(parseLeadingInt(negated.c_str()) <= -INT_MAX, "a minus sign negates the int", line);
        else
            require(parseLeadingInt(negated.c_str()) == expected, "a minus sign negates the int", line);
    }
    return 0;
}

/*
 * Asks for a parameter on standard error, reads one line from standard input and turns its start
 * into a number. The prompting functions own the line buffer and pass the text to the parsers,
 * which check the first characters themselves before the C library converts the rest.
 */
#include "intracellular/ConsolePrompts.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const char* skipBlanks(const char* text)
{
    // The cast keeps characters above 127 from reaching isspace as negative values, for which it
    // is undefined.
    while (std::isspace((unsigned char)*text))
        text++;
    return text;
}

// Reads one line of any length into a growing buffer. Returns null at the
// end of input (nothing read); the caller frees the buffer either way.
const char* readLine(char*& buffer, size_t& capacity)
{
    // getline may reallocate the buffer, so it has to come from malloc, and both arguments are
    // references so that the caller frees the final pointer.
    capacity = 512;
    buffer = static_cast<char*>(std::malloc(capacity));
    if (getline(&buffer, &capacity, stdin) < 0)
        return nullptr;
    return buffer;
}

}   // namespace

int parseLeadingInt(const char* line)
{
    const char* text = skipBlanks(line);
    // Steps over at most one sign, so "+-5" finds no digit and gives 0.
    const char* digits = text + (*text == '+' || *text == '-');
    if (!std::isdigit((unsigned char)*digits))
        return 0;
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

float parseLeadingFloat(const char* line)
{
    const char* text = skipBlanks(line);
    const char* mantissa = text + (*text == '+' || *text == '-');
    // Demanding a digit, or a point followed by one, keeps "inf" and "nan" from strtod, which
    // would accept them.
    bool startsWithDigit = std::isdigit((unsigned char)mantissa[0]) ||
                           (mantissa[0] == '.' && std::isdigit((unsigned char)mantissa[1]));
    if (!startsWithDigit)
        return 0.0f;
    // strtod would read "0x1p3" as 8; as a decimal number it is the 0.
    if (mantissa[0] == '0' && (mantissa[1] == 'x' || mantissa[1] == 'X'))
        return 0.0f;
    double value = std::strtod(text, nullptr);
    // Clamping comes before narrowing: "1e39" fits a double but not a float, and gives FLT_MAX.
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return (float)value;
}

void readIntParameter(const char* name, int& value)
{
    std::fprintf(stderr, "%s? [%i] : ", name, value);
    char* buffer = nullptr;
    size_t capacity = 0;
    const char* line = readLine(buffer, capacity);
    // getline keeps the newline, so an empty line starts with it; a line of blanks alone does not,
    // and sets the value to 0.
    if (line && line[0] != '\n')
        value = parseLeadingInt(line);
    std::free(buffer);
}

void readFloatParameter(const char* name, float& value)
{
    std::fprintf(stderr, "%s? [%f] : ", name, value);
    char* buffer = nullptr;
    size_t capacity = 0;
    const char* line = readLine(buffer, capacity);
    if (line && line[0] != '\n')
        value = parseLeadingFloat(line);
    std::free(buffer);
}

// tissue-run's option parsing: any argv after the command word, through
// parseCommandLine with the crypt's options and then the ranged readers of
// the numbers. Checked against tools/common/CommandLine.h: only known
// options are kept, flags hold no value, an error names what is wrong in one
// line, a ranged value read is finite and inside its range, a failed read
// leaves the value alone, and strict numbers read back as themselves.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/common/CommandLine.h"

namespace {

// Turns the fuzz bytes into words, puts them behind a fixed program name and command word, and
// parses the resulting argv with the table below. A refused line ends the run once its error text
// is checked. An accepted one goes through the ranged readers and then the strict number parsers,
// which get both the stored option values and the raw words. The parser and the two lookups that
// judge its result share this one table, so both sides follow the same list.
const std::vector<OptionSpec> cryptOptions = {
    {"out", true},    {"tpwnt", true}, {"tpnotch", true},  {"tdwnt", true}, {"compare", false},
    {"quiet", false}, {"help", false}, {"version", false}, {"hours", true},
};

bool isKnown(const std::string& name)
{
    for (const OptionSpec& option : cryptOptions)
        if (option.name == name)
            return true;
    return false;
}

// An unknown name also gives false, so the answer means "flag" only for a name that isKnown has
// already accepted.
bool takesValue(const std::string& name)
{
    for (const OptionSpec& option : cryptOptions)
        if (option.name == name)
            return option.takesValue;
    return false;
}

// An error may quote the word it complains about, so a line feed in the input can turn up in the
// message. The one-line checks are waived when this returns true.
bool anyHoldsNewline(const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (word.find('\n') != std::string::npos)
            return true;
    return false;
}

void checkNumberOption(const CommandLine& line, const std::string& name, double low, double high, bool newlineGiven)
{
    // Exactly representable in binary, so == can tell whether the reader wrote to the value. It
    // also lies outside the hours range of 0.001 to 300, so a success that never stored a number
    // there fails the range check.
    const double untouched = -7.25;
    double value = untouched;
    std::string error;
    if (numberOption(line, name, low, high, value, error)) {
        require(error.empty(), "a read that succeeds sets no error", name);
        // Success covers two cases: the option was given and read, or it was absent and there was
        // nothing to read.
        if (line.has(name))
            require(std::isfinite(value) && value >= low && value <= high, "a number read lies in its range",
                    line.value(name));
        else
            require(value == untouched, "an absent option leaves the value alone", name);
    } else {
        require(line.has(name), "only a given option can fail", name);
        require(value == untouched, "a failed read leaves the value alone", line.value(name));
        require(error.find("'--" + name + "'") != std::string::npos, "the error names the option", error);
        require(newlineGiven || error.find('\n') == std::string::npos, "the error is one line", error);
    }
}

void checkIntegerOption(const CommandLine& line, const std::string& name, long low, long high, bool newlineGiven)
{
    // Below the range of 1 to 1024 used here, so a success that stored nothing for a given option
    // is caught too.
    const long untouched = -77;
    long value = untouched;
    std::string error;
    if (integerOption(line, name, low, high, value, error)) {
        if (line.has(name))
            require(value >= low && value <= high, "a whole number read lies in its range", line.value(name));
        else
            require(value == untouched, "an absent option leaves the value alone", name);
    } else {
        require(line.has(name) && value == untouched, "a failed read leaves the value alone", name);
        require(error.find("'--" + name + "'") != std::string::npos, "the error names the option", error);
        require(newlineGiven || error.find('\n') == std::string::npos, "the error is one line", error);
    }
}

void checkStrictNumbers(const std::string& text)
{
    // Left unset on purpose of the order below: it is read only after parseNumber returns true.
    double number;
    if (parseNumber(text, number)) {
        require(std::isfinite(number), "a strict number is finite", text);
        require(text.find_first_of("xX") == std::string::npos, "a strict number is decimal, never hexadecimal", text);
        char shortest[64];
        // Seventeen significant digits are enough to bring any double back exactly: 0.1 prints as
        // 0.10000000000000001 and parses to the same bits. The longest results stay near 24
        // characters, well inside the buffer.
        std::snprintf(shortest, sizeof shortest, "%.17g", number);
        double again;
        require(parseNumber(shortest, again) && again == number, "a strict number reads back as itself", text);
    }
    long integer;
    if (parseInteger(text, integer)) {
        long again;
        require(parseInteger(std::to_string(integer), again) && again == integer,
                "a strict whole number reads back as itself", text);
        // Whole numbers must be a subset of the strict numbers, so text accepted by parseInteger
        // may not be refused by parseNumber.
        double asNumber;
        require(parseNumber(text, asNumber), "a strict whole number is a strict number", text);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words = splitWords(data, size, 24);
    std::vector<std::string> arguments = {"tissue-run", "crypt"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv = makeArgv(arguments);
    int argc = (int)arguments.size();
    bool newlineGiven = anyHoldsNewline(words);

    CommandLine line;
    std::string error;
    // The 2 is the index of the first fuzzed word, past "tissue-run" and "crypt".
    if (!parseCommandLine(argc, argv.data(), 2, cryptOptions, line, error)) {
        require(!error.empty(), "a refused command line says why");
        require(newlineGiven || error.find('\n') == std::string::npos, "the error is one line", error);
        return 0;
    }
    require(error.empty(), "an accepted command line sets no error", error);
    // A word may serve as the value of an option, so the sum can be lower than the word count but
    // not higher.
    require(line.order.size() + line.positional.size() <= words.size(), "each word is at most one entry");
    for (const std::string& name : line.order)
        require(line.has(name), "every option given is kept", name);
    for (const auto& entry : line.values) {
        require(isKnown(entry.first), "only known options are kept", entry.first);
        require(takesValue(entry.first) || entry.second.empty(), "a flag holds no value", entry.first);
    }

    // The limits are those of a finite float: 1e300 is a fine double but must not be accepted
    // here.
    checkNumberOption(line, "tpwnt", -FLT_MAX, FLT_MAX, newlineGiven);
    checkNumberOption(line, "hours", 0.001, 300, newlineGiven);
    checkIntegerOption(line, "tpnotch", 1, 1024, newlineGiven);
    for (const auto& entry : line.values)
        checkStrictNumbers(entry.second);
    // The raw words include text that no option took as its value. They get here only when the
    // whole command line was accepted.
    for (const std::string& word : words)
        checkStrictNumbers(word);
    return 0;
}

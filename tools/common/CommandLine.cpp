/*
 * Sorts command line words into options and positional words by a table of `OptionSpec`, and turns
 * option values into range-checked numbers. `parseCommandLine` fills a `CommandLine`, from which
 * `numberOption` and `integerOption` later read through `rangedOption`. `argumentsWithout` walks
 * the raw `argv` again by the same rules for values, to rebuild the list less some options. The
 * parsing functions report bad input by returning false, and those that take an `error` put the
 * message there.
 */
#include "tools/common/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Stops at the first bad word; `out` then still holds what was read before it.
bool parseCommandLine(int argc, char** argv, int first, const std::vector<OptionSpec>& specs, CommandLine& out,
                      std::string& error)
{
    bool optionsEnded = false;
    for (int k = first; k < argc; k++) {
        std::string word = argv[k];
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            // A negative number as a positional word is refused here as an option, so "-5" has to
            // follow "--". A lone "-" is positional.
            if (word.size() > 1 && word[0] == '-' && !optionsEnded && word != "-") {
                error = "unknown option '" + word + "'";
                return false;
            }
            out.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word.substr(2), value;
        bool inlineValue = false;
        // Only the first '=' splits: "--a=b=c" gives the name "a" and the value "b=c", and "--a="
        // gives an empty value that still counts as given.
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        const OptionSpec* known = nullptr;
        for (const OptionSpec& s : specs)
            if (s.name == name)
                known = &s;
        if (!known) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        if (known->takesValue && !inlineValue) {
            if (k + 1 >= argc) {
                error = "option '--" + name + "' needs a value";
                return false;
            }
            // The next word is taken whatever it looks like, so "--low -3" works, and a "--" here
            // is a value and does not end the options.
            value = argv[++k];
        } else if (!known->takesValue && inlineValue) {
            error = "option '--" + name + "' takes no value";
            return false;
        }
        // For a repeated option the last value wins here, while `order` and `given` keep each
        // occurrence.
        out.values[name] = value;
        out.order.push_back(name);
        out.given.push_back({name, value});
    }
    return true;
}

bool parseNumber(const std::string& text, double& value)
{
    // strtod also reads hexadecimal floats ("0x1p3"), which no one means
    // by a threshold or a number of hours; no decimal number holds an x.
    if (text.empty() || std::isspace((unsigned char)text[0]) || text.find_first_of("xX") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // `*end` refuses trailing text such as "3h", and `isfinite` refuses "inf" and "nan", which
    // strtod accepts. `value` changes only on success.
    if (errno == ERANGE || *end != '\0' || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool parseInteger(const std::string& text, long& value)
{
    // Empty text needs its own test: strtol would return 0 with `*end` at the terminator, which
    // passes the check below.
    if (text.empty() || std::isspace((unsigned char)text[0]))
        return false;
    errno = 0;
    char* end = nullptr;
    // Base 10 is fixed, so "010" reads as 10, and "0x10" stops at the x and is refused.
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// Reads option `name` through `parse` into `value` when it is given,
// checking the range [low, high]; `kind` says what the option needs.
template <class T, class Parse>
static bool rangedOption(const CommandLine& line, const std::string& name, T low, T high, T& value, std::string& error,
                         Parse parse, const char* kind)
{
    // An absent option is a success that leaves `value` alone, so the caller's default stands.
    if (!line.has(name))
        return true;
    T parsed;
    if (!parse(line.value(name), parsed)) {
        error = "option '--" + name + "' needs " + kind + ", not '" + line.value(name) + "'";
        return false;
    }
    if (parsed < low || parsed > high) {
        std::ostringstream range;
        range << "option '--" << name << "' must lie between " << low << " and " << high;
        error = range.str();
        return false;
    }
    value = parsed;
    return true;
}

bool numberOption(const CommandLine& line, const std::string& name, double low, double high, double& value,
                  std::string& error)
{
    return rangedOption(line, name, low, high, value, error, parseNumber, "a number");
}

bool integerOption(const CommandLine& line, const std::string& name, long low, long high, long& value,
                   std::string& error)
{
    return rangedOption(line, name, low, high, value, error, parseInteger, "a whole number");
}

// Uses the first line of `usage` only: "usage: tool run [--fast] FILE" gives "see 'tool run
// --help'".
std::string formatHelpHint(const char* usage)
{
    std::istringstream words(std::string(usage).substr(0, std::string(usage).find('\n')));
    std::string word, command;
    words >> word;   // "usage:"
    // The program and its command, up to the first option or placeholder.
    while (words >> word && word[0] != '-' && word[0] != '[' &&
           std::none_of(word.begin(), word.end(), [](unsigned char c) { return std::isupper(c); }))
        command += (command.empty() ? "" : " ") + word;
    return "see '" + command + " --help'";
}

std::vector<std::string> argumentsWithout(int argc, char** argv, int first, const std::vector<OptionSpec>& specs,
                                          const std::function<bool(const std::string&)>& dropped)
{
    std::vector<std::string> kept;
    for (int k = first; k < argc; k++) {
        std::string word = argv[k];
        if (word == "--") {
            // From "--" on, words are copied unseen, the "--" included, so they stay positional
            // when parsed again.
            kept.insert(kept.end(), argv + k, argv + argc);
            break;
        }
        if (word.compare(0, 2, "--") != 0) {
            kept.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        bool inlineValue = name.find('=') != std::string::npos;
        name = name.substr(0, name.find('='));
        bool takesValue = false;
        for (const OptionSpec& option : specs)
            if (option.name == name)
                takesValue = option.takesValue;
        bool drop = dropped(name);
        if (!drop)
            kept.push_back(word);
        // A separate value shares the fate of its option: were "--jobs" dropped from "--jobs 4"
        // without this, the 4 would remain as a positional word.
        if (takesValue && !inlineValue && k + 1 < argc) {
            k++;
            if (!drop)
                kept.push_back(argv[k]);
        }
    }
    return kept;
}

#pragma once
// Option parsing for tissue-run's commands: "--name value", "--name=value"
// and flags. Errors are one line naming the option; the caller prints it
// with a line that points to the usage and exits with status 2 before
// anything is written.
#include <functional>
#include <map>
#include <string>
#include <vector>

struct OptionSpec {
    std::string name;   // without the leading "--"
    bool takesValue;
};

struct CommandLine {
    std::map<std::string, std::string> values;                // options given, last one wins
    std::vector<std::string> order;                           // option names in the order given
    std::vector<std::pair<std::string, std::string>> given;   // every option with its value, in order
    std::vector<std::string> positional;

    bool has(const std::string& name) const { return values.count(name) > 0; }
    const std::string& value(const std::string& name) const { return values.at(name); }
    // Every value of an option that may be given more than once, in order.
    std::vector<std::string> all(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const auto& [option, value] : given)
            if (option == name)
                out.push_back(value);
        return out;
    }
};

// Parses argv[first..argc). Returns false with `error` set on an unknown
// option, a missing value or a value given to a flag.
bool parseCommandLine(int argc, char** argv, int first, const std::vector<OptionSpec>& specs, CommandLine& out,
                      std::string& error);

// argv[first..argc) without the options `dropped` names (their values
// included); `specs` are all the command's options, which tell an option's
// value from an option. Everything after "--" is kept as it stands.
std::vector<std::string> argumentsWithout(int argc, char** argv, int first, const std::vector<OptionSpec>& specs,
                                          const std::function<bool(const std::string&)>& dropped);

// Strict number parsing: the whole text must be one finite number, in
// decimal (no hexadecimal float).
bool parseNumber(const std::string& text, double& value);
bool parseInteger(const std::string& text, long& value);

// Reads option `name` as a number into `value` (left alone when absent).
// Returns false with `error` naming the option when the text is malformed
// or outside [low, high].
bool numberOption(const CommandLine& line, const std::string& name, double low, double high, double& value,
                  std::string& error);
bool integerOption(const CommandLine& line, const std::string& name, long low, long high, long& value,
                   std::string& error);

// "see 'tissue-run crypt --help'": the line after a refused command line,
// for the command that `usage` is the text of (its first line names it:
// "usage: tissue-run crypt [--out DIR] …").
std::string formatHelpHint(const char* usage);

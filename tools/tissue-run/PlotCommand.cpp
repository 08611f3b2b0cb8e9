// tissue-run plot: a crypt profile file as a PNG chart.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scenarios/crypt/CryptStep.h"
#include "tools/common/CommandLine.h"
#include "tools/tissue-run/Commands.h"
#include "tools/plot/PlotLibrary.h"

static const char* plotUsage =
    "usage: tissue-run plot FILE [-o PNG] [--block N]\n"
    "  draws a crypt profile file (\"profiles_avg.dat\", or one block of \"profiles.dat\") as the\n"
    "  fraction of each cell type along the crypt axis\n"
    "  -o, --output PNG   the picture to write (default: FILE with .png for its ending)\n"
    "  --block N          block N of the file, 1 the first (default: the last)\n"
    "  --help             show this text\n";

// FILE without its ending (after the last dot of the name), plus ".png".
static std::string defaultPicturePath(const std::string& file)
{
    size_t slash = file.find_last_of('/');
    size_t dot = file.find_last_of('.');
    bool hasEnding = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasEnding ? file.substr(0, dot) : file) + ".png";
}

int runPlotCommand(int argc, char** argv)
{
    // "-o PNG" is the short form of "--output PNG".
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> arguments;
    for (std::string& word : words) {
        if (word == "-o")
            word = "--output";
        arguments.push_back(&word[0]);
    }
    const std::vector<OptionSpec> specs = {{"output", true}, {"block", true}, {"help", false}};
    CommandLine line;
    std::string error;
    if (!parseCommandLine((int)arguments.size(), arguments.data(), 2, specs, line, error))
        return commandLineError(plotUsage, error);
    if (line.has("help")) {
        std::fputs(plotUsage, stdout);
        return 0;
    }
    if (line.positional.empty())
        return commandLineError(plotUsage, "no profile file given");
    if (line.positional.size() > 1)
        return commandLineError(plotUsage, "unexpected argument '" + line.positional[1] + "'");
    long block = 0;
    if (!integerOption(line, "block", 1, 1000000000, block, error))
        return commandLineError(plotUsage, error);
    const std::string& file = line.positional[0];
    std::string picture = line.has("output") ? line.value("output") : defaultPicturePath(file);
    if (picture.empty())
        return commandLineError(plotUsage, "option '--output' needs a file name");

    if (!plotProfileFile(file, block, picture, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool plotAveragedProfile()
{
    std::string error;
    if (plotProfileFile("profiles_avg.dat", 0, "profiles_avg.png", error))
        return true;
    std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
    return false;
}

float firstAveragedProfileTime()
{
    const CryptParameters defaults;
    return std::ceil(defaults.dayMarksStart / defaults.hoursPerDay) * defaults.hoursPerDay;
}

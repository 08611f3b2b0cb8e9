// tissue-run plot: a crypt profile file as a PNG chart.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io/ProgramGuard.h"
#include "scenarios/crypt/CryptStep.h"
#include "tools/common/CommandLine.h"
#include "tools/tissue-run/Commands.h"
#include "tools/plot/PlotLibrary.h"

static const char* plotUsage =
    "usage: tissue-run plot FILE [-o PNG] [--block N] [--kind profile|height|state] [--style lines|heatmap]\n"
    "  draws a result file as a PNG chart:\n"
    "    a crypt profile (\"profiles_avg.dat\", or one block of \"profiles.dat\"): the fraction of each cell\n"
    "      type along the crypt axis;\n"
    "    the cylinder's \"height.dat\": the height of the tissue along the floor, a line per block coloured\n"
    "      by time, or as a heat map (position across, time up, height as colour);\n"
    "    the monolayer's \"state.dat\": the 18 caspase-8 species of its first cell over time, on a\n"
    "      logarithmic scale\n"
    "  -o, --output PNG   the picture to write (default: FILE with .png for its ending)\n"
    "  --block N          block N of the file, 1 the first (default: the last profile, every height block)\n"
    "  --kind K           what FILE holds (default: height for height*.dat, state for state*.dat, else\n"
    "                     profile)\n"
    "  --style S          the heights as lines (the default) or as a heatmap\n"
    "  --help             show this text\n";

// FILE without its ending (after the last dot of the name), plus ".png".
static std::string defaultPicturePath(const std::string& file)
{
    size_t slash = file.find_last_of('/');
    size_t dot = file.find_last_of('.');
    // A dot counts only inside the file name: "a/profiles.dat" becomes "a/profiles.png", but
    // "runs.old/profiles" becomes "runs.old/profiles.png". A dot right after the slash starts a
    // hidden name and is kept, so "a/.data" becomes "a/.data.png".
    bool hasEnding = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasEnding ? file.substr(0, dot) : file) + ".png";
}

// What a result file holds, by its name: the cylinder's heights, the
// monolayer's states, else a crypt profile.
static std::string defaultKind(const std::string& file)
{
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    std::string name = file.substr(file.find_last_of('/') + 1);
    // rfind from position 0 is a prefix test, so "height_2.txt" counts as well; the ending is not
    // looked at.
    if (name.rfind("height", 0) == 0)
        return "height";
    if (name.rfind("state", 0) == 0)
        return "state";
    return "profile";
}

int runPlotCommand(int argc, char** argv)
{
    // "-o PNG" is the short form of "--output PNG".
    std::vector<std::string> words(argv, argv + argc);
    // These pointers lead into the strings of words, which must neither grow nor go away before
    // the parsing is done.
    std::vector<char*> arguments;
    for (std::string& word : words) {
        // Replaced before the address is taken, since the assignment may move the string's
        // characters.
        if (word == "-o")
            word = "--output";
        arguments.push_back(&word[0]);
    }
    const std::vector<OptionSpec> specs = {
        {"output", true}, {"block", true}, {"kind", true}, {"style", true}, {"help", false}};
    CommandLine line;
    std::string error;
    if (!parseCommandLine((int)arguments.size(), arguments.data(), 2, specs, line, error))
        return commandLineError(plotUsage, error);
    // Answered before the file is asked for, so --help works alone.
    if (line.has("help")) {
        writeStandardOutput(plotUsage);
        return 0;
    }
    if (line.positional.empty())
        return commandLineError(plotUsage, "no profile file given");
    if (line.positional.size() > 1)
        return commandLineError(plotUsage, "unexpected argument '" + line.positional[1] + "'");
    // 0 stands for no --block; the option's range starts at 1, so a user cannot give it.
    long block = 0;
    if (!integerOption(line, "block", 1, 1000000000, block, error))
        return commandLineError(plotUsage, error);
    const std::string& file = line.positional[0];
    std::string picture = line.has("output") ? line.value("output") : defaultPicturePath(file);
    // Only an empty --output value gets here, as the default path ends in ".png".
    if (picture.empty())
        return commandLineError(plotUsage, "option '--output' needs a file name");

    std::string kind = line.has("kind") ? line.value("kind") : defaultKind(file);
    if (kind != "profile" && kind != "height" && kind != "state")
        return commandLineError(plotUsage, "option '--kind' needs profile, height or state, not '" + kind + "'");
    std::string style = line.has("style") ? line.value("style") : "lines";
    if (style != "lines" && style != "heatmap")
        return commandLineError(plotUsage, "option '--style' needs lines or heatmap, not '" + style + "'");
    // Tests whether the option was given, not its value: --style lines is refused for a profile
    // too, although it is the default.
    if (line.has("style") && kind != "height")
        return commandLineError(plotUsage, "option '--style' is for height files only");
    // A heatmap is a height chart by now, because of the check above.
    if (line.has("block") && (kind == "state" || style == "heatmap"))
        return commandLineError(plotUsage, "option '--block' is for profiles and height lines only");

    // The command line is sound at this point, so a failure returns 1 without the usage text.
    if (!plotChart(kind, file, block, style, picture, error)) {
        std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool plotAveragedProfile()
{
    // Both names are relative, so this has to run while the run's output folder is the working
    // directory. Block 0 selects the last profile in the file. The crypt command turns a false
    // result into a failed run.
    std::string error;
    if (plotProfileFile("profiles_avg.dat", 0, "profiles_avg.png", error))
        return true;
    std::fprintf(stderr, "tissue-run: %s\n", error.c_str());
    return false;
}

float firstAveragedProfileTime()
{
    const CryptParameters defaults;
    // Rounds the start up to a whole number of days. For instance, a start of 200 with days of 24
    // hours gives ceil(8.33) = 9 days, or 216 hours; a start already on a day mark stays as it is.
    // The default parameters are used, not those of a particular run.
    return std::ceil(defaults.dayMarksStart / defaults.hoursPerDay) * defaults.hoursPerDay;
}

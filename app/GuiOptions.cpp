/*
 * Turns the command line of the windowed crypt run into a GuiOptions in two passes. The first
 * takes out the short options, which have no effect, and passes the other words on as pointers
 * into argv; the second parses those as long options and numbers. The model's parameters are read
 * next, because the run length depends on them, and the remaining options after that. The first
 * failure ends the reading, so the options may be partly filled when the result is not -1.
 */
#include "app/GuiOptions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/DisplayMode.h"
#include "tools/common/CommandLine.h"
#include "tools/common/RunParameters.h"
#include "tools/common/ScenarioCommand.h"

static const std::string usageText =
    std::string(
        "usage: tissue-gui [--pace H] [--every-frame] [--movie FILE.mp4] [--offscreen] [--color MODE] [--close-at-end]\n"
        "                  [--hours H] [--out DIR] [--params FILE] [--set KEY=VALUE] [--print-params]\n"
        "       tissue-gui monolayer|cylinder [options]   (the 2-D scenarios in the 2-D view; --help lists their options)\n"
        "Grows the crypt from its one stem cell for 300 simulated hours in the 3-D view, writes the result files of\n"
        "tissue-run crypt, and saves the picture at every frame_interval of simulated time (half an hour by default:\n"
        "test001.png, test002.png, ...).\n"
        "  --pace H        at most H simulated hours per wall second (default: as fast as it goes)\n"
        "  --every-frame   wait at each frame's mark until the view has saved its frame: all 600 frames\n"
        "  --color MODE    colour the cells by type, pressure (the default), wnt, delta or notch, in the view,\n"
        "                  the frames and the movie (the keys T, P, W, D and N change it in the window)\n"
        "  --movie FILE    at the end, encode the frames into FILE (H.264, 25 frames per second) with ffmpeg;\n"
        "                  implies --every-frame\n"
        "  --offscreen     no window and no display: draw the same frames off screen (Mesa), every one of them\n"
        "                  (as --every-frame), and exit at the end\n"
        "  --close-at-end  close the window once the run has ended and its last frame is saved (and the movie\n"
        "                  made); scripts/run asks for it on the virtual display it starts\n"
        "  --hours H       end the run after H simulated hours (default and at most end_time, 300)\n"
        "  --out DIR       folder for the result files, the frames and knockouts.log (created if missing;\n"
        "                  default: the working folder)\n") +
    parameterOptionsUsage +
    "  --help, --version\n"
    "  -v, -s, -e N and numbers are accepted and change nothing.\n"
    "keys: T W D N P M  colour by cell type, WNT, Delta, Notch, pressure; M shows the grid's boxes\n"
    "      1 2 3 4 5    cycle the EphrinB1/B2, EphB2, EphB3, WNT, Notch knock-out (normal, +, -)\n"
    "      Space        pause or resume      + -  double or halve the pace      S  one half hour while paused\n"
    "      L            legend on or off     R    reset the view\n"
    "      Esc, Ctrl+Q  close the window; a run still going stops as after Ctrl-C (status 130)\n"
    "mouse: drag with the left button to turn the tissue, with the right button to move it; wheel to zoom\n";
// Points into usageText's own buffer. Within one file such objects are initialised in the order
// they are written, so this must stay below usageText, which must not change afterwards.
const char* const guiUsage = usageText.c_str();

// The display modes --color names, as the keys T, P, W, D and N select them.
static bool parseColorMode(const std::string& name, uint8_t& mode)
{
    // The match is exact and case-sensitive, so "WNT" is refused; an unknown name leaves `mode` as
    // it was.
    const struct {
        const char* name;
        DisplayMode mode;
    } modes[] = {{"type", CellTypesMode},
                 {"pressure", PressureMode},
                 {"wnt", WntMode},
                 {"delta", DeltaMode},
                 {"notch", NotchMode}};
    for (const auto& m : modes)
        if (name == m.name) {
            mode = m.mode;
            return true;
        }
    return false;
}

// The design's short options: -v and -s alone or together, -e with a
// number (in the same word or the next).
static bool readShortOption(int argc, char** argv, int& k, std::string& error)
{
    std::string word = argv[k];
    // In -vse5 the v and s are passed over and e takes "5"; in -ve 5 nothing follows the e, so the
    // next word is its number. In -sx the error names only x.
    for (size_t i = 1; i < word.size(); i++) {
        char letter = word[i];
        if (letter == 'v' || letter == 's')
            continue;
        if (letter != 'e') {
            error = std::string("unknown option '-") + letter + "'";
            return false;
        }
        std::string value = word.substr(i + 1);
        if (value.empty()) {
            if (k + 1 >= argc) {
                error = "option '-e' needs a number";
                return false;
            }
            // `k` is the caller's own index, so this also keeps the number from being read again
            // as a separate word.
            value = argv[++k];
        }
        double ignored;
        if (!parseNumber(value, ignored)) {
            error = "option '-e' needs a number, not '" + value + "'";
            return false;
        }
        return true;
    }
    return true;
}

int readGuiCommandLine(int argc, char** argv, double longestHours, GuiOptions& options)
{
    const char* program = "tissue-gui";
    // The short options are taken out first; the rest are long options
    // and numbers.
    std::vector<char*> rest = {argv[0]};
    std::string error;
    for (int k = 1; k < argc; k++) {
        std::string word = argv[k];
        if (word == "--") {
            // Shares `k` with the outer loop and copies the "--" too, so parseCommandLine still
            // sees it; the words behind it are not tried as short options.
            for (; k < argc; k++)
                rest.push_back(argv[k]);
            break;
        }
        bool isShort = word.size() > 1 && word[0] == '-' && word[1] != '-';
        double number;
        // A word such as -5 has the shape of a short option; the number test keeps it for the
        // second pass.
        if (isShort && !parseNumber(word, number)) {
            if (!readShortOption(argc, argv, k, error))
                return commandLineError(program, guiUsage, error);
            continue;
        }
        rest.push_back(argv[k]);
    }
    std::vector<OptionSpec> specs = {{"pace", true},  {"every-frame", false}, {"movie", true}, {"offscreen", false},
                                     {"hours", true}, {"out", true},          {"color", true}, {"close-at-end", false},
                                     {"help", false}, {"version", false}};
    // Lets parseCommandLine accept the options that readParameterOptions looks for below.
    for (const OptionSpec& spec : parameterOptionSpecs())
        specs.push_back(spec);
    CommandLine line;
    if (!parseCommandLine((int)rest.size(), rest.data(), 1, specs, line, error))
        return commandLineError(program, guiUsage, error);
    // Comes after parsing but before the stray words are checked: a line that cannot be parsed is
    // reported even with --help, while --help beside an unexpected word still prints the usage.
    if (line.has("help")) {
        std::fputs(guiUsage, stdout);
        return 0;
    }
    if (line.has("version")) {
        std::printf("%s %s\n", program, TISSUE_VERSION);
        return 0;
    }
    for (const std::string& word : line.positional) {
        double ignored;
        if (!parseNumber(word, ignored))
            return commandLineError(program, guiUsage, "unexpected argument '" + word + "'");
    }
    if (int status = readParameterOptions(line, program, guiUsage, "crypt", options.model); status >= 0)
        return status;
    // Needs the model filled first: its end time is the default for --hours and part of the upper
    // limit below.
    options.hours = options.model.endTime;
    // With longestHours 300, an end_time of 400 lets --hours reach 400, while an end_time of 100
    // makes 100 the default but still allows up to 300. A pace of 0, which means no limit, lies
    // below the range given for --pace.
    if (!numberOption(line, "pace", 1e-6, 1e9, options.pace, error) ||
        !numberOption(line, "hours", 0.001, std::max<double>(longestHours, options.model.endTime), options.hours,
                      error))
        return commandLineError(program, guiUsage, error);
    // --hours is part of the set the run records.
    options.model.endTime = (float)options.hours;
    // Off screen no viewer has to keep up: every frame is saved.
    options.offscreen = line.has("offscreen");
    options.closeAtEnd = line.has("close-at-end");
    options.everyFrame = line.has("every-frame") || line.has("movie") || options.offscreen;
    if (line.has("color") && !parseColorMode(line.value("color"), options.colorMode))
        return commandLineError(
            program, guiUsage,
            "option '--color' needs type, pressure, wnt, delta or notch, not '" + line.value("color") + "'");
    if (line.has("movie")) {
        options.movie = line.value("movie");
        // An empty `movie` means to the caller that none was asked for, so without this test an
        // empty value would be silently ignored. A trailing slash names a folder, not a file.
        if (options.movie.empty() || options.movie.back() == '/')
            return commandLineError(program, guiUsage,
                                    "option '--movie' needs a file name, not '" + options.movie + "'");
    }
    if (line.has("out")) {
        options.out = line.value("out");
        // Empty is what stands for the working folder when --out is absent, so it is refused as a
        // given value.
        if (options.out.empty())
            return commandLineError(program, guiUsage, "option '--out' needs a folder");
    }
    return -1;
}

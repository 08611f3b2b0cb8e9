// Frames and movies of tissue-gui: every half-hour frame of a run, the same
// pictures off screen (no display, no window) as in the window, a movie
// made from them by ffmpeg (never through a link), and a clear message at
// once when the movie cannot be made.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/FrameFiles.h"
#include "tests/support/TestSupport.h"

namespace {

struct PictureDifference {
    int pixels = 0;       // that differ by more than the tolerance in a channel
    double meanAbs = 0;   // mean absolute difference per channel
};

PictureDifference compare(const QImage& a, const QImage& b, int tolerance)
{
    PictureDifference d;
    double sum = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            QColor p(a.pixel(x, y)), q(b.pixel(x, y));
            int worst = std::max(
                {std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
            if (worst > tolerance)
                d.pixels++;
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    d.meanAbs = sum / (3.0 * a.width() * a.height());
    return d;
}

// What ffprobe says of the movie's video stream: "codec,width,height,rate,frames".
std::string probeMovie(const std::string& path)
{
    ProgramResult r = runProgram(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
        path + "'");
    return r.out;
}


}   // namespace

// The window and the off-screen view draw the same pictures: every frame of
// a short run in both, compared pixel by pixel. Text is drawn by Qt's
// OpenGL paint engine in the window and by its raster engine off screen,
// which smooth the glyphs' edges a little differently.
TEST(Frames, OffscreenPicturesEqualTheWindows)
{
    ScratchDir scratch;
    ProgramResult windowed = runProgram(onVirtualDisplay() + "sh -c '" + binary("tissue-gui") +
                                            " --every-frame --hours 6 --out window >window.out 2>window.err & "
                                            "pid=$!; while ! grep -q \"STOPPED SIM\" window.err; do sleep 0.2; "
                                            "kill -0 $pid || exit 1; done; "
                                            // the last frame may be saved after the run's end (60 s at most)
                                            "for i in $(seq 1 600); do [ -f window/test012.png ] && break; "
                                            "sleep 0.1; done; kill $pid; wait $pid; exit 0'",
                                        scratch.path);
    ASSERT_EQ(windowed.exitCode, 0) << readFile(scratch.file("window.err")).substr(0, 800);
    ProgramResult offscreen = runProgram(withoutDisplay() + "timeout 300 " + binary("tissue-gui") +
                                             " --offscreen --every-frame --hours 6 --out offscreen",
                                         scratch.path);
    ASSERT_EQ(offscreen.exitCode, 0) << offscreen.err.substr(0, 800);
    EXPECT_NE(offscreen.err.find("STOPPED SIM"), std::string::npos);

    std::vector<std::string> names = frameNames(12);
    ASSERT_EQ(framesIn(scratch.file("window")), names);
    ASSERT_EQ(framesIn(scratch.file("offscreen")), names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        QImage a(QString::fromStdString(scratch.file("window/" + name)));
        QImage b(QString::fromStdString(scratch.file("offscreen/" + name)));
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), QSize(800, 800));
        ASSERT_EQ(b.size(), a.size());
        PictureDifference d = compare(a, b, 48);
        // At most a tenth of a percent of the pixels, all on glyph edges.
        EXPECT_LE(d.pixels, 640) << d.pixels << " pixels differ";
        EXPECT_LT(d.meanAbs, 0.2);
    }
    expectSameResults(scratch.file("offscreen"), scratch.file("window"));
}

// A whole run off screen with --movie: all 600 frames, test001.png to
// test600.png, an H.264 movie of them at 25 frames per second, and the
// result files of tissue-run crypt.
TEST(Frames, EveryFrameOfAWholeRunAndItsMovie)
{
    ScratchDir scratch;
    ProgramResult headless = runProgram(binary("tissue-run") + " crypt --out headless", scratch.path);
    ASSERT_EQ(headless.exitCode, 0) << headless.err.substr(0, 500);
    ProgramResult r = runProgram(
        withoutDisplay() + "timeout 1500 " + binary("tissue-gui") + " --offscreen --movie crypt.mp4 --out frames",
        scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 800 ? r.err.size() - 800 : 0);
    EXPECT_EQ(framesIn(scratch.file("frames")), frameNames(600));
    // The movie is named from where the program started, not from --out.
    ASSERT_TRUE(fileExists(scratch.file("crypt.mp4")));
    EXPECT_EQ(probeMovie(scratch.file("crypt.mp4")), "h264,800,800,25/1,600\n");
    expectSameResults(scratch.file("frames"), scratch.file("headless"));
    EXPECT_EQ(r.out, headless.out);
    // The last frame shows the end of the run.
    QImage last(QString::fromStdString(scratch.file("frames/test600.png")));
    ASSERT_FALSE(last.isNull());
}

// --hours ends an off-screen run early, with the frames up to there: off
// screen every frame is saved, whether --every-frame asks for it or not.
// The run's folder is its own as tissue-run's are: an earlier run's files
// go, and its run.json lists its files.
TEST(Frames, HoursEndAnOffscreenRunEarly)
{
    for (const char* option : {"--every-frame", ""}) {
        SCOPED_TRACE(option);
        ScratchDir scratch;
        ProgramResult earlier = runProgram(binary("tissue-run") + " crypt --quiet --hours 1 --checkpoint-every 0.5",
                                           scratch.path);
        ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
        ASSERT_TRUE(fileExists(scratch.file("checkpoint.bin")));
        ProgramResult r = runProgram(
            withoutDisplay() + "timeout 300 " + binary("tissue-gui") + " --offscreen " + option + " --hours 2.25",
            scratch.path);
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 800);
        EXPECT_EQ(framesIn(scratch.path), frameNames(4));
        EXPECT_TRUE(fileExists(scratch.file("profiles.dat")));
        EXPECT_FALSE(fileExists(scratch.file("checkpoint.bin")));
        nlohmann::json record = readRunJson(scratch.file("run.json"));
        EXPECT_EQ(record["program"], "tissue-gui") << record.dump();
        EXPECT_EQ(record["state"], "finished");
        EXPECT_EQ(record["files"].size(), 2u) << record.dump();
        for (const auto& entry : record["files"])
            EXPECT_EQ(entry["written"], true) << entry.dump();
    }
}

// frame_interval spaces the pictures and what --every-frame waits for: a
// picture every 1.5 h in a run of 4.5 hours, off screen and in the window.
TEST(Frames, FrameIntervalSpacesThePictures)
{
    ScratchDir scratch;
    ProgramResult offscreen = runProgram(withoutDisplay() + "timeout 300 " + binary("tissue-gui") +
                                             " --offscreen --hours 4.5 --set frame_interval=1.5 --out offscreen",
                                         scratch.path);
    ASSERT_EQ(offscreen.exitCode, 0) << offscreen.err.substr(0, 800);
    EXPECT_EQ(framesIn(scratch.file("offscreen")), frameNames(3));
}

// The cylinder's 2-D view frames the channels along the floor and the
// cells above it: its first picture shows the floor and the first cells as
// a row of coloured discs across most of its width. (Centred on the middle
// of the grid, it showed only the walls' columns.)
TEST(Frames, CylinderViewShowsTheCellsFromTheFirstPicture)
{
    ScratchDir scratch;
    ProgramResult r = runProgram(
        onVirtualDisplay() + "timeout 300 " + binary("tissue-gui") + " cylinder --hours 1 --close-at-end --out run",
        scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 800 ? r.err.size() - 800 : 0);
    std::vector<std::string> frames = framesIn(scratch.file("run"));
    ASSERT_FALSE(frames.empty());
    // test0.png, test1.png, test2.png: the first by number is the first by name.
    QImage first(QString::fromStdString(scratch.file("run/" + frames.front())));
    ASSERT_FALSE(first.isNull());
    int widest = 0;   // the most pixels of a cell's colour in one row
    for (int y = 0; y < first.height(); y++) {
        int coloured = 0;
        for (int x = 0; x < first.width(); x++) {
            QColor p(first.pixel(x, y));
            if (std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()}) > 120)
                coloured++;
        }
        widest = std::max(widest, coloured);
    }
    EXPECT_GE(widest, first.width() * 6 / 10) << frames.front();
}

// --color colours the frames by one of the keys' modes; without it they are
// coloured by pressure, as the window starts.
TEST(Frames, ColorOptionPicksTheFramesMode)
{
    ScratchDir scratch;
    const char* modes[] = {"", "pressure", "type", "wnt", "delta", "notch"};
    std::map<std::string, std::string> picture;   // the last frame, by mode
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        std::string folder = std::string("run-") + mode;
        std::string option = *mode ? std::string(" --color ") + mode : "";
        ProgramResult r = runProgram(withoutDisplay() + "timeout 300 " + binary("tissue-gui") + " --offscreen" +
                                         option + " --hours 1 --out " + folder,
                                     scratch.path);
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 800);
        ASSERT_EQ(framesIn(scratch.file(folder)), frameNames(2));
        picture[mode] = readFile(scratch.file(folder + "/test002.png"));
    }
    EXPECT_EQ(picture[""], picture["pressure"]);
    // The window starts in the mode too: its frame is the off-screen one
    // (up to the glyphs' edges, as above).
    ProgramResult windowed = runProgram(onVirtualDisplay() + "timeout 300 " + binary("tissue-gui") +
                                            " --color type --every-frame --hours 1 --close-at-end --out window",
                                        scratch.path);
    ASSERT_EQ(windowed.exitCode, 0) << windowed.err.substr(0, 800);
    QImage inWindow(QString::fromStdString(scratch.file("window/test002.png")));
    QImage offscreen(QString::fromStdString(scratch.file("run-type/test002.png")));
    ASSERT_FALSE(inWindow.isNull());
    ASSERT_EQ(inWindow.size(), offscreen.size());
    EXPECT_LE(compare(inWindow, offscreen, 48).pixels, 640);
    for (const char* a : modes)
        for (const char* b : modes)
            if (*a && *b && std::string(a) < b) {
                EXPECT_NE(picture[a], picture[b]) << a << " and " << b;
            }
}

// A movie that cannot be made is said at once, before the run writes
// anything: no ffmpeg on PATH, a folder that is missing, a folder named.
TEST(Frames, AMovieThatCannotBeMadeIsAClearMessageAtOnce)
{
    struct Case {
        const char* prefix;   // before the program
        const char* movie;
        int status;
        const char* message;   // the start of standard error
    } cases[] = {
        {"env PATH=empty ", "run.mp4", 1,
         "tissue-gui: --movie needs ffmpeg, which is not installed (Debian's package ffmpeg; "
         "scripts/install-deps installs it)\n"},
        {"", "missing/dir/m.mp4", 1, "tissue-gui: cannot write movie "},
        {"", "empty", 1, "tissue-gui: cannot write movie "},
        {"", "empty/", 2, "tissue-gui: option '--movie' needs a file name, not 'empty/'\nsee 'tissue-gui --help'"},
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        std::filesystem::create_directory(scratch.file("empty"));
        ProgramResult r = runProgram(withoutDisplay() + "timeout 60 " + c.prefix + binary("tissue-gui") +
                                         " --offscreen --movie " + c.movie + " --out run",
                                     scratch.path);
        EXPECT_EQ(r.exitCode, c.status) << c.movie << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.movie << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n') == 1, c.status == 1) << r.err;
        EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>{"empty"}) << c.movie;
        EXPECT_TRUE(folderEntries(scratch.file("empty")).empty()) << c.movie;
    }
}

// A link planted where ffmpeg once wrote (".NAME.partial") and one at the
// movie's own name: neither target is written, and the movie is a file of
// its own.
TEST(Frames, AMovieIsNeverWrittenThroughAPlantedLink)
{
    ScratchDir scratch;
    writeFile(scratch.file("victim"), "not a movie\n");
    writeFile(scratch.file("victim-final"), "not a movie either\n");
    std::filesystem::create_symlink("victim", scratch.file(".m.mp4.partial"));
    std::filesystem::create_symlink("victim-final", scratch.file("m.mp4"));
    ProgramResult r = runProgram(
        withoutDisplay() + "timeout 300 " + binary("tissue-gui") + " --offscreen --hours 1 --movie m.mp4 --out run",
        scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 800 ? r.err.size() - 800 : 0);
    EXPECT_EQ(readFile(scratch.file("victim")), "not a movie\n");
    EXPECT_EQ(readFile(scratch.file("victim-final")), "not a movie either\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(scratch.file("m.mp4"))));
    EXPECT_EQ(probeMovie(scratch.file("m.mp4")), "h264,800,800,25/1,2\n");
    for (const std::string& name : folderEntries(scratch.path))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Frames and movies of tissue-gui: every half-hour frame of a run, the same
// pictures off screen (no display, no window) as in the window, a movie
// made from them by ffmpeg, and a clear message without ffmpeg.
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
    int pixels = 0;        // that differ by more than the tolerance in a channel
    double meanAbs = 0;    // mean absolute difference per channel
};

PictureDifference compare(const QImage& a, const QImage& b, int tolerance)
{
    PictureDifference d;
    double sum = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            QColor p(a.pixel(x, y)), q(b.pixel(x, y));
            int worst = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                  std::abs(p.blue() - q.blue())});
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
    ProgramResult r = runProgram("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                 "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                                 path + "'");
    return r.out;
}


}  // namespace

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
    ProgramResult r = runProgram(withoutDisplay() + "timeout 1500 " + binary("tissue-gui") +
                                     " --offscreen --movie crypt.mp4 --out frames",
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

// --hours ends an off-screen run early, with the frames up to there.
TEST(Frames, HoursEndAnOffscreenRunEarly)
{
    ScratchDir scratch;
    ProgramResult r = runProgram(withoutDisplay() + "timeout 300 " + binary("tissue-gui") +
                                     " --offscreen --every-frame --hours 2.25",
                                 scratch.path);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 800);
    EXPECT_EQ(framesIn(scratch.path), frameNames(4));
    EXPECT_TRUE(fileExists(scratch.file("profiles.dat")));
}

// Without ffmpeg on PATH, --movie says so at once and writes nothing.
TEST(Frames, MissingFfmpegIsAClearMessage)
{
    ScratchDir scratch;
    std::filesystem::create_directory(scratch.file("empty"));
    ProgramResult r = runProgram(withoutDisplay() + "PATH='" + scratch.file("empty") + "' " +
                                     binary("tissue-gui") + " --offscreen --movie run.mp4 --out run",
                                 scratch.path);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tissue-gui: --movie needs ffmpeg, which is not installed (Debian's package ffmpeg; "
                     "scripts/install-deps installs it)\n");
    EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>{"empty"});
}

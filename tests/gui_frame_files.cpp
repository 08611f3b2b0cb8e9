// Frame pictures of both views replace the file at their name in one step:
// a file already there is never written in place, a reader never meets a
// truncated picture, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "gui/ImageFile.h"
#include "gui/Window.h"
#include "gui/WindowGL.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string pngSignature = "\x89PNG\r\n\x1a\n";

// A whole PNG: the signature first and the IEND chunk (with its CRC) last.
bool isWholePng(const std::string& bytes)
{
    const std::string end("IEND\xae\x42\x60\x82", 8);
    return bytes.size() > pngSignature.size() + end.size() && bytes.compare(0, 8, pngSignature) == 0 &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// One view and the first two frames it writes, with the times that make
// them due.
struct ViewCase {
    const char* name;
    const char* frames[2];
    float times[2];
    std::function<void(ViewCase&)> make;   // makes the view
    std::function<void(ViewCase&)> tick;   // one timer tick
    AgentList<Agent> list;
    Boxes<Agent*> boxes{29, 29, 29, 14.0f};
    float time = -1.0f;   // no frame is due, whenever the view's own timer ticks
    std::unique_ptr<QWidget> window;
};

std::unique_ptr<ViewCase> threeD()
{
    auto c = std::make_unique<ViewCase>();
    c->name = "3-D view";
    c->frames[0] = "test001.png";
    c->frames[1] = "test002.png";
    c->times[0] = 0.5f;
    c->times[1] = 1.0f;
    c->make = [](ViewCase& v) { v.window = std::make_unique<WindowGL>(&v.list, &v.boxes, &v.time); };
    c->tick = [](ViewCase& v) { ASSERT_TRUE(QMetaObject::invokeMethod(v.window.get(), "animate")); };
    return c;
}

std::unique_ptr<ViewCase> twoD()
{
    auto c = std::make_unique<ViewCase>();
    c->name = "2-D view";
    c->frames[0] = "test0.png";
    c->frames[1] = "test1.png";
    c->times[0] = 0.0f;
    c->times[1] = 0.5f;
    c->make = [](ViewCase& v) { v.window = std::make_unique<Window>(&v.list, &v.boxes, &v.time); };
    c->tick = [](ViewCase& v) { ASSERT_TRUE(QMetaObject::invokeMethod(v.window.get(), "timeout")); };
    return c;
}

class FrameFiles : public testing::TestWithParam<std::unique_ptr<ViewCase> (*)()> {
protected:
    void SetUp() override
    {
        view = GetParam()();
        view->make(*view);
        view->window->resize(300, 300);
        view->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window.get(), windowWaitMs));
        addCell(view->list, &view->boxes, 100, 100, 300, DifferentiatedCell);
    }

    void writeFrame(int k)
    {
        view->time = view->times[k];
        view->tick(*view);
    }

    ScratchDir scratch;
    InFolder here{scratch.path};
    std::unique_ptr<ViewCase> view;
};

TEST_P(FrameFiles, AFileAlreadyThereIsReplacedNotOverwritten)
{
    const char* first = view->frames[0];
    const char* second = view->frames[1];
    // The old picture is also reachable by a second name: writing in place
    // would change it there too, replacing leaves it as it was.
    writeFile("old.png", "old picture");
    ASSERT_EQ(link("old.png", first), 0);
    // A link at the name is replaced, not followed.
    writeFile("elsewhere.png", "somebody else's");
    std::filesystem::create_symlink("elsewhere.png", second);

    writeFrame(0);
    EXPECT_TRUE(isWholePng(readFile(first))) << view->name;
    EXPECT_TRUE(readFile("old.png") == "old picture") << view->name << ": the old picture was written over";
    writeFrame(1);
    EXPECT_TRUE(isWholePng(readFile(second))) << view->name;
    EXPECT_FALSE(std::filesystem::is_symlink(second)) << view->name;
    EXPECT_TRUE(readFile("elsewhere.png") == "somebody else's") << view->name << ": written through the link";

    // Nothing but the two pictures and the files made here: no temporary
    // file is left.
    std::vector<std::string> expected = {"elsewhere.png", "old.png", first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(scratch.path), expected) << view->name;
}

TEST_P(FrameFiles, ANewPictureHasTheModeTheMaskGives)
{
    mode_t previous = umask(027);
    writeFrame(0);
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat(view->frames[0], &info), 0) << view->name;
    EXPECT_EQ(info.st_mode & 0777, 0640u) << view->name;
}

INSTANTIATE_TEST_SUITE_P(BothViews, FrameFiles, testing::Values(&threeD, &twoD),
                         [](const testing::TestParamInfo<std::unique_ptr<ViewCase> (*)()>& info) {
                             return info.index == 0 ? std::string("ThreeD") : std::string("TwoD");
                         });

// After a run whose frames lagged, the 3-D view writes the frame of the end
// time again on every tick until its count has caught up: a reader meanwhile
// sees the old picture or the new one, each whole.
TEST(FrameFileReader, NeverSeesAPartialPicture)
{
    ScratchDir scratch;
    InFolder here{scratch.path};
    AgentList<Agent> list;
    Boxes<Agent*> boxes(29, 29, 29, 14.0f);
    for (int k = 0; k < 40; k++)
        addCell(list, &boxes, 20.0f + 9.0f * k, 100.0f + 5.0f * (k % 7), 300.0f, k % 8);
    float time = 150.0f;   // frame 300 is due, and 299 more ticks write it again
    WindowGL window(&list, &boxes, &time);
    window.resize(406, 406);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, windowWaitMs));
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "animate"));
    ASSERT_TRUE(isWholePng(readFile("test300.png")));
    int32_t written = window.framesWritten();   // the view's own timer may have ticked too

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, partial{0};
    std::thread reader([&] {
        while (!done) {
            std::string bytes = readFile("test300.png");
            if (!isWholePng(bytes))
                partial++;
            reads++;
        }
    });
    for (int k = 0; k < 150; k++)
        ASSERT_TRUE(QMetaObject::invokeMethod(&window, "animate"));
    done = true;
    reader.join();
    EXPECT_EQ(window.framesWritten(), written + 150);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(partial.load(), 0) << "of " << reads.load() << " reads";
}

TEST(ImageFile, AnUnwritableFolderFailsAndLeavesTheOldFile)
{
    ScratchDir scratch;
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    std::string error;

    EXPECT_FALSE(saveImageReplacing(image, scratch.file("missing/frame.png"), "png", error));
    EXPECT_NE(error.find("missing/frame.png"), std::string::npos) << error;

    std::string path = scratch.file("frame.png");
    writeFile(path, "old picture");
    std::filesystem::permissions(scratch.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    bool saved = saveImageReplacing(image, path, "png", error);
    std::filesystem::permissions(scratch.path, std::filesystem::perms::owner_all);
    if (geteuid() != 0) {   // the superuser writes into any folder
        EXPECT_FALSE(saved);
        EXPECT_TRUE(readFile(path) == "old picture");
    }
    EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>({"frame.png"}));

    // A format that has no writer is refused before any file is made.
    EXPECT_FALSE(saveImageReplacing(image, scratch.file("frame.nosuchformat"), "nosuchformat", error));
    EXPECT_EQ(folderEntries(scratch.path), std::vector<std::string>({"frame.png"}));

    EXPECT_TRUE(saveImageReplacing(image, path, "png", error)) << error;
    QImage back(QString::fromStdString(path));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixel(3, 3), image.pixel(3, 3));
}

TEST(ImageFile, TheTemporaryNameIsHiddenBesideTheTarget)
{
    EXPECT_EQ(temporaryImagePattern("test001.png"), ".test001.png.XXXXXX");
    EXPECT_EQ(temporaryImagePattern("frames/test1.png"), "frames/.test1.png.XXXXXX");
    EXPECT_EQ(temporaryImagePattern("/a.b/c/test600.png"), "/a.b/c/.test600.png.XXXXXX");
}

}   // namespace

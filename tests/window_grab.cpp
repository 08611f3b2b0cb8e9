// Saves what a window of the X display shows as a PNG, for the program tests
// that look at a running tissue-gui:
//     window_grab WINDOW-ID FILE
// (the id as xdotool prints it). Exits 1 when the window cannot be grabbed.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_grab WINDOW-ID FILE\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    WId window = (WId)std::strtoull(argv[1], nullptr, 0);
    QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(argv[2], "PNG")) {
        std::fprintf(stderr, "window_grab: cannot grab window %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}

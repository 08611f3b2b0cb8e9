// Test main for the views: one QApplication (and GLUT, for the sphere and
// cube shapes) for all tests of the program.
#include <GL/freeglut.h>
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest does, to register each) needs no display,
    // and without Qt's and Mesa's libraries loaded the sanitized build's
    // leak check has nothing of theirs to report.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");
    glutInit(&argc, argv);
    return RUN_ALL_TESTS();
}

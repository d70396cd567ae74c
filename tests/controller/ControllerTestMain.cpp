// GoogleTest entry for the controller's tests: one QApplication for the whole program,
// on the offscreen platform unless told otherwise, so that listing the tests works
// without a display too.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A 1920 × 1080 screen, as ctest gives it (tests/CMakeLists.txt).
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZT3_SOURCE_DIR "/tests/offscreen-screen.json", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

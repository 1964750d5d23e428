#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The main of test programs that need a GUI application (the clipboard, windows).
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

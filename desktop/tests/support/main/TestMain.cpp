#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The one main of every test program. Test discovery runs the programs too, so the
// platform defaults to offscreen here rather than in the environment.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

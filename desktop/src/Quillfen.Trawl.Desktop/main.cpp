#include "BuildSettings.h"

#include <cstdio>

// The program has no window yet: the engine layers below it are built and tested
// first, and the window comes with the desktop layers.
int main()
{
    std::printf("%s %s\n", Quillfen::BuildSettings::DisplayName, Quillfen::BuildSettings::Version);
    std::printf("The main window is not built yet; this build holds the engine libraries and their tests.\n"
                "Run scripts/test to run them.\n");
    return 0;
}

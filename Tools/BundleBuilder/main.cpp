// zolva-bundle-builder --assets DIR --managed DIR --out DATA_DIR
// Builds the game's data folder from the readable sources in the assets folder. Exit 0 on
// success, 1 on a build error (printed with its source file and line), 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "Tools/BundleBuilder/BundleBuilder.h"

int main(int argc, char** argv)
{
    BundleBuildOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--assets") == 0 && hasValue)
            options.assetsFolder = argv[++i];
        else if (strcmp(argv[i], "--managed") == 0 && hasValue)
            options.managedFolder = argv[++i];
        else if (strcmp(argv[i], "--out") == 0 && hasValue)
            options.dataFolder = argv[++i];
        else if (strcmp(argv[i], "--quiet") == 0)
            options.printProgress = false;
        else
        {
            fprintf(stderr, "zolva-bundle-builder: unknown or incomplete option \"%s\"\n", argv[i]);
            options.assetsFolder.clear();
            break;
        }
    }
    if (options.assetsFolder.empty() || options.managedFolder.empty() || options.dataFolder.empty())
    {
        fprintf(stderr, "Usage: %s --assets DIR --managed DIR --out DATA_DIR [--quiet]\n", argv[0]);
        return 2;
    }

    StartBundleBuilderEngine();
    std::string error;
    if (!BuildBundle(options, error))
    {
        fprintf(stderr, "zolva-bundle-builder: error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Tools/BundleBuilder/BundleBuilder.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartBundleBuilderEngine();
    // The load tests read the bundles back through the engine's file system.
    CreateFileSystem();
    return RUN_ALL_TESTS();
}

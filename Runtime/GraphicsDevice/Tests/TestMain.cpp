#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

TextureID g_FirstTextureID = 0;

int main(int argc, char** argv)
{
    // Texture IDs are process-wide and never reused, so the first one is only observable here.
    TestGfxDevice device;
    g_FirstTextureID = device.CreateTextureID();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

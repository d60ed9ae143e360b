#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

TextureID g_FirstTextureID = 0;
uint32_t g_FirstComputeBufferIDs[2] = {};

int main(int argc, char** argv)
{
    // Texture and compute buffer IDs are process-wide and never reused, so the first ones are only
    // observable here.
    TestGfxDevice device;
    g_FirstTextureID = device.CreateTextureID();
    g_FirstComputeBufferIDs[0] = device.CreateComputeBufferID();
    g_FirstComputeBufferIDs[1] = device.CreateComputeBufferID();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

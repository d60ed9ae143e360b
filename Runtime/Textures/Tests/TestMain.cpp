#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
// The classes of this library on top of the object model's named assets, as the engine's
// start-up registers and initialises them.
void StartTextureClasses()
{
    StartTestEngine([] {
        EditorExtension::InstallClassCallbacks();
        NamedObject::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        Cubemap::InstallClassCallbacks();
        Texture3D::InstallClassCallbacks();
        SparseTexture::InstallClassCallbacks();
        RenderTexture::InstallClassCallbacks();
        Sprite::InstallClassCallbacks();
    });
}

void StopTextureClasses()
{
    StopTestEngine();
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The default allocators, as the runtime start-up installs them.
    InitializeThreadTempAllocator();
    StartTextureClasses();
    const int result = RUN_ALL_TESTS();
    StopTextureClasses();
    return result;
}

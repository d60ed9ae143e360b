#pragma once

// What the stored-texture fuzz target and its corpus maker share: the texture classes started as
// the engine starts them, on a device that draws nothing, and the type tree each stored class
// writes. An input is one choice byte, then a stored object or an image file.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"

namespace StoredTextureFuzz
{
enum Choice : uint8_t
{
    kStoredTexture2D = 0,
    kStoredCubemap = 1,
    kStoredTexture3D = 2,
    kLoadImage = 3,
    kChoiceCount = 4
};

inline int ClassIDOf(Choice choice)
{
    const int classIDs[] = {kTexture2DClassID, kCubemapClassID, kTexture3DClassID};
    return classIDs[choice];
}

inline Object* Produce(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

inline TypeTree BuildTree(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &object, 0);
    builder.BeginTransfer("Base", object.GetClassName(), &object, 0);
    object.TransferTypeTree(builder);
    builder.EndTransfer();
    return tree;
}

// Starts the classes once and installs the device. Image headers may claim at most the device's
// maximum texture size, so a decoded picture stays within 2048 x 2048.
inline void Start()
{
    static TestGfxDevice device;
    InitializeThreadTempAllocator();
    StartTestEngine([] {
        EditorExtension::InstallClassCallbacks();
        NamedObject::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        Cubemap::InstallClassCallbacks();
        Texture3D::InstallClassCallbacks();
    });
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxTextureSize = 2048;
    caps.npotSupport = 2;
    caps.has3DTextures = true;
    SetGfxDevice(&device);
}
} // namespace StoredTextureFuzz

// Feeds arbitrary bytes to the stored forms of Texture2D, Cubemap and Texture3D, read through the
// checked reader against each class's own type tree, and to Texture2D::LoadImage as PNG or JPEG
// data. A texture that loads is uploaded and every level read back. Stored byte counts are
// checked against the bytes present before anything is allocated, and image headers beyond the
// device's maximum texture size fall back to the placeholder, so memory stays bounded by the
// input's size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Textures/Fuzz/StoredTextureFuzzSupport.h"

using namespace StoredTextureFuzz;

namespace
{
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

std::vector<TypeTree> g_Trees;

void ReadStored(Object& object, const TypeTree& tree, const uint8_t* data, size_t size)
{
    // The cache reads whole blocks: the stored bytes sit in a zero-padded copy.
    std::vector<uint8_t> block(data, data + size);
    block.resize(size + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, size, block.size());
    CheckedReader reader(tree.Root(), 0, size, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, size);
    reader.BeginTransfer("Base", object.GetClassName(), nullptr, true);
    object.TransferChecked(reader);
    reader.EndTransfer();
}

void ReadEveryLevel(Texture2D& texture)
{
    if (texture.GetTextureData() == nullptr)
        return;
    for (int level = 0; level < texture.CountMipmaps(); ++level)
    {
        const int64_t width = std::max(1, texture.GetDataWidth() >> level);
        const int64_t height = std::max(1, texture.GetDataHeight() >> level);
        std::vector<ColorRGBA32> colors(size_t(width * height));
        texture.GetPixels32(level, colors.data(), int64_t(colors.size()));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceConsole);
    Start();
    for (uint8_t choice = 0; choice < kLoadImage; ++choice)
    {
        Object* object = Produce(ClassIDOf(Choice(choice)));
        g_Trees.push_back(BuildTree(*object));
        DestroySingleObject(object);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Choice choice = Choice(data[0] % kChoiceCount);
    Object* object = Produce(choice == kLoadImage ? kTexture2DClassID : ClassIDOf(choice));
    if (choice == kLoadImage)
        static_cast<Texture2D*>(object)->LoadImage(data + 1, size - 1, (data[0] & 0x80) != 0, false);
    else
    {
        ReadStored(*object, g_Trees[choice], data + 1, size - 1);
        object->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    if (choice != kStoredTexture3D)
        ReadEveryLevel(*static_cast<Texture2D*>(object));
    DestroySingleObject(object);
    return 0;
}

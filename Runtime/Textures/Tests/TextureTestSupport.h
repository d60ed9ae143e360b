/*
 * Supplies the fixture and helpers for texture tests. RecordingTextureDevice stands in for the
 * graphics device and keeps the arguments of texture calls, so that a test can run texture code
 * and then inspect what reached the device. TextureTest installs it together with known capability
 * values and destroys the objects made through Make. The two read helpers feed serialized bytes to
 * an object, directly or through a type tree taken from another object.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureTransfer.h"

// The device that draws nothing, recording every texture call as well.
class RecordingTextureDevice : public TestGfxDevice
{
public:
    // One record serves all three upload calls, which fill it by position, so a change in the
    // field order must be made in each push_back as well. Values a call does not have get fixed
    // ones: depth 1 for 2D and cube, colour space 0 for 3D, and faceDataSize 0 except for cubes.
    struct Upload
    {
        TextureID texture;
        int dimension;
        // The caller's own pointer, fit for comparing addresses only; the memory may be gone when
        // the test looks at it. Read the contents from data.
        const uint8_t* pointer;
        std::vector<uint8_t> data; // a copy of small uploads only
        // The size as passed in, kept even when data was left empty.
        int dataSize;
        int width, height, depth;
        int format;
        int mipCount;
        uint32_t flags;
        int colorSpace;
        int faceDataSize;
    };
    struct Params
    {
        TextureID texture;
        int dimension, filter, wrap, aniso;
        bool hasMips;
        int colorSpace;
    };

    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int aniso, bool hasMips, int colorSpace) override
    {
        params.push_back({texture, dimension, filter, wrap, aniso, hasMips, colorSpace});
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height, int format,
                         int mipCount, uint32_t flags, int usage, int colorSpace) override
    {
        uploads.push_back({texture, dimension, data, Copy(data, dataSize), dataSize, width, height, 1, format, mipCount, flags, colorSpace, 0});
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format, int mipCount,
                           uint32_t flags, int colorSpace) override
    {
        uploads.push_back({texture, kTexDimCube, data, Copy(data, dataSize), dataSize, size, size, 1, format, mipCount, flags, colorSpace,
                           faceDataSize});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, int format,
                         int mipCount, uint32_t flags) override
    {
        uploads.push_back({texture, kTexDim3D, data, Copy(data, dataSize), dataSize, width, height, depth, format, mipCount, flags, 0, 0});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    void SetTextureName(TextureID texture, const char* name) override { names.push_back(name); }
    // Counts the call and still passes the block on to the base class, so that recording does not
    // replace the release itself.
    void ReleaseSharedTextureData(ThreadSharedObject* data) override
    {
        ++releasedBlocks;
        GfxThreadableDevice::ReleaseSharedTextureData(data);
    }

    void Reset()
    {
        uploads.clear();
        params.clear();
        deleted.clear();
        names.clear();
        releasedBlocks = 0;
    }

    std::vector<Upload> uploads;
    std::vector<Params> params;
    std::vector<TextureID> deleted;
    std::vector<std::string> names;
    int releasedBlocks = 0;

private:
    // Copies up to and including 1 MiB. A null pointer, a size of zero or less, or a larger upload
    // gives an empty vector, which a test must not take for an empty upload without looking at
    // dataSize.
    static std::vector<uint8_t> Copy(const uint8_t* data, int size)
    {
        return data != nullptr && size > 0 && size <= (1 << 20) ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }
};

// Installs a recording device and resets the capability fields and process-wide texture state the
// tests change; both are restored afterwards.
class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before any field is changed, as TearDown writes the whole structure back.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.compressedNeedsPOT = false;
        caps.maxTextureSize = 4096;
        caps.has3DTextures = true;
        // The device must be in place before the anisotropic mode is set, since that call applies
        // the settings of existing textures to it.
        SetGfxDevice(&device);
        Texture::SetMasterTextureLimit(0, false);
        // Forced, so that the limits return to 1 and 16 even when the mode is already 1.
        Texture::SetAnisotropicModeImpl(1, true);
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation and before the device is removed, because a
        // texture gives its ID back to the device during cleanup.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(Object::IDToPointer(*it, 0));
        m_Objects.clear();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // T must be the class that classID stands for, as the cast is unchecked. The fixture remembers
    // the instance ID and destroys the object in TearDown.
    template<class T>
    T* Make(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    RecordingTextureDevice device;

private:
    GraphicsCaps m_SavedCaps;
    std::vector<InstanceID> m_Objects;
};

// Runs object's read pass (native or swapped) over bytes.
template<class Reader, class T>
void ReadObject(const std::vector<uint8_t>& bytes, T& object)
{
    std::vector<uint8_t> block(bytes);
    // Sixteen zero bytes follow the data, while the cacher and reader are still given the real
    // length, so the padding is not part of the stream.
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    Reader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // Only the matching branch is instantiated, so each reader type needs just its own transfer
    // method.
    if constexpr (std::is_same_v<Reader, NativeStreamReader>)
        object.TransferRead(reader);
    else
        object.TransferReadSwapped(reader);
}

// Reads target through the checked reader from source's type tree and written bytes, as a file
// stored with source's layout is read.
template<class T>
void CheckedReadObject(T& source, T& target)
{
    TypeTree tree;
    {
        // The builder's scope closes before the tree is used. Tree and bytes must both come from
        // source, or the checked reader would look for fields at the wrong places.
        TypeTreeBuilder builder(0, tree, &source, sizeof(T));
        builder.BeginTransfer("Base", target.GetClassName(), &source, 0);
        source.TransferTypeTree(builder);
        builder.EndTransfer();
    }
    const std::vector<uint8_t> bytes = WriteObject(source);
    std::vector<uint8_t> block(bytes);
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", target.GetClassName(), nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}

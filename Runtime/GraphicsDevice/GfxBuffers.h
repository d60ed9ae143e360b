#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"

// Device buffers. The device that created a buffer owns it and destroys it through its
// Delete*Buffer slot; every live buffer sits in one of the device's two intrusive lists.
class GfxBuffer : public IntrusiveListLink<GfxBuffer>
{
public:
    GfxBuffer() = default;
    virtual ~GfxBuffer() { Unlink(); }
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;
};

class VertexBuffer : public GfxBuffer
{
};

class IndexBuffer : public GfxBuffer
{
};

// Storage of one vertex channel: `format` is a VertexChannelFormat, dimension 0 = absent.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    bool IsValid() const { return dimension != 0; }
};

enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16,
    kChannelFormatColor, // four normalised bytes
    kChannelFormatByte,
    kChannelFormatUInt32
};

// The channel layout of vertex data, one entry per ShaderChannel.
struct VertexChannelsLayout
{
    ChannelInfo channels[kShaderChannelCount];

    bool operator<(const VertexChannelsLayout& other) const
    {
        return memcmp(channels, other.channels, sizeof(channels)) < 0;
    }
};
static_assert(sizeof(VertexChannelsLayout) == 32);

// One vertex stream of a draw.
struct VertexStreamSource
{
    VertexBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// The bone matrices of one skin, kept by a device that skins on the GPU. Made and destroyed
// by the device's CreateGPUSkinPoseBuffer and DeleteGPUSkinPoseBuffer; the caller holds it.
class GPUSkinPoseBuffer
{
public:
    GPUSkinPoseBuffer() = default;
    virtual ~GPUSkinPoseBuffer() = default;
    GPUSkinPoseBuffer(const GPUSkinPoseBuffer&) = delete;
    GPUSkinPoseBuffer& operator=(const GPUSkinPoseBuffer&) = delete;

    // The number of bones the buffer has room for since its last update.
    virtual int GetBoneCount() const = 0;
};

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

// Declarations per channel layout, created on first request and kept until Clear.
class VertexDeclarationCache
{
public:
    virtual ~VertexDeclarationCache() = default;

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    // Destroys every declaration; pointers handed out before become invalid.
    void Clear();

protected:
    virtual VertexDeclaration* CreateDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyDeclaration(VertexDeclaration* declaration) = 0;

private:
    std::map<VertexChannelsLayout, VertexDeclaration*> m_Declarations;
};

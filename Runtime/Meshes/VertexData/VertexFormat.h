#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"

struct DrawBuffersRange;
struct MeshBuffers;

// The channels for which the current device binds default-value streams when vertex data lacks
// them: colour on OpenGL ES, none elsewhere.
uint32_t GetDefaultStreamChannelMask();

// The immutable description of one vertex layout, with the device declarations built from it so
// far, one per (requested channels, second format). A second format describes a mesh's
// additional streams, bound after this format's own. Declarations belong to the device's
// declaration cache; a VertexFormat never frees them. Main thread only.
class VertexFormat
{
public:
    // useRealDevice: build declarations on the real (worker-side) device.
    VertexFormat(uint32_t formatID, const VertexChannelsLayout& layout, bool useRealDevice);

    uint32_t GetFormatID() const { return m_FormatID; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // One more than the highest stream of a present channel; 1 without channels.
    uint32_t GetStreamCount() const;
    // The declaration for the channels of requestedMask (second may be null). A requested
    // channel the data lacks reads the nearest lower uv set when it is a uv set, a default
    // stream after every data stream when the device binds one for it, else nothing.
    VertexDeclaration* GetVertexDeclaration(uint32_t requestedMask, const VertexFormat* second = nullptr);
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }

private:
    VertexDeclaration* BuildDeclaration(uint32_t mask, const VertexFormat* second) const;

    uint32_t m_FormatID;
    uint32_t m_AvailableChannels;
    VertexChannelsLayout m_Layout;
    // Sorted by key: the requested mask, the second format's ID in the high 32 bits. They belong
    // to the device of m_DeviceSerial; another device starts the cache anew.
    std::vector<std::pair<uint64_t, VertexDeclaration*>> m_Declarations;
    uint32_t m_DeviceSerial = 0;
    bool m_UseRealDevice;
};

// Interns vertex formats: one per distinct channel layout for the whole process, so meshes and
// the renderers that draw their own geometry share formats and their declaration caches.
// Created by the runtime start-up, destroyed by its clean-up; formats live as long as it does.
class MeshVertexFormatManager
{
public:
    // Never null; the first format made has ID 1.
    VertexFormat* GetVertexFormatForLayout(const VertexChannelsLayout& layout);
    // The format of every channel of channelMask in stream 0, in the default formats.
    VertexFormat* GetVertexFormat(uint32_t channelMask);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    using FormatMap = std::map<VertexChannelsLayout, VertexFormat, std::less<VertexChannelsLayout>,
                               stl_allocator<std::pair<const VertexChannelsLayout, VertexFormat>, kMemGeometryId>>;
    FormatMap m_Formats;
    int32_t m_LastFormatID = 0;
};

// Null before the runtime start-up and after its clean-up.
MeshVertexFormatManager* GetMeshVertexFormatManager();

// The shared format of a fixed channel mask, resolved on first use, for renderers that draw
// their own geometry.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask) {}
    VertexFormat* Get();

private:
    uint32_t m_ChannelMask;
    VertexFormat* m_Format = nullptr;
};

namespace VertexBufferData
{
// Appends to buffers one default-value stream per slot the requested channels need (colour
// slot 0, normal and tangent slot 1) among those the data lacks, in the order the declarations
// of VertexFormat number them; vertexCount sizes the default buffers.
void AddVertexStreams(MeshBuffers& buffers, uint32_t vertexCount, uint32_t requestedMask, uint32_t availableMask);
// The same for a draw range: the vertex count is the end of the range's vertices.
void AddVertexStreamsFromVertexData(MeshBuffers& buffers, const DrawBuffersRange& range, uint32_t requestedMask,
                                    uint32_t availableMask);
}

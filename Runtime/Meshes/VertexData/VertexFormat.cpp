/*
 * Turns channel layouts into device vertex declarations and supplies default-value streams for
 * channels the data lacks. The manager keeps one VertexFormat per distinct layout; a caller asks
 * that format for a declaration by requested mask, which comes from the format's sorted cache or
 * is built on a miss. BuildDeclaration numbers default streams after the data streams, and
 * AddVertexStreams appends the matching buffers, so slot choice and order must stay the same in
 * both.
 */
#include "Runtime/Meshes/VertexData/VertexFormat.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/VertexData.h"

namespace
{
// The uv sets are always let through: a missing set reads the nearest lower one.
const uint32_t kTexCoordChannelsMask = 0x78;
// Default streams are read with stride 8: colour (slot 0) at offset 4 reads white, normal and
// tangent (slot 1) the bytes at their offsets.
const uint32_t kDefaultStreamStride = 8;

int DefaultStreamSlot(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}

bool IsTexCoordChannel(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

MeshVertexFormatManager* s_Manager = nullptr;

void CreateMeshVertexFormatManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = ZOLVA_NEW(MeshVertexFormatManager, kMemGeometry)();
}

void DestroyMeshVertexFormatManager(void*)
{
    if (s_Manager != nullptr)
        ZOLVA_DELETE(s_Manager, kMemGeometry);
    // Cleared so that GetMeshVertexFormatManager answers null after clean-up and a later start-up
    // creates a new manager.
    s_Manager = nullptr;
}

RuntimeInitCallbacks::Registration s_ManagerInit(CreateMeshVertexFormatManager, DestroyMeshVertexFormatManager, 0);
}

uint32_t GetDefaultStreamChannelMask()
{
    // Without a device there is no renderer to ask, so no channel counts as having a default
    // stream.
    if (!IsGfxDevice())
        return 0;
    switch (GetGfxDevice().GetRenderer())
    {
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
            return 1u << kShaderChannelColor;
        default:
            return 0;
    }
}

VertexFormat::VertexFormat(uint32_t formatID, const VertexChannelsLayout& layout, bool useRealDevice)
    : m_FormatID(formatID),
      m_AvailableChannels(0),
      m_Layout(layout),
      m_UseRealDevice(useRealDevice)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // A dimension of 0 marks an absent channel, whatever the rest of its record holds.
        if (layout.channels[channel].dimension != 0)
            m_AvailableChannels |= 1u << channel;
    }
}

uint32_t VertexFormat::GetStreamCount() const
{
    // Counts up to the highest stream used, gaps included: channels in streams 0 and 2 give 3.
    // Default and second-format streams are numbered from this count.
    uint32_t count = 1;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (m_AvailableChannels & (1u << channel))
            count = std::max(count, uint32_t(m_Layout.channels[channel].stream) + 1);
    }
    return count;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t requestedMask, const VertexFormat* second)
{
    // The mask is cut before the key is made, so requests that differ only in dropped channels
    // share one cache entry. With position alone in the data and no default streams, 0x07 becomes
    // 0x01.
    const uint32_t mask = requestedMask & (m_AvailableChannels | GetDefaultStreamChannelMask() | kTexCoordChannelsMask);
    const uint32_t serial = (m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice()).GetDeviceSerial();
    if (serial != m_DeviceSerial)
    {
        // The pointers are only forgotten, not freed, since the device's own cache owns them.
        m_Declarations.clear();
        m_DeviceSerial = serial;
    }
    // Manager-made IDs start at 1, so 0 in the high half can stand for no second format. Mask 0x09
    // with second ID 2 gives 0x0000000200000009.
    const uint64_t key = uint64_t(mask) | (uint64_t(second != nullptr ? second->m_FormatID : 0) << 32);
    auto found = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                                  [](const auto& entry, uint64_t value) { return entry.first < value; });
    if (found != m_Declarations.end() && found->first == key)
        return found->second;
    VertexDeclaration* declaration = BuildDeclaration(mask, second);
    // The lower bound found above is also the insertion point that keeps the vector sorted. It is
    // still valid here because BuildDeclaration is const and leaves the cache alone.
    m_Declarations.insert(found, {key, declaration});
    return declaration;
}

VertexDeclaration* VertexFormat::BuildDeclaration(uint32_t mask, const VertexFormat* second) const
{
    uint32_t streamCount = GetStreamCount();
    VertexChannelsLayout secondLayout{};
    if (second != nullptr)
    {
        secondLayout = second->m_Layout;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            // Shifts a local copy, so the second format's own layout stays as it was. If this
            // format has 2 streams, the second's stream 0 becomes stream 2.
            if (second->m_AvailableChannels & (1u << channel))
                secondLayout.channels[channel].stream = uint8_t(secondLayout.channels[channel].stream + streamCount);
        }
        streamCount += second->GetStreamCount();
    }

    const uint32_t defaultMask = GetDefaultStreamChannelMask();
    VertexChannelsLayout output{};
    int defaultStreams[2] = {-1, -1};
    ChannelInfo lastTexCoord{};
    // Stops after the highest requested channel; a mask of 0 builds an empty layout. Lower
    // channels are visited even when not requested, because a uv set among them may serve as the
    // fallback.
    for (int channel = 0; channel < kShaderChannelCount && (1u << channel) <= mask; ++channel)
    {
        const uint32_t bit = 1u << channel;
        ChannelInfo record = m_Layout.channels[channel];
        if (second != nullptr && (second->m_AvailableChannels & bit))
            record = secondLayout.channels[channel];
        // Must come before the mask test: with only uv0 in the data and only uv1 requested, uv1
        // still reads uv0's record.
        if (IsTexCoordChannel(channel) && record.IsValid())
            lastTexCoord = record;
        if (!(mask & bit))
            continue;
        if (record.IsValid())
            output.channels[channel] = record;
        else if (IsTexCoordChannel(channel) && lastTexCoord.IsValid())
            output.channels[channel] = lastTexCoord;
        else if (defaultMask & bit)
        {
            // A slot gets its stream number when its first channel needs it, and later channels of
            // that slot reuse the number.
            int& stream = defaultStreams[DefaultStreamSlot(channel)];
            if (stream < 0)
                stream = int(streamCount++);
            const bool readsSecondWord = channel == kShaderChannelNormal || channel == kShaderChannelColor;
            output.channels[channel] = ChannelInfo{uint8_t(stream), uint8_t(readsSecondWord ? 4 : 0),
                                                   kChannelFormatColor, 4};
        }
    }
    GfxDevice& device = m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    return device.GetVertexDeclaration(output);
}

VertexFormat* MeshVertexFormatManager::GetVertexFormatForLayout(const VertexChannelsLayout& layout)
{
    auto found = m_Formats.find(layout);
    if (found != m_Formats.end())
        return &found->second;
    ++m_LastFormatID;
    // Map nodes don't move when others are inserted, so the returned pointer stays good as more
    // formats are added.
    return &m_Formats.try_emplace(layout, uint32_t(m_LastFormatID), layout, false).first->second;
}

VertexFormat* MeshVertexFormatManager::GetVertexFormat(uint32_t channelMask)
{
    // Zeroed first because GetDefaultChannelLayout leaves channels outside the mask untouched, and
    // stray bytes there would make equal masks yield different map keys.
    VertexChannelsLayout layout{};
    VertexData::GetDefaultChannelLayout(channelMask & kAllVertexChannelsMask, kDefaultVertexChannelFormats,
                                        layout.channels);
    return GetVertexFormatForLayout(layout);
}

MeshVertexFormatManager* GetMeshVertexFormatManager()
{
    return s_Manager;
}

VertexFormat* StaticVertexFormat::Get()
{
    // Nothing is cached while there is no manager, so a call made too early returns null and a
    // later one tries again.
    if (m_Format == nullptr && s_Manager != nullptr)
        m_Format = s_Manager->GetVertexFormat(m_ChannelMask);
    return m_Format;
}

void VertexBufferData::AddVertexStreams(MeshBuffers& buffers, uint32_t vertexCount, uint32_t requestedMask,
                                        uint32_t availableMask)
{
    const uint32_t missing = requestedMask & ~availableMask & GetDefaultStreamChannelMask();
    bool slotAdded[2] = {false, false};
    GfxDevice& device = GetGfxDevice();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const int slot = DefaultStreamSlot(channel);
        // Channels sharing a slot add one buffer between them, and streams stop being added once
        // kMaxVertexStreams are bound.
        if (!(missing & (1u << channel)) || slotAdded[slot] || buffers.streamCount >= kMaxVertexStreams)
            continue;
        slotAdded[slot] = true;
        buffers.streams[buffers.streamCount++] =
            VertexStreamSource{device.GetDefaultVertexBuffer(slot, int(vertexCount)), kDefaultStreamStride};
    }
}

void VertexBufferData::AddVertexStreamsFromVertexData(MeshBuffers& buffers, const DrawBuffersRange& range,
                                                      uint32_t requestedMask, uint32_t availableMask)
{
    // With first vertex 100, base vertex 20 and 30 vertices, the default buffers are requested for
    // 150 vertices.
    AddVertexStreams(buffers, range.firstVertex + range.baseVertex + range.vertexCount, requestedMask, availableMask);
}

#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"

// The vocabulary of vertex layouts shared by every producer and consumer of geometry: channels
// (ShaderChannel), their records (ChannelInfo, 4 bytes each) and the 32-byte layout key
// (VertexChannelsLayout, ordered byte-wise) come from the device layer; this file adds the
// component formats' sizes, stream records and the vertex block itself.

enum
{
    kMaxVertexStreams = 4,
    kMaxVertexChannelFormat = kChannelFormatByte, // formats 0-3 are vertex data; 4 is the device's own
    kMaxVertexChannelDimension = 4,
    kAllVertexChannelsMask = (1u << kShaderChannelCount) - 1
};

// One entry of a format table: a table has one entry per ShaderChannel.
struct VertexChannelFormatAndDimension
{
    uint8_t format;
    uint8_t dimension;
};

// Position, normal: Float32 x3; colour: UNorm8 x4; uv0-3: Float32 x2; tangent: Float32 x4.
extern const VertexChannelFormatAndDimension kDefaultVertexChannelFormats[kShaderChannelCount];

// Bytes per component of a VertexChannelFormat: 4, 2, 1, 1.
uint32_t GetVertexFormatSize(uint32_t format);

// One stream of a VertexData; all zero when it holds no channel.
struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0; // of the stream's block in the data buffer, a multiple of 16
    uint8_t stride = 0;
};

// The vertex attributes of a mesh: up to eight channels interleaved in up to four streams of one
// owned buffer. Inside a stream channels are packed in channel order from offset 0; stream blocks
// follow in stream order, each on a 16-byte boundary; the buffer holds 16 spare bytes past the
// data (vector code reads 16 bytes per three-float position) and is 32-byte aligned under
// kMemVertexData. Not copyable: copies go through the (source, channel mask) constructor.
class VertexData
{
public:
    VertexData();
    // A copy of source holding only the channels of channelMask, in source's streams and formats
    // (only the layout when source holds no bytes).
    VertexData(const VertexData& source, uint32_t channelMask);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Stride of one stream holding the channels of mask in channel order; offsets (8 entries, or
    // null) receive each present channel's offset.
    static uint32_t CalculateStride(uint32_t mask, const VertexChannelFormatAndDimension* formats,
                                    uint32_t* offsets = nullptr);
    // Writes the stream-0 record of every channel of mask (others untouched); returns the stride.
    static uint32_t GetDefaultChannelLayout(uint32_t mask, const VertexChannelFormatAndDimension* formats,
                                            ChannelInfo* records);
    // The same over maskA | maskB, a channel of maskA taking its format from formatsA.
    static uint32_t BuildChannelLayout(uint32_t maskA, const VertexChannelFormatAndDimension* formatsA, uint32_t maskB,
                                       const VertexChannelFormatAndDimension* formatsB, ChannelInfo* records);

    void GetChannelFormatsAndDimensions(VertexChannelFormatAndDimension* formats) const;
    void GetStreamChannelMasks(uint32_t* masks) const;

    // Lays out vertexCount vertices of (present | add) & ~remove, stream s holding the channels
    // of streamMasks[s]; added channels take their format from formats, kept ones their own.
    // Touches no bytes. Returns the bytes the layout needs (m_DataSize, unclipped).
    uint64_t UpdateStreams(uint32_t vertexCount, uint32_t add, uint32_t remove, const uint32_t* streamMasks,
                           const VertexChannelFormatAndDimension* formats);
    // UpdateStreams, then the buffer: freed at 0 vertices, grown in place when the layout is
    // unchanged, else moved into a new buffer with the channels kept by both layouts copied for
    // the smaller vertex count. New channels and vertices are left unset.
    void Resize(uint32_t vertexCount, uint32_t add, uint32_t remove, const uint32_t* streamMasks,
                const VertexChannelFormatAndDimension* formats);
    // Describes a caller's packed array (count elements of one channel) on an empty VertexData,
    // for CopyVertexChannels to copy into or out of. The array is borrowed, never freed.
    void InitSingleChannelView(void* array, uint32_t vertexCount, int channel, uint8_t format, uint8_t dimension);
    // Frees the bytes; the layout and counts stay.
    void Deallocate();
    void Swap(VertexData& other);
    // Reverses the bytes of every Float32 and Float16 component in place.
    void SwapByteOrder();

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    VertexChannelsLayout GetChannelLayout() const;
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVertexSize() const { return uint32_t(m_VertexSize); }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetStreamCount() const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    // A channel's element in vertex `vertex` and the stride to the next; {null, 1} when the
    // channel is absent or there are no bytes.
    struct StridedPointer
    {
        uint8_t* data;
        uint32_t stride;
    };
    StridedPointer GetStridedChannelAt(int channel, uint32_t vertex) const;
    // The channel's element of vertex 0; null when the channel is absent or there is no buffer.
    uint8_t* GetChannelDataPtr(int channel);
    const uint8_t* GetChannelDataPtr(int channel) const;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The stored channel record, named as the files name it.
    struct StoredChannel
    {
        ChannelInfo info;

        static const char* GetTypeString() { return "ChannelInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(info.stream, "stream");
            transfer.Transfer(info.offset, "offset");
            transfer.Transfer(info.format, "format");
            transfer.Transfer(info.dimension, "dimension");
        }
    };

    // Lays out the records read from a file (older record counts upgraded) and answers the bytes
    // the layout needs; false, logged, when the records are no layout this engine can read.
    bool RebuildStoredLayout(uint32_t storedMask, uint32_t vertexCount, std::vector<StoredChannel>& stored,
                             uint64_t& layoutSize);
    // Draws trust the layout to lie inside the bytes: unreadable records or bytes short of the
    // layout leave the data without channels or vertices.
    void CheckStoredData(bool layoutValid, uint64_t layoutSize);
    static uint8_t* AllocateBuffer(uint32_t dataSize);
    void FreeBuffer();

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_BorrowedData; // a single-channel view over a caller's array
};

// Copies the channels of channelMask for the first vertexCount vertices from source's layout to
// destination's, converting formats. An unsupported pair logs "Unsupported conversion of vertex
// formats" and leaves that destination channel untouched; the other channels are still copied.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination);

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        uint32_t storedMask = 0;
        uint32_t vertexCount = 0;
        std::vector<StoredChannel> stored;
        transfer.Transfer(storedMask, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(stored, "m_Channels");
        uint64_t layoutSize = 0;
        const bool layoutValid = RebuildStoredLayout(storedMask, vertexCount, stored, layoutSize);
        uint32_t byteCount = 0;
        transfer.TransferTypelessDataHeader(byteCount, "m_DataSize");
        bool present = true;
        if constexpr (requires { transfer.DidReadLastProperty(); })
            present = transfer.DidReadLastProperty();
        if (present)
        {
            FreeBuffer();
            m_Data = AllocateBuffer(byteCount);
            m_DataSize = byteCount;
            transfer.TransferTypelessDataBytes(byteCount, m_Data);
        }
        CheckStoredData(layoutValid, layoutSize);
    }
    else
    {
        // The write pass always stores all eight records.
        std::vector<StoredChannel> stored(kShaderChannelCount);
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            stored[size_t(channel)].info = m_Channels[channel];
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
        transfer.Transfer(m_VertexCount, "m_VertexCount");
        transfer.Transfer(stored, "m_Channels");
        transfer.TransferTypelessData(m_DataSize, "m_DataSize");
        if constexpr (TransferFunction::IsWriting())
            transfer.TransferTypelessDataBytes(m_DataSize, m_Data);
    }
}

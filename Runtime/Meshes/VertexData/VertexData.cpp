/*
 * Keeps the channels of all vertices in one buffer divided into streams, each interleaving its
 * channels at a fixed stride. UpdateStreams works out a layout and touches no bytes; the copy
 * constructor and Resize call it and then provide the buffer, while CopyVertexChannels moves or
 * converts data between two layouts. Stored data passes through RebuildStoredLayout, whose verdict
 * and size CheckStoredData uses to empty an object whose bytes do not cover the layout.
 * m_BorrowedData marks bytes that belong to someone else, which FreeBuffer leaves alone.
 */
#include "Runtime/Meshes/VertexData/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Blitter/HalfConversion.h"

// Indexed by channel and used when stored data has no usable channel records. A vertex with all
// eight takes 12 + 12 + 4 + 4 * 8 + 16 = 76 bytes.
const VertexChannelFormatAndDimension kDefaultVertexChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}};

namespace
{
const uint32_t kBufferAlignment = 32;
// Allocated past m_DataSize and not counted in it; the reallocation in Resize must add them just
// as AllocateBuffer does.
const uint32_t kBufferSpareBytes = 16;

uint32_t ElementSize(uint32_t format, uint32_t dimension)
{
    return GetVertexFormatSize(format) * dimension;
}

bool SameStreams(const StreamInfo* a, const StreamInfo* b)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (a[s].channelMask != b[s].channelMask || a[s].offset != b[s].offset || a[s].stride != b[s].stride)
            return false;
    }
    return true;
}

// Float32 to UNorm8 and SNorm8; a NaN, which has no byte, becomes 0.
uint8_t FloatToUNorm8(float x)
{
    // Written as a negated test so that a NaN, for which >= is false, ends here too.
    if (!(x >= 0.0f))
        return 0;
    if (x > 1.0f)
        return 255;
    return uint8_t(x * 255.0f + 0.5f);
}

int8_t FloatToSNorm8(float x)
{
    // std::clamp would let a NaN through, and converting one to an integer is undefined.
    if (std::isnan(x))
        return 0;
    x = std::clamp(x, -1.0f, 1.0f);
    // floor keeps the rounding even across zero: -1 gives floor(-126.5) = -127, where a plain cast
    // would give -126. The value -128 is never written.
    return int8_t(std::floor(x * 127.0f + 0.5f));
}

// One vertex's components of a converted channel; false for a pair without a rule.
using ConvertFunction = void (*)(const uint8_t* source, uint8_t* destination, uint32_t components);

// Goes through memcpy because a component may lie at any byte offset. The conversion is a template
// argument, so CopyVertexChannels makes one indirect call for each vertex, not for each component.
template<class Source, class Destination, Destination (*Convert)(Source)>
void ConvertComponents(const uint8_t* source, uint8_t* destination, uint32_t components)
{
    for (uint32_t i = 0; i < components; ++i)
    {
        Source value;
        memcpy(&value, source + i * sizeof(Source), sizeof(Source));
        const Destination converted = Convert(value);
        memcpy(destination + i * sizeof(Destination), &converted, sizeof(Destination));
    }
}

float HalfToFloat(uint16_t half)
{
    return HalfConversion::Get().HalfToFloat(half);
}
float UNorm8ToFloat(uint8_t value)
{
    return float(value) / 255.0f;
}
float SNorm8ToFloat(int8_t value)
{
    return float(value) * 0.007874016f;
}

// Float32 has to be on one side: the other formats have no rule between them, and Float32 has none
// to Float16. Equal formats do not get here, as CopyVertexChannels handles them first.
ConvertFunction FindConversion(uint32_t from, uint32_t to)
{
    if (to == kChannelFormatFloat)
    {
        switch (from)
        {
            case kChannelFormatFloat16:
                return &ConvertComponents<uint16_t, float, &HalfToFloat>;
            case kChannelFormatColor:
                return &ConvertComponents<uint8_t, float, &UNorm8ToFloat>;
            case kChannelFormatByte:
                return &ConvertComponents<int8_t, float, &SNorm8ToFloat>;
            default:
                return nullptr;
        }
    }
    if (from == kChannelFormatFloat && to == kChannelFormatColor)
        return &ConvertComponents<float, uint8_t, &FloatToUNorm8>;
    if (from == kChannelFormatFloat && to == kChannelFormatByte)
        return &ConvertComponents<float, int8_t, &FloatToSNorm8>;
    return nullptr;
}

// Whole elements of 4, 8 and 12 bytes move as 32-bit words.
template<size_t Bytes>
void CopyFixedElements(const uint8_t* source, uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride,
                       uint32_t vertexCount)
{
    for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride, destination += destinationStride)
        memcpy(destination, source, Bytes);
}

// A shorter source is filled up with zero bytes and a longer one is cut. Three floats into four
// copy 12 bytes and clear 4; four into three copy 12 and take the fixed-size path.
void CopySameFormat(const uint8_t* source, uint32_t sourceStride, uint32_t sourceBytes, uint8_t* destination,
                    uint32_t destinationStride, uint32_t destinationBytes, uint32_t vertexCount)
{
    const uint32_t copied = std::min(sourceBytes, destinationBytes);
    if (copied == destinationBytes && copied == 4)
        return CopyFixedElements<4>(source, sourceStride, destination, destinationStride, vertexCount);
    if (copied == destinationBytes && copied == 8)
        return CopyFixedElements<8>(source, sourceStride, destination, destinationStride, vertexCount);
    if (copied == destinationBytes && copied == 12)
        return CopyFixedElements<12>(source, sourceStride, destination, destinationStride, vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride, destination += destinationStride)
    {
        memcpy(destination, source, copied);
        memset(destination + copied, 0, destinationBytes - copied);
    }
}
}

uint32_t GetVertexFormatSize(uint32_t format)
{
    static const uint8_t kSizes[kMaxVertexChannelFormat + 1] = {4, 2, 1, 1};
    return format <= kMaxVertexChannelFormat ? kSizes[format] : 0;
}

VertexData::VertexData()
    : m_Channels(),
      m_Streams(),
      m_VertexSize(0),
      m_Data(nullptr),
      m_CurrentChannels(0),
      m_VertexCount(0),
      m_DataSize(0),
      m_BorrowedData(false)
{
}

VertexData::VertexData(const VertexData& source, uint32_t channelMask) : VertexData()
{
    uint32_t streamMasks[kMaxVertexStreams];
    VertexChannelFormatAndDimension formats[kShaderChannelCount];
    source.GetStreamChannelMasks(streamMasks);
    source.GetChannelFormatsAndDimensions(formats);
    // This object has no channels yet, so only those in both the mask and the source's streams get
    // in, on the same streams and with the same formats.
    UpdateStreams(source.m_VertexCount, channelMask, 0, streamMasks, formats);
    // A source whose bytes were freed keeps only its layout, and so does the copy.
    if (source.m_Data == nullptr)
        return;
    m_Data = AllocateBuffer(m_DataSize);
    if (m_DataSize == source.m_DataSize)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, channelMask, source, *this);
}

VertexData::~VertexData()
{
    FreeBuffer();
}

uint8_t* VertexData::AllocateBuffer(uint32_t dataSize)
{
    return static_cast<uint8_t*>(
        ZOLVA_MALLOC_ALIGNED(kMemVertexData, size_t(dataSize) + kBufferSpareBytes, kBufferAlignment));
}

// Borrowed bytes are let go, not freed. Only the pointer and the flag are reset; the layout,
// vertex count and m_DataSize stay.
void VertexData::FreeBuffer()
{
    if (m_Data != nullptr && !m_BorrowedData)
        ZOLVA_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_BorrowedData = false;
}

void VertexData::Deallocate()
{
    FreeBuffer();
}

// Packs the masked channels in ascending order without gaps: three floats and four colour bytes
// get the offsets 0 and 12 and the stride 16. Offsets of channels outside the mask are not
// written.
uint32_t VertexData::CalculateStride(uint32_t mask, const VertexChannelFormatAndDimension* formats, uint32_t* offsets)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(mask & (1u << channel)))
            continue;
        if (offsets != nullptr)
            offsets[channel] = stride;
        stride += ElementSize(formats[channel].format, formats[channel].dimension);
    }
    return stride;
}

uint32_t VertexData::GetDefaultChannelLayout(uint32_t mask, const VertexChannelFormatAndDimension* formats,
                                             ChannelInfo* records)
{
    return BuildChannelLayout(mask, formats, 0, formats, records);
}

// Lays out the union of both masks in stream 0; a channel in both takes its format from A. Records
// of channels in neither keep what the caller put there.
uint32_t VertexData::BuildChannelLayout(uint32_t maskA, const VertexChannelFormatAndDimension* formatsA, uint32_t maskB,
                                        const VertexChannelFormatAndDimension* formatsB, ChannelInfo* records)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const uint32_t bit = 1u << channel;
        if (!((maskA | maskB) & bit))
            continue;
        const VertexChannelFormatAndDimension& format = (maskA & bit) ? formatsA[channel] : formatsB[channel];
        records[channel] = ChannelInfo{0, uint8_t(stride), format.format, format.dimension};
        stride += ElementSize(format.format, format.dimension);
    }
    return stride;
}

void VertexData::GetChannelFormatsAndDimensions(VertexChannelFormatAndDimension* formats) const
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        formats[channel] = {m_Channels[channel].format, m_Channels[channel].dimension};
}

void VertexData::GetStreamChannelMasks(uint32_t* masks) const
{
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        masks[stream] = m_Streams[stream].channelMask;
}

VertexChannelsLayout VertexData::GetChannelLayout() const
{
    VertexChannelsLayout layout;
    memcpy(layout.channels, m_Channels, sizeof(layout.channels));
    return layout;
}

// One past the highest stream in use, not the number in use: streams 0 and 2 give 3, so a loop up
// to the count reaches both.
uint32_t VertexData::GetStreamCount() const
{
    uint32_t count = 0;
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        if (m_Streams[stream].channelMask != 0)
            count = uint32_t(stream) + 1;
    }
    return count;
}

uint8_t* VertexData::GetChannelDataPtr(int channel)
{
    return const_cast<uint8_t*>(static_cast<const VertexData*>(this)->GetChannelDataPtr(channel));
}

const uint8_t* VertexData::GetChannelDataPtr(int channel) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

VertexData::StridedPointer VertexData::GetStridedChannelAt(int channel, uint32_t vertex) const
{
    if (m_Data == nullptr || m_Channels[channel].dimension == 0)
        return {nullptr, 1};
    const StreamInfo& stream = m_Streams[m_Channels[channel].stream];
    return {m_Data + stream.offset + m_Channels[channel].offset + size_t(vertex) * stream.stride, stream.stride};
}

// Channels in add win over remove and take the given formats, while kept channels hold on to
// theirs. A channel that no stream mask names is dropped, and the masks must not overlap: a
// channel in two would take room in both yet be found only in the later one. Offsets and strides
// are stored in a byte, so a stream's stride has to stay below 256.
uint64_t VertexData::UpdateStreams(uint32_t vertexCount, uint32_t add, uint32_t remove, const uint32_t* streamMasks,
                                   const VertexChannelFormatAndDimension* formats)
{
    const uint32_t old = m_CurrentChannels;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t dataOffset = 0;
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        m_Streams[stream] = StreamInfo();
        const uint32_t mask = (add | (old & ~remove)) & streamMasks[stream] & kAllVertexChannelsMask;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if (!(mask & (1u << channel)))
                continue;
            ChannelInfo& info = m_Channels[channel];
            info.stream = uint8_t(stream);
            info.offset = uint8_t(stride);
            if (add & (1u << channel))
            {
                info.format = formats[channel].format;
                info.dimension = formats[channel].dimension;
            }
            stride += ElementSize(info.format, info.dimension);
        }
        // Streams start on multiples of 16: 3 vertices of 12 bytes end at 36, so the next stream
        // begins at 48. The end of the last one is not padded.
        dataOffset = (dataOffset + 15) & ~uint64_t(15);
        m_Streams[stream] = StreamInfo{mask, uint32_t(dataOffset), uint8_t(stride)};
        m_VertexSize += stride;
        dataOffset += uint64_t(stride) * vertexCount;
    }
    // Dropped channels are reset because GetStridedChannelAt takes a dimension of 0 for a missing
    // channel, and Resize compares the records as raw bytes.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(m_CurrentChannels & (1u << channel)))
            m_Channels[channel] = ChannelInfo();
    }
    m_DataSize = uint32_t(dataOffset);
    return dataOffset;
}

// Channels new to the layout and vertices past the old count are not given values here; that is
// left to the caller. Borrowed bytes are never resized in place: the object moves to a buffer of
// its own.
void VertexData::Resize(uint32_t vertexCount, uint32_t add, uint32_t remove, const uint32_t* streamMasks,
                        const VertexChannelFormatAndDimension* formats)
{
    // The old layout, as a view over the old bytes, for the copy into the new one.
    VertexData old;
    memcpy(old.m_Channels, m_Channels, sizeof(m_Channels));
    memcpy(old.m_Streams, m_Streams, sizeof(m_Streams));
    old.m_CurrentChannels = m_CurrentChannels;
    old.m_VertexCount = m_VertexCount;
    old.m_DataSize = m_DataSize;
    old.m_Data = m_Data;
    // Marked as borrowed so that the destructor of old does not free bytes this function still
    // deals with.
    old.m_BorrowedData = true;

    UpdateStreams(vertexCount, add, remove, streamMasks, formats);
    if (vertexCount == 0)
    {
        FreeBuffer();
        return;
    }
    // Bytes can stay where they are only if every channel and stream offset does. A lone stream
    // stays at offset 0 for any count; with two, a change in the first one's size can move the
    // second, and then the copy below is needed.
    if (m_Data != nullptr && !m_BorrowedData && memcmp(old.m_Channels, m_Channels, sizeof(m_Channels)) == 0 &&
        SameStreams(old.m_Streams, m_Streams))
    {
        m_Data = static_cast<uint8_t*>(ZOLVA_REALLOC_ALIGNED(kMemVertexData, m_Data,
                                                             size_t(m_DataSize) + kBufferSpareBytes, kBufferAlignment));
        return;
    }
    // Read before the flag is cleared: the old bytes are freed after the copy only if this object
    // owned them.
    const bool ownedOld = !m_BorrowedData;
    m_Data = AllocateBuffer(m_DataSize);
    m_BorrowedData = false;
    if (old.m_Data == nullptr)
        return;
    CopyVertexChannels(std::min(old.m_VertexCount, vertexCount), old.m_CurrentChannels & m_CurrentChannels, old, *this);
    if (ownedOld)
        ZOLVA_FREE(kMemVertexData, old.m_Data);
}

// Writes only stream 0 and this channel's record and replaces m_Data without freeing it, so it
// expects an object without channels or bytes of its own. The array stays the caller's and must
// outlive the view.
void VertexData::InitSingleChannelView(void* array, uint32_t vertexCount, int channel, uint8_t format,
                                       uint8_t dimension)
{
    const uint32_t bit = 1u << channel;
    const uint32_t size = ElementSize(format, dimension);
    m_Channels[channel] = ChannelInfo{0, 0, format, dimension};
    m_Streams[0] = StreamInfo{bit, 0, uint8_t(size)};
    m_CurrentChannels = bit;
    m_VertexSize = size;
    m_VertexCount = vertexCount;
    m_DataSize = vertexCount * size;
    m_Data = static_cast<uint8_t*>(array);
    m_BorrowedData = true;
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BorrowedData, other.m_BorrowedData);
}

void VertexData::SwapByteOrder()
{
    if (m_Data == nullptr)
        return;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            // Offsets are summed up again in channel order, the order in which UpdateStreams packs
            // them. One-byte formats have nothing to swap but still move the offset on.
            uint32_t offset = 0;
            for (int channel = 0; channel < kShaderChannelCount; ++channel)
            {
                if (!(stream.channelMask & (1u << channel)))
                    continue;
                const ChannelInfo& info = m_Channels[channel];
                const uint32_t componentSize = GetVertexFormatSize(info.format);
                if (info.format == kChannelFormatFloat || info.format == kChannelFormatFloat16)
                {
                    for (uint32_t c = 0; c < info.dimension; ++c)
                        std::reverse(vertex + offset + c * componentSize, vertex + offset + (c + 1) * componentSize);
                }
                offset += componentSize * info.dimension;
            }
        }
    }
}

// The number of records tells the stored form: one per channel, six with the tangent last, or none
// but a mask. A bad record returns false before the layout or layoutSize is touched, and
// CheckStoredData then clears the object. An unknown number of records is reported but still
// returns true, with an empty layout.
bool VertexData::RebuildStoredLayout(uint32_t storedMask, uint32_t vertexCount, std::vector<StoredChannel>& stored,
                                     uint64_t& layoutSize)
{
    ChannelInfo records[kShaderChannelCount] = {};
    uint32_t mask = storedMask;
    switch (stored.size())
    {
        case 8:
            for (int channel = 0; channel < kShaderChannelCount; ++channel)
                records[channel] = stored[size_t(channel)].info;
            break;
        case 6:
            for (int channel = 0; channel <= kShaderChannelTexCoord1; ++channel)
                records[channel] = stored[size_t(channel)].info;
            records[kShaderChannelTangent] = stored[5].info;
            // With six records, a colour in the Color format counts as four components, whatever
            // number was stored.
            if (records[kShaderChannelColor].format == kChannelFormatColor)
                records[kShaderChannelColor].dimension = 4;
            break;
        case 0:
            // Bits 0 to 4 keep their place and bit 5 moves to bit 7: 0x3F becomes 0x9F.
            mask = (mask & 0x1F) | ((mask << 2) & 0x80);
            break;
        default:
            ErrorString("Unknown shader channel count");
            mask = 0;
            break;
    }

    uint32_t present = 0;
    uint32_t streamMasks[kMaxVertexStreams] = {};
    VertexChannelFormatAndDimension formats[kShaderChannelCount];
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const ChannelInfo& info = records[channel];
        formats[channel] = {info.format, info.dimension};
        if (info.dimension == 0)
            continue;
        // The stream number is about to index streamMasks, and an unknown format would count as
        // zero bytes.
        if (info.stream >= kMaxVertexStreams || info.format > kMaxVertexChannelFormat ||
            info.dimension > kMaxVertexChannelDimension)
        {
            ErrorStringMsg("Vertex data channel %d has an invalid record (stream %u, format %u, dimension %u)", channel,
                           info.stream, info.format, info.dimension);
            return false;
        }
        present |= 1u << channel;
        streamMasks[info.stream] |= 1u << channel;
    }
    m_CurrentChannels = 0;
    // Records decide alone as soon as one has a dimension. The mask matters only otherwise, and
    // puts its channels in stream 0 with the default formats.
    if (present != 0)
    {
        layoutSize = UpdateStreams(vertexCount, present, ~present, streamMasks, formats);
        return true;
    }
    mask &= kAllVertexChannelsMask;
    const uint32_t defaultStreams[kMaxVertexStreams] = {mask, 0, 0, 0};
    layoutSize = UpdateStreams(vertexCount, mask, ~mask, defaultStreams, kDefaultVertexChannelFormats);
    return true;
}

// Needs m_DataSize to hold the stored byte count by now: UpdateStreams leaves the layout's own
// size there, which would meet the size test by itself. Either the bytes cover the layout or the
// object ends up empty; 3 vertices of 12 bytes need 36, so 32 stored bytes are dropped along with
// the layout.
void VertexData::CheckStoredData(bool layoutValid, uint64_t layoutSize)
{
    // Vertices without a single byte of channel data are none: a stored count alone would size
    // the default streams of every draw.
    if (layoutValid && layoutSize == 0)
        m_VertexCount = 0;
    if (layoutValid && (m_Data != nullptr || layoutSize == 0) && layoutSize <= m_DataSize)
        return;
    // A bad record has been reported already, and layoutSize was not set for it.
    if (layoutValid)
        ErrorStringMsg("Vertex data holds %u bytes, fewer than the %llu its layout needs", m_DataSize,
                       static_cast<unsigned long long>(layoutSize));
    FreeBuffer();
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

// Goes channel by channel, as streams, offsets and strides may differ on the two sides; a channel
// missing from either is skipped. vertexCount must not exceed the count of either object, and the
// buffers must not overlap, since the bytes move by memcpy.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    const uint8_t* sourceData = source.GetDataPtr();
    uint8_t* destinationData = destination.GetDataPtr();
    if (sourceData == nullptr || destinationData == nullptr)
        return;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        const ChannelInfo& from = source.GetChannel(channel);
        const ChannelInfo& to = destination.GetChannel(channel);
        const uint8_t* read = source.GetChannelDataPtr(channel);
        uint8_t* write = destination.GetChannelDataPtr(channel);
        if (read == nullptr || write == nullptr)
            continue;
        const uint32_t readStride = source.GetChannelStride(channel);
        const uint32_t writeStride = destination.GetChannelStride(channel);
        if (from.format == to.format)
        {
            CopySameFormat(read, readStride, ElementSize(from.format, from.dimension), write, writeStride,
                           ElementSize(to.format, to.dimension), vertexCount);
            continue;
        }
        const ConvertFunction convert = FindConversion(from.format, to.format);
        if (convert == nullptr)
        {
            // This channel's bytes in the destination stay as they were, and the remaining
            // channels are still copied.
            ErrorString("Unsupported conversion of vertex formats");
            continue;
        }
        // Components the source lacks become zero: two halves into four floats write 8 converted
        // bytes and clear the other 8.
        const uint32_t converted = std::min(from.dimension, to.dimension);
        const uint32_t writtenBytes = converted * GetVertexFormatSize(to.format);
        const uint32_t zeroBytes = ElementSize(to.format, to.dimension) - writtenBytes;
        for (uint32_t v = 0; v < vertexCount; ++v, read += readStride, write += writeStride)
        {
            convert(read, write, converted);
            memset(write + writtenBytes, 0, zeroBytes);
        }
    }
}

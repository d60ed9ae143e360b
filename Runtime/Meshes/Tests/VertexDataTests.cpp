/*
 * Exercises the vertex buffer container from layout to storage: how channels are packed into
 * streams, converted between formats, kept across resizes and copies, byte-swapped, and written
 * and read back. The helpers place raw components in a channel and fetch them again, so
 * expectations are stated per vertex and not per buffer offset. Conversion tests wrap plain
 * vectors in single-channel views and run the ordinary channel copy between them. Reading tests
 * assemble stored blocks by hand, which lets them feed older record counts, big-endian data and
 * invalid records to the readers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/Meshes/VertexData/VertexData.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"

namespace
{
// Puts all channels into stream 0 and leaves the other streams empty.
const uint32_t kOneStream[kMaxVertexStreams] = {kAllVertexChannelsMask, 0, 0, 0};

// A format table with one channel changed.
struct Formats
{
    // Starts as a copy of the default table, so a test names just the channel it changes and the
    // shared defaults stay untouched.
    VertexChannelFormatAndDimension table[kShaderChannelCount];
    Formats() { memcpy(table, kDefaultVertexChannelFormats, sizeof(table)); }
    Formats& Set(int channel, uint8_t format, uint8_t dimension)
    {
        // The values are stored unchecked; returning the object lets a changed table be built in
        // one expression.
        table[channel] = {format, dimension};
        return *this;
    }
};

void Lay(VertexData& data, uint32_t vertexCount, uint32_t mask, const Formats& formats = Formats(),
         const uint32_t* streams = kOneStream)
{
    // The second argument adds channels and the third removes them. Passing ~mask for removal
    // leaves exactly the channels of mask, whatever the data held before.
    data.Resize(vertexCount, mask, ~mask, streams, formats.table);
}

// Copies raw bytes with no conversion, so T must match the channel's stored format and the
// components must fit its dimension. The stride steps over the other channels interleaved in the
// same stream.
template<class T>
void Put(VertexData& data, int channel, uint32_t vertex, const std::vector<T>& components)
{
    memcpy(data.GetChannelDataPtr(channel) + vertex * data.GetChannelStride(channel), components.data(),
           components.size() * sizeof(T));
}

// Reads count components of one vertex as raw bytes. T may be an integer type of the same size
// when a test wants the bit pattern of a float.
template<class T>
std::vector<T> Get(const VertexData& data, int channel, uint32_t vertex, size_t count)
{
    std::vector<T> components(count);
    memcpy(components.data(), data.GetChannelDataPtr(channel) + vertex * data.GetChannelStride(channel),
           count * sizeof(T));
    return components;
}

// Lets floats be compared bit for bit: 0.0f == -0.0f holds, but their bits differ.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// One channel of `count` values in `format`, converted to `target` x `targetDimension`.
template<class From, class To>
std::vector<To> Convert(const std::vector<From>& values, uint8_t from, uint8_t fromDimension, uint8_t to,
                        uint8_t toDimension, To fill = To())
{
    // The vertex count follows from the source dimension: four values at dimension 2 are two
    // vertices.
    const uint32_t count = uint32_t(values.size() / fromDimension);
    std::vector<From> source(values);
    // A fill other than zero reveals components the copy leaves unwritten, since they would keep
    // the fill.
    std::vector<To> destination(size_t(count) * toDimension, fill);
    VertexData sourceView, destinationView;
    // Both views point into the local vectors, so the copy writes straight into destination and
    // the vectors must outlive the views.
    sourceView.InitSingleChannelView(source.data(), count, kShaderChannelTexCoord0, from, fromDimension);
    destinationView.InitSingleChannelView(destination.data(), count, kShaderChannelTexCoord0, to, toDimension);
    CopyVertexChannels(count, kUV0, sourceView, destinationView);
    return destination;
}

// Bytes read back through a stream reader of the given kind.
template<class Reader>
void ReadBytes(const std::vector<uint8_t>& bytes, VertexData& data)
{
    std::vector<uint8_t> block(bytes);
    // Pads the block to a multiple of 16 plus 16 more bytes of filler: 28 bytes become 48. The
    // reader is still told the true length, so the filler lies outside the data.
    block.resize((bytes.size() + 15) / 16 * 16 + 16, 0xEE);
    uint8_t* blocks[1] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    Reader reader(0, kMemDefault);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.TransferValue(data);
    reader.GetCacheReader().End();
}

// A stored vertex data block assembled by hand: mask, count, the channel records, the bytes.
std::vector<uint8_t> StoredBytes(uint32_t mask, uint32_t vertexCount, const std::vector<ChannelInfo>& records,
                                 const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes;
    // Appends the value in the byte order of the machine, which is what the native reader expects.
    auto put = [&](uint32_t value) {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + 4);
    };
    put(mask);
    put(vertexCount);
    put(uint32_t(records.size()));
    for (const ChannelInfo& record : records)
        bytes.insert(bytes.end(), {record.stream, record.offset, record.format, record.dimension});
    // The stored size excludes the padding that follows: 23 data bytes are recorded as 23, then
    // one zero brings the block from 71 to 72 bytes.
    put(uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}
}

TEST(VertexDataLayout, OneStreamPacksChannelsInChannelOrder)
{
    ChannelInfo records[kShaderChannelCount] = {};
    // A colour takes 4 bytes and a uv 8. The colour comes first because of its channel index, not
    // because of the order in the mask expression.
    EXPECT_EQ(12u, VertexData::GetDefaultChannelLayout(kUV0 | kColor, kDefaultVertexChannelFormats, records));
    EXPECT_EQ(0, records[kShaderChannelColor].offset);
    EXPECT_EQ(4, records[kShaderChannelTexCoord0].offset);
    // Dimension 0 marks a channel that is absent.
    EXPECT_EQ(0, records[kShaderChannelVertex].dimension);
    EXPECT_EQ(0u, VertexData::GetDefaultChannelLayout(0, kDefaultVertexChannelFormats, records));

    uint32_t offsets[kShaderChannelCount] = {};
    // Absent channels take no room: uv1 follows the colour directly at 28, and the tangent's 16
    // bytes at 36 end the vertex at 52.
    EXPECT_EQ(52u, VertexData::CalculateStride(kPosition | kNormal | kUV1 | kTangent | kColor,
                                               kDefaultVertexChannelFormats, offsets));
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 24, 28, 36}),
              (std::vector<uint32_t>{offsets[0], offsets[1], offsets[2], offsets[4], offsets[7]}));

    // A channel of mask A takes table A's format, the others table B's.
    const Formats half = Formats().Set(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    ChannelInfo union_[kShaderChannelCount] = {};
    // The uv is in both masks and the first table wins: 12 bytes of position plus two halves make
    // 16, where the default uv would give 20.
    EXPECT_EQ(16u, VertexData::BuildChannelLayout(kUV0, half.table, kPosition | kUV0, kDefaultVertexChannelFormats,
                                                  union_));
    EXPECT_EQ(kChannelFormatFloat16, union_[kShaderChannelTexCoord0].format);
    EXPECT_EQ(12, union_[kShaderChannelTexCoord0].offset);
}

TEST(VertexDataLayout, TwoStreamsStartOnSixteenByteBoundaries)
{
    const uint32_t streams[kMaxVertexStreams] = {kPosition | kNormal | kTangent, kColor | kUV0, 0, 0};
    const uint32_t mask = kPosition | kNormal | kTangent | kColor | kUV0;
    struct Case
    {
        uint32_t vertices;
        uint32_t secondOffset;
    };
    // Ten vertices of 40 bytes end at 400, already a multiple of 16. Three end at 120, so the
    // second stream moves up to 128.
    for (const Case& c : {Case{10, 400}, Case{3, 128}})
    {
        VertexData data;
        data.UpdateStreams(c.vertices, mask, 0, streams, kDefaultVertexChannelFormats);
        EXPECT_EQ(40, data.GetStream(0).stride) << c.vertices;
        EXPECT_EQ(0u, data.GetStream(0).offset) << c.vertices;
        EXPECT_EQ(12, data.GetStream(1).stride) << c.vertices;
        EXPECT_EQ(c.secondOffset, data.GetStream(1).offset) << c.vertices;
        // The end of the last stream is not rounded up: three vertices give 128 + 36 = 164 bytes.
        EXPECT_EQ(c.secondOffset + 12 * c.vertices, data.GetDataSize()) << c.vertices;
        // The vertex size is the sum of both strides, 40 + 12.
        EXPECT_EQ(52u, data.GetVertexSize());
        EXPECT_EQ(1, data.GetChannel(kShaderChannelTexCoord0).stream);
        // Channel offsets count from the start of the vertex within its own stream, so the uv sits
        // at 4 behind the colour.
        EXPECT_EQ(4, data.GetChannel(kShaderChannelTexCoord0).offset);
        EXPECT_EQ(24, data.GetChannel(kShaderChannelTangent).offset);
        EXPECT_EQ(2u, data.GetStreamCount());
    }
}

TEST(VertexDataLayout, LayoutKeysOrderByFirstDifferingByteUnsigned)
{
    VertexChannelsLayout a{}, b{};
    a.channels[0] = ChannelInfo{0, 0, 0, 3};
    b.channels[0] = ChannelInfo{0, 0, 0, 3};
    a.channels[2] = ChannelInfo{0, 12, 2, 4};
    b.channels[2] = ChannelInfo{0, 200, 0, 1}; // larger offset byte decides before the smaller format
    // As a signed byte 200 would be -56 and reverse this result.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    b.channels[2].offset = 12;
    // With equal offsets the format decides, 0 before 2, although b also has the smaller
    // dimension.
    EXPECT_TRUE(b < a);
    // A strict ordering must not place a key before itself, or ordered containers could not
    // recognise equal keys.
    EXPECT_FALSE(a < a);
}

TEST(VertexDataConversion, FloatsToBytesRoundAndClamp)
{
    // 0.5 scales to 127.5 and rounds up to 128; 0.498 scales to 126.99 and gives 127, where
    // truncation would give 126. NaN becomes 0.
    const std::vector<float> values = {-0.2f, 0.5f, 1.3f, 1.0f, 0.0f, 0.498f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ((std::vector<uint8_t>{0, 128, 255, 255, 0, 127, 0}),
              (Convert<float, uint8_t>)(values, kChannelFormatFloat, 1, kChannelFormatColor, 1));
    // Signed values scale by 127 and round away from zero at the half: 0.5 gives 63.5 and then 64,
    // and -0.004 gives -0.508 and then -1. The lower clamp is -127, not -128.
    const std::vector<float> signedValues = {1.0f, -1.0f, -0.004f, 2.0f, -2.0f, 0.0f, 0.5f,
                                             std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ((std::vector<int8_t>{127, -127, -1, 127, -127, 0, 64, 0}),
              (Convert<float, int8_t>)(signedValues, kChannelFormatFloat, 1, kChannelFormatByte, 1));
}

TEST(VertexDataConversion, BytesToFloatsScale)
{
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 128.0f / 255.0f}),
              (Convert<uint8_t, float>)({0, 255, 128}, kChannelFormatColor, 1, kChannelFormatFloat, 1));
    // The signed scale is about 1/127 and the result is not clamped, so -128 comes out slightly
    // below -1.
    EXPECT_EQ((std::vector<float>{127 * 0.007874016f, -128 * 0.007874016f, 0.0f}),
              (Convert<int8_t, float>)({127, -128, 0}, kChannelFormatByte, 1, kChannelFormatFloat, 1));
}

TEST(VertexDataConversion, HalvesWidenExactly)
{
    struct Case
    {
        uint16_t half;
        uint32_t bits;
    };
    // Covers both zeros, the smallest and largest subnormals, the largest finite half (65504),
    // both infinities and an ordinary negative. The smallest subnormal, 0x0001, is 2^-24 and
    // becomes a normal float.
    const Case cases[] = {
        {0x3C00, 0x3F800000}, {0x0000, 0x00000000}, {0x8000, 0x80000000}, {0x0001, 0x33800000}, {0x03FF, 0x387FC000}, {0x7BFF, 0x477FE000}, {0x7C00, 0x7F800000}, {0xFC00, 0xFF800000}, {0xC000, 0xC0000000}};
    for (const Case& c : cases)
    {
        const std::vector<float> out = (Convert<uint16_t, float>)({c.half}, kChannelFormatFloat16, 1, kChannelFormatFloat, 1);
        EXPECT_EQ(c.bits, Bits(out[0])) << std::hex << c.half;
    }
    // NaN compares unequal to itself, so this asks for any NaN and leaves its payload open.
    EXPECT_TRUE(std::isnan((Convert<uint16_t, float>)({0x7E01}, kChannelFormatFloat16, 1, kChannelFormatFloat, 1)[0]));
}

TEST(VertexDataConversion, WideningZeroFillsAndNarrowingDrops)
{
    // Same format.
    EXPECT_EQ((std::vector<float>{1, 2, 0, 0, 3, 4, 0, 0}),
              (Convert<float, float>)({1, 2, 3, 4}, kChannelFormatFloat, 2, kChannelFormatFloat, 4, -9.0f));
    // Narrowing drops the tail of each vertex, so the second vertex contributes 5 and 6, not 3 and
    // 4.
    EXPECT_EQ((std::vector<float>{1, 2, 5, 6}),
              (Convert<float, float>)({1, 2, 3, 4, 5, 6, 7, 8}, kChannelFormatFloat, 4, kChannelFormatFloat, 2));
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9, 0}),
              (Convert<uint8_t, uint8_t>)({7, 8, 9}, kChannelFormatColor, 3, kChannelFormatColor, 4, 0xAA));
    // Converted.
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}),
              (Convert<uint8_t, float>)({0, 255, 17, 34}, kChannelFormatColor, 4, kChannelFormatFloat, 2));
    // The fill of -9 would show through if the two missing components were skipped instead of
    // zeroed.
    EXPECT_EQ((std::vector<float>{1.0f, -2.0f, 0.0f, 0.0f}),
              (Convert<uint16_t, float>)({0x3C00, 0xC000}, kChannelFormatFloat16, 2, kChannelFormatFloat, 4, -9.0f));
    // Clamping and zero filling meet here: 2.0 becomes 255 and the two added components become 0,
    // not 0xAA.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}),
              (Convert<float, uint8_t>)({2.0f}, kChannelFormatFloat, 1, kChannelFormatColor, 3, 0xAA));
}

TEST(VertexDataConversion, UnsupportedPairSkipsOnlyThatChannel)
{
    // Half-float colours into byte colours is the pair without a conversion; the position beside
    // it has matching formats.
    const Formats halfColor = Formats().Set(kShaderChannelColor, kChannelFormatFloat16, 4);
    VertexData source, destination;
    Lay(source, 2, kPosition | kColor, halfColor);
    Lay(destination, 2, kPosition | kColor);
    for (uint32_t v = 0; v < 2; ++v)
    {
        Put<float>(source, kShaderChannelVertex, v, {float(v), 2, 3});
        Put<uint16_t>(source, kShaderChannelColor, v, {0x3C00, 0x3C00, 0x3C00, 0x3C00});
        // Gives the destination recognisable colours, so a skipped channel can be told from a
        // zeroed one.
        Put<uint8_t>(destination, kShaderChannelColor, v, {1, 2, 3, 4});
    }
    LogCapture log;
    CopyVertexChannels(2, kPosition | kColor, source, destination);
    const std::string text = LogCapture::Text();
    EXPECT_NE(std::string::npos, text.find("Unsupported conversion of vertex formats"));
    // First and last occurrence coincide, so the message is logged once per copy and not once per
    // vertex.
    EXPECT_EQ(text.find("Unsupported"), text.rfind("Unsupported"));
    // The last vertex is checked in both channels: its colour keeps the old bytes while its
    // position has arrived.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), Get<uint8_t>(destination, kShaderChannelColor, 1, 4));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Get<float>(destination, kShaderChannelVertex, 1, 3));
}

TEST(VertexDataResize, KeepsDataInPlaceAndCopiesAcrossLayouts)
{
    VertexData data;
    Lay(data, 2, kPosition | kUV0);
    Put<float>(data, kShaderChannelVertex, 1, {1, 2, 3});
    Put<float>(data, kShaderChannelTexCoord0, 1, {4, 5});
    // The buffer starts on a 32-byte boundary.
    EXPECT_EQ(0u, uintptr_t(data.GetDataPtr()) % 32);

    // Only the count changes: the buffer grows with its bytes.
    Lay(data, 40, kPosition | kUV0);
    // Twelve bytes of position and eight of uv make a 20-byte vertex.
    EXPECT_EQ(40u * 20, data.GetDataSize());
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Get<float>(data, kShaderChannelVertex, 1, 3));
    EXPECT_EQ((std::vector<float>{4, 5}), Get<float>(data, kShaderChannelTexCoord0, 1, 2));

    // A new layout: kept channels are copied for the smaller count, the removed one goes.
    const uint32_t streams[kMaxVertexStreams] = {kPosition | kNormal, kUV0, 0, 0};
    // Adds the normal and removes nothing, while the stream masks move the uv to stream 1. Going
    // from 40 vertices to 3 still keeps vertex 1, which the checks read.
    data.Resize(3, kNormal, 0, streams, kDefaultVertexChannelFormats);
    EXPECT_EQ(kPosition | kNormal | kUV0, data.GetChannelMask());
    EXPECT_EQ(1, data.GetChannel(kShaderChannelTexCoord0).stream);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Get<float>(data, kShaderChannelVertex, 1, 3));
    EXPECT_EQ((std::vector<float>{4, 5}), Get<float>(data, kShaderChannelTexCoord0, 1, 2));
    // Here the removal mask drops the normal and the uv, and the position must survive being
    // repacked from a stride of 24 to 12.
    Lay(data, 3, kPosition);
    EXPECT_EQ(kPosition, data.GetChannelMask());
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Get<float>(data, kShaderChannelVertex, 1, 3));

    // Zero vertices leave no buffer at all, even though a channel is requested.
    Lay(data, 0, kPosition);
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(0u, data.GetDataSize());
}

TEST(VertexDataResize, CopyConstructionKeepsTheMaskedChannels)
{
    const uint32_t streams[kMaxVertexStreams] = {kPosition, kColor | kUV0, 0, 0};
    VertexData source;
    source.Resize(2, kPosition | kColor | kUV0, 0, streams, kDefaultVertexChannelFormats);
    Put<float>(source, kShaderChannelVertex, 1, {1, 2, 3});
    Put<uint8_t>(source, kShaderChannelColor, 1, {9, 8, 7, 6});
    Put<float>(source, kShaderChannelTexCoord0, 1, {4, 5});

    VertexData whole(source, source.GetChannelMask());
    // The comparison covers the gap between the streams as well: two positions end at 24 and
    // stream 1 starts at 32.
    EXPECT_EQ(0, memcmp(whole.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()));
    VertexData part(source, kPosition | kUV0);
    EXPECT_EQ(kPosition | kUV0, part.GetChannelMask());
    // Without the colour, stream 1 shrinks from 12 to 8 bytes per vertex, but the uv stays in that
    // stream.
    EXPECT_EQ(8, part.GetStream(1).stride);
    EXPECT_EQ((std::vector<float>{4, 5}), Get<float>(part, kShaderChannelTexCoord0, 1, 2));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Get<float>(part, kShaderChannelVertex, 1, 3));
}

TEST(VertexDataByteOrder, SwapsFloatAndHalfComponentsOnly)
{
    const Formats formats = Formats().Set(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    VertexData data;
    Lay(data, 2, kPosition | kColor | kUV0, formats);
    for (uint32_t v = 0; v < 2; ++v)
    {
        // Integer patterns stand in for the floats, so each byte's place can be followed and no
        // float value is interpreted.
        Put<uint32_t>(data, kShaderChannelVertex, v, {0x01020304, 0x05060708, 0x090A0B0C});
        Put<uint8_t>(data, kShaderChannelColor, v, {1, 2, 3, 4});
        Put<uint16_t>(data, kShaderChannelTexCoord0, v, {0x0102, 0x0304});
    }
    // Each component is swapped at its own width. Reversing the two halves as one 4-byte word
    // would also exchange them, giving 0x0403, 0x0201.
    data.SwapByteOrder();
    EXPECT_EQ((std::vector<uint32_t>{0x04030201, 0x08070605, 0x0C0B0A09}), Get<uint32_t>(data, kShaderChannelVertex, 1, 3));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), Get<uint8_t>(data, kShaderChannelColor, 1, 4));
    EXPECT_EQ((std::vector<uint16_t>{0x0201, 0x0403}), Get<uint16_t>(data, kShaderChannelTexCoord0, 1, 2));
}

TEST(VertexDataTransfer, WrittenDataReadsBack)
{
    const uint32_t streams[kMaxVertexStreams] = {kPosition | kNormal, kUV0, 0, 0};
    VertexData data;
    data.Resize(3, kPosition | kNormal | kUV0, 0, streams, kDefaultVertexChannelFormats);
    // Two streams hold 80 + 24 = 104 bytes. Multiples of 7 are distinct modulo 256 over that
    // range, so a shifted or exchanged byte is noticed.
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = uint8_t(i * 7);
    const std::vector<uint8_t> bytes = WriteWith(0, [&](NativeStreamWriter& writer) { data.Transfer(writer); });
    // mask, count, 8 records, size, data padded to 4
    EXPECT_EQ(12 + 32 + 4 + (data.GetDataSize() + 3) / 4 * 4, bytes.size());

    VertexData back;
    ReadBytes<NativeStreamReader>(bytes, back);
    EXPECT_EQ(data.GetChannelMask(), back.GetChannelMask());
    EXPECT_EQ(0, memcmp(data.GetChannels(), back.GetChannels(), 32));
    // The block stores no stream offsets; the reader has to derive them again from the records and
    // the vertex count.
    EXPECT_EQ(data.GetStream(1).offset, back.GetStream(1).offset);
    ASSERT_EQ(data.GetDataSize(), back.GetDataSize());
    EXPECT_EQ(0, memcmp(data.GetDataPtr(), back.GetDataPtr(), data.GetDataSize()));
}

TEST(VertexDataTransfer, OlderRecordCountsUpgrade)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    const ChannelInfo color{0, 12, kChannelFormatColor, 1};
    const ChannelInfo uv{0, 16, kChannelFormatFloat, 2};
    const ChannelInfo tangent{0, 24, kChannelFormatFloat, 4};

    // Six records: the fifth is uv1, the sixth the tangent; a byte colour has four components.
    VertexData six;
    // The stored mask is 0, so the channels come from the records, and the empty second record
    // means no normal. The sixth record must land in the tangent's slot and leave uv2 empty.
    ReadBytes<NativeStreamReader>(StoredBytes(0, 1, {position, {}, color, uv, uv, tangent}, std::vector<uint8_t>(64)), six);
    EXPECT_EQ(kPosition | kColor | kUV0 | kUV1 | kTangent, six.GetChannelMask());
    EXPECT_EQ(4, six.GetChannel(kShaderChannelColor).dimension);
    EXPECT_EQ(4, six.GetChannel(kShaderChannelTangent).dimension);
    EXPECT_EQ(0, six.GetChannel(kShaderChannelTexCoord2).dimension);
    // 12 + 4 + 8 + 8 + 16: the channel sizes are added up, although both uv records name the same
    // offset.
    EXPECT_EQ(48u, six.GetVertexSize());

    // No records: the mask in the oldest numbering (bit 5 the tangent), default formats.
    VertexData none;
    // 0x29 sets bits 0, 3 and 5: position, uv0 and tangent. Bit 5 must move to the tangent's
    // present place instead of being read as uv2.
    ReadBytes<NativeStreamReader>(StoredBytes(0x21 | 0x08, 2, {}, std::vector<uint8_t>(80)), none);
    EXPECT_EQ(kPosition | kUV0 | kTangent, none.GetChannelMask());
    EXPECT_EQ(36u, none.GetVertexSize());
    // Two vertices need 72 bytes, but the stored size of 80 is kept.
    EXPECT_EQ(80u, none.GetDataSize());

    LogCapture log;
    VertexData unknown;
    // Three records match no known layout, so the data is refused with a message even though its
    // mask and bytes would fit.
    ReadBytes<NativeStreamReader>(StoredBytes(kPosition, 1, {position, position, position}, std::vector<uint8_t>(12)),
                                  unknown);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Unknown shader channel count"));
    EXPECT_EQ(0u, unknown.GetChannelMask());
}

TEST(VertexDataTransfer, SwappedReaderReadsBigEndianCounts)
{
    // As a big-endian file stores it: mask 1 (position), one vertex, no records, 12 bytes.
    const std::vector<uint8_t> bytes = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 12, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    VertexData data;
    // The reader swaps the mask, the counts and the size, but the vertex bytes arrive as stored
    // because their formats decide how they swap.
    ReadBytes<SwappedStreamReader>(bytes, data);
    EXPECT_EQ(kPosition, data.GetChannelMask());
    EXPECT_EQ(1u, data.GetVertexCount());
    // Has to follow the read: 3F 80 00 00 turns into 1.0f only after its four bytes are reversed.
    data.SwapByteOrder();
    EXPECT_EQ((std::vector<float>{1, 0, 0}), Get<float>(data, kShaderChannelVertex, 0, 3));
}

TEST(VertexDataTransfer, UnreadableDataIsLeftEmpty)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    struct Case
    {
        const char* name;
        std::vector<ChannelInfo> records;
        size_t bytes;
        const char* message;
    };
    // Two vertices of 12 bytes need 24, so 23 is one short. The other rows each spoil one field,
    // and a bad record for channel 1 is refused although the stored mask names just the position.
    const Case cases[] = {
        {"short", {position, {}, {}, {}, {}, {}, {}, {}}, 23, "fewer than the 24"},
        {"stream", {position, {4, 0, 0, 3}, {}, {}, {}, {}, {}, {}}, 64, "invalid record"},
        {"format", {position, {0, 0, 4, 3}, {}, {}, {}, {}, {}, {}}, 64, "invalid record"},
        {"dimension", {{0, 0, 0, 5}, {}, {}, {}, {}, {}, {}, {}}, 64, "invalid record"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        VertexData data;
        ReadBytes<NativeStreamReader>(StoredBytes(kPosition, 2, c.records, std::vector<uint8_t>(c.bytes)), data);
        // Matching the message makes sure each case fails for its own reason.
        EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << c.name;
        // A refusal clears mask, count and buffer together, so no vertex count remains without
        // data behind it.
        EXPECT_EQ(0u, data.GetChannelMask()) << c.name;
        EXPECT_EQ(0u, data.GetVertexCount()) << c.name;
        EXPECT_EQ(nullptr, data.GetDataPtr()) << c.name;
    }
}

// A count of vertices that have no channel and no byte is no vertex: otherwise every draw of the
// mesh sizes its default streams by it.
TEST(VertexDataTransfer, AVertexCountWithoutChannelsReadsAsNone)
{
    // The counts run from one vertex to a value beyond the signed 32-bit range, and the outcome
    // must not depend on their size.
    for (const uint32_t count : {1u, 10000000u, 0x80000000u})
    {
        VertexData data;
        ReadBytes<NativeStreamReader>(StoredBytes(0, count, {}, {}), data);
        EXPECT_EQ(0u, data.GetChannelMask()) << count;
        EXPECT_EQ(0u, data.GetVertexCount()) << count;
        EXPECT_EQ(0u, data.GetDataSize()) << count;
    }
}

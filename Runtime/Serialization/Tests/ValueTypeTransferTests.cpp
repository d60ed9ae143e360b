#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include "Runtime/CoreServices/Files/StreamedResource.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Gradient.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"

namespace
{
template<class T>
std::vector<uint8_t> WriteValue(T& value)
{
    return WriteWith(0, [&](NativeStreamWriter& writer) { writer.TransferValue(value); });
}

// Reads value with the native reader, or with the swapped one and the big-endian file flag.
template<class T>
size_t ReadValue(T& value, const std::vector<uint8_t>& bytes, bool swapped)
{
    if (swapped)
        return ReadWith<SwappedStreamReader>(bytes, 0x200, [&](SwappedStreamReader& reader) { reader.TransferValue(value); });
    return ReadWith<NativeStreamReader>(bytes, 0, [&](NativeStreamReader& reader) { reader.TransferValue(value); });
}

FixtureBytes Floats(const std::vector<float>& values, bool bigEndian = false)
{
    FixtureBytes bytes(bigEndian);
    for (float value : values)
        bytes.Put(value);
    return bytes;
}

// Writes value, compares with its floats in stream order, and reads them back in both byte orders.
template<class T>
void CheckFloatLayout(const char* name, T value, const std::vector<float>& stream)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(WriteValue(value), Floats(stream).bytes);
    for (bool swapped : {false, true})
    {
        std::vector<uint8_t> stored = Floats(stream, swapped).bytes;
        T back;
        memset(static_cast<void*>(&back), 0, sizeof(back));
        EXPECT_EQ(ReadValue(back, stored, swapped), stored.size()) << swapped;
        EXPECT_EQ(memcmp(&back, &value, sizeof(T)), 0) << swapped;
    }
}
} // namespace

TEST(ValueTypeTransfer, FloatValueTypesStreamTheirFieldsInOrder)
{
    CheckFloatLayout("Vector2f", Vector2f(1, 2), {1, 2});
    CheckFloatLayout("Vector3f", Vector3f(1, 2, 3), {1, 2, 3});
    CheckFloatLayout("Vector4f", Vector4f(1, 2, 3, 4), {1, 2, 3, 4});
    CheckFloatLayout("Quaternionf", Quaternionf(0.5f, -0.5f, 0.25f, 1), {0.5f, -0.5f, 0.25f, 1});
    CheckFloatLayout("ColorRGBA", ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), {0.1f, 0.2f, 0.3f, 0.4f});
    CheckFloatLayout("Rectf", Rectf(10, 20, 30, 40), {10, 20, 30, 40});
    CheckFloatLayout("AABB", AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), {1, 2, 3, 4, 5, 6});

    // Memory is column-major (element (r, c) at float r + 4c); the stream goes row by row.
    Matrix4x4f matrix;
    std::vector<float> rows;
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            rows.push_back(float(row + 4 * column));
    CheckFloatLayout("Matrix4x4f", matrix, rows);
}

TEST(ValueTypeTransfer, Color32IsOneWordWhoseBytesKeepMemoryOrder)
{
    ColorRGBA32 color(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(WriteValue(color), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    // A big-endian file stores the bytes in memory order too; both readers keep them.
    for (bool swapped : {false, true})
    {
        ColorRGBA32 back(0, 0, 0, 0);
        EXPECT_EQ(ReadValue(back, {0x11, 0x22, 0x33, 0x44}, swapped), 4u);
        EXPECT_EQ(back, color) << swapped;
    }
}

TEST(ValueTypeTransfer, GradientLayoutAndSwappedRead)
{
    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBA32(1, 2, 3, 4);
    gradient.m_Keys[1] = ColorRGBA32(5, 6, 7, 8);
    gradient.m_Keys[2] = ColorRGBA32(9, 10, 11, 12);
    gradient.m_ColorTimes[2] = 0x1234;
    gradient.m_AlphaTimes[1] = 0x5678;
    gradient.m_NumColorKeys = 3;

    for (bool bigEndian : {false, true})
    {
        FixtureBytes stored(bigEndian);
        for (const ColorRGBA32& key : gradient.m_Keys)
            stored.PutRaw({key.r, key.g, key.b, key.a});
        for (uint16_t time : gradient.m_ColorTimes)
            stored.Put(time);
        for (uint16_t time : gradient.m_AlphaTimes)
            stored.Put(time);
        stored.Put<uint8_t>(3).Put<uint8_t>(2).Align4();
        ASSERT_EQ(stored.bytes.size(), 68u);
        if (!bigEndian)
        {
            EXPECT_EQ(WriteValue(gradient), stored.bytes);
        }

        Gradient back;
        EXPECT_EQ(ReadValue(back, stored.bytes, bigEndian), 68u);
        EXPECT_EQ(memcmp(&back, &gradient, sizeof(Gradient)), 0) << bigEndian;
    }
}

TEST(ValueTypeTransfer, GradientWithFewerThanTwoKeysOfAKindReadsAsAConstantRamp)
{
    struct Row
    {
        uint8_t colorKeys, alphaKeys;
        uint32_t key1;
        uint16_t colorTimes[2], alphaTimes[2];
    };
    // Key 0 is 0x44332211 (r 0x11 ... a 0x44) and key 1 0x88776655 in every stored row.
    const Row rows[] = {
        {2, 2, 0x88776655u, {100, 200}, {300, 400}},
        {1, 2, 0x88332211u, {0, 65535}, {300, 400}},
        {0, 1, 0x44332211u, {0, 65535}, {0, 65535}},
        {3, 0, 0x44776655u, {100, 200}, {0, 65535}},
    };
    for (const Row& row : rows)
    {
        FixtureBytes stored;
        stored.Put<uint32_t>(0x44332211u).Put<uint32_t>(0x88776655u);
        for (int i = 2; i < 8; ++i)
            stored.Put<uint32_t>(0);
        for (uint16_t time : {100, 200, 0, 0, 0, 0, 0, 0})
            stored.Put<uint16_t>(time);
        for (uint16_t time : {300, 400, 0, 0, 0, 0, 0, 0})
            stored.Put<uint16_t>(time);
        stored.Put(row.colorKeys).Put(row.alphaKeys).Align4();

        Gradient back;
        ReadValue(back, stored.bytes, false);
        SCOPED_TRACE(testing::Message() << int(row.colorKeys) << " colour keys, " << int(row.alphaKeys) << " alpha keys");
        EXPECT_EQ(back.m_NumColorKeys, std::max<uint8_t>(row.colorKeys, 2));
        EXPECT_EQ(back.m_NumAlphaKeys, std::max<uint8_t>(row.alphaKeys, 2));
        EXPECT_EQ(back.m_Keys[0].AsWord(), 0x44332211u);
        EXPECT_EQ(back.m_Keys[1].AsWord(), row.key1);
        EXPECT_EQ(back.m_ColorTimes[0], row.colorTimes[0]);
        EXPECT_EQ(back.m_ColorTimes[1], row.colorTimes[1]);
        EXPECT_EQ(back.m_AlphaTimes[0], row.alphaTimes[0]);
        EXPECT_EQ(back.m_AlphaTimes[1], row.alphaTimes[1]);
    }
}

TEST(ValueTypeTransfer, AnimationCurveStreamsKeysAndWrapModesAndEmptiesItsCaches)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 1));
    Keyframe second(2, 3);
    second.inSlope = 0.5f;
    second.outSlope = -0.5f;
    curve.AddKey(second);
    curve.SetPreInfinity(kCurveWrapPingPong);
    curve.SetPostInfinity(kCurveWrapRepeat);

    for (bool bigEndian : {false, true})
    {
        FixtureBytes stored(bigEndian);
        stored.Put<int32_t>(2);
        for (float value : {0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 3.0f, 0.5f, -0.5f})
            stored.Put(value);
        stored.Put<int32_t>(0).Put<int32_t>(1);
        if (!bigEndian)
        {
            EXPECT_EQ(WriteValue(curve), stored.bytes);
        }

        AnimationCurve back;
        back.AddKey(Keyframe(7, 7));
        back.Evaluate(7);
        EXPECT_EQ(ReadValue(back, stored.bytes, bigEndian), stored.bytes.size());
        ASSERT_EQ(back.GetKeyCount(), 2) << bigEndian;
        EXPECT_EQ(memcmp(&back.GetKey(0), &curve.GetKey(0), 2 * sizeof(Keyframe)), 0) << bigEndian;
        EXPECT_EQ(back.GetPreInfinity(), kCurveWrapPingPong);
        EXPECT_EQ(back.GetPostInfinity(), kCurveWrapRepeat);
        EXPECT_TRUE(std::isinf(back.GetCache().time)) << bigEndian;
        EXPECT_FLOAT_EQ(back.Evaluate(0), 1.0f);
    }
}

TEST(ValueTypeTransfer, StreamedResourcePadsItsSourceToFourBytes)
{
    struct Row
    {
        const char* source;
        size_t totalBytes;
    };
    const Row rows[] = {{"", 20}, {"abcd", 24}, {"abcde", 28}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.source);
        StreamedResource resource;
        resource.m_Source = row.source;
        resource.m_Offset = 0x1122334455667788ull;
        resource.m_Size = 42;
        std::vector<uint8_t> written = WriteValue(resource);
        ASSERT_EQ(written.size(), row.totalBytes);
        for (bool bigEndian : {false, true})
        {
            FixtureBytes stored(bigEndian);
            stored.Put<int32_t>(int32_t(strlen(row.source)));
            stored.PutRaw(std::vector<uint8_t>(row.source, row.source + strlen(row.source))).Align4();
            stored.Put<uint64_t>(resource.m_Offset).Put<uint64_t>(resource.m_Size);
            if (!bigEndian)
            {
                EXPECT_EQ(written, stored.bytes);
            }
            StreamedResource back;
            EXPECT_EQ(ReadValue(back, stored.bytes, bigEndian), row.totalBytes);
            EXPECT_TRUE(back == resource) << bigEndian;
        }
    }
    StreamedResource a;
    a.m_Source = "s";
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Size = 1;
    EXPECT_TRUE(a != b);
}

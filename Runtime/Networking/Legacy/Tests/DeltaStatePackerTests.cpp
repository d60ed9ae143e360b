#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"

namespace
{
// One pass writing what fill serializes against the previous state; the new state replaces it.
template<class Fill>
NetKit::BitStream WritePass(std::vector<uint8_t>& state, bool& written, Fill fill)
{
    NetKit::BitStream stream;
    std::vector<uint8_t> next;
    DeltaStatePacker packer(false, &stream, &state, &next);
    fill(packer);
    written = packer.HasWritten();
    EXPECT_TRUE(packer.IsOk());
    state = next;
    return stream;
}

TEST(DeltaStatePacker, AnUnchangedIntCostsOneZeroBitAndWritesNothing)
{
    std::vector<uint8_t> state;
    bool written = false;
    int32_t value = 7;
    NetKit::BitStream first = WritePass(state, written, [&](DeltaStatePacker& p) { p.SerializeInt(value); });
    EXPECT_TRUE(written);
    EXPECT_EQ(first.GetNumberOfBitsUsed(), 33u);
    NetKit::BitStream second = WritePass(state, written, [&](DeltaStatePacker& p) { p.SerializeInt(value); });
    EXPECT_FALSE(written);
    ASSERT_EQ(second.GetNumberOfBitsUsed(), 1u);
    EXPECT_EQ(second.GetData()[0] & 0x80, 0);
}

TEST(DeltaStatePacker, AFloatDriftingBySixTenthsOfEpsilonIsSentOnTheSecondPass)
{
    const float epsilon = 0.01f;
    std::vector<uint8_t> state;
    bool written = false;
    float value = 1.0f;
    WritePass(state, written, [&](DeltaStatePacker& p) { p.SerializeFloat(value, epsilon); });
    const bool sentAt[] = {false, true, false, true};
    for (bool expected : sentAt)
    {
        value += 0.6f * epsilon;
        NetKit::BitStream stream = WritePass(state, written, [&](DeltaStatePacker& p) { p.SerializeFloat(value, epsilon); });
        EXPECT_EQ(written, expected);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), expected ? 33u : 1u);
    }
}

TEST(DeltaStatePacker, BoolsAlwaysGoAsOneBitAndCountOnlyWhenChanged)
{
    std::vector<uint8_t> state;
    bool written = false;
    struct Pass
    {
        bool value;
        bool written;
    };
    // The previous state starts empty, which reads as false.
    const Pass passes[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const Pass& pass : passes)
    {
        bool value = pass.value;
        NetKit::BitStream stream = WritePass(state, written, [&](DeltaStatePacker& p) { p.SerializeBool(value); });
        EXPECT_EQ(written, pass.written);
        ASSERT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ((stream.GetData()[0] & 0x80) != 0, pass.value);
    }
}

TEST(DeltaStatePacker, AFloatRunWritesAndRecordsAsItsValuesOneByOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float kEpsilons[10] = {1e-5f, 1e-5f, 1e-5f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 0.5f, 0.5f, 0.0f};
    const float kPrevious[10] = {1.0f, -2.0f, 3.0f, 0.0f, 0.6f, 0.0f, 0.8f, 2.0f, 2.0f, 2.0f};
    struct Case
    {
        const char* name;
        float values[10];
        // Floats of the previous state kept (the rest are missing), and bits written before the run.
        size_t previousCount;
        unsigned leadingBits;
        // An int serialized before the run, so that the record is not empty when the run starts.
        bool intFirst;
    };
    const Case cases[] = {
        {"nothing changed", {1.0f, -2.0f, 3.0f, 0.0f, 0.6f, 0.0f, 0.8f, 2.0f, 2.0f, 2.0f}, 10, 0, false},
        {"everything changed", {5.0f, 6.0f, 7.0f, 0.5f, 0.5f, 0.5f, 0.5f, 9.0f, 9.0f, 9.0f}, 10, 0, false},
        {"within and just past each epsilon", {1.000005f, -2.00002f, 3.0f, 0.00005f, 0.6002f, 0.0f, 0.8f, 2.5f, 2.6f, 2.0f}, 10, 3, false},
        {"only the last changed", {1.0f, -2.0f, 3.0f, 0.0f, 0.6f, 0.0f, 0.8f, 2.0f, 2.0f, 2.5f}, 10, 7, true},
        {"not-a-number values", {nan, -2.0f, 3.0f, 0.0f, nan, 0.0f, 0.8f, 2.0f, 2.0f, nan}, 10, 5, false},
        {"a previous state ending early", {1.0f, -2.0f, 3.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, 6, 1, false},
        {"no previous state", {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.4f, 0.6f, 0.0f}, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> previous;
        if (c.intFirst)
            previous = {7, 0, 0, 0};
        const size_t floatsAt = previous.size();
        previous.resize(floatsAt + c.previousCount * sizeof(float));
        std::memcpy(previous.data() + floatsAt, kPrevious, c.previousCount * sizeof(float));
        if (c.name == std::string("not-a-number values"))
            std::memcpy(previous.data() + floatsAt + 9 * sizeof(float), &nan, sizeof(float));
        // The stream's bytes, then its bit count's last three bits.
        const auto pass = [&](bool asRun, std::vector<uint8_t>& record, bool& written) {
            NetKit::BitStream stream;
            for (unsigned i = 0; i < c.leadingBits; ++i)
                stream.Write(i % 2 == 0);
            DeltaStatePacker packer(false, &stream, &previous, &record);
            int32_t number = 7;
            if (c.intFirst)
                packer.SerializeInt(number);
            float values[10];
            std::memcpy(values, c.values, sizeof(values));
            if (asRun)
                packer.SerializeFloats(values, kEpsilons);
            else
                for (size_t i = 0; i < 10; ++i)
                    packer.SerializeFloat(values[i], kEpsilons[i]);
            written = packer.HasWritten();
            std::vector<uint8_t> bits(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
            bits.push_back(uint8_t(stream.GetNumberOfBitsUsed() % 8));
            return bits;
        };
        std::vector<uint8_t> runRecord, oneByOneRecord;
        bool runWritten = false, oneByOneWritten = false;
        EXPECT_EQ(pass(true, runRecord, runWritten), pass(false, oneByOneRecord, oneByOneWritten));
        EXPECT_EQ(runRecord, oneByOneRecord);
        EXPECT_EQ(runWritten, oneByOneWritten);
    }
}

TEST(DeltaStatePacker, ReadingFollowsWritingPassByPass)
{
    std::vector<uint8_t> sent, received;
    int32_t number = 5;
    float speed = 2.5f;
    Vector3f position(1.0f, 2.0f, 3.0f);
    Quaternionf rotation = Quaternionf::identity();
    bool flag = true;
    uint8_t byte = 9;
    NetworkViewID viewID{0, 300, NetworkViewID::kAllocated};
    uint8_t bytes[3] = {1, 2, 3};
    for (int pass = 0; pass < 3; ++pass)
    {
        if (pass == 2)
        {
            number = -4;
            position.y = 8.0f;
            bytes[1] = 7;
        }
        bool written = false;
        NetKit::BitStream stream = WritePass(sent, written, [&](DeltaStatePacker& p) {
            p.SerializeInt(number);
            p.SerializeFloat(speed, 0.01f);
            p.SerializeVector3(position, 1e-5f);
            p.SerializeQuaternion(rotation, 1e-4f);
            p.SerializeBool(flag);
            p.SerializeByte(byte);
            p.SerializeViewID(viewID);
            p.SerializeBytes(bytes, 3);
        });
        EXPECT_EQ(written, pass != 1);

        std::vector<uint8_t> next;
        DeltaStatePacker reader(true, &stream, &received, &next);
        int32_t readNumber = 0;
        float readSpeed = 0.0f;
        Vector3f readPosition(0.0f, 0.0f, 0.0f);
        Quaternionf readRotation(0.0f, 0.0f, 0.0f, 0.0f);
        bool readFlag = false;
        uint8_t readByte = 0;
        NetworkViewID readViewID;
        uint8_t readBytes[3] = {};
        reader.SerializeInt(readNumber);
        reader.SerializeFloat(readSpeed, 0.01f);
        reader.SerializeVector3(readPosition, 1e-5f);
        reader.SerializeQuaternion(readRotation, 1e-4f);
        reader.SerializeBool(readFlag);
        reader.SerializeByte(readByte);
        reader.SerializeViewID(readViewID);
        reader.SerializeBytes(readBytes, 3);
        EXPECT_TRUE(reader.IsOk());
        received = next;
        EXPECT_EQ(readNumber, number);
        EXPECT_EQ(readSpeed, speed);
        EXPECT_TRUE(readPosition == position);
        EXPECT_TRUE(readRotation == rotation);
        EXPECT_EQ(readFlag, flag);
        EXPECT_EQ(readByte, byte);
        EXPECT_EQ(readViewID, viewID);
        EXPECT_EQ(std::vector<uint8_t>(readBytes, readBytes + 3), std::vector<uint8_t>(bytes, bytes + 3));
    }
}

TEST(DeltaStatePacker, WithoutDeltaValuesGoWholeAndAShortStreamClearsOk)
{
    NetKit::BitStream stream;
    DeltaStatePacker writer(false, &stream, nullptr, nullptr);
    int32_t number = 0x01020304;
    bool flag = true;
    writer.SerializeInt(number);
    writer.SerializeBool(flag);
    EXPECT_TRUE(writer.HasWritten());
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), 33u);
    EXPECT_EQ(stream.GetData()[0], 0x01);
    EXPECT_EQ(stream.GetData()[3], 0x04);

    DeltaStatePacker reader(true, &stream, nullptr, nullptr);
    int32_t readNumber = 0;
    bool readFlag = false;
    float past = 3.0f;
    reader.SerializeInt(readNumber);
    reader.SerializeBool(readFlag);
    EXPECT_TRUE(reader.IsOk());
    reader.SerializeFloat(past, 0.0f);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(readNumber, number);
    EXPECT_TRUE(readFlag);
    EXPECT_EQ(past, 3.0f);
}

TEST(DeltaStatePacker, AnExhaustedDeltaReadUsesThePreviousValue)
{
    // 42 as the packer records it, in memory order.
    const std::vector<uint8_t> previous = {42, 0, 0, 0};
    NetKit::BitStream empty;
    std::vector<uint8_t> next;
    DeltaStatePacker reader(true, &empty, &previous, &next);
    int32_t value = 0;
    reader.SerializeInt(value);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(value, 42);
    EXPECT_EQ(next, previous);
}

TEST(DeltaStatePacker, AViewIDTheEncodingCannotHoldIsNotWritten)
{
    testing::internal::CaptureStderr();
    NetKit::BitStream stream;
    std::vector<uint8_t> next;
    DeltaStatePacker writer(false, &stream, nullptr, &next);
    NetworkViewID huge{0, 0x20000000, NetworkViewID::kAllocated};
    writer.SerializeViewID(huge);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(writer.IsOk());
    EXPECT_FALSE(writer.HasWritten());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
}
} // namespace

/*
 * Tests the WAV parser and sample decoder on images built in memory. MakeWav assembles a file from
 * chosen header fields, and ParseExact runs the parser on a copy of exactly that size, then checks
 * that the reported samples lie inside it and decodes each one. Fixed tables cover the accepted
 * and refused formats, while truncated and randomly altered images check that damaged input gives
 * either a result within bounds or a format error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Platform/SoundKit/WavReader.h"

using namespace SoundKit;

namespace
{
struct Image
{
    std::vector<unsigned char> bytes;
    // Copies exactly four characters, so the text must be a four-character chunk name, with a
    // trailing space where needed as in "fmt ".
    void Put(const char* text) { bytes.insert(bytes.end(), text, text + 4); }
    // Appends the low byte first, as RIFF requires, whatever the byte order of the machine.
    void Put32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back((unsigned char)(value >> shift));
    }
    void Put16(uint16_t value)
    {
        bytes.push_back((unsigned char)value);
        bytes.push_back((unsigned char)(value >> 8));
    }
};

// A RIFF image with an optional chunk before "fmt ", the format chunk and a data chunk whose
// declared size may differ from the bytes that follow.
std::vector<unsigned char> MakeWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t dataBytes,
                                   uint32_t declaredData, bool junkFirst = false)
{
    Image image;
    image.Put("RIFF");
    // The RIFF size is left at 0, and the images that parse show that the parser does not depend
    // on it.
    image.Put32(0);
    image.Put("WAVE");
    if (junkFirst)
    {
        image.Put("LIST");
        // Declares 3 bytes but is followed by 4, as RIFF pads odd chunks to an even length. A
        // parser that ignored the padding would look for "fmt " one byte early.
        image.Put32(3);
        image.bytes.insert(image.bytes.end(), {1, 2, 3, 0});
    }
    image.Put("fmt ");
    image.Put32(16);
    image.Put16(tag);
    image.Put16(channels);
    image.Put32(rate);
    // Unsigned arithmetic wraps here for huge rates: 0x80000000 with one 16-bit channel stores 0.
    image.Put32(rate * channels * (bits / 8));
    image.Put16(uint16_t(channels * (bits / 8)));
    image.Put16(bits);
    image.Put("data");
    image.Put32(declaredData);
    for (size_t index = 0; index < dataBytes; ++index)
        image.bytes.push_back((unsigned char)(index * 37));
    return image.bytes;
}

// Parses a copy sized exactly to the input and checks that what the parse reports lies inside it.
Result ParseExact(const std::vector<unsigned char>& input, WavInfo* info)
{
    // A heap block with no spare room lets a memory checker notice a read even one byte past the
    // input. Empty input still gets one byte, so the pointer is valid while the size passed is 0.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[input.empty() ? 1 : input.size()]);
    if (!input.empty())
        std::memcpy(exact.get(), input.data(), input.size());
    Result result = ParseWav(exact.get(), input.size(), info);
    if (result == kResultOK)
    {
        // Sample data cannot start before byte 20: 12 bytes of RIFF header and 8 of a chunk header
        // come first.
        EXPECT_GE(info->samples, exact.get() + 20);
        size_t frameBytes = size_t(info->channels) * size_t(info->bits / 8);
        EXPECT_LE(info->samples + info->frames * frameBytes, exact.get() + input.size());
        // Decoding every sample touches all the memory the parser vouched for, so a wrong frame
        // count shows up as a bad read.
        for (size_t index = 0; index < info->frames * size_t(info->channels); ++index)
            DecodeWavSample(info->samples + index * size_t(info->bits / 8), info->bits, info->isFloat);
    }
    // The samples pointer refers to the local copy, which is freed on return, so it is cleared
    // before the caller sees it.
    info->samples = nullptr;
    return result;
}
} // namespace

TEST(WavReader, AcceptsAndRefusesFormats)
{
    struct Row
    {
        const char* name;
        std::vector<unsigned char> image;
        Result result;
        int channels;
        int bits;
        size_t frames;
    };
    // Frames are whole frames of the bytes really present: 40 bytes of 16-bit stereo make 10, 7
    // bytes of 24-bit mono make 2 with one byte dropped, and 6 bytes declared as 0xFFFFFFFF make
    // 3. Refused rows expect channels, bits and frames to be zero.
    const Row rows[] = {
        {"16-bit stereo", MakeWav(1, 2, 48000, 16, 40, 40), kResultOK, 2, 16, 10},
        {"8-bit mono after a padded odd chunk", MakeWav(1, 1, 22050, 8, 5, 5, true), kResultOK, 1, 8, 5},
        {"24-bit, partial frame dropped", MakeWav(1, 1, 8000, 24, 7, 7), kResultOK, 1, 24, 2},
        {"float", MakeWav(3, 1, 44100, 32, 8, 8), kResultOK, 1, 32, 2},
        {"data size past the end is cut", MakeWav(1, 1, 44100, 16, 6, 0xFFFFFFFFu), kResultOK, 1, 16, 3},
        {"empty data", MakeWav(1, 1, 44100, 16, 0, 0), kResultOK, 1, 16, 0},
        {"compressed tag", MakeWav(2, 1, 44100, 16, 8, 8), kResultFormat, 0, 0, 0},
        {"12 bits", MakeWav(1, 1, 44100, 12, 8, 8), kResultFormat, 0, 0, 0},
        {"64-bit float", MakeWav(3, 1, 44100, 64, 8, 8), kResultFormat, 0, 0, 0},
        {"no channels", MakeWav(1, 0, 44100, 16, 8, 8), kResultFormat, 0, 0, 0},
        {"33 channels", MakeWav(1, 33, 44100, 16, 66, 66), kResultFormat, 0, 0, 0},
        {"rate 0", MakeWav(1, 1, 0, 16, 8, 8), kResultFormat, 0, 0, 0},
        {"rate past int", MakeWav(1, 1, 0x80000000u, 16, 8, 8), kResultOK, 1, 16, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        WavInfo info;
        ASSERT_EQ(ParseExact(row.image, &info), row.result);
        EXPECT_EQ(info.channels, row.channels);
        EXPECT_EQ(info.bits, row.bits);
        EXPECT_EQ(info.frames, row.frames);
    }
}

TEST(WavReader, DecodesEachSampleWidth)
{
    // 8-bit samples are unsigned around 128, so 192 gives 64 / 128 = 0.5. Wider ones are signed
    // and little-endian: 0x4000 is 16384 / 32768 = 0.5, and 0xC00000 is negative, giving -0.5,
    // which checks sign extension from 24 bits.
    const unsigned char half8[] = {192};
    const unsigned char half16[] = {0x00, 0x40};
    const unsigned char half24[] = {0x00, 0x00, 0xC0};
    const unsigned char half32[] = {0x00, 0x00, 0x00, 0x40};
    EXPECT_FLOAT_EQ(DecodeWavSample(half8, 8, false), 0.5f);
    EXPECT_FLOAT_EQ(DecodeWavSample(half16, 16, false), 0.5f);
    EXPECT_FLOAT_EQ(DecodeWavSample(half24, 24, false), -0.5f);
    EXPECT_FLOAT_EQ(DecodeWavSample(half32, 32, false), 0.5f);
    float value = -0.25f;
    unsigned char stored[4];
    std::memcpy(stored, &value, 4);
    EXPECT_FLOAT_EQ(DecodeWavSample(stored, 32, true), -0.25f);
}

TEST(WavReader, EveryTruncationIsParsedInBounds)
{
    std::vector<unsigned char> image = MakeWav(0xFFFE, 2, 44100, 16, 64, 64, true);
    // The extensible format needs its sub-format tag: grow the format chunk to 40 bytes.
    size_t fmt = 12 + 12;
    image[fmt + 4] = 40;
    std::vector<unsigned char> extension(24, 0);
    // The 22 counts the extension bytes after this two-byte field. The sub-format tag follows two
    // bytes of valid bits and four of channel mask, so it lands at offset 8, where 1 means PCM.
    extension[0] = 22;
    extension[8] = 1;
    image.insert(image.begin() + long(fmt + 8 + 16), extension.begin(), extension.end());
    WavInfo info;
    ASSERT_EQ(ParseExact(image, &info), kResultOK);
    EXPECT_EQ(info.frames, 16u);
    // Cuts at each length from 0 up to one byte short. A cut inside the sample data may still
    // parse with fewer frames, so both results are allowed and ParseExact checks the bounds.
    for (size_t length = 0; length < image.size(); ++length)
    {
        std::vector<unsigned char> cut(image.begin(), image.begin() + long(length));
        Result result = ParseExact(cut, &info);
        EXPECT_TRUE(result == kResultOK || result == kResultFormat) << length;
    }
}

TEST(WavReader, RandomMutationsNeverLeaveTheImage)
{
    // The fixed seed makes each run repeat the same mutations, so a failing round number can be
    // reproduced.
    std::mt19937 random(57);
    const std::vector<unsigned char> seed = MakeWav(1, 2, 48000, 16, 48, 48, true);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        std::vector<unsigned char> image = seed;
        int edits = 1 + int(random() % 6);
        for (int edit = 0; edit < edits; ++edit)
        {
            size_t at = random() % image.size();
            switch (random() % 3)
            {
                case 0:
                    image[at] = (unsigned char)random();
                    break;
                case 1:
                    // Keeps at least one byte, since at + 1 is never 0. The modulo above would
                    // divide by zero on an empty image.
                    image.resize(at + 1);
                    break;
                default:
                    // Bytes of 0xFF and 0x00 push size and count fields to their extremes more
                    // often than random values would.
                    image[at] = (random() & 1) != 0 ? 0xFF : 0x00;
                    break;
            }
        }
        WavInfo info;
        Result result = ParseExact(image, &info);
        ASSERT_TRUE(result == kResultOK || result == kResultFormat) << round;
        accepted += result == kResultOK;
    }
    // If every mutation were refused, the bounds checks in ParseExact would not have run at all.
    EXPECT_GT(accepted, 0);
}

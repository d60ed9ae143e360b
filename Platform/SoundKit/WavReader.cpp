#include "Platform/SoundKit/WavReader.h"

#include <algorithm>
#include <cstring>

namespace SoundKit
{
namespace
{
uint32_t ReadU32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t ReadU16(const unsigned char* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

const uint16_t kTagPCM = 1;
const uint16_t kTagFloat = 3;
const uint16_t kTagExtensible = 0xFFFE;
} // namespace

Result ParseWav(const unsigned char* data, size_t size, WavInfo* info)
{
    *info = WavInfo();
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return kResultFormat;
    bool haveFormat = false;
    WavInfo parsed;
    size_t sampleBytes = 0;
    // Every step checks the remaining length first, so no sum below can pass the image's end.
    for (size_t offset = 12; size - offset >= 8;)
    {
        const unsigned char* chunk = data + offset;
        size_t chunkSize = ReadU32(chunk + 4);
        size_t remaining = size - offset - 8;
        size_t available = std::min(chunkSize, remaining);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (available < 16)
                return kResultFormat;
            uint16_t tag = ReadU16(chunk + 8);
            parsed.channels = ReadU16(chunk + 10);
            parsed.sampleRate = int(std::min<uint32_t>(ReadU32(chunk + 12), 0x7FFFFFFFu));
            parsed.bits = ReadU16(chunk + 22);
            if (tag == kTagExtensible)
            {
                if (available < 26)
                    return kResultFormat;
                tag = ReadU16(chunk + 32);
            }
            if (tag != kTagPCM && tag != kTagFloat)
                return kResultFormat;
            parsed.isFloat = tag == kTagFloat;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && parsed.samples == nullptr)
        {
            parsed.samples = chunk + 8;
            sampleBytes = available;
        }
        size_t padded = chunkSize + (chunkSize & 1);
        if (padded >= remaining)
            break;
        offset += 8 + padded;
    }
    bool validBits = parsed.isFloat ? parsed.bits == 32
                                    : (parsed.bits == 8 || parsed.bits == 16 || parsed.bits == 24 || parsed.bits == 32);
    if (!haveFormat || parsed.channels < 1 || parsed.channels > 32 || parsed.sampleRate <= 0 || !validBits ||
        parsed.samples == nullptr)
        return kResultFormat;
    size_t frameBytes = size_t(parsed.channels) * size_t(parsed.bits / 8);
    parsed.frames = std::min<size_t>(sampleBytes / frameBytes, 0xFFFFFFFFu);
    *info = parsed;
    return kResultOK;
}

float DecodeWavSample(const unsigned char* bytes, int bits, bool isFloat)
{
    if (isFloat)
    {
        float value;
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    }
    switch (bits)
    {
        case 8:
            return (float(bytes[0]) - 128.0f) / 128.0f;
        case 16:
            return float(int16_t(ReadU16(bytes))) / 32768.0f;
        case 24:
            return float(int32_t(uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 24) >> 8) / 8388608.0f;
        default:
            return float(double(int32_t(ReadU32(bytes))) / 2147483648.0);
    }
}
} // namespace SoundKit

#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
// What a RIFF WAVE image holds. `samples` points into the parsed image: `frames` whole frames
// of `channels` samples of `bits` bits each, all within the image.
struct WavInfo
{
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    bool isFloat = false;
    const unsigned char* samples = nullptr;
    size_t frames = 0;
};

// Parses an untrusted image of `size` bytes, never reading outside it: PCM of 8, 16, 24 or 32
// bits or 32-bit float, 1 to 32 channels. A data chunk claiming more bytes than remain is cut
// to what remains; a trailing partial frame is dropped. kResultFormat for anything else.
Result ParseWav(const unsigned char* data, size_t size, WavInfo* info);

// The sample at `bytes` as a float in [-1, 1] (float data as stored).
float DecodeWavSample(const unsigned char* bytes, int bits, bool isFloat);
} // namespace SoundKit

/*
 * Decodes a complete MPEG image in memory to interleaved floats in the sound's sample vector,
 * using mpg123. The library pulls its input through a cursor over the caller's bytes, so these
 * must stay valid until decoding returns. Reads append to the vector until the stream ends, fails
 * or changes format. What was decoded by then is kept, provided a usable format was seen.
 */
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Platform/SoundKit/Decoders.h"

namespace SoundKit
{
namespace
{
// The decoder reads the image in place through these instead of copying it into a feed.
struct MemoryCursor
{
    const unsigned char* data;
    size_t size;
    size_t position;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count)
{
    MemoryCursor& cursor = *static_cast<MemoryCursor*>(handle);
    size_t n = std::min(count, cursor.size - cursor.position);
    // Zero tells mpg123 that the input has ended.
    if (n == 0)
        return 0;
    std::memcpy(buffer, cursor.data + cursor.position, n);
    cursor.position += n;
    return mpg123_ssize_t(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence)
{
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    MemoryCursor& cursor = *static_cast<MemoryCursor*>(handle);
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(cursor.position)
                                                                   : off_t(cursor.size);
    // Compared without adding first, so a huge offset cannot overflow. With size 1000 and position
    // 200, SEEK_CUR takes -200 to 800. The end itself is allowed, which keeps the subtraction in
    // ReadMemory from wrapping.
    if (offset < -base || offset > off_t(cursor.size) - base)
        return -1;
    cursor.position = size_t(base + offset);
    return off_t(cursor.position);
}

struct HandleDeleter
{
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// Floats asked of the decoder per call.
const size_t kReadSamples = 16384;
} // namespace

Result DecodeMpeg(SoundObject& sound, const unsigned char* data, size_t size)
{
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (handle == nullptr)
        return kResultMemory;
    mpg123_handle* decoder = handle.get();
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Float output at the stream's own rate and channel count, so nothing is converted twice.
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t index = 0; index < rateCount; ++index)
        mpg123_format(decoder, rates[index], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    MemoryCursor cursor = {data, size, 0};
    if (mpg123_replace_reader_handle(decoder, &ReadMemory, &SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder, &cursor) != MPG123_OK)
        return kResultFormat;

    auto& samples = sound.samples;
    samples.clear();
    long rate = 0;
    int channels = 0;
    for (;;)
    {
        const size_t before = samples.size();
        // Tested before growing, so the vector never passes the limit. On refusal, clear alone
        // would keep the capacity, hence shrink_to_fit.
        if (before + kReadSamples > kMaxDecodedSamples)
        {
            samples.clear();
            samples.shrink_to_fit();
            return kResultMemory;
        }
        samples.resize(before + kReadSamples);
        size_t bytes = 0;
        int result = mpg123_read(decoder, reinterpret_cast<unsigned char*>(samples.data() + before),
                                 kReadSamples * sizeof(float), &bytes);
        // Trims the vector to what arrived: 9216 bytes leave 2304 new floats.
        samples.resize(before + bytes / sizeof(float));
        if (result == MPG123_NEW_FORMAT)
        {
            long newRate = 0;
            int newChannels = 0;
            int encoding = 0;
            mpg123_getformat(decoder, &newRate, &newChannels, &encoding);
            // One vector holds a single rate and channel count, so a differing format ends
            // decoding; a repeat of the same one carries on.
            if (encoding != MPG123_ENC_FLOAT_32 || (channels != 0 && (newRate != rate || newChannels != channels)))
                break;
            rate = newRate;
            channels = newChannels;
            continue;
        }
        // The normal end and a decoding error both leave here, so a damaged tail costs only the
        // remainder.
        if (result != MPG123_OK)
            break;
    }
    // Channels are still 0 here if no format was ever reported.
    if (channels < 1 || channels > 2 || rate <= 0)
    {
        samples.clear();
        samples.shrink_to_fit();
        return kResultFormat;
    }
    if (Result result = FinishDecodedSound(sound, channels, int(rate)))
        return result;
    sound.type = kSoundTypeMPEG;
    return kResultOK;
}
} // namespace SoundKit

#pragma once

// Sound data the decoder tests make for themselves: tones encoded as MPEG layer 2 and 3, and a
// small ProTracker module.

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <twolame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace EncodedFixtures
{
const double kPi = 3.14159265358979323846;
const double kAmplitude = 0.5;
// The fixtures' left tone; the right channel, when there is one, carries kRightHz.
const double kLeftHz = 440.0;
const double kRightHz = 660.0;
// The capture output's rate.
const int kOutputRate = 48000;

inline double Tone(int channel, double seconds)
{
    return kAmplitude * std::sin(2.0 * kPi * (channel == 0 ? kLeftHz : kRightHz) * seconds);
}

inline std::vector<int16_t> Tones(int rate, int channels, int frames)
{
    std::vector<int16_t> pcm;
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            pcm.push_back(int16_t(std::lround(Tone(channel, double(frame) / rate) * 32767.0)));
    return pcm;
}

inline std::vector<unsigned char> EncodeMp3(const std::vector<int16_t>& pcm, int rate, int channels)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : STEREO);
    lame_set_brate(lame, 160);
    EXPECT_EQ(lame_init_params(lame), 0);
    const int frames = int(pcm.size()) / channels;
    std::vector<unsigned char> out(size_t(frames) * 2 + 16384);
    std::vector<int16_t> samples(pcm);
    int written = channels == 1 ? lame_encode_buffer(lame, samples.data(), samples.data(), frames, out.data(), int(out.size()))
                                : lame_encode_buffer_interleaved(lame, samples.data(), frames, out.data(), int(out.size()));
    EXPECT_GE(written, 0);
    written += lame_encode_flush(lame, out.data() + written, int(out.size()) - written);
    out.resize(size_t(written));
    // The tag frame carries the encoder's delay and padding; it replaces the empty first frame.
    unsigned char tag[2048];
    size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof(tag));
    EXPECT_GT(tagSize, 0u);
    EXPECT_LE(tagSize, out.size());
    std::copy(tag, tag + std::min(tagSize, out.size()), out.begin());
    lame_close(lame);
    return out;
}

inline std::vector<unsigned char> EncodeMp2(const std::vector<int16_t>& pcm, int rate, int channels)
{
    twolame_options* options = twolame_init();
    twolame_set_num_channels(options, channels);
    twolame_set_mode(options, channels == 1 ? TWOLAME_MONO : TWOLAME_STEREO);
    twolame_set_in_samplerate(options, rate);
    twolame_set_out_samplerate(options, rate);
    twolame_set_bitrate(options, channels == 1 ? 128 : 224);
    EXPECT_EQ(twolame_init_params(options), 0);
    const int frames = int(pcm.size()) / channels;
    std::vector<unsigned char> out(size_t(frames) * 2 + 16384);
    int written = twolame_encode_buffer_interleaved(options, pcm.data(), frames, out.data(), int(out.size()));
    EXPECT_GE(written, 0);
    written += twolame_encode_flush(options, out.data() + written, int(out.size()) - written);
    out.resize(size_t(written));
    twolame_close(&options);
    return out;
}

// A ProTracker module: one looping 32-byte square-wave sample (16 bytes at +100, 16 at -100)
// played by channel 0 at period 428 (259 Hz), one tick per row from row 0, and a pattern break
// on row `rows - 1`. `orders` entries all play pattern 0; `speed` replaces the one tick per row
// when given.
inline std::vector<unsigned char> MakeModule(int rows, int orders = 1, int speed = 1)
{
    std::vector<unsigned char> bytes(20, 0);
    std::memcpy(bytes.data(), "zolva square", 12);
    for (int sample = 0; sample < 31; ++sample)
    {
        unsigned char header[30] = {};
        if (sample == 0)
        {
            std::memcpy(header, "square", 6);
            header[23] = 16; // length in words
            header[25] = 64; // volume
            header[29] = 16; // loop length in words, from word 0
        }
        bytes.insert(bytes.end(), header, header + 30);
    }
    bytes.push_back((unsigned char)orders);
    bytes.push_back(127);
    for (int order = 0; order < 128; ++order)
        bytes.push_back(0);
    bytes.insert(bytes.end(), {'M', '.', 'K', '.'});
    std::vector<unsigned char> pattern(64 * 4 * 4, 0);
    auto cell = [&](int row, int channel) { return pattern.data() + (row * 4 + channel) * 4; };
    const int period = 428;
    unsigned char* first = cell(0, 0);
    first[0] = (unsigned char)(period >> 8);
    first[1] = (unsigned char)(period & 0xFF);
    first[2] = 0x10 | 0x0F; // sample 1, effect F: speed
    first[3] = (unsigned char)speed;
    unsigned char* last = cell(rows - 1, 1);
    last[2] = 0x0D; // pattern break
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    for (int index = 0; index < 32; ++index)
        bytes.push_back(index < 16 ? 100 : (unsigned char)(-100));
    return bytes;
}
} // namespace EncodedFixtures

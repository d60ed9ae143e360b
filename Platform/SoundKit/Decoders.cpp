/*
 * Completes a decode by trimming the samples and filling in the sound's description.
 */
#include "Platform/SoundKit/Decoders.h"

namespace SoundKit
{
Result FinishDecodedSound(SoundObject& sound, int channels, int sampleRate)
{
    auto& samples = sound.samples;
    // Integer division drops a partial frame: 7 samples in 2 channels leave 3 frames, looping from
    // 0 to 2. channels must not be zero.
    const size_t frames = samples.size() / size_t(channels);
    samples.resize(frames * size_t(channels));
    samples.shrink_to_fit();
    if (frames == 0)
        return kResultFormat;
    sound.channels = channels;
    sound.sampleRate = sampleRate;
    sound.bits = 16;
    sound.format = kSoundFormatPCM16;
    sound.frames = unsigned(frames);
    sound.loopStart = 0;
    sound.loopEnd = unsigned(frames - 1);
    return kResultOK;
}
} // namespace SoundKit

// Feeds arbitrary bytes to the kit's decoders as a WAV, MPEG, tracker or headerless PCM file, then
// plays the sound at a rate the input picks, looping or not, and mixes a few blocks: whatever the
// data and the rate, no decoder and no voice reads outside its samples.
//
// Input: one byte choosing the decoder and the loop mode, four bytes of the voice's frequency
// (a float, any bits), then the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/SoundKit/Fuzz/FuzzMemoryFile.h"
#include "Platform/SoundKit/SoundKit.h"
#include "Platform/SoundKit/SoundKitHooks.h"

using namespace SoundKit;

namespace
{
// The last choice is headerless PCM, which takes no type hint.
const SoundType kTypes[] = {kSoundTypeWAV, kSoundTypeMPEG, kSoundTypeMOD, kSoundTypeXM, kSoundTypeIT, kSoundTypeS3M, kSoundTypeUnknown};
const SoundFormat kRawFormats[] = {kSoundFormatPCM8, kSoundFormatPCM16, kSoundFormatPCM24, kSoundFormatPCM32, kSoundFormatPCMFloat};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > 0xFFFFFFFFu)
        return 0;
    const uint8_t choice = data[0];
    float frequency = 0.0f;
    std::memcpy(&frequency, data + 1, sizeof(frequency));

    SetPreferredOutput("capture");
    System* system = nullptr;
    if (System_Create(&system) != kResultOK)
        return 0;
    if (system->setDSPBufferSize(256, 2) == kResultOK && system->init(4, kInitNormal, nullptr) == kResultOK)
    {
        const bool raw = choice % 7 == 6;
        const SoundType type = kTypes[choice % 7];
        CreateSoundExInfo exinfo = {};
        exinfo.cbsize = sizeof(CreateSoundExInfo);
        exinfo.suggestedsoundtype = type;
        FuzzMemoryFile::Use(data + 5, unsigned(size - 5), exinfo);
        unsigned mode = (choice & 0x80) != 0 ? kModeLoopNormal : kModeLoopOff;
        if (raw)
        {
            mode |= kModeOpenRaw;
            exinfo.format = kRawFormats[(choice >> 3) % 5];
            exinfo.numchannels = 1 + ((choice >> 6) & 1);
            exinfo.defaultfrequency = 8000 + 1000 * (choice & 7);
        }
        Sound* sound = nullptr;
        if (system->createSound("fuzz", mode, &exinfo, &sound) == kResultOK)
        {
            Channel* channel = nullptr;
            if (system->playSound(kChannelFree, sound, true, &channel) == kResultOK)
            {
                channel->setFrequency(frequency);
                channel->setPaused(false);
                RenderFrames(system, 2048);
            }
            sound->release();
        }
    }
    system->release();
    return 0;
}

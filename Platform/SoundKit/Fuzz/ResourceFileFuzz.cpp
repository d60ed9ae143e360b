// Feeds arbitrary bytes to the kit as a ".resource" file, the bulk file beside a scene's shared
// assets that audio clips point into: the sound is opened as the sound manager opens a clip's
// resource, as a container at the clip's stored offset and length (any type when that is refused),
// in the load type the input picks; every sub-sound is taken, and the first is played for a few
// blocks.
//
// Input: one byte of the load type, four bytes each of the offset and the length (little-endian,
// any values), then the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/SoundKit/Fuzz/FuzzMemoryFile.h"
#include "Platform/SoundKit/SoundKit.h"
#include "Platform/SoundKit/SoundKitHooks.h"

using namespace SoundKit;

namespace
{
const unsigned kLoadModes[] = {kModeCreateSample, kModeCreateCompressedSample, kModeCreateStream};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kPrefix = 9;
    if (size < kPrefix || size > 0xFFFFFFFFu)
        return 0;
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(CreateSoundExInfo);
    exinfo.suggestedsoundtype = kSoundTypeContainer;
    std::memcpy(&exinfo.fileoffset, data + 1, 4);
    std::memcpy(&exinfo.length, data + 5, 4);
    FuzzMemoryFile::Use(data + kPrefix, unsigned(size - kPrefix), exinfo);

    SetPreferredOutput("capture");
    System* system = nullptr;
    if (System_Create(&system) != kResultOK)
        return 0;
    if (system->setDSPBufferSize(256, 2) == kResultOK && system->init(4, kInitNormal, nullptr) == kResultOK)
    {
        const unsigned mode = kModeLoopNormal | kMode3D | kModeSoftware | kLoadModes[data[0] % 3];
        Sound* sound = nullptr;
        Result result = system->createSound("fuzz.resource", mode, &exinfo, &sound);
        if (result == kResultFormat)
        {
            exinfo.suggestedsoundtype = kSoundTypeUnknown;
            result = system->createSound("fuzz.resource", mode, &exinfo, &sound);
        }
        if (result == kResultOK)
        {
            int count = 0;
            sound->getNumSubSounds(&count);
            Sound* first = nullptr;
            for (int i = 0; i < count; ++i)
            {
                Sound* subSound = nullptr;
                if (sound->getSubSound(i, &subSound) == kResultOK && first == nullptr)
                    first = subSound;
            }
            Channel* channel = nullptr;
            if (system->playSound(kChannelFree, first != nullptr ? first : sound, false, &channel) == kResultOK)
                RenderFrames(system, 2048);
            sound->release();
        }
    }
    system->release();
    return 0;
}

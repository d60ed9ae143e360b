#pragma once

#include "Platform/SoundKit/SoundKit.h"

// The 27 fixed reverb characters shared by reverb zones and the reverb filter: 0 is silence
// (Room and RoomHF -10000), 1 the generic room, 2 .. 26 the named environments. 27 and above
// mean "the component's own fields".
enum
{
    kReverbPresetCount = 27,
    kReverbPresetUser = 27
};

// The preset's record; preset must be in 0 .. 26.
const SoundKit::ReverbProperties& GetReverbPreset(int preset);

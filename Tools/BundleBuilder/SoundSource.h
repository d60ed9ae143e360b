#pragma once

#include <cstdint>
#include <string>

#include "Tools/BundleBuilder/BundleSource.h"

// A sound synthesised from a sound script (a ".sound" file, SourceFormat.md): a "sound" block
// giving the sample rate, then tones (sine, square, triangle, saw or noise, sweeping from one
// frequency to another, with a linear attack and release) mixed at their start times. The noise
// comes from a fixed seed, so a script synthesises the same clip on every build.
struct SynthesizedSound
{
    int rate = 0;
    int frames = 0;
    // A RIFF WAVE image of mono 16-bit PCM.
    std::string wav;
};

// False with "path:line: message" for a script that is not of this shape.
bool SynthesizeSound(const SourceDocument& script, SynthesizedSound& sound, std::string& error);

#pragma once

#include "Platform/SoundKit/SoundKit.h"

// A failing kit call of the mixer runtime goes straight to the console as
// "SoundKit error in <file> line <line>: code=<text> (<code>)"; success prints nothing. Returns
// the result so that the caller may still act on it.
SoundKit::Result ReportMixerKitResult(SoundKit::Result result, int line);

#define MIXER_KIT_CHECK(call) ReportMixerKitResult((call), __LINE__)

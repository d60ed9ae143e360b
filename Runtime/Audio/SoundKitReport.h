#pragma once

#include "Platform/SoundKit/SoundKit.h"

// The text of a kit result; "Unknown error." beyond the kit's table.
const char* GetSoundKitErrorText(SoundKit::Result result);

// A failing kit call is logged as an error "<source>(<line>) : Error executing <call> (<kit
// text>)"; success logs nothing. Returns the result, so that the caller may still act on it.
SoundKit::Result ReportSoundKitResult(SoundKit::Result result, const char* source, int line, const char* call);

// Checks one kit call, reporting it with its own text; the unit defines SOUNDKIT_REPORT_SOURCE
// as its path without extension ("Runtime/Audio/AudioManager").
#define SOUNDKIT_CHECK(call) ReportSoundKitResult((call), SOUNDKIT_REPORT_SOURCE, __LINE__, #call)

#pragma once

// Set-up and test hooks of SoundKit: which output autodetection picks, the simulated device
// (driver count, speaker mode, device-list changes), injected call results, a log of the calls
// made, and mixing on request for the capture output. Process-wide; main thread.

#include <string>
#include <vector>

#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
// The outputs by name: "sdl", "null", "capture". Autodetection takes the preferred one, then
// "sdl", then "null" as the last resort. False for an unknown name.
bool SetPreferredOutput(const char* name);
const char* GetOutputName(OutputType type);

// The capture output writes what it mixed as a 32-bit float WAV file here when the system
// closes; empty writes nothing.
void SetCaptureFile(const char* path);

// Overrides the number of drivers the device outputs report (-1: what the output finds); the
// null output keeps its one driver.
void SetDriverCountOverride(int count);
// The speaker mode the device reports (stereo unless set).
void SetDeviceSpeakerMode(SpeakerMode mode);
// The next System::update reports a device-list change to the system callback.
void SignalDeviceListChanged();

// The next `times` calls of the named kit call ("System::init", "Channel::setPan", ...)
// return `result` without doing anything.
void InjectResult(const char* call, Result result, int times = 1);

// While set, every kit call appends "Class::method(arguments)" to the log.
void SetCallLog(std::vector<std::string>* log);

// While held, non-blocking opens stay in the loading state through System::update.
void HoldNonBlockingOpens(bool hold);

// Capture output only: mixes exactly `frames` frames now (kResultUninitialized on another
// output or before init).
Result RenderFrames(System* system, unsigned frames);
// The interleaved samples the capture output mixed since it last started, with their
// channel count and rate.
const std::vector<float>& GetCapturedSamples(int* channels, int* sampleRate);
// The result the unit's read callback gave for the last block it processed.
Result GetLastReadResult(DSP* dsp);

// Restores every hook to its default.
void ResetHooks();
} // namespace SoundKit

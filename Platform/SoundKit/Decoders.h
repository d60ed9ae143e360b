#pragma once

// Decoders of compressed sound data, run once when a sound opens: the whole sound becomes float
// samples in SoundObject::samples (a long tracker module is rendered as it plays instead). The
// data is untrusted; none of them reads outside it.

#include <cstddef>

#include "Platform/SoundKit/KitObjects.h"

namespace SoundKit
{
// Decoded sounds are held whole, so one may hold at most this many samples (about 23 minutes of
// stereo at 48 kHz, 512 MB); a longer one is refused with kResultMemory rather than cut short.
const size_t kMaxDecodedSamples = size_t(1) << 27;

// The common end of a decode: trims sound.samples to whole frames of `channels` and describes
// them as one 16-bit PCM sound at `sampleRate` looping over all of it. kResultFormat when not one
// frame remains.
Result FinishDecodedSound(SoundObject& sound, int channels, int sampleRate);

// MPEG audio, layers 1 to 3 (MP1, MP2, MP3): tags are skipped and the encoder's delay and
// padding removed when the stream carries them. Decoding ends at the first change of rate or
// channel count (what follows would play at the wrong speed), and at data that no longer
// decodes; what came before is kept. kResultFormat when not one frame decodes. The sound
// reports 16-bit PCM, the resolution of the data.
Result DecodeMpeg(SoundObject& sound, const unsigned char* data, size_t size);

// Tracker modules whose first pass lasts at most this many frames (16 MB of stereo floats, about
// 44 s at 48 kHz) are rendered whole when they open; longer ones are rendered a block at a time
// as they play, so a few kilobytes of module never hold or render more than that up front.
const unsigned kMaxRenderedTrackerFrames = 1u << 21;

// A tracker module (IT, XM, S3M, MOD, recognised by content), rendered as 16-bit stereo at
// `sampleRate` (clamped to the renderer's 8 to 48 kHz) once through its order list, up to the
// point where it would loop. kResultFormat when the module does not load.
Result DecodeTracker(SoundObject& sound, const unsigned char* data, size_t size, int sampleRate);
} // namespace SoundKit

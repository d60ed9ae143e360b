#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/SoundKit/SoundKit.h"

class AudioClip;

// A download still in progress, as a run-time clip and the sound kit's user-file callbacks read
// it. The networking layer's download implements it. A clip over a download holds a reference
// (Retain/Release) and is known to the download until the clip goes.
class AudioDownload
{
public:
    virtual const char* GetURL() = 0;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    // The clip reading this download; null when it goes.
    virtual void SetAudioClip(AudioClip* clip) = 0;
    // Held while the received bytes and their count are read.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    // Received / expected; 1 when done, 0 while the expected size is unknown.
    virtual float GetProgress() = 0;

protected:
    ~AudioDownload() = default;
};

// The kit's user-file callbacks over an AudioDownload passed as the sound's "name". They
// present the bytes received so far as a file whose size is estimated from the progress, and
// answer not-ready (54) rather than failing while bytes are still missing. Any kit thread.
SoundKit::Result WWWSoundFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
SoundKit::Result WWWSoundFileClose(void* handle, void* userData);
// Copies what has arrived past the position, at most sizeBytes; end of file (22) when short.
SoundKit::Result WWWSoundFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
// Seek failure (20) beyond the received bytes or the size estimate; the position then stays.
SoundKit::Result WWWSoundFileSeek(void* handle, unsigned position, void* userData);

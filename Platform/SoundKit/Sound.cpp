#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/SoundKit/KitObjects.h"
#include "Platform/SoundKit/WavReader.h"

namespace SoundKit
{
namespace
{
SoundObject& Self(Sound* sound)
{
    return *static_cast<SoundObject*>(sound);
}

// The bytes of a file range, through the system's file callbacks when it has them.
class RangeReader
{
public:
    explicit RangeReader(SystemObject& system) : m_System(system) {}
    ~RangeReader() { Close(); }

    Result Open(const char* path, unsigned* size)
    {
        if (m_System.fileOpen != nullptr)
            return m_System.fileOpen(path, 0, size, &m_Handle, &m_UserData);
        FILE* file = std::fopen(path, "rb");
        if (file == nullptr)
            return kResultFileNotFound;
        m_Handle = file;
        if (std::fseek(file, 0, SEEK_END) != 0)
            return kResultFileBad;
        long end = std::ftell(file);
        if (end < 0 || (unsigned long)end > 0xFFFFFFFFul)
            return kResultFileBad;
        *size = unsigned(end);
        return kResultOK;
    }

    Result Read(unsigned position, void* buffer, unsigned size)
    {
        unsigned read = 0;
        if (m_System.fileOpen != nullptr)
        {
            if (Result sought = m_System.fileSeek(m_Handle, position, m_UserData))
                return sought;
            Result result = m_System.fileRead(m_Handle, buffer, size, &read, m_UserData);
            if (result != kResultOK && result != kResultFileEOF)
                return result;
        }
        else
        {
            FILE* file = static_cast<FILE*>(m_Handle);
            if (std::fseek(file, long(position), SEEK_SET) != 0)
                return kResultFileBad;
            read = unsigned(std::fread(buffer, 1, size, file));
        }
        return read == size ? kResultOK : kResultFileEOF;
    }

    void Close()
    {
        if (m_Handle == nullptr)
            return;
        if (m_System.fileOpen != nullptr)
            m_System.fileClose(m_Handle, m_UserData);
        else
            std::fclose(static_cast<FILE*>(m_Handle));
        m_Handle = nullptr;
    }

private:
    SystemObject& m_System;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
};

// Fills the sound from a RIFF WAVE image.
Result DecodeWav(SoundObject& sound, const unsigned char* data, size_t size)
{
    WavInfo wav;
    if (Result result = ParseWav(data, size, &wav))
        return result;
    size_t count = wav.frames * size_t(wav.channels);
    size_t sampleBytes = size_t(wav.bits / 8);
    sound.samples.resize(count);
    for (size_t index = 0; index < count; ++index)
        sound.samples[index] = DecodeWavSample(wav.samples + index * sampleBytes, wav.bits, wav.isFloat);
    sound.type = kSoundTypeWAV;
    sound.channels = wav.channels;
    sound.sampleRate = wav.sampleRate;
    sound.bits = wav.bits;
    sound.format = wav.isFloat        ? kSoundFormatPCMFloat
                   : wav.bits == 8  ? kSoundFormatPCM8
                   : wav.bits == 16 ? kSoundFormatPCM16
                   : wav.bits == 24 ? kSoundFormatPCM24
                                    : kSoundFormatPCM32;
    sound.frames = unsigned(wav.frames);
    sound.loopStart = 0;
    sound.loopEnd = wav.frames > 0 ? unsigned(wav.frames - 1) : 0;
    return kResultOK;
}

Result CreateSoundCommon(System* system, const char* call, const char* name, unsigned mode, CreateSoundExInfo* exinfo,
                         Sound** sound)
{
    if (Result result = EnterCall(call, "%s, 0x%x", name != nullptr ? name : "", mode))
        return result;
    if (sound == nullptr)
        return kResultInvalidParam;
    *sound = nullptr;
    if (name == nullptr || (exinfo != nullptr && exinfo->cbsize != int(sizeof(CreateSoundExInfo))))
        return kResultInvalidParam;
    SystemObject& self = *static_cast<SystemObject*>(system);
    if (!self.initialized)
        return kResultUninitialized;
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    SoundObject* created = KitNew<SoundObject>(kMemoryNormal, self);
    if (created == nullptr)
        return kResultMemory;
    created->mode = mode;
    created->stream = (mode & kModeCreateStream) != 0;
    created->userData = exinfo != nullptr ? exinfo->userdata : nullptr;
    unsigned offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    unsigned length = exinfo != nullptr ? exinfo->length : 0;
    SoundType hint = exinfo != nullptr ? exinfo->suggestedsoundtype : kSoundTypeUnknown;
    if ((mode & kModeNonBlocking) != 0)
    {
        created->pendingPath = name;
        created->pendingOffset = offset;
        created->pendingLength = length;
        created->pendingType = hint;
        created->openState.store(kOpenStateLoading);
    }
    else if (Result opened = self.OpenSound(*created, name, offset, length, hint))
    {
        KitDelete(created, kMemoryNormal);
        return opened;
    }
    self.sounds.push_back(created);
    *sound = created;
    return kResultOK;
}

unsigned ToFrames(const SoundObject& sound, unsigned value, TimeUnit unit, bool* valid)
{
    *valid = true;
    switch (unit)
    {
    case kTimeUnitPCM:
        return value;
    case kTimeUnitMS:
        return unsigned(uint64_t(value) * uint64_t(sound.sampleRate) / 1000u);
    case kTimeUnitPCMBytes:
        return value / unsigned(sound.channels * sound.bits / 8);
    default:
        *valid = false;
        return 0;
    }
}

unsigned FromFrames(const SoundObject& sound, unsigned frames, TimeUnit unit, bool* valid)
{
    *valid = true;
    switch (unit)
    {
    case kTimeUnitPCM:
        return frames;
    case kTimeUnitMS:
        return unsigned(uint64_t(frames) * 1000u / uint64_t(sound.sampleRate));
    case kTimeUnitPCMBytes:
        return frames * unsigned(sound.channels * sound.bits / 8);
    default:
        *valid = false;
        return 0;
    }
}
} // namespace

unsigned SoundFramesFromUnit(const SoundObject& sound, unsigned value, TimeUnit unit, bool* valid)
{
    return ToFrames(sound, value, unit, valid);
}

unsigned SoundFramesToUnit(const SoundObject& sound, unsigned frames, TimeUnit unit, bool* valid)
{
    return FromFrames(sound, frames, unit, valid);
}

Result SystemObject::OpenSound(SoundObject& sound, const char* path, unsigned offset, unsigned length, SoundType hint)
{
    // Plain files only: a container hint does not match them.
    if (hint != kSoundTypeUnknown && hint != kSoundTypeWAV)
        return kResultFormat;
    RangeReader reader(*this);
    unsigned fileSize = 0;
    if (Result opened = reader.Open(path, &fileSize))
        return opened;
    if (offset > fileSize || (length != 0 && length > fileSize - offset))
        return kResultFileEOF;
    unsigned size = length != 0 ? length : fileSize - offset;
    unsigned char* bytes = static_cast<unsigned char*>(KitAlloc(size, sound.stream ? kMemoryStreamFile : kMemoryNormal));
    if (bytes == nullptr && size != 0)
        return kResultMemory;
    Result result = reader.Read(offset, bytes, size);
    if (result == kResultOK)
        result = DecodeWav(sound, bytes, size);
    KitFree(bytes, sound.stream ? kMemoryStreamFile : kMemoryNormal);
    return result;
}

void SystemObject::ReleaseSound(SoundObject* sound)
{
    KitVector<ChannelObject*> playing;
    for (ChannelObject* channel : channels)
        if (channel->sound == sound)
            playing.push_back(channel);
    for (ChannelObject* channel : playing)
        EndChannel(channel);
    sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    KitDelete(sound, kMemoryNormal);
}

Result System::createSound(const char* nameOrData, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return CreateSoundCommon(this, "System::createSound", nameOrData, mode, exinfo, sound);
}

Result System::createStream(const char* nameOrData, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return CreateSoundCommon(this, "System::createStream", nameOrData, mode | kModeCreateStream, exinfo, sound);
}

Result Sound::release()
{
    if (Result result = EnterCall("Sound::release"))
        return result;
    SystemObject& system = Self(this).system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.ReleaseSound(&Self(this));
    return kResultOK;
}

Result Sound::getLength(unsigned* length, TimeUnit unit)
{
    if (Result result = EnterCall("Sound::getLength", "%u", unsigned(unit)))
        return result;
    SoundObject& self = Self(this);
    if (length == nullptr)
        return kResultInvalidParam;
    if (self.openState.load() != kOpenStateReady)
        return kResultNotReady;
    bool valid = false;
    *length = FromFrames(self, self.frames, unit, &valid);
    return valid ? kResultOK : kResultInvalidParam;
}

Result Sound::getOpenState(OpenState* state, unsigned* percentBuffered, bool* starving, bool* diskBusy)
{
    if (Result result = EnterCall("Sound::getOpenState"))
        return result;
    SoundObject& self = Self(this);
    OpenState current = self.openState.load();
    if (state != nullptr)
        *state = current;
    if (percentBuffered != nullptr)
        *percentBuffered = current == kOpenStateReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    if (diskBusy != nullptr)
        *diskBusy = current == kOpenStateLoading;
    return kResultOK;
}

Result Sound::getNumSubSounds(int* numSubSounds)
{
    if (Result result = EnterCall("Sound::getNumSubSounds"))
        return result;
    if (numSubSounds == nullptr)
        return kResultInvalidParam;
    *numSubSounds = 0;
    return kResultOK;
}

Result Sound::getSubSound(int index, Sound** subSound)
{
    if (Result result = EnterCall("Sound::getSubSound", "%d", index))
        return result;
    if (subSound != nullptr)
        *subSound = nullptr;
    return kResultInvalidParam;
}

Result Sound::getMode(unsigned* mode)
{
    if (Result result = EnterCall("Sound::getMode"))
        return result;
    if (mode == nullptr)
        return kResultInvalidParam;
    *mode = Self(this).mode;
    return kResultOK;
}

Result Sound::setMode(unsigned mode)
{
    if (Result result = EnterCall("Sound::setMode", "0x%x", mode))
        return result;
    SoundObject& self = Self(this);
    const unsigned kLoopBits = kModeLoopOff | kModeLoopNormal;
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    self.mode = (self.mode & ~kLoopBits) | (mode & kLoopBits);
    return kResultOK;
}

Result Sound::setLoopPoints(unsigned loopStart, TimeUnit startUnit, unsigned loopEnd, TimeUnit endUnit)
{
    if (Result result = EnterCall("Sound::setLoopPoints", "%u, %u, %u, %u", loopStart, unsigned(startUnit), loopEnd,
                                  unsigned(endUnit)))
        return result;
    SoundObject& self = Self(this);
    if (self.openState.load() != kOpenStateReady)
        return kResultNotReady;
    bool startValid = false, endValid = false;
    unsigned start = ToFrames(self, loopStart, startUnit, &startValid);
    unsigned end = ToFrames(self, loopEnd, endUnit, &endValid);
    if (!startValid || !endValid || start >= end || end >= self.frames)
        return kResultInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    self.loopStart = start;
    self.loopEnd = end;
    return kResultOK;
}

Result Sound::getLoopPoints(unsigned* loopStart, TimeUnit startUnit, unsigned* loopEnd, TimeUnit endUnit)
{
    if (Result result = EnterCall("Sound::getLoopPoints"))
        return result;
    SoundObject& self = Self(this);
    bool startValid = true, endValid = true;
    if (loopStart != nullptr)
        *loopStart = FromFrames(self, self.loopStart, startUnit, &startValid);
    if (loopEnd != nullptr)
        *loopEnd = FromFrames(self, self.loopEnd, endUnit, &endValid);
    return startValid && endValid ? kResultOK : kResultInvalidParam;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (Result result = EnterCall("Sound::getDefaults"))
        return result;
    if (frequency != nullptr)
        *frequency = float(Self(this).sampleRate);
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return kResultOK;
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    if (Result result = EnterCall("Sound::getFormat"))
        return result;
    SoundObject& self = Self(this);
    if (type != nullptr)
        *type = self.type;
    if (format != nullptr)
        *format = self.format;
    if (channels != nullptr)
        *channels = self.channels;
    if (bits != nullptr)
        *bits = self.bits;
    return kResultOK;
}

Result Sound::setUserData(void* userData)
{
    if (Result result = EnterCall("Sound::setUserData"))
        return result;
    Self(this).userData = userData;
    return kResultOK;
}

Result Sound::getUserData(void** userData)
{
    if (Result result = EnterCall("Sound::getUserData"))
        return result;
    if (userData == nullptr)
        return kResultInvalidParam;
    *userData = Self(this).userData;
    return kResultOK;
}

Result Sound::getSystemObject(System** system)
{
    if (Result result = EnterCall("Sound::getSystemObject"))
        return result;
    if (system == nullptr)
        return kResultInvalidParam;
    *system = &Self(this).system;
    return kResultOK;
}
} // namespace SoundKit

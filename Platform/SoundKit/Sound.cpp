/*
 * Creates sounds from files or a user callback and hands out their samples as interleaved floats.
 * createSound and createStream share CreateSoundCommon, which fills a SoundObject, opens it at
 * once or leaves it in the loading state, and adds it to the system's list only when that worked.
 * OpenSound reads the file range through RangeReader and passes the bytes to one decoder. Sounds
 * held whole keep all their frames in samples; block-wise ones keep one block there, which
 * FrameData refills through FillBlock when a frame outside it is wanted. Until openState is ready,
 * getLength and setLoopPoints refuse to work.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/SoundKit/Decoders.h"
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
    // The sound's own file callbacks when it has them, else the system's.
    explicit RangeReader(SystemObject& system, const SoundObject& sound)
        : m_FileOpen(sound.fileOpen != nullptr ? sound.fileOpen : system.fileOpen),
          m_FileClose(sound.fileOpen != nullptr ? sound.fileClose : system.fileClose),
          m_FileRead(sound.fileOpen != nullptr ? sound.fileRead : system.fileRead),
          m_FileSeek(sound.fileOpen != nullptr ? sound.fileSeek : system.fileSeek)
    {
    }
    ~RangeReader() { Close(); }

    Result Open(const char* path, unsigned* size)
    {
        // m_FileOpen decides for the reader's whole life whether m_Handle is a callback's handle
        // or a FILE, so Read and Close test the same field.
        if (m_FileOpen != nullptr)
            return m_FileOpen(path, 0, size, &m_Handle, &m_UserData);
        FILE* file = std::fopen(path, "rb");
        if (file == nullptr)
            return kResultFileNotFound;
        // Stored before the size checks, so that the destructor closes the file when one of them
        // fails.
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
        if (m_FileOpen != nullptr)
        {
            if (Result sought = m_FileSeek(m_Handle, position, m_UserData))
                return sought;
            Result result = m_FileRead(m_Handle, buffer, size, &read, m_UserData);
            // An end-of-file result is not final: a callback may report it along with the last
            // bytes, so the byte count below decides.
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
        if (m_FileOpen != nullptr)
            m_FileClose(m_Handle, m_UserData);
        else
            std::fclose(static_cast<FILE*>(m_Handle));
        m_Handle = nullptr;
    }

private:
    FileOpenCallback m_FileOpen;
    FileCloseCallback m_FileClose;
    FileReadCallback m_FileRead;
    FileSeekCallback m_FileSeek;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
};

// Zero marks a format that is not plain PCM; DecodeRaw and OpenUser both refuse it before dividing
// by a frame size.
int RawBytesPerSample(SoundFormat format)
{
    switch (format)
    {
        case kSoundFormatPCM8:
            return 1;
        case kSoundFormatPCM16:
            return 2;
        case kSoundFormatPCM24:
            return 3;
        case kSoundFormatPCM32:
        case kSoundFormatPCMFloat:
            return 4;
        default:
            return 0;
    }
}

// Fills the sound from headerless PCM in the format, channel count and rate already set on it;
// a trailing partial frame is dropped.
Result DecodeRaw(SoundObject& sound, const unsigned char* data, size_t size)
{
    const int bytesPerSample = RawBytesPerSample(sound.format);
    if (bytesPerSample == 0 || sound.channels < 1 || sound.channels > 32 || sound.sampleRate <= 0)
        return kResultFormat;
    const size_t frameBytes = size_t(bytesPerSample) * size_t(sound.channels);
    // 16-bit stereo has 4-byte frames, so 10 bytes give 2 frames and the last 2 bytes are ignored.
    const size_t frames = size / frameBytes;
    if (frames > 0xFFFFFFFFu)
        return kResultFormat;
    const bool isFloat = sound.format == kSoundFormatPCMFloat;
    sound.bits = bytesPerSample * 8;
    sound.samples.resize(frames * size_t(sound.channels));
    for (size_t index = 0; index < sound.samples.size(); ++index)
    {
        const unsigned char* bytes = data + index * size_t(bytesPerSample);
        // 8-bit raw data is signed: 0x40 becomes 0.5 and 0x80 becomes -1. Wider samples share the
        // WAV conversion.
        sound.samples[index] = bytesPerSample == 1 ? float(int8_t(bytes[0])) / 128.0f : DecodeWavSample(bytes, sound.bits, isFloat);
    }
    sound.type = kSoundTypeUnknown;
    sound.frames = unsigned(frames);
    sound.loopStart = 0;
    // Loop ends are inclusive, so 1000 frames loop from 0 to 999; an empty sound gets 0 for both
    // points.
    sound.loopEnd = frames > 0 ? unsigned(frames - 1) : 0;
    return kResultOK;
}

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
    // bits and format describe the source data, not samples, which holds floats whatever the file
    // had. Integer widths other than 8, 16 and 24 fall to the 32-bit format.
    sound.format = wav.isFloat      ? kSoundFormatPCMFloat
                   : wav.bits == 8  ? kSoundFormatPCM8
                   : wav.bits == 16 ? kSoundFormatPCM16
                   : wav.bits == 24 ? kSoundFormatPCM24
                                    : kSoundFormatPCM32;
    sound.frames = unsigned(wav.frames);
    sound.loopStart = 0;
    sound.loopEnd = wav.frames > 0 ? unsigned(wav.frames - 1) : 0;
    return kResultOK;
}

// Common path of createSound and createStream. Each failure after the allocation deletes the
// object again and leaves *sound null; only a sound that opened, or that waits to be loaded, joins
// the system's list.
Result CreateSoundCommon(System* system, const char* call, const char* name, unsigned mode, CreateSoundExInfo* exinfo,
                         Sound** sound)
{
    // With its own file callbacks the "name" is whatever those take, not text.
    const bool userFile = exinfo != nullptr && exinfo->cbsize == int(sizeof(CreateSoundExInfo)) && exinfo->useropen != nullptr;
    if (Result result = EnterCall(call, "%s, 0x%x", name != nullptr && !userFile ? name : "", mode))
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
    if (userFile)
    {
        // RangeReader takes all four callbacks from the sound once fileOpen is set, so the other
        // three must be there too.
        if (exinfo->userclose == nullptr || exinfo->userread == nullptr || exinfo->userseek == nullptr)
        {
            KitDelete(created, kMemoryNormal);
            return kResultInvalidParam;
        }
        created->fileOpen = exinfo->useropen;
        created->fileClose = exinfo->userclose;
        created->fileRead = exinfo->userread;
        created->fileSeek = exinfo->userseek;
    }
    unsigned offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    unsigned length = exinfo != nullptr ? exinfo->length : 0;
    SoundType hint = exinfo != nullptr ? exinfo->suggestedsoundtype : kSoundTypeUnknown;
    // Headerless data cannot supply these, and DecodeRaw reads them from the sound, so they are
    // set before the open.
    if ((mode & kModeOpenRaw) != 0 && exinfo != nullptr)
    {
        created->format = exinfo->format;
        created->channels = exinfo->numchannels;
        created->sampleRate = exinfo->defaultfrequency;
    }
    // User mode wins over non-blocking: the data comes from the callback, and OpenUser runs right
    // here. The check above still demands a name.
    if ((mode & kModeOpenUser) != 0)
    {
        Result opened = exinfo != nullptr ? created->OpenUser(*exinfo) : kResultInvalidParam;
        if (opened != kResultOK)
        {
            KitDelete(created, kMemoryNormal);
            return opened;
        }
    }
    else if ((mode & kModeNonBlocking) != 0)
    {
        created->pendingPath = name;
        created->pendingOffset = offset;
        created->pendingLength = length;
        created->pendingType = hint;
        // Stored after the pending fields, so that whoever sees the loading state also finds what
        // OpenSound needs.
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
            // The product needs 64 bits: 100000 ms at 44100 Hz already gives 4410000000. At that
            // rate 1500 ms are 66150 frames.
            return unsigned(uint64_t(value) * uint64_t(sound.sampleRate) / 1000u);
        case kTimeUnitPCMBytes:
            // Bytes are counted in the source format, so 16-bit stereo has 4 to a frame; a partial
            // frame rounds down.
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
            // Rounds down, as ToFrames does, so a round trip can lose a millisecond: 1 ms at 22050
            // Hz is 22 frames, which come back as 0 ms.
            return unsigned(uint64_t(frames) * 1000u / uint64_t(sound.sampleRate));
        case kTimeUnitPCMBytes:
            return frames * unsigned(sound.channels * sound.bits / 8);
        default:
            *valid = false;
            return 0;
    }
}
} // namespace

// Opens the conversion to other source files, since ToFrames has internal linkage. For an
// unsupported unit *valid is false and the result is 0.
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
    // The hint picks the decoder; a container or Ogg Vorbis has none.
    const bool raw = (sound.mode & kModeOpenRaw) != 0;
    const bool mpeg = hint == kSoundTypeMPEG;
    const bool tracker = hint == kSoundTypeIT || hint == kSoundTypeMOD || hint == kSoundTypeS3M || hint == kSoundTypeXM;
    // Raw mode ignores the hint. Otherwise an unknown type is treated as WAV, and a type without a
    // decoder fails before the file is opened.
    if (!raw && !mpeg && !tracker && hint != kSoundTypeUnknown && hint != kSoundTypeWAV)
        return kResultFormat;
    RangeReader reader(*this, sound);
    unsigned fileSize = 0;
    if (Result opened = reader.Open(path, &fileSize))
        return opened;
    // The offset is checked first so that fileSize - offset cannot wrap, and comparing with that
    // difference avoids an overflowing offset + length. A length of 0 means up to the end. In a
    // file of 1000 bytes, offset 600 with length 500 fails because only 400 are left.
    if (offset > fileSize || (length != 0 && length > fileSize - offset))
        return kResultFileEOF;
    unsigned size = length != 0 ? length : fileSize - offset;
    unsigned char* bytes = static_cast<unsigned char*>(KitAlloc(size, sound.stream ? kMemoryStreamFile : kMemoryNormal));
    if (bytes == nullptr && size != 0)
        return kResultMemory;
    Result result = reader.Read(offset, bytes, size);
    if (result == kResultOK)
    {
        if (raw)
            result = DecodeRaw(sound, bytes, size);
        else if (mpeg)
            result = DecodeMpeg(sound, bytes, size);
        else if (tracker)
        {
            // sampleRate is the system's member here, not the sound's. The type is taken from the
            // hint, as the four tracker formats share one decoder.
            result = DecodeTracker(sound, bytes, size, sampleRate);
            sound.type = hint;
        }
        else
            result = DecodeWav(sound, bytes, size);
    }
    // Freed whatever the outcome, with the memory kind it was allocated with. A decoder that reads
    // on later therefore needs its own copy of the bytes.
    KitFree(bytes, sound.stream ? kMemoryStreamFile : kMemoryNormal);
    return result;
}

namespace
{
// Frames read per call while a user sample is created.
const unsigned kUserSampleReadFrames = 4096;
} // namespace

// Sets up a sound whose PCM comes from a callback. The format fields and the callback are stored
// first because ReadFrames works from them. A stream loads only its first block here, while a
// sample is read to its end.
Result SoundObject::OpenUser(const CreateSoundExInfo& exinfo)
{
    const int bytesPerSample = RawBytesPerSample(exinfo.format);
    if (exinfo.pcmreadcallback == nullptr || exinfo.numchannels < 1 || exinfo.numchannels > 32 ||
        exinfo.defaultfrequency <= 0 || bytesPerSample == 0)
        return kResultInvalidParam;
    type = kSoundTypeUnknown;
    format = exinfo.format;
    channels = exinfo.numchannels;
    bits = bytesPerSample * 8;
    sampleRate = exinfo.defaultfrequency;
    frames = exinfo.length / unsigned(channels * bytesPerSample);
    loopStart = 0;
    loopEnd = frames > 0 ? frames - 1 : 0;
    pcmRead = exinfo.pcmreadcallback;
    pcmSetPosition = exinfo.pcmsetposcallback;
    if (stream)
    {
        userStream = true;
        decodeFrames = std::min(exinfo.decodebuffersize != 0 ? exinfo.decodebuffersize : 4096u, frames);
        samples.assign(size_t(decodeFrames) * size_t(channels), 0.0f);
        // The outcome is not passed on: when the callback has no data yet, FrameData asks again.
        if (frames > 0)
            FillBlock(0);
        return kResultOK;
    }
    samples.assign(size_t(frames) * size_t(channels), 0.0f);
    // A sound of 10000 frames is read as 4096, 4096 and 1808.
    for (unsigned frame = 0; frame < frames; frame += kUserSampleReadFrames)
        ReadFrames(samples.data() + size_t(frame) * size_t(channels), std::min(kUserSampleReadFrames, frames - frame));
    return kResultOK;
}

// Fills target whatever the callback returns and leaves the result for the caller to judge, as
// FillBlock does with kResultNotReady. count frames are requested as bytes in the source format
// and then converted to floats.
Result SoundObject::ReadFrames(float* target, unsigned count)
{
    const size_t sampleCount = size_t(count) * size_t(channels);
    const int bytesPerSample = bits / 8;
    // Silence first: whatever the reader leaves unwritten plays as silence.
    readBlock.assign(sampleCount * size_t(bytesPerSample), 0);
    Result result = pcmRead(this, readBlock.data(), unsigned(readBlock.size()));
    const bool isFloat = format == kSoundFormatPCMFloat;
    for (size_t index = 0; index < sampleCount; ++index)
    {
        const unsigned char* bytes = readBlock.data() + index * size_t(bytesPerSample);
        // The kit's 8-bit format is signed, unlike 8-bit WAV data.
        target[index] = bits == 8 ? float(int8_t(bytes[0])) / 128.0f : DecodeWavSample(bytes, bits, isFloat);
    }
    return result;
}

// Switches the sound to block-wise reading and takes ownership of reader, deleting the former one;
// reader must have been allocated as kMemoryStreamDecode. frames and channels must be set already,
// since the block size and the buffer are worked out from them.
void SoundObject::OpenBlockReader(SoundBlockReader* reader, unsigned blockSize)
{
    KitDelete(blockReader, kMemoryStreamDecode);
    blockReader = reader;
    userStream = true;
    decodeFrames = std::min(blockSize, frames);
    blockStart = 0;
    blockFrames = 0;
    samples.assign(size_t(decodeFrames) * size_t(channels), 0.0f);
    if (frames > 0)
        FillBlock(0);
}

// Loads the block that starts exactly at frame and returns false when no data came. frame must be
// below frames, or the unsigned subtraction wraps. With 10000 frames and blocks of 4096, frame
// 8192 loads the last 1808.
bool SoundObject::FillBlock(unsigned frame)
{
    const unsigned count = std::min(decodeFrames, frames - frame);
    if (blockReader != nullptr)
    {
        blockStart = frame;
        blockFrames = blockReader->Read(frame, samples.data(), count) ? count : 0;
        return blockFrames != 0;
    }
    // The callback reads on from where it stopped, so it is repositioned only when the wanted
    // frame is not the next one. After the block 4096 to 8191, frame 8192 just reads on, while a
    // loop back to 0 sets the position.
    if (frame != blockStart + blockFrames && pcmSetPosition != nullptr)
        pcmSetPosition(this, 0, frame, kTimeUnitPCM);
    const Result result = ReadFrames(samples.data(), count);
    // Set even when the block is not ready: frame then equals blockStart + 0, so the retry passes
    // the test above without repositioning.
    blockStart = frame;
    // A reader without the data yet is asked for the same block again next time.
    blockFrames = result == kResultNotReady ? 0 : count;
    return blockFrames != 0;
}

// Returns the samples from frame on, or null past the end of a sound held whole or when a block
// cannot be filled. For a block-wise sound the pointer holds until the next refill and covers only
// the frames left in the block.
const float* SoundObject::FrameData(unsigned frame)
{
    if (!userStream)
        return frame < frames ? samples.data() + size_t(frame) * size_t(channels) : nullptr;
    if ((frame < blockStart || frame >= blockStart + blockFrames) && !FillBlock(frame))
        return nullptr;
    return samples.data() + size_t(frame - blockStart) * size_t(channels);
}

// Needs the system's lock, which Sound::release holds. The channels playing the sound are
// collected before any is ended, so the loop over channels is finished by then. The sound is
// deleted last because those channels point to it.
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
    // Kept as a reference of its own, since the guard unlocks the system's mutex after the sound
    // is deleted.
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
    // Read once, so that all outputs describe the same moment. Progress is only ever 0 or 100, and
    // starving is always false.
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
    // Matches getNumSubSounds, which reports 0: no index is valid, and the output is cleared for
    // callers that ignore the result.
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
    // Only the two loop bits are replaced; the others keep their values. Passing neither loop bit
    // clears both.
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
    // The end is inclusive: 1000 frames allow 0 to 999, while an end of 1000 fails. start must be
    // below end, so a loop has at least two frames.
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
    // True from the start, so that an output the caller leaves out does not fail the call.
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
    // Only the frequency depends on the sound; the other three are fixed values.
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

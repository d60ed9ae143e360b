#pragma once

// The kit's objects behind the public handle classes. Internal to SoundKit.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/SoundKit/BuiltInEffects.h"
#include "Platform/SoundKit/KitMemory.h"
#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
class SystemObject;
class ChannelGroupObject;
class ChannelObject;
class SoundObject;
class DSPUnit;
class OutputBackend;
class ReverbObject;

template<class T>
using KitVector = std::vector<T, KitAllocator<T>>;

// The kit's calls check here first: a result injected for the call name is returned (and the
// call does nothing); with a call log installed the call and its arguments are appended.
Result EnterCall(const char* call);
Result EnterCall(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));

class DSPConnectionObject : public DSPConnection
{
public:
    DSPUnit* input = nullptr;
    DSPUnit* output = nullptr;
    float mix = 1.0f;
};

enum DSPRole
{
    kDSPRoleCustom,
    kDSPRoleBuiltIn,
    kDSPRoleGroupHead,
    kDSPRoleSystemOutput,
    kDSPRoleChannelHead
};

class DSPUnit : public DSP
{
public:
    DSPUnit(SystemObject& system, DSPRole role);
    ~DSPUnit();

    // Mixer thread, under the kit lock: this unit's output for the block being mixed; null when
    // no buffer could be had (silence).
    const float* Process(unsigned length, int channels, uint64_t block);
    // The description's release callback, at most once.
    void CallRelease();

    SystemObject& system;
    DSPRole role;
    DSPType type = kDSPTypeUnknown;
    DSPDescription description = {};
    DSPState state = {};
    void* userData = nullptr;
    bool active = true;
    bool bypass = false;
    KitVector<float> parameters;
    KitVector<DSPConnectionObject*> inputs;
    KitVector<DSPConnectionObject*> outputs;
    ChannelGroupObject* group = nullptr;
    ChannelObject* channel = nullptr;
    // The processing of a built-in type; null for the mixer type and the other roles.
    BuiltInEffect* effect = nullptr;
    // The system's "SFX Reverb": its input is the channels' reverb send of the block before.
    bool reverbSend = false;
    std::atomic<Result> lastReadResult{kResultOK};

private:
    // Grows a block buffer to at least `count` floats; false when memory ran out.
    static bool Reserve(float*& buffer, size_t& capacity, size_t count);

    bool m_Released = false;
    uint64_t m_ProcessedBlock = UINT64_MAX;
    bool m_Processing = false;
    float* m_Input = nullptr;
    size_t m_InputCapacity = 0;
    float* m_Output = nullptr;
    size_t m_OutputCapacity = 0;
};

class ChannelGroupObject : public ChannelGroup
{
public:
    ChannelGroupObject(SystemObject& system, const char* name);

    bool IsPausedInHierarchy() const;
    // The product of the pitches of this group and its parents.
    float GetPitchInHierarchy() const;

    SystemObject& system;
    char name[64] = {};
    DSPUnit* head = nullptr;
    // Where children and channels connect: the first unit added with addDSP, else the head.
    DSPUnit* mixTarget = nullptr;
    ChannelGroupObject* parent = nullptr;
    KitVector<ChannelGroupObject*> children;
    KitVector<ChannelObject*> channels;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    bool mute = false;
};

// Produces a long sound's frames on demand, so that only one block of it is held decoded.
class SoundBlockReader
{
public:
    virtual ~SoundBlockReader() = default;
    // Writes `count` interleaved frames from `frame` on into `target`; false when nothing could be
    // read. Called in any frame order: a jump costs a seek.
    virtual bool Read(unsigned frame, float* target, unsigned count) = 0;
};

class SoundObject : public Sound
{
public:
    explicit SoundObject(SystemObject& system) : system(system) {}
    ~SoundObject() { KitDelete(blockReader, kMemoryStreamDecode); }
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    SystemObject& system;
    unsigned mode = 0;
    bool stream = false;
    std::atomic<OpenState> openState{kOpenStateReady};
    Result openResult = kResultOK;
    // A non-blocking open waiting for System::update.
    std::string pendingPath;
    unsigned pendingOffset = 0;
    unsigned pendingLength = 0;
    SoundType pendingType = kSoundTypeUnknown;
    // The sound's own file callbacks; null: the system's.
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;

    SoundType type = kSoundTypeWAV;
    SoundFormat format = kSoundFormatNone;
    int channels = 0;
    int bits = 0;
    int sampleRate = 0;
    unsigned frames = 0;
    unsigned loopStart = 0;
    unsigned loopEnd = 0;
    std::vector<float, KitAllocator<float, kMemorySampleData>> samples;
    void* userData = nullptr;

    // Block-read sounds: user streams, and decoded sounds too long to hold whole (read through
    // `blockReader`, owned). One decoded block is kept in `samples`: frames
    // [blockStart, blockStart + blockFrames) of the sound.
    SoundPCMReadCallback pcmRead = nullptr;
    SoundPCMSetPositionCallback pcmSetPosition = nullptr;
    SoundBlockReader* blockReader = nullptr;
    bool userStream = false;
    unsigned decodeFrames = 0;
    unsigned blockStart = 0;
    unsigned blockFrames = 0;
    std::vector<unsigned char, KitAllocator<unsigned char, kMemoryStreamDecode>> readBlock;

    // Creates a user sound from exinfo; the sample's data or a stream's first block is read.
    Result OpenUser(const CreateSoundExInfo& exinfo);
    // Makes this a block-read sound of `frames` frames over `reader` (taken over), `blockSize`
    // frames at a time, and reads its first block.
    void OpenBlockReader(SoundBlockReader* reader, unsigned blockSize);
    // The first sample of a frame; a user stream reads the block holding it first. Null while
    // the reader answers not ready (kResultNotReady): the voice then waits where it is.
    const float* FrameData(unsigned frame);
    // Whether FrameData can answer the frame without reading.
    bool HasFrameReady(unsigned frame) const
    {
        return !userStream || (frame >= blockStart && frame - blockStart < blockFrames);
    }

private:
    // Reads `count` frames from the callback into `target`, converting to float.
    Result ReadFrames(float* target, unsigned count);
    // False when the reader was not ready.
    bool FillBlock(unsigned frame);
};

class ChannelObject : public Channel
{
public:
    explicit ChannelObject(SystemObject& system) : system(system) {}

    // Mixer thread: adds this voice's output for the block starting at clock `start`; a channel
    // playing a unit instead scales the unit's output already in `out`.
    void Generate(float* out, unsigned length, int channels, uint64_t start);
    void ShapeUnitOutput(float* out, unsigned length, int channels);
    // Main thread, under the lock: recomputes the 3D results below from the voice's 3D settings
    // and the listener, calling the rolloff callback (Channel3D.cpp).
    void Update3D();

    SystemObject& system;
    // What plays: a sound, or (System::playDSP) a unit feeding the head.
    SoundObject* sound = nullptr;
    DSPUnit* dsp = nullptr;
    DSPUnit* head = nullptr;
    ChannelGroupObject* group = nullptr;
    ChannelCallback callback = nullptr;
    void* userData = nullptr;
    unsigned mode = 0;
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    int priority = 128;
    bool mute = false;
    bool paused = false;
    // Source frame position, fractional while resampling.
    double position = 0.0;
    unsigned delayHigh[kDelayTypeCount] = {};
    unsigned delayLow[kDelayTypeCount] = {};
    ReverbChannelProperties reverb = {};
    Vector position3D = {};
    Vector velocity3D = {};
    Vector coneOrientation = {0.0f, 0.0f, 1.0f};
    float coneInside = 360.0f;
    float coneOutside = 360.0f;
    float coneOutsideVolume = 1.0f;
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float panLevel3D = 1.0f;
    float spread = 0.0f;
    // What the mixer applies: attenuation, pan, playback-rate factor and reverb send level.
    float gain3D = 1.0f;
    float pan3D = 0.0f;
    float dopplerRatio = 1.0f;
    float reverbSend = 0.0f;
    // Set by the mixer when the voice ran out or met its end delay; the next update ends it.
    std::atomic<bool> ended{false};
    // Inside EndChannel: a stop from the end callback does nothing.
    bool ending = false;
};

class ReverbObject : public Reverb
{
public:
    explicit ReverbObject(SystemObject& system) : system(system) {}

    SystemObject& system;
    bool active = true;
    Vector position = {};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    ReverbProperties properties = {};
};

class SystemObject : public System
{
public:
    SystemObject();
    ~SystemObject();

    // The one lock of the graph and the voices (see SoundKit.h).
    std::recursive_mutex lock;

    // Stops the output and frees every group, unit, sound and channel.
    void Close();
    // Mixes `frames` frames into out (frames x outputChannels floats), advancing the DSP clock.
    void Mix(float* out, unsigned frames);
    // Ends a channel: calls its end callback, then frees it. Under the lock.
    void EndChannel(ChannelObject* channel);
    // Every voice's Update3D, then the "SFX Reverb" parameters from the reverbs around the
    // listener. Under the lock.
    void Update3D();
    void UpdateReverbUnit();
    // The channels' reverb send of the block being mixed (written) and of the block before
    // (read by "SFX Reverb"), each length x channels floats.
    float* ReverbSendTarget(size_t count);
    const float* ReverbSendSource(size_t count) const;
    void FreeUnit(DSPUnit* unit);
    // A built-in unit of the type (the mixer type included) with its default parameters, listed
    // in units; null when memory ran out.
    DSPUnit* CreateBuiltInUnit(DSPType type);
    // Takes a user unit out of the paths it sits in: its inputs join its outputs, and a group
    // whose mix target it was mixes into the unit above it.
    void SpliceOut(DSPUnit* unit);
    // Disconnects a group or channel head from whatever it feeds.
    void Detach(DSPUnit* head);
    void Connect(DSPUnit* output, DSPUnit* input, DSPConnectionObject** connection, float mix = 1.0f);
    void Disconnect(DSPConnectionObject* connection);
    bool Reaches(DSPUnit* from, DSPUnit* target) const;
    // Opens a sound from a file range; blocking.
    Result OpenSound(SoundObject& sound, const char* path, unsigned offset, unsigned length, SoundType hint);
    void ReleaseSound(SoundObject* sound);
    int GetOutputChannels() const;
    uint64_t GetClock() const { return clock.load(std::memory_order_relaxed); }

    bool initialized = false;
    OutputType outputType = kOutputTypeAutoDetect;
    OutputBackend* output = nullptr;
    int driver = 0;
    SpeakerMode speakerMode = kSpeakerModeStereo;
    unsigned dspBufferLength = 1024;
    int dspNumBuffers = 4;
    int sampleRate = 48000;
    SoundFormat format = kSoundFormatPCMFloat;
    int maxInputChannels = 6;
    Resampler resampler = kResamplerLinear;
    int softwareChannels = 64;
    int maxChannels = 0;
    unsigned streamBufferSize = 16384;
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
    SystemCallback systemCallback = nullptr;
    RolloffCallback rolloffCallback = nullptr;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    Vector listenerPosition = {};
    Vector listenerVelocity = {};
    Vector listenerForward = {0.0f, 0.0f, 1.0f};
    Vector listenerUp = {0.0f, 1.0f, 0.0f};
    void* userData = nullptr;

    std::atomic<uint64_t> clock{0};
    uint64_t blockCounter = 0;
    // Voices mixed audibly in the block being mixed (the rest run silently).
    int audibleVoices = 0;
    DSPUnit* outputUnit = nullptr;
    ChannelGroupObject* masterGroup = nullptr;
    KitVector<ChannelGroupObject*> groups;
    KitVector<DSPUnit*> units;
    KitVector<SoundObject*> sounds;
    KitVector<ChannelObject*> channels;
    KitVector<ReverbObject*> reverbs;
    DSPUnit* sfxReverb = nullptr;
    std::vector<float, KitAllocator<float, kMemoryDSPBuffer>> reverbSendBuffers[2];
    int reverbSendCurrent = 0;
};

// Converts between a sound's frames and a time unit; *valid is false for an unsupported unit.
unsigned SoundFramesFromUnit(const SoundObject& sound, unsigned value, TimeUnit unit, bool* valid);
unsigned SoundFramesToUnit(const SoundObject& sound, unsigned frames, TimeUnit unit, bool* valid);

// The process-wide device simulation and hooks (SoundKitHooks.cpp).
int GetDriverCountOverride();
SpeakerMode GetDeviceSpeakerMode();
bool TakeDeviceListChanged();
bool AreNonBlockingOpensHeld();
const char* GetPreferredOutputName();
const char* GetCaptureFile();
std::vector<float>& CapturedSamples();
void SetCaptureFormat(int channels, int sampleRate);
} // namespace SoundKit

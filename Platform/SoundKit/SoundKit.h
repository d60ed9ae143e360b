#pragma once

// SoundKit: the engine's own float software mixer, standing in for a platform sound system.
//
// What it implements: one system per process with memory and file callbacks, output selection
// (SDL2 audio, a clock-paced null output, a capture output that mixes on request and writes a
// WAV file), drivers, speaker modes and the software format, a DSP graph of channel groups,
// custom and built-in DSP units and their connections, sounds read from WAV files (whole or as
// a byte range of a bigger file, as samples or streams, blocking or not), MPEG audio (layers 1
// to 3) and tracker modules (IT, XM, S3M, MOD) when the sound type hint names them, channels
// with every voice parameter, DSP-clock delays and end callbacks, 3D voices (distance rolloff,
// pan, pan level, spread, cone, Doppler, reverb send) around listener 0, built-in low-pass,
// high-pass, echo, distortion, chorus and reverb units, 3D reverb regions, and a DSP clock
// counting mixed frames. Every format is decoded whole when the sound opens, streams included,
// except tracker modules too long to hold, which render as they play.
// What it does not: no Ogg Vorbis, no containers with sub-sounds, no hardware voices, no
// profiler (asking for one answers kResultSocketError), no recording.
//
// Graph shape. The system's output unit sums its inputs: input 0 is the master group's head,
// later inputs are system-level units. A channel group owns a head unit; ChannelGroup::addDSP
// inserts a unit right below the head (head input 0 becomes the newest added unit, which takes
// over the head's former inputs). Child groups and channels feed the group's mix target: the
// first unit added by addDSP, or the head when none was added. So for a group with added units
// the walk head -> getInput(0) -> ... reaches the mix target, whose inputs are the child heads
// in addGroup order followed by the channels. getOutput(0) of a head is the unit it feeds.
//
// Threads. Graph and voice state are guarded by one recursive kit lock. The mixer takes it for
// each block (on the SDL audio thread, on the null output's thread, or on the caller of
// System::renderFrames for the capture output); every call that changes the graph takes it too,
// so releasing a unit waits for a read callback that is running. System callbacks, channel end
// callbacks and non-blocking open completions run inside System::update on the calling thread;
// a channel stopped with Channel::stop calls its end callback inside stop.

#include <cstdint>

namespace SoundKit
{
// Result codes 0 to 95; ErrorText gives their texts.
enum Result : int
{
    kResultOK = 0,
    kResultChannelAlloc = 10,
    kResultFileBad = 19,
    kResultFileCouldNotSeek = 20,
    kResultFileEOF = 22,
    kResultFileNotFound = 23,
    kResultFormat = 25,
    kResultInitialized = 29,
    kResultInternal = 33,
    kResultInvalidHandle = 36,
    kResultInvalidParam = 37,
    kResultMemory = 43,
    kResultNotReady = 54,
    kResultOutputInit = 47,
    kResultSocketError = 51,
    kResultUninitialized = 74,
    kResultPlugin = 80,
    kResultCount = 96
};

// The text of a result; "Unknown error." outside 0..95.
const char* ErrorText(Result result);

enum OutputType : int
{
    kOutputTypeAutoDetect = 0,
    kOutputTypeNoSound = 2,
    kOutputTypeCapture = 3,
    kOutputTypeSDL = 4
};

// 1 mono, 2 stereo, 3 quad, 4 surround, 5 5.1, 6 7.1, 7 matrix-encoded surround on two channels.
enum SpeakerMode : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModeMatrix = 7,
    kSpeakerModeMax = 8
};

enum SoundFormat : int
{
    kSoundFormatNone = 0,
    kSoundFormatPCM8 = 1,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCM24 = 3,
    kSoundFormatPCM32 = 4,
    kSoundFormatPCMFloat = 5
};

enum Resampler : int
{
    kResamplerNoInterpolation = 0,
    kResamplerLinear = 1
};

enum InitFlags : unsigned
{
    kInitNormal = 0,
    kInitEnableProfile = 0x20
};

enum TimeUnit : unsigned
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8
};

// Memory types handed to the memory callbacks (low 16 bits).
enum MemoryType : unsigned
{
    kMemoryNormal = 0,
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
    kMemoryAll = 0xFFFFFFFFu
};

enum Mode : unsigned
{
    kModeDefault = 0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    // Kept encoded and decoded while playing; this kit decodes PCM at open, so it is a sample.
    kModeCreateCompressedSample = 0x200,
    // No file: the sound's data comes from CreateSoundExInfo's read callback.
    kModeOpenUser = 0x400,
    // The file is headerless PCM in CreateSoundExInfo's format, channels and rate.
    kModeOpenRaw = 0x1000,
    kModeAccurateTime = 0x4000,
    // Tag handling of MPEG data: the decoder skips tags and finds the first frame either way, so
    // both are accepted and change nothing.
    kModeMPEGSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeIgnoreTags = 0x2000000
};

enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeContainer = 8,
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeS3M = 17,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21
};

enum OpenState : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2
};

enum DelayType : int
{
    kDelayTypeEndMS = 0,
    kDelayTypeDSPClockStart = 1,
    kDelayTypeDSPClockEnd = 2,
    kDelayTypeDSPClockPause = 3,
    kDelayTypeCount = 4
};

// Pass as the channel index of System::playSound to take any free channel.
enum
{
    kChannelFree = -1
};

enum SystemCallbackType : int
{
    kSystemCallbackDeviceListChanged = 0
};

enum ChannelCallbackType : int
{
    kChannelCallbackEnd = 0
};

// Built-in units. Their parameters (index: name, range, default) are fixed per type; setParameter
// clamps a value into its range.
enum DSPType : int
{
    kDSPTypeUnknown = 0,
    // Passes its input unchanged.
    kDSPTypeMixer = 1,
    // 0 "Cutoff freq" 10..22000 Hz (5000), 1 "Resonance" 1..10 (1).
    kDSPTypeLowPass = 3,
    // As the low-pass.
    kDSPTypeHighPass = 5,
    // 0 "Delay" 10..5000 ms (500), 1 "Decay" 0..1 (0.5), 2 "Max channels" 0..16 (0), 3 "Drymix" 0..1
    // (1), 4 "Wetmix" 0..1 (1).
    kDSPTypeEcho = 6,
    // 0 "Level" 0..1 (0.5).
    kDSPTypeDistortion = 8,
    // 0 "Dry mix", 1..3 "Wet mix tap 1".."Wet mix tap 3" 0..1 (0.5), 4 "Delay" 0.1..100 ms (40),
    // 5 "Rate" 0..20 Hz (0.8), 6 "Depth" 0..1 (0.03), 7 "Feedback" 0..1 (0).
    kDSPTypeChorus = 12,
    // 0 "Dry Level", 1 "Room", 2 "Room HF" -10000..0 mB (0, -10000, 0), 3 "Decay Time" 0.1..20 s (1),
    // 4 "Decay HF Ratio" 0.1..2 (0.5), 5 "Reflections" -10000..1000 mB (-10000), 6 "Reflect Delay"
    // 0..0.3 s (0.02), 7 "Reverb" -10000..2000 mB (0), 8 "Reverb Delay" 0..0.1 s (0.04), 9
    // "Diffusion" and 10 "Density" 0..100 % (100), 11 "HF Reference" 20..20000 Hz (5000), 12 "Room
    // LF" -10000..0 mB (0), 13 "LF Reference" 20..1000 Hz (250).
    kDSPTypeSFXReverb = 17
};

struct Vector
{
    float x, y, z;
};

// A reverb's character; integers are millibels. Instance, Environment, EnvDiffusion, the LF and
// modulation members and Flags are kept but do not change this kit's reverb.
struct ReverbProperties
{
    int instance;
    int environment;
    float envDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    unsigned flags;
};

// A channel's send to the 3D reverbs: room is the send level in millibels (-10000 silent).
struct ReverbChannelProperties
{
    int direct;
    int room;
    unsigned flags;
    int connectionPoint;
    int reserved;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

using MemoryAllocCallback = void* (*)(unsigned size, MemoryType type, const char* source);
using MemoryReallocCallback = void* (*)(void* ptr, unsigned size, MemoryType type, const char* source);
using MemoryFreeCallback = void (*)(void* ptr, MemoryType type, const char* source);

using FileOpenCallback = Result (*)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
using FileCloseCallback = Result (*)(void* handle, void* userData);
using FileReadCallback = Result (*)(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
using FileSeekCallback = Result (*)(void* handle, unsigned position, void* userData);

using SystemCallback = Result (*)(System* system, SystemCallbackType type, void* data1, void* data2);
using ChannelCallback = Result (*)(Channel* channel, ChannelCallbackType type, void* data1, void* data2);
// Gain for a 3D channel at a distance. Called inside System::update and the channel's 3D setters,
// on their caller's thread and under the kit lock, never while mixing: the mixer applies the
// last answer.
using RolloffCallback = float (*)(Channel* channel, float distance);

// What a custom unit's callbacks receive. plugindata is the unit's own slot.
struct DSPState
{
    DSP* instance;
    void* plugindata;
};

using DSPCreateCallback = Result (*)(DSPState* state);
using DSPReleaseCallback = Result (*)(DSPState* state);
using DSPResetCallback = Result (*)(DSPState* state);
// in and out hold length x channels interleaved floats; out arrives holding a copy of in.
using DSPReadCallback = Result (*)(DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
using DSPSetPositionCallback = Result (*)(DSPState* state, unsigned position);
using DSPSetParamCallback = Result (*)(DSPState* state, int index, float value);
using DSPGetParamCallback = Result (*)(DSPState* state, int index, float* value, char* valueText);

struct DSPParameterDesc
{
    float min;
    float max;
    float defaultValue;
    char name[16];
    char label[16];
    const char* description;
};

// Copied by System::createDSP; the parameter descriptions are borrowed and must outlive the units.
struct DSPDescription
{
    char name[32];
    unsigned version;
    // 0: any channel count.
    int channels;
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setPosition;
    int numParameters;
    DSPParameterDesc* paramDesc;
    DSPSetParamCallback setParameter;
    DSPGetParamCallback getParameter;
    // Becomes the new unit's user data before its create callback runs.
    void* userData;
};

// A user sound's data source. The read fills exactly `length` bytes of `data` in the sound's
// format; the kit fills the block with silence first, so bytes a reader leaves unwritten are
// silent. A sample is read whole while it is created; a stream is read one decode block at a
// time while it plays (on the mixer thread, under the kit lock), after a set-position call
// whenever the next block does not follow the last one.
using SoundPCMReadCallback = Result (*)(Sound* sound, void* data, unsigned length);
using SoundPCMSetPositionCallback = Result (*)(Sound* sound, int subSound, unsigned position, TimeUnit unit);

struct CreateSoundExInfo
{
    // sizeof(CreateSoundExInfo); anything else is refused.
    int cbsize;
    // Bytes of the file that hold the sound (0: to the end), starting at fileoffset. For a user
    // sound: its size in bytes of its format.
    unsigned length;
    unsigned fileoffset;
    SoundType suggestedsoundtype;
    // Becomes the sound's user data.
    void* userdata;
    // User sounds (kModeOpenUser): channel count, rate, sample format and the callbacks. The
    // decode block of a stream is decodebuffersize frames (0: 4096).
    int numchannels;
    int defaultfrequency;
    SoundFormat format;
    unsigned decodebuffersize;
    SoundPCMReadCallback pcmreadcallback;
    SoundPCMSetPositionCallback pcmsetposcallback;
    // File callbacks of this sound alone, used instead of the system's when useropen is set; the
    // name given to createSound goes to useropen unread.
    FileOpenCallback useropen;
    FileCloseCallback userclose;
    FileReadCallback userread;
    FileSeekCallback userseek;
};

// Process-wide set-up; only while no system exists. Every kit allocation goes through the
// callbacks once installed (null restores the C heap). typeMask selects the types they serve.
Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, MemoryType typeMask);
// Bytes the kit holds now and at most.
Result Memory_GetStats(int* currentAllocated, int* maxAllocated);
// The kit prints nothing; the level is kept for the caller's sake.
Result Debug_SetLevel(unsigned level);
Result System_Create(System** system);

class System
{
public:
    // Before init: output, drivers and format.
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getNumDrivers(int* numDrivers);
    Result getDriver(int* driver);
    Result setDriver(int driver);
    Result getDriverCaps(int id, unsigned* caps, int* outputRate, SpeakerMode* speakerMode);
    Result setSpeakerMode(SpeakerMode mode);
    Result getSpeakerMode(SpeakerMode* mode);
    Result setDSPBufferSize(unsigned bufferLength, int numBuffers);
    Result getDSPBufferSize(unsigned* bufferLength, int* numBuffers);
    Result setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                             Resampler resampler);
    Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                             Resampler* resampler, int* bits);
    Result setSoftwareChannels(int numSoftwareChannels);
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                         int blockAlign);
    Result setStreamBufferSize(unsigned size, TimeUnit unit);

    // Starts the output. extraDriverData is accepted and ignored.
    Result init(int maxChannels, unsigned flags, void* extraDriverData);
    // Stops the output and frees every group, unit, sound and channel; the handle stays valid
    // and init may run again.
    Result close();
    // close, then frees the system itself.
    Result release();
    // Runs pending system callbacks, channel end callbacks and non-blocking opens.
    Result update();

    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                   const Vector* up);
    Result getDSPClock(unsigned* high, unsigned* low);

    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(DSPType type, DSP** dsp);
    Result getDSPHead(DSP** dsp);
    // A 3D reverb region. Active regions around listener 0 are blended by distance (full inside
    // the minimum distance, none beyond the maximum) into one unit named "SFX Reverb", made with
    // the first reverb as an input of the output unit beside the master group, which every
    // channel feeds at its reverb send level (one DSP block late).
    Result createReverb(Reverb** reverb);

    // nameOrData is a file path. With exinfo the sound is the byte range (fileoffset, length).
    Result createSound(const char* nameOrData, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* nameOrData, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    // The channel starts paused when asked to; channelIndex must be kChannelFree.
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    // A channel whose signal is the unit's output (the unit must be out of every path, see
    // DSP::remove); stopping the channel leaves the unit alive and unconnected.
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    Result getChannelsPlaying(int* channels);

    Result setUserData(void* userData);
    Result getUserData(void** userData);

protected:
    System() = default;
};

class ChannelGroup
{
public:
    Result release();
    Result addGroup(ChannelGroup* group);
    Result getNumGroups(int* numGroups);
    Result getGroup(int index, ChannelGroup** group);
    Result getParentGroup(ChannelGroup** group);
    Result getDSPHead(DSP** dsp);
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result getName(char* name, int nameLength);
    Result getNumChannels(int* numChannels);
    // The group's pitch multiplies the playback rate of every channel in it and below it.
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    Result getChannel(int index, Channel** channel);

protected:
    ChannelGroup() = default;
};

class DSP
{
public:
    Result release();
    // Takes the unit out of the paths it sits in, joining its inputs to its outputs; the unit
    // stays alive. A unit in no path is left as it is.
    Result remove();
    Result addInput(DSP* target, DSPConnection** connection);
    Result disconnectFrom(DSP* target);
    Result disconnectAll(bool inputs, bool outputs);
    Result getNumInputs(int* numInputs);
    Result getNumOutputs(int* numOutputs);
    Result getInput(int index, DSP** input, DSPConnection** connection);
    Result getOutput(int index, DSP** output, DSPConnection** connection);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result reset();
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valueText, int valueTextLength);
    Result getNumParameters(int* numParameters);
    Result getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight);
    Result getType(DSPType* type);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);

protected:
    DSP() = default;
};

class Reverb
{
public:
    Result release();
    Result setActive(bool active);
    Result getActive(bool* active);
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);

protected:
    Reverb() = default;
};

class DSPConnection
{
public:
    Result getInput(DSP** input);
    Result getOutput(DSP** output);
    Result setMix(float volume);
    Result getMix(float* volume);

protected:
    DSPConnection() = default;
};

class Sound
{
public:
    Result release();
    Result getLength(unsigned* length, TimeUnit unit);
    Result getOpenState(OpenState* state, unsigned* percentBuffered, bool* starving, bool* diskBusy);
    Result getNumSubSounds(int* numSubSounds);
    Result getSubSound(int index, Sound** subSound);
    Result getMode(unsigned* mode);
    Result setMode(unsigned mode);
    Result setLoopPoints(unsigned loopStart, TimeUnit startUnit, unsigned loopEnd, TimeUnit endUnit);
    Result getLoopPoints(unsigned* loopStart, TimeUnit startUnit, unsigned* loopEnd, TimeUnit endUnit);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);

protected:
    Sound() = default;
};

class Channel
{
public:
    Result stop();
    Result isPlaying(bool* playing);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setPosition(unsigned position, TimeUnit unit);
    Result getPosition(unsigned* position, TimeUnit unit);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    // The DSP-clock delays act sample-exactly while mixing; kDelayTypeEndMS is kept and read
    // back but does not end the channel.
    Result setDelay(DelayType type, unsigned high, unsigned low);
    Result getDelay(DelayType type, unsigned* high, unsigned* low);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DConeOrientation(Vector* orientation);
    Result set3DConeSettings(float insideConeAngle, float outsideConeAngle, float outsideVolume);
    Result set3DDopplerLevel(float level);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result set3DPanLevel(float level);
    Result set3DSpread(float angle);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getCurrentSound(Sound** sound);
    Result getDSPHead(DSP** dsp);

protected:
    Channel() = default;
};
} // namespace SoundKit

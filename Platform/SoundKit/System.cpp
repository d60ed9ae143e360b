/*
 * Keeps the state of a sound system and carries out the System calls on it: settings, start and
 * shutdown, the regular update, and the making of groups and DSP units. Each public call first
 * passes EnterCall, which logs it or answers with an injected result, and then works on the
 * SystemObject behind the interface. Sound is pulled through Mix, which asks the output unit for a
 * block and so draws on the graph of linked units below it. Mix and the calls that change the
 * graph take one recursive lock, so no link changes in the middle of a block. Format, block length
 * and speaker mode can change only while the system isn't initialized, because init hands them to
 * the output.
 */
#include <algorithm>
#include <cstring>

#include "Platform/SoundKit/KitObjects.h"
#include "Platform/SoundKit/Output.h"

namespace SoundKit
{
namespace
{
// The cast has no run-time check. It holds because System_Create makes a SystemObject for each
// System it hands out.
SystemObject& Self(System* system)
{
    return *static_cast<SystemObject*>(system);
}

// Removes every entry equal to value and keeps the order of the rest; a value that isn't in the
// list changes nothing.
template<class T>
void Erase(KitVector<T>& list, T value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}
} // namespace

Result Debug_SetLevel(unsigned level)
{
    return EnterCall("Debug_SetLevel", "%u", level);
}

Result System_Create(System** system)
{
    // kResultOK is zero, so the branch is taken for a failure alone, such as one set with
    // InjectResult. It returns before any argument is checked or any state touched; the other
    // calls here open the same way.
    if (Result result = EnterCall("System_Create"))
        return result;
    if (system == nullptr)
        return kResultInvalidParam;
    *system = KitNew<SystemObject>(kMemoryNormal);
    // On a failed allocation the caller's pointer has already been overwritten with null. A
    // created system is given back through System::release, which pairs KitDelete with this
    // KitNew.
    return *system != nullptr ? kResultOK : kResultMemory;
}

SystemObject::SystemObject() = default;

// Closing stops the output but keeps the object for a later init, so this is where it finally
// goes, unless setOutput replaced it earlier.
SystemObject::~SystemObject()
{
    DestroyOutput(output);
}

int SystemObject::GetOutputChannels() const
{
    // Indexed by the speaker mode, so the entries have to follow the order of the enum.
    // setSpeakerMode refuses values outside 0 to kSpeakerModeMax - 1, which keeps the index inside
    // the table.
    static const int kSpeakerChannels[kSpeakerModeMax] = {2, 1, 2, 4, 5, 6, 8, 2};
    return kSpeakerChannels[speakerMode];
}

// Fills out with interleaved samples, so it must hold frames times GetOutputChannels() floats. The
// request is cut into blocks of at most dspBufferLength: 2500 frames at a length of 1024 run as
// 1024, 1024 and 452. Without an output unit, or when it gives no data, the block is silence.
void SystemObject::Mix(float* out, unsigned frames)
{
    // Held over the whole request, not block by block, so a call that changes the graph waits
    // until all of it is mixed.
    std::lock_guard<std::recursive_mutex> guard(lock);
    int outputChannels = GetOutputChannels();
    unsigned done = 0;
    while (done < frames)
    {
        unsigned length = std::min(frames - done, dspBufferLength);
        // Counts in floats: after 1024 stereo frames the next block starts 2048 floats in.
        float* target = out + size_t(done) * size_t(outputChannels);
        audibleVoices = 0;
        // This block's sends start silent; "SFX Reverb" reads the previous block's.
        reverbSendCurrent ^= 1;
        // The flip swaps the roles of the two buffers, so the one cleared here is the older. The
        // last block's sends stay readable for one more block, which makes the reverb hear each
        // send one block late.
        std::fill(reverbSendBuffers[reverbSendCurrent].begin(), reverbSendBuffers[reverbSendCurrent].end(), 0.0f);
        // Blocks are numbered one by one, even when several belong to the same request.
        const float* mixed = outputUnit != nullptr ? outputUnit->Process(length, outputChannels, ++blockCounter) : nullptr;
        if (mixed != nullptr)
            std::memcpy(target, mixed, sizeof(float) * length * size_t(outputChannels));
        else
            std::memset(target, 0, sizeof(float) * length * size_t(outputChannels));
        // Counts silent blocks too. It moves after the block is processed, so during Process the
        // clock still stands at the block's first frame. It is atomic because getDSPClock reads it
        // without the lock.
        clock.fetch_add(length, std::memory_order_relaxed);
        done += length;
    }
}

// Makes a unit for a type in the built-in table, with its effect and its parameters at their
// defaults, or a plain mixer for any other type; refusing unknown types is left to
// createDSPByType. The unit is listed but not linked to anything. Null means out of memory. The
// lock is the caller's to take.
DSPUnit* SystemObject::CreateBuiltInUnit(DSPType type)
{
    DSPUnit* unit = KitNew<DSPUnit>(kMemoryNormal, *this, kDSPRoleBuiltIn);
    if (unit == nullptr)
        return nullptr;
    unit->type = type;
    if (const BuiltInType* builtIn = FindBuiltInType(type))
    {
        unit->effect = CreateBuiltInEffect(type);
        if (unit->effect == nullptr)
        {
            // The unit isn't in the list and has no links yet, so it is deleted directly and not
            // through FreeUnit.
            KitDelete(unit, kMemoryNormal);
            return nullptr;
        }
        std::strncpy(unit->description.name, builtIn->name, sizeof(unit->description.name) - 1);
        unit->description.numParameters = builtIn->numParameters;
        // Points into the table entry itself, not at a copy for this unit, so nothing may be
        // written through it.
        unit->description.paramDesc = const_cast<DSPParameterDesc*>(builtIn->parameters);
        for (int index = 0; index < builtIn->numParameters; ++index)
            unit->parameters.push_back(builtIn->parameters[index].defaultValue);
    }
    else
    {
        std::strcpy(unit->description.name, "Mixer");
    }
    units.push_back(unit);
    return unit;
}

// Sound flows from input to output, against the order of the parameters. Both ends hold the same
// link, appended last, so it becomes the highest-numbered input of output; getInput counts on that
// order. Pass null for connection when the link isn't needed.
void SystemObject::Connect(DSPUnit* output, DSPUnit* input, DSPConnectionObject** connection, float mix)
{
    DSPConnectionObject* link = KitNew<DSPConnectionObject>(kMemoryNormal);
    link->output = output;
    link->input = input;
    link->mix = mix;
    output->inputs.push_back(link);
    input->outputs.push_back(link);
    if (connection != nullptr)
        *connection = link;
}

// Takes the link out of both ends before deleting it, so neither unit keeps a dangling pointer.
// Both lists shrink, so a caller can't go on iterating over them.
void SystemObject::Disconnect(DSPConnectionObject* connection)
{
    Erase(connection->output->inputs, connection);
    Erase(connection->input->outputs, connection);
    KitDelete(connection, kMemoryNormal);
}

// Searches down the inputs, depth first; a unit reaches itself. If A has input B and B has input
// C, then A reaches C but C doesn't reach A. Making one unit an input of another closes a loop
// exactly when the first already reaches the second. The recursion marks no visited units, so it
// ends only because the graph is free of loops.
bool SystemObject::Reaches(DSPUnit* from, DSPUnit* target) const
{
    if (from == target)
        return true;
    for (DSPConnectionObject* connection : from->inputs)
        if (Reaches(connection->input, target))
            return true;
    return false;
}

// Cuts the links and deletes the unit without joining its neighbours, so whatever played through
// it falls silent unless SpliceOut ran first. It doesn't call the unit's release callback either;
// Close does that beforehand.
void SystemObject::FreeUnit(DSPUnit* unit)
{
    // Disconnect shrinks this list, so each turn takes the current last link instead of iterating.
    while (!unit->inputs.empty())
        Disconnect(unit->inputs.back());
    while (!unit->outputs.empty())
        Disconnect(unit->outputs.back());
    Erase(units, unit);
    KitDelete(unit, kMemoryNormal);
}

// Links everything the unit fed directly to everything that fed it: two outputs and three inputs
// give six new links. The unit's own links stay, so the caller still has to cut them, or the sound
// arrives by both ways.
void SystemObject::SpliceOut(DSPUnit* unit)
{
    // mixTarget is the unit that a group's child groups are linked to. It must not stay on a unit
    // that leaves the path, so it moves one step towards the output, or to the group's head if the
    // unit feeds nothing.
    for (ChannelGroupObject* group : groups)
        if (group->mixTarget == unit)
            group->mixTarget = unit->outputs.empty() ? group->head : unit->outputs[0]->output;
    // Connect appends to the lists of the neighbours, not to the two lists walked here, so the
    // loops stay valid.
    for (DSPConnectionObject* output : unit->outputs)
        for (DSPConnectionObject* input : unit->inputs)
            Connect(output->output, input->input, nullptr, input->mix);
}

// Cuts a head off from what it feeds but keeps its inputs, so all that plays into it can be linked
// elsewhere as one piece.
void SystemObject::Detach(DSPUnit* head)
{
    while (!head->outputs.empty())
        Disconnect(head->outputs.back());
}

// Tells the channel's callback, then takes the channel out of its group and deletes it, so the
// pointer is dead on return. The callback runs first, while the channel is still whole and listed.
// Call it with the lock held.
void SystemObject::EndChannel(ChannelObject* channel)
{
    if (channel->ending)
        return;
    // Set before the callback, which may stop this same channel: the nested call then returns at
    // the check above, and the channel is deleted once.
    channel->ending = true;
    if (channel->callback != nullptr)
        channel->callback(channel, kChannelCallbackEnd, nullptr, nullptr);
    if (channel->group != nullptr)
        Erase(channel->group->channels, channel);
    // Only the head is freed. A unit that feeds it, such as one started with playDSP, loses its
    // link but lives on.
    FreeUnit(channel->head);
    Erase(channels, channel);
    KitDelete(channel, kMemoryNormal);
}

Result System::setOutput(OutputType output)
{
    if (Result result = EnterCall("System::setOutput", "%d", int(output)))
        return result;
    SystemObject& self = Self(this);
    if (self.initialized)
        return kResultInitialized;
    if (output != kOutputTypeAutoDetect && FindOutput(output) == nullptr)
        return kResultInvalidParam;
    // The output object is kept when both choices lead to the same type, for example from
    // autodetection that picks SDL to SDL by name. Otherwise it is dropped and EnsureOutput makes
    // the new one when it is needed.
    if (ResolveOutputType(output) != ResolveOutputType(self.outputType))
    {
        DestroyOutput(self.output);
        self.output = nullptr;
    }
    self.outputType = output;
    // A driver index belongs to the list of one output, so it starts again at the first driver.
    self.driver = 0;
    return kResultOK;
}

// Gives the type as it was set: autodetection is reported as such, not as the output it leads to.
Result System::getOutput(OutputType* output)
{
    if (Result result = EnterCall("System::getOutput"))
        return result;
    if (output == nullptr)
        return kResultInvalidParam;
    *output = Self(this).outputType;
    return kResultOK;
}

namespace
{
// The output object of the chosen type, made on first need (driver queries come before init).
OutputBackend* EnsureOutput(SystemObject& self)
{
    // create may give null. DriverCount then answers 0, init returns kResultMemory, and the next
    // call tries again.
    if (self.output == nullptr)
        self.output = FindOutput(ResolveOutputType(self.outputType))->create();
    return self.output;
}

int DriverCount(SystemObject& self)
{
    // The override stands for the device; the null output always has its one driver.
    int forced = GetDriverCountOverride();
    // A negative override means none. An override of 0 acts as a machine without a sound device,
    // where setDriver and getDriverCaps refuse every index. The output object isn't even created
    // on this path.
    if (forced >= 0 && ResolveOutputType(self.outputType) != kOutputTypeNoSound)
        return forced;
    OutputBackend* output = EnsureOutput(self);
    return output != nullptr ? output->GetDriverCount() : 0;
}
} // namespace

Result System::getNumDrivers(int* numDrivers)
{
    if (Result result = EnterCall("System::getNumDrivers"))
        return result;
    if (numDrivers == nullptr)
        return kResultInvalidParam;
    *numDrivers = DriverCount(Self(this));
    return kResultOK;
}

Result System::getDriver(int* driver)
{
    if (Result result = EnterCall("System::getDriver"))
        return result;
    if (driver == nullptr)
        return kResultInvalidParam;
    *driver = Self(this).driver;
    return kResultOK;
}

// Before init the index is only stored. On a running system the output is stopped and started
// again with the same rate, channels and block length.
Result System::setDriver(int driver)
{
    if (Result result = EnterCall("System::setDriver", "%d", driver))
        return result;
    SystemObject& self = Self(this);
    if (driver < 0 || driver >= DriverCount(self))
        return kResultInvalidParam;
    // Start receives no index of its own, only the system, so the new driver has to be stored
    // before the restart.
    self.driver = driver;
    if (!self.initialized)
        return kResultOK;
    // A running output moves to the driver by restarting; the graph and voices stay.
    self.output->Stop();
    Result started = self.output->Start(self, self.sampleRate, self.GetOutputChannels(), self.dspBufferLength);
    return started;
}

// The id is checked for range and nothing more: all drivers report no caps, 48000 Hz and the
// speaker mode set by the hook. Null pointers are skipped.
Result System::getDriverCaps(int id, unsigned* caps, int* outputRate, SpeakerMode* speakerMode)
{
    if (Result result = EnterCall("System::getDriverCaps", "%d", id))
        return result;
    SystemObject& self = Self(this);
    if (id < 0 || id >= DriverCount(self))
        return kResultInvalidParam;
    if (caps != nullptr)
        *caps = 0;
    if (outputRate != nullptr)
        *outputRate = 48000;
    if (speakerMode != nullptr)
        *speakerMode = GetDeviceSpeakerMode();
    return kResultOK;
}

Result System::setSpeakerMode(SpeakerMode mode)
{
    if (Result result = EnterCall("System::setSpeakerMode", "%d", int(mode)))
        return result;
    SystemObject& self = Self(this);
    if (self.initialized)
        return kResultInitialized;
    // Compared as integers so that a value cast from outside the enum is caught. kSpeakerModeMax
    // is the number of modes and no mode itself.
    if (int(mode) < 0 || int(mode) >= kSpeakerModeMax)
        return kResultInvalidParam;
    self.speakerMode = mode;
    return kResultOK;
}

Result System::getSpeakerMode(SpeakerMode* mode)
{
    if (Result result = EnterCall("System::getSpeakerMode"))
        return result;
    if (mode == nullptr)
        return kResultInvalidParam;
    *mode = Self(this).speakerMode;
    return kResultOK;
}

Result System::setDSPBufferSize(unsigned bufferLength, int numBuffers)
{
    if (Result result = EnterCall("System::setDSPBufferSize", "%u, %d", bufferLength, numBuffers))
        return result;
    SystemObject& self = Self(this);
    if (self.initialized)
        return kResultInitialized;
    // Both bounds are allowed, and the length needn't be a power of two: 1000 passes. Zero has to
    // stay out, since Mix would never get past a block of 0 frames.
    if (bufferLength < 16 || bufferLength > 16384 || numBuffers < 2)
        return kResultInvalidParam;
    self.dspBufferLength = bufferLength;
    self.dspNumBuffers = numBuffers;
    return kResultOK;
}

Result System::getDSPBufferSize(unsigned* bufferLength, int* numBuffers)
{
    if (Result result = EnterCall("System::getDSPBufferSize"))
        return result;
    if (bufferLength != nullptr)
        *bufferLength = Self(this).dspBufferLength;
    if (numBuffers != nullptr)
        *numBuffers = Self(this).dspNumBuffers;
    return kResultOK;
}

// Checks all arguments before storing one, so a refused call leaves the earlier format whole. The
// caller has to pass 0 for numOutputChannels, as a count of its own could contradict the speaker
// mode.
Result System::setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                                 Resampler resampler)
{
    if (Result result = EnterCall("System::setSoftwareFormat", "%d, %d, %d, %d, %d", sampleRate, int(format),
                                  numOutputChannels, maxInputChannels, int(resampler)))
        return result;
    SystemObject& self = Self(this);
    if (self.initialized)
        return kResultInitialized;
    // The mix is always float; output channels follow the speaker mode.
    if (sampleRate < 8000 || sampleRate > 192000 || numOutputChannels != 0 || maxInputChannels < 1 ||
        maxInputChannels > 32 || int(format) < kSoundFormatPCM8 || int(format) > kSoundFormatPCMFloat ||
        (resampler != kResamplerNoInterpolation && resampler != kResamplerLinear))
        return kResultInvalidParam;
    self.sampleRate = sampleRate;
    self.format = format;
    self.maxInputChannels = maxInputChannels;
    self.resampler = resampler;
    return kResultOK;
}

// Reports the channel count that follows from the speaker mode, not the 0 given to
// setSoftwareFormat, and 32 bits whatever format was stored, because the mix is float.
Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                                 Resampler* resampler, int* bits)
{
    if (Result result = EnterCall("System::getSoftwareFormat"))
        return result;
    SystemObject& self = Self(this);
    if (sampleRate != nullptr)
        *sampleRate = self.sampleRate;
    if (format != nullptr)
        *format = self.format;
    if (numOutputChannels != nullptr)
        *numOutputChannels = self.GetOutputChannels();
    if (maxInputChannels != nullptr)
        *maxInputChannels = self.maxInputChannels;
    if (resampler != nullptr)
        *resampler = self.resampler;
    if (bits != nullptr)
        *bits = 32;
    return kResultOK;
}

Result System::setSoftwareChannels(int numSoftwareChannels)
{
    if (Result result = EnterCall("System::setSoftwareChannels", "%d", numSoftwareChannels))
        return result;
    SystemObject& self = Self(this);
    if (self.initialized)
        return kResultInitialized;
    // Zero is accepted here, unlike for the channel count of init, which starts at 1.
    if (numSoftwareChannels < 0 || numSoftwareChannels > 4095)
        return kResultInvalidParam;
    self.softwareChannels = numSoftwareChannels;
    return kResultOK;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                             int blockAlign)
{
    if (Result result = EnterCall("System::setFileSystem"))
        return result;
    SystemObject& self = Self(this);
    // All four or none: the kit's own stdio access otherwise.
    bool all = open != nullptr && close != nullptr && read != nullptr && seek != nullptr;
    bool none = open == nullptr && close == nullptr && read == nullptr && seek == nullptr;
    // With a partial set, a file opened by one side could end up being read or closed by the
    // other.
    if (!all && !none)
        return kResultInvalidParam;
    self.fileOpen = open;
    self.fileClose = close;
    self.fileRead = read;
    self.fileSeek = seek;
    return kResultOK;
}

Result System::setStreamBufferSize(unsigned size, TimeUnit unit)
{
    if (Result result = EnterCall("System::setStreamBufferSize", "%u, %u", size, unsigned(unit)))
        return result;
    if (size == 0 || (unit != kTimeUnitRawBytes && unit != kTimeUnitPCMBytes && unit != kTimeUnitPCM && unit != kTimeUnitMS))
        return kResultInvalidParam;
    Self(this).streamBufferSize = size;
    return kResultOK;
}

// Builds the root of the graph, an output unit fed by the master group, then starts the output.
// The order matters: mixing may begin as soon as the output runs and needs the root in place. A
// failure leaves the system uninitialized, so init can be tried again.
Result System::init(int maxChannels, unsigned flags, void* extraDriverData)
{
    if (Result result = EnterCall("System::init", "%d, 0x%x", maxChannels, flags))
        return result;
    SystemObject& self = Self(this);
    if (self.initialized)
        return kResultInitialized;
    if (maxChannels < 1 || maxChannels > 4095)
        return kResultInvalidParam;
    // The kit has no profiler to serve.
    if ((flags & kInitEnableProfile) != 0)
        return kResultSocketError;
    OutputBackend* output = EnsureOutput(self);
    if (output == nullptr)
        return kResultMemory;

    {
        // The block ends before Start so that the lock is free by then; an output that mixes from
        // another thread would otherwise wait for it in Mix.
        std::lock_guard<std::recursive_mutex> guard(self.lock);
        self.maxChannels = maxChannels;
        self.clock.store(0, std::memory_order_relaxed);
        self.outputUnit = KitNew<DSPUnit>(kMemoryNormal, self, kDSPRoleSystemOutput);
        std::strcpy(self.outputUnit->description.name, "Output");
        self.units.push_back(self.outputUnit);
        ChannelGroupObject* master = KitNew<ChannelGroupObject>(kMemoryNormal, self, "Master");
        // Makes the master group input 0 of the output unit; anything linked to it later comes
        // after.
        self.Connect(self.outputUnit, master->head, nullptr);
        self.masterGroup = master;
        self.groups.push_back(master);
    }
    if (Result started = output->Start(self, self.sampleRate, self.GetOutputChannels(), self.dspBufferLength))
    {
        std::lock_guard<std::recursive_mutex> guard(self.lock);
        // Undoes the block above step by step. The output object stays, and setOutput can still
        // swap it for another before the next try.
        self.groups.clear();
        self.FreeUnit(self.masterGroup->head);
        KitDelete(self.masterGroup, kMemoryNormal);
        self.masterGroup = nullptr;
        self.FreeUnit(self.outputUnit);
        self.outputUnit = nullptr;
        return started;
    }
    self.initialized = true;
    return kResultOK;
}

Result System::close()
{
    if (Result result = EnterCall("System::close"))
        return result;
    Self(this).Close();
    return kResultOK;
}

// Takes the system down to the state before init but keeps its settings and output object, so init
// can follow again. Channels go before the sounds they play. Closing a system that isn't
// initialized does nothing.
void SystemObject::Close()
{
    SystemObject& self = *this;
    if (!self.initialized)
        return;
    // The output may be inside a mix that waits for the lock: stop it before taking the lock.
    self.output->Stop();
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    // EndChannel runs a callback that may stop further channels, so each turn looks at the list
    // afresh.
    while (!self.channels.empty())
        self.EndChannel(self.channels.back());
    while (!self.sounds.empty())
        self.ReleaseSound(self.sounds.back());
    for (ReverbObject* reverb : self.reverbs)
        KitDelete(reverb, kMemoryNormal);
    self.reverbs.clear();
    self.sfxReverb = nullptr;
    // User units first, so their release callbacks still see a complete system.
    for (;;)
    {
        // Searches from the newest unit back and starts over after each one, because a release
        // callback may change the list.
        auto user = std::find_if(self.units.rbegin(), self.units.rend(), [](DSPUnit* unit) {
            return unit->role == kDSPRoleCustom || unit->role == kDSPRoleBuiltIn;
        });
        if (user == self.units.rend())
            break;
        DSPUnit* unit = *user;
        // Called while the unit still has its links and its place in the list; FreeUnit itself
        // wouldn't call it.
        unit->CallRelease();
        self.FreeUnit(unit);
    }
    for (ChannelGroupObject* group : self.groups)
    {
        self.FreeUnit(group->head);
        KitDelete(group, kMemoryNormal);
    }
    self.groups.clear();
    self.masterGroup = nullptr;
    self.FreeUnit(self.outputUnit);
    self.outputUnit = nullptr;
    self.initialized = false;
}

// Works with or without an earlier close, since Close returns at once on a closed system. The
// object deletes itself, so nothing may touch it after KitDelete.
Result System::release()
{
    if (Result result = EnterCall("System::release"))
        return result;
    Self(this).Close();
    KitDelete(&Self(this), kMemoryNormal);
    return kResultOK;
}

// Does the work that waits for the caller's thread, in this order: the device-list callback,
// pending opens, 3D values, ended channels. The callbacks run with the lock held, so a slow one
// holds up mixing.
Result System::update()
{
    if (Result result = EnterCall("System::update"))
        return result;
    SystemObject& self = Self(this);
    if (!self.initialized)
        return kResultUninitialized;
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    // The signal is taken first, even with no callback set, so an old change isn't reported to a
    // callback that is set later.
    if (TakeDeviceListChanged() && self.systemCallback != nullptr)
        self.systemCallback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    if (!AreNonBlockingOpensHeld())
    {
        for (SoundObject* sound : self.sounds)
        {
            if (sound->openState.load() != kOpenStateLoading)
                continue;
            // A non-blocking open is really carried out here, in the thread that calls update, and
            // takes as long as the file does.
            Result opened = self.OpenSound(*sound, sound->pendingPath.c_str(), sound->pendingOffset, sound->pendingLength,
                                           sound->pendingType);
            sound->openResult = opened;
            sound->pendingPath.clear();
            // Stored last: whoever sees the state leave loading finds the result already in place.
            sound->openState.store(opened == kResultOK ? kOpenStateReady : kOpenStateError);
        }
    }
    self.Update3D();
    // End callbacks may release or start channels: walk a snapshot.
    KitVector<ChannelObject*> ended;
    for (ChannelObject* channel : self.channels)
        if (channel->ended.load(std::memory_order_relaxed))
            ended.push_back(channel);
    for (ChannelObject* channel : ended)
        self.EndChannel(channel);
    return kResultOK;
}

Result System::setCallback(SystemCallback callback)
{
    if (Result result = EnterCall("System::setCallback"))
        return result;
    Self(this).systemCallback = callback;
    return kResultOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    if (Result result = EnterCall("System::set3DRolloffCallback"))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).lock);
    Self(this).rolloffCallback = callback;
    return kResultOK;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (Result result = EnterCall("System::set3DSettings", "%g, %g, %g", dopplerScale, distanceFactor, rolloffScale))
        return result;
    // The two scales may be 0, but the distance factor has to be above it.
    if (distanceFactor <= 0.0f || dopplerScale < 0.0f || rolloffScale < 0.0f)
        return kResultInvalidParam;
    SystemObject& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    self.dopplerScale = dopplerScale;
    self.distanceFactor = distanceFactor;
    self.rolloffScale = rolloffScale;
    return kResultOK;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    if (Result result = EnterCall("System::get3DSettings"))
        return result;
    SystemObject& self = Self(this);
    if (dopplerScale != nullptr)
        *dopplerScale = self.dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = self.distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = self.rolloffScale;
    return kResultOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                       const Vector* up)
{
    // A null vector is logged as 0 0 0, though the stored value stays as it was; the log alone
    // doesn't tell the two apart.
    if (Result result = EnterCall("System::set3DListenerAttributes", "%d, position %g %g %g, velocity %g %g %g, forward %g %g %g, up %g %g %g",
                                  listener, position != nullptr ? position->x : 0.0f, position != nullptr ? position->y : 0.0f,
                                  position != nullptr ? position->z : 0.0f, velocity != nullptr ? velocity->x : 0.0f,
                                  velocity != nullptr ? velocity->y : 0.0f, velocity != nullptr ? velocity->z : 0.0f,
                                  forward != nullptr ? forward->x : 0.0f, forward != nullptr ? forward->y : 0.0f,
                                  forward != nullptr ? forward->z : 0.0f, up != nullptr ? up->x : 0.0f,
                                  up != nullptr ? up->y : 0.0f, up != nullptr ? up->z : 0.0f))
        return result;
    // There is a single listener, so 0 is the only index.
    if (listener != 0)
        return kResultInvalidParam;
    SystemObject& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    if (position != nullptr)
        self.listenerPosition = *position;
    if (velocity != nullptr)
        self.listenerVelocity = *velocity;
    if (forward != nullptr)
        self.listenerForward = *forward;
    if (up != nullptr)
        self.listenerUp = *up;
    return kResultOK;
}

Result System::getDSPClock(unsigned* high, unsigned* low)
{
    if (Result result = EnterCall("System::getDSPClock"))
        return result;
    // Read once, so that both halves come from the same moment. A clock of 4294967300 frames gives
    // high 1 and low 4.
    uint64_t clock = Self(this).GetClock();
    if (high != nullptr)
        *high = unsigned(clock >> 32);
    if (low != nullptr)
        *low = unsigned(clock & 0xFFFFFFFFu);
    return kResultOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    if (Result result = EnterCall("System::getMasterChannelGroup"))
        return result;
    if (group == nullptr)
        return kResultInvalidParam;
    SystemObject& self = Self(this);
    *group = self.masterGroup;
    // Close sets masterGroup to null, so after it the caller gets a null group together with the
    // error.
    return self.initialized ? kResultOK : kResultUninitialized;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (Result result = EnterCall("System::createChannelGroup", "%s", name != nullptr ? name : ""))
        return result;
    if (group == nullptr)
        return kResultInvalidParam;
    *group = nullptr;
    SystemObject& self = Self(this);
    if (!self.initialized)
        return kResultUninitialized;
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    ChannelGroupObject* created = KitNew<ChannelGroupObject>(kMemoryNormal, self, name != nullptr ? name : "");
    if (created == nullptr)
        return kResultMemory;
    // A new group plays into the master group until it is added elsewhere.
    created->parent = self.masterGroup;
    self.masterGroup->children.push_back(created);
    // Links to mixTarget and not to the head, so that the new group also passes through the units
    // added to the master group. The parent and children entries above describe the same tie and
    // have to change along with the link.
    self.Connect(self.masterGroup->mixTarget, created->head, nullptr);
    self.groups.push_back(created);
    *group = created;
    return kResultOK;
}

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    if (Result result = EnterCall("System::createDSP", "%s", description != nullptr ? description->name : ""))
        return result;
    if (description == nullptr || dsp == nullptr || description->numParameters < 0 ||
        (description->numParameters > 0 && description->paramDesc == nullptr))
        return kResultInvalidParam;
    *dsp = nullptr;
    SystemObject& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    DSPUnit* unit = KitNew<DSPUnit>(kMemoryNormal, self, kDSPRoleCustom);
    if (unit == nullptr)
        return kResultMemory;
    // Copies the struct, but paramDesc still points at the caller's array, which has to stay valid
    // for as long as the unit's description is used. The name is cut off at its last byte in case
    // the caller filled the whole field.
    unit->description = *description;
    unit->description.name[sizeof(unit->description.name) - 1] = '\0';
    unit->userData = description->userData;
    for (int index = 0; index < description->numParameters; ++index)
        unit->parameters.push_back(description->paramDesc[index].defaultValue);
    self.units.push_back(unit);
    if (description->create != nullptr)
    {
        // A failed create is answered with FreeUnit alone, without the release callback, and the
        // caller's pointer stays null.
        if (Result created = description->create(&unit->state))
        {
            self.FreeUnit(unit);
            return created;
        }
    }
    *dsp = unit;
    return kResultOK;
}

Result System::createDSPByType(DSPType type, DSP** dsp)
{
    if (Result result = EnterCall("System::createDSPByType", "%d", int(type)))
        return result;
    if (dsp == nullptr)
        return kResultInvalidParam;
    *dsp = nullptr;
    const BuiltInType* builtIn = FindBuiltInType(type);
    // The mixer is the one valid type without a table entry. An unknown type gives
    // kResultInvalidParam even before init, as this check comes first.
    if (type != kDSPTypeMixer && builtIn == nullptr)
        return kResultInvalidParam;
    SystemObject& self = Self(this);
    if (!self.initialized)
        return kResultUninitialized;
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    DSPUnit* unit = self.CreateBuiltInUnit(type);
    if (unit == nullptr)
        return kResultMemory;
    *dsp = unit;
    return kResultOK;
}

// The head of the system is the output unit, where the graph ends; the master group's own head is
// its first input.
Result System::getDSPHead(DSP** dsp)
{
    if (Result result = EnterCall("System::getDSPHead"))
        return result;
    if (dsp == nullptr)
        return kResultInvalidParam;
    *dsp = Self(this).outputUnit;
    return Self(this).initialized ? kResultOK : kResultUninitialized;
}

Result System::setUserData(void* userData)
{
    if (Result result = EnterCall("System::setUserData"))
        return result;
    Self(this).userData = userData;
    return kResultOK;
}

Result System::getUserData(void** userData)
{
    if (Result result = EnterCall("System::getUserData"))
        return result;
    if (userData == nullptr)
        return kResultInvalidParam;
    *userData = Self(this).userData;
    return kResultOK;
}
} // namespace SoundKit

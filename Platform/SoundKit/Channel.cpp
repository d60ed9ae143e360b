/*
 * Makes and controls voices: a play call creates a channel, links its head unit into the master
 * group's mix and gives it a sound or a DSP unit. The mixing side then reads that channel's state,
 * either adding resampled sound frames to the output or scaling what the unit produced. Setters
 * store what the caller asked for, and those that bear on position, pan or reverb also call
 * Update3D, which derives the gain, pan, Doppler ratio and send that mixing reads. The kit lock
 * keeps the two sides apart, while the ended flag is atomic and is read without it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/SoundKit/KitObjects.h"

namespace SoundKit
{
namespace
{
// The cast is not checked at run time. It holds because CreateChannel makes each channel as a
// ChannelObject, and a null channel must not get here.
ChannelObject& Self(Channel* channel)
{
    return *static_cast<ChannelObject*>(channel);
}

// Rebuilds a 64-bit DSP clock from its two halves: high 1 and low 5 give 4294967301. The cast
// comes before the shift because shifting a 32-bit value by 32 is undefined.
uint64_t Join(unsigned high, unsigned low)
{
    return uint64_t(high) << 32 | uint64_t(low);
}
} // namespace

// Adds this voice to out, which may already hold other voices, so samples are summed and not
// assigned. start is the DSP clock of the block's first frame. The read position is a fractional
// source frame that carries over from block to block.
void ChannelObject::Generate(float* out, unsigned length, int outChannels, uint64_t start)
{
    // The test for zero frames also protects the subtraction for lastFrame below, which would wrap
    // round to a huge unsigned value.
    if (ended.load(std::memory_order_relaxed) || sound == nullptr || sound->frames == 0 ||
        sound->openState.load() != kOpenStateReady)
        return;
    // Returning before the position moves is what lets a paused voice resume where it stopped. A
    // pause on a group further up counts as well.
    if (paused || (group != nullptr && group->IsPausedInHierarchy()))
        return;

    // Panning only turns down the far side: pan3D 0.25 gives left 0.75 and right 1. Muting zeroes
    // the gain but the voice still advances, so it comes back at the place it would have reached.
    float gain = mute ? 0.0f : volume * gain3D;
    float leftGain = gain * (pan3D > 0.0f ? 1.0f - pan3D : 1.0f);
    float rightGain = gain * (pan3D < 0.0f ? 1.0f + pan3D : 1.0f);
    // reverbSend already contains gain3D, multiplied in by Update3D, so applying gain here would
    // attenuate by distance twice. A 2D voice has a send of 0 and asks for no buffer.
    const float sendGain = mute ? 0.0f : volume * reverbSend;
    float* send = sendGain > 0.0f ? system.ReverbSendTarget(size_t(length) * size_t(outChannels)) : nullptr;

    // A joined clock of 0 means that the delay is not set.
    const uint64_t startAt = Join(delayHigh[kDelayTypeDSPClockStart], delayLow[kDelayTypeDSPClockStart]);
    const uint64_t endAt = Join(delayHigh[kDelayTypeDSPClockEnd], delayLow[kDelayTypeDSPClockEnd]);
    const uint64_t pauseAt = Join(delayHigh[kDelayTypeDSPClockPause], delayLow[kDelayTypeDSPClockPause]);
    const bool loop = (mode & kModeLoopNormal) != 0;
    const double pitch = group != nullptr ? double(group->GetPitchInHierarchy()) : 1.0;
    // Source frames to advance per output frame: a 22050 Hz sound on a 44100 Hz mixer, with pitch
    // and Doppler at 1, steps by 0.5.
    const double step = double(std::max(frequency, 0.0f)) * pitch * double(dopplerRatio) / double(system.sampleRate);
    const int sourceChannels = sound->channels;
    const unsigned loopStart = sound->loopStart;
    const unsigned loopEnd = sound->loopEnd;
    // loopEnd is inclusive, like the last frame of a sound that does not loop, so both cases end
    // at lastFrame + 1.
    const unsigned lastFrame = loop ? loopEnd : sound->frames - 1;
    bool counted = false;
    bool audible = false;

    for (unsigned frame = 0; frame < length; ++frame)
    {
        // Clocks are compared for each frame, so delays take effect inside a block. With start
        // 1000 and a start delay of 1100, the first 100 frames are skipped and the position stays
        // put.
        uint64_t now = start + frame;
        // The end clock is tested before the pause and start clocks, so a voice whose end has
        // passed finishes even if it was never started.
        if (endAt != 0 && now >= endAt)
        {
            ended.store(true, std::memory_order_relaxed);
            return;
        }
        if (pauseAt != 0 && now >= pauseAt)
        {
            // The pause clock is cleared as it fires. Left in place, it would pause the voice
            // again on the first frame after setPaused(false).
            paused = true;
            delayHigh[kDelayTypeDSPClockPause] = delayLow[kDelayTypeDSPClockPause] = 0;
            return;
        }
        if (startAt != 0 && now < startAt)
            continue;
        // A voice is counted once per call, at the first frame it really plays, so paused voices
        // and those still waiting for their start clock take no place. Among the rest, the order
        // of the calls decides who is heard.
        if (!counted)
        {
            // Voices past the real-voice count keep their place but are not heard.
            counted = true;
            audible = system.audibleVoices++ < system.softwareChannels;
        }
        if (audible)
        {
            unsigned index = unsigned(position);
            // Without linear resampling the fraction is 0 and the nearest earlier frame is used as
            // it is.
            float fraction = system.resampler == kResamplerLinear ? float(position - double(index)) : 0.0f;
            // The neighbour of a loop's last frame is the loop start, which keeps the seam smooth.
            // A sound that does not loop repeats its last frame instead of reading past the end.
            unsigned next = index < lastFrame ? index + 1 : (loop ? loopStart : index);
            const float* a = sound->FrameData(index);
            // No data for this frame leaves the rest of the block without this voice. The position
            // has not moved, so the next call tries the same frame again.
            if (a == nullptr)
                return;
            // A user stream reads its next block only when the voice gets there, so the last
            // frame of a block is not interpolated towards the next one.
            const float* b = fraction != 0.0f && sound->HasFrameReady(next) ? sound->FrameData(next) : a;
            // Linear interpolation: samples 0.2 and 0.6 with fraction 0.25 give 0.3. A mono source
            // feeds the same value to both sides.
            float left = a[0] + (b[0] - a[0]) * fraction;
            float right = sourceChannels > 1 ? a[1] + (b[1] - a[1]) * fraction : left;
            float* target = out + size_t(frame) * size_t(outChannels);
            if (outChannels == 1)
                target[0] += 0.5f * (left * leftGain + right * rightGain);
            else
            {
                target[0] += left * leftGain;
                target[1] += right * rightGain;
            }
            if (send != nullptr)
            {
                // The send gets the voice before panning, at the same level on both sides.
                float* sendFrame = send + size_t(frame) * size_t(outChannels);
                if (outChannels == 1)
                    sendFrame[0] += 0.5f * (left + right) * sendGain;
                else
                {
                    sendFrame[0] += left * sendGain;
                    sendFrame[1] += right * sendGain;
                }
            }
        }
        // This runs for inaudible voices too, so they stay in time and can end or loop unheard.
        position += step;
        if (position >= double(lastFrame) + 1.0)
        {
            if (!loop)
            {
                ended.store(true, std::memory_order_relaxed);
                return;
            }
            // A voice may step over several loop lengths in one output frame (a high pitch or
            // sample rate, a Doppler jump), so wrap by the remainder; an infinite step restarts
            // the loop rather than leaving a position no frame can be read at.
            position = double(loopStart) + std::fmod(position - double(loopStart), double(loopEnd - loopStart + 1));
            // With loop frames 100 to 199, position 350.5 wraps to 150.5. An infinite position
            // makes fmod return NaN, which fails both comparisons, so the negated test catches it
            // where a plain out-of-range test would not.
            if (!(position >= double(loopStart) && position <= double(loopEnd) + 1.0))
                position = double(loopStart);
        }
    }
}

// The counterpart of Generate for a channel that plays a DSP unit. out already holds the unit's
// output, so it is scaled in place with the same gain and pan rules.
void ChannelObject::ShapeUnitOutput(float* out, unsigned length, int outChannels)
{
    const size_t count = size_t(length) * size_t(outChannels);
    if (ended.load(std::memory_order_relaxed) || paused || (group != nullptr && group->IsPausedInHierarchy()))
    {
        // The buffer must be cleared here, as simply returning would let the unit's output through
        // at full level.
        std::fill(out, out + count, 0.0f);
        return;
    }
    float gain = mute ? 0.0f : volume * gain3D;
    float leftGain = gain * (pan3D > 0.0f ? 1.0f - pan3D : 1.0f);
    float rightGain = gain * (pan3D < 0.0f ? 1.0f + pan3D : 1.0f);
    for (unsigned frame = 0; frame < length; ++frame)
    {
        // Mono output uses the mean of the two side gains: volume 1 with pan 0.5 gives 0.5 and 1,
        // so 0.75.
        float* target = out + size_t(frame) * size_t(outChannels);
        if (outChannels == 1)
            target[0] *= 0.5f * (leftGain + rightGain);
        else
        {
            target[0] *= leftGain;
            target[1] *= rightGain;
        }
    }
}

namespace
{
// A new channel at the end of the master group, its head made; null when memory ran out.
ChannelObject* CreateChannel(SystemObject& system)
{
    // Both callers hold the kit lock and have checked the channel limit. Both objects are
    // allocated before anything is linked, so a failure leaves no list or connection to undo.
    ChannelObject* created = KitNew<ChannelObject>(kMemoryNormal, system);
    DSPUnit* head = KitNew<DSPUnit>(kMemoryNormal, system, kDSPRoleChannelHead);
    if (created == nullptr || head == nullptr)
    {
        KitDelete(created, kMemoryNormal);
        KitDelete(head, kMemoryNormal);
        return nullptr;
    }
    head->channel = created;
    std::snprintf(head->description.name, sizeof(head->description.name), "Channel");
    system.units.push_back(head);
    created->head = head;
    created->group = system.masterGroup;
    system.Connect(system.masterGroup->mixTarget, head, nullptr);
    // The channel is listed by its group and by the system. setChannelGroup changes only the
    // group's list, and the system's list is the one the channel limit is checked against.
    system.masterGroup->channels.push_back(created);
    system.channels.push_back(created);
    return created;
}
} // namespace

Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    // A nonzero result from EnterCall ends the call before its arguments are checked, so the
    // output pointer is not written in that case.
    if (Result result = EnterCall("System::playDSP", "%d, %d", channelIndex, int(paused)))
        return result;
    if (channel == nullptr)
        return kResultInvalidParam;
    *channel = nullptr;
    if (channelIndex != kChannelFree || dsp == nullptr)
        return kResultInvalidParam;
    SystemObject& self = *static_cast<SystemObject*>(this);
    if (!self.initialized)
        return kResultUninitialized;
    DSPUnit& unit = *static_cast<DSPUnit*>(dsp);
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    // Only custom and built-in units can be played, and only while they feed nothing else, since
    // the channel head is about to become their output.
    if ((unit.role != kDSPRoleCustom && unit.role != kDSPRoleBuiltIn) || !unit.outputs.empty())
        return kResultInvalidParam;
    // Voices that have ended but are still in the list count towards the limit.
    if (int(self.channels.size()) >= self.maxChannels)
        return kResultChannelAlloc;
    ChannelObject* created = CreateChannel(self);
    if (created == nullptr)
        return kResultMemory;
    created->dsp = &unit;
    created->frequency = float(self.sampleRate);
    // The pause flag is set before the lock is released, so a voice started paused does not sound
    // for even one block.
    created->paused = paused;
    self.Connect(created->head, &unit, nullptr);
    created->Update3D();
    *channel = created;
    return kResultOK;
}

Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    if (Result result = EnterCall("System::playSound", "%d, %d", channelIndex, int(paused)))
        return result;
    if (channel == nullptr)
        return kResultInvalidParam;
    *channel = nullptr;
    if (channelIndex != kChannelFree || sound == nullptr)
        return kResultInvalidParam;
    SystemObject& self = *static_cast<SystemObject*>(this);
    if (!self.initialized)
        return kResultUninitialized;
    SoundObject& source = *static_cast<SoundObject*>(sound);
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    // A sound still loading gives a result the caller can retry on, while a failed one returns the
    // error stored when it was opened.
    OpenState state = source.openState.load();
    if (state == kOpenStateLoading)
        return kResultNotReady;
    if (state == kOpenStateError)
        return source.openResult;
    // A stream, or a sound rendered as it plays, has one read position: playing it again takes
    // its channel over.
    if (source.stream || source.blockReader != nullptr)
    {
        for (ChannelObject* playing : self.channels)
            if (playing->sound == &source)
            {
                // The loop stops right after EndChannel and does not go on walking a list that the
                // call may have changed.
                self.EndChannel(playing);
                break;
            }
    }
    if (int(self.channels.size()) >= self.maxChannels)
        return kResultChannelAlloc;
    ChannelObject* created = CreateChannel(self);
    if (created == nullptr)
        return kResultMemory;
    created->sound = &source;
    // The mode is copied to the channel, so setMode affects this voice and not the sound. It must
    // be set before Update3D, which uses it to choose between 2D and 3D.
    created->mode = source.mode;
    created->frequency = float(source.sampleRate);
    created->paused = paused;
    created->Update3D();
    *channel = created;
    return kResultOK;
}

Result System::getChannelsPlaying(int* channels)
{
    if (Result result = EnterCall("System::getChannelsPlaying"))
        return result;
    if (channels == nullptr)
        return kResultInvalidParam;
    SystemObject& self = *static_cast<SystemObject*>(this);
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    int playing = 0;
    // Paused voices and those waiting for a start clock count as playing, because only the ended
    // flag is tested.
    for (ChannelObject* channel : self.channels)
        playing += channel->ended.load(std::memory_order_relaxed) ? 0 : 1;
    *channels = playing;
    return kResultOK;
}

Result Channel::stop()
{
    if (Result result = EnterCall("Channel::stop"))
        return result;
    // The system is fetched first so that the guard unlocks through it and not through the channel
    // just handed to EndChannel.
    SystemObject& system = Self(this).system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.EndChannel(&Self(this));
    return kResultOK;
}

Result Channel::isPlaying(bool* playing)
{
    if (Result result = EnterCall("Channel::isPlaying"))
        return result;
    if (playing == nullptr)
        return kResultInvalidParam;
    *playing = !Self(this).ended.load(std::memory_order_relaxed);
    return kResultOK;
}

// The setters below change what the mixer reads, so each holds the kit lock.
#define SOUNDKIT_CHANNEL_LOCK std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock)

Result Channel::setPaused(bool paused)
{
    if (Result result = EnterCall("Channel::setPaused", "%d", int(paused)))
        return result;
    SOUNDKIT_CHANNEL_LOCK;
    // Only the channel's own flag changes. If its group is paused, the voice stays silent after
    // this is cleared.
    Self(this).paused = paused;
    return kResultOK;
}

Result Channel::getPaused(bool* paused)
{
    if (Result result = EnterCall("Channel::getPaused"))
        return result;
    if (paused == nullptr)
        return kResultInvalidParam;
    *paused = Self(this).paused;
    return kResultOK;
}

Result Channel::setVolume(float volume)
{
    if (Result result = EnterCall("Channel::setVolume", "%g", volume))
        return result;
    SOUNDKIT_CHANNEL_LOCK;
    // The mixer reads the volume directly, so no Update3D is needed here.
    Self(this).volume = volume;
    return kResultOK;
}

Result Channel::getVolume(float* volume)
{
    if (Result result = EnterCall("Channel::getVolume"))
        return result;
    if (volume == nullptr)
        return kResultInvalidParam;
    *volume = Self(this).volume;
    return kResultOK;
}

Result Channel::setFrequency(float frequency)
{
    if (Result result = EnterCall("Channel::setFrequency", "%g", frequency))
        return result;
    // Written as a negated test so that NaN is rejected too. Zero is accepted and holds the voice
    // on one frame, where it does not run to its end.
    if (!(frequency >= 0.0f))
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    Self(this).frequency = frequency;
    return kResultOK;
}

Result Channel::getFrequency(float* frequency)
{
    if (Result result = EnterCall("Channel::getFrequency"))
        return result;
    if (frequency == nullptr)
        return kResultInvalidParam;
    *frequency = Self(this).frequency;
    // This is the value that was set, without group pitch or Doppler.
    return kResultOK;
}

Result Channel::setPan(float pan)
{
    if (Result result = EnterCall("Channel::setPan", "%g", pan))
        return result;
    if (!(pan >= -1.0f && pan <= 1.0f))
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    Self(this).pan = pan;
    // The mixer reads pan3D and not pan, so a new pan is not heard until Update3D has run.
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::getPan(float* pan)
{
    if (Result result = EnterCall("Channel::getPan"))
        return result;
    if (pan == nullptr)
        return kResultInvalidParam;
    *pan = Self(this).pan;
    return kResultOK;
}

Result Channel::setMute(bool mute)
{
    if (Result result = EnterCall("Channel::setMute", "%d", int(mute)))
        return result;
    SOUNDKIT_CHANNEL_LOCK;
    Self(this).mute = mute;
    return kResultOK;
}

Result Channel::getMute(bool* mute)
{
    if (Result result = EnterCall("Channel::getMute"))
        return result;
    if (mute == nullptr)
        return kResultInvalidParam;
    *mute = Self(this).mute;
    return kResultOK;
}

Result Channel::setPriority(int priority)
{
    if (Result result = EnterCall("Channel::setPriority", "%d", priority))
        return result;
    if (priority < 0 || priority > 256)
        return kResultInvalidParam;
    Self(this).priority = priority;
    return kResultOK;
}

Result Channel::getPriority(int* priority)
{
    if (Result result = EnterCall("Channel::getPriority"))
        return result;
    if (priority == nullptr)
        return kResultInvalidParam;
    *priority = Self(this).priority;
    return kResultOK;
}

Result Channel::setPosition(unsigned position, TimeUnit unit)
{
    if (Result result = EnterCall("Channel::setPosition", "%u, %u", position, unsigned(unit)))
        return result;
    ChannelObject& self = Self(this);
    // A unit has no position to move to.
    if (self.sound == nullptr)
        return kResultOK;
    bool valid = false;
    // The position is converted to frames first, then must lie inside the sound, so an empty sound
    // refuses every position. On a looping voice a frame past the loop end is accepted, and
    // playback wraps into the loop after it.
    unsigned frames = SoundFramesFromUnit(*self.sound, position, unit, &valid);
    if (!valid || frames >= self.sound->frames)
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    self.position = double(frames);
    return kResultOK;
}

Result Channel::getPosition(unsigned* position, TimeUnit unit)
{
    if (Result result = EnterCall("Channel::getPosition", "%u", unsigned(unit)))
        return result;
    if (position == nullptr)
        return kResultInvalidParam;
    ChannelObject& self = Self(this);
    SOUNDKIT_CHANNEL_LOCK;
    if (self.sound == nullptr)
    {
        *position = 0;
        return kResultOK;
    }
    bool valid = false;
    *position = SoundFramesToUnit(*self.sound, unsigned(self.position), unit, &valid);
    return valid ? kResultOK : kResultInvalidParam;
}

Result Channel::setMode(unsigned mode)
{
    if (Result result = EnterCall("Channel::setMode", "0x%x", mode))
        return result;
    const unsigned kLoopBits = kModeLoopOff | kModeLoopNormal;
    const unsigned kPositionBits = kMode2D | kMode3D;
    SOUNDKIT_CHANNEL_LOCK;
    ChannelObject& self = Self(this);
    // The loop bits are always replaced: a mode with neither of them clears both, and the voice
    // then plays to its end. Bits outside the two masks are ignored.
    self.mode = (self.mode & ~kLoopBits) | (mode & kLoopBits);
    // 2D or 3D changes only when one of them is given.
    if ((mode & kPositionBits) != 0)
        self.mode = (self.mode & ~kPositionBits) | (mode & kPositionBits);
    self.Update3D();
    return kResultOK;
}

Result Channel::getMode(unsigned* mode)
{
    if (Result result = EnterCall("Channel::getMode"))
        return result;
    if (mode == nullptr)
        return kResultInvalidParam;
    *mode = Self(this).mode;
    return kResultOK;
}

Result Channel::setDelay(DelayType type, unsigned high, unsigned low)
{
    if (Result result = EnterCall("Channel::setDelay", "%d, %u, %u", int(type), high, low))
        return result;
    // The type indexes the delay arrays, so it is checked before use.
    if (int(type) < 0 || int(type) >= kDelayTypeCount)
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // Both halves change under one lock, otherwise the mixer could join a new high half with an
    // old low one. Setting both to 0 cancels the delay.
    Self(this).delayHigh[type] = high;
    Self(this).delayLow[type] = low;
    return kResultOK;
}

Result Channel::getDelay(DelayType type, unsigned* high, unsigned* low)
{
    if (Result result = EnterCall("Channel::getDelay", "%d", int(type)))
        return result;
    if (int(type) < 0 || int(type) >= kDelayTypeCount)
        return kResultInvalidParam;
    // Either pointer may be null when the caller wants only one half.
    if (high != nullptr)
        *high = Self(this).delayHigh[type];
    if (low != nullptr)
        *low = Self(this).delayLow[type];
    return kResultOK;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    if (Result result = EnterCall("Channel::setChannelGroup"))
        return result;
    ChannelObject& self = Self(this);
    SystemObject& system = self.system;
    SOUNDKIT_CHANNEL_LOCK;
    // None means the master group.
    ChannelGroupObject* target = group != nullptr ? static_cast<ChannelGroupObject*>(group) : system.masterGroup;
    // Without this early return the channel would be unlinked and moved to the end of the list it
    // is already in.
    if (target == self.group)
        return kResultOK;
    // The head is unhooked from the old mix before it joins the new one, so it does not feed two
    // groups. The lock covers the whole move, which hides the unconnected moment from the mixer.
    system.Detach(self.head);
    if (self.group != nullptr)
        self.group->channels.erase(std::remove(self.group->channels.begin(), self.group->channels.end(), &self),
                                   self.group->channels.end());
    system.Connect(target->mixTarget, self.head, nullptr);
    target->channels.push_back(&self);
    self.group = target;
    return kResultOK;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    if (Result result = EnterCall("Channel::getChannelGroup"))
        return result;
    if (group == nullptr)
        return kResultInvalidParam;
    *group = Self(this).group;
    return kResultOK;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    if (Result result = EnterCall("Channel::setReverbProperties"))
        return result;
    if (properties == nullptr)
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    Self(this).reverb = *properties;
    // Update3D turns the room level into the reverb send, so -600 millibels sends about half the
    // voice's 3D gain. A 2D channel stores the properties but sends nothing.
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    if (Result result = EnterCall("Channel::getReverbProperties"))
        return result;
    if (properties == nullptr)
        return kResultInvalidParam;
    *properties = Self(this).reverb;
    return kResultOK;
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    if (Result result = EnterCall("Channel::set3DAttributes", "%g, %g, %g", position != nullptr ? position->x : 0.0f,
                                  position != nullptr ? position->y : 0.0f, position != nullptr ? position->z : 0.0f))
        return result;
    SOUNDKIT_CHANNEL_LOCK;
    // A null pointer keeps the current value. Both are stored before the single Update3D, so
    // Doppler is worked out from a matching position and velocity.
    if (position != nullptr)
        Self(this).position3D = *position;
    if (velocity != nullptr)
        Self(this).velocity3D = *velocity;
    // Update3D may run the rolloff callback on this thread with the kit lock held. The mutex is
    // recursive, so that callback can call channel methods itself.
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    if (Result result = EnterCall("Channel::get3DAttributes"))
        return result;
    if (position != nullptr)
        *position = Self(this).position3D;
    if (velocity != nullptr)
        *velocity = Self(this).velocity3D;
    return kResultOK;
}

Result Channel::set3DConeOrientation(Vector* orientation)
{
    if (Result result = EnterCall("Channel::set3DConeOrientation"))
        return result;
    if (orientation == nullptr)
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // The vector need not be unit length, as the cone calculation divides by its length. A zero
    // vector turns the cone off.
    Self(this).coneOrientation = *orientation;
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::set3DConeSettings(float insideConeAngle, float outsideConeAngle, float outsideVolume)
{
    if (Result result = EnterCall("Channel::set3DConeSettings", "%g, %g, %g", insideConeAngle, outsideConeAngle, outsideVolume))
        return result;
    if (insideConeAngle > outsideConeAngle || outsideVolume < 0.0f || outsideVolume > 1.0f)
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // Angles are full cone widths. With 90 inside, 180 outside and outside volume 0.2, a listener
    // 60 degrees off axis measures 120, a third of the way across, and hears about 0.73. Equal
    // angles are allowed because the blend between them is then not reached.
    Self(this).coneInside = insideConeAngle;
    Self(this).coneOutside = outsideConeAngle;
    Self(this).coneOutsideVolume = outsideVolume;
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::set3DDopplerLevel(float level)
{
    if (Result result = EnterCall("Channel::set3DDopplerLevel", "%g", level))
        return result;
    if (!(level >= 0.0f && level <= 5.0f))
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // The level scales both velocities, and 0 turns Doppler off. With all scales at 1, a source
    // approaching a still listener at 34 units per second plays at 340 / 306, about 1.11 times its
    // pitch.
    Self(this).dopplerLevel = level;
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (Result result = EnterCall("Channel::set3DMinMaxDistance", "%g, %g", minDistance, maxDistance))
        return result;
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // With minimum 1, maximum 100 and rolloff scale 1, distance 4 gives gain 0.25. Beyond the
    // maximum the gain stays at 0.01 and does not fade to silence. A minimum of 0 turns this
    // attenuation off, and a rolloff callback replaces it altogether.
    Self(this).minDistance = minDistance;
    Self(this).maxDistance = maxDistance;
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::set3DPanLevel(float level)
{
    if (Result result = EnterCall("Channel::set3DPanLevel", "%g", level))
        return result;
    if (!(level >= 0.0f && level <= 1.0f))
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // At 0 the voice keeps its own pan with no distance or cone attenuation, and at 1 it is fully
    // positioned. An attenuation of 0.5 at level 0.5 gives gain 0.75. Doppler is not blended.
    Self(this).panLevel3D = level;
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::set3DSpread(float angle)
{
    if (Result result = EnterCall("Channel::set3DSpread", "%g", angle))
        return result;
    if (!(angle >= 0.0f && angle <= 360.0f))
        return kResultInvalidParam;
    SOUNDKIT_CHANNEL_LOCK;
    // Spread narrows only the pan that comes from position: 180 halves it and 360 centres it.
    Self(this).spread = angle;
    Self(this).Update3D();
    return kResultOK;
}

Result Channel::setCallback(ChannelCallback callback)
{
    if (Result result = EnterCall("Channel::setCallback"))
        return result;
    Self(this).callback = callback;
    return kResultOK;
}

Result Channel::setUserData(void* userData)
{
    if (Result result = EnterCall("Channel::setUserData"))
        return result;
    Self(this).userData = userData;
    return kResultOK;
}

Result Channel::getUserData(void** userData)
{
    if (Result result = EnterCall("Channel::getUserData"))
        return result;
    if (userData == nullptr)
        return kResultInvalidParam;
    *userData = Self(this).userData;
    return kResultOK;
}

Result Channel::getCurrentSound(Sound** sound)
{
    if (Result result = EnterCall("Channel::getCurrentSound"))
        return result;
    if (sound == nullptr)
        return kResultInvalidParam;
    *sound = Self(this).sound;
    // This is null for a channel started by playDSP, which has no sound.
    return kResultOK;
}

Result Channel::getDSPHead(DSP** dsp)
{
    if (Result result = EnterCall("Channel::getDSPHead"))
        return result;
    if (dsp == nullptr)
        return kResultInvalidParam;
    *dsp = Self(this).head;
    // The head is the unit CreateChannel made for this channel. For playDSP it is not the played
    // unit, which is connected as its input.
    return kResultOK;
}
} // namespace SoundKit

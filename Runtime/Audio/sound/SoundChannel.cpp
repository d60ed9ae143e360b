/*
 * Carries a voice's settings to its kit channel, whether they are set before that channel exists
 * or after. A setter stores the value in m_Buffer, then the helper Buffer either marks it for
 * later or lets the call go on to the kit. SetSoundKitChannel attaches the channel and runs
 * ApplyBufferedParameters, which replays the marked values and then pushes volume, pitch and pause
 * state from the members. Handles hold the instance only weakly: the kit's end callback or
 * DestroyChannelWithoutKitChannel deletes it, and the destructor clears the shared pointer the
 * handles read.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/AssertMainThread.h"
#include "Runtime/Audio/sound/SoundManager.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/sound/SoundChannel"

using namespace SoundKit;
using std::clamp;

// A specialisation must be declared before the first use that would instantiate the template, so
// it stands ahead of the code that works with user data.
template<>
const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

namespace
{
using Marks = SoundChannelInstance::ParameterBuffer;

// Without a kit channel the value stays marked for the replay; with one its marks are cleared
// and the kit gets it now.
bool Buffer(SoundChannelInstance& channel, uint32_t marks)
{
    if (channel.m_SoundKitChannel == nullptr)
    {
        // kAnyBuffered is what Apply tests first, so it has to accompany each value mark. A call
        // with marks of 0, from a setter given a null pointer, sets this bit alone and Apply then
        // finds nothing to replay.
        channel.m_Buffer.marks |= marks | Marks::kAnyBuffered;
        return false;
    }
    // The kit is about to get a newer value, so an older request must not linger. A PCM mark left
    // here would make the next Update seek again to a position already reached.
    channel.m_Buffer.marks &= ~marks;
    return true;
}
} // namespace

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_UserData(SoundUserDataGeneric::Make(this)),
      m_Sound(sound),
      m_Paused(paused)
{
    // The shared data must exist before a SoundChannel is built from this instance, since the
    // handle's constructor takes it from GetWeakData.
    m_Weak = WeakPtr<SoundChannelInstance>::CreateSharedData(this);
    GetSoundManager()->m_Channels.push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // The owner is told first, while the list nodes and the weak data are still intact and
    // existing handles still resolve to this instance.
    if (m_Owner != nullptr)
        m_Owner->OnChannelDestroyed(this);
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // Cleared before this instance gives up its own reference: handles that still share the data
    // then read null instead of a dangling pointer.
    m_Weak->pointer = nullptr;
    WeakPtr<SoundChannelInstance>::ReleaseSharedData(m_Weak);
}

// Only for a channel whose m_SoundKitChannel is null. Nothing here stops a kit channel or clears
// its user data, so an attached one would keep pointing at freed memory.
void DestroyChannelWithoutKitChannel(SoundChannelInstance* channel)
{
    ZOLVA_DELETE(channel, kMemAudio);
}

// The returned handle does not own the instance; dropping it leaves the channel alive in the
// manager's list.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    return SoundChannel(ZOLVA_NEW(SoundChannelInstance, kMemAudio)(sound, paused));
}

// Gives null once the channel is destroyed, so a direct arrow call needs a live channel; Call
// makes that test itself and is the choice when the channel may have ended.
SoundChannelInstance* SoundChannel::operator->() const
{
    AssertMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return Get();
}

// A null pointer means "leave as is": neither the stored value nor its mark changes. With a kit
// channel both pointers are passed on as given, null included.
Result SoundChannelInstance::set3DAttributes(const Vector* pos, const Vector* vel)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DAttributes(const SoundKit::Vector *, const SoundKit::Vector *)");
    uint32_t marks = 0;
    if (pos != nullptr)
    {
        m_Buffer.position = *pos;
        marks |= ParameterBuffer::kPosition;
    }
    if (vel != nullptr)
    {
        m_Buffer.velocity = *vel;
        marks |= ParameterBuffer::kVelocity;
    }
    if (!Buffer(*this, marks))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DAttributes(pos, vel));
}

Result SoundChannelInstance::set3DConeOrientation(Vector* orientation)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DConeOrientation(SoundKit::Vector *)");
    if (orientation != nullptr)
        m_Buffer.orientation = *orientation;
    // A null orientation adds no value mark, so an orientation buffered earlier still waits for
    // the replay.
    if (!Buffer(*this, orientation != nullptr ? uint32_t(ParameterBuffer::kConeOrientation) : 0u))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DConeOrientation(orientation));
}

Result SoundChannelInstance::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DConeSettings(float, float, float)");
    m_Buffer.insideconeangle = insideconeangle;
    m_Buffer.outsideconeangle = outsideconeangle;
    m_Buffer.outsidevolume = outsidevolume;
    // The three cone values are marked together because the kit takes them in a single call; the
    // replay likewise sends all three if it finds one of their marks.
    if (!Buffer(*this, ParameterBuffer::kConeInside | ParameterBuffer::kConeOutside | ParameterBuffer::kConeOutsideVolume))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
}

Result SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DDopplerLevel(float)");
    m_Buffer.dopplerlevel = dopplerlevel;
    if (!Buffer(*this, ParameterBuffer::kDopplerLevel))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DDopplerLevel(dopplerlevel));
}

Result SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDist = minDist;
    m_Buffer.maxDist = maxDist;
    if (!Buffer(*this, ParameterBuffer::kMinDistance | ParameterBuffer::kMaxDistance))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DMinMaxDistance(minDist, maxDist));
}

Result SoundChannelInstance::set3DPanLevel(float panlevel)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panlevel = panlevel;
    if (!Buffer(*this, ParameterBuffer::kPanLevel))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DPanLevel(clamp(panlevel, 0.0f, 1.0f)));
}

Result SoundChannelInstance::set3DSpread(float spread)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = spread;
    if (!Buffer(*this, ParameterBuffer::kSpread))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->set3DSpread(spread));
}

// Only the pointer is stored, so a group set before the kit channel exists must stay alive until
// the replay has used it.
Result SoundChannelInstance::setChannelGroup(ChannelGroup* group)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setChannelGroup(SoundKit::ChannelGroup *)");
    m_Buffer.group = group;
    if (!Buffer(*this, ParameterBuffer::kChannelGroup))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setChannelGroup(group));
}

Result SoundChannelInstance::setDelay(DelayType delaytype, unsigned delayhi, unsigned delaylo)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setDelay(SoundKit::DelayType, unsigned int, unsigned int)");
    // The type indexes the delay arrays and shifts the mark bits, so it is checked before either.
    // Type 1, for example, uses kDelayFirst shifted by 2 and 3, that is bits 14 and 15.
    if (int(delaytype) < 0 || int(delaytype) >= kDelayTypeCount)
        return kResultInvalidParam;
    m_Buffer.delayhi[delaytype] = delayhi;
    m_Buffer.delaylo[delaytype] = delaylo;
    if (!Buffer(*this, ParameterBuffer::DelayHighMark(delaytype) | ParameterBuffer::DelayLowMark(delaytype)))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setDelay(delaytype, delayhi, delaylo));
}

Result SoundChannelInstance::setMute(bool mute)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    if (!Buffer(*this, ParameterBuffer::kMute))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setMute(mute));
}

Result SoundChannelInstance::setPan(float pan)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    if (!Buffer(*this, ParameterBuffer::kPan))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setPan(pan));
}

Result SoundChannelInstance::setPriority(int priority)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    if (!Buffer(*this, ParameterBuffer::kPriority))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setPriority(priority));
}

Result SoundChannelInstance::setReverbProperties(const ReverbChannelProperties* reverbproperties)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setReverbProperties(const SoundKit::ReverbChannelProperties *)");
    // The struct is copied, so the caller's own may go away before the replay.
    if (reverbproperties != nullptr)
        m_Buffer.reverbproperties = *reverbproperties;
    if (!Buffer(*this, reverbproperties != nullptr ? uint32_t(ParameterBuffer::kReverb) : 0u))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setReverbProperties(reverbproperties));
}

Result SoundChannelInstance::SetLoop(bool loop)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    if (!Buffer(*this, ParameterBuffer::kLoop))
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->setMode(loop ? kModeLoopNormal : kModeLoopOff));
}

Result SoundChannelInstance::SetPositionPCM(unsigned position)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.position_pcm = position;
    if (!Buffer(*this, ParameterBuffer::kPositionPCM))
        return kResultOK;
    // Buffer has just cleared the PCM mark, so only a refusal below sets it again. The caller gets
    // kResultOK either way: a kit that is not ready counts as a position accepted for later.
    Result result = m_SoundKitChannel->setPosition(position, kTimeUnitPCM);
    // Not ready yet (a stream still buffering): kept marked and retried by every Update.
    if (result == kResultNotReady)
        m_Buffer.marks |= ParameterBuffer::kPositionPCM | ParameterBuffer::kAnyBuffered;
    else
        SOUNDKIT_CHECK(result);
    return kResultOK;
}

// Answers from the buffer without asking the kit, which works because setDelay stores the words
// even when a kit channel is attached. A delay never set reads as 0; either output pointer may be
// null.
Result SoundChannelInstance::getDelay(DelayType delaytype, unsigned* delayhi, unsigned* delaylo)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::getDelay(SoundKit::DelayType, unsigned int *, unsigned int *)");
    if (int(delaytype) < 0 || int(delaytype) >= kDelayTypeCount)
        return kResultInvalidParam;
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delaylo[delaytype];
    return kResultOK;
}

Result SoundChannelInstance::isPlaying(bool* playing)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::isPlaying(bool *)");
    // A channel still waiting for its kit channel counts as not playing. The output pointer must
    // not be null here, unlike in getDelay.
    if (m_SoundKitChannel == nullptr)
    {
        *playing = false;
        return kResultOK;
    }
    return SOUNDKIT_CHECK(m_SoundKitChannel->isPlaying(playing));
}

Result SoundChannelInstance::getReverbProperties(ReverbChannelProperties* reverbproperties)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::getReverbProperties(SoundKit::ReverbChannelProperties *)");
    // The stored copy is written first and is the whole answer without a kit channel; with one,
    // the same struct is then handed to the kit.
    if (reverbproperties != nullptr)
        *reverbproperties = m_Buffer.reverbproperties;
    if (m_SoundKitChannel == nullptr)
        return kResultOK;
    return SOUNDKIT_CHECK(m_SoundKitChannel->getReverbProperties(reverbproperties));
}

void SoundChannelInstance::SetSoundKitChannel(Channel* channel)
{
    AssertMainThread("void SoundChannelInstance::SetSoundKitChannel(SoundKit::Channel *)");
    // Passing null only detaches: later setters go back to buffering, and m_BaseFrequency keeps
    // its last value.
    m_SoundKitChannel = channel;
    if (channel == nullptr)
        return;
    // User data goes in before the callback, because the callback finds its instance through it.
    SOUNDKIT_CHECK(m_SoundKitChannel->setUserData(&m_UserData));
    SOUNDKIT_CHECK(m_SoundKitChannel->setCallback(&SoundChannelInstance::SoundKitChannelCallback));
    // Must be read before the replay below, since UpdatePitch scales this frequency and then
    // overwrites the channel's own.
    SOUNDKIT_CHECK(m_SoundKitChannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AssertMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_SoundKitChannel == nullptr)
        return;
    m_Buffer.Apply(m_SoundKitChannel);
    // Volume, pitch and pause state have no marks and are pushed on every call, even when Apply
    // found nothing buffered. Pause comes last, so a kit channel handed over paused starts to
    // sound only with its other settings in place.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::ParameterBuffer::Apply(Channel* channel)
{
    if ((marks & kAnyBuffered) == 0)
        return;
    marks &= ~uint32_t(kAnyBuffered);
    // Tests and clears one mark before the kit is called, so each buffered value is sent once.
    auto take = [this](uint32_t mark) {
        bool marked = (marks & mark) != 0;
        marks &= ~mark;
        return marked;
    };
    if (take(kMute))
        SOUNDKIT_CHECK(channel->setMute(mute));
    if (take(kLoop))
        channel->setMode(loop ? kModeLoopNormal : kModeLoopOff);
    if (take(kPositionPCM))
        SOUNDKIT_CHECK(channel->setPosition(position_pcm, kTimeUnitPCM));
    if (take(kChannelGroup))
        SOUNDKIT_CHECK(channel->setChannelGroup(group));
    if (take(kPriority))
        SOUNDKIT_CHECK(channel->setPriority(priority));
    if (take(kReverb))
        SOUNDKIT_CHECK(channel->setReverbProperties(&reverbproperties));
    // The high mark alone decides, because setDelay sets both marks of a type together; both are
    // cleared since one kit call carries both words.
    if ((marks & DelayHighMark(kDelayTypeDSPClockStart)) != 0)
    {
        marks &= ~(DelayHighMark(kDelayTypeDSPClockStart) | DelayLowMark(kDelayTypeDSPClockStart));
        SOUNDKIT_CHECK(channel->setDelay(kDelayTypeDSPClockStart, delayhi[kDelayTypeDSPClockStart], delaylo[kDelayTypeDSPClockStart]));
    }
    if ((marks & DelayHighMark(kDelayTypeDSPClockEnd)) != 0)
    {
        marks &= ~(DelayHighMark(kDelayTypeDSPClockEnd) | DelayLowMark(kDelayTypeDSPClockEnd));
        SOUNDKIT_CHECK(channel->setDelay(kDelayTypeDSPClockEnd, delayhi[kDelayTypeDSPClockEnd], delaylo[kDelayTypeDSPClockEnd]));
    }
    if ((marks & DelayHighMark(kDelayTypeDSPClockPause)) != 0)
    {
        marks &= ~(DelayHighMark(kDelayTypeDSPClockPause) | DelayLowMark(kDelayTypeDSPClockPause));
        SOUNDKIT_CHECK(channel->setDelay(kDelayTypeDSPClockPause, delayhi[kDelayTypeDSPClockPause], delaylo[kDelayTypeDSPClockPause]));
    }
    if (take(kPan))
        SOUNDKIT_CHECK(channel->setPan(pan));
    // One kit call carries both vectors, so a position set without a velocity goes out with the
    // stored velocity, which is zero by default.
    if ((marks & kPosition) != 0)
    {
        marks &= ~uint32_t(kPosition | kVelocity);
        const Vector& pos = position;
        const Vector& vel = velocity;
        SOUNDKIT_CHECK(channel->set3DAttributes(&pos, &vel));
    }
    if (take(kConeOrientation))
        SOUNDKIT_CHECK(channel->set3DConeOrientation(&orientation));
    if ((marks & (kConeInside | kConeOutside | kConeOutsideVolume)) != 0)
    {
        marks &= ~uint32_t(kConeInside | kConeOutside | kConeOutsideVolume);
        SOUNDKIT_CHECK(channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
    }
    if (take(kDopplerLevel))
        SOUNDKIT_CHECK(channel->set3DDopplerLevel(dopplerlevel));
    if ((marks & (kMinDistance | kMaxDistance)) != 0)
    {
        marks &= ~uint32_t(kMinDistance | kMaxDistance);
        SOUNDKIT_CHECK(channel->set3DMinMaxDistance(minDist, maxDist));
    }
    if (take(kPanLevel))
        SOUNDKIT_CHECK(channel->set3DPanLevel(panlevel));
    if (take(kSpread))
        SOUNDKIT_CHECK(channel->set3DSpread(spread));
}

void SoundChannelInstance::UpdateVolume()
{
    AssertMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_SoundKitChannel == nullptr)
        return;
    // The one-shot factor counts only when the flag is set: with m_Volume 0.5 and m_OneShotVolume
    // 0.8 the kit gets 0.4 for a one-shot and 0.5 otherwise.
    float mixVolume = m_Volume * ((m_Flags & kFlagOneShot) != 0 ? m_OneShotVolume : 1.0f);
    SOUNDKIT_CHECK(m_SoundKitChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    AssertMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_SoundKitChannel == nullptr)
        return;
    // Pitch is a factor on the frequency read at attachment, not on the current one, so repeated
    // calls do not add up: base 44100 and pitch 0.5 give 22050 each time.
    SOUNDKIT_CHECK(m_SoundKitChannel->setFrequency(m_Pitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AssertMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_SoundKitChannel == nullptr)
        return;
    bool paused = m_Paused;
    SOUNDKIT_CHECK(m_SoundKitChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    AssertMainThread("void SoundChannelInstance::Stop()");
    // Without a kit channel the instance lives on after Stop, and this flag is the only trace of
    // the request.
    if (m_PendingNode.IsInList())
        m_StoppedWhilePending = true;
    // The end callback destroys this instance inside stop.
    if (m_SoundKitChannel != nullptr)
        SOUNDKIT_CHECK(m_SoundKitChannel->stop());
}

void SoundChannelInstance::Update()
{
    AssertMainThread("void SoundChannelInstance::Update()");
    if (m_SoundKitChannel == nullptr || (m_Buffer.marks & ParameterBuffer::kPositionPCM) == 0)
        return;
    // The result is compared directly, without SOUNDKIT_CHECK, because a refusal is expected while
    // a stream buffers. The mark stays until the kit accepts, so the seek is tried again on the
    // next call.
    if (m_SoundKitChannel->setPosition(m_Buffer.position_pcm, kTimeUnitPCM) == kResultOK)
        m_Buffer.marks &= ~uint32_t(ParameterBuffer::kPositionPCM);
}

Result SoundChannelInstance::SoundKitChannelCallback(Channel* channel, ChannelCallbackType type, void* data1, void* data2)
{
    AssertMainThread("static SoundKit::Result SoundChannelInstance::SoundKitChannelCallback(SoundKit::Channel *, SoundKit::ChannelCallbackType, void *, void *)");
    void* userData = nullptr;
    SOUNDKIT_CHECK(channel->getUserData(&userData));
    SoundChannelInstance* instance =
        userData != nullptr ? static_cast<SoundUserDataGeneric*>(userData)->GetOwner<SoundChannelInstance>() : nullptr;
    // Callbacks other than the end are ignored, as is a kit channel whose user data was already
    // cleared.
    if (instance == nullptr || type != kChannelCallbackEnd)
        return kResultOK;
    // Cleared before the delete, so a later callback from this kit channel finds no instance
    // instead of a freed one.
    SOUNDKIT_CHECK(channel->setUserData(NULL));
    // The kit channel is going away with this callback.
    instance->m_SoundKitChannel = nullptr;
    // The destructor notifies the owner from here; with m_SoundKitChannel already null, an owner
    // that calls back into the channel cannot reach the ending kit channel. The instance must not
    // be touched after this line.
    ZOLVA_DELETE(instance, kMemAudio);
    return kResultOK;
}

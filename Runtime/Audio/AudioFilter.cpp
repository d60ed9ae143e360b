/*
 * Implements the built-in audio filters as components that each own at most one kit unit of a
 * fixed type. The base class makes the unit on demand, bypasses it while the filter is off and
 * releases it before destruction; a derived class stores, clamps and defaults its fields and sends
 * them in Update. SetParameter drops values when there is no unit, so the fields are the lasting
 * copy and AddToManager sends them again. CollectFilterDSPs gathers these units together with
 * those of script filters on a game object.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace SoundKit;

namespace
{
// Registers a missing base first, as AudioFilter::RegisterClass does for Behaviour, so the filters
// can be registered in any order.
void RegisterFilterClass(int classID, const char* name, int size, ObjectFactory factory)
{
    if (Object::GetClassRecord(AudioFilter::kClassID) == nullptr)
        AudioFilter::RegisterClass();
    Object::RegisterClass(classID, AudioFilter::kClassID, name, size, factory, false);
}
} // namespace

// Appends units in component order and doesn't clear dsps, so the result is also true for entries
// the caller already had. The create argument affects script filters alone; a built-in filter
// tries to make its missing unit in GetDSP either way. Components that yield no unit are skipped.
bool CollectFilterDSPs(GameObject& gameObject, std::vector<DSP*>& dsps, bool create)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        const int classID = gameObject.GetComponentClassIDAtIndex(index);
        DSP* dsp = nullptr;
        if (Object::IsDerivedFromClassID(classID, AudioFilter::kClassID))
        {
            dsp = static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(index)).GetDSP();
        }
        else if (Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
        {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index));
            dsp = create ? behaviour.GetOrCreateAudioCustomFilter() : behaviour.GetAudioCustomFilterDSP();
        }
        if (dsp != nullptr)
            dsps.push_back(dsp);
    }
    return !dsps.empty();
}

void AudioFilter::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(AudioFilter::kClassID, kBehaviourClassID, "AudioFilter", sizeof(AudioFilter), nullptr, true);
}

void AudioFilter::CleanupBeforeDestroy()
{
    ReleaseDSP();
    Behaviour::CleanupBeforeDestroy();
}

// Sends loaded values to a unit that already exists; without one they wait in the fields for
// AddToManager.
void AudioFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    Update();
}

// The parameters are sent before the bypass is lifted, so the unit doesn't start with old values.
void AudioFilter::AddToManager()
{
    if (GetRunningAudioManager() == nullptr)
        return;
    if (m_DSP == nullptr)
        CreateDSP();
    Update();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

// The unit is bypassed, not released, so pointers handed out by GetDSP stay valid while the filter
// is off.
void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

DSP* AudioFilter::GetDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

// Does nothing when a unit exists, no audio manager runs or the filter has no unit type. It sends
// no parameters; that is left to Update.
void AudioFilter::CreateDSP()
{
    AudioManager* manager = GetRunningAudioManager();
    if (manager == nullptr || m_DSP != nullptr || m_DSPType == kNoDSPType)
        return;
    // A refused unit leaves the filter without one; what needs it then does nothing.
    if (manager->GetSoundKitSystem()->createDSPByType(DSPType(m_DSPType), &m_DSP) != kResultOK)
    {
        m_DSP = nullptr;
        return;
    }
    m_DSP->setBypass(!GetEnabled());
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP != nullptr)
        m_DSP->setParameter(index, value);
}

// Low-pass.

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label) : AudioFilter(label, kDSPTypeLowPass)
{
}

// One template serves readers, writers and the type tree, so the order and names here are the
// stored format. Data of version 1 or 2 sets m_Upgraded, which AwakeAfterLoad acts on, where the
// game object can be asked for its AudioSource.
template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
        m_Upgraded = true;
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioLowPassFilter)

void AudioLowPassFilter::RegisterClass()
{
    RegisterFilterClass(kClassID, "AudioLowPassFilter", sizeof(AudioLowPassFilter), &Object::ProduceHelper<AudioLowPassFilter>);
}

// The cutoff is clamped before the curve uses it, which keeps the new key's value between 0 and 1.
// An empty curve gets one key at time 0: a cutoff of 5000 gives 1 - 5000 / 22000, about 0.77.
void AudioLowPassFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_CutoffFrequency = std::clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_LowpassResonanceQ = std::clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

// The keys are emptied so that CheckConsistency puts in the single key for the default cutoff.
// They are edited directly through GetKeys, hence the explicit InvalidateCache.
void AudioLowPassFilter::SetDefaults()
{
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_Upgraded = false;
    m_LowpassLevelCustomCurve.GetKeys().clear();
    m_LowpassLevelCustomCurve.InvalidateCache();
    CheckConsistency();
}

// Rescales a curve from old data by the source's maximum distance: with a maximum of 500, a key at
// 250 moves to 0.5. Without an AudioSource on the game object the curve stays as loaded.
void AudioLowPassFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    AudioFilter::AwakeAfterLoad(mode);
    if (!m_Upgraded)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Component* source = gameObject != nullptr ? gameObject->QueryComponentByType(AudioSource::kClassID) : nullptr;
    // A maximum distance of 0 would scale every key time to infinity.
    if (source != nullptr && static_cast<AudioSource*>(source)->GetMaxDistance() > 0.0f)
        m_LowpassLevelCustomCurve.ScaleTime(1.0f / static_cast<AudioSource*>(source)->GetMaxDistance());
}

void AudioLowPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_LowpassResonanceQ);
}

// High-pass.

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioHighPassFilter)

void AudioHighPassFilter::RegisterClass()
{
    RegisterFilterClass(kClassID, "AudioHighPassFilter", sizeof(AudioHighPassFilter), &Object::ProduceHelper<AudioHighPassFilter>);
}

// A cutoff of 5 becomes 10 and one of 30000 becomes 22000; a resonance below 1 becomes 1.
void AudioHighPassFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_CutoffFrequency = std::clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = std::clamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::SetDefaults()
{
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

// Echo.

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioEchoFilter)

void AudioEchoFilter::RegisterClass()
{
    RegisterFilterClass(kClassID, "AudioEchoFilter", sizeof(AudioEchoFilter), &Object::ProduceHelper<AudioEchoFilter>);
}

// m_Delay is unsigned, hence 10u and 5000u, as std::clamp needs one type for its three arguments;
// a delay of 0 becomes 10.
void AudioEchoFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Delay = std::clamp(m_Delay, 10u, 5000u);
    m_DecayRatio = std::clamp(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = std::clamp(m_WetMix, 0.0f, 1.0f);
    m_DryMix = std::clamp(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::SetDefaults()
{
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1.0f;
    m_DryMix = 1.0f;
}

// Parameter 2 is not set and keeps the unit's own value. The dry mix goes to 3 and the wet mix to
// 4, the reverse of their order in Transfer.
void AudioEchoFilter::Update()
{
    SetParameter(0, float(m_Delay));
    SetParameter(1, m_DecayRatio);
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

// Distortion.

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioDistortionFilter)

void AudioDistortionFilter::RegisterClass()
{
    RegisterFilterClass(kClassID, "AudioDistortionFilter", sizeof(AudioDistortionFilter), &Object::ProduceHelper<AudioDistortionFilter>);
}

void AudioDistortionFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_DistortionLevel = std::clamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::SetDefaults()
{
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::Update()
{
    SetParameter(0, m_DistortionLevel);
}

// Chorus.

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioChorusFilter)

void AudioChorusFilter::RegisterClass()
{
    RegisterFilterClass(kClassID, "AudioChorusFilter", sizeof(AudioChorusFilter), &Object::ProduceHelper<AudioChorusFilter>);
}

void AudioChorusFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Addresses are listed because a list of the floats would hold copies, and the clamped values
    // must reach the fields.
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3})
        *mix = std::clamp(*mix, 0.0f, 1.0f);
    m_Delay = std::clamp(m_Delay, 0.1f, 100.0f);
    m_Rate = std::clamp(m_Rate, 0.0f, 20.0f);
    m_Depth = std::clamp(m_Depth, 0.0f, 1.0f);
}

void AudioChorusFilter::SetDefaults()
{
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

// The array position is the parameter number: dry mix 0, wet mixes 1 to 3, delay 4, rate 5, depth
// 6. Reordering the array would send values to the wrong parameters, and the loop's 7 must match
// its length.
void AudioChorusFilter::Update()
{
    const float fields[] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int index = 0; index < 7; ++index)
        SetParameter(index, fields[index]);
}

// Hands over the RegisterClass functions without calling them. AudioFilter may come last because a
// filter registered earlier brings in its base itself.
void InstallAudioFilterClassCallbacks()
{
    Object::RegisterClassCallbacks(AudioReverbFilter::kClassID, &AudioReverbFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioHighPassFilter::kClassID, &AudioHighPassFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioChorusFilter::kClassID, &AudioChorusFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioEchoFilter::kClassID, &AudioEchoFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioLowPassFilter::kClassID, &AudioLowPassFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioDistortionFilter::kClassID, &AudioDistortionFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioFilter::kClassID, &AudioFilter::RegisterClass, nullptr, nullptr, nullptr);
}

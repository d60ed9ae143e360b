/*
 * Feeds a playing source's channels with what the kit needs for 3D sound, and answers the kit when
 * it asks for distance gain. Once per update the source works out its position and velocity, sends
 * both to its one-shot channels and its main channel, then samples its distance curves against the
 * active listener for pan, reverb send, spread and low-pass cutoff. Rolloff takes the other
 * direction: the kit calls AudioSourceRolloffCallback, which finds the source behind the channel
 * and returns CalculateRolloff's gain. The state shared between updates is m_LastPosition, from
 * which velocity is derived when there is no rigidbody.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/AudioSource"

using namespace SoundKit;

namespace
{
// A single key is read as it is; otherwise the curve at t clamped into its key range.
float SampleCurve(AnimationCurve& curve, float t)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(std::clamp(t, range.first, range.second));
}

// The reverb send in millibels for a linear mix level (up to 1.1, where 1 is unity).
int ReverbRoomFromMix(float mix)
{
    // For example, 1.1 gives about 1000, 0.5 gives -602 and 0 gives -10000. A NaN mix fails both
    // comparisons and also ends at -10000.
    if (mix > 1.0f)
        return int((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return int(std::log10(mix) * 2000.0f);
    return -10000;
}
} // namespace

// Mode 0 means undecided: whichever of Update and FixedUpdate runs first asks the manager and
// stores the answer. Mode 2 then works here and mode 1 in FixedUpdate, so a source is not moved by
// both.
void AudioBehaviour::Update()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(&GetGameObject());
    if (m_VelocityUpdateMode == 2)
        Update3D();
}

void AudioBehaviour::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(&GetGameObject());
    if (m_VelocityUpdateMode == 1)
        Update3D();
}

Vector ToKitDirection(const Transform& transform, const Vector3f& localAxis)
{
    Vector3f direction = transform.TransformDirection(localAxis);
    float length = Magnitude(direction);
    // A collapsed axis, for instance from a zero scale, becomes the zero vector instead of being
    // divided by a length near 0.
    if (length > 0.00001f)
        direction = direction / length;
    else
        direction = Vector3f(0.0f, 0.0f, 0.0f);
    return Vector{direction.x, direction.y, direction.z};
}

void AudioSource::Update3D()
{
    if (!GetEnabled() || !IsActive())
        return;
    Vector3f position, velocity;
    if (!GetMotion(position, velocity))
        return;
    // Every channel gets the same motion: the last position moves only once all have it, or the
    // channels after the first would see no movement.
    bool updated = false;
    // The |= form still calls the update after an earlier success; a short-circuiting || would
    // skip the remaining channels.
    for (SoundChannelInstance* instance : GetOneShotChannels())
        updated |= UpdateChannel3D(*instance, position, velocity);
    if (SoundChannelInstance* instance = m_Channel.operator->())
        updated |= UpdateChannel3D(*instance, position, velocity);
    // With no live channel the last position stays as it was.
    if (updated)
        m_LastPosition = position;
}

bool AudioSource::GetMotion(Vector3f& position, Vector3f& velocity)
{
    Transform* transform = GetGameObject().GetTransform();
    if (transform == nullptr)
        return false;
    position = transform->GetPosition();
    Component* body = GetGameObject().QueryComponentExactType(kRigidbodyClassID);
    IPhysics* physics = GetIPhysics();
    // The physics velocity wins when there is a rigidbody. Otherwise it is the movement since
    // m_LastPosition over the frame time: 0.5 units at an inverse delta time of 50 gives 25 units
    // per second.
    if (body != nullptr && physics != nullptr)
        velocity = physics->GetRigidbodyVelocity(*body);
    else
        velocity = (position - m_LastPosition) * AudioManager::GetInverseDeltaTime();
    return true;
}

// For updating one channel on its own. It stores the last position itself, so calling it in a row
// for several channels would give the later ones a difference of zero; Update3D uses the other
// overload for that reason.
bool AudioSource::UpdateChannel3D(SoundChannelInstance& channel)
{
    Vector3f position, velocity;
    if (!GetMotion(position, velocity) || !UpdateChannel3D(channel, position, velocity))
        return false;
    m_LastPosition = position;
    return true;
}

bool AudioSource::UpdateChannel3D(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity)
{
    bool playing = false;
    // The call serves to test the handle, and the playing flag is not used. Only an invalid handle
    // gives false; other results carry on.
    if (channel.isPlaying(&playing) == kResultInvalidHandle)
        return false;
    // The transform is used without a null check, so callers must have had a true result from
    // GetMotion first.
    Vector orientation = ToKitDirection(*GetGameObject().GetTransform(), Vector3f(0.0f, 0.0f, 1.0f));
    channel.set3DConeOrientation(&orientation);
    const Vector kitPosition{position.x, position.y, position.z};
    const Vector kitVelocity{velocity.x, velocity.y, velocity.z};
    channel.set3DAttributes(&kitPosition, &kitVelocity);

    AudioManager& manager = GetAudioManager();
    // Without a listener there is no distance to sample the curves with, so the channel gets its
    // motion alone and still counts as updated.
    if (AudioListener* listener = manager.GetActiveListener())
    {
        const float distance = Magnitude(position - listener->GetLastPosition());
        // With a maximum distance of 0 the listener's own position (0 / 0) counts as distance 0.
        float t = distance / m_MaxDistance;
        // A positive distance over 0 is infinity rather than NaN, and SampleCurve clamps that to
        // the end of the curve's range.
        if (std::isnan(t))
            t = 0.0f;
        channel.set3DPanLevel(SampleCurve(m_PanLevelCustomCurve, t));

        const float mix = m_BypassReverbZones ? 0.0f : SampleCurve(m_ReverbZoneMixCustomCurve, t);
        ReverbChannelProperties reverb = {};
        // The current properties are read first so that writing them back changes only the room
        // level.
        channel.getReverbProperties(&reverb);
        reverb.room = ReverbRoomFromMix(mix);
        channel.setReverbProperties(&reverb);

        if (GetClip() != nullptr)
            channel.set3DSpread(SampleCurve(m_SpreadCustomCurve, t) * 360.0f);

        if (Component* component = GetGameObject().QueryComponentByType(AudioLowPassFilter::kClassID))
        {
            AudioLowPassFilter& lowPass = static_cast<AudioLowPassFilter&>(*component);
            AnimationCurve& curve = lowPass.GetCustomCurve();
            // A curve with a single key leaves the filter's cutoff as it is set.
            if (curve.GetKeyCount() > 1)
            {
                // The curve value runs backwards: 0 gives 22000, 0.5 gives 11005 and 1 gives 10.
                lowPass.SetCutoffFrequency(SampleCurve(curve, t) * -21990.0f + 22000.0f);
                lowPass.Update();
            }
        }
    }
    return true;
}

float AudioSource::CalculateRolloff(float distance)
{
    const float minDistance = m_MinDistance;
    const float maxDistance = m_MaxDistance;
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
        case 0:
        {
            AudioManager* manager = GetAudioManagerPointer();
            const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
            // The scale stretches only the part beyond the minimum distance. With minimum 2,
            // distance 5 and scale 2 the distance becomes 2 + 2 * 3 = 8, and the gain 2 / 8 =
            // 0.25.
            if (minDistance < distance && scale != 1.0f)
                distance = minDistance + scale * (distance - minDistance);
            gain = minDistance / std::max(distance, 0.000001f);
            break;
        }
        case 1:
            // Linear fall: minimum 1, maximum 11 and distance 6 give 5 / 10 = 0.5. An empty or
            // reversed range gives full gain instead of a division by zero.
            gain = maxDistance - minDistance <= 0.0f ? 1.0f : (maxDistance - distance) / (maxDistance - minDistance);
            break;
        case 2:
            gain = maxDistance > 0.0f ? m_RolloffCustomCurve.Evaluate(distance / maxDistance) : 1.0f;
            break;
        default:
            break;
    }
    // Inside the minimum distance the first two modes can exceed 1, and the linear one goes
    // negative past the maximum; both are cut off here.
    return std::clamp(gain, 0.0f, 1.0f);
}

float AudioSourceRolloffCallback(Channel* channel, float distance)
{
    void* userData = nullptr;
    // A channel that cannot be traced back to a source plays unattenuated.
    if (channel->getUserData(&userData) != kResultOK || userData == nullptr)
        return 1.0f;
    SoundChannelInstance* instance = static_cast<SoundUserDataGeneric*>(userData)->GetOwner<SoundChannelInstance>();
    if (instance == nullptr || instance->m_Owner == nullptr)
        return 1.0f;
    return static_cast<AudioSource*>(instance->m_Owner)->CalculateRolloff(distance);
}

void AudioSource::ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    auto gain = [&](float x) {
        // With factor 2, volume 1 and x = 3 the denominator is 5 and the gain 0.2. Close in it can
        // reach zero or below (x = 0.25 gives -0.5), which counts as gain 1 before volume. The
        // minimum is applied last, so it wins over a smaller maximum.
        float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        float value = m_Volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f);
        if (value > maxVolume)
            value = maxVolume;
        if (value < minVolume)
            value = minVolume;
        return value;
    };
    m_RolloffCustomCurve.GetKeys().clear();
    m_RolloffCustomCurve.InvalidateCache();

    // The end keys take one-sided differences over a tenth of their neighbourhood.
    Keyframe first(0.0f, gain(0.0f));
    first.inSlope = first.outSlope = (gain(0.01f) - first.value) / 0.01f;
    m_RolloffCustomCurve.AddKey(first);
    // Doubling puts the keys closest where the curve bends most: a maximum of 1 gives keys at 0,
    // 0.1, 0.2, 0.4, 0.8 and 1.
    for (float x = 0.1f; x < m_MaxDistance; x *= 2.0f)
    {
        const float step = x / 10.0f;
        Keyframe key(x, gain(x));
        // Separate slopes for the two sides keep the corner where the volume limits start to
        // apply.
        key.inSlope = (key.value - gain(x - step)) / step;
        key.outSlope = (gain(x + step) - key.value) / step;
        m_RolloffCustomCurve.AddKey(key);
    }
    Keyframe last(m_MaxDistance, gain(m_MaxDistance));
    const float lastStep = m_MaxDistance / 10.0f;
    if (lastStep > 0.0f)
        last.inSlope = last.outSlope = (last.value - gain(m_MaxDistance - lastStep)) / lastStep;
    m_RolloffCustomCurve.AddKey(last);
}

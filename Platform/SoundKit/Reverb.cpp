/*
 * Turns the reverb regions around the listener into one parameter set for a single shared reverb
 * unit. The first createReverb builds that unit and connects it with the output unit; later calls
 * only add a region to the system's list. Setters store their values under the system's lock, and
 * the next UpdateReverbUnit blends the active regions into the unit's parameters. Two send buffers
 * carry samples between mixes, one being written while the other is read.
 */
#include <algorithm>
#include <cmath>

#include "Platform/SoundKit/KitObjects.h"

// 3D reverb regions and the one "SFX Reverb" unit they drive. The regions around the listener
// are blended on the thread that moves things (System::update), never while mixing.

namespace SoundKit
{
namespace
{
ReverbObject& Self(Reverb* reverb)
{
    return *static_cast<ReverbObject*>(reverb);
}

// How much of a region the listener is in: all inside the minimum distance, none beyond the
// maximum, linear between.
float Presence(const ReverbObject& reverb, const Vector& listener)
{
    const float dx = listener.x - reverb.position.x;
    const float dy = listener.y - reverb.position.y;
    const float dz = listener.z - reverb.position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= reverb.minDistance)
        return 1.0f;
    // Equal distances are settled by these two tests before the division could meet a zero
    // divisor. With distances 10 and 30, a listener at 25 gets 5 / 20 = 0.25.
    if (distance >= reverb.maxDistance)
        return 0.0f;
    return (reverb.maxDistance - distance) / (reverb.maxDistance - reverb.minDistance);
}
} // namespace

float* SystemObject::ReverbSendTarget(size_t count)
{
    if (sfxReverb == nullptr)
        return nullptr;
    // The buffer only grows here, with silence in the new part. Growing may move it, so an earlier
    // pointer holds only until the next larger request.
    auto& buffer = reverbSendBuffers[reverbSendCurrent];
    if (buffer.size() < count)
        buffer.resize(count, 0.0f);
    return buffer.data();
}

// Reads the buffer that ReverbSendTarget is not handing out, as the XOR swaps index 0 and 1. Null
// means that it holds fewer than count samples.
const float* SystemObject::ReverbSendSource(size_t count) const
{
    const auto& buffer = reverbSendBuffers[reverbSendCurrent ^ 1];
    return buffer.size() >= count ? buffer.data() : nullptr;
}

void SystemObject::UpdateReverbUnit()
{
    if (sfxReverb == nullptr)
        return;
    // Each region weighs in by its presence; the room level falls with the total presence
    // below 1, so leaving every region fades the reverb out.
    float total = 0.0f;
    float blended[kDSPTypeSFXReverbParameters] = {};
    for (ReverbObject* reverb : reverbs)
    {
        if (!reverb->active)
            continue;
        const float weight = Presence(*reverb, listenerPosition);
        if (weight <= 0.0f)
            continue;
        const ReverbProperties& p = reverb->properties;
        // The order must match the unit's parameter indices, since the slots are copied by index.
        const float values[kDSPTypeSFXReverbParameters] = {
            -10000.0f, float(p.room), float(p.roomHF), p.decayTime, p.decayHFRatio, float(p.reflections), p.reflectionsDelay,
            float(p.reverb), p.reverbDelay, p.diffusion, p.density, p.hfReference, float(p.roomLF), p.lfReference};
        for (int index = 0; index < kDSPTypeSFXReverbParameters; ++index)
            blended[index] += values[index] * weight;
        total += weight;
    }
    const DSPParameterDesc* ranges = sfxReverb->description.paramDesc;
    for (int index = 0; index < kDSPTypeSFXReverbParameters; ++index)
    {
        // A weighted mean: decay times of 1 and 4 at weights 1 and 0.5 give (1 + 2) / 1.5 = 2.
        // With no region in reach the defaults stand in, which also avoids dividing by zero.
        float value = total > 0.0f ? blended[index] / total : ranges[index].defaultValue;
        // The mean cancels the weight of a lone region, so its presence is put back here as a
        // gain: at 0.25 the room level is scaled to a quarter. Overlapping regions whose total
        // passes 1 are not boosted above their mean.
        if (index == 1)
            value = total > 0.0f ? ToMillibels(FromMillibels(value) * std::min(total, 1.0f)) : -10000.0f;
        if (index == 0)
            value = -10000.0f;
        sfxReverb->parameters[index] = std::clamp(value, ranges[index].min, ranges[index].max);
    }
}

Result System::createReverb(Reverb** reverb)
{
    if (Result result = EnterCall("System::createReverb"))
        return result;
    if (reverb == nullptr)
        return kResultInvalidParam;
    *reverb = nullptr;
    SystemObject& self = *static_cast<SystemObject*>(this);
    if (!self.initialized)
        return kResultUninitialized;
    std::lock_guard<std::recursive_mutex> guard(self.lock);
    // Reverb::release leaves the unit in place, so later calls find it again even after the last
    // region has gone.
    if (self.sfxReverb == nullptr)
    {
        DSPUnit* unit = self.CreateBuiltInUnit(kDSPTypeSFXReverb);
        if (unit == nullptr)
            return kResultMemory;
        unit->reverbSend = true;
        self.Connect(self.outputUnit, unit, nullptr);
        self.sfxReverb = unit;
        // The new region is not in the list yet, so the unit starts with its room level at the
        // bottom; the region counts from the next update on.
        self.UpdateReverbUnit();
    }
    ReverbObject* created = KitNew<ReverbObject>(kMemoryNormal, self);
    if (created == nullptr)
        return kResultMemory;
    self.reverbs.push_back(created);
    *reverb = created;
    return kResultOK;
}

Result Reverb::release()
{
    if (Result result = EnterCall("Reverb::release"))
        return result;
    // Taken out first, because the region is deleted before the unit is updated and the lock
    // released.
    SystemObject& system = Self(this).system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.reverbs.erase(std::remove(system.reverbs.begin(), system.reverbs.end(), &Self(this)), system.reverbs.end());
    KitDelete(&Self(this), kMemoryNormal);
    system.UpdateReverbUnit();
    return kResultOK;
}

Result Reverb::setActive(bool active)
{
    if (Result result = EnterCall("Reverb::setActive", "%d", int(active)))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    // Takes effect at the next UpdateReverbUnit, which skips inactive regions.
    Self(this).active = active;
    return kResultOK;
}

Result Reverb::getActive(bool* active)
{
    if (Result result = EnterCall("Reverb::getActive"))
        return result;
    if (active == nullptr)
        return kResultInvalidParam;
    *active = Self(this).active;
    return kResultOK;
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    if (Result result = EnterCall("Reverb::set3DAttributes", "%g, %g", minDistance, maxDistance))
        return result;
    // Negated comparisons reject NaN as well; equal distances are allowed.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kResultInvalidParam;
    ReverbObject& self = Self(this);
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    if (position != nullptr)
        self.position = *position;
    self.minDistance = minDistance;
    self.maxDistance = maxDistance;
    return kResultOK;
}

Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    if (Result result = EnterCall("Reverb::get3DAttributes"))
        return result;
    ReverbObject& self = Self(this);
    if (position != nullptr)
        *position = self.position;
    if (minDistance != nullptr)
        *minDistance = self.minDistance;
    if (maxDistance != nullptr)
        *maxDistance = self.maxDistance;
    return kResultOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    // These arguments are evaluated before the null check below, hence their own tests.
    if (Result result = EnterCall("Reverb::setProperties", "%d, %d", properties != nullptr ? properties->room : 0,
                                  properties != nullptr ? properties->environment : 0))
        return result;
    if (properties == nullptr)
        return kResultInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    Self(this).properties = *properties;
    return kResultOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    if (Result result = EnterCall("Reverb::getProperties"))
        return result;
    if (properties == nullptr)
        return kResultInvalidParam;
    *properties = Self(this).properties;
    return kResultOK;
}
} // namespace SoundKit

#include <algorithm>
#include <cmath>

#include "Platform/SoundKit/KitObjects.h"

// The 3D stage of a voice: what the listener hears of a channel at its position. Computed on the
// thread that moves things (System::update and the 3D setters, under the kit lock), never while
// mixing, so the rolloff callback runs where its owner's objects live.

namespace SoundKit
{
namespace
{
constexpr float kSpeedOfSound = 340.0f;

float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector Sub(const Vector& a, const Vector& b)
{
    return Vector{a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const Vector& v)
{
    return std::sqrt(Dot(v, v));
}

// Right = up x forward, the listener's right-hand side for a left-handed world (x right, y up, z
// forward).
Vector Right(const Vector& up, const Vector& forward)
{
    return Vector{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z, up.x * forward.y - up.y * forward.x};
}

float InverseRolloff(float distance, float minDistance, float maxDistance, float scale)
{
    float clamped = std::min(distance, maxDistance);
    if (clamped <= minDistance || minDistance <= 0.0f)
        return 1.0f;
    return minDistance / (minDistance + scale * (clamped - minDistance));
}

// Full volume inside half the inner angle, the outside volume beyond half the outer angle, linear
// between.
float ConeGain(const ChannelObject& channel, const Vector& toListener, float distance)
{
    float orientationLength = Length(channel.coneOrientation);
    if (channel.coneInside >= 360.0f || distance <= 0.0f || orientationLength <= 0.0f)
        return 1.0f;
    float cosine = Dot(channel.coneOrientation, toListener) / (orientationLength * distance);
    float angle = 2.0f * std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
    if (angle <= channel.coneInside)
        return 1.0f;
    if (angle >= channel.coneOutside)
        return channel.coneOutsideVolume;
    float blend = (angle - channel.coneInside) / (channel.coneOutside - channel.coneInside);
    return 1.0f + (channel.coneOutsideVolume - 1.0f) * blend;
}
} // namespace

void ChannelObject::Update3D()
{
    if ((mode & kMode3D) == 0)
    {
        gain3D = 1.0f;
        pan3D = pan;
        dopplerRatio = 1.0f;
        reverbSend = 0.0f;
        return;
    }
    const Vector toListener = Sub(system.listenerPosition, position3D);
    const float distance = Length(toListener);
    float rolloff = system.rolloffCallback != nullptr ? system.rolloffCallback(this, distance)
                                                      : InverseRolloff(distance, minDistance, maxDistance, system.rolloffScale);
    if (!std::isfinite(rolloff))
        rolloff = 0.0f;
    float attenuation = std::clamp(rolloff, 0.0f, 1.0f) * ConeGain(*this, toListener, distance);

    // The pan level blends the 2D voice (no attenuation, its own pan) into the positioned one.
    float positionalPan = 0.0f;
    if (distance > 0.0f)
    {
        Vector right = Right(system.listenerUp, system.listenerForward);
        float rightLength = Length(right);
        if (rightLength > 0.0f)
            positionalPan = Dot(Sub(position3D, system.listenerPosition), right) / (distance * rightLength);
    }
    positionalPan *= 1.0f - std::clamp(spread, 0.0f, 360.0f) / 360.0f;
    gain3D = 1.0f + (attenuation - 1.0f) * panLevel3D;
    pan3D = std::clamp(pan + (positionalPan - pan) * panLevel3D, -1.0f, 1.0f);

    dopplerRatio = 1.0f;
    float scale = system.dopplerScale * dopplerLevel;
    if (scale > 0.0f && distance > 0.0f)
    {
        const float speed = kSpeedOfSound * system.distanceFactor;
        const Vector direction{toListener.x / distance, toListener.y / distance, toListener.z / distance};
        float listenerSpeed = std::min(scale * Dot(system.listenerVelocity, direction), speed * 0.5f);
        float sourceSpeed = std::min(scale * Dot(velocity3D, direction), speed * 0.5f);
        dopplerRatio = (speed - listenerSpeed) / (speed - sourceSpeed);
    }

    reverbSend = FromMillibels(float(reverb.room)) * gain3D;
}

void SystemObject::Update3D()
{
    for (ChannelObject* channel : channels)
        channel->Update3D();
    UpdateReverbUnit();
}
} // namespace SoundKit

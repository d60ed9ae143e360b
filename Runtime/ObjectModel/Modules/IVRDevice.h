#pragma once

// The VR module's device, reached through GetIVRDevice (null without one). The graphics device
// forwards its three stereo hooks here.
class IVRDevice
{
public:
    virtual ~IVRDevice() = default;

    virtual void StereoHookFirst(int value) = 0;
    virtual void StereoHookSecond(int value) = 0;
    virtual void StereoHookThird(int value) = 0;
};

#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

// What the shell's sensors hand the engine: accelerometer samples (queued from the motion
// queue's thread under the input lock, frozen per frame), the gyroscope and device-motion
// values polled each frame, joystick axes and buttons, and the last location and heading. The
// scripts' sensor API reads these. Everything but the sample queue is main thread only.

struct AccelerationSample
{
    Vector3f acceleration;
    double timestamp;
};

struct GyroState
{
    Vector3f rotationRate{0, 0, 0};
    Vector3f rotationRateUnbiased{0, 0, 0};
    Vector3f userAcceleration{0, 0, 0};
    Vector3f gravity{0, 0, 0};
    Quaternionf attitude = Quaternionf::identity();
};

struct LocationData
{
    double timestamp = 0;
    float latitude = 0;
    float longitude = 0;
    float altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
};

struct HeadingData
{
    float magneticHeading = 0;
    float trueHeading = 0;
    Vector3f raw{0, 0, 0};
    double timestamp = 0;
};

// Any thread: appends the sample to those of the coming frame.
void ZolvaQueueAccelerometerSample(float x, float y, float z, double timestamp);
void ZolvaSetGyroRotationRate(float x, float y, float z);
void ZolvaSetGyroRotationRateUnbiased(float x, float y, float z);
void ZolvaSetUserAcceleration(float x, float y, float z);
void ZolvaSetGravity(float x, float y, float z);
void ZolvaSetAttitude(float x, float y, float z, float w);
void ZolvaSetLocationData(double timestamp, float latitude, float longitude, float altitude, double horizontalAccuracy,
                          double verticalAccuracy);
void ZolvaSetHeadingData(float magneticHeading, float trueHeading, Vector3f raw, double timestamp);
// The input manager's joystick axis and key state; nothing happens before it is loaded.
void ZolvaSetJoystickAxis(int joystick, int axis, float value);
void ZolvaSetKeyState(int keyCode, bool pressed);
// The code of a key by its input name ("joystick 1 button 0"); 0 for unknown names.
int ZolvaKeyCodeFromName(const char* name);

// Start of each input frame: the samples queued since the last one become this frame's.
void FreezeAccelerationSamples();
// This frame's samples, oldest first.
const std::vector<AccelerationSample>& GetFrameAccelerationSamples();
// The newest sample's acceleration ((0, 0, 0) before the first).
Vector3f GetLastAcceleration();
const GyroState& GetGyroState();
const LocationData& GetLastLocation();
const HeadingData& GetLastHeading();
// Forgets every value and sample (input shut-down and tests).
void ResetSensorInput();

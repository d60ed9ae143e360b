/*
 * Runs the motion manager and carries its readings to the engine along two paths. Accelerometer
 * samples are pushed to a handler on the operation queue, while gyroscope and device-motion values
 * are pulled by the update function on each call. Both paths pass through the same orientation
 * correction before they reach the engine. Start may be called repeatedly, and stop tears
 * everything down so that a later start begins afresh.
 */
#include "Classes/Input/MotionSensors.h"

#include <memory>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ShellFlags.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Motion/CMMotionManager.h"
#include "Runtime/Player/iOS/SensorInput.h"

namespace
{
// The manager is given a raw pointer to this queue, so the queue must outlive it. Declared first,
// it is also destroyed last at exit.
std::unique_ptr<NSOperationQueue> s_Queue;
std::unique_ptr<CMMotionManager> s_Manager;
// The gyroscope and device-motion update interval: 0 asks for the sensors' own rate.
const float kGyroUpdateInterval = 0.0f;

// The attitude of an interface turned by each orientation, relative to portrait.
const Quaternionf kAttitudeCorrections[5] = {
    Quaternionf::identity(),
    Quaternionf::identity(),
    Quaternionf(0, 0, 1, 0),
    Quaternionf(0, 0, 0.70710677f, -0.70710677f),
    Quaternionf(0, 0, -0.70710677f, -0.70710677f),
};

// Runs on the queue's thread rather than the main one, and reads the content orientation anew for
// each sample.
void OnAccelerometerSample(const CMAccelerometerData* data, const void*)
{
    float x = static_cast<float>(data->acceleration.x);
    float y = static_cast<float>(data->acceleration.y);
    CorrectForContentOrientation(ZolvaGetContentOrientation(), x, y);
    ZolvaQueueAccelerometerSample(x, y, static_cast<float>(data->acceleration.z), data->timestamp);
}

// A three-component reading corrected for the orientation and handed to the receiver.
template<class Reading>
void Report(void (*receiver)(float, float, float), int orientation, const Reading& reading)
{
    float x = static_cast<float>(reading.x);
    float y = static_cast<float>(reading.y);
    CorrectForContentOrientation(orientation, x, y);
    receiver(x, y, static_cast<float>(reading.z));
}
} // namespace

void CorrectForContentOrientation(int orientation, float& x, float& y)
{
    // Both inputs are copied first because x and y are references that the cases overwrite. In
    // orientation 3, (1, 2) becomes (-2, 1); without the copies the second assignment would read
    // the new x.
    const float inX = x, inY = y;
    switch (orientation)
    {
        case 2:
            x = -inX;
            y = -inY;
            break;
        case 3:
            x = -inY;
            y = inX;
            break;
        case 4:
            x = inY;
            y = -inX;
            break;
        default:
            break;
    }
}

Quaternionf CorrectAttitude(int orientation, const Quaternionf& attitude)
{
    // Keeps the index within the five-entry correction table; values outside 2..4 need no turn.
    if (orientation < 2 || orientation > 4)
        return attitude;
    // The correction is the right-hand factor, and quaternion products do not commute, so swapping
    // the two gives another rotation. The entries for 2, 3 and 4 are turns about z by 180, 270 and
    // 90 degrees.
    return attitude * kAttitudeCorrections[orientation];
}

void ZolvaStartMotionSensors()
{
    if (!s_Queue)
        s_Queue = std::make_unique<NSOperationQueue>();
    // Remembered before the manager is created, so that a repeated start can switch on the
    // gyroscope and device motion without registering the accelerometer handler a second time.
    const bool existed = s_Manager != nullptr;
    if (!existed)
        s_Manager = std::make_unique<CMMotionManager>();
    if (gyroscopeEnabled)
    {
        if (s_Manager->isGyroAvailable())
        {
            s_Manager->startGyroUpdates();
            s_Manager->setGyroUpdateInterval(kGyroUpdateInterval);
        }
        if (s_Manager->isDeviceMotionAvailable())
        {
            s_Manager->startDeviceMotionUpdates();
            s_Manager->setDeviceMotionUpdateInterval(kGyroUpdateInterval);
        }
    }
    if (existed || !s_Manager->isAccelerometerAvailable())
        return;
    const int frequency = ZolvaAccelerometerFrequency();
    // Also keeps the division below away from zero. A frequency of 60 gives an interval of 1/60 s,
    // about 0.0167.
    if (frequency < 1)
        return;
    s_Manager->startAccelerometerUpdatesToQueue(s_Queue.get(), &OnAccelerometerSample);
    s_Manager->setAccelerometerUpdateInterval(1.0f / static_cast<float>(frequency));
}

void ZolvaStopMotionSensors()
{
    if (s_Manager)
    {
        // Updates stop and the manager goes before the queue is released, since the accelerometer
        // updates were started with a pointer to that queue.
        s_Manager->stopGyroUpdates();
        s_Manager->stopDeviceMotionUpdates();
        s_Manager->stopAccelerometerUpdates();
        s_Manager.reset();
    }
    s_Queue.reset();
}

void ZolvaUpdateMotionSensors()
{
    const int orientation = ZolvaGetContentOrientation();
    // Either pointer may be null, before the start or while a sensor has no reading. The engine is
    // still given values then, so an old rotation or acceleration does not linger.
    const CMGyroData* gyro = s_Manager ? s_Manager->gyroData() : nullptr;
    const CMDeviceMotion* motion = s_Manager ? s_Manager->deviceMotion() : nullptr;
    const CMRotationRate none;
    const CMAcceleration still;
    Report(&ZolvaSetGyroRotationRate, orientation, gyro ? gyro->rotationRate : none);
    Report(&ZolvaSetGyroRotationRateUnbiased, orientation, motion ? motion->rotationRate : none);
    Report(&ZolvaSetUserAcceleration, orientation, motion ? motion->userAcceleration : still);
    Report(&ZolvaSetGravity, orientation, motion ? motion->gravity : still);
    // Without device motion the identity is sent as it is, with no correction for the orientation.
    Quaternionf attitude = Quaternionf::identity();
    if (motion != nullptr)
    {
        const CMQuaternion& q = motion->attitudeQuaternion;
        attitude = CorrectAttitude(orientation, Quaternionf(float(q.x), float(q.y), float(q.z), float(q.w)));
    }
    ZolvaSetAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

CMMotionManager* ZolvaMotionManager()
{
    return s_Manager.get();
}

/*
 * Holds the latest sensor values between the shell that reports them and the code that reads them.
 * Most setters overwrite one value in a single shared state, while accelerometer samples collect
 * in a queue until FreezeAccelerationSamples hands them over as the frame's set. Joystick axes and
 * keys are not kept here but go straight to the input manager.
 */
#include "Runtime/Player/iOS/SensorInput.h"

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Player/InputManager.h"

namespace
{
struct SensorState
{
    // The input lock: the motion queue's thread appends while the main thread freezes.
    Mutex lock;
    std::vector<AccelerationSample> queued;
    std::vector<AccelerationSample> frame;
    Vector3f lastAcceleration{0, 0, 0};
    GyroState gyro;
    LocationData location;
    HeadingData heading;
};

SensorState& State()
{
    // Built on first use, which C++ makes safe even when the motion thread gets here first.
    static SensorState state;
    return state;
}
} // namespace

void ZolvaQueueAccelerometerSample(float x, float y, float z, double timestamp)
{
    SensorState& s = State();
    MutexLock lock(s.lock);
    s.queued.push_back({Vector3f(x, y, z), timestamp});
}

void ZolvaSetGyroRotationRate(float x, float y, float z)
{
    State().gyro.rotationRate = Vector3f(x, y, z);
}

void ZolvaSetGyroRotationRateUnbiased(float x, float y, float z)
{
    State().gyro.rotationRateUnbiased = Vector3f(x, y, z);
}

void ZolvaSetUserAcceleration(float x, float y, float z)
{
    State().gyro.userAcceleration = Vector3f(x, y, z);
}

void ZolvaSetGravity(float x, float y, float z)
{
    State().gyro.gravity = Vector3f(x, y, z);
}

void ZolvaSetAttitude(float x, float y, float z, float w)
{
    State().gyro.attitude = Quaternionf(x, y, z, w);
}

void ZolvaSetLocationData(double timestamp, float latitude, float longitude, float altitude, double horizontalAccuracy,
                          double verticalAccuracy)
{
    // The braces fill the fields in declaration order, so reordering fields of the same type in
    // LocationData would silently swap values.
    State().location = {timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void ZolvaSetHeadingData(float magneticHeading, float trueHeading, Vector3f raw, double timestamp)
{
    State().heading = {magneticHeading, trueHeading, raw, timestamp};
}

void ZolvaSetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxis(joystick, axis, value);
}

void ZolvaSetKeyState(int keyCode, bool pressed)
{
    if (InputManager* input = GetInputManager())
        input->SetKeyState(keyCode, pressed);
}

int ZolvaKeyCodeFromName(const char* name)
{
    // A null name gives 0, the same answer as an unknown one.
    return name != nullptr ? StringToKey(name) : 0;
}

void FreezeAccelerationSamples()
{
    SensorState& s = State();
    MutexLock lock(s.lock);
    // Swapping keeps the time under the lock short and reuses both buffers. The queue receives the
    // previous frame's samples, which the next line drops.
    s.frame.swap(s.queued);
    s.queued.clear();
    // A frame without samples keeps the last value: after A and B are frozen it is B, and it stays
    // B when the next freeze finds nothing.
    if (!s.frame.empty())
        s.lastAcceleration = s.frame.back().acceleration;
}

const std::vector<AccelerationSample>& GetFrameAccelerationSamples()
{
    // A reference to the live vector, read without the lock because the motion thread touches only
    // the queue. The next freeze replaces its contents, so copy what must last longer.
    return State().frame;
}

Vector3f GetLastAcceleration()
{
    return State().lastAcceleration;
}

const GyroState& GetGyroState()
{
    return State().gyro;
}

const LocationData& GetLastLocation()
{
    return State().location;
}

const HeadingData& GetLastHeading()
{
    return State().heading;
}

void ResetSensorInput()
{
    SensorState& s = State();
    // The motion thread may still be appending. A sample that arrives after the reset joins the
    // next freeze.
    MutexLock lock(s.lock);
    s.queued.clear();
    s.frame.clear();
    s.lastAcceleration = Vector3f(0, 0, 0);
    s.gyro = GyroState();
    s.location = LocationData();
    s.heading = HeadingData();
}

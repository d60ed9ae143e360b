#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class NSOperationQueue;

// Accelerations in g, rotation rates in radians a second, timestamps in seconds of the
// monotonic clock. At rest, face up, gravity reads (0, 0, -1).
struct CMAcceleration
{
    double x = 0, y = 0, z = 0;
};

struct CMRotationRate
{
    double x = 0, y = 0, z = 0;
};

struct CMQuaternion
{
    double x = 0, y = 0, z = 0, w = 1;
};

struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0;
};

struct CMGyroData
{
    CMRotationRate rotationRate;
    double timestamp = 0;
};

struct CMDeviceMotion
{
    CMQuaternion attitudeQuaternion;
    CMRotationRate rotationRate;
    CMAcceleration gravity;
    CMAcceleration userAcceleration;
    double timestamp = 0;
};

// Sensors a test puts in place of the machine's: each is available when scripted so; samples
// and readings are then the scripted ones.
struct ScriptedMotionSensors
{
    bool accelerometer = false;
    bool gyro = false;
    bool deviceMotion = false;
};
// Until ClearScriptedMotionSensors, managers see these sensors instead of SDL's.
void ScriptMotionSensors(const ScriptedMotionSensors& sensors);
void ClearScriptedMotionSensors();
// Hands a scripted accelerometer sample to every manager whose accelerometer runs, on its queue.
void ScriptAccelerometerSample(double x, double y, double z);
// What the running gyroscopes and device-motion updates report next.
void ScriptGyroData(const CMGyroData& data);
void ScriptDeviceMotion(const CMDeviceMotion& motion);

// The device's motion sensors. The accelerometer is available when SDL lists an accelerometer
// sensor (or a test scripts one) and delivers samples to an operation queue at the update
// interval; the gyroscope (SDL's gyroscope sensor) is polled. Device motion needs the sensor
// fusion this platform lacks: only a scripted one is available. Main thread only, except that
// handlers run on the queue's thread.
class CMMotionManager
{
public:
    using AccelerometerHandler = std::function<void(const CMAccelerometerData* data, const void* error)>;

    CMMotionManager();
    // Stops every update first.
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    double accelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void setAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double gyroUpdateInterval() const { return m_GyroInterval; }
    void setGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double deviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }
    void setDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }

    // The queue is borrowed and must outlive the updates; the handler is copied.
    void startAccelerometerUpdatesToQueue(NSOperationQueue* queue, AccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;
    void startGyroUpdates() { m_GyroActive = isGyroAvailable(); }
    void stopGyroUpdates() { m_GyroActive = false; }
    bool isGyroActive() const { return m_GyroActive; }
    void startDeviceMotionUpdates() { m_DeviceMotionActive = isDeviceMotionAvailable(); }
    void stopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    bool isDeviceMotionActive() const { return m_DeviceMotionActive; }
    // The latest readings; null while the updates are not running.
    const CMGyroData* gyroData();
    const CMDeviceMotion* deviceMotion();

    // Used by the scripted sensors: queues the sample to the handler when the accelerometer runs.
    void DeliverAccelerometerSample(const CMAccelerometerData& data);

private:
    // Reads SDL's accelerometer at the update interval until stopped.
    void SampleSDLAccelerometer();

    mutable std::mutex m_Mutex;
    NSOperationQueue* m_Queue = nullptr;
    AccelerometerHandler m_Handler;
    std::thread m_Sampler;
    bool m_StopSampling = false;
    bool m_SDLSensors = false;
    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0.01;
    double m_DeviceMotionInterval = 0.01;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
    CMGyroData m_GyroData;
    CMDeviceMotion m_DeviceMotion;
};

/*
 * Feeds motion readings to managers from either SDL's sensors or one process-wide script that
 * takes their place. Accelerometer samples are pushed: the script or a manager's sampler thread
 * calls DeliverAccelerometerSample, which queues the handler. Gyroscope and device-motion readings
 * are pulled, copied into the manager when asked for. The script's mutex is taken before a
 * manager's own mutex, so code holding m_Mutex must not reach for the script.
 */
#include "Platform/Motion/CMMotionManager.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <vector>

#include "Platform/Foundation/NSOperationQueue.h"

namespace
{
// SDL reports the reaction to gravity in metres a second squared (+9.8 up at rest); the
// platform reports gravity itself in g.
const double kMetresPerSecondSquaredToG = -1.0 / SDL_STANDARD_GRAVITY;

// The mutex guards the other fields. The manager pointers are borrowed: the constructor adds one
// and the destructor removes it.
struct Script
{
    std::mutex mutex;
    bool active = false;
    ScriptedMotionSensors sensors;
    CMGyroData gyro;
    CMDeviceMotion motion;
    std::vector<CMMotionManager*> managers;
};

// A local static is built on first use, so a manager created during static initialisation still
// finds it ready.
Script& TheScript()
{
    static Script script;
    return script;
}

// The steady clock doesn't jump when the system time is set, so differences between timestamps
// stay meaningful.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool HasSDLSensor(SDL_SensorType type)
{
    for (int i = 0; i < SDL_NumSensors(); ++i)
    {
        if (SDL_SensorGetDeviceType(i) == type)
            return true;
    }
    return false;
}

// Opens the first SDL sensor of the type; null when there is none.
SDL_Sensor* OpenSDLSensor(SDL_SensorType type)
{
    for (int i = 0; i < SDL_NumSensors(); ++i)
    {
        if (SDL_SensorGetDeviceType(i) == type)
            return SDL_SensorOpen(i);
    }
    return nullptr;
}

// Opens and closes the sensor for each reading. False means no such sensor or a failed read.
bool ReadSDLSensor(SDL_SensorType type, float (&values)[3])
{
    SDL_Sensor* sensor = OpenSDLSensor(type);
    if (sensor == nullptr)
        return false;
    SDL_SensorUpdate();
    const bool read = SDL_SensorGetData(sensor, values, 3) == 0;
    SDL_SensorClose(sensor);
    return read;
}
} // namespace

void ScriptMotionSensors(const ScriptedMotionSensors& sensors)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.active = true;
    script.sensors = sensors;
}

// The manager list stays, since the managers still exist and must go on receiving later scripts.
void ClearScriptedMotionSensors()
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.active = false;
    script.sensors = ScriptedMotionSensors();
    script.gyro = CMGyroData();
    script.motion = CMDeviceMotion();
}

// Every manager gets the same timestamp. Holding the script's lock through the loop keeps a
// manager from leaving the list while it is being called.
void ScriptAccelerometerSample(double x, double y, double z)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    const CMAccelerometerData data{{x, y, z}, Now()};
    for (CMMotionManager* manager : script.managers)
        manager->DeliverAccelerometerSample(data);
}

// Nothing is pushed: a manager picks this up at its next gyroData call, with the caller's
// timestamp kept as given.
void ScriptGyroData(const CMGyroData& data)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.gyro = data;
}

void ScriptDeviceMotion(const CMDeviceMotion& motion)
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.motion = motion;
}

CMMotionManager::CMMotionManager()
{
    m_SDLSensors = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.managers.push_back(this);
}

CMMotionManager::~CMMotionManager()
{
    // Stopping joins the sampler thread, which uses this object's members, so it has to come
    // before they are destroyed.
    stopGyroUpdates();
    stopDeviceMotionUpdates();
    stopAccelerometerUpdates();
    {
        Script& script = TheScript();
        std::lock_guard<std::mutex> lock(script.mutex);
        std::erase(script.managers, this);
    }
    // SDL counts subsystem initialisations, so only a successful one is balanced by a quit.
    if (m_SDLSensors)
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

bool CMMotionManager::isAccelerometerAvailable() const
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    // An active script decides alone: a sensor it leaves out is unavailable even if SDL has one.
    if (script.active)
        return script.sensors.accelerometer;
    return m_SDLSensors && HasSDLSensor(SDL_SENSOR_ACCEL);
}

bool CMMotionManager::isGyroAvailable() const
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    if (script.active)
        return script.sensors.gyro;
    return m_SDLSensors && HasSDLSensor(SDL_SENSOR_GYRO);
}

bool CMMotionManager::isDeviceMotionAvailable() const
{
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    return script.active && script.sensors.deviceMotion;
}

void CMMotionManager::startAccelerometerUpdatesToQueue(NSOperationQueue* queue, AccelerometerHandler handler)
{
    // Returning before the stop leaves updates that are already running untouched.
    if (queue == nullptr || !isAccelerometerAvailable())
        return;
    // Assigning to a std::thread that is still joinable ends the program, so the old sampler is
    // joined first.
    stopAccelerometerUpdates();
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue = queue;
        m_Handler = std::move(handler);
        m_StopSampling = false;
    }
    {
        Script& script = TheScript();
        std::lock_guard<std::mutex> lock(script.mutex);
        scripted = script.active;
    }
    // The thread starts last, once the stop flag is cleared; otherwise it could see the old flag
    // and exit at once.
    if (!scripted)
        m_Sampler = std::thread([this] { SampleSDLAccelerometer(); });
}

void CMMotionManager::stopAccelerometerUpdates()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StopSampling = true;
        m_Queue = nullptr;
        m_Handler = nullptr;
    }
    // Joined with m_Mutex released, because the sampler needs that mutex to see the flag. The wait
    // can last about one update interval.
    if (m_Sampler.joinable())
        m_Sampler.join();
}

bool CMMotionManager::isAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue != nullptr;
}

void CMMotionManager::DeliverAccelerometerSample(const CMAccelerometerData& data)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Queue == nullptr)
        return;
    // The operation owns copies of the handler and the sample, so stopping the updates can't pull
    // them away. The pointer the handler gets is valid only during its call.
    AccelerometerHandler handler = m_Handler;
    m_Queue->addOperation([handler, data] { handler(&data, nullptr); });
}

void CMMotionManager::SampleSDLAccelerometer()
{
    SDL_Sensor* sensor = OpenSDLSensor(SDL_SENSOR_ACCEL);
    if (sensor == nullptr)
        return;
    for (;;)
    {
        double interval = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_StopSampling)
                break;
            // An interval of 0 becomes 1 ms, so the loop can't spin.
            interval = std::max(m_AccelerometerInterval, 0.001);
        }
        // Sleeping outside the lock lets a stop or a scripted sample through meanwhile.
        std::this_thread::sleep_for(std::chrono::duration<double>(interval));
        float values[3] = {};
        SDL_SensorUpdate();
        if (SDL_SensorGetData(sensor, values, 3) != 0)
            continue;
        // Lying face up at rest, SDL's z of about +9.80665 becomes -1 g.
        DeliverAccelerometerSample({{values[0] * kMetresPerSecondSquaredToG, values[1] * kMetresPerSecondSquaredToG,
                                     values[2] * kMetresPerSecondSquaredToG},
                                    Now()});
    }
    SDL_SensorClose(sensor);
}

// The pointer refers to a member that the next call overwrites. If SDL's read fails, the previous
// reading and its timestamp are returned.
const CMGyroData* CMMotionManager::gyroData()
{
    if (!m_GyroActive)
        return nullptr;
    Script& script = TheScript();
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        if (script.active)
        {
            m_GyroData = script.gyro;
            return &m_GyroData;
        }
    }
    float values[3] = {};
    if (ReadSDLSensor(SDL_SENSOR_GYRO, values))
        m_GyroData = {{values[0], values[1], values[2]}, Now()};
    return &m_GyroData;
}

const CMDeviceMotion* CMMotionManager::deviceMotion()
{
    if (!m_DeviceMotionActive)
        return nullptr;
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.mutex);
    // No SDL fallback here: the reading is whatever the script holds, copied under its lock.
    m_DeviceMotion = script.motion;
    return &m_DeviceMotion;
}

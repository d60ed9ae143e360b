/*
 * Drives the motion and location shell code with scripted sensor data and checks what the engine
 * side then reads. Accelerometer samples travel through a queue into a per-frame list, gyroscope
 * state is pulled by an explicit update call, and location and heading events go straight to the
 * delegate. The content orientation, set on the view, turns the x and y axes on the way in, while
 * z passes unchanged. Sensor and engine state is shared between tests, so the fixture resets it
 * around each one, and frequency or gyroscope settings have to be in place before the sensors
 * start.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <cmath>

#include "Classes/Input/LocationService.h"
#include "Classes/Input/MotionSensors.h"
#include "Platform/Motion/CMMotionManager.h"
#include "Runtime/Player/iOS/SensorInput.h"

namespace
{
// A launched shell whose motion manager sees scripted sensors.
class MotionTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // All three sensors are available by default; a test that wants fewer scripts them again
        // before it starts the sensors.
        ScriptMotionSensors({true, true, true});
        ResetSensorInput();
        ResetLocationService();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // Stopping can still push pending samples into the engine, so the engine's sensor input is
        // reset after it.
        ZolvaStopMotionSensors();
        ClearScriptedMotionSensors();
        ResetSensorInput();
    }
    // Tests that turn the content call LaunchAndStart first, as this goes through the controller's
    // view.
    void SetContentOrientation(int orientation) { controller->zolvaView()->willRotateToOrientation(orientation, 0); }
    // Delivers one scripted sample and answers what the engine queued for the coming frame.
    static std::vector<AccelerationSample> SampleThroughTheQueue(double x, double y, double z)
    {
        ScriptAccelerometerSample(x, y, z);
        // Stopping runs the queue's pending samples before it goes.
        ZolvaStopMotionSensors();
        // Moves the queued samples into the frame's list, which is what the getter reads. The
        // sensors are stopped on return, so a caller that loops must start them again for each
        // sample.
        FreezeAccelerationSamples();
        return GetFrameAccelerationSamples();
    }
};

TEST_F(MotionTest, TheAccelerometerIntervalFollowsTheFrequencyAndZeroLeavesItOff)
{
    struct Row
    {
        int frequency;
        bool active;
        double interval;
    };
    // The quotients are float divisions widened to double, because the comparison is exact and 1.0
    // / 60.0 would differ in the low digits. Zero and negative frequencies both leave the
    // accelerometer off, with the interval reading 0.01.
    const Row rows[] = {{60, true, 1.0f / 60.0f}, {30, true, 1.0f / 30.0f}, {1, true, 1.0}, {0, false, 0.01}, {-5, false, 0.01}};
    for (const Row& row : rows)
    {
        engine.SetAccelerometerFrequency(row.frequency);
        ZolvaStartMotionSensors();
        ASSERT_NE(nullptr, ZolvaMotionManager());
        EXPECT_EQ(row.active, ZolvaMotionManager()->isAccelerometerActive()) << row.frequency << " Hz";
        EXPECT_EQ(row.interval, ZolvaMotionManager()->accelerometerUpdateInterval()) << row.frequency << " Hz";
        ZolvaStopMotionSensors();
        EXPECT_EQ(nullptr, ZolvaMotionManager());
    }
}

TEST_F(MotionTest, NoAccelerometerMeansNoUpdates)
{
    ScriptMotionSensors({false, false, false});
    ZolvaStartMotionSensors();
    EXPECT_FALSE(ZolvaMotionManager()->isAccelerometerActive());
    EXPECT_TRUE(SampleThroughTheQueue(1, 2, 3).empty());
}

TEST_F(MotionTest, ASecondStartLeavesTheAccelerometerAlone)
{
    ZolvaStartMotionSensors();
    CMMotionManager* first = ZolvaMotionManager();
    // Changed while a manager exists, so the new rate must not show: the interval stays at 1/60
    // and does not become 1/10.
    engine.SetAccelerometerFrequency(10);
    ZolvaStartMotionSensors();
    EXPECT_EQ(first, ZolvaMotionManager());
    EXPECT_EQ(1.0f / 60.0f, ZolvaMotionManager()->accelerometerUpdateInterval());
    ZolvaMotionManager()->stopAccelerometerUpdates();
    ZolvaStartMotionSensors();
    EXPECT_FALSE(ZolvaMotionManager()->isAccelerometerActive()) << "only a new manager starts it";
}

TEST_F(MotionTest, SamplesReachTheEngineCorrectedForTheContentOrientation)
{
    LaunchAndStart();
    struct Row
    {
        int orientation;
        float x, y;
    };
    // With (1, 0.25) as input, orientation 2 negates both axes, 3 gives (-y, x) = (-0.25, 1) and 4
    // gives (y, -x) = (0.25, -1). Orientation 0 is treated like 1. The inputs are exact in binary,
    // so plain equality holds.
    const Row rows[] = {{1, 1, 0.25f}, {2, -1, -0.25f}, {3, -0.25f, 1}, {4, 0.25f, -1}, {0, 1, 0.25f}};
    for (const Row& row : rows)
    {
        SetContentOrientation(row.orientation);
        ZolvaStartMotionSensors();
        const std::vector<AccelerationSample> samples = SampleThroughTheQueue(1, 0.25, 0.5);
        ASSERT_EQ(1u, samples.size()) << "orientation " << row.orientation;
        EXPECT_EQ(row.x, samples[0].acceleration.x) << "orientation " << row.orientation;
        EXPECT_EQ(row.y, samples[0].acceleration.y) << "orientation " << row.orientation;
        EXPECT_EQ(0.5f, samples[0].acceleration.z) << "orientation " << row.orientation;
        EXPECT_GT(samples[0].timestamp, 0);
        EXPECT_EQ(0.5f, GetLastAcceleration().z);
    }
    // The next frame has no sample of its own.
    FreezeAccelerationSamples();
    EXPECT_TRUE(GetFrameAccelerationSamples().empty());
}

TEST_F(MotionTest, GyroscopeValuesAreNeutralUnlessEnabled)
{
    // The scripted values are far from neutral, so any that leaked through would fail the checks
    // below.
    CMDeviceMotion motion;
    motion.attitudeQuaternion = {0, 0, 0.70710677, 0.70710677};
    motion.gravity = {0, -1, 0};
    ScriptDeviceMotion(motion);
    ScriptGyroData({{1, 2, 3}, 1});

    ZolvaUpdateMotionSensors();
    EXPECT_EQ(Quaternionf::identity(), GetGyroState().attitude) << "without a manager";
    EXPECT_EQ(0, GetGyroState().rotationRate.x);

    ZolvaStartMotionSensors();
    ZolvaUpdateMotionSensors();
    EXPECT_FALSE(ZolvaMotionManager()->isGyroActive()) << "gyroscopeEnabled is clear";
    EXPECT_EQ(Quaternionf::identity(), GetGyroState().attitude);
    EXPECT_EQ(0, GetGyroState().gravity.y);
    EXPECT_EQ(0, GetGyroState().rotationRate.y);
}

TEST_F(MotionTest, TheAttitudeAndRatesTurnWithTheContentOrientation)
{
    LaunchAndStart();
    // Has to be set before the start, since starting with it clear leaves the gyroscope inactive.
    gyroscopeEnabled = true;
    const float s = 0.70710677f;
    CMDeviceMotion motion;
    motion.attitudeQuaternion = {0, 0, s, s};
    // Differs from the gyro data's (1, 2, 3) so the two sources can be told apart: this one feeds
    // rotationRateUnbiased, the other rotationRate.
    motion.rotationRate = {4, 5, 6};
    motion.gravity = {0, -1, 0};
    motion.userAcceleration = {0.5, 0, 0};
    ScriptDeviceMotion(motion);
    ScriptGyroData({{1, 2, 3}, 1});
    ZolvaStartMotionSensors();
    ASSERT_TRUE(ZolvaMotionManager()->isDeviceMotionActive());

    struct Row
    {
        int orientation;
        Quaternionf attitude;
        float rateX, rateY, gravityX, gravityY;
    };
    // The attitude is multiplied by a turn about z. For orientation 3 that turn is (0, 0, s, -s),
    // so z = s*s - s*s = 0 and w = -s*s - s*s = -1. Signs matter, as components are compared
    // although q and -q are the same rotation.
    const Row rows[] = {
        {1, Quaternionf(0, 0, s, s), 1, 2, 0, -1},
        {2, Quaternionf(0, 0, s, -s), -1, -2, 0, 1},
        {3, Quaternionf(0, 0, 0, -1), -2, 1, 1, 0},
        {4, Quaternionf(0, 0, -1, 0), 2, -1, -1, 0},
    };
    for (const Row& row : rows)
    {
        SetContentOrientation(row.orientation);
        ZolvaUpdateMotionSensors();
        const GyroState& state = GetGyroState();
        // The products of s round, hence a tolerance here where the other values are compared
        // exactly.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(row.attitude[i], state.attitude[i], 1e-6f) << "orientation " << row.orientation << " component " << i;
        EXPECT_EQ(row.rateX, state.rotationRate.x) << "orientation " << row.orientation;
        EXPECT_EQ(row.rateY, state.rotationRate.y) << "orientation " << row.orientation;
        EXPECT_EQ(3, state.rotationRate.z);
        // Negating a zero component gives -0, which still compares equal to 0.
        EXPECT_EQ(row.gravityX, state.gravity.x) << "orientation " << row.orientation;
        EXPECT_EQ(row.gravityY, state.gravity.y) << "orientation " << row.orientation;
        EXPECT_EQ(6, state.rotationRateUnbiased.z);
    }
    EXPECT_EQ(0, GetGyroState().userAcceleration.x);
    EXPECT_EQ(-0.5f, GetGyroState().userAcceleration.y) << "orientation 4 turns (0.5, 0) to (0, -0.5)";
}

TEST_F(MotionTest, ALocationUpdateRecordsTheLastFix)
{
    CLLocationManager manager;
    manager.delegate = &ZolvaLocationServiceDelegate();
    EXPECT_EQ(kLocationServiceStopped, ZolvaLocationStatus());
    // Two fixes arrive in one delivery and the later one must win.
    manager.DeliverLocations({{1, 2, 3, 4, 5, 6}, {52.5, 13.25, 34, 65, 10, 1.7e9}});
    EXPECT_EQ(kLocationServiceRunning, ZolvaLocationStatus());
    // Location and heading keep separate statuses; a fix moves only the first.
    EXPECT_EQ(kLocationServiceStopped, ZolvaHeadingStatus());
    const LocationData& last = GetLastLocation();
    EXPECT_EQ(52.5f, last.latitude);
    EXPECT_EQ(13.25f, last.longitude);
    EXPECT_EQ(34.0f, last.altitude);
    EXPECT_EQ(65.0, last.horizontalAccuracy);
    EXPECT_EQ(10.0, last.verticalAccuracy);
    EXPECT_EQ(1.7e9, last.timestamp);
    EXPECT_EQ(1000.0f, ZolvaLocationDesiredAccuracy());
    EXPECT_EQ(500.0f, ZolvaLocationDistanceFilter());
    EXPECT_FALSE(ZolvaLocationServiceDelegate().locationManagerShouldDisplayHeadingCalibration(manager));
}

TEST_F(MotionTest, AHeadingTurnsWithTheContentOrientation)
{
    LaunchAndStart();
    CLLocationManager manager;
    manager.delegate = &ZolvaLocationServiceDelegate();
    struct Row
    {
        int orientation;
        float magnetic, trueHeading, x, y;
    };
    // Headings gain 180, 90 or 270 degrees for orientations 2, 3 and 4 and wrap at 360: 350 + 90 =
    // 440 becomes 80. The raw x and y turn as acceleration does, so (1, 2) becomes (-2, 1) for
    // orientation 3.
    const Row rows[] = {{1, 10, 350, 1, 2}, {2, 190, 170, -1, -2}, {3, 100, 80, -2, 1}, {4, 280, 260, 2, -1}};
    for (const Row& row : rows)
    {
        SetContentOrientation(row.orientation);
        manager.DeliverHeading({10, 350, 1, 2, 3, 99});
        const HeadingData& heading = GetLastHeading();
        EXPECT_EQ(row.magnetic, heading.magneticHeading) << "orientation " << row.orientation;
        EXPECT_EQ(row.trueHeading, heading.trueHeading) << "orientation " << row.orientation;
        EXPECT_EQ(row.x, heading.raw.x) << "orientation " << row.orientation;
        EXPECT_EQ(row.y, heading.raw.y) << "orientation " << row.orientation;
        EXPECT_EQ(3, heading.raw.z);
        EXPECT_EQ(99, heading.timestamp);
    }
    EXPECT_EQ(kLocationServiceRunning, ZolvaHeadingStatus());
}

TEST_F(MotionTest, AFailureSetsBothStatuses)
{
    CLLocationManager manager;
    manager.delegate = &ZolvaLocationServiceDelegate();
    // Gets location running first, so the failure has to replace a running status as well as the
    // heading's stopped one.
    manager.DeliverLocations({{1, 2, 3, 4, 5, 6}});
    manager.Fail({1, "denied"});
    EXPECT_EQ(kLocationServiceFailed, ZolvaLocationStatus());
    EXPECT_EQ(kLocationServiceFailed, ZolvaHeadingStatus());
}
} // namespace

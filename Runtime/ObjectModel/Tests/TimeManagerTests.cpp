/*
 * Drives TimeManager with a fake clock, so that each frame's real time is chosen by the test. The
 * fixture sets the clock, creates a manager and moves frames on by changing s_Now and calling
 * Update. Tests cover the opening frames after a reset, stalls, scaling, fixed steps and level
 * loads, and then the repair of stored settings, which go through Transfer, CheckConsistency and
 * AwakeAfterLoad in that order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Tests/FakeClock.h"

namespace
{
// Feeds stored settings to the transfer and notes every field it is asked for.
struct FieldReader
{
    struct Field
    {
        std::string name;
        int metaFlags;
    };
    std::vector<Field> fields;
    std::vector<float> values;

    void Transfer(float& value, const char* name, int metaFlags)
    {
        // The count of fields seen so far is the index of this one, so the value is read before
        // the field is recorded. values needs an entry for each field requested, in transfer
        // order.
        value = values[fields.size()];
        fields.push_back(Field{name, metaFlags});
    }
};

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the manager is created, because real time since start-up counts from the
        // reading taken then.
        s_Now = 100.0;
        TimeManager::SetRealtimeClock(&FakeClock);
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Time);
    }
    void TearDown() override
    {
        // The manager goes first, while the clock it was given is still installed.
        DestroySingleObject(m_Time);
        TimeManager::SetRealtimeClock(nullptr);
    }

    void UpdateAt(double now)
    {
        s_Now = now;
        m_Time->Update();
    }
    // Reset, then the zero-step and nominal-step frames, leaving real time in charge.
    void StartRunning()
    {
        m_Time->ResetTime(true);
        UpdateAt(s_Now + 0.1);
        UpdateAt(s_Now + 0.1);
    }

    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(TimeManagerTest, ResetThenFirstFrameHoldsThenNominalStepThenRealTime)
{
    m_Time->ResetTime(true);
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(50.0f, m_Time->GetInvDeltaTime());

    // The first frame after a reset holds the time at 0; the second moves by the nominal 0.02 s
    // although 0.1 s of real time passed. From the third on real time counts, giving 0.02 + 0.1 =
    // 0.12.
    UpdateAt(100.1);
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    EXPECT_EQ(1, m_Time->GetFrameCount());

    UpdateAt(100.2);
    EXPECT_FLOAT_EQ(0.02f, float(m_Time->GetCurTime()));
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_FLOAT_EQ(50.0f, m_Time->GetInvDeltaTime());

    UpdateAt(100.3);
    EXPECT_NEAR(0.02 + 0.1, m_Time->GetCurTime(), 1e-7);
    EXPECT_NEAR(0.1, m_Time->GetDeltaTime(), 1e-6);
    // The nominal step did not weigh in the smoothed delta.
    EXPECT_NEAR(0.1, m_Time->GetSmoothDeltaTime(), 1e-6);
    // Real time is not held back by the opening frames: 100.3 - 100.0 = 0.3.
    EXPECT_NEAR(0.3, m_Time->GetRealtimeSinceStartupAtUpdate(), 1e-9);
    EXPECT_NEAR(0.1, m_Time->GetRealDeltaTime(), 1e-9);
    EXPECT_EQ(3, m_Time->GetFrameCount());
    EXPECT_EQ(3, m_Time->GetRenderFrameCount());

    m_Time->ResetTime(false);
    EXPECT_EQ(0.0f, m_Time->GetDeltaTime());
    EXPECT_EQ(0, m_Time->GetFrameCount());
}

TEST_F(TimeManagerTest, AStallAdvancesByTheMaximumTimestepTimesTheScale)
{
    for (float scale : {1.0f, 0.5f, 2.0f})
    {
        StartRunning();
        m_Time->SetTimeScale(scale);
        // Read after the opening frames, so the scale left by the previous round does not matter.
        double before = m_Time->GetCurTime();
        UpdateAt(s_Now + 2.0);
        // The 2 s are cut to the maximum step before scaling, so scale 2 advances by about 0.667
        // s. The comparison can be exact because multiplying a float by 0.5, 1 or 2 does not
        // round.
        EXPECT_EQ(before + 0.33333334f * scale, m_Time->GetCurTime()) << scale;
        // The excess is dropped: the next frame advances by real time since this one only.
        UpdateAt(s_Now + 0.05);
        EXPECT_NEAR(0.05 * scale, m_Time->GetDeltaTime(), 1e-5) << scale;
    }
    m_Time->SetTimeScale(1.0f);
}

TEST_F(TimeManagerTest, TimeScaleZeroFreezesTheClock)
{
    m_Time->ResetTime(true);
    m_Time->SetTimeScale(0.0f);
    // Four frames reach past the held and the nominal frame into those led by real time.
    for (int frame = 0; frame < 4; ++frame)
    {
        UpdateAt(s_Now + 0.1);
        EXPECT_EQ(0.0, m_Time->GetCurTime()) << frame;
    }
    EXPECT_EQ(0.0f, m_Time->GetDeltaTime());
    // With a zero delta the inverse is given as 1 instead of a division by zero.
    EXPECT_EQ(1.0f, m_Time->GetInvDeltaTime());
    m_Time->SetTimeScale(1.0f);
}

TEST_F(TimeManagerTest, RealTimeDoesNotDriftOverManyFrames)
{
    StartRunning();
    // Game time stands at 0.02 once running, so its zero point lies that much before the current
    // clock reading.
    const double zero = s_Now - double(0.02f);
    const double steps[] = {1.0 / 60.0, 1.0 / 30.0, 0.0123, 1.0 / 59.0};
    for (int frame = 0; frame < 1000; ++frame)
        UpdateAt(s_Now + steps[frame % 4]);
    // Exact equality after 1000 uneven frames: summing rounded deltas would drift away from this
    // single subtraction.
    EXPECT_EQ(s_Now - zero, m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameTime)
{
    m_Time->ResetTime(true);
    m_Time->SetCaptureFramerate(20);
    UpdateAt(s_Now + 1.0); // capture mode: exactly 1/20 s whatever the clock
    ASSERT_FLOAT_EQ(0.05f, float(m_Time->GetCurTime()));

    std::vector<float> stepTimes;
    // While stepping, the current time and delta are those of the fixed step. Steps fall at 0,
    // 0.02 and 0.04; 0.06 would pass the frame time 0.05, so the call returns false and the
    // frame's own time is back.
    while (m_Time->StepFixedTime())
    {
        EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
        EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
        EXPECT_FLOAT_EQ(50.0f, m_Time->GetInvDeltaTime());
        stepTimes.push_back(float(m_Time->GetCurTime()));
        ASSERT_LT(stepTimes.size(), 10u);
    }
    ASSERT_EQ(3u, stepTimes.size());
    EXPECT_FLOAT_EQ(0.0f, stepTimes[0]);
    EXPECT_FLOAT_EQ(0.02f, stepTimes[1]);
    EXPECT_FLOAT_EQ(0.04f, stepTimes[2]);
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FLOAT_EQ(0.05f, float(m_Time->GetCurTime()));

    UpdateAt(s_Now + 1.0);
    int steps = 0;
    while (m_Time->StepFixedTime())
        ++steps;
    EXPECT_EQ(3, steps) << "0.06, 0.08 and 0.10 are at or behind the frame time 0.10";
}

TEST_F(TimeManagerTest, LevelLoadRestartsTimeSinceLevelLoad)
{
    StartRunning();
    UpdateAt(s_Now + 0.5);
    const double atLoad = m_Time->GetCurTime();
    m_Time->DidFinishLoadingLevel();
    EXPECT_EQ(0.0, m_Time->GetTimeSinceLevelLoad());
    // The load makes the next two frames behave as after a reset, one held and one nominal, so the
    // 3 s of real time do not count. The game time itself is not set back.
    UpdateAt(s_Now + 3.0);
    EXPECT_EQ(atLoad, m_Time->GetCurTime());
    UpdateAt(s_Now + 3.0);
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_NEAR(0.02, m_Time->GetTimeSinceLevelLoad(), 1e-7);
}

TEST_F(TimeManagerTest, StoredSettingsAreTransferredAndRepaired)
{
    struct Case
    {
        float fixedStep, maximumStep, timeScale;
        float expectedFixedStep, expectedMaximumStep;
    };
    // The fixed step is kept within 0.0001 to 10, and the maximum is raised to it when smaller: a
    // step of 20 becomes 10 and lifts the maximum from 0.5 to 10.
    const Case cases[] = {{0.0f, 0.33333334f, 1.0f, 0.0001f, 0.33333334f},
                          {20.0f, 0.5f, 1.0f, 10.0f, 10.0f},
                          {0.05f, 0.01f, 0.5f, 0.05f, 0.05f},
                          {0.02f, 0.1f, 2.0f, 0.02f, 0.1f}};
    for (const Case& row : cases)
    {
        FieldReader reader;
        reader.values = {row.fixedStep, row.maximumStep, row.timeScale};
        m_Time->Transfer(reader);
        ASSERT_EQ(3u, reader.fields.size());
        EXPECT_EQ("Fixed Timestep", reader.fields[0].name);
        EXPECT_EQ("Maximum Allowed Timestep", reader.fields[1].name);
        EXPECT_EQ("m_TimeScale", reader.fields[2].name);
        for (const FieldReader::Field& field : reader.fields)
            EXPECT_EQ(0x800, field.metaFlags);

        m_Time->CheckConsistency();
        m_Time->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_FLOAT_EQ(row.expectedFixedStep, m_Time->GetFixedDeltaTime()) << row.fixedStep;
        EXPECT_FLOAT_EQ(row.expectedMaximumStep, m_Time->GetMaximumTimestep()) << row.fixedStep;
        EXPECT_EQ(row.timeScale, m_Time->GetTimeScale());
    }
}

TEST_F(TimeManagerTest, NonFiniteOrHugeStoredSettingsAreRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float fixedStep, maximumStep, timeScale;
        float expectedFixedStep, expectedMaximumStep, expectedTimeScale;
    };
    // Non-finite values fall back to the defaults 0.02, 0.33333334 and 1, while finite scales are
    // clamped to 0 to 100. NaN needs its own handling, as comparisons with it are false and a
    // plain clamp can let it through.
    const Case cases[] = {{nan, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f},
                          {inf, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f},
                          {-inf, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f},
                          {0.05f, nan, 1.0f, 0.05f, 0.33333334f, 1.0f},
                          {0.05f, inf, 1.0f, 0.05f, 0.33333334f, 1.0f},
                          {0.02f, 0.5f, nan, 0.02f, 0.5f, 1.0f},
                          {0.02f, 0.5f, -inf, 0.02f, 0.5f, 1.0f},
                          // Finite but out of range: a huge scale would outrun the fixed clock too.
                          {0.02f, 0.5f, 1e30f, 0.02f, 0.5f, 100.0f},
                          {0.02f, 0.5f, -1.0f, 0.02f, 0.5f, 0.0f}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.fixedStep << " " << row.maximumStep << " " << row.timeScale);
        FieldReader reader;
        reader.values = {row.fixedStep, row.maximumStep, row.timeScale};
        m_Time->Transfer(reader);
        m_Time->CheckConsistency();
        m_Time->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_FLOAT_EQ(row.expectedFixedStep, m_Time->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(row.expectedMaximumStep, m_Time->GetMaximumTimestep());
        EXPECT_EQ(row.expectedTimeScale, m_Time->GetTimeScale());

        // The fixed-step loop of a frame ends: 0.1 s of frame time holds at most a few steps.
        StartRunning();
        UpdateAt(s_Now + 0.1);
        int steps = 0;
        // The bound ends the loop if the steps never catch up. It leaves room for the clamped
        // scale: 0.1 s at scale 100 is 10 s of game time, about 500 steps of 0.02 s.
        while (m_Time->StepFixedTime() && steps < 1000)
            ++steps;
        EXPECT_LT(steps, 1000);
    }
}

TEST_F(TimeManagerTest, ConstructionDefaults)
{
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetFixedDeltaTime());
    EXPECT_EQ(0.33333334f, m_Time->GetMaximumTimestep());
    EXPECT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0, m_Time->GetCaptureFramerate());
    EXPECT_EQ(-1, m_Time->GetTargetFrameRate());
    EXPECT_STREQ("TimeManager", m_Time->GetName());
    // Real time since start-up follows the clock without an Update: 101.5 - 100.0 = 1.5.
    s_Now = 101.5;
    EXPECT_DOUBLE_EQ(1.5, m_Time->GetRealtimeSinceStartup());
}

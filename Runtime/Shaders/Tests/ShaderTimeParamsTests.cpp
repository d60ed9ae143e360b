/*
 * Runs SetupGlobalShaderTimeParams and reads the resulting built-in vectors back from the device
 * by name. Tests that need a clock install a TimeManager first and remove it in TearDown; the
 * others check the values used without one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Shaders/ShaderTimeParams.h"
#include "Runtime/Shaders/Tests/SheetTestSupport.h"

namespace
{
class ShaderTimeParamsTest : public SheetTest
{
protected:
    void TearDown() override
    {
        if (m_Time != nullptr)
        {
            // The slot is cleared before the object is destroyed, so nothing can fetch a dead
            // manager through it.
            SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
            DestroySingleObject(m_Time);
        }
        SheetTest::TearDown();
    }

    // A time manager that has advanced once by exactly one second.
    void StartClockWithOneSecondFrames()
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Time);
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        m_Time->ResetTime(true);
        // A capture rate of 1 makes Update advance by 1/1 second whatever the real clock says,
        // which allows the exact comparison below.
        m_Time->SetCaptureFramerate(1);
        m_Time->Update();
        ASSERT_EQ(1.0f, m_Time->GetDeltaTime());
    }

    Vector4f Builtin(const char* name)
    {
        int position = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, position)) << name;
        // An unknown name records a failure and yields zeros, and -1 is never used as an index.
        return position >= 0 ? DeviceValues().vectors[position] : Vector4f(0, 0, 0, 0);
    }

    TimeManager* m_Time = nullptr;
};

void ExpectNear(const Vector4f& expected, const Vector4f& actual, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i << " of " << ToString(actual);
}
}

TEST_F(ShaderTimeParamsTest, TimeTenWithOneSecondFrames)
{
    StartClockWithOneSecondFrames();
    SetupGlobalShaderTimeParams(10.0f);

    // The components are t/20, t, 2t and 3t.
    EXPECT_EQ(Vector4f(0.5f, 10, 20, 30), Builtin("_Time"));
    // The angles are t/8, t/4, t/2 and t.
    ExpectNear(Vector4f(std::sin(1.25f), std::sin(2.5f), std::sin(5.0f), std::sin(10.0f)), Builtin("_SinTime"), 1e-6f);
    ExpectNear(Vector4f(std::cos(1.25f), std::cos(2.5f), std::cos(5.0f), std::cos(10.0f)), Builtin("_CosTime"), 1e-6f);
    // 10 - 3 pi, 20 - 6 pi, 30 - 9 pi, 40 - 12 pi.
    ExpectNear(Vector4f(0.5752220f, 1.1504440f, 1.7256661f, 2.3008881f), Builtin("_PiTime"), 2e-5f);

    const Vector4f delta = Builtin("zolva_DeltaTime");
    // The one-second frame is capped at 0.2, and the next component is its reciprocal, 5.
    EXPECT_FLOAT_EQ(0.2f, delta.x);
    EXPECT_FLOAT_EQ(5.0f, delta.y);
    const float smooth = std::min(std::max(m_Time->GetSmoothDeltaTime(), 0.005f), 0.2f);
    EXPECT_FLOAT_EQ(smooth, delta.z);
    EXPECT_FLOAT_EQ(1.0f / smooth, delta.w);
}

TEST_F(ShaderTimeParamsTest, NegativeTimeReadsTheTimeManager)
{
    StartClockWithOneSecondFrames();
    // A negative argument means "ask the manager", which stands at 1 second, so t/20 is 0.05.
    SetupGlobalShaderTimeParams(-1.0f);
    EXPECT_EQ(Vector4f(0.05f, 1, 2, 3), Builtin("_Time"));
}

TEST_F(ShaderTimeParamsTest, WithoutATimeManagerTheDeltasTakeTheirMinimum)
{
    SetupGlobalShaderTimeParams(-1.0f);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin("_Time"));
    // Without a manager the delta is 0 and is raised to 0.005, which keeps the reciprocal finite
    // at 200.
    ExpectNear(Vector4f(0.005f, 200, 0.005f, 200), Builtin("zolva_DeltaTime"), 1e-3f);
}

TEST_F(ShaderTimeParamsTest, GammaSpaceConstantsBeforePlayerSettingsExist)
{
    SetupGlobalShaderTimeParams(0.0f);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Builtin("zolva_ColorSpaceGrey"));
    EXPECT_EQ(Vector4f(2, 2, 2, 2), Builtin("zolva_ColorSpaceDouble"));
    EXPECT_EQ(Vector4f(0.22f, 0.707f, 0.071f, 0.0f), Builtin("zolva_ColorSpaceLuminance"));
    EXPECT_EQ(Vector4f(0.5793732f, 0.021774162f, 97.00587f, 0.6002479f), Builtin("zolva_LightGammaCorrectionConsts"));
    // The last component is one minus the reflectance, about 0.779.
    EXPECT_EQ(Vector4f(0.22092226f, 0.22092226f, 0.22092226f, 1.0f - 0.22092226f), Builtin("zolva_ColorSpaceDielectricSpec"));
}

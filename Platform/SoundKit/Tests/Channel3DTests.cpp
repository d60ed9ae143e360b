/*
 * Plays a looping constant-level wav as a 3D sound and checks the captured output and the play
 * position. Since the source never varies, a rendered sample divided by its level is the gain that
 * distance and pan gave that side. The tests set channel attributes, render through RenderLast,
 * then compare the newest stereo frame or how far getPosition moved. The rolloff callback records
 * its calls and thread in globals, so the test using it clears the count first.
 */
#include <thread>

#include "Platform/SoundKit/Tests/KitTestSupport.h"

using namespace SoundKit;

namespace
{
int g_RolloffCalls = 0;
std::thread::id g_RolloffThread;

// Halves the level at a distance above zero, so its effect shows in the rendered samples as well
// as in the call count.
float CountingRolloff(Channel*, float distance)
{
    ++g_RolloffCalls;
    g_RolloffThread = std::this_thread::get_id();
    return distance > 0.0f ? 0.5f : 1.0f;
}

class Channel3DTest : public CaptureSystemTest
{
protected:
    void SetUp() override
    {
        CaptureSystemTest::SetUp();
        m_Path = testing::TempDir() + "channel3d.wav";
        // 8192 / 32768 is 0.25, the full level that the expected values below are fractions of.
        WriteWav16(m_Path, std::vector<int16_t>(4800, int16_t(8192)), 48000);
        ASSERT_EQ(m_System->createSound(m_Path.c_str(), kMode3D | kModeLoopNormal | kModeCreateSample, nullptr, &m_Sound), kResultOK);
    }

    // The last stereo frame of a fresh render.
    std::pair<float, float> RenderLast()
    {
        EXPECT_EQ(RenderFrames(m_System, 256), kResultOK);
        const std::vector<float>& samples = Captured();
        return {samples[samples.size() - 2], samples[samples.size() - 1]};
    }

    std::string m_Path;
    Sound* m_Sound = nullptr;
};
} // namespace

TEST_F(Channel3DTest, TheRolloffCallbackRunsInUpdateAndTheSettersNeverWhileMixing)
{
    g_RolloffCalls = 0;
    ASSERT_EQ(m_System->set3DRolloffCallback(&CountingRolloff), kResultOK);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, m_Sound, false, &channel), kResultOK);
    const Vector position{0.0f, 0.0f, 2.0f};
    ASSERT_EQ(channel->set3DAttributes(&position, nullptr), kResultOK);
    int afterSetters = g_RolloffCalls;
    EXPECT_GE(afterSetters, 1);
    EXPECT_EQ(g_RolloffThread, std::this_thread::get_id());

    // Mixing must add no call and use the gain already worked out: 0.25 * 0.5 = 0.125 on both
    // sides, as the source is straight ahead. The update that follows adds exactly one call for
    // the one playing channel.
    std::pair<float, float> frame = RenderLast();
    EXPECT_EQ(g_RolloffCalls, afterSetters);
    EXPECT_NEAR(frame.first, 0.125f, 1e-4f);
    EXPECT_NEAR(frame.second, 0.125f, 1e-4f);
    ASSERT_EQ(m_System->update(), kResultOK);
    EXPECT_EQ(g_RolloffCalls, afterSetters + 1);
}

TEST_F(Channel3DTest, PositionPanLevelAndSpreadDecideThePan)
{
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, m_Sound, false, &channel), kResultOK);
    // The listener at the origin faces +z with +y up, so +x is its right.
    const Vector right{5.0f, 0.0f, 0.0f};
    // At distance 5 the source is well inside the minimum of 100, so distance takes nothing off
    // and the levels show the pan alone.
    ASSERT_EQ(channel->set3DMinMaxDistance(100.0f, 1000.0f), kResultOK);
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), kResultOK);
    std::pair<float, float> frame = RenderLast();
    EXPECT_NEAR(frame.first, 0.0f, 1e-4f);
    EXPECT_NEAR(frame.second, 0.25f, 1e-4f);

    // Half a 3D pan level pans half way; a full spread centres the sound.
    ASSERT_EQ(channel->set3DPanLevel(0.5f), kResultOK);
    frame = RenderLast();
    EXPECT_NEAR(frame.first, 0.125f, 1e-4f);
    EXPECT_NEAR(frame.second, 0.25f, 1e-4f);
    ASSERT_EQ(channel->set3DPanLevel(1.0f), kResultOK);
    ASSERT_EQ(channel->set3DSpread(360.0f), kResultOK);
    frame = RenderLast();
    EXPECT_NEAR(frame.first, 0.25f, 1e-4f);
    EXPECT_NEAR(frame.second, 0.25f, 1e-4f);
}

TEST_F(Channel3DTest, AnApproachingSourceIsRaisedInPitch)
{
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, m_Sound, false, &channel), kResultOK);
    const Vector position{0.0f, 0.0f, 10.0f};
    const Vector towards{0.0f, 0.0f, -34.0f};
    ASSERT_EQ(channel->set3DAttributes(&position, &towards), kResultOK);
    unsigned before = 0;
    ASSERT_EQ(channel->getPosition(&before, kTimeUnitPCM), kResultOK);
    RenderLast();
    unsigned after = 0;
    ASSERT_EQ(channel->getPosition(&after, kTimeUnitPCM), kResultOK);
    // 340 / (340 - 34): the voice advances by a ninth more than the frames mixed.
    EXPECT_NEAR(double(after - before), 256.0 * 340.0 / 306.0, 1.0);
    // With Doppler level 0 the velocity stays set but no longer counts, so 256 mixed frames
    // advance the position by exactly 256.
    ASSERT_EQ(channel->set3DDopplerLevel(0.0f), kResultOK);
    ASSERT_EQ(channel->getPosition(&before, kTimeUnitPCM), kResultOK);
    RenderLast();
    ASSERT_EQ(channel->getPosition(&after, kTimeUnitPCM), kResultOK);
    EXPECT_EQ(after - before, 256u);
}

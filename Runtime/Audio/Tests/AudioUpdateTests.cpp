/*
 * Drives a started AudioManager through pausing, device changes, tick flags, module forwarding and
 * listener placement. Time passes only when a test renders frames or calls Update, which makes
 * frame counts and notification counts exact. Kit failures are produced with InjectResult, and the
 * callbacks handed to the engine report through file-level variables that each test sets before
 * relying on them.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/DSPTickState.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

using namespace SoundKit;

TEST_F(AudioManagerTest, ThePausedTotalCountsTheFramesRenderedWhileEitherFlagWasSet)
{
    Start();
    struct Step
    {
        int listener;
        int application;
        unsigned frames;
        bool paused;
    };
    // -1 leaves a flag as it is.
    const Step steps[] = {{-1, -1, 100, false}, {1, -1, 200, true}, {-1, 1, 300, true}, {1, -1, 50, true}, {0, -1, 70, true}, {-1, 0, 400, false}, {0, 0, 10, false}, {-1, 1, 25, true}, {-1, 0, 5, false}};
    // The steps marked paused render 200 + 300 + 50 + 70 + 25 = 645 of the 1160 frames. The 50
    // rendered with both flags set count once, and the 70 still count because the application flag
    // outlasts the listener flag.
    uint64_t expected = 0;
    for (const Step& step : steps)
    {
        if (step.listener >= 0)
            m_Manager->SetPause(step.listener != 0);
        if (step.application >= 0)
            m_Manager->SetApplicationPause(step.application != 0);
        EXPECT_EQ(m_Manager->IsPaused(false), step.paused);
        ASSERT_EQ(RenderFrames(System(), step.frames), kResultOK);
        if (step.paused)
            expected += step.frames;
    }
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), expected);
    EXPECT_FALSE(m_Manager->IsPaused(false));
    // IsPaused(true) answers for the application flag alone: it holds with just that flag set and
    // fails below with just the listener flag set. IsPaused(false) accepts either.
    m_Manager->SetApplicationPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(true));
    m_Manager->SetApplicationPause(false);
    m_Manager->SetPause(true);
    EXPECT_FALSE(m_Manager->IsPaused(true));
}

TEST_F(AudioManagerTest, WithoutAKitPauseOnlyKeepsTheFlags)
{
    // Has to be set before Start, which is where the kit would be brought up.
    m_Manager->m_DisableAudio = true;
    Start();
    m_Manager->SetPause(true);
    m_Manager->SetApplicationPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(true));
    // Update has to get through without a kit while both flags are set, and must add nothing to
    // the paused total.
    m_Manager->Update();
    m_Manager->SetPause(false);
    m_Manager->SetApplicationPause(false);
    EXPECT_FALSE(m_Manager->IsPaused(false));
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 0u);
}

namespace
{
// The invoker is a plain function pointer, so its calls are recorded in globals. These outlive a
// test, hence the reset to 0 before the invoker is installed.
int g_Notified = 0;
bool g_DeviceChanged = false;
void Notified(bool deviceWasChanged)
{
    ++g_Notified;
    g_DeviceChanged = deviceWasChanged;
}
bool g_PlayerPaused = false;
bool PlayerPaused()
{
    return g_PlayerPaused;
}
} // namespace

TEST_F(AudioManagerTest, ADeviceListChangeNotifiesAtTheNextUpdate)
{
    Start();
    g_Notified = 0;
    SetAudioConfigurationChangedInvoker(&Notified);
    SignalDeviceListChanged();
    // Signalling just leaves a mark; the callback waits for Update to pick it up.
    EXPECT_EQ(g_Notified, 0);
    m_Manager->Update();
    EXPECT_EQ(g_Notified, 1);
    EXPECT_TRUE(g_DeviceChanged);

    // The driver switch fails: the kit is reset in the same update and scripts hear of it once.
    SoundKit::System* before = System();
    ConsoleCapture console;
    InjectResult("System::setDriver", kResultOutputInit);
    SignalDeviceListChanged();
    m_Manager->Update();
    EXPECT_NE(console.Text().find(std::string("Default audio device was changed, but the audio system failed to initialize it (") +
                                  ErrorText(kResultOutputInit) + "). Attempting to reset sound system."),
              std::string::npos)
        << console.Text();
    // The reset keeps the same System object, so pointers to it stay good, while the sound manager
    // and the channel group must exist again afterwards.
    EXPECT_EQ(System(), before);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
    EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr);
    // From 1 to 2: the failed switch and the reset that follows share one notification.
    EXPECT_EQ(g_Notified, 2);
    EXPECT_TRUE(g_DeviceChanged);
}

TEST_F(AudioManagerTest, UpdateStampsTheTickStateFlags)
{
    Start();
    SetAudioPlayerPauseQuery(&PlayerPaused);
    DSPTickState& tickState = GetDSPTickState();
    // Cleared first because the tick state is shared and may hold flags from earlier updates. The
    // exact comparisons below also show that the paused bit is dropped again by the second Update,
    // not accumulated.
    tickState.flags.store(0);
    g_PlayerPaused = true;
    m_Manager->Update();
    EXPECT_EQ(tickState.flags.load(), uint32_t(DSPTickState::kFlagUpdated | DSPTickState::kFlagPlayerPaused));
    g_PlayerPaused = false;
    m_Manager->Update();
    EXPECT_EQ(tickState.flags.load(), uint32_t(DSPTickState::kFlagUpdated));
    // Taken out by the test itself, as the fixture's SetUp and TearDown make no such call.
    SetAudioPlayerPauseQuery(nullptr);
}

TEST_F(AudioManagerTest, TheModuleForwardsAndSkipsWhatIsMissing)
{
    // No module loaded: the registry is empty and every caller skips its audio step.
    EXPECT_EQ(GetIAudio(), nullptr);
    // With the kit failed there is no sound manager: Update runs the audio manager's only.
    m_Manager->m_DisableAudio = true;
    Start();
    AudioModule module;
    module.Update();
    module.SetPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(false));
    module.SetPause(false);

    // Applying the settings with audio enabled again brings up the sound manager, so the next
    // module.Update has both managers to run.
    m_Manager->m_DisableAudio = false;
    module.ApplyAudioManagerSettings(0);
    ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
    module.Update();
    module.SetApplicationPause(true);
    EXPECT_TRUE(m_Manager->IsPaused(true));
}

TEST_F(AudioManagerTest, ListenerAttributesReachTheKitWithForwardBeforeUp)
{
    const Vector position = {1, 2, 3}, velocity = {4, 5, 6}, up = {0, 1, 0}, forward = {0, 0, 1};
    // Before Start there is no kit to tell, and that counts as success.
    EXPECT_EQ(m_Manager->SetListenerAttributes(position, velocity, up, forward), kResultOK);
    Start();
    std::vector<std::string> log;
    SetCallLog(&log);
    // The injected result serves one call: the first must hand it back to the caller, the second
    // at the end succeeds again.
    InjectResult("System::set3DListenerAttributes", kResultInvalidParam);
    EXPECT_EQ(m_Manager->SetListenerAttributes(position, velocity, up, forward), kResultInvalidParam);
    // Detached while the local vector is still alive, which also keeps the last call out of the
    // log.
    SetCallLog(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "System::set3DListenerAttributes(0, position 1 2 3, velocity 4 5 6, forward 0 0 1, up 0 1 0)");
    EXPECT_EQ(m_Manager->SetListenerAttributes(position, velocity, up, forward), kResultOK);
}

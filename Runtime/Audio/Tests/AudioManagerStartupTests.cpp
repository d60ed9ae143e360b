/*
 * Drives the audio manager through start-up, reconfiguration and shutdown, and compares the
 * outcome with what the sound kit itself reports. A test arranges settings or a forced kit result,
 * calls Start, then reads back kit objects, captured console text or the log of kit calls. The
 * arranging has to come before Start, because that is where settings and forced results take
 * effect. Table tests that start the kit once per row rebuild the fixture with TearDown and SetUp,
 * so a row does not inherit the previous row's kit. The notification tests share file-level
 * counters, which they reset themselves.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include <cstring>
#include <functional>
#include <regex>
#include <vector>

#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/DSPTickState.h"

using namespace SoundKit;

namespace
{
// The buffer is zero-filled, so the result is an empty string, not random bytes, if getInfo writes
// nothing.
std::string NameOf(DSP* dsp)
{
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

// Starts from -1, which no test expects as a volume, so a getVolume that leaves its argument
// untouched cannot pass for a real reading.
float VolumeOf(ChannelGroup* group)
{
    float volume = -1.0f;
    group->getVolume(&volume);
    return volume;
}

ChannelGroup* ParentOf(ChannelGroup* group)
{
    ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}
} // namespace

TEST_F(AudioManagerTest, StartUpBuildsTheGroupsAndTheMasterUnitAndAppliesTheSettings)
{
    // The three values differ from each other and are written before Start, so a setting passed to
    // the wrong kit parameter shows up in the checks at the end.
    m_Manager->m_Volume = 0.5f;
    m_Manager->m_DopplerFactor = 2.0f;
    m_Manager->m_RolloffScale = 3.0f;
    Start();
    ASSERT_NE(System(), nullptr);

    ChannelGroup* master = m_Manager->GetChannelGroup_SoundKitMaster();
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_FX_IgnoreVolume()), master);
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), master);
    // The UseVolume groups hang below the IgnoreVolume ones. The user's volume can then be set on
    // the child alone, without touching sounds played directly in the parent.
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_FX_UseVolume()), m_Manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(ParentOf(m_Manager->GetChannelGroup_NoFX_UseVolume()), m_Manager->GetChannelGroup_NoFX_IgnoreVolume());

    // Walks the signal graph backwards, from a unit to its input 0: master head, then "MasterDSP",
    // then the head of "FX_IgnoreVol". The pointer starts as null, so a missing input stops the
    // test at the ASSERT before it is used.
    DSP* head = nullptr;
    master->getDSPHead(&head);
    DSP* masterDSP = nullptr;
    head->getInput(0, &masterDSP, nullptr);
    ASSERT_NE(masterDSP, nullptr);
    EXPECT_EQ(NameOf(masterDSP), "MasterDSP");
    DSP* firstGroup = nullptr;
    masterDSP->getInput(0, &firstGroup, nullptr);
    EXPECT_EQ(NameOf(firstGroup), "FX_IgnoreVol");

    // The volume of 0.5 belongs on the UseVolume groups only. The parent has to stay at 1, or the
    // setting would also reach sounds meant to ignore it.
    EXPECT_FLOAT_EQ(VolumeOf(m_Manager->GetChannelGroup_FX_UseVolume()), 0.5f);
    EXPECT_FLOAT_EQ(VolumeOf(m_Manager->GetChannelGroup_NoFX_UseVolume()), 0.5f);
    EXPECT_FLOAT_EQ(VolumeOf(m_Manager->GetChannelGroup_FX_IgnoreVolume()), 1.0f);
    float doppler = 0, distance = 0, rolloff = 0;
    System()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_FLOAT_EQ(doppler, 2.0f);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    EXPECT_FLOAT_EQ(rolloff, 3.0f);
}

TEST_F(AudioManagerTest, RenderedFramesAdvanceTheTickCounterExactly)
{
    Start();
    ASSERT_NE(System(), nullptr);
    // The sizes lie on both sides of 1024 and are mostly no multiple of it. A counter that moved
    // in whole blocks would fail: rendering 1 frame must add exactly 1, and 1025 must add 1025.
    for (unsigned frames : {1u, 1023u, 1024u, 1025u, 4000u})
    {
        // Both counters are compared as differences, because the loop carries on with the same
        // system and neither is back at zero for the next size.
        uint64_t before = GetDSPTickState().tick.load();
        uint64_t clockBefore = m_Manager->GetDSPClock();
        ASSERT_EQ(RenderFrames(System(), frames), kResultOK);
        EXPECT_EQ(GetDSPTickState().tick.load() - before, frames);
        EXPECT_EQ(m_Manager->GetDSPClock() - clockBefore, frames);
    }
    EXPECT_EQ(GetDSPTickState().sampleRate.load(), 48000);
}

TEST_F(AudioManagerTest, EachFallbackOfTheStartUp)
{
    struct Row
    {
        // The arrange function gets a fresh manager before Start; the last three fields are read
        // back from the kit afterwards. An empty expectedLog is a strict claim: nothing at all may
        // be logged.
        const char* name;
        std::function<void(AudioManager&)> arrange;
        const char* expectedLog;
        OutputType output;
        SpeakerMode speakerMode;
        int sampleRate;
    };
    // Speaker modes 5 and 7 take different paths. Mode 5 ends as stereo without a message, while 7
    // is kept as matrix and falls back to stereo, with a message, only when the kit refuses it.
    const Row rows[] = {
        {"no driver", [](AudioManager&) { SetDriverCountOverride(0); }, "", kOutputTypeNoSound, kSpeakerModeStereo, 48000},
        {"device speaker mode lower", [](AudioManager& m) { m.m_DefaultSpeakerMode = 5; }, "", kOutputTypeAutoDetect, kSpeakerModeStereo, 48000},
        {"matrix mode kept", [](AudioManager& m) { m.m_DefaultSpeakerMode = 7; }, "", kOutputTypeAutoDetect, kSpeakerModeMatrix, 48000},
        {"speaker mode refused",
         [](AudioManager& m) {
             // Mode 7 is the one the previous row shows being kept, so stereo in this row can only
             // come from the injected refusal.
             m.m_DefaultSpeakerMode = 7;
             InjectResult("System::setSpeakerMode", kResultInvalidParam);
         },
         "SoundKit could not set speaker mode to the one specified in the project settings. Falling back to stereo.",
         kOutputTypeAutoDetect, kSpeakerModeStereo, 48000},
        {"requested rate", [](AudioManager& m) { m.m_SampleRate = 44100; }, "", kOutputTypeAutoDetect, kSpeakerModeStereo, 44100},
        {"rate refused",
         [](AudioManager& m) {
             // The row above shows 44100 being accepted. Here the kit refuses the format, and
             // start-up carries on at 48000 without logging anything.
             m.m_SampleRate = 44100;
             InjectResult("System::setSoftwareFormat", kResultInvalidParam);
         },
         "", kOutputTypeAutoDetect, kSpeakerModeStereo, 48000},
        {"profiler socket error",
         [](AudioManager&) {
             // Static storage keeps the array valid after the lambda has returned, since Start
             // runs later and may still read the command line.
             static const char* const arguments[] = {"test", "-soundkitprofiler"};
             SetupCommandLine(2, arguments);
         },
         "", kOutputTypeAutoDetect, kSpeakerModeStereo, 48000},
        {"init to null output", [](AudioManager&) { InjectResult("System::init", kResultOutputInit); },
         "SoundKit failed to initialize the output device, attempting to initialize the null output.", kOutputTypeNoSound,
         kSpeakerModeStereo, 48000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The framework has already run SetUp once for this test, so each row first takes that
        // fixture down. The last row's fixture is left for the framework's own TearDown.
        TearDown();
        SetUp();
        row.arrange(*m_Manager);
        // Capturing starts after the arranging and before Start, so the text holds what start-up
        // logs and nothing from the set-up of the row.
        ConsoleCapture console;
        Start();
        ASSERT_NE(System(), nullptr);
        OutputType output = kOutputTypeAutoDetect;
        System()->getOutput(&output);
        EXPECT_EQ(output, row.output);
        // No row expects kSpeakerModeRaw, so a getSpeakerMode that writes nothing makes the
        // comparison fail.
        SpeakerMode mode = kSpeakerModeRaw;
        System()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, row.speakerMode);
        int rate = 0;
        System()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rate, row.sampleRate);
        // This matters most for the row that passes the profiler argument: start-up has to succeed
        // there with the profiler left off.
        EXPECT_FALSE(m_Manager->IsProfilerEnabled());
        if (row.expectedLog[0] != '\0')
            EXPECT_NE(console.Text().find(row.expectedLog), std::string::npos) << console.Text();
        else
            EXPECT_EQ(console.Text(), "");
    }
}

TEST_F(AudioManagerTest, FailureReportsCarryTheCallAndTheKitText)
{
    struct Row
    {
        Result injected;
        const char* kitText;
    };
    // Codes 95 and 96 mark the edge of the known texts: 95 still has its own sentence, while 96
    // and the far larger 1000 both give "Unknown error."
    const Row rows[] = {{kResultInvalidHandle, "The handle is not valid."}, {Result(95), "The output buffer underran."}, {Result(96), "Unknown error."}, {Result(1000), "Unknown error."}};
    for (const Row& row : rows)
    {
        TearDown();
        SetUp();
        InjectResult("ChannelGroup::setVolume", row.injected, 2);
        ConsoleCapture console;
        Start();
        // The source line is matched as any number, so edits to the manager do not break the test.
        // The inner replace puts a backslash before dots and brackets in the kit text, turning
        // "valid." into "valid\.", so that they match literally.
        std::regex expected("Runtime/Audio/AudioManager\\([0-9]+\\) : Error executing "
                            "m_ChannelGroup_FX_UseVol->setVolume\\(m_AppliedVolume\\) \\(" +
                            std::regex_replace(std::string(row.kitText), std::regex("[.()]"), "\\$&") + "\\)");
        EXPECT_TRUE(std::regex_search(console.Text(), expected)) << console.Text();
    }
}

TEST_F(AudioManagerTest, AStartUpFailingAfterTheSystemExistsReleasesIt)
{
    struct Row
    {
        const char* call;
        const char* message;
    };
    // The calls are listed roughly in start-up order, and several share one message. The row name
    // given to SCOPED_TRACE is therefore what tells them apart when a check fails.
    const Row rows[] = {
        {"System_Create", "SoundKit failed to initialize ... "},
        {"System::getNumDrivers", "SoundKit failed to get number of drivers ... "},
        {"System::getDriverCaps", "SoundKit failed to get driver capabilities ... "},
        {"System::setStreamBufferSize", "SoundKit failed to initialize ... "},
        {"System::setCallback", "SoundKit failed to setup system callbacks ... "},
        {"System::getMasterChannelGroup", "SoundKit failed to setup channel groups ... "},
        {"System::createChannelGroup", "SoundKit failed to setup channel groups ... "},
        {"ChannelGroup::addGroup", "SoundKit failed to setup channel groups ... "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.call);
        TearDown();
        SetUp();
        InjectResult(row.call, kResultMemory);
        ConsoleCapture console;
        Start();
        EXPECT_EQ(System(), nullptr);
        EXPECT_EQ(m_Manager->GetChannelGroup_SoundKitMaster(), nullptr);
        // The error code has to outlive the clean-up: the system is gone by now, yet the manager
        // still reports why.
        EXPECT_EQ(m_Manager->GetLastErrorCode(), int(kResultMemory));
        EXPECT_NE(console.Text().find(std::string(row.message) + ErrorText(kResultMemory)), std::string::npos) << console.Text();
        // The kit's memory total must be back at zero, so whatever was created before the failing
        // call has been released too. Starting from -1 proves that the call really wrote the
        // value.
        int current = -1;
        Memory_GetStats(&current, nullptr);
        EXPECT_EQ(current, 0);
    }
}

TEST_F(AudioManagerTest, LoadedValuesAreClamped)
{
    struct Row
    {
        const char* field;
        std::function<void(AudioManager&)> set;
        std::function<float(const AudioManager&)> get;
        // One float column serves integer fields as well. The largest value, 96000, is far below
        // 2^24, so the conversion loses nothing.
        float expected;
    };
    const Row rows[] = {
        {"m_Volume low", [](AudioManager& m) { m.m_Volume = -1.0f; }, [](const AudioManager& m) { return m.m_Volume; }, 0.0f},
        {"m_Volume high", [](AudioManager& m) { m.m_Volume = 2.0f; }, [](const AudioManager& m) { return m.m_Volume; }, 1.0f},
        {"Rolloff Scale", [](AudioManager& m) { m.m_RolloffScale = 11.0f; }, [](const AudioManager& m) { return m.m_RolloffScale; }, 10.0f},
        {"Doppler Factor", [](AudioManager& m) { m.m_DopplerFactor = -3.0f; }, [](const AudioManager& m) { return m.m_DopplerFactor; }, 0.0f},
        {"Default Speaker Mode low", [](AudioManager& m) { m.m_DefaultSpeakerMode = 0; }, [](const AudioManager& m) { return float(m.m_DefaultSpeakerMode); }, 1.0f},
        {"Default Speaker Mode high", [](AudioManager& m) { m.m_DefaultSpeakerMode = 9; }, [](const AudioManager& m) { return float(m.m_DefaultSpeakerMode); }, 7.0f},
        {"m_SampleRate", [](AudioManager& m) { m.m_SampleRate = 200000; }, [](const AudioManager& m) { return float(m.m_SampleRate); }, 96000.0f},
        {"m_DSPBufferSize", [](AudioManager& m) { m.m_DSPBufferSize = 9000; }, [](const AudioManager& m) { return float(m.m_DSPBufferSize); }, 8192.0f},
        {"m_VirtualVoiceCount", [](AudioManager& m) { m.m_VirtualVoiceCount = 0; }, [](const AudioManager& m) { return float(m.m_VirtualVoiceCount); }, 1.0f},
        {"m_RealVoiceCount low", [](AudioManager& m) { m.m_RealVoiceCount = 0; }, [](const AudioManager& m) { return float(m.m_RealVoiceCount); }, 1.0f},
        {"m_RealVoiceCount high", [](AudioManager& m) { m.m_RealVoiceCount = 300; }, [](const AudioManager& m) { return float(m.m_RealVoiceCount); }, 255.0f},
        {"in range", [](AudioManager& m) { m.m_SampleRate = 22050; }, [](const AudioManager& m) { return float(m.m_SampleRate); }, 22050.0f},
    };
    // These rows share one manager and never start the kit; CheckConsistency alone does the
    // clamping. The "in range" row guards the other direction: 22050 must come through unchanged.
    for (const Row& row : rows)
    {
        row.set(*m_Manager);
        m_Manager->CheckConsistency();
        EXPECT_FLOAT_EQ(row.get(*m_Manager), row.expected) << row.field;
    }
}

TEST_F(AudioManagerTest, DisabledAudioMakesNoKit)
{
    m_Manager->m_DisableAudio = true;
    Start();
    EXPECT_EQ(System(), nullptr);
    EXPECT_FALSE(m_Manager->InitSoundKit());
    int count = -1;
    // With audio disabled the plugin query returns null and must also overwrite the count, here
    // from -1 to 0, so that a caller looping over the count does nothing.
    EXPECT_EQ(GetAudioEffectPlugins(&count), nullptr);
    EXPECT_EQ(count, 0);
}

namespace
{
// The invoker is a plain function pointer with no room for user data, so the results travel
// through globals. They outlive a test, which is why the test sets the counter to zero before use.
int g_Notifications = 0;
bool g_LastDeviceWasChanged = false;
void CountNotification(bool deviceWasChanged)
{
    ++g_Notifications;
    g_LastDeviceWasChanged = deviceWasChanged;
}
} // namespace

TEST_F(AudioManagerTest, AChangedOutputSettingResetsOnceAndAnUnchangedOneNever)
{
    g_Notifications = 0;
    SetAudioConfigurationChangedInvoker(&CountNotification);
    Start();
    // The second Start finds the same settings and must not reset the output, so the counter is
    // still zero after it.
    Start();
    EXPECT_EQ(g_Notifications, 0);

    // The buffer size is a setting of the output, so changing it makes Start reset the kit. The
    // flag is false because the settings changed, not the device.
    m_Manager->m_DSPBufferSize = 512;
    Start();
    EXPECT_EQ(g_Notifications, 1);
    EXPECT_FALSE(g_LastDeviceWasChanged);
    unsigned length = 0;
    System()->getDSPBufferSize(&length, nullptr);
    EXPECT_EQ(length, 512u);
    ChannelGroup* useVolume = m_Manager->GetChannelGroup_FX_UseVolume();
    ASSERT_NE(useVolume, nullptr);

    // Volume can be applied to the running kit. The counter stays at 1 while the new value still
    // reaches the group, which shows that no second reset was needed.
    m_Manager->m_Volume = 0.25f;
    Start();
    EXPECT_EQ(g_Notifications, 1);
    EXPECT_FLOAT_EQ(VolumeOf(m_Manager->GetChannelGroup_FX_UseVolume()), 0.25f);
}

namespace
{
AudioManager* g_Nested = nullptr;
int g_NestedCalls = 0;
// Reports another device change and dispatches it at once, from inside the notification. Left
// alone this would call itself without end, so the test relies on the manager to cut it off.
void NotifyAndChangeAgain(bool)
{
    ++g_NestedCalls;
    // A handler that changes the configuration itself.
    AudioManager::OnDeviceListChanged(g_Nested->GetSoundKitSystem(), kSystemCallbackDeviceListChanged, nullptr, nullptr);
    g_Nested->DispatchAudioConfigurationChanged();
}
} // namespace

TEST_F(AudioManagerTest, TheThirdNestedNotificationLogsTheRecursionError)
{
    Start();
    g_Nested = m_Manager;
    g_NestedCalls = 0;
    SetAudioConfigurationChangedInvoker(&NotifyAndChangeAgain);
    ConsoleCapture console;
    // The callback only notes the change; the dispatch delivers it. Handler call 1 dispatches call
    // 2, whose own dispatch would be the third and is refused with the error, so the counter ends
    // at 2.
    AudioManager::OnDeviceListChanged(System(), kSystemCallbackDeviceListChanged, nullptr, nullptr);
    m_Manager->DispatchAudioConfigurationChanged();
    EXPECT_EQ(g_NestedCalls, 2);
    const std::string recursion =
        "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted "
        "after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to "
        "device changes.";
    // Searching again from one character past the first hit shows that the message appears exactly
    // once, not once per level while the calls unwind.
    size_t first = console.Text().find(recursion);
    EXPECT_NE(first, std::string::npos) << console.Text();
    EXPECT_EQ(console.Text().find(recursion, first + 1), std::string::npos);
}

TEST_F(AudioManagerTest, ShutDownReleasesInOrderAndLeavesNothing)
{
    Start();
    std::vector<std::string> log;
    // The log is attached after Start, so it holds shutdown calls only. It is detached again
    // because the vector is local and the kit must not keep writing to it.
    SetCallLog(&log);
    DestroyManager();
    SetCallLog(nullptr);
    std::vector<std::string> releases;
    // A match at position 0 makes rfind a prefix test. DSP::release is let through although none
    // is expected, so a unit released on its own would make the comparison fail.
    for (const std::string& call : log)
        if (call.rfind("ChannelGroup::release", 0) == 0 || call.rfind("System::close", 0) == 0 ||
            call.rfind("System::release", 0) == 0 || call.rfind("DSP::release", 0) == 0)
            releases.push_back(call);
    // The order is part of the contract: both IgnoreVol groups go first, then the UseVol groups,
    // and the system is closed before it is released. The master group does not appear in the
    // list.
    const std::vector<std::string> expected = {
        "ChannelGroup::release(FX_IgnoreVol)", "ChannelGroup::release(NoFX_IgnoreVol)", "ChannelGroup::release(FX_UseVol)",
        "ChannelGroup::release(NoFX_UseVol)", "System::close()", "System::release()"};
    EXPECT_EQ(releases, expected);
}

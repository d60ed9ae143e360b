/*
 * Tests the audio bindings from the script side: static methods of a managed test class are called
 * with wrappers of native objects, and the outcome is checked on the native source, the log or the
 * rendered output. Value arguments are passed as addresses of locals, object arguments as the
 * wrapper itself. CallOk is for calls that must not raise, while the null reference test uses Call
 * directly to inspect the exception.
 */
#include "Runtime/Audio/ScriptBindings/Tests/AudioBindingsTestSupport.h"

#include <cmath>
#include <limits>

#include "Runtime/Audio/ScriptBindings/AudioBindings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

using namespace AudioBindingsHost;
using namespace SoundKit;

namespace
{
const char* const kNullReference = "System.NullReferenceException";

// Sources and clips of the audio tests, reached from scripts through their wrappers.
class AudioBindingsTest : public AudioSourceTest
{
protected:
    // The base fixture is set up first. The invoker is installed here because the kit reset test
    // at the end needs it for a reset to reach the managed handler.
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        SetAudioConfigurationChangedInvoker(&InvokeAudioSettingsConfigurationChanged);
    }

    // Asking again for the same object gives the same wrapper, which the GetClip comparison
    // further down relies on.
    static ScriptingObject* Wrap(Object* object) { return GetOrCreateScriptingWrapper(object); }

    // An escaped exception fails the test under the method's name but does not stop it, as
    // EXPECT_EQ carries on.
    static ScriptingObject* CallOk(const char* method, std::vector<void*> arguments)
    {
        ScriptingException* exception = nullptr;
        ScriptingObject* result = Call(method, std::move(arguments), &exception);
        EXPECT_EQ(ExceptionClass(exception), "<none>") << method;
        return result;
    }

    // A source whose game object was destroyed; its wrapper outlives it.
    ScriptingObject* DestroyedSourceWrapper()
    {
        AudioSource* source = MakeSource(MakeClip());
        ScriptingObject* wrapper = Wrap(source);
        // Fetched while the source is still alive, because destroying the game object takes the
        // source with it.
        GameObject* gameObject = &source->GetGameObject();
        // Drops the fixture's entry for the object about to be destroyed, so that it is not
        // destroyed a second time. This relies on MakeSource having added the last entry.
        m_Objects.pop_back();
        DestroyObjectImmediately(gameObject, false);
        return wrapper;
    }
};
} // namespace

TEST_F(AudioBindingsTest, VolumeIsClampedByTheSourceAndPitchRefusesInfiniteAndNaNValues)
{
    AudioSource* source = MakeSource(MakeClip());
    float volume = 1.5f;
    EXPECT_FLOAT_EQ(Unbox<float>(CallOk("SetAndGetVolume", {Wrap(source), &volume})), 1.0f);
    EXPECT_FLOAT_EQ(source->GetVolume(), 1.0f);

    struct Row
    {
        // A null warning means that the row must log nothing.
        float pitch;
        const char* warning;
        float expected;
    };
    // The order matters: the first row sets 2, and the three refused values after it must leave
    // that 2 in place. The last row shows that a negative pitch is accepted.
    const Row rows[] = {
        {2.0f, nullptr, 2.0f},
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!", 2.0f},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!", 2.0f},
        {std::nanf(""), "Attempt to set pitch to NaN value from script ignored!", 2.0f},
        {-0.5f, nullptr, -0.5f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pitch);
        // A new recorder for each row, so the count of one covers that row's call alone.
        AudioLogRecorder recorder;
        float pitch = row.pitch;
        EXPECT_FLOAT_EQ(Unbox<float>(CallOk("SetAndGetPitch", {Wrap(source), &pitch})), row.expected);
        if (row.warning == nullptr)
        {
            EXPECT_TRUE(recorder.entries.empty());
            continue;
        }
        ASSERT_EQ(recorder.entries.size(), 1u);
        // Compares just the first line of the entry; without a line break, find gives npos and
        // substr keeps the whole text.
        EXPECT_EQ(recorder.entries[0].text.substr(0, recorder.entries[0].text.find('\n')), row.warning);
        EXPECT_EQ(recorder.entries[0].mode, kLogModeWarning);
        EXPECT_EQ(recorder.entries[0].instanceID, source->GetInstanceID());
    }
}

TEST_F(AudioBindingsTest, PlayWithoutADelayStartsAtOnceAndADelayWarnsAndCountsSamplesAt44100)
{
    AudioSource* now = MakeSource(MakeClip());
    {
        AudioLogRecorder recorder;
        CallOk("Play", {Wrap(now)});
        EXPECT_TRUE(recorder.entries.empty());
    }
    ASSERT_FALSE(now->GetMainChannel().IsNull());
    // The start is checked after an update, once the manager has had its chance to handle a
    // scheduled delay.
    m_Manager->Update();
    EXPECT_FALSE(now->HasScheduledStartDelay());
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);

    AudioSource* delayed = MakeSource(MakeClip());
    AudioLogRecorder recorder;
    int64_t samples = 44100;
    CallOk("PlayDelayed", {Wrap(delayed), &samples});
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].text.substr(0, recorder.entries[0].text.find('\n')),
              "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(recorder.entries[0].mode, kLogModeWarning);
    EXPECT_EQ(recorder.entries[0].instanceID, delayed->GetInstanceID());
    // Read before the update that schedules the start, so that the expected value counts from the
    // same moment.
    uint64_t clock = m_Manager->GetDSPClock();
    m_Manager->Update();
    unsigned high = 0;
    unsigned low = 0;
    // The kit splits the 64-bit start time into two 32-bit halves, joined again below. The delay
    // of 44100 samples is one second at the fixed 44100 rate, hence 48000 ticks of the output
    // clock.
    ASSERT_EQ(delayed->GetMainChannel()->getDelay(kDelayTypeDSPClockStart, &high, &low), kResultOK);
    // One second at the 48 kHz output.
    EXPECT_EQ((uint64_t(high) << 32) | low, clock + 48000);
}

TEST_F(AudioBindingsTest, OneShotsPlayAtScaleOneAndANullClipDoesNothingEvenOnADestroyedSource)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    // The call without a scale has to arrive as 1, and the scaled one below as its own 0.5 on a
    // second channel.
    CallOk("PlayOneShot", {Wrap(source), Wrap(clip)});
    ASSERT_EQ(source->GetOneShotChannels().size(), 1u);
    EXPECT_FLOAT_EQ(source->GetOneShotChannels()[0]->m_OneShotVolume, 1.0f);
    float scale = 0.5f;
    CallOk("PlayOneShotScaled", {Wrap(source), Wrap(clip), &scale});
    ASSERT_EQ(source->GetOneShotChannels().size(), 2u);
    EXPECT_FLOAT_EQ(source->GetOneShotChannels()[1]->m_OneShotVolume, 0.5f);

    ScriptingObject* destroyed = DestroyedSourceWrapper();
    // The null clip returns before the source is converted, so CallOk sees no exception although
    // the source is gone.
    CallOk("PlayOneShotScaled", {destroyed, nullptr, &scale});
}

TEST_F(AudioBindingsTest, ANullOrDestroyedSourceRaisesNullReferenceException)
{
    AudioClip* clip = MakeClip();
    ScriptingObject* destroyed = DestroyedSourceWrapper();
    // A finite pitch is needed: an infinite or NaN one would return with a warning before the null
    // source could raise.
    float value = 1.0f;
    bool flag = true;
    int64_t samples = 0;
    struct Row
    {
        const char* method;
        std::vector<void*> arguments;
    };
    // The cast gives both list elements one type, without which the loop's initializer list could
    // not be deduced.
    for (ScriptingObject* wrapper : {destroyed, static_cast<ScriptingObject*>(nullptr)})
    {
        // PlayOneShot gets a real clip, since a null one returns early without raising. SetClip
        // can take null, because its source is converted regardless.
        const Row rows[] = {
            {"SetAndGetVolume", {wrapper, &value}},
            {"SetAndGetPitch", {wrapper, &value}},
            {"Play", {wrapper}},
            {"PlayDelayed", {wrapper, &samples}},
            {"PlayOneShot", {wrapper, Wrap(clip)}},
            {"GetClip", {wrapper}},
            {"SetClip", {wrapper, nullptr}},
            {"SetMute", {wrapper, &flag}},
            {"SetPlayOnAwake", {wrapper, &flag}},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.method);
            ScriptingException* exception = nullptr;
            Call(row.method, row.arguments, &exception);
            EXPECT_EQ(ExceptionClass(exception), kNullReference);
        }
    }
    ScriptingException* exception = nullptr;
    // The same rule for a clip's own member, with null as the instance.
    Call("Length", {nullptr}, &exception);
    EXPECT_EQ(ExceptionClass(exception), kNullReference);
}

TEST_F(AudioBindingsTest, ClipMuteAndPlayOnAwakeReachTheSource)
{
    AudioClip* clip = MakeClip();
    AudioClip* other = MakeClip();
    AudioSource* source = MakeSource(clip);
    // Compares wrapper identity: the script must get back the very object that already stands for
    // the clip.
    EXPECT_EQ(CallOk("GetClip", {Wrap(source)}), Wrap(clip));
    EXPECT_FLOAT_EQ(Unbox<float>(CallOk("Length", {Wrap(clip)})), float(kClipFrames) / 48000.0f);

    // Started before muting, so that the silence rendered below comes from the mute and not from a
    // source that never played.
    CallOk("Play", {Wrap(source)});
    bool mute = true;
    CallOk("SetMute", {Wrap(source), &mute});
    EXPECT_TRUE(source->GetMute());
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);

    CallOk("SetClip", {Wrap(source), Wrap(other)});
    EXPECT_EQ(source->GetClip(), other);
    // Changing the clip also ends the playing main channel.
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    CallOk("SetClip", {Wrap(source), nullptr});
    EXPECT_EQ(CallOk("GetClip", {Wrap(source)}), nullptr);

    bool playOnAwake = false;
    // Set to true natively first, so that the false from the script is a visible change.
    source->SetPlayOnAwake(true);
    CallOk("SetPlayOnAwake", {Wrap(source), &playOnAwake});
    EXPECT_FALSE(source->GetPlayOnAwake());
}

TEST_F(AudioBindingsTest, AKitResetTellsTheScriptsHandler)
{
    CallOk("ListenForConfigurationChanges", {});
    // The managed count is compared with its value before the reset, so changes counted earlier do
    // not matter; one reset must add exactly one.
    int before = Unbox<int>(CallOk("ConfigurationChanges", {}));
    m_Manager->ResetSoundSystem();
    EXPECT_EQ(Unbox<int>(CallOk("ConfigurationChanges", {})), before + 1);
}

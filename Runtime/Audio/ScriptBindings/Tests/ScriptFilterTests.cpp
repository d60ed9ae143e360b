/*
 * Runs managed filter scripts through the real mixing path and checks the samples that come out of
 * the capture. A test puts a source or a listener on a game object, adds a script class from the
 * managed test assembly and then renders blocks or looks at the native filter unit. The sample
 * level tells what the script did to the sound, while counters kept on the managed side, read
 * through Run and RunInt, tell how often it was called and with what block shape. The managed
 * runtime is shared by the whole process, so the fixture resets those counters before a test
 * starts.
 */
#include <thread>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/ScriptBindings/Tests/AudioBindingsTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

using namespace AudioBindingsHost;
using namespace SoundKit;

namespace
{
// Script behaviours with "OnAudioFilterRead" beside sources and listeners, on the capture output.
class ScriptFilterTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        // The interface points into this fixture, so TearDown has to clear it before m_Module goes
        // away.
        SetIAudio(&m_Module);
        Run("Reset", {});
    }

    void TearDown() override
    {
        // The base fixture tears down first, while the audio interface is still set.
        AudioSourceTest::TearDown();
        SetIAudio(nullptr);
    }

    // Adds a script of the named managed class. A failed add prints the reason AddComponent gave
    // but does not stop the test, so the caller gets the null back.
    MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        std::string error;
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(gameObject, kMonoBehaviourClassID, TestClass(className), &error));
        EXPECT_NE(behaviour, nullptr) << error;
        return behaviour;
    }

    // The managed method must return an int, since the boxed result is unboxed without a check.
    static int RunInt(const char* method) { return Unbox<int>(Run(method, {})); }

    static ScriptingObject* Run(const char* method, std::vector<void*> arguments)
    {
        ScriptingException* exception = nullptr;
        ScriptingObject* result = CallIn("ScriptFilters", method, std::move(arguments), &exception);
        EXPECT_EQ(ExceptionClass(exception), "<none>") << method;
        return result;
    }

    AudioModule m_Module;
};
} // namespace

TEST_F(ScriptFilterTest, AFilterThatHalvesSamplesHalvesTheCaptureAndSeesWholeStereoBlocks)
{
    AudioSource* source = MakeSource(MakeClip());
    AddScript(source->GetGameObject(), "HalvingFilter");
    source->SetLoop(true);
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 0.5f);
    // The capture mixes 1024-frame stereo blocks.
    Render(1024);
    EXPECT_GE(RunInt("Calls"), 1);
    // The script sees interleaved samples: 1024 frames of 2 channels make an array of 2048.
    EXPECT_EQ(RunInt("LastLength"), 2048);
    EXPECT_EQ(RunInt("LastChannels"), 2);
}

TEST_F(ScriptFilterTest, ADisabledScriptLeavesItsBlocksAsTheyCame)
{
    AudioSource* source = MakeSource(MakeClip());
    MonoBehaviour* script = AddScript(source->GetGameObject(), "HalvingFilter");
    source->SetLoop(true);
    source->Play(0.0);
    script->SetEnabled(false);
    // The counters are cleared after the disabling, so the zero below proves that no later block
    // reached the managed code, whatever ran before.
    Run("Reset", {});
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);
    EXPECT_EQ(RunInt("Calls"), 0);
    // The source plays on throughout, so the script has to come back into the sound without
    // another Play.
    script->SetEnabled(true);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 0.5f);
}

TEST_F(ScriptFilterTest, AThrowingScriptIsLoggedOncePerBlockAndItsBlocksPassTheirInput)
{
    AudioSource* source = MakeSource(MakeClip());
    MonoBehaviour* script = AddScript(source->GetGameObject(), "ThrowingFilter");
    source->SetLoop(true);
    source->Play(0.0);
    // Recording starts once the setup is done, and the three blocks rendered next should give one
    // entry each.
    AudioLogRecorder log;
    std::vector<float> left = Render(3 * 1024);
    size_t failures = 0;
    // Text and instance ID must both match, which ties the failure to this script and leaves other
    // log entries out of the count.
    for (const AudioLogEntry& entry : log.entries)
        if (entry.text.find("the filter failed") != std::string::npos && entry.instanceID == script->GetInstanceID())
            ++failures;
    EXPECT_EQ(failures, 3u);
    // Nothing the script scribbled reaches the output: the unwritten block is the input.
    EXPECT_FLOAT_EQ(left.back(), kClipLevel);
}

TEST_F(ScriptFilterTest, ASourceWithoutAClipPlaysTheScriptAndDestroyingTheScriptStopsIt)
{
    // With no clip the script is the source's only sound, so a channel exists just because of the
    // filter.
    AudioSource* source = MakeSource(nullptr);
    MonoBehaviour* script = AddScript(source->GetGameObject(), "ConstantFilter");
    source->SetVolume(0.5f);
    source->Play(0.0);
    ASSERT_FALSE(source->GetMainChannel().IsNull());
    AudioCustomFilter* filter = script->GetAudioCustomFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetPlayingSource(), source);
    // The script writes a constant 0.125 and the source's volume still applies to it: 0.125 * 0.5
    // = 0.0625.
    EXPECT_FLOAT_EQ(RenderOne(), 0.125f * 0.5f);

    // Destroying the script takes the source's channel away at once, before the manager's next
    // update. The filter pointer fetched above must not be used from here on.
    DestroyObjectImmediately(script, false);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    m_Manager->Update();
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
}

TEST_F(ScriptFilterTest, AListenerLeavesAScriptFilterThatItsSourcePlaysWithTheSource)
{
    AudioSource* source = MakeSource(nullptr);
    AddScript(source->GetGameObject(), "ConstantFilter");
    // The source takes the script's filter before the listener is added, so the listener finds it
    // in use and has to leave it alone.
    source->Play(0.0);
    AudioLogRecorder log;
    std::string error;
    auto* listener = static_cast<AudioListener*>(AddComponent(source->GetGameObject(), AudioListener::kClassID, nullptr, &error));
    ASSERT_NE(listener, nullptr) << error;
    std::vector<AudioLogEntry> warnings = log.Starting("GameObject has both an AudioSource and an AudioListener attached.");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0].text,
              "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
              "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
              "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to this.\n");
    EXPECT_EQ(warnings[0].mode, kLogModeWarning);
    // The warning names the component that came second, the listener, as its context object.
    EXPECT_EQ(warnings[0].instanceID, listener->GetInstanceID());
    EXPECT_FLOAT_EQ(RenderOne(), 0.125f);
}

TEST_F(ScriptFilterTest, AScriptOnTheListenerFiltersEverythingInTheEffectBranch)
{
    GameObject* ears = CreateGameObjectWithTransform("Ears");
    m_Objects.push_back(ears);
    // The script is there before the listener, so the listener has to pick it up while it is being
    // added.
    MonoBehaviour* script = AddScript(*ears, "HalvingFilter");
    std::string error;
    ASSERT_NE(AddComponent(*ears, AudioListener::kClassID, nullptr, &error), nullptr) << error;
    ASSERT_NE(script->GetAudioCustomFilter(), nullptr);
    EXPECT_EQ(script->GetAudioCustomFilter()->GetListener(), &static_cast<AudioListener&>(*ears->QueryComponentExactType(AudioListener::kClassID)));
    // This source sits on another game object than the script, so the halving can only come from
    // the listener's side.
    AudioSource* source = MakeSource(MakeClip());
    source->SetLoop(true);
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 0.5f);
    // A reset of the kit re-makes the unit with its bypass and the listener takes it again.
    m_Manager->ResetSoundSystem();
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 0.5f);
}

TEST_F(ScriptFilterTest, AMixerThreadAttachesToTheManagedRuntimeForTheScript)
{
    AudioSource* source = MakeSource(MakeClip());
    AddScript(source->GetGameObject(), "HalvingFilter");
    source->SetLoop(true);
    source->Play(0.0);
    // The capture mixes on whichever thread asks; here one the managed runtime has never seen.
    Result rendered = kResultInternal;
    std::thread mixer([&] { rendered = RenderFrames(System(), 2048); });
    // The join also makes the thread's writes visible here, so the result and the counters are
    // read without a lock.
    mixer.join();
    EXPECT_EQ(rendered, kResultOK);
    // 2048 frames are two blocks of 1024, hence two calls.
    EXPECT_EQ(RunInt("Calls"), 2);
    const std::vector<float>& samples = GetCapturedSamples(nullptr, nullptr);
    ASSERT_FALSE(samples.empty());
    EXPECT_FLOAT_EQ(samples.back(), kClipLevel * 0.5f);
}

TEST_F(ScriptFilterTest, EnablingSwitchesTheScriptUnitOnAndDisablingBypassesItWhileTheGameObjectIsActive)
{
    GameObject* gameObject = CreateGameObjectWithTransform("Filter");
    m_Objects.push_back(gameObject);
    gameObject->SetActive(false);
    MonoBehaviour* script = AddScript(*gameObject, "HalvingFilter");
    // Switching off and on makes an enabling happen while the game object is inactive, which must
    // not create a unit.
    script->SetEnabled(false);
    script->SetEnabled(true);
    EXPECT_EQ(script->GetAudioCustomFilter(), nullptr) << "no unit for an inactive game object";

    // Reads the bypass state from the unit itself. A missing unit fails the expectation and reads
    // as not bypassed, so the test goes on without a null access.
    const auto bypassed = [&] {
        bool bypass = false;
        DSP* dsp = script->GetAudioCustomFilterDSP();
        EXPECT_NE(dsp, nullptr);
        if (dsp != nullptr)
            EXPECT_EQ(dsp->getBypass(&bypass), kResultOK);
        return bypass;
    };
    // Activation is what creates the unit, and it starts unbypassed because the script is enabled.
    gameObject->SetActive(true);
    ASSERT_NE(script->GetAudioCustomFilter(), nullptr);
    EXPECT_FALSE(bypassed());
    script->SetEnabled(false);
    EXPECT_TRUE(bypassed());
    script->SetEnabled(true);
    EXPECT_FALSE(bypassed());
    // The script stays enabled here: an inactive game object is enough to bypass the unit.
    gameObject->SetActive(false);
    EXPECT_TRUE(bypassed());
}

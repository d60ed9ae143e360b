/*
 * Tests clips whose samples come from a managed reader, covering reads at creation, streaming,
 * seeking, a throwing reader and the callbacks' refusals. MakeScriptClip attaches the reader
 * first, and each test then calls CreateUserSound, which already reads a first block. Counters
 * kept by the managed class show how often and with what length or position the script was called.
 */
#include "Runtime/Audio/ScriptBindings/Tests/AudioBindingsTestSupport.h"

#include <algorithm>

#include "Runtime/Mono/ScriptingWrappers.h"

using namespace AudioBindingsHost;
using namespace SoundKit;

namespace
{
// Clips fed by a managed reader, played through a source on the capture output.
class ScriptClipTest : public AudioSourceTest
{
protected:
    // The clip has its reader but no sound yet. It is listed in m_Clips for the fixture, so a test
    // that destroys it early has to take it out again.
    AudioClip* MakeScriptClip(float value, bool fail)
    {
        auto* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clips.push_back(clip);
        bool failing = fail;
        Run("Feed", {GetOrCreateScriptingWrapper(clip), &value, &failing});
        return clip;
    }

    static int RunInt(const char* method) { return Unbox<int>(Run(method, {})); }

    // Like a plain call into the ScriptClips class, with an escaped exception reported as a
    // failure under the method's name.
    static ScriptingObject* Run(const char* method, std::vector<void*> arguments)
    {
        ScriptingException* exception = nullptr;
        ScriptingObject* result = CallIn("ScriptClips", method, std::move(arguments), &exception);
        EXPECT_EQ(ExceptionClass(exception), "<none>") << method;
        return result;
    }
};
} // namespace

TEST_F(ScriptClipTest, AScriptFedSampleIsReadWhenCreatedAndPlaysItsSamples)
{
    AudioClip* clip = MakeScriptClip(0.5f, false);
    ASSERT_TRUE(clip->CreateUserSound(6000, 1, 48000, false));
    ASSERT_NE(clip->GetLegacyData(), nullptr);
    EXPECT_TRUE(clip->GetLegacyData()->madeByScript);
    // 6000 floats: one block of the preallocated 4096 and one of the rest.
    EXPECT_EQ(RunInt("Reads"), 2);
    // The last block is the remainder, 1904 floats.
    EXPECT_EQ(RunInt("LastLength"), 6000 - 4096);
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.125f);

    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), 0.5f);
    // Still two reads: a sample that is not streamed was filled at creation, and playing it does
    // not return to the script.
    EXPECT_EQ(RunInt("Reads"), 2);
}

TEST_F(ScriptClipTest, AScriptFedStreamIsReadWhilePlayingAndRepositionedThroughTheScript)
{
    AudioClip* clip = MakeScriptClip(0.25f, false);
    ASSERT_TRUE(clip->CreateUserSound(48000 * 10, 1, 48000, true));
    int afterCreation = RunInt("Reads");
    // A stream of 480000 frames reads just one block of 4096 when it is created.
    EXPECT_EQ(afterCreation, 1);
    EXPECT_EQ(RunInt("LastLength"), 4096);

    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    std::vector<float> left = Render(10000);
    EXPECT_FLOAT_EQ(left.back(), 0.25f);
    // Three blocks hold 12288 frames, enough for the 10000 rendered, where two would stop at 8192.
    EXPECT_EQ(RunInt("Reads"), 3);
    // No position has been reported yet; -1 is the value before the first seek.
    EXPECT_EQ(RunInt("LastPosition"), -1);

    ASSERT_EQ(source->GetMainChannel()->SetPositionPCM(100000), kResultOK);
    Render(16);
    EXPECT_EQ(RunInt("LastPosition"), 100000);
}

TEST_F(ScriptClipTest, AReaderThatThrowsIsLoggedAndItsBlockIsSilent)
{
    AudioClip* clip = MakeScriptClip(0.75f, true);
    // The recorder has to exist before CreateUserSound, because the first read, and so the first
    // exception, happens inside it. Creation still succeeds.
    AudioLogRecorder recorder;
    ASSERT_TRUE(clip->CreateUserSound(48000, 1, 48000, true));
    ASSERT_FALSE(recorder.entries.empty());
    EXPECT_NE(recorder.entries[0].text.find("the reader failed"), std::string::npos) << recorder.entries[0].text;
    EXPECT_EQ(recorder.entries[0].instanceID, clip->GetInstanceID());

    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    // The reader was set up with 0.75, so 0 shows that the failed block was silenced.
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
}

TEST_F(ScriptClipTest, ASoundOfAnotherClipIsNotFedByTheScriptCallbacks)
{
    AudioClip* resourceClip = MakeClip();
    AudioLogRecorder recorder;
    Sound* sound = resourceClip->GetSoundHandle().GetInstance()->m_Sound;
    ASSERT_NE(sound, nullptr);
    float block[16] = {};
    // The callbacks are called directly with the sound of an ordinary clip. Each refuses with its
    // own result and logs one entry, hence the two expected below.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, block, sizeof(block)), kResultFileEOF);
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 0, kTimeUnitPCM), kResultFileCouldNotSeek) << "the read answers end of file, the seek cannot-seek";
    ASSERT_EQ(recorder.entries.size(), 2u);
    EXPECT_EQ(recorder.entries[0].text.substr(0, recorder.entries[0].text.find('\n')),
              "Trying to call static SoundKit::Result AudioClip::ScriptPCMReadCallback(SoundKit::Sound *, void *, unsigned "
              "int) on non-legacy AudioClip!");
}

TEST_F(ScriptClipTest, ARecordOutlivingItsScriptFedClipNoLongerReachesIt)
{
    AudioClip* clip = MakeScriptClip(0.5f, false);
    ASSERT_TRUE(clip->CreateUserSound(48000 * 10, 1, 48000, true));
    // A copy of the handle keeps the record alive past the clip, as a playing channel does.
    SoundHandle kept = clip->GetSoundHandle();
    SoundHandleInstance* record = kept.GetInstance();
    ASSERT_NE(record, nullptr);
    Sound* sound = record->m_Sound;
    ASSERT_NE(sound, nullptr);
    // Removed from the fixture's list before it is destroyed, so that the fixture does not destroy
    // it again.
    m_Clips.erase(std::find(m_Clips.begin(), m_Clips.end(), clip));
    DestroySingleObject(clip);

    // Destroying the clip clears the record's back pointer. The callbacks then find no clip to
    // feed from and refuse, while the kept handle holds the sound alive for the calls.
    EXPECT_EQ(record->m_Clip, nullptr);
    float block[16] = {};
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, block, sizeof(block)), kResultFileEOF);
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 0, kTimeUnitPCM), kResultFileCouldNotSeek);
}

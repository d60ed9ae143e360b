/*
 * Checks where a source's sound goes when its output is a mixer group. The fixture turns a mixer
 * description into stream bytes, reads them into a new mixer, wakes it and makes a group object
 * that points at it. A test passes that group to a source by instance ID, plays the source, then
 * compares the parent of its wet group with the mixer's runtime groups and looks at the rendered
 * level.
 */
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Audio/Tests/MixerTestSupport.h"

#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

using namespace mixertest;

namespace
{
// Master(0) <- Music(1), all at 0 dB.
MixerDesc MusicMixer()
{
    MixerDesc mixer;
    mixer.name = "Music Mixer";
    // Volume and pitch are positions in the snapshot's values: Master takes values[0] = 0 dB and
    // values[1] = 1, Music takes values[2] and values[3].
    mixer.groups = {{-1, 0, 1, false, false, false}, {0, 2, 3, false, false, false}};
    mixer.groupGUIDs = {{1, 0, 0, 0}, {2, 0, 0, 0}};
    mixer.snapshots = {SnapshotDesc{MixerNameHash("Snapshot"), {0.0f, 1.0f, 0.0f, 1.0f}, {}, {}}};
    mixer.snapshotGUIDs = {{3, 0, 0, 0}};
    mixer.groupNames = NameBuffer({"Master", "Music"});
    return mixer;
}

class MixerSourceTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        RegisterMixerClasses();
    }

    // Releasing a mixer's groups hands their sources' groups to the kit's master group, so the
    // mixers may go before the sources.
    void TearDown() override
    {
        for (Object* object : m_MixerObjects)
            DestroySingleObject(object);
        m_MixerObjects.clear();
        AudioSourceTest::TearDown();
    }

    AudioMixerGroup* MakeMixerGroup(const MixerDesc& desc, uint32_t groupIndex, AudioMixer** mixerOut = nullptr)
    {
        AudioMixer* mixer = Produce<AudioMixer>(kAudioMixerClassID);
        m_MixerObjects.push_back(mixer);
        ReadObject(MixerBytes(desc, false), *mixer);
        // The bytes have to be read first, or the mixer would wake with its default fields instead
        // of the described ones.
        mixer->AwakeAfterLoad(kDefaultAwakeFromLoad);
        AudioMixerGroup* group = Produce<AudioMixerGroup>(kAudioMixerGroupClassID);
        m_MixerObjects.push_back(group);
        group->m_AudioMixer = mixer;
        // Copying the first word is enough for GUIDs such as {2, 0, 0, 0}, whose other words are
        // zero.
        group->m_GroupID.data[0] = desc.groupGUIDs[groupIndex][0];
        if (mixerOut != nullptr)
            *mixerOut = mixer;
        return group;
    }

    std::vector<Object*> m_MixerObjects;
};
} // namespace

TEST_F(MixerSourceTest, ASourcePlaysThroughItsMixerGroupAndWakesTheMixer)
{
    AudioMixer* mixer = nullptr;
    AudioMixerGroup* music = MakeMixerGroup(MusicMixer(), 1, &mixer);
    AudioSource* source = MakeSource(MakeClip());
    source->SetOutputAudioMixerGroup(PPtr<Object>(music->GetInstanceID()));
    source->Play(0.0);
    ASSERT_NE(mixer->GetRuntime(), nullptr);
    SoundKit::ChannelGroup* parent = nullptr;
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, mixer->GetRuntime()->groupChannelGroups[1]);
    SoundKit::DSP* head = nullptr;
    // Group 0 is Master, so an active DSP head there shows that playing a source in the child
    // group has woken the whole mixer.
    mixer->GetRuntime()->groupChannelGroups[0]->getDSPHead(&head);
    bool active = false;
    head->getActive(&active);
    EXPECT_TRUE(active);
    m_Manager->Update();
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);
}

TEST_F(MixerSourceTest, AMutedGroupParksItsSourcesAndABrokenMixerFallsBackToTheManager)
{
    MixerDesc muted = MusicMixer();
    muted.groups[1].mute = true;
    AudioMixer* mixer = nullptr;
    AudioMixerGroup* music = MakeMixerGroup(muted, 1, &mixer);
    AudioSource* source = MakeSource(MakeClip());
    source->SetOutputAudioMixerGroup(PPtr<Object>(music->GetInstanceID()));
    source->Play(0.0);
    SoundKit::ChannelGroup* parent = nullptr;
    source->GetWetGroup()->getParentGroup(&parent);
    // The mute is applied by routing: the source hangs below muteGroup and not below
    // groupChannelGroups[1].
    EXPECT_EQ(parent, mixer->GetRuntime()->muteGroup);
    m_Manager->Update();
    EXPECT_EQ(RenderOne(), 0.0f);

    MixerDesc broken = MusicMixer();
    // One name for two groups makes the mixer unusable. The recorder is created before the mixer,
    // so it also catches messages from loading.
    broken.groupNames = NameBuffer({"Master"});
    AudioLogRecorder log;
    AudioMixerGroup* orphan = MakeMixerGroup(broken, 1);
    AudioSource* other = MakeSource(MakeClip(), true, "Other");
    other->SetOutputAudioMixerGroup(PPtr<Object>(orphan->GetInstanceID()));
    other->Play(0.0);
    other->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_FALSE(log.Starting("Mixer is not initialized").empty());
}

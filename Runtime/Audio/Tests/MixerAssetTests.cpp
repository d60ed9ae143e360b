/*
 * Checks how mixer assets are read, validated, written and looked up, without starting the kit. A
 * MixerDesc describes a mixer, MixerBytes turns it into serialized bytes, and reading those into
 * an AudioMixer builds the constant the tests inspect; writing the object must give the same bytes
 * back. Most tests start from SampleMixer and change one thing, so its indices have to stay
 * consistent with each other. The fixture owns the objects it makes and destroys them before the
 * manager.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/Tests/MixerTestSupport.h"

#include <functional>

#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

using namespace mixertest;

namespace
{
// Three groups (Master with Music and SFX below it), four effects (an embedded fader, a plug-in
// effect with one parameter, a send into a receive), two snapshots and one exposed parameter.
MixerDesc SampleMixer()
{
    // Groups, effects and snapshots refer to each other by index, and volumes, pitches, wet levels
    // and effect parameters are indices into the value list of a snapshot. The nine values are
    // used as 0 to 5 for volume and pitch of the three groups, 6 and 7 for the plug-in's wet level
    // and parameter, and 8 for the send's wet level.
    MixerDesc mixer;
    mixer.name = "Game Mixer";
    mixer.snapshotRefs = {};
    mixer.suspendThreshold = -60.0f;
    mixer.enableSuspend = false;
    mixer.groups = {{-1, 0, 1, false, false, false}, {0, 2, 3, false, true, false}, {0, 4, 5, true, false, true}};
    mixer.groupGUIDs = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    EffectDesc fader;
    fader.type = kMixerEffectEmbeddedFader;
    fader.group = 1;
    EffectDesc plugin;
    // Plug-in types count up from 1000 into pluginNames, so 1000 is "Echo" and 1002 is "Chorus".
    plugin.type = 1000;
    plugin.group = 2;
    plugin.wet = 6;
    plugin.parameters = {7};
    EffectDesc send;
    send.type = kMixerEffectSend;
    send.group = 2;
    // Index of the receive in mixer.effects below; prev = 1 names the plug-in the same way.
    // Reordering that list means changing both.
    send.sendTarget = 3;
    send.wet = 8;
    send.prev = 1;
    send.bypass = true;
    EffectDesc receive;
    receive.type = kMixerEffectReceive;
    receive.group = 0;
    mixer.effects = {fader, plugin, send, receive};
    mixer.effectGUIDs = {{20, 0, 0, 1}, {21, 0, 0, 1}, {22, 0, 0, 1}, {23, 0, 0, 1}};
    mixer.numSideChainBuffers = 1;
    SnapshotDesc normal;
    normal.hash = MixerNameHash("Snapshot");
    normal.values = {0.0f, 1.0f, -3.0f, 1.0f, -80.0f, 1.0f, 0.0f, 0.5f, -6.0f};
    SnapshotDesc loud;
    loud.hash = MixerNameHash("Loud");
    loud.values = {6.0f, 1.0f, 0.0f, 2.0f, 0.0f, 0.5f, -10.0f, 0.25f, 0.0f};
    // Parallel arrays: entry i gives the transition type for the parameter in
    // transitionIndices[i], here parameters 0 and 7.
    loud.transitionTypes = {1, 5};
    loud.transitionIndices = {0, 7};
    mixer.snapshots = {normal, loud};
    mixer.snapshotGUIDs = {{30, 0, 0, 0}, {31, 0, 0, 0}};
    // Names lie end to end, each with its terminator: 7 + 6 + 4 = 17 bytes here. They follow the
    // order of the groups.
    mixer.groupNames = NameBuffer({"Master", "Music", "SFX"});
    mixer.snapshotNames = NameBuffer({"Snapshot", "Loud"});
    mixer.pluginNames = NameBuffer({"Echo", "Reverb", "Chorus"});
    // Exposed parameters are stored as name hashes; the index beside this one, 2, is the volume of
    // Music.
    mixer.exposedNames = {MixerNameHash("MusicVolume")};
    mixer.exposedIndices = {2};
    return mixer;
}

// Adds the mixer classes to the manager fixture and keeps a list of the objects made. Start is
// left out, so no kit runs unless a test asks for it.
class MixerAssetTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        RegisterMixerClasses();
    }

    void TearDown() override
    {
        // Goes before the base TearDown because mixers are linked into a list held by the manager,
        // which must still exist while they are destroyed.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        AudioManagerTest::TearDown();
    }

    // The object is destroyed in TearDown. A test that destroys one earlier has to take it out of
    // m_Objects first, or it would be destroyed twice.
    template<class T>
    T* Make(int classID)
    {
        T* object = Produce<T>(classID);
        m_Objects.push_back(object);
        return object;
    }

    // Reads without awakening. The constant is built and checked during the read, so the tests can
    // look at it, or at its absence, straight away.
    AudioMixer* ReadMixer(const MixerDesc& desc, bool bigEndian = false)
    {
        AudioMixer* mixer = Make<AudioMixer>(kAudioMixerClassID);
        ReadObject(MixerBytes(desc, bigEndian), *mixer, bigEndian);
        return mixer;
    }

    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(MixerAssetTest, FactoryDefaults)
{
    AudioMixer* mixer = Make<AudioMixer>(kAudioMixerClassID);
    EXPECT_EQ(mixer->m_SuspendThreshold, -80.0f);
    EXPECT_TRUE(mixer->m_EnableSuspend);
    // The constant comes from reading; a freshly produced mixer has none.
    EXPECT_EQ(mixer->GetConstant(), nullptr);
    EXPECT_TRUE(mixer->m_Snapshots.empty());
    EXPECT_EQ(mixer->m_OutputGroup.GetInstanceID(), 0);
    EXPECT_STREQ(Object::GetClassRecord(kAudioMixerClassID)->className, "AudioMixer");
}

TEST_F(MixerAssetTest, ReadsEveryArrayAndWritesTheSameBytes)
{
    const MixerDesc desc = SampleMixer();
    const std::vector<uint8_t> bytes = MixerBytes(desc, false);
    AudioMixer* mixer = ReadMixer(desc);
    const AudioMixerConstant* constant = mixer->GetConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_STREQ(mixer->GetName(), "Game Mixer");
    EXPECT_EQ(mixer->m_SuspendThreshold, -60.0f);
    EXPECT_FALSE(mixer->m_EnableSuspend);

    ASSERT_EQ(constant->groupCount, 3u);
    EXPECT_EQ(constant->groups[1].parentConstantIndex, 0);
    EXPECT_EQ(constant->groups[2].volumeIndex, 4u);
    // The three flags in a group's description are mute, solo and bypassEffects in that order, so
    // Music is soloed and SFX is muted and bypassed.
    EXPECT_TRUE(constant->groups[1].solo);
    EXPECT_TRUE(constant->groups[2].mute);
    EXPECT_TRUE(constant->groups[2].bypassEffects);
    EXPECT_EQ(constant->groupGUIDs[2].data[3], 12u);
    ASSERT_EQ(constant->effectCount, 4u);
    EXPECT_EQ(constant->effects[1].type, 1000);
    ASSERT_EQ(constant->effects[1].parameterCount, 1u);
    EXPECT_EQ(constant->effects[1].parameterIndices[0], 7u);
    // An effect without parameters gets a null array pointer, not a pointer to an empty array, so
    // the count has to be looked at first.
    EXPECT_EQ(constant->effects[0].parameterIndices.Get(), nullptr);
    EXPECT_EQ(constant->effects[2].sendTargetEffectIndex, 3u);
    EXPECT_TRUE(constant->effects[2].bypass);
    EXPECT_EQ(constant->numSideChainBuffers, 1u);
    ASSERT_EQ(constant->snapshotCount, 2u);
    // The parameter count equals the number of values in a snapshot; the validation test below
    // shows that snapshots of differing length are refused.
    EXPECT_EQ(constant->GetParameterCount(), 9u);
    EXPECT_EQ(constant->snapshots[1].values[7], 0.25f);
    ASSERT_EQ(constant->snapshots[1].transitionCount, 2u);
    EXPECT_EQ(constant->snapshots[1].transitionIndices[1], 7u);
    EXPECT_EQ(constant->snapshots[0].transitionCount, 0u);
    EXPECT_EQ(constant->groupNameBufferSize, 17u);
    EXPECT_STREQ(GetGroupName(*constant, 2), "SFX");
    EXPECT_EQ(constant->exposedParameterIndices[0], 2u);

    // Comparing whole buffers covers the fields not checked one by one above, their order and
    // their padding.
    EXPECT_EQ(WriteObject(*mixer), bytes);
}

TEST_F(MixerAssetTest, EmptyArraysRoundTrip)
{
    MixerDesc desc;
    desc.name = "Empty";
    const std::vector<uint8_t> bytes = MixerBytes(desc, false);
    AudioMixer* mixer = ReadMixer(desc);
    // A mixer without groups, effects or snapshots is valid: it gets a constant with null arrays,
    // which is different from having no constant.
    ASSERT_NE(mixer->GetConstant(), nullptr);
    EXPECT_EQ(mixer->GetConstant()->groups.Get(), nullptr);
    EXPECT_EQ(mixer->GetConstant()->groupNameBuffer.Get(), nullptr);
    EXPECT_EQ(WriteObject(*mixer), bytes);
}

TEST_F(MixerAssetTest, BigEndianFixtureReadsAlike)
{
    const MixerDesc desc = SampleMixer();
    AudioMixer* mixer = ReadMixer(desc, true);
    ASSERT_NE(mixer->GetConstant(), nullptr);
    EXPECT_EQ(mixer->GetConstant()->snapshots[1].values[0], 6.0f);
    // The expected bytes are little-endian although the input was not: the byte order of the
    // source must not survive in the object.
    EXPECT_EQ(WriteObject(*mixer), MixerBytes(desc, false));
}

// Takes the same bytes through two more readers: a serialized file held in memory, and the checked
// read that follows a type tree. Both must rebuild a mixer that writes the original bytes.
TEST_F(MixerAssetTest, SerializedFileWithTypeTreeReadsThroughStreamAndCheckedPasses)
{
    AudioMixer* source = ReadMixer(SampleMixer());
    const std::vector<uint8_t> bytes = WriteObject(*source);
    TypeTree tree;
    BuildTypeTree(*source, tree);

    // These type names and paths are part of the stored format, so renaming a field or changing
    // its type shows up here.
    EXPECT_STREQ(tree.Root().FindChildByPath("m_MixerConstant").GetTypeName(), "AudioMixerConstant");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_OutputGroup").GetTypeName(), "PPtr<AudioMixerGroup>");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Snapshots.Array.data").GetTypeName(), "PPtr<AudioMixerSnapshot>");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_MixerConstant.groups.Array.data").GetTypeName(), "GroupConstant");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_MixerConstant.groupGUIDs.Array.data.data[3]").GetTypeName(), "unsigned int");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_MixerConstant.effects.Array.data.parameterIndices.Array.data").GetTypeName(),
                 "unsigned int");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_MixerConstant.pluginEffectNameBuffer.Array.data").GetTypeName(), "char");

    SerializedFileWriter writer;
    writer.AddType(kAudioMixerClassID, &tree);
    ASSERT_TRUE(writer.AddObjectData(1, kAudioMixerClassID, kAudioMixerClassID, bytes.data(), bytes.size()));
    std::vector<uint8_t> file;
    ASSERT_TRUE(writer.WriteToMemory(file));
    // The cacher is given a pointer into this copy, so the vector must stay alive and keep its
    // size until the file is released.
    std::vector<uint8_t> block(file);
    uint8_t* blocks[] = {block.data()};
    CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(blocks, block.size(), block.size());
    SerializedFile* serialized = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    // Zero is success here, unlike the boolean results of the writer above.
    ASSERT_EQ(serialized->InitializeRead(cacher, nullptr, 0), 0);
    AudioMixer* fromFile = Make<AudioMixer>(kAudioMixerClassID);
    serialized->ReadObject(1, 0, false, nullptr, nullptr, *fromFile);
    // Released before the comparison, so the mixer has to hold its data without the file object.
    serialized->Release();
    EXPECT_EQ(WriteObject(*fromFile), bytes);

    AudioMixer* checked = Make<AudioMixer>(kAudioMixerClassID);
    CheckedReadObject(tree, bytes, *checked);
    EXPECT_EQ(WriteObject(*checked), bytes);
}

TEST_F(MixerAssetTest, ReadingAgainReplacesTheConstant)
{
    AudioMixer* mixer = ReadMixer(SampleMixer());
    MixerDesc small;
    small.groups = {GroupDesc()};
    small.groupGUIDs = {{1, 1, 1, 1}};
    small.groupNames = NameBuffer({"Master"});
    // One snapshot value is the whole parameter table, so the default group's volume and pitch
    // must both use index 0. Without a snapshot the group would make the constant invalid.
    small.snapshots = {SnapshotDesc{0, {0.0f}, {}, {}}};
    small.snapshotGUIDs = {{2, 2, 2, 2}};
    ReadObject(MixerBytes(small, false), *mixer);
    ASSERT_NE(mixer->GetConstant(), nullptr);
    EXPECT_EQ(mixer->GetConstant()->groupCount, 1u);
    // The four effects of the first read must be gone: a second read replaces the constant and
    // does not merge into it.
    EXPECT_EQ(mixer->GetConstant()->effectCount, 0u);
}

TEST_F(MixerAssetTest, ConstantsFailingTheirChecksAreDropped)
{
    // Each case breaks one rule of the sample. Many use the first value out of range: 9 with nine
    // parameters, 3 with three groups, 4 with four effects, type 1003 with plug-in names for 1000
    // to 1002. In the parent cycle both indices are in range, but following 1 to 2 to 1 never
    // reaches the root.
    const struct
    {
        const char* what;
        std::function<void(MixerDesc&)> corrupt;
    } cases[] = {
        {"group GUIDs shorter", [](MixerDesc& m) { m.groupGUIDs.pop_back(); }},
        {"effect GUIDs longer", [](MixerDesc& m) { m.effectGUIDs.push_back({9, 9, 9, 9}); }},
        {"snapshot GUIDs shorter", [](MixerDesc& m) { m.snapshotGUIDs.pop_back(); }},
        {"exposed indices longer", [](MixerDesc& m) { m.exposedIndices.push_back(0); }},
        {"transition indices shorter", [](MixerDesc& m) { m.snapshots[1].transitionIndices.pop_back(); }},
        {"volume index past the parameters", [](MixerDesc& m) { m.groups[1].volume = 9; }},
        {"pitch index none", [](MixerDesc& m) { m.groups[0].pitch = kMixerNoIndex; }},
        {"parent outside the table", [](MixerDesc& m) { m.groups[2].parent = 3; }},
        {"parent cycle", [](MixerDesc& m) { m.groups[1].parent = 2; m.groups[2].parent = 1; }},
        {"self parent", [](MixerDesc& m) { m.groups[2].parent = 2; }},
        {"root with a parent", [](MixerDesc& m) { m.groups[0].parent = 1; }},
        {"effect in no group", [](MixerDesc& m) { m.effects[0].group = kMixerNoIndex; }},
        {"effect group outside", [](MixerDesc& m) { m.effects[0].group = 3; }},
        {"send target outside", [](MixerDesc& m) { m.effects[2].sendTarget = 4; }},
        {"previous effect outside", [](MixerDesc& m) { m.effects[2].prev = 7; }},
        {"wet level outside", [](MixerDesc& m) { m.effects[1].wet = 9; }},
        {"unit parameter outside", [](MixerDesc& m) { m.effects[1].parameters = {7, 12}; }},
        {"snapshot value counts differ", [](MixerDesc& m) { m.snapshots[1].values.pop_back(); }},
        {"transition index outside", [](MixerDesc& m) { m.snapshots[1].transitionIndices[0] = 9; }},
        {"exposed index outside", [](MixerDesc& m) { m.exposedIndices[0] = 100; }},
        {"group names missing one", [](MixerDesc& m) { m.groupNames = NameBuffer({"Master", "Music"}); }},
        {"group name without its end", [](MixerDesc& m) { m.groupNames.pop_back(); }},
        {"plug-in name missing", [](MixerDesc& m) { m.effects[1].type = 1003; }},
        {"groups without snapshots", [](MixerDesc& m) { m.snapshots.clear(); m.snapshotGUIDs.clear(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh sample per case, so that the damage of one case cannot hide whether the next is
        // detected.
        MixerDesc desc = SampleMixer();
        c.corrupt(desc);
        // In place before the read, because the message is logged while reading.
        ConsoleCapture console;
        AudioMixer* mixer = ReadMixer(desc);
        // One bad index drops the whole constant, not just the entry concerned. The mixer itself
        // survives and keeps its name, which the message contains.
        EXPECT_EQ(mixer->GetConstant(), nullptr);
        EXPECT_NE(console.Text().find("AudioMixer Game Mixer: its runtime data is invalid"), std::string::npos) << console.Text();
    }
}

TEST_F(MixerAssetTest, NoneIsAcceptedWhereAFieldAllowsIt)
{
    MixerDesc desc = SampleMixer();
    // Wet level, send target and previous effect may be absent. The same value is refused above
    // for a group's pitch and for the group of an effect.
    desc.effects[1].wet = kMixerNoIndex;
    desc.effects[2].sendTarget = kMixerNoIndex;
    desc.effects[2].prev = kMixerNoIndex;
    ConsoleCapture console;
    AudioMixer* mixer = ReadMixer(desc);
    EXPECT_NE(mixer->GetConstant(), nullptr);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(MixerAssetTest, WritingWithoutAConstantLogsAndWritesAnEmptyOne)
{
    AudioMixer* mixer = Make<AudioMixer>(kAudioMixerClassID);
    mixer->SetName("Unbuilt");
    ConsoleCapture console;
    const std::vector<uint8_t> bytes = WriteObject(*mixer);
    EXPECT_NE(console.Text().find("Unable to generate valid runtime data for serialization of AudioMixer: Unbuilt."), std::string::npos);
    MixerDesc empty;
    empty.name = "Unbuilt";
    // The written bytes equal those of a description with nothing but a name set, so the defaults
    // of MixerDesc have to agree with those of a new AudioMixer.
    EXPECT_EQ(bytes, MixerBytes(empty, false));
}

TEST_F(MixerAssetTest, NameHashIsTheStandardCRC32AndLookupsTakeTheFirstMatch)
{
    // The published check value of CRC-32 for these nine digits. Stored assets hold these hashes,
    // so another hash would no longer find their snapshots and parameters.
    EXPECT_EQ(MixerNameHash("123456789"), 0xCBF43926u);
    EXPECT_EQ(MixerNameHash(""), 0u);
    MixerDesc desc = SampleMixer();
    // A second "Loud" at index 2 with the same hash; the lookup has to stop at index 1.
    desc.snapshots.push_back(desc.snapshots[1]);
    desc.snapshotGUIDs.push_back({32, 0, 0, 0});
    AudioMixer* mixer = ReadMixer(desc);
    const AudioMixerConstant& constant = *mixer->GetConstant();
    EXPECT_EQ(FindSnapshotByName(constant, "Loud"), 1);
    // Lookups are case-sensitive, since the hash is taken over the name as given.
    EXPECT_EQ(FindSnapshotByName(constant, "loud"), -1);
    EXPECT_EQ(FindSnapshotByName(constant, "Snapshot"), 0);
    EXPECT_EQ(FindExposedParameter(constant, "MusicVolume"), 0);
    EXPECT_EQ(FindExposedParameter(constant, "musicvolume"), -1);
    GUID guid;
    guid.data[0] = 5, guid.data[1] = 6, guid.data[2] = 7, guid.data[3] = 8;
    EXPECT_EQ(FindGroupByGUID(constant, guid), 1);
    // Three of the four words still match Music's GUID, which is not enough.
    guid.data[3] = 9;
    EXPECT_EQ(FindGroupByGUID(constant, guid), -1);
    EXPECT_STREQ(GetPluginEffectName(constant, 1000), "Echo");
    EXPECT_STREQ(GetPluginEffectName(constant, 1002), "Chorus");
    // 1003 is one past the last of the three names, and 0 is below the plug-in range; both give
    // null instead of reading outside the buffer.
    EXPECT_EQ(GetPluginEffectName(constant, 1003), nullptr);
    EXPECT_EQ(GetPluginEffectName(constant, 0), nullptr);
}

TEST_F(MixerAssetTest, SnapshotIndexComesFromTheAssetName)
{
    AudioMixer* mixer = ReadMixer(SampleMixer());
    AudioMixerSnapshot* loud = Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID);
    loud->SetName("Loud");
    EXPECT_EQ(mixer->GetSnapshotIndex(loud), 1);
    // Null and unknown names both fall back to index 0, so a caller cannot tell them from the
    // first snapshot by the result. Only the unknown name is logged.
    EXPECT_EQ(mixer->GetSnapshotIndex(nullptr), 0);
    loud->SetName("LOUD");
    ConsoleCapture console;
    EXPECT_EQ(mixer->GetSnapshotIndex(loud), 0);
    EXPECT_NE(console.Text().find("Snapshot name does not exist: LOUD"), std::string::npos);

    mixer->m_StartSnapshot = loud;
    // Renamed after being assigned: the start index is worked out from the name the asset has at
    // the time of the call.
    loud->SetName("Loud");
    EXPECT_EQ(mixer->GetStartSnapshotIndex(), 1);
}

TEST_F(MixerAssetTest, CheckConsistencyFallsBackToTheFirstSnapshot)
{
    AudioMixer* mixer = Make<AudioMixer>(kAudioMixerClassID);
    // An ID that belongs to no object. With no snapshots to fall back to, the reference is left as
    // it is.
    mixer->m_StartSnapshot = PPtr<AudioMixerSnapshot>(123456);
    mixer->CheckConsistency();
    EXPECT_EQ(mixer->m_StartSnapshot.GetInstanceID(), 123456);

    AudioMixerSnapshot* first = Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID);
    mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(first));
    // Now there is a snapshot in the list, and the unresolvable reference is replaced by it.
    mixer->CheckConsistency();
    EXPECT_EQ(mixer->m_StartSnapshot.GetInstanceID(), first->GetInstanceID());

    AudioMixerSnapshot* second = Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID);
    // This one exists but was never added to m_Snapshots. It is kept, so the check asks whether
    // the reference resolves, not whether the list contains it.
    mixer->m_StartSnapshot = second;
    mixer->CheckConsistency();
    EXPECT_EQ(mixer->m_StartSnapshot.GetInstanceID(), second->GetInstanceID());
}

TEST_F(MixerAssetTest, DestroyingAMixerReleasesTheMixersOutputtingIntoIt)
{
    AudioMixer* a = ReadMixer(SampleMixer());
    AudioMixer* b = ReadMixer(SampleMixer());
    AudioMixer* c = ReadMixer(SampleMixer());
    AudioMixerGroup* groupOfA = Make<AudioMixerGroup>(kAudioMixerGroupClassID);
    groupOfA->m_AudioMixer = a;
    AudioMixerGroup* groupOfB = Make<AudioMixerGroup>(kAudioMixerGroupClassID);
    groupOfB->m_AudioMixer = b;
    // The chain is C into B into A, each through a group that belongs to the target mixer.
    // Destroying A must therefore reach C by way of B.
    b->m_OutputGroup = groupOfA;
    c->m_OutputGroup = groupOfB;
    // A outputs into B too: the cascade must end.
    a->m_OutputGroup = groupOfB;
    for (AudioMixer* mixer : {a, b, c})
        mixer->AwakeAfterLoad(kDefaultAwakeFromLoad);

    // Removed from the fixture's list first, as TearDown would destroy it a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), a));
    DestroySingleObject(a);
    // Both lose their constant but remain alive as objects; B and C are the two still listed with
    // the manager.
    EXPECT_EQ(b->GetConstant(), nullptr);
    EXPECT_EQ(c->GetConstant(), nullptr);
    int listed = 0;
    for (ListNode<AudioMixer>* node = m_Manager->GetMixers().begin(); node != m_Manager->GetMixers().end(); node = node->next)
        ++listed;
    EXPECT_EQ(listed, 2);
}

TEST_F(MixerAssetTest, GroupsAndSnapshotsKeepStoredGUIDsAndGetFreshOnesFromCode)
{
    AudioMixer* mixer = Make<AudioMixer>(kAudioMixerClassID);
    AudioMixerGroup* child = Make<AudioMixerGroup>(kAudioMixerGroupClassID);
    Bytes group(false);
    // Built by hand in stored order: name, mixer reference, the four GUID words, the child count,
    // then the child. Writing the loaded group has to give exactly this back.
    group.Text("Music").Reference(mixer->GetInstanceID()).Put(1u).Put(2u).Put(3u).Put(4u).Put(int32_t(1)).Reference(child->GetInstanceID());
    AudioMixerGroup* loaded = Make<AudioMixerGroup>(kAudioMixerGroupClassID);
    ReadObject(group.bytes, *loaded);
    // An ordinary load must leave the stored GUID alone, or references by GUID would stop
    // matching.
    loaded->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(GUIDWords(loaded->m_GroupID), (Words{1, 2, 3, 4}));
    EXPECT_EQ(loaded->m_AudioMixer.GetInstanceID(), mixer->GetInstanceID());
    ASSERT_EQ(loaded->m_Children.size(), 1u);
    EXPECT_EQ(WriteObject(*loaded), group.bytes);

    // Big-endian this time, so the GUID words are also checked for byte swapping.
    Bytes snapshot(true);
    snapshot.Text("Loud").Reference(mixer->GetInstanceID()).Put(5u).Put(6u).Put(7u).Put(8u);
    AudioMixerSnapshot* loadedSnapshot = Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID);
    ReadObject(snapshot.bytes, *loadedSnapshot, true);
    loadedSnapshot->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(GUIDWords(loadedSnapshot->m_SnapshotID), (Words{5, 6, 7, 8}));

    AudioMixerGroup* fromCode = Make<AudioMixerGroup>(kAudioMixerGroupClassID);
    // Awakening an object created from code is what gives it a GUID. The last comparison guards
    // against one fixed value being handed to both.
    fromCode->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    AudioMixerSnapshot* snapshotFromCode = Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID);
    snapshotFromCode->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_NE(GUIDWords(fromCode->m_GroupID), (Words{0, 0, 0, 0}));
    EXPECT_NE(GUIDWords(snapshotFromCode->m_SnapshotID), (Words{0, 0, 0, 0}));
    EXPECT_NE(GUIDWords(fromCode->m_GroupID), GUIDWords(snapshotFromCode->m_SnapshotID));

    TypeTree tree;
    BuildTypeTree(*loaded, tree);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_GroupID").GetTypeName(), "GUID");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Children.Array.data").GetTypeName(), "PPtr<AudioMixerGroup>");
}

TEST_F(MixerAssetTest, WithoutARunningKitMixerOperationsDoNothing)
{
    // The constant is valid, and both the GUID and the parameter name used below exist in it. The
    // refusals can thus only come from the kit not running, as Start is never called.
    AudioMixer* mixer = ReadMixer(SampleMixer());
    GUID master;
    master.data[0] = 1, master.data[1] = 2, master.data[2] = 3, master.data[3] = 4;
    ConsoleCapture console;
    EXPECT_FALSE(mixer->EnsureRuntime());
    EXPECT_EQ(mixer->GetGroupChannelGroup(master), nullptr);
    EXPECT_FALSE(mixer->SetExposedParameter("MusicVolume", 1.0f));
    mixer->ConnectOutput();
    mixer->WakeUp();
    mixer->Update(0.016f);
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    // A project without running audio may make these calls each frame, so they have to stay silent
    // as well as harmless.
    EXPECT_EQ(console.Text(), "");
}

/*
 * Runs audio clips through a live audio manager, from setting up resource and load settings to
 * loading, playing, unloading and serialising them. The fixture writes one WAV file, and its clip
 * builder points each new clip at the samples inside it. A clip holds no sound until it is
 * awakened or told to load; after that the tests read its load state, the record behind its sound
 * handle, or the frames the kit captured. The fixture's teardown destroys the clips it still lists
 * before the manager goes, so a test that destroys a clip itself must first take it off that list.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include <vector>

#include "Platform/SoundKit/Tests/KitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace SoundKit;

namespace
{
// Not zero, so a load that ignored the resource offset would start in the filler instead of at the
// WAV header.
const size_t kPrefix = 64;
const int kFrames = 1000;

// A started audio manager and a resource file holding a mono 16-bit WAV after 64 filler bytes.
class AudioClipTest : public AudioManagerTest
{
protected:
    // The class must be registered before MakeClip can produce a clip, and the file must exist
    // before one loads. The sample value 8192 is a quarter of the 16-bit full scale of 32768, so
    // it plays back as 0.25.
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        AudioClip::RegisterClass();
        m_Path = TempPath("audio_clip_resource.bytes");
        std::vector<int16_t> samples(kFrames, int16_t(8192));
        WriteWav16(m_Path, samples, 48000, kPrefix);
        Start();
        ASSERT_NE(GetSoundManager(), nullptr);
    }

    // Clips go first, while the manager and the kit that their sounds belong to still exist.
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        AudioManagerTest::TearDown();
    }

    // Returns a configured clip that has not been awakened, so a test can still change its
    // settings before calling AwakeAfterLoad or LoadAudioData. The fixture owns the clip through
    // m_Clips.
    AudioClip* MakeClip(bool preload = true)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetDefaults();
        // The range covers the 44-byte WAV header plus two bytes for each mono frame: 44 + 2 *
        // 1000 = 2044 bytes, starting at offset 64.
        clip->SetResource(StreamedResource{m_Path, kPrefix, 44 + 2 * kFrames});
        clip->SetFormat(48000, 1, 16, float(kFrames) / 48000.0f);
        // The arguments are load type, compression format, tracker flag, preload flag and
        // background flag, in that order.
        clip->SetLoadSettings(kAudioClipDecompressOnLoad, 0, false, preload, false);
        m_Clips.push_back(clip);
        return clip;
    }

    std::string m_Path;
    std::vector<AudioClip*> m_Clips;
};
} // namespace

TEST_F(AudioClipTest, APreloadingClipLoadsItsResourceRangeOnAwakeAndPlaysIt)
{
    AudioClip* clip = MakeClip();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // The record must keep the offset and size along with the path, since the path alone would not
    // tell two clips in one file apart.
    EXPECT_EQ(clip->GetSoundHandle().GetInstance()->m_Resource, (SoundResource{m_Path, kPrefix, 44 + 2 * kFrames}));

    SoundChannel channel = clip->CreateChannel(true, 0);
    ASSERT_NE(channel.Get(), nullptr);
    channel->setChannelGroup(m_Manager->GetChannelGroup_NoFX_IgnoreVolume());
    // The channel is given its group first. Clearing the field and then calling UpdatePauseState
    // lets it run, and both must come before the render or the capture would be silent.
    channel->m_Paused = false;
    channel->UpdatePauseState();
    ASSERT_EQ(RenderFrames(System(), 256), kResultOK);
    std::vector<float> samples = GetCapturedSamples(nullptr, nullptr);
    // The capture is interleaved stereo, so two samples make one frame.
    ASSERT_GE(samples.size(), 2u);
    EXPECT_FLOAT_EQ(samples[0], 0.25f);
}

// The player empties the manager's slot before destroying it: the clips' released records still
// drain on the kit the sound manager was made with.
TEST_F(AudioClipTest, ALoadedClipDrainsWhenTheManagerIsDestroyedOutOfItsSlot)
{
    AudioClip* clip = MakeClip();
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // From here on, code that looks the manager up by its slot finds nothing, although the manager
    // object is still alive until the next line.
    SetGameManagerAt(kGameManagerSlotAudioManager, nullptr);
    DestroyManager();
    // The clip outlives the manager. Its handle has to read as unloaded instead of pointing at a
    // freed record, and TearDown still destroys the clip afterwards.
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
}

TEST_F(AudioClipTest, AStartTimeDelaysTheChannelToThatDSPClock)
{
    AudioClip* clip = MakeClip();
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // A start time is an absolute clock value, not a delay, so the current clock is added to the
    // 200 frames.
    uint64_t start = m_Manager->GetDSPClock() + 200;
    SoundChannel channel = clip->CreateChannel(true, start);
    ASSERT_NE(channel.Get(), nullptr);
    channel->setChannelGroup(m_Manager->GetChannelGroup_NoFX_IgnoreVolume());
    channel->m_Paused = false;
    channel->UpdatePauseState();
    ASSERT_EQ(RenderFrames(System(), 512), kResultOK);
    std::vector<float> samples = GetCapturedSamples(nullptr, nullptr);
    size_t first = 0;
    // Steps through the left samples of the stereo capture. If everything is silent, the bound
    // stops the search at the frame count, which then fails the comparison.
    while (first < samples.size() / 2 && samples[first * 2] == 0.0f)
        ++first;
    // The frame index is compared with the clock value itself. This relies on the capture starting
    // at clock 0, and on the 512 rendered frames reaching past the start time.
    EXPECT_EQ(first, size_t(start));
}

TEST_F(AudioClipTest, LoadTypesChooseTheKitModeAndHandleFlags)
{
    // These flags are expected whatever the load settings are; a row adds only what its own
    // settings change.
    const unsigned kBase = kModeLoopNormal | kMode3D;
    // Inputs come first, then the expected mode, flags and message. A null error means that the
    // console must stay empty.
    struct Row
    {
        const char* name;
        int loadType;
        int compression;
        bool tracker;
        int channels;
        bool background;
        unsigned mode;
        uint32_t flags;
        const char* error;
    };
    const char* kTrackerBackground = "At present background loading of tracked music files is not supported";
    // The cases mix on purpose. Load type 1 with six channels turns into a stream when the
    // compression is 2, but stays in memory when it is 0. A tracker clip in compressed memory gets
    // one sound per channel, while a decompressed one does not. A tracker clip asked to load in
    // the background logs an error and is opened without kModeNonBlocking.
    const Row rows[] = {
        {"decompress on load", 0, 0, false, 1, false, kBase | kModeSoftware | kModeCreateSample, 0, nullptr},
        {"compressed in memory", 1, 0, false, 1, false, kBase | kModeSoftware | kModeCreateCompressedSample, 0, nullptr},
        {"streaming", 2, 0, false, 1, false, kBase | kModeSoftware | kModeCreateStream, SoundHandle::kFlagOneSoundPerChannel, nullptr},
        {"six-channel compressed is streamed", 1, 2, false, 6, false, kBase | kModeSoftware | kModeCreateStream,
         SoundHandle::kFlagOneSoundPerChannel, nullptr},
        {"six-channel format 0 stays in memory", 1, 0, false, 6, false, kBase | kModeSoftware | kModeCreateCompressedSample, 0, nullptr},
        {"hardware format 4", 0, 4, false, 1, false, kBase | kModeHardware | kModeCreateSample, 0, nullptr},
        {"hardware format 5", 0, 5, false, 1, false, kBase | kModeHardware | kModeCreateSample, 0, nullptr},
        {"background", 0, 0, false, 1, true, kBase | kModeSoftware | kModeCreateSample | kModeNonBlocking, 0, nullptr},
        {"tracker compressed", 1, 0, true, 1, false,
         kBase | kModeSoftware | kModeAccurateTime | kModeCreateCompressedSample, SoundHandle::kFlagOneSoundPerChannel, nullptr},
        {"tracker decompressed", 0, 0, true, 1, false, kBase | kModeSoftware | kModeAccurateTime | kModeCreateSample, 0, nullptr},
        {"tracker in background blocks", 0, 0, true, 1, true, kBase | kModeSoftware | kModeAccurateTime | kModeCreateSample, 0,
         kTrackerBackground},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Created anew for each row, so a message from one row cannot satisfy or spoil the check
        // of the next.
        ConsoleCapture console;
        AudioClip* clip = MakeClip();
        // Changes only what the clip declares. The file stays mono, so the six-channel rows test
        // the choice of mode and not six-channel playback.
        clip->SetFormat(48000, row.channels, 16, 1.0f);
        clip->SetLoadSettings(row.loadType, row.compression, row.tracker, true, row.background);
        // Called directly, so the load does not depend on the preload flag or on awakening the
        // clip.
        clip->LoadSoundFromResource();
        SoundHandleInstance* record = clip->GetSoundHandle().GetInstance();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_Mode, row.mode);
        EXPECT_EQ(record->m_Flags, row.flags);
        EXPECT_EQ(record->m_ClipInstanceID, clip->GetInstanceID());
        if (row.error != nullptr)
            EXPECT_NE(console.Text().find(row.error), std::string::npos) << console.Text();
        else
            EXPECT_EQ(console.Text(), "");
    }
}

TEST_F(AudioClipTest, ATrackerClipInMemoryGetsASoundPerChannel)
{
    AudioClip* clip = MakeClip();
    // Compressed in memory plus the tracker flag is the pairing that sets kFlagOneSoundPerChannel,
    // as the table of load types shows.
    clip->SetLoadSettings(kAudioClipCompressedInMemory, 0, true, true, false);
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    SoundHandleInstance* original = clip->GetSoundHandle().GetInstance();
    SoundChannel first = clip->CreateChannel(true, 0);
    SoundChannel second = clip->CreateChannel(true, 0);
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    // Two channels cannot share one such sound. The clip's handle has moved on to another record,
    // which is linked directly behind the original, so the original stays reachable for the
    // channel using it.
    EXPECT_NE(clip->GetSoundHandle().GetInstance(), original);
    EXPECT_EQ(original->m_SiblingNext, clip->GetSoundHandle().GetInstance());
}

// With format 7 the loop is computed from the clip's length and shifted by a lead-in of 2112
// samples. With format 0 the loop stays at the whole file, from 0 to 2999, even though the clip
// claims to be shorter.
TEST_F(AudioClipTest, CompressionFormat7LoopsPastTheLeadInOfSoundsMadeForTheClip)
{
    struct Row
    {
        int compression;
        unsigned loopStart;
        unsigned loopEnd;
    };
    // 0.01 s at 48 kHz: the loop ends at 480 + 2112 samples.
    const Row rows[] = {{7, 2112, 2592}, {0, 0, 3 * kFrames - 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.compression);
        // Three times the usual length, because a loop end of 2592 would lie beyond a file of 1000
        // frames.
        std::vector<int16_t> samples(3 * kFrames, int16_t(100));
        std::string path = TempPath("audio_clip_long.wav");
        WriteWav16(path, samples, 48000);
        AudioClip* clip = MakeClip();
        clip->SetFormat(48000, 1, 16, 0.01f);
        clip->SetLoadSettings(kAudioClipDecompressOnLoad, row.compression, false, true, false);
        SoundHandle handle;
        // The sound is opened straight from the path. The instance ID is the only link to the
        // clip, and through it the manager finds the compression format and length.
        ASSERT_EQ(GetSoundManager()->createSound(path.c_str(), kModeCreateSample, nullptr, handle, 0, clip->GetInstanceID()),
                  kResultOK);
        unsigned start = 0, end = 0;
        ASSERT_EQ(handle.GetInstance()->m_Sound->getLoopPoints(&start, kTimeUnitPCM, &end, kTimeUnitPCM), kResultOK);
        EXPECT_EQ(start, row.loopStart);
        EXPECT_EQ(end, row.loopEnd);
    }
}

TEST_F(AudioClipTest, ClipsThatDoNotPreloadLoadAndUnloadOnDemand)
{
    AudioClip* clip = MakeClip(false);
    // Awakening a clip without the preload flag must leave it unloaded.
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    // The length comes from the clip's stored format, so it is known before any sound exists.
    EXPECT_FLOAT_EQ(clip->GetLength(), float(kFrames) / 48000.0f);
    EXPECT_FALSE(clip->UnloadAudioData());

    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // Membership of this list marks a clip loaded on demand; unloading must take it out again.
    EXPECT_TRUE(clip->m_ModifiedNode.IsInList());
    // A repeated load reports false because there is nothing left to do, just as a repeated unload
    // does below.
    EXPECT_FALSE(clip->LoadAudioData());

    ConsoleCapture console;
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_FALSE(clip->m_ModifiedNode.IsInList());
    EXPECT_FALSE(clip->UnloadAudioData());
}

TEST_F(AudioClipTest, UnloadingWhileLoadingWarnsAndUnloadingAPreloadedClipIsRefused)
{
    AudioClip* pending = MakeClip(false);
    pending->SetLoadSettings(kAudioClipDecompressOnLoad, 0, false, false, true);
    // Keeps background opens pending, so the clip is reliably caught in the middle of loading
    // instead of depending on timing.
    HoldNonBlockingOpens(true);
    ASSERT_TRUE(pending->LoadAudioData());
    ASSERT_EQ(pending->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    ConsoleCapture console;
    // The warning does not stop the unload, which still returns true.
    EXPECT_TRUE(pending->UnloadAudioData());
    EXPECT_NE(console.Text().find("Dynamically unloading a sound that hasn't finished loading yet. If you see this message "
                                  "a lot, some scripts may be doing too many dynamic load/unload operations which will "
                                  "negatively affect performance."),
              std::string::npos)
        << console.Text();
    // The record disposed mid-load is freed once its open finishes.
    HoldNonBlockingOpens(false);
    ASSERT_FALSE(GetSoundManager()->m_Disposed.empty());
    // The kit has to finish the open first; only then can the manager's update free the disposed
    // record. In the other order the record would still be pending.
    System()->update();
    GetSoundManager()->Update();
    EXPECT_TRUE(GetSoundManager()->m_Disposed.empty());

    // Drops the earlier warning, so that the next search sees only what the preloaded clip logs.
    console.Clear();
    AudioClip* preloaded = MakeClip(true);
    preloaded->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(preloaded->UnloadAudioData());
    EXPECT_NE(console.Text().find("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."),
              std::string::npos);
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadStateLoaded);
}

// With audio disabled, loading and unloading both report success without a sound being made, so
// callers need no special case. The clip does not count as loaded on demand even after
// LoadAudioData returned true.
TEST_F(AudioClipTest, DisabledAudioAnswersNeutralValues)
{
    AudioClip* clip = MakeClip(false);
    m_Manager->m_DisableAudio = true;
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(clip->GetLoadState(), 0);
    EXPECT_EQ(clip->CreateChannel(false, 0).Get(), nullptr);
    EXPECT_FALSE(clip->IsLoadedOnDemand());
    // Restored so that the teardown runs with audio enabled, as it does for the other tests.
    m_Manager->m_DisableAudio = false;
}

TEST_F(AudioClipTest, DestroyingAClipReleasesItsRecordAtTheNextUpdate)
{
    AudioClip* clip = MakeClip();
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_FALSE(GetSoundManager()->m_Loaded.empty());
    // Takes the clip off the fixture's list, or TearDown would destroy it a second time.
    m_Clips.clear();
    DestroySingleObject(clip);
    // Updating twice leaves room for a record to be released in one pass and freed in the next.
    GetSoundManager()->Update();
    GetSoundManager()->Update();
    EXPECT_TRUE(GetSoundManager()->m_Loaded.empty());
    EXPECT_TRUE(GetSoundManager()->m_Disposed.empty());
}

TEST_F(AudioClipTest, TheTransferWritesTheFieldsInFileOrderAndReadsThemBack)
{
    AudioClip* source = MakeClip();
    source->SetName("tone");
    // All five settings differ from those MakeClip chose, so one that is not transferred cannot
    // pass by matching a default.
    source->SetLoadSettings(kAudioClipStreaming, 3, true, false, true);
    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, source, sizeof(AudioClip));
        builder.BeginTransfer("Base", "AudioClip", source, 0);
        source->TransferTypeTree(builder);
        builder.EndTransfer();
    }
    std::vector<std::string> names;
    // Visits only the direct children of the root, so the fields inside m_Resource do not appear
    // in the list.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    // The order is part of the stored format. Note that the compression format comes after the
    // resource and not beside the load type.
    const std::vector<std::string> expected = {"m_Name", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample",
                                               "m_Length", "m_IsTrackerFormat", "m_SubsoundIndex", "m_PreloadAudioData",
                                               "m_LoadInBackground", "m_Legacy3D", "m_Resource", "m_CompressionFormat"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::string(tree.Root().FindChildByPath("m_Resource").GetTypeName()), "StreamedResource");

    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source->TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
    size_t length = memory.GetFileLength();
    // The written data must end on a four-byte boundary.
    EXPECT_EQ(length % 4, 0u);
    // The reader works on whole blocks, so the data is copied into a zero-filled one. Only the
    // first cache block is copied, which means the clip has to fit in a single block.
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    memcpy(block.data(), memory.GetCacheBlocks()[0], length);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());
    // Made without SetDefaults, so the values checked below have to come from the stored data.
    AudioClip* target = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Clips.push_back(target);
    // Reads by the layout captured from the source, matching fields against that tree.
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", "AudioClip", nullptr, true);
    target->TransferChecked(reader);
    reader.EndTransfer();
    EXPECT_STREQ(target->GetName(), "tone");
    EXPECT_EQ(target->GetFrequency(), 48000);
    EXPECT_EQ(target->GetChannelCount(), 1);
    EXPECT_FALSE(target->IsPreloadingAudioData());
    EXPECT_FLOAT_EQ(target->GetLength(), float(kFrames) / 48000.0f);

    // The load settings come back: a reload opens the same kit mode as the source would.
    target->SetResource(StreamedResource{m_Path, kPrefix, 44 + 2 * kFrames});
    ASSERT_TRUE(target->LoadAudioData());
    // Streaming and the tracker flag both show in the mode. The background flag was stored too,
    // but a tracker clip does not open in the background, so kModeNonBlocking is absent.
    EXPECT_EQ(target->GetSoundHandle().GetInstance()->m_Mode,
              unsigned(kModeLoopNormal | kMode3D | kModeSoftware | kModeAccurateTime | kModeCreateStream));
}

// Having a type does not imply support: "ogg" maps to 14 and is still unsupported. The lookup is
// case-sensitive, so "MP3" gives 0 and callers must lower the case first. Unknown and empty
// extensions also give 0.
TEST(AudioClipExtensions, TypesByLowerCasedExtension)
{
    struct Row
    {
        const char* extension;
        int type;
        bool supported;
    };
    const Row rows[] = {{"ogg", 14, false}, {"mp2", 13, true}, {"mp3", 13, true}, {"wav", 20, true}, {"it", 10, true}, {"xm", 21, true}, {"s3m", 17, true}, {"mod", 12, true}, {"aiff", 0, false}, {"MP3", 0, false}, {"", 0, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(AudioTypeFromExtension(row.extension), row.type);
        EXPECT_EQ(IsSupportedAudioExtension(row.extension), row.supported);
    }
}

/*
 * Exercises the mixing graph, the system's start-up rules and the kit's memory hooks. The
 * fixture-based tests run on the capture output, where RenderFrames mixes a chosen number of
 * frames on demand and Captured returns everything rendered since the system started, so results
 * can be compared sample by sample. The later tests build their own systems, either to see calls
 * refused around init or to let an output pull audio by itself. Hooks, memory callbacks and static
 * counters are process-wide, so those tests reset the hooks before they create a system and put
 * back what they changed.
 */
#include "Platform/SoundKit/Tests/KitTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace SoundKit;

namespace
{
// Joins the two 32-bit halves of the DSP clock. The cast has to come before the shift, as shifting
// a 32-bit value by 32 is undefined; high 1 and low 5 give 4294967301.
unsigned long long Clock(System* system)
{
    unsigned high = 0, low = 0;
    system->getDSPClock(&high, &low);
    return (unsigned long long)high << 32 | low;
}

std::string NameOf(DSP* dsp)
{
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}
} // namespace

using SoundKitGraph = CaptureSystemTest;

TEST_F(SoundKitGraph, RenderedFramesAdvanceTheClockExactly)
{
    unsigned long long expected = 0;
    // The fixture sets blocks of 256 frames, so these counts fall below, on and above a block
    // edge. The clock has to count frames asked for, not whole blocks: after 1 and 255 it reads
    // 256, and after all five 1769.
    for (unsigned frames : {1u, 255u, 256u, 257u, 1000u})
    {
        ASSERT_EQ(RenderFrames(m_System, frames), kResultOK);
        expected += frames;
        EXPECT_EQ(Clock(m_System), expected) << frames;
    }
    // The capture is interleaved stereo, two floats a frame, so 1769 frames give 3538 samples.
    EXPECT_EQ(Captured().size(), size_t(expected) * 2);
}

TEST_F(SoundKitGraph, AddedUnitsSitBelowTheHeadAndGroupsFeedTheMixTarget)
{
    DSP* head = nullptr;
    ASSERT_EQ(m_Master->getDSPHead(&head), kResultOK);
    // The master group's head feeds the system's own head, which makes the master the last group
    // before the output.
    DSP* output = nullptr;
    ASSERT_EQ(head->getOutput(0, &output, nullptr), kResultOK);
    DSP* systemHead = nullptr;
    m_System->getDSPHead(&systemHead);
    EXPECT_EQ(output, systemHead);

    float one = 1.0f;
    DSP* first = CreateConstantSource(m_System, &one);
    DSP* second = CreateConstantSource(m_System, &one);
    // The new group gets no explicit parent, yet the walk below expects its head under the
    // master's, so creation alone connects it.
    ChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("Child", &group), kResultOK);
    ASSERT_EQ(m_Master->addDSP(first, nullptr), kResultOK);
    ASSERT_EQ(m_Master->addDSP(second, nullptr), kResultOK);

    // Each added unit goes directly below the head and pushes the earlier ones down. From the head
    // the order is therefore second, first, then the child group's head, which was connected
    // before either unit and now feeds the lowest of them.
    DSP* walk = nullptr;
    head->getInput(0, &walk, nullptr);
    EXPECT_EQ(walk, second);
    walk->getInput(0, &walk, nullptr);
    EXPECT_EQ(walk, first);
    walk->getInput(0, &walk, nullptr);
    DSP* groupHead = nullptr;
    group->getDSPHead(&groupHead);
    EXPECT_EQ(walk, groupHead);
    EXPECT_EQ(NameOf(groupHead), "Child");

    // A unit can join a path only once, and never into its own inputs.
    EXPECT_EQ(m_Master->addDSP(first, nullptr), kResultInvalidParam);
    // The group's head already feeds the master's head through the two units, so taking that head
    // as an input would close a loop.
    EXPECT_EQ(groupHead->addInput(head, nullptr), kResultInvalidParam);
}

TEST_F(SoundKitGraph, BypassPassesInputAndInactiveUnitsAreSilent)
{
    float level = 0.25f;
    // The unit stores the address of level, not its value, and reads through it on each callback,
    // so the variable must outlive every render that uses the unit.
    DSP* source = CreateConstantSource(m_System, &level);
    float doubled = 0.75f;
    // The effect ignores its input and writes 0.75, while the source below it writes 0.25. The
    // level captured thus tells which of the two was heard, and 0 means neither.
    DSP* effect = CreateConstantSource(m_System, &doubled);
    ASSERT_EQ(m_Master->addDSP(effect, nullptr), kResultOK);
    ASSERT_EQ(effect->addInput(source, nullptr), kResultOK);

    struct Row
    {
        bool bypass;
        bool active;
        float expected;
    };
    // The last row settles which flag wins: an inactive unit is silent even when bypass would have
    // passed its input on.
    const Row rows[] = {{false, true, 0.75f}, {true, true, 0.25f}, {false, false, 0.0f}, {true, false, 0.0f}};
    for (const Row& row : rows)
    {
        effect->setBypass(row.bypass);
        effect->setActive(row.active);
        // The capture keeps growing across rows, so only samples from this index on belong to the
        // current settings. Eight frames add sixteen samples.
        size_t start = Captured().size();
        ASSERT_EQ(RenderFrames(m_System, 8), kResultOK);
        std::vector<float> samples = Captured();
        for (size_t index = start; index < samples.size(); ++index)
            ASSERT_FLOAT_EQ(samples[index], row.expected) << "bypass " << row.bypass << " active " << row.active;
    }
}

TEST_F(SoundKitGraph, CustomUnitsSeeEqualChannelsAndOutputHoldingTheInput)
{
    // The read callback is captureless, so it reports through statics this run starts afresh.
    static std::atomic<int> s_Calls;
    static std::atomic<bool> s_Matched;
    s_Calls = 0;
    s_Matched = true;
    SoundKit::DSPDescription description = {};
    std::strcpy(description.name, "Check");
    // The callback only compares and never writes to out. A sound output therefore depends on the
    // kit having copied the input there before the call.
    description.read = [](DSPState*, float* in, float* out, unsigned length, int inChannels, int outChannels) {
        s_Calls++;
        if (inChannels != outChannels || std::memcmp(in, out, sizeof(float) * length * unsigned(inChannels)) != 0)
            s_Matched = false;
        return kResultOK;
    };
    DSP* check = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &check), kResultOK);
    float level = 0.5f;
    DSP* source = CreateConstantSource(m_System, &level);
    ASSERT_EQ(m_Master->addDSP(check, nullptr), kResultOK);
    ASSERT_EQ(check->addInput(source, nullptr), kResultOK);
    ASSERT_EQ(RenderFrames(m_System, 512), kResultOK);
    // 512 frames at the fixture's 256-frame block size make two reads, one a block.
    EXPECT_EQ(s_Calls.load(), 2);
    EXPECT_TRUE(s_Matched.load());
    // The source's 0.5 reaches the capture through a unit that wrote nothing, which confirms that
    // the prefilled output is what gets mixed.
    EXPECT_FLOAT_EQ(Captured().back(), 0.5f);
}

TEST_F(SoundKitGraph, GroupVolumeAndReleaseMoveWhatPlayedThroughTheGroup)
{
    ChannelGroup* parent = nullptr;
    ChannelGroup* child = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("Parent", &parent), kResultOK);
    ASSERT_EQ(m_System->createChannelGroup("Child", &child), kResultOK);
    // Puts the child under the parent, so its sound passes through the parent's volume before it
    // reaches the master.
    ASSERT_EQ(parent->addGroup(child), kResultOK);
    float level = 0.5f;
    DSP* source = CreateConstantSource(m_System, &level);
    DSP* childHead = nullptr;
    child->getDSPHead(&childHead);
    // The source is wired straight into the child's head as an input, so it plays without a sound
    // or a channel.
    childHead->addInput(source, nullptr);
    parent->setVolume(0.5f);
    ASSERT_EQ(RenderFrames(m_System, 4), kResultOK);
    // The source's 0.5 times the parent's volume of 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(Captured().back(), 0.25f);

    // Releasing a group hands its children to the master instead of silencing them. The child's
    // source then plays without the parent's volume, so the level returns to 0.5. The master
    // itself refuses release.
    ASSERT_EQ(parent->release(), kResultOK);
    ChannelGroup* newParent = nullptr;
    child->getParentGroup(&newParent);
    EXPECT_EQ(newParent, m_Master);
    ASSERT_EQ(RenderFrames(m_System, 4), kResultOK);
    EXPECT_FLOAT_EQ(Captured().back(), 0.5f);
    EXPECT_EQ(m_Master->release(), kResultInvalidParam);
}

TEST_F(SoundKitGraph, InjectedResultsAndTheCallLog)
{
    std::vector<std::string> log;
    SetCallLog(&log);
    // The count of 2 makes the next two calls fail, after which the third reaches the real method
    // and succeeds. The log still holds three entries, so injected calls are recorded as well.
    InjectResult("ChannelGroup::setVolume", kResultInvalidHandle, 2);
    EXPECT_EQ(m_Master->setVolume(0.5f), kResultInvalidHandle);
    EXPECT_EQ(m_Master->setVolume(0.5f), kResultInvalidHandle);
    EXPECT_EQ(m_Master->setVolume(0.5f), kResultOK);
    // The log is a local vector that the kit writes through a pointer, so it must be detached
    // before the test returns and the fixture goes on calling the kit.
    SetCallLog(nullptr);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "ChannelGroup::setVolume(0.5)");
}

TEST(SoundKitSystem, StartUpRefusalsAndDeviceQueries)
{
    ResetHooks();
    SetPreferredOutput("capture");
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kResultOK);
    SetDeviceSpeakerMode(kSpeakerMode5Point1);
    SpeakerMode mode = kSpeakerModeRaw;
    EXPECT_EQ(system->getDriverCaps(0, nullptr, nullptr, &mode), kResultOK);
    EXPECT_EQ(mode, kSpeakerMode5Point1);
    SetDriverCountOverride(0);
    // Starts at a value no driver count can have, so the check for 0 fails if the call leaves it
    // untouched.
    int drivers = -1;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    // With the driver count forced to 0, even index 0 is out of range, though the same query
    // succeeded above.
    EXPECT_EQ(system->getDriverCaps(0, nullptr, nullptr, &mode), kResultInvalidParam);
    // The null output always has its one driver.
    ASSERT_EQ(system->setOutput(kOutputTypeNoSound), kResultOK);
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 1);

    EXPECT_EQ(system->setSoftwareFormat(4000, kSoundFormatPCMFloat, 0, 8, kResamplerLinear), kResultInvalidParam);
    // A failed init leaves the system usable: the plain init that follows on the same object
    // succeeds. Once it has, the speaker mode can no longer be changed.
    EXPECT_EQ(system->init(32, kInitEnableProfile, nullptr), kResultSocketError);
    ASSERT_EQ(system->init(32, kInitNormal, nullptr), kResultOK);
    EXPECT_EQ(system->setSpeakerMode(kSpeakerModeStereo), kResultInitialized);
    EXPECT_EQ(system->release(), kResultOK);
    // Clears the driver count and speaker mode overrides, which would otherwise carry over into
    // later tests.
    ResetHooks();
}

TEST(SoundKitSystem, OutputsAdvanceTheClockOnTheirOwn)
{
    ResetHooks();
    // SDL reads this variable when its audio starts, so it must be set before init. The dummy
    // driver lets the SDL output run on machines without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (OutputType type : {kOutputTypeNoSound, kOutputTypeSDL})
    {
        System* system = nullptr;
        ASSERT_EQ(System_Create(&system), kResultOK);
        ASSERT_EQ(system->setOutput(type), kResultOK);
        ASSERT_EQ(system->init(32, kInitNormal, nullptr), kResultOK) << GetOutputName(type);
        // Nothing here calls RenderFrames, so the clock moves only if the output pulls audio
        // itself. The deadline turns an output that never starts into a failure after five seconds
        // instead of a hang.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Clock(system) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(Clock(system), 0u) << GetOutputName(type);
        EXPECT_EQ(system->release(), kResultOK);
    }
}

TEST(SoundKitSystem, ReleasingAUnitWaitsForItsRunningRead)
{
    ResetHooks();
    static std::atomic<bool> s_InRead{false};
    static std::atomic<bool> s_Entered{false};
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kResultOK);
    ASSERT_EQ(system->setOutput(kOutputTypeNoSound), kResultOK);
    ASSERT_EQ(system->init(32, kInitNormal, nullptr), kResultOK);
    SoundKit::DSPDescription description = {};
    std::strcpy(description.name, "Slow");
    // s_InRead is true only between the first and last stores of a read. The 50 ms sleep keeps
    // that window wide enough for the test thread to call release inside it.
    description.read = [](DSPState*, float*, float*, unsigned, int, int) {
        s_InRead = true;
        s_Entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s_InRead = false;
        return kResultOK;
    };
    DSP* slow = nullptr;
    ASSERT_EQ(system->createDSP(&description, &slow), kResultOK);
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(slow, nullptr), kResultOK);
    while (!s_Entered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first read may have ended since s_Entered was seen, so this waits until a read is in
    // progress and spins rather than sleeps to catch it early.
    while (!s_InRead.load())
        std::this_thread::yield();
    ASSERT_EQ(slow->release(), kResultOK);
    // If release returned while the read was still sleeping, the flag would still be true here.
    EXPECT_FALSE(s_InRead.load());
    EXPECT_EQ(system->release(), kResultOK);
}

TEST(SoundKitMemory, CallbacksServeEveryAllocationAndSeeItAllFreed)
{
    ResetHooks();
    SetPreferredOutput("capture");
    static std::atomic<int> s_Live{0};
    static std::atomic<int> s_Reallocated{0};
    // s_Live rises on each allocation and falls on each free. A reallocation leaves it alone,
    // since one live block stays one block, so the count returns to zero only if everything was
    // freed.
    ASSERT_EQ(Memory_Initialize(
                  nullptr, 0, [](unsigned size, MemoryType, const char*) { s_Live++; return std::malloc(size); },
                  [](void* pointer, unsigned size, MemoryType, const char*) { s_Reallocated++; return std::realloc(pointer, size); },
                  [](void* pointer, MemoryType, const char*) { s_Live--; std::free(pointer); }, kMemoryAll),
              kResultOK);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kResultOK);
    ASSERT_EQ(system->init(32, kInitNormal, nullptr), kResultOK);
    // While the kit holds memory the callbacks cannot change.
    EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, kMemoryAll), kResultInitialized);
    // A longer block than before grows the units' buffers.
    ASSERT_EQ(RenderFrames(system, 64), kResultOK);
    ASSERT_EQ(RenderFrames(system, 512), kResultOK);
    EXPECT_GT(s_Live.load(), 0);
    EXPECT_GT(s_Reallocated.load(), 0);
    ASSERT_EQ(system->release(), kResultOK);
    EXPECT_EQ(s_Live.load(), 0);
    int current = -1;
    Memory_GetStats(&current, nullptr);
    EXPECT_EQ(current, 0);
    // Goes back to the default allocator. This has to follow the system's release, because the
    // same call was refused above while memory was still held.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, kMemoryAll), kResultOK);
    ResetHooks();
}

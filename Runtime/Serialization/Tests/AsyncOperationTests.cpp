/*
 * Exercises reference-counted operations with their completion callbacks, the chunked queue of
 * instance IDs, and the time-sliced integration of loaded objects. The first three tests drive one
 * class alone; the last writes ten textures to a file, loads them with Perform on the test's own
 * thread, then calls IntegrateTimeSliced as if once per frame. Time comes from a fake clock that
 * moves when an object awakens, so each slice's length is exact. The hooks and the awake callback
 * are globals, which is why that test puts them back at its end.
 */
#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/InstanceIDQueue.h"
#include "Runtime/Serialization/LoadOperation.h"

namespace
{
class CountingOperation : public PreloadManagerOperation
{
public:
    // The counter lives outside the operation, so the test can still read it once the last Release
    // has destroyed the operation.
    explicit CountingOperation(int* destroyed) : m_Destroyed(destroyed) {}
    ~CountingOperation() override { ++*m_Destroyed; }
    void Perform() override {}

private:
    int* m_Destroyed;
};

uint64_t g_FakeNanoseconds = 0;
uint64_t FakeClock()
{
    return g_FakeNanoseconds;
}
// Every awakening costs one millisecond of the fake clock.
void SpendOneMillisecond()
{
    g_FakeNanoseconds += 1000000;
}
} // namespace

TEST(AsyncOperation, ReferenceCountAndCallbacks)
{
    int destroyed = 0;
    auto* operation = ZOLVA_NEW(CountingOperation, kMemSerialization)(&destroyed);
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    operation->Retain();
    // The count goes from 1 to 2 and back to 1, so this Release must not destroy anything.
    operation->Release();
    EXPECT_EQ(destroyed, 0);

    TestLoadAsset* target = ProduceTestObject<TestLoadAsset>(kTestLoadAssetClassID);
    CallbackLog log;
    operation->SetCompletionCallback(&Called, target, &log, &CleanedUp);
    operation->InvokeCompletionCallback();
    // Invoking uses the callback up: this second call runs neither the callback nor its cleanup
    // again.
    operation->InvokeCompletionCallback();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.cleanups, 1);
    EXPECT_EQ(log.target, target);

    CallbackLog cancelled;
    operation->SetCompletionCallback(&Called, target, &cancelled, &CleanedUp);
    // Cancelling runs the cleanup without the callback, and a repeated cancel finds nothing left
    // to clean up.
    operation->CancelCompletionCallback();
    operation->CancelCompletionCallback();
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(cancelled.cleanups, 1);

    CallbackLog gone;
    operation->SetCompletionCallback(&Called, target, &gone, &CleanedUp);
    DestroySingleObject(target);
    operation->InvokeCompletionCallback();
    EXPECT_EQ(gone.calls, 0) << "a missing target skips the callback";
    EXPECT_EQ(gone.cleanups, 1);

    operation->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(InstanceIDQueue, ChunksDoubleTheCapacityAndKeepPushOrder)
{
    InstanceIDQueue queue(kMemSerialization);
    // Capacity is in bytes: one chunk of 4096 holds 1024 four-byte IDs. The next chunk appears
    // when a push fills the current one, not when a later push finds no room.
    EXPECT_EQ(queue.GetCapacity(), 4096);
    for (int i = 1; i <= 1023; ++i)
        queue.Push(i);
    EXPECT_EQ(queue.GetCapacity(), 4096);
    queue.Push(1024);
    EXPECT_EQ(queue.GetCapacity(), 8192) << "the 1024th push fills the first chunk";
    for (int i = 1025; i <= 2047; ++i)
        queue.Push(i);
    EXPECT_EQ(queue.GetCapacity(), 8192);
    queue.Push(2048);
    EXPECT_EQ(queue.GetCapacity(), 16384) << "the third chunk has 8192 bytes";
    EXPECT_EQ(queue.GetBytesQueued(), 2048 * 4);

    InstanceID id = 0;
    for (int i = 1; i <= 1024; ++i)
    {
        ASSERT_TRUE(queue.Pop(id));
        ASSERT_EQ(id, i);
    }
    EXPECT_EQ(queue.GetCapacity(), 12288) << "the first chunk is freed once read past";
    for (int i = 1025; i <= 2048; ++i)
    {
        ASSERT_TRUE(queue.Pop(id));
        ASSERT_EQ(id, i);
    }
    // Both 4096-byte chunks have been read past and freed; the empty 8192-byte one stays and
    // serves the next push.
    EXPECT_EQ(queue.GetCapacity(), 8192);
    EXPECT_FALSE(queue.Pop(id));
    queue.Push(7);
    ASSERT_TRUE(queue.Pop(id));
    EXPECT_EQ(id, 7);
}

TEST(InstanceIDQueue, ReaderKeepingUpWrapsWithinOneChunk)
{
    InstanceIDQueue queue(kMemSerialization);
    InstanceID id = 0;
    // 5000 IDs are 20000 bytes, almost five times the chunk, so an unchanged capacity shows that
    // read space is reused.
    for (int i = 0; i < 5000; ++i)
    {
        queue.Push(i);
        ASSERT_TRUE(queue.Pop(id));
        ASSERT_EQ(id, i);
    }
    EXPECT_EQ(queue.GetCapacity(), 4096);
}

// A load integrates its objects within each frame's budget: here every awakening costs one
// millisecond, so a 4 ms budget integrates four objects per frame.
TEST_F(PersistentManagerTest, TimeSlicedIntegrationStaysWithinItsBudget)
{
    const std::string path = PathOf("textures.assets");
    FixtureFile file;
    for (int i = 1; i <= 10; ++i)
        file.Add<TestTexture2D>(i, kTexture2DClassID, i);
    file.WriteTo(path);

    LoadIntegrationHooks hooks;
    hooks.nanoseconds = &FakeClock;
    SetLoadIntegrationHooks(hooks);
    g_OnAwake = &SpendOneMillisecond;

    auto* operation = ZOLVA_NEW(LoadOperation, kMemSerialization)();
    for (int i = 1; i <= 10; ++i)
    {
        operation->GetInstanceIDs().push_back(m_Manager->GetInstanceIDForPath(path.c_str(), i));
        KeepForCleanup(operation->GetInstanceIDs().back());
    }
    operation->Perform();
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);

    EXPECT_FALSE(operation->IntegrateTimeSliced(0));
    EXPECT_TRUE(AwakeEvents().empty()) << "a budget of 0 integrates nothing";

    std::vector<size_t> perFrame;
    // A count is recorded just for slices that return false, so three entries mean that the fourth
    // call reported completion.
    for (int frame = 0; frame < 5 && !operation->IntegrateTimeSliced(4); ++frame)
        perFrame.push_back(AwakeEvents().size());
    EXPECT_EQ(perFrame, (std::vector<size_t>{4, 8, 10})) << "textures went out while read and again with the table";
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 0u);

    // An activation mutex held elsewhere makes the slice give up at once.
    auto* second = ZOLVA_NEW(LoadOperation, kMemSerialization)();
    second->GetIntegrationQueue().Push(12345);
    std::atomic<int> stage{0};
    std::thread holder([&] {
        m_Manager->GetActivationMutex().Lock();
        stage = 1;
        // Stage 1 says the mutex is held, stage 2 lets it go. Stage 2 is set after the slice
        // returns, so a slice that waited for the mutex would hang here.
        while (stage != 2)
            std::this_thread::yield();
        m_Manager->GetActivationMutex().Unlock();
    });
    while (stage != 1)
        std::this_thread::yield();
    EXPECT_FALSE(second->IntegrateTimeSliced(50));
    stage = 2;
    holder.join();
    // The one queued ID, four bytes, is still there for a later slice.
    EXPECT_EQ(second->GetIntegrationQueue().GetBytesQueued(), 4);

    operation->IntegrateMainThread();
    EXPECT_EQ(operation->GetIntegrationQueue().GetCapacity(), 0);
    operation->Release();
    second->Release();
    g_OnAwake = nullptr;
    SetLoadIntegrationHooks(LoadIntegrationHooks());
}

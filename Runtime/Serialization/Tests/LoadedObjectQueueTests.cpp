#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

namespace
{
// Run-time stand-ins with chosen instance IDs; destroyed with the scope.
class QueueObjects
{
public:
    ~QueueObjects()
    {
        for (InstanceID instanceID : m_IDs)
            DestroySingleObject(FindLiveObject(instanceID));
    }
    template<class T>
    T& Make(int classID, InstanceID instanceID = 0, int32_t value = 0)
    {
        auto* object = static_cast<T*>(Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault));
        object->m_Value = value;
        m_IDs.push_back(object->GetInstanceID());
        return *object;
    }

private:
    std::vector<InstanceID> m_IDs;
};

std::vector<std::pair<int, InstanceID>> Events(LoadEvent::Kind kind)
{
    std::vector<std::pair<int, InstanceID>> picked;
    for (const LoadEvent& event : g_LoadEvents)
    {
        if (event.kind == kind)
            picked.emplace_back(event.classID, event.instanceID);
    }
    return picked;
}

int ValueAsExecutionOrder(Object& component)
{
    return static_cast<TestScriptComponent&>(component).m_Value;
}

class LoadedObjectQueueTest : public testing::Test
{
protected:
    void SetUp() override { g_LoadEvents.clear(); }
    void TearDown() override { SetScriptExecutionOrderFunction(nullptr); }
};
} // namespace

TEST_F(LoadedObjectQueueTest, BucketOfEachClass)
{
    struct Case
    {
        int classID;
        int bucket;
    };
    const Case cases[] = {
        {kAnimatorClassID, 6},
        {kMonoBehaviourClassID, 8},
        {kTerrainDataClassID, 7},
        {kRigidbody2DClassID, 2},
        {kRigidbodyClassID, 2},
        {kCollider2DClassID, 3},
        {kBoxCollider2DClassID, 3},
        {kGameObjectClassID, 5},
        {kCanvasClassID, 4},
        {kTransformClassID, 5},
        {kTestLoadComponentClassID, 5},
        {kTestLoadManagerClassID, 0},
        {kGlobalGameManagerClassID, 0},
        {kTexture2DClassID, 1},
        {kTestLoadAssetClassID, 1},
        {kObjectClassID, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadedObjectQueue::BucketOfClass(c.classID), c.bucket) << "class " << c.classID;
}

TEST_F(LoadedObjectQueueTest, IntegrateAllAwakensBucketByBucketInIDOrder)
{
    QueueObjects objects;
    LoadedObjectQueue queue(kMemBaseObject);
    queue.Add(objects.Make<TestRigidbody2D>(kRigidbody2DClassID));
    queue.Add(objects.Make<TestBoxCollider2D>(kBoxCollider2DClassID));
    queue.Add(objects.Make<TestTexture2D>(kTexture2DClassID));
    queue.Add(objects.Make<TestLoadComponent>(kTestLoadComponentClassID));
    queue.Add(objects.Make<TestScriptComponent>(kMonoBehaviourClassID, 30));
    queue.Add(objects.Make<TestScriptComponent>(kMonoBehaviourClassID, 20));
    queue.IntegrateAll();

    const std::vector<std::pair<int, InstanceID>> awakes = Events(LoadEvent::kAwake);
    ASSERT_EQ(awakes.size(), 6u);
    EXPECT_EQ(awakes[0].first, kTexture2DClassID);
    EXPECT_EQ(awakes[1].first, kRigidbody2DClassID);
    EXPECT_EQ(awakes[2].first, kBoxCollider2DClassID);
    EXPECT_EQ(awakes[3].first, kTestLoadComponentClassID);
    EXPECT_EQ(awakes[4].second, 20);
    EXPECT_EQ(awakes[5].second, 30);
    for (const LoadEvent& event : g_LoadEvents)
    {
        if (event.kind == LoadEvent::kAwake)
        {
            EXPECT_EQ(event.mode, kDidLoadFromDiskAwakeFromLoad);
        }
    }
}

TEST_F(LoadedObjectQueueTest, AwakeAllOrdersScriptsByExecutionOrderThenNewestID)
{
    SetScriptExecutionOrderFunction(&ValueAsExecutionOrder);
    QueueObjects objects;
    LoadedObjectQueue queue(kMemBaseObject);
    queue.Add(objects.Make<TestScriptComponent>(kMonoBehaviourClassID, -60, 0));
    queue.Add(objects.Make<TestScriptComponent>(kMonoBehaviourClassID, -70, 0));
    queue.Add(objects.Make<TestScriptComponent>(kMonoBehaviourClassID, -40, 0));
    queue.Add(objects.Make<TestScriptComponent>(kMonoBehaviourClassID, -50, -100));
    queue.AwakeAll(kActivateAwakeFromLoad);

    std::vector<InstanceID> order;
    for (const auto& awake : Events(LoadEvent::kAwake))
        order.push_back(awake.second);
    EXPECT_EQ(order, (std::vector<InstanceID>{-50, -40, -60, -70}));
    EXPECT_EQ(g_LoadEvents[0].mode, kActivateAwakeFromLoad);
}

TEST_F(LoadedObjectQueueTest, ConsistencyChecksPrecedeAwakeningsWithinEachBucket)
{
    QueueObjects objects;
    LoadedObjectQueue queue(kMemBaseObject);
    TestRigidbody2D& body = objects.Make<TestRigidbody2D>(kRigidbody2DClassID);
    TestTexture2D& first = objects.Make<TestTexture2D>(kTexture2DClassID);
    TestTexture2D& second = objects.Make<TestTexture2D>(kTexture2DClassID);
    queue.Add(body);
    queue.Add(first);
    queue.Add(second);
    queue.AwakeAll(kInstantiateOrCreateFromCodeAwakeFromLoad, true);

    std::vector<std::pair<int, InstanceID>> sequence;
    for (const LoadEvent& event : g_LoadEvents)
        sequence.emplace_back(int(event.kind), event.instanceID);
    const std::vector<std::pair<int, InstanceID>> expected = {
        {LoadEvent::kCheck, first.GetInstanceID()},
        {LoadEvent::kCheck, second.GetInstanceID()},
        {LoadEvent::kAwake, first.GetInstanceID()},
        {LoadEvent::kAwake, second.GetInstanceID()},
        {LoadEvent::kCheck, body.GetInstanceID()},
        {LoadEvent::kAwake, body.GetInstanceID()},
    };
    EXPECT_EQ(sequence, expected);
}

// Objects integrated from a file are all repaired before any wakes: an early bucket's awakening
// (a canvas broadcasting down its hierarchy) must not see the unrepaired links of a later one.
TEST_F(LoadedObjectQueueTest, IntegrateAllChecksEveryBucketBeforeAnyWakes)
{
    QueueObjects objects;
    LoadedObjectQueue queue(kMemBaseObject);
    TestRigidbody2D& body = objects.Make<TestRigidbody2D>(kRigidbody2DClassID);
    TestTexture2D& texture = objects.Make<TestTexture2D>(kTexture2DClassID);
    queue.Add(body);
    queue.Add(texture);
    queue.IntegrateAll();

    std::vector<std::pair<int, InstanceID>> sequence;
    for (const LoadEvent& event : g_LoadEvents)
        sequence.emplace_back(int(event.kind), event.instanceID);
    const std::vector<std::pair<int, InstanceID>> expected = {
        {LoadEvent::kCheck, texture.GetInstanceID()},
        {LoadEvent::kCheck, body.GetInstanceID()},
        {LoadEvent::kAwake, texture.GetInstanceID()},
        {LoadEvent::kAwake, body.GetInstanceID()},
    };
    EXPECT_EQ(sequence, expected);
}

TEST_F(LoadedObjectQueueTest, ObjectDestroyedByAnEarlierAwakeningIsSkipped)
{
    QueueObjects objects;
    LoadedObjectQueue queue(kMemBaseObject);
    TestTexture2D& texture = objects.Make<TestTexture2D>(kTexture2DClassID);
    TestLoadComponent& doomed = objects.Make<TestLoadComponent>(kTestLoadComponentClassID);
    const InstanceID doomedID = doomed.GetInstanceID();
    queue.Add(doomed);
    queue.Add(texture);
    g_DestroyOnAwake = doomedID;
    queue.AwakeAll(kActivateAwakeFromLoad);
    EXPECT_EQ(g_DestroyOnAwake, 0);
    const std::vector<std::pair<int, InstanceID>> awakes = Events(LoadEvent::kAwake);
    ASSERT_EQ(awakes.size(), 1u);
    EXPECT_EQ(awakes[0].second, texture.GetInstanceID());
    EXPECT_EQ(FindLiveObject(doomedID), nullptr);
}

TEST_F(LoadedObjectQueueTest, ActivationQueuesOfTheObjectModelAreBucketed)
{
    InstallLoadedObjectQueueFactory();
    AwakeQueue* queue = CreateAwakeQueue(kMemBaseObject);
    EXPECT_NE(dynamic_cast<LoadedObjectQueue*>(queue), nullptr);
    DestroyAwakeQueue(queue, kMemBaseObject);
    SetAwakeQueueFactory(nullptr);

    LoadedObjectQueue cleared(kMemBaseObject);
    QueueObjects objects;
    cleared.Add(objects.Make<TestTexture2D>(kTexture2DClassID));
    cleared.Add(objects.Make<TestLoadManager>(kTestLoadManagerClassID));
    cleared.ClearBucket(LoadedObjectQueue::kManagersBucket);
    EXPECT_EQ(cleared.GetSize(), 1u);
    cleared.Clear();
    EXPECT_EQ(cleared.GetSize(), 0u);
}

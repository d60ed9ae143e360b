/*
 * Checks which instance IDs are collected when strong references are followed from a root object.
 * Each test wires TestLinkObjects together through m_Strong and m_Weak, runs the collector and
 * compares the resulting set. The fixture installs LoadFromDisk as the checked loading hook, so an
 * ID that has no live object can be supplied from g_OnDisk during the walk. The globals are shared
 * between tests, so SetUp clears the load record and TearDown removes the hook and empties both
 * object stores.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/Serialization/IDCollectorFunctor.h"

namespace
{
// Objects "in a file": produced without entering the instance-ID table, entered when loaded.
std::map<InstanceID, TestLinkObject*> g_OnDisk;
std::vector<InstanceID> g_Loaded;
std::vector<Object*> g_LoadedObjects;

Object* LoadFromDisk(InstanceID instanceID)
{
    auto found = g_OnDisk.find(instanceID);
    if (found == g_OnDisk.end())
        return nullptr;
    // Recorded only after the lookup succeeds, so a request for an unknown ID leaves no trace in
    // g_Loaded.
    g_Loaded.push_back(instanceID);
    TestLinkObject* object = found->second;
    // Ownership moves from g_OnDisk to g_LoadedObjects, so TearDown destroys the object once, and
    // a second request for the same ID returns null.
    g_OnDisk.erase(found);
    Object::RegisterInstanceIDLocked(object);
    g_LoadedObjects.push_back(object);
    return object;
}

class CollectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PersistentManagerHooks hooks;
        hooks.loadObjectChecked = &LoadFromDisk;
        SetPersistentManagerHooks(hooks);
        g_Loaded.clear();
    }
    void TearDown() override
    {
        SetPersistentManagerHooks(PersistentManagerHooks());
        for (TestLinkObject* object : m_Objects)
            DestroySingleObject(object);
        for (Object* object : g_LoadedObjects)
            DestroySingleObject(object);
        g_LoadedObjects.clear();
        // What is left here was never loaded and so never registered, which is why it is freed
        // directly and not through DestroySingleObject.
        for (auto& entry : g_OnDisk)
            Object::DestroyAndFree(entry.second);
        g_OnDisk.clear();
    }

    TestLinkObject* Live()
    {
        m_Objects.push_back(ProduceLinkObject());
        return m_Objects.back();
    }
    InstanceID OnDisk(InstanceID instanceID)
    {
        auto* object = static_cast<TestLinkObject*>(
            Object::Produce(kTestLinkObjectClassID, instanceID, kMemBaseObject, kCreateObjectFromNonMainThread));
        g_OnDisk[instanceID] = object;
        return instanceID;
    }

    std::vector<TestLinkObject*> m_Objects;
};
} // namespace

TEST_F(CollectTest, FollowsStrongReferencesAndEndsOnCycles)
{
    TestLinkObject* root = Live();
    TestLinkObject* a = Live();
    TestLinkObject* b = Live();
    TestLinkObject* weakOnly = Live();
    // The list holds a new target, the root itself and a null reference; only the first may add an
    // ID.
    root->m_Strong = {PPtr<Object>(a), PPtr<Object>(root), PPtr<Object>(0)};
    a->m_Strong = {PPtr<Object>(b)};
    b->m_Strong = {PPtr<Object>(root), PPtr<Object>(a)};
    b->m_Weak = PPtr<Object>(weakOnly);

    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(root, ids);
    EXPECT_EQ(ids, (std::set<InstanceID>{root->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()}));

    // A reused set does not walk objects again; a second root adds only what is new.
    std::set<InstanceID> again = ids;
    CollectReferencedInstanceIDs(weakOnly, again);
    EXPECT_EQ(again.size(), 4u);
}

TEST_F(CollectTest, LoadsStrongTargetsButNotWeakOnes)
{
    TestLinkObject* root = Live();
    InstanceID strong = OnDisk(1000);
    InstanceID weak = OnDisk(1002);
    InstanceID missing = 1004;
    // 1004 is neither live nor in g_OnDisk, so the hook returns null and the ID must stay out of
    // the set.
    root->m_Strong = {PPtr<Object>(strong), PPtr<Object>(missing)};
    root->m_Weak = PPtr<Object>(weak);

    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(root, ids);
    EXPECT_EQ(ids, (std::set<InstanceID>{root->GetInstanceID(), strong}));
    EXPECT_EQ(g_Loaded, std::vector<InstanceID>{strong}) << "weak references are never resolved";
}

TEST_F(CollectTest, RootWithoutObjectLeavesTheSetUnchanged)
{
    std::set<InstanceID> ids = {7};
    IDCollectorFunctor collector(ids);
    EXPECT_EQ(collector.GenerateInstanceID(1006, TransferMetaFlags::StrongReference), 1006);
    EXPECT_EQ(collector.GenerateInstanceID(0, TransferMetaFlags::StrongReference), 0);
    TestLinkObject* live = Live();
    // Even a live object is not added under these flags; its ID is still returned unchanged.
    EXPECT_EQ(collector.GenerateInstanceID(live->GetInstanceID(), 0x1 | 0x800), live->GetInstanceID());
    EXPECT_EQ(ids, std::set<InstanceID>{7});
}

// A chain far longer than any stack could recurse through is collected from the work list.
TEST_F(CollectTest, LongChainsDoNotRecurse)
{
    const int kLength = 20000;
    std::vector<TestLinkObject*> chain;
    for (int i = 0; i < kLength; ++i)
        chain.push_back(Live());
    for (int i = 0; i + 1 < kLength; ++i)
        chain[size_t(i)]->m_Strong = {PPtr<Object>(chain[size_t(i) + 1])};
    // The last link closes the ring, so the walk must also stop after 20000 objects.
    chain.back()->m_Strong = {PPtr<Object>(chain.front())};
    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(chain.front(), ids);
    EXPECT_EQ(ids.size(), size_t(kLength));
}

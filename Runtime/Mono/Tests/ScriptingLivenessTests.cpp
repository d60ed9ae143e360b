/*
 * Walks the managed object graph from static fields or from a given root and counts the objects of
 * one class that it reaches. A scan is a fixed sequence of begin, one or more scans on the same
 * state, and finish; the callback puts what it gets into a set owned by the caller.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"

using namespace ScriptingTest;

namespace
{
// The set keeps distinct objects, so the counts below are numbers of different objects, not of
// callbacks.
void CollectObject(ScriptingObject* object, void* userData)
{
    static_cast<std::set<ScriptingObject*>*>(userData)->insert(object);
}

int CountFromStatics(int maxCount)
{
    std::set<ScriptingObject*> found;
    ScriptingLivenessState* state = ScriptingLivenessBegin(Class("Target"), maxCount, CollectObject, &found);
    ScriptingLivenessScanStatics(state);
    ScriptingLivenessFinish(state);
    return static_cast<int>(found.size());
}
}

TEST(ScriptingLiveness, StaticsReachTargetsThroughFieldsArraysStructsAndLists)
{
    ScriptingException* exception = nullptr;
    InvokeStatic("Graph", "Build", 0, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    // The thread-static target is not seen.
    EXPECT_EQ(CountFromStatics(100), 5);
    // Five targets are reachable, so a limit of 2 has to cut the result short.
    EXPECT_EQ(CountFromStatics(2), 2);
}

TEST(ScriptingLiveness, ScanFromRootFollowsObjectGraph)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* root = InvokeStatic("Graph", "MakeTree", 0, nullptr, &exception);
    ASSERT_NE(root, nullptr);
    // The handle keeps the tree alive during the scans and has to be freed at the end.
    ScriptingGCHandle handle = ScriptingGCHandleNew(root);

    std::set<ScriptingObject*> found;
    ScriptingLivenessState* state = ScriptingLivenessBegin(Class("Target"), 100, CollectObject, &found);
    ScriptingLivenessScanFromRoot(root, state);
    EXPECT_EQ(found.size(), 4u);
    // Objects already reached are not reported twice.
    ScriptingLivenessScanFromRoot(root, state);
    EXPECT_EQ(found.size(), 4u);
    ScriptingLivenessFinish(state);

    // Every node is an object: the root and its Target reached through the cycle count once each.
    std::set<ScriptingObject*> all;
    // Filtering by System.Object lets every reached object through, the array included.
    state = ScriptingLivenessBegin(CoreClass("System", "Object"), 100, CollectObject, &all);
    ScriptingLivenessScanFromRoot(root, state);
    ScriptingLivenessFinish(state);
    // root, 4 targets, the Holder[] array.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_TRUE(all.count(root));
    ScriptingGCHandleFree(handle);
}

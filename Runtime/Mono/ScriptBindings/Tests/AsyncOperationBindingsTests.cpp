/*
 * Checks two edges of asynchronous operations: loading a level outside the build logs one message
 * and yields null, and destroying a wrapper gives up its native reference exactly once. The second
 * test counts references on an operation of its own, whose destructor sets a flag.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Serialization/AsyncOperation.h"

using namespace BindingsTest;

namespace
{
// Kept outside the operation, because it is read after the operation is gone.
bool s_Deleted = false;

class TestOperation : public AsyncOperation
{
public:
    ~TestOperation() override { s_Deleted = true; }
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }
};

void InternalDestroy(ScriptingObject* wrapper)
{
    ScriptingMethod* destroy = ScriptingClassFindMethod(ScriptingObjectGetClass(wrapper), "InternalDestroy", 0);
    ASSERT_NE(destroy, nullptr);
    ScriptingException* exception = nullptr;
    ScriptingMethodInvoke(destroy, wrapper, nullptr, &exception);
    EXPECT_EQ(exception, nullptr) << Describe(exception);
}
}

TEST(AsyncOperationBindings, LevelOutsideTheBuildGivesNullAfterTheMessage)
{
    BindingsLogRecorder recorder;
    EXPECT_NE(Unbox<uint8_t>(CallOk("LoadCalls", "LoadMissingLevel", {})), 0);
    ASSERT_EQ(recorder.entries.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so the text after this
    // prefix is free to vary.
    EXPECT_EQ(recorder.entries[0].text.rfind("Level 'NoSuchLevel' (-1) couldn't be loaded", 0), 0u) << recorder.entries[0].text;
}

TEST(AsyncOperationBindings, InternalDestroyDropsTheReferenceOnceAndNeverRaises)
{
    ScriptingObject* wrapper = CallOk("LoadCalls", "MakeOperation", {});
    ASSERT_NE(wrapper, nullptr);
    auto* operation = ZOLVA_NEW(TestOperation, kMemSerialization);
    // One reference is for the wrapper and one for the test. The first destroy takes the count
    // from 2 to 1, the second leaves it there, and the final Release deletes the operation.
    operation->Retain();
    OperationField(wrapper) = operation;
    s_Deleted = false;

    InternalDestroy(wrapper);
    EXPECT_EQ(OperationField(wrapper), nullptr);
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    InternalDestroy(wrapper);
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    EXPECT_FALSE(s_Deleted);
    operation->Release();
    EXPECT_TRUE(s_Deleted);
}

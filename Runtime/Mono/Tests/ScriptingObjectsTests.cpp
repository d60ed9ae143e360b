#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"

using namespace ScriptingTest;

TEST(ScriptingObjects, WrapperFieldsAtFixedOffsets)
{
    ScriptingClass* wrapperClass = Class("TestWrapper");
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetField(wrapperClass, "m_InstanceID")), kScriptingWrapperInstanceIDOffset);
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetField(wrapperClass, "m_CachedPtr")), kScriptingWrapperCachedPtrOffset);

    ScriptingObject* wrapper = ScriptingObjectNew(wrapperClass);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
    int native = 0;
    ScriptingObjectSetInstanceID(wrapper, -1234);
    ScriptingObjectSetCachedPtr(wrapper, &native);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), -1234);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), &native);

    // Managed code reads the same field the engine wrote.
    void* args[] = { wrapper };
    ScriptingException* exception = nullptr;
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "ReadInstanceID", 1, args, &exception)), -1234);

    EXPECT_EQ(ScriptingObjectGetInstanceID(ScriptingObjectNull()), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(ScriptingObjectNull()), nullptr);
}

TEST(ScriptingObjects, NewObjectSkipsConstructorUntilAsked)
{
    ScriptingObject* exception = ScriptingObjectNew(ScriptingClassFromName(EngineImage(), "ZolvaEngine", "ZolvaException"));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ExceptionMessage(exception).find("Zolva error"), std::string::npos);
    ScriptingException* thrown = nullptr;
    ScriptingObjectInvokeCtor(exception, &thrown);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(ExceptionMessage(exception), "A Zolva error has occurred.");
    EXPECT_EQ(ScriptingObjectGetClass(exception), ScriptingClassFromName(EngineImage(), "ZolvaEngine", "ZolvaException"));
}

TEST(ScriptingObjects, StringsRoundTripUTF8)
{
    const char* const texts[] = { "", "plain", "h\xc3\xa9llo \xe2\x82\xac", "smile \xf0\x9f\x98\x80!" };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        ScriptingString* string = ScriptingStringNew(text);
        ASSERT_NE(string, nullptr);
        EXPECT_FALSE(ScriptingStringIsNull(string));
        EXPECT_EQ(ScriptingStringToStdString(string), text);
    }
    // The byte count bounds the text: the first 6 bytes hold "h", "é", "ll", "o".
    EXPECT_EQ(ScriptingStringToStdString(ScriptingStringNewLength("h\xc3\xa9llo world", 6)), "h\xc3\xa9llo");
    EXPECT_EQ(ScriptingStringToStdString(nullptr), "");
    EXPECT_TRUE(ScriptingStringIsNull(nullptr));
}

TEST(ScriptingObjects, ArraysLayOutElementsAfterTheHeader)
{
    ScriptingArray* numbers = ScriptingArrayNew(CoreClass("System", "Int32"), 4, 5);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(ScriptingArrayLength(numbers), 5);
    for (int i = 0; i < 5; ++i)
    {
        void* address = ScriptingArrayElementAddress(numbers, i, 4);
        EXPECT_EQ(address, reinterpret_cast<char*>(numbers) + 32 + 4 * i);
        *static_cast<int*>(address) = (i + 1) * 10;
    }
    void* sumArgs[] = { numbers };
    ScriptingException* exception = nullptr;
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "Sum", 1, sumArgs, &exception)), 150);

    ScriptingObject* strings[] = { ScriptingStringNew("a"), ScriptingStringNew("b"), ScriptingStringNew("c") };
    ScriptingArray* joined = ScriptingArrayFromObjects(strings, 3, CoreClass("System", "String"));
    ScriptingArraySetRef(joined, 1, ScriptingStringNew("B"));
    EXPECT_EQ(ScriptingStringToStdString(ScriptingArrayGetString(joined, 1)), "B");
    void* joinArgs[] = { joined };
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(InvokeStatic("Calls", "Join", 1, joinArgs, &exception))), "a|B|c");

    ScriptingObject* types[] = { ScriptingClassGetSystemType(Class("Vec3")) };
    ScriptingArray* typeArray = ScriptingArrayFromObjects(types, 1, CoreClass("System", "Type"));
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingArrayGetSystemType(typeArray, 0)), Class("Vec3"));

    EXPECT_EQ(ScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(ScriptingArrayLength(ScriptingArrayNew(Class("Vec3"), 12, 0)), 0);
}

TEST(ScriptingObjects, CachedObjectLivesInItsRecordSlot)
{
    struct Record
    {
        ScriptingGCHandle handle = 0;
        int payload = 7;
    } record;
    ScriptingObject* first = GetCachedScriptingObject(&record.handle, Class("Node"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(record.handle, 0u);
    EXPECT_EQ(*reinterpret_cast<Record**>(reinterpret_cast<char*>(first) + 16), &record);
    EXPECT_EQ(GetCachedScriptingObject(&record.handle, Class("Node")), first);
    EXPECT_EQ(GetCachedScriptingObject(nullptr, Class("Node")), nullptr);
    ScriptingGCHandleFree(record.handle);
}

namespace
{
struct TrackedObject
{
    ScriptingGCHandle handle = 0;
};

// Allocates on a thread that ends before the collection, so no stale copy of the object's address stays
// on a stack the conservative collector scans.
TrackedObject MakeTrackedObjectOnAnotherThread(int marker)
{
    TrackedObject tracked;
    std::thread worker([&tracked, marker] {
        ASSERT_NE(ScriptingAttachCurrentThread(), nullptr);
        ScriptingClass* klass = Class("Tracked");
        ScriptingObject* object = ScriptingObjectNew(klass);
        *reinterpret_cast<int*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(ScriptingClassGetField(klass, "marker"))) = marker;
        tracked.handle = ScriptingGCHandleNew(object);
        EXPECT_TRUE(ScriptingDetachCurrentThread());
    });
    worker.join();
    return tracked;
}

int CollectAndCountFinalized()
{
    ScriptingCollectGarbage();
    ScriptingException* exception = nullptr;
    return Unbox<int>(InvokeStatic("GCProbe", "CollectAndCountFinalized", 0, nullptr, &exception));
}
}

TEST(ScriptingObjects, GCHandleKeepsObjectAliveUntilFreed)
{
    const int finalizedBefore = CollectAndCountFinalized();
    TrackedObject tracked = MakeTrackedObjectOnAnotherThread(4242);
    ASSERT_NE(tracked.handle, 0u);

    EXPECT_EQ(CollectAndCountFinalized(), finalizedBefore);
    ScriptingObject* target = ScriptingGCHandleGetTarget(tracked.handle);
    ASSERT_NE(target, nullptr);
    const int markerOffset = ScriptingFieldGetOffset(ScriptingClassGetField(Class("Tracked"), "marker"));
    EXPECT_EQ(*reinterpret_cast<int*>(reinterpret_cast<char*>(target) + markerOffset), 4242);
    target = nullptr;

    ScriptingGCHandleFree(tracked.handle);
    EXPECT_EQ(CollectAndCountFinalized(), finalizedBefore + 1);
    EXPECT_EQ(ScriptingGCHandleGetTarget(0), nullptr);
}

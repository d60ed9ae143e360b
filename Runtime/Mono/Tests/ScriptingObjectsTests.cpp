/*
 * Checks how native code creates managed objects, strings and arrays, reads and writes their
 * memory directly, and keeps them alive through handles. Values written natively are often read
 * back by managed methods through InvokeStatic, which shows that both sides agree on the layout.
 * The garbage collection test depends on where object addresses are held, so its work on objects
 * runs on threads that end before the next collection. Its helpers attach, run and detach such a
 * thread, and force a collection before reading the count of finalized objects.
 */
#include <gtest/gtest.h>

#include <chrono>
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
    // The engine reads and writes these two fields at constant offsets, without looking them up.
    // If the managed class gains or reorders fields, these checks fail before the accessors below
    // touch the wrong memory.
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetField(wrapperClass, "m_InstanceID")), kScriptingWrapperInstanceIDOffset);
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetField(wrapperClass, "m_CachedPtr")), kScriptingWrapperCachedPtrOffset);

    ScriptingObject* wrapper = ScriptingObjectNew(wrapperClass);
    ASSERT_NE(wrapper, nullptr);
    // A new wrapper starts with instance ID 0, the same value a null object gives below, so 0
    // alone does not tell the two apart.
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
    int native = 0;
    ScriptingObjectSetInstanceID(wrapper, -1234);
    ScriptingObjectSetCachedPtr(wrapper, &native);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), -1234);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), &native);

    // Managed code reads the same field the engine wrote.
    void* args[] = {wrapper};
    ScriptingException* exception = nullptr;
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "ReadInstanceID", 1, args, &exception)), -1234);

    EXPECT_EQ(ScriptingObjectGetInstanceID(ScriptingObjectNull()), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(ScriptingObjectNull()), nullptr);
}

TEST(ScriptingObjects, NewObjectSkipsConstructorUntilAsked)
{
    ScriptingObject* exception = ScriptingObjectNew(ScriptingClassFromName(EngineImage(), "ZolvaEngine", "ZolvaException"));
    ASSERT_NE(exception, nullptr);
    // The default message is set by the constructor, so its absence here shows that allocation
    // alone has not run it.
    EXPECT_EQ(ExceptionMessage(exception).find("Zolva error"), std::string::npos);
    ScriptingException* thrown = nullptr;
    // The constructor runs on the object already allocated, and an exception it throws would come
    // back through the second argument.
    ScriptingObjectInvokeCtor(exception, &thrown);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(ExceptionMessage(exception), "A Zolva error has occurred.");
    EXPECT_EQ(ScriptingObjectGetClass(exception), ScriptingClassFromName(EngineImage(), "ZolvaEngine", "ZolvaException"));
}

TEST(ScriptingObjects, StringsRoundTripUTF8)
{
    // The texts cover UTF-8 sequences of one to four bytes. Managed strings are UTF-16, where the
    // four-byte character takes a surrogate pair, so a conversion that handles one unit at a time
    // would break the last text.
    const char* const texts[] = {"", "plain", "h\xc3\xa9llo \xe2\x82\xac", "smile \xf0\x9f\x98\x80!"};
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
        // Elements start 32 bytes after the array pointer and follow each other at the given size,
        // so element 3 of this int array lies at 32 + 12 = 44. The caller passes the size, and it
        // must match the element class.
        EXPECT_EQ(address, reinterpret_cast<char*>(numbers) + 32 + 4 * i);
        *static_cast<int*>(address) = (i + 1) * 10;
    }
    void* sumArgs[] = {numbers};
    ScriptingException* exception = nullptr;
    // The loop stored 10, 20, 30, 40 and 50, so managed code must see a sum of 150.
    EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "Sum", 1, sumArgs, &exception)), 150);

    ScriptingObject* strings[] = {ScriptingStringNew("a"), ScriptingStringNew("b"), ScriptingStringNew("c")};
    ScriptingArray* joined = ScriptingArrayFromObjects(strings, 3, CoreClass("System", "String"));
    // References are stored through this setter rather than by a plain write to the slot. Index 1
    // is the middle item, so the joined text also shows that its neighbours stay as they were.
    ScriptingArraySetRef(joined, 1, ScriptingStringNew("B"));
    EXPECT_EQ(ScriptingStringToStdString(ScriptingArrayGetString(joined, 1)), "B");
    void* joinArgs[] = {joined};
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(InvokeStatic("Calls", "Join", 1, joinArgs, &exception))), "a|B|c");

    ScriptingObject* types[] = {ScriptingClassGetSystemType(Class("Vec3"))};
    ScriptingArray* typeArray = ScriptingArrayFromObjects(types, 1, CoreClass("System", "Type"));
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingArrayGetSystemType(typeArray, 0)), Class("Vec3"));

    // A null array and an empty one both have length 0, so a loop over the length needs no
    // separate null check.
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(ScriptingArrayLength(ScriptingArrayNew(Class("Vec3"), 12, 0)), 0);
}

TEST(ScriptingObjects, CachedObjectLivesInItsRecordSlot)
{
    // The handle has to be the first member: the cache is given the handle's address, and the
    // check below expects that address to be the record's own.
    struct Record
    {
        ScriptingGCHandle handle = 0;
        int payload = 7;
    } record;
    ScriptingObject* first = GetCachedScriptingObject(&record.handle, Class("Node"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(record.handle, 0u);
    // The new object holds the record's address 16 bytes in, directly after the object header, so
    // managed code can get back to its native record. The record must therefore not move while the
    // object is in use.
    EXPECT_EQ(*reinterpret_cast<Record**>(reinterpret_cast<char*>(first) + 16), &record);
    // The handle is now filled, so the second call returns the same object instead of making
    // another.
    EXPECT_EQ(GetCachedScriptingObject(&record.handle, Class("Node")), first);
    EXPECT_EQ(GetCachedScriptingObject(nullptr, Class("Node")), nullptr);
    // The record does not free its handle when it goes out of scope, so the test does.
    ScriptingGCHandleFree(record.handle);
}

namespace
{
// Touches managed objects on a thread that ends before the next collection, so no stale copy of an
// object's address stays on a stack or in a register the conservative collector scans.
template<class Function>
void RunOnShortLivedThread(Function function)
{
    // A failed ASSERT inside the function returns from that function only, so the detach after it
    // still runs. The function is captured by reference, which is valid because the join comes
    // before this helper returns.
    std::thread worker([&function] {
        ASSERT_NE(ScriptingAttachCurrentThread(), nullptr);
        function();
        EXPECT_TRUE(ScriptingDetachCurrentThread());
    });
    worker.join();
}

// Looks the offset up at run time, so the test does not depend on where the runtime places the
// field.
int MarkerOffset()
{
    return ScriptingFieldGetOffset(ScriptingClassGetField(Class("Tracked"), "marker"));
}

// Returns a running total for the whole process, so callers compare it with an earlier reading.
int CollectAndCountFinalized()
{
    ScriptingCollectGarbage();
    ScriptingException* exception = nullptr;
    return Unbox<int>(InvokeStatic("GCProbe", "CollectAndCountFinalized", 0, nullptr, &exception));
}
}

TEST(ScriptingObjects, GCHandleKeepsObjectAliveUntilFreed)
{
    // Takes the starting count first, since the total may already include objects from earlier
    // work.
    const int finalizedBefore = CollectAndCountFinalized();
    ScriptingGCHandle handle = 0;
    RunOnShortLivedThread([&handle] {
        ScriptingObject* object = ScriptingObjectNew(Class("Tracked"));
        *reinterpret_cast<int*>(reinterpret_cast<char*>(object) + MarkerOffset()) = 4242;
        // The handle must exist before the thread ends, because after that nothing else refers to
        // the object.
        handle = ScriptingGCHandleNew(object);
    });
    ASSERT_NE(handle, 0u);

    // Several collections in a row must leave the count unchanged, as the handle is the only thing
    // keeping the object alive.
    for (int collection = 0; collection < 3; ++collection)
        EXPECT_EQ(CollectAndCountFinalized(), finalizedBefore);
    RunOnShortLivedThread([handle] {
        ScriptingObject* target = ScriptingGCHandleGetTarget(handle);
        ASSERT_NE(target, nullptr);
        // The marker written before the collections shows that the handle still leads to the same
        // object with its contents intact.
        EXPECT_EQ(*reinterpret_cast<int*>(reinterpret_cast<char*>(target) + MarkerOffset()), 4242);
        ScriptingGCHandleFree(handle);
    });
    // WaitForPendingFinalizers returns once the finalizer queue is empty, which it already is while
    // the finalizer thread is still running the finalizer it took; and a stale copy of the address
    // in a scanned word can keep the object one more cycle. So collect and look again until the
    // finalizer has run, for up to ten seconds; a live handle would keep the object forever.
    int finalized = CollectAndCountFinalized();
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         finalized == finalizedBefore && std::chrono::steady_clock::now() < deadline;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        finalized = CollectAndCountFinalized();
    }
    // Exactly one more finalized object is expected: the tracked one, once its handle is freed.
    EXPECT_EQ(finalized, finalizedBefore + 1);
    EXPECT_EQ(ScriptingGCHandleGetTarget(0), nullptr);
}

/*
 * Exercises the handle table and the reference-counted record. A handle packs a generation in its
 * top byte above a slot index, and the tests follow one through allocation, release and reuse to
 * show when it stops being valid. The record test ties destruction to the last release.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Handles/HandleManager.h"
#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/ExhaustedHeap.h"

namespace
{
int Swallow(int, const char*, va_list)
{
    return 0;
}

// Allocates until the slot table cannot grow: the refusal is handle 0 and the handles already
// given out stay valid.
int AllocateUntilTheTableCannotGrow()
{
    SetConsoleHook(&Swallow);
    HandleManager handles(kMemDefault);
    // Taken before the heap runs out, so there is a live handle to check after the refusal.
    uint32_t first = handles.Allocate();
    ExhaustSystemHeap();
    // The bound ends the loop if no refusal comes. The result is 0 for success, 1 if the first
    // handle or the table was lost, and 2 if Allocate never refused.
    for (int i = 0; i < 1 << 24; ++i)
    {
        if (handles.Allocate() == 0)
            return handles.IsValid(first) && handles.GetSlotCount() >= 16 ? 0 : 1;
    }
    return 2;
}
}

TEST(HandleManager, RefusesHandlesWhenTheSlotTableCannotGrow)
{
    // Runs in a child process because it uses up the heap and replaces the console hook, which
    // would upset later tests.
    EXPECT_SUCCEEDS_IN_CHILD(AllocateUntilTheTableCannotGrow);
}

TEST(HandleManager, GenerationsGrowOnReuseAndStaleHandlesAreInvalid)
{
    HandleManager handles(kMemDefault);
    uint32_t first = handles.Allocate();
    // Generation 1, index 1. Freeing and allocating again returns the same slot with generation 2,
    // which is how the old handle is told from the new.
    EXPECT_EQ(0x01000001u, first);
    EXPECT_TRUE(handles.IsValid(first));
    handles.Free(first);
    EXPECT_FALSE(handles.IsValid(first));
    uint32_t second = handles.Allocate();
    EXPECT_EQ(0x02000001u, second);
    EXPECT_FALSE(handles.IsValid(first));
    EXPECT_TRUE(handles.IsValid(second));
    EXPECT_FALSE(handles.IsValid(0));
    // Index 0 is never given out, and index 0x50 has not been allocated, so a plausible generation
    // is not enough.
    EXPECT_FALSE(handles.IsValid(0x01000000u));
    EXPECT_FALSE(handles.IsValid(0x01000050u));
}

TEST(HandleManager, FreeAllPutsTheHighestIndexAtTheHead)
{
    HandleManager handles(kMemDefault);
    uint32_t a = handles.Allocate();
    uint32_t b = handles.Allocate();
    uint32_t c = handles.Allocate();
    handles.FreeAll();
    for (uint32_t handle : {a, b, c})
        EXPECT_FALSE(handles.IsValid(handle));
    // The mask drops the generation, leaving the order of reuse: 3, 2, 1, then the fresh slot 4.
    EXPECT_EQ(3u, handles.Allocate() & HandleManager::kIndexMask);
    EXPECT_EQ(2u, handles.Allocate() & HandleManager::kIndexMask);
    EXPECT_EQ(1u, handles.Allocate() & HandleManager::kIndexMask);
    EXPECT_EQ(4u, handles.Allocate() & HandleManager::kIndexMask);
}

TEST(HandleManager, GrowsPastItsFirstBlockOfSlots)
{
    HandleManager handles(kMemDefault);
    for (uint32_t i = 1; i <= 1000; ++i)
        ASSERT_EQ(i | 0x01000000u, handles.Allocate());
    // One more than the handles given out, since slot 0 is counted too.
    EXPECT_EQ(1001u, handles.GetSlotCount());
}

namespace
{
class CountedRecord : public WeakPtrSharedData
{
public:
    CountedRecord(int* destroyed) : WeakPtrSharedData(kMemDefault),
                                    m_Destroyed(destroyed) {}
    // Counts outside the object, as the record is gone when the test looks. The counter must
    // outlive it.
    ~CountedRecord() override { ++*m_Destroyed; }
    void* GetTarget() const override { return nullptr; }

private:
    int* m_Destroyed;
};
}

TEST(ThreadSharedObject, LastReleaseDestroysTheRecord)
{
    int destroyed = 0;
    CountedRecord* record = ZOLVA_NEW(CountedRecord, kMemDefault)(&destroyed);
    // A new record already holds one reference, so Retain makes two and it takes two releases to
    // destroy it.
    EXPECT_EQ(1, record->GetRefCount());
    record->Retain();
    record->Release();
    EXPECT_EQ(0, destroyed);
    record->Release();
    EXPECT_EQ(1, destroyed);
}

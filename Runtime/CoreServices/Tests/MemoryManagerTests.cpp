/*
 * Drives a MemoryManager through label routing, freeing, reallocating, running out of memory,
 * start-up and shutdown. Some tests use the process's own manager from GetMemoryManager, while
 * tests that compare a whole report or change a manager's state build a separate one. Ownership is
 * checked by asking allocators whether they contain an address, which also works on a block that
 * was just freed because only the address is used. Messages are checked by capturing standard
 * output around the call that should print them, and each capture has to be ended before the next
 * one starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/HeapSanitizer.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Memory/TLSAllocator.h"
#include "Runtime/CoreServices/Tests/ExhaustedHeap.h"
#include "Runtime/CoreServices/Tests/MemoryTestManager.h"

namespace
{
// 2^62 bytes is more than a 64-bit process can map, so a request for it fails whatever memory the
// machine has. It is still far enough below the largest size_t that adding a header and an
// alignment does not wrap.
const size_t kImpossibleSize = size_t(1) << 62;

// One row of the routing table: the allocator the manager names for a label, and the one that
// claims the finished block. The two are kept apart so that a block served from somewhere other
// than its label's allocator would show.
struct Route
{
    MemLabelId label;
    const char* allocator;
    // The allocator that then owns a block made under the label.
    const char* owner;
};

// The last two rows use raw label numbers and expect the default allocator. The start-up and
// shutdown test reuses the label column, where every label has to lead to the fallback allocator
// instead.
const Route kRoutes[] = {
    {kMemDefault, "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
    {kMemPermanent, "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
    {kMemNewDelete, "IOS new_delete", "IOS new_delete"},
    {kMemDynamicGeometry, "ALLOC_GFX", "ALLOC_GFX"},
    {kMemVertexData, "ALLOC_GFX", "ALLOC_GFX"},
    {kMemImmediateGeometry, "ALLOC_GFX", "ALLOC_GFX"},
    {kMemGeometry, "ALLOC_GFX", "ALLOC_GFX"},
    {kMemBatchedGeometry, "ALLOC_GFX", "ALLOC_GFX"},
    {kMemParticles, "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
    {kMemTexture, "ALLOC_GFX", "ALLOC_GFX"},
    {kMemBaseObject, "ALLOC_GAMEOBJECT", "ALLOC_GAMEOBJECT"},
    {kMemProfiler, "ALLOC_PROFILER", "ALLOC_PROFILER"},
    {kMemMemoryProfiler, "ALLOC_PROFILER", "ALLOC_PROFILER"},
    {kMemMemoryProfilerString, "ALLOC_PROFILER", "ALLOC_PROFILER"},
    {kMemPoolAlloc, "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
    {kMemTempAlloc, "ALLOC_TEMP_THREAD", "ALLOC_TEMP_THREAD"},
    {kMemTempJobAlloc, "ALLOC_TEMP_JOB", "ALLOC_TEMP_JOB"},
    {kMemTempOverflow, "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
    {MemLabelId(109), "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
    {MemLabelId(150), "ALLOC_DEFAULT", "ALLOC_DEFAULT"},
};

// Builds the expected out-of-memory report from the manager's current figures: a header, then one
// row for each registered allocator in registration order. It has to run while those figures still
// match the ones the report printed, so callers allocate nothing from that manager between the
// failing request and this call. The alignment passed in is the one after raising, and the file
// name is expected to be empty.
std::string ExpectedReport(const MemoryManager& manager, size_t size, int alignment, const char* labelName, int line)
{
    char text[4096];
    snprintf(text, sizeof(text),
             "Could not allocate memory: System out of memory!\n"
             "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
             "Allocation happend at: Line:%d in \n"
             "Memory overview\n\n",
             size, alignment, labelName, line);
    std::string report = text;
    for (int i = 0; i < manager.GetRegisteredAllocatorCount(); ++i)
    {
        const BaseAllocator* allocator = manager.GetRegisteredAllocator(i);
        snprintf(text, sizeof(text), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                 allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
        report += text;
    }
    return report;
}
}

// Checks each route twice, first by the name of the allocator the manager returns, then by
// searching for the owner of a real 64-byte block. The label is in the trace because a failing row
// would otherwise not say which one it was.
TEST(MemoryManager, LabelsRouteToTheirAllocators)
{
    MemoryManager& manager = GetMemoryManager();
    ASSERT_TRUE(manager.IsReady());
    for (const Route& route : kRoutes)
    {
        SCOPED_TRACE(route.label);
        EXPECT_STREQ(route.allocator, manager.GetAllocator(route.label)->GetName());
        void* ptr = AllocateWithLabel(64, 16, route.label, kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(nullptr, ptr);
        BaseAllocator* owner = manager.GetAllocatorContainingPtr(ptr);
        // The owner is dereferenced below, so a block nobody claims has to end the test here.
        ASSERT_NE(nullptr, owner);
        EXPECT_STREQ(route.owner, owner->GetName());
        FreeWithLabel(ptr, route.label);
        // The job allocator claims its whole blocks, freed space included.
        if (route.label != kMemTempJobAlloc)
        {
            EXPECT_FALSE(owner->Contains(ptr));
        }
    }
}

// This is the order in which the out-of-memory report lists the allocators. ALLOC_TEMP_THREAD
// serves kMemTempAlloc without being registered, and the fallback is reached through its own
// getter.
TEST(MemoryManager, RegisteredAllocatorsInOrder)
{
    const char* const expected[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    MemoryManager& manager = GetMemoryManager();
    // The count is asserted because the loop below indexes exactly six entries.
    ASSERT_EQ(6, manager.GetRegisteredAllocatorCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(expected[i], manager.GetRegisteredAllocator(i)->GetName());
    EXPECT_STREQ("ALLOC_FALLBACK", manager.GetFallbackAllocator()->GetName());
}

// The expected alignment is the larger of the request and 16: asking for 1 or 8 must give 16,
// while asking for 64 must give 64. The size of 24 is no multiple of 16, so an allocator that
// packed blocks by size alone would soon fail.
TEST(MemoryManager, AlignmentIsAtLeast16)
{
    // These five labels lead to five different allocators, so each one's own way of aligning is
    // exercised.
    const MemLabelId labels[] = {kMemDefault, kMemNewDelete, kMemTexture, kMemTempAlloc, kMemTempJobAlloc};
    const size_t alignments[] = {1, 8, 16, 32, 64, 256};
    for (MemLabelId label : labels)
    {
        for (size_t alignment : alignments)
        {
            void* ptr = AllocateWithLabel(24, alignment, label, kAllocateOptionNone, "", __LINE__);
            ASSERT_NE(nullptr, ptr);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % std::max<size_t>(alignment, 16)) << "label " << label << " alignment " << alignment;
            FreeWithLabel(ptr, label);
        }
    }
    // Alignment of 16 is expected from operator new whichever implementation serves the process,
    // so this part needs no check of kEngineServesGlobalNew.
    void* viaNew = ::operator new(24);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(viaNew) % 16);
    ::operator delete(viaNew);
    // A block from the aligned form of operator new has to go back through the aligned delete with
    // the same alignment.
    void* overAligned = ::operator new(24, std::align_val_t(128));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(overAligned) % 128);
    ::operator delete(overAligned, std::align_val_t(128));
}

// A request for no bytes must still give a block of its own, as callers may compare or free the
// pointer.
TEST(MemoryManager, EmptyRequestsGiveDistinctBlocks)
{
    void* a = ZOLVA_MALLOC(kMemDefault, 0);
    void* b = ZOLVA_MALLOC(kMemDefault, 0);
    EXPECT_NE(nullptr, a);
    EXPECT_NE(a, b);
    // The empty request is recorded as a single byte, so it still shows in the allocator's
    // figures.
    EXPECT_EQ(1u, GetMemoryManager().GetAllocator(kMemDefault)->GetPtrSize(a));
    ZOLVA_FREE(kMemDefault, a);
    ZOLVA_FREE(kMemDefault, b);

    // The skip returns from the test, which is why both default blocks are freed first. Their
    // checks run in either kind of build.
    if (!kEngineServesGlobalNew)
        GTEST_SKIP() << "The sanitizer's operators new and delete serve the process";
    void* c = ::operator new(0);
    void* d = ::operator new[](0);
    EXPECT_NE(c, d);
    // For operator new the recorded size is only held to a minimum, at least 4 bytes for an empty
    // request.
    EXPECT_GE(GetMemoryManager().GetAllocator(kMemNewDelete)->GetPtrSize(c), 4u);
    ::operator delete(c);
    ::operator delete[](d);
}

TEST(MemoryManager, GlobalNewIsServedUnderNewDelete)
{
    if (!kEngineServesGlobalNew)
        GTEST_SKIP() << "The sanitizer's operators new and delete serve the process";
    int* value = new int(5);
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(value);
    ASSERT_NE(nullptr, owner);
    EXPECT_STREQ("IOS new_delete", owner->GetName());
    delete value;
    // The deleted pointer is used as an address only; nothing reads through it.
    EXPECT_FALSE(owner->Contains(value));

    // 200 characters do not fit in the string object itself, so data() points to a block from
    // operator new. A short string would be stored inside the object and have no owner to find.
    std::string text(200, 'x');
    EXPECT_STREQ("IOS new_delete", GetMemoryManager().GetAllocatorContainingPtr(text.data())->GetName());
}

// Allocates under one label and frees under another; the manager has to find the real owner
// instead of trusting the label. With the pairs skipped below, 14 combinations remain for each
// size, which makes 28 frees.
TEST(MemoryManager, FreeUnderAWrongLabelIsHonoured)
{
    MemoryManager& manager = GetMemoryManager();
    // Blocks of a default allocator and of new/delete, small (their small-block heaps) and large.
    const MemLabelId sources[] = {kMemGeometry, kMemDefault, kMemNewDelete};
    const size_t sizes[] = {100, 5000};
    const MemLabelId wrongLabels[] = {kMemDefault, kMemGeometry, kMemNewDelete, kMemTempJobAlloc, kMemTempOverflow, kMemTempAlloc};
    for (MemLabelId source : sources)
    {
        for (size_t size : sizes)
        {
            for (MemLabelId wrong : wrongLabels)
            {
                // Two labels that share an allocator are not wrong for each other. For example,
                // kMemTempOverflow and kMemDefault both lead to ALLOC_DEFAULT, so that pair would
                // prove nothing.
                if (manager.GetAllocator(wrong) == manager.GetAllocator(source))
                    continue;
                void* ptr = ZOLVA_MALLOC(source, size);
                // The owner is looked up from the source label and checked before the free, so the
                // later check cannot pass just because the block was never there.
                BaseAllocator* owner = manager.GetAllocator(source);
                ASSERT_TRUE(owner->Contains(ptr));
                FreeWithLabel(ptr, wrong);
                EXPECT_FALSE(owner->Contains(ptr)) << "label " << source << ", " << size << " bytes, freed under label " << wrong;
            }
        }
    }
}

// A malloc block is unknown to the manager, so each free has to search, find no owner, report it
// and return. Output is captured separately for each label, so one that stays silent cannot hide
// behind the message of another.
TEST(MemoryManager, PointerNoAllocatorOwnsIsReportedAndLeftAlone)
{
    char* foreign = static_cast<char*>(malloc(64));
    strcpy(foreign, "foreign");
    for (MemLabelId label : {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow})
    {
        testing::internal::CaptureStdout();
        FreeWithLabel(foreign, label);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, output.find("that no allocator owns was freed")) << "label " << label << ": " << output;
    }
    testing::internal::CaptureStdout();
    // Reallocating a foreign pointer gives null rather than a copy, since the manager has no
    // recorded size for it, and the message says reallocated instead of freed.
    EXPECT_EQ(nullptr, ZOLVA_REALLOC(kMemDefault, foreign, 128));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("that no allocator owns was reallocated"));
    // Still ours to free: the manager never handed it to the system heap.
    EXPECT_STREQ("foreign", foreign);
    free(foreign);
}

// Follows one payload through the cases of reallocation: from null, to another label, to a larger
// size and to size 0.
TEST(MemoryManager, ReallocateAllocatesFreesAndMovesAcrossLabels)
{
    MemoryManager& manager = GetMemoryManager();
    // Reallocating null is a plain allocation under the given label.
    char* ptr = static_cast<char*>(ZOLVA_REALLOC(kMemDefault, nullptr, 32));
    ASSERT_NE(nullptr, ptr);
    EXPECT_TRUE(manager.GetAllocator(kMemDefault)->Contains(ptr));
    strcpy(ptr, "payload");

    // The label names where the block should end up, not where it is now. The block moves from
    // ALLOC_DEFAULT to ALLOC_GFX, and the old one is freed after its bytes are copied.
    char* moved = static_cast<char*>(ZOLVA_REALLOC(kMemTexture, ptr, 4096));
    EXPECT_TRUE(manager.GetAllocator(kMemTexture)->Contains(moved));
    EXPECT_FALSE(manager.GetAllocator(kMemDefault)->Contains(ptr));
    EXPECT_STREQ("payload", moved);

    char* grown = static_cast<char*>(ZOLVA_REALLOC(kMemTexture, moved, 100000));
    EXPECT_STREQ("payload", grown);
    // Size 0 frees the block and returns null. A null result therefore means failure only when the
    // size was not 0; after a failure the old block is still the caller's.
    EXPECT_EQ(nullptr, ZOLVA_REALLOC(kMemTexture, grown, 0));
    EXPECT_FALSE(manager.GetAllocator(kMemTexture)->Contains(grown));

    // The same steps under the thread's temporary label, whose blocks come from a different
    // allocator.
    char* temp = static_cast<char*>(ZOLVA_REALLOC(kMemTempAlloc, nullptr, 64));
    strcpy(temp, "temporary");
    char* tempGrown = static_cast<char*>(ZOLVA_REALLOC(kMemTempAlloc, temp, 256));
    EXPECT_STREQ("temporary", tempGrown);
    ZOLVA_FREE(kMemTempAlloc, tempGrown);
}

// Compares the report word for word, using a separate manager so that its figures stay the same
// between the failure and the rebuilding of the text.
TEST(MemoryManager, OutOfMemoryReportTextAndOrder)
{
    std::unique_ptr<MemoryManager> manager = MakeReadyTestManager();
    const int line = 4242;
    testing::internal::CaptureStdout();
    // The request asks for alignment 8, but the report is expected to show 16 because the
    // alignment is raised before the allocation is tried.
    EXPECT_EQ(nullptr, manager->Allocate(kImpossibleSize, 8, kMemTexture, kAllocateOptionNone, "", line));
    std::string output = testing::internal::GetCapturedStdout();
    std::string expected = ExpectedReport(*manager, kImpossibleSize, 16, "Texture", line);
    // With no allocator rows the comparison would cover the header alone, so the expected text has
    // to contain at least the first row.
    EXPECT_NE(std::string::npos, expected.find("[ ALLOC_DEFAULT ] used: "));
    // The text appears twice, and the second substr starts at expected.size(). That call throws if
    // the output is shorter, so the length is asserted first.
    ASSERT_GE(output.size(), expected.size() * 2);
    EXPECT_EQ(expected, output.substr(0, expected.size()));
    // Then logged as a fatal error with the same text.
    EXPECT_EQ(expected, output.substr(expected.size(), expected.size()));

    testing::internal::CaptureStdout();
    // Label 300 has no name of its own and is reported as Custom. Alignment 32 is above the
    // minimum and is printed unchanged.
    EXPECT_EQ(nullptr, manager->Allocate(kImpossibleSize, 32, MemLabelId(300), kAllocateOptionNone, "", 7));
    output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ExpectedReport(*manager, kImpossibleSize, 32, "Custom", 7), output.substr(0, ExpectedReport(*manager, kImpossibleSize, 32, "Custom", 7).size()));

    const char* const order[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    size_t position = 0;
    for (const char* name : order)
    {
        // Each search starts where the previous name was found. The names differ, so one match
        // cannot count for two of them.
        size_t found = output.find(std::string("[ ") + name + " ]", position);
        ASSERT_NE(std::string::npos, found) << name;
        position = found;
    }
}

namespace
{
// Counts reports that reach the hook at kConsolePrintLevel; g_ReportLogs counts those at any other
// level. Keeping them apart shows that each failure was both printed and logged.
int g_ReportPrints = 0;
int g_ReportLogs = 0;

// Takes the place of console output and only counts. It runs while the heap is exhausted, so it
// allocates nothing. The report is read as the first variadic argument, which relies on it being
// passed whole as one string.
int CountReportsHook(int level, const char* format, va_list args)
{
    va_list copy;
    // Reading from a copy leaves the caller's argument list where it was.
    va_copy(copy, args);
    const char* text = va_arg(copy, const char*);
    va_end(copy);
    // The first line of the report is 49 characters long with its newline; other messages do not
    // match and are ignored.
    if (strncmp(text, "Could not allocate memory: System out of memory!\n", 49) == 0)
        ++(level == kConsolePrintLevel ? g_ReportPrints : g_ReportLogs);
    return 0;
}

// Every failure is reported, printed and logged, and returns null: the report's own logging
// needs no memory, so nothing escapes and the next failure is reported again.
int ReportTwiceWithoutMemory()
{
    // Installed before the heap is exhausted so that every report from here on is counted. The
    // filling loop below uses the option that returns null silently and adds nothing to the
    // counts.
    SetConsoleHook(&CountReportsHook);
    ExhaustSystemHeap();
    // Small blocks come from pages the process already holds until those are full too.
    while (AllocateWithLabel(64, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, "", 10) != nullptr)
    {
    }
    // Each round makes two requests that must fail, one of 2^40 bytes and one of 64 bytes. Three
    // rounds give six reports, each printed once and logged once, hence the 6 and 6 below. The
    // return values 1, 2 and 3 tell which check failed.
    for (int i = 0; i < 3; ++i)
    {
        if (AllocateWithLabel(size_t(1) << 40, 16, kMemDefault, kAllocateOptionNone, "", 11) != nullptr)
            return 1;
        if (AllocateWithLabel(64, 16, kMemNewDelete, kAllocateOptionNone, "", 12) != nullptr)
            return 2;
    }
    return g_ReportPrints == 6 && g_ReportLogs == 6 ? 0 : 3;
}
}

TEST(MemoryManager, OutOfMemoryReportNeedsNoMemory)
{
    // The function leaves the heap exhausted and the hook installed, so it gets a process of its
    // own instead of spoiling the tests that follow.
    EXPECT_SUCCEEDS_IN_CHILD(ReportTwiceWithoutMemory);
}

// With this option a failure is told by the null result alone. The capture spans three failing
// calls and one successful allocation, and all of them have to stay silent.
TEST(MemoryManager, SilentNullWithOptionBit0)
{
    std::unique_ptr<MemoryManager> manager = MakeReadyTestManager();
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, manager->Allocate(kImpossibleSize, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    EXPECT_EQ(nullptr, manager->Allocate(kImpossibleSize, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    void* block = manager->Allocate(64, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    // A failed reallocation returns null without freeing, so the caller must keep the old pointer
    // and free it later, as is done below.
    EXPECT_EQ(nullptr, manager->Reallocate(block, kImpossibleSize, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // The failed reallocation kept the block.
    EXPECT_TRUE(manager->GetAllocator(kMemDefault)->Contains(block));
    manager->Deallocate(block, kMemDefault);
}

// The throwing forms report first and then throw; the nothrow form reports too, but returns null.
// Each call is captured separately because the array form reports a different name.
TEST(MemoryManager, GlobalNewThrowsAfterTheReportAndNothrowReturnsNull)
{
    if (!kEngineServesGlobalNew)
        GTEST_SKIP() << "The sanitizer's operators new and delete serve the process";
    testing::internal::CaptureStdout();
    EXPECT_THROW(static_cast<void>(::operator new(kImpossibleSize)), std::bad_alloc);
    std::string output = testing::internal::GetCapturedStdout();
    // A position of 0 means the report is the first thing printed.
    EXPECT_EQ(0u, output.find("Could not allocate memory: System out of memory!\n"));
    EXPECT_NE(std::string::npos, output.find("MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\n"));

    testing::internal::CaptureStdout();
    EXPECT_THROW(static_cast<void>(::operator new[](kImpossibleSize)), std::bad_alloc);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("in Overloaded New[]\n"));

    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, ::operator new(kImpossibleSize, std::nothrow));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("in Overloaded New\n"));
}

// Takes one manager through its whole life: before ThreadInitialize, ready, cleaned up, and
// initialised again in vain. Outside the ready state every label is served by the fallback
// allocator, so allocation works at any time. Blocks made in one state are freed in another to
// show that the label's current route does not decide who frees them.
TEST(MemoryManager, FallbackBeforeStartUpAndAfterShutdown)
{
    auto manager = std::make_unique<MemoryManager>();
    BaseAllocator* fallback = manager->GetFallbackAllocator();
    EXPECT_FALSE(manager->IsReady());
    EXPECT_EQ(0, manager->GetRegisteredAllocatorCount());
    for (const Route& route : kRoutes)
        EXPECT_EQ(fallback, manager->GetAllocator(route.label));
    void* early = manager->Allocate(100, 16, kMemGeometry, kAllocateOptionNone, "", __LINE__);
    EXPECT_EQ(fallback, manager->GetAllocatorContainingPtr(early));
    void* earlyTemp = manager->Allocate(100, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_EQ(fallback, manager->GetAllocatorContainingPtr(earlyTemp));

    // Start-up may print, and that text is not part of this test. Reading the captured output ends
    // the capture and drops it.
    testing::internal::CaptureStdout();
    manager->ThreadInitialize();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(manager->IsReady());
    EXPECT_EQ(6, manager->GetRegisteredAllocatorCount());
    // Blocks from the fallback heap are freed through the ownership search.
    manager->Deallocate(early, kMemGeometry);
    manager->Deallocate(earlyTemp, kMemTempAlloc);
    // The labels now lead to other allocators, so a count of 0 shows that both early blocks still
    // found their way back to the fallback heap.
    EXPECT_EQ(0u, fallback->GetNumberOfAllocations());

    // Deliberately kept across ThreadCleanup and freed at the end, when the allocator it came from
    // no longer exists.
    void* late = manager->Allocate(100, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    manager->FrameMaintenance(true);
    manager->ThreadCleanup();
    EXPECT_FALSE(manager->IsReady());
    EXPECT_EQ(0, manager->GetRegisteredAllocatorCount());
    EXPECT_EQ(nullptr, manager->GetThreadTempAllocator());
    for (const Route& route : kRoutes)
        EXPECT_EQ(fallback, manager->GetAllocator(route.label));

    // The default allocators are not created a second time.
    manager->ThreadInitialize();
    // A second initialisation leaves the manager not ready, so allocations keep coming from the
    // fallback heap.
    EXPECT_FALSE(manager->IsReady());
    void* after = manager->Allocate(100, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    EXPECT_EQ(fallback, manager->GetAllocatorContainingPtr(after));
    manager->Deallocate(after, kMemDefault);
    EXPECT_EQ(0u, fallback->GetNumberOfAllocations());

    // A block of a torn-down allocator is left alone, silently.
    testing::internal::CaptureStdout();
    // A ready manager reports a pointer it cannot place. After shutdown such pointers are
    // expected, so this one is passed over without a message.
    manager->Deallocate(late, kMemDefault);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// After a temporary block of 1.5 MB, frame maintenance leaves this thread's stack with a 3 MB
// block, twice that request. The block is freed first, so the stack is empty when maintenance
// runs.
TEST(MemoryManager, FrameMaintenanceGrowsTheCallingThreadsStack)
{
    std::unique_ptr<MemoryManager> manager = MakeReadyTestManager();
    StackAllocator* stack = manager->GetThreadTempAllocator()->GetThreadAllocator();
    void* big = manager->Allocate(1536 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    manager->Deallocate(big, kMemTempAlloc);
    manager->FrameMaintenance(false);
    EXPECT_EQ(3u * 1024 * 1024, stack->GetBlockSize());
}

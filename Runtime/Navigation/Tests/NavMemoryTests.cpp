/*
 * Runs the navigation allocation functions and a mesh with no hooks installed, and then with
 * counting hooks that can refuse after a set number of blocks. CountingNavMemory is global state
 * shared by the tests, so a test that installs it resets the hooks at its end. Each mesh is
 * destroyed before that reset, because its blocks have to go back through the hooks that gave
 * them.
 */
#include "Runtime/Navigation/Tests/NavTestSupport.h"

TEST(NavMemoryTest, WithoutHooksAllocationsAnswerNull)
{
    ResetNavMemoryHooks();
    EXPECT_EQ(navAlloc(64), nullptr);
    EXPECT_EQ(navAllocTemp(64), nullptr);
    EXPECT_EQ(navRealloc(nullptr, 64), nullptr);
    // The block passes through both free calls and is then freed here, which works only because
    // freeing without hooks leaves it alone.
    void* block = std::malloc(16);
    navFree(block);
    navFreeTemp(block);
    std::free(block);
    EXPECT_EQ(NavMesh::Create(), nullptr);
}

TEST(NavMemoryTest, TheInstalledHooksCarryEveryBlock)
{
    CountingNavMemory::Install();
    NavMesh* mesh = NavMesh::Create();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->setup(TestNavParams()), kNavSuccess);
    std::vector<unsigned char> blob = WriteNavTile(NavGridTileSource(0, 0, 4.0f, 2, 0.0f));
    ASSERT_EQ(mesh->insertTile(blob.data(), int(blob.size()), 0, 1, nullptr), kNavSuccess);
    EXPECT_GE(CountingNavMemory::live, 5) << "mesh, lookup, tiles, links and first links";
    NavMesh::Destroy(mesh);
    EXPECT_EQ(CountingNavMemory::live, 0);
    ResetNavMemoryHooks();
}

TEST(NavMemoryTest, RunningOutOfMemoryLeavesTheMeshSound)
{
    std::vector<unsigned char> blob = WriteNavTile(NavGridTileSource(0, 0, 4.0f, 2, 0.0f));
    struct Case
    {
        const char* name;
        // Allocations granted after set-up before the hooks refuse.
        int64_t allowed;
        NavMeshStatus expected;
    };
    const Case cases[] = {
        {"no tile slot", 0, kNavFailure | kNavOutOfMemory},
        {"no first links", 1, kNavFailure | kNavOutOfMemory},
        // Links that cannot be had are skipped; the tile is still added.
        {"no links", 2, kNavSuccess},
    };
    for (const Case& c : cases)
    {
        CountingNavMemory::Install();
        NavMesh* mesh = NavMesh::Create();
        ASSERT_EQ(mesh->setup(TestNavParams()), kNavSuccess);
        CountingNavMemory::allowed = c.allowed;
        NavMeshPolyRef ref = 0;
        // With 1 allowed, the tile slot is granted and the first links are refused, so no tile may
        // stay in the mesh; with 2, only the links are missing.
        EXPECT_EQ(mesh->insertTile(blob.data(), int(blob.size()), 0, 1, &ref), c.expected) << c.name;
        EXPECT_EQ(mesh->tileCount(), c.expected == kNavSuccess ? 1 : 0) << c.name;
        // Lifting the limit lets the same blob go in once more, which shows that a refusal left
        // nothing half-added behind.
        CountingNavMemory::allowed = -1;
        if (c.expected == kNavSuccess)
        {
            EXPECT_EQ(mesh->firstLinkOf(ref), nullptr) << c.name;
            ASSERT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kNavSuccess);
        }
        EXPECT_EQ(mesh->insertTile(blob.data(), int(blob.size()), 0, 1, &ref), kNavSuccess) << c.name;
        EXPECT_NE(mesh->firstLinkOf(ref), nullptr) << c.name;
        NavMesh::Destroy(mesh);
        EXPECT_EQ(CountingNavMemory::live, 0) << c.name;
    }
    CountingNavMemory::Install();
    NavMesh* mesh = NavMesh::Create();
    // The limit is set after Create, so it strikes inside setup, and Destroy then has to cope with
    // a mesh whose set-up failed.
    CountingNavMemory::allowed = 0;
    EXPECT_EQ(mesh->setup(TestNavParams()), kNavFailure | kNavOutOfMemory);
    CountingNavMemory::allowed = -1;
    NavMesh::Destroy(mesh);
    ResetNavMemoryHooks();
}

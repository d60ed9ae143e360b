#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavTileWriter.h"

// Navigation memory hooks over malloc that count live blocks and can refuse from a given
// allocation on, for the out-of-memory paths.
struct CountingNavMemory
{
    static inline int64_t live = 0;
    static inline int64_t allocations = 0;
    // Allocations (and reallocations) left before every further one fails; -1 never fails.
    static inline int64_t allowed = -1;

    static bool Refuse()
    {
        if (allowed == 0)
            return true;
        if (allowed > 0)
            --allowed;
        return false;
    }
    static void* Allocate(size_t size)
    {
        if (Refuse())
            return nullptr;
        ++live;
        ++allocations;
        return std::malloc(size == 0 ? 1 : size);
    }
    static void Free(void* block)
    {
        --live;
        std::free(block);
    }
    static void* Reallocate(void* block, size_t size)
    {
        if (Refuse())
            return nullptr;
        if (block == nullptr)
        {
            ++live;
            ++allocations;
        }
        return std::realloc(block, size == 0 ? 1 : size);
    }
    static void Install()
    {
        live = 0;
        allocations = 0;
        allowed = -1;
        SetNavMemoryHooks(NavMemoryHooks{&Allocate, &Free, &Allocate, &Free, &Reallocate});
    }
};

inline NavMeshParams TestNavParams()
{
    NavMeshParams params;
    params.tileSize = 4.0f;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.cellSize = 0.1f;
    return params;
}

// Blobs stay put while tiles use them: each is its own heap block, kept until the fixture ends.
class NavMeshFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CountingNavMemory::Install();
        m_Mesh = NavMesh::Create();
        ASSERT_NE(m_Mesh, nullptr);
        ASSERT_EQ(m_Mesh->setup(TestNavParams()), kNavSuccess);
    }
    void TearDown() override
    {
        NavMesh::Destroy(m_Mesh);
        EXPECT_EQ(CountingNavMemory::live, 0);
        ResetNavMemoryHooks();
    }

    // Keeps a copy of blob for the test's life and answers where it lies.
    std::vector<unsigned char>& Keep(std::vector<unsigned char> blob)
    {
        m_Blobs.push_back(std::make_unique<std::vector<unsigned char>>(std::move(blob)));
        return *m_Blobs.back();
    }
    NavMeshStatus Add(std::vector<unsigned char>& blob, uint32_t surfaceId = 1, NavMeshPolyRef* ref = nullptr)
    {
        return m_Mesh->insertTile(blob.data(), int(blob.size()), 0, surfaceId, ref);
    }
    NavMeshPolyRef AddGrid(int x, int y, int quads, float height = 0.0f, uint32_t surfaceId = 1, const std::vector<bool>& removed = {})
    {
        NavMeshPolyRef ref = 0;
        EXPECT_EQ(Add(Keep(WriteNavTile(NavGridTileSource(x, y, TestNavParams().tileSize, quads, height, removed))), surfaceId, &ref), kNavSuccess);
        return ref;
    }

    NavMesh* m_Mesh = nullptr;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> m_Blobs;
};

// The links of a polygon or connection, in list order.
inline std::vector<NavMeshLink> LinksOf(const NavMesh& mesh, NavMeshPolyRef ref)
{
    std::vector<NavMeshLink> links;
    for (const NavMeshLink* link = mesh.firstLinkOf(ref); link != nullptr; link = mesh.linkAt(link->next))
        links.push_back(*link);
    return links;
}

template<class T>
T& BlobField(std::vector<unsigned char>& blob, size_t offset)
{
    return *reinterpret_cast<T*>(blob.data() + offset);
}

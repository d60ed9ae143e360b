#pragma once

#include <algorithm>
#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"

// The quads of a grid tile left as one row along x (row 0), the rest removed.
inline std::vector<bool> OneQuadRow(int quads)
{
    std::vector<bool> removed(size_t(quads * quads), true);
    for (int i = 0; i < quads; ++i)
        removed[size_t(i)] = false;
    return removed;
}

// The centre of quad i, j of a grid of quads of the given size, from the origin.
inline void QuadCentre(float* pos, int i, int j, float size)
{
    pos[0] = (i + 0.5f) * size;
    pos[1] = 0.0f;
    pos[2] = (j + 0.5f) * size;
}

// A two-way connection of area 0 between the points.
inline NavMeshConnectionParams TwoWayConnection(const float* start, const float* end)
{
    NavMeshConnectionParams params{};
    std::copy(start, start + 3, params.start);
    std::copy(end, end + 3, params.end);
    params.costOverride = -1.0f;
    params.direction = 1;
    params.flags = 1;
    return params;
}

// A mesh with a query over it; the query goes first.
class NavQueryFixture : public NavMeshFixture
{
protected:
    void SetUp() override
    {
        NavMeshFixture::SetUp();
        m_Query = NavMeshQuery::Create(m_Mesh, 256);
        ASSERT_NE(m_Query, nullptr);
    }
    void TearDown() override
    {
        NavMeshQuery::Destroy(m_Query);
        NavMeshFixture::TearDown();
    }

    // The polygons of a finished search, or of a failed one (none).
    std::vector<NavMeshPolyRef> Search(NavMeshPolyRef start, NavMeshPolyRef end, const float* startPos, const float* endPos, const QueryFilter& filter,
                                       NavMeshStatus* status = nullptr)
    {
        m_Query->beginPathSearch(start, end, startPos, endPos, filter);
        m_Query->stepPathSearch(1000, nullptr);
        int count = 0;
        m_Query->finishPathSearch(&count);
        std::vector<NavMeshPolyRef> path(size_t(count) + 1);
        int copied = 0;
        const NavMeshStatus copyStatus = m_Query->copyPathResult(path.data(), &copied, int(path.size()));
        if (status != nullptr)
            *status = copyStatus;
        path.resize(size_t(copied));
        return path;
    }

    NavMeshQuery* m_Query = nullptr;
};

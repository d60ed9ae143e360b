#pragma once

#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"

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

#pragma once

#include <memory>
#include <vector>

#include "Runtime/Navigation/Crowd/CrowdAgent.h"
#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

// A crowd agent slot in use, standing at pos on ref, walking, with auto-repath.
inline void InitAgent(CrowdAgent& agent, const NavMesh* mesh, NavMeshPolyRef ref, const float* pos)
{
    ASSERT_TRUE(agent.corridor.Init(mesh, 32));
    agent.corridor.Reset(ref, pos);
    agent.boundary.Reset();
    agent.params = CrowdAgentParams{0.5f, 2.0f, 8.0f, 3.5f, 0.0f, 0xFFFFFFFFu, 50, CrowdAgentParams::kAutoRepath, 0};
    navVcopy(agent.position, pos);
    navVcopy(agent.moveTarget, pos);
    agent.flags = CrowdAgent::kFlagActive;
    agent.state = CrowdAgent::kStateWalking;
    agent.requestState = CrowdAgent::kRequestNone;
    agent.remainingDistance = -1.0f;
    agent.cornerCount = 0;
    agent.targetRef = 0;
}

inline std::vector<NavMeshPolyRef> CorridorPath(const PathCorridor& corridor)
{
    return std::vector<NavMeshPolyRef>(corridor.path(), corridor.path() + corridor.pathCount());
}

// A mesh, its query and a crowd; the crowd goes first.
class CrowdFixture : public NavQueryFixture
{
protected:
    void SetUp() override
    {
        NavQueryFixture::SetUp();
        m_Crowd = std::make_unique<CrowdManager>();
    }
    void TearDown() override
    {
        m_Crowd.reset();
        NavQueryFixture::TearDown();
    }

    // The crowd as the navigation manager starts it: room for 4, extents (0.5, 0.375, 0.5).
    void StartCrowd()
    {
        ASSERT_TRUE(m_Crowd->Init(4));
        ASSERT_TRUE(m_Crowd->SetNavMesh(m_Mesh, nullptr, 4096, 0.25f));
    }

    std::unique_ptr<CrowdManager> m_Crowd;
};

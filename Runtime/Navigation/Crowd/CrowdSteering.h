#pragma once

#include "Runtime/Navigation/Crowd/CrowdAgent.h"

class NavMeshQuery;
class ObstacleAvoidanceQuery;
class ProximityGrid;
struct QueryFilter;

// The steering steps of the crowd's phases B to D. Each step writes only the agent it is given;
// other agents are read through the view, whose positions and velocities the crowd may take as a
// copy before a phase so that no row sees another row's writes.

// Where an active agent stood and how it moved when the phase began.
struct CrowdAgentMotion
{
    float position[3];
    float velocity[3];
};

struct CrowdSteeringView
{
    // Slot-indexed records; neighbours are read for their radius, height, priority and lists.
    const CrowdAgent* agents;
    const int* activeAgents;
    // One per active agent, in the active order.
    const CrowdAgentMotion* motion;
    int activeAgentCount;
    const CrowdObstacle* obstacles;
    const int* activeObstacles;
    int activeObstacleCount;
    const ProximityGrid* grid;
    float predictionTime;
};

void TakeCrowdMotion(CrowdAgentMotion* motion, const CrowdAgent* agents, const int* activeAgents, int activeAgentCount);

// On the main thread before phase B: agent i of the active list enters with id i, obstacle j with
// id activeAgentCount + j, each with the box it sweeps over the prediction time.
void RebuildProximityGrid(ProximityGrid& grid, const CrowdSteeringView& view);

// Phase B: the 8 neighbours with the soonest contact (none without obstacle avoidance or on a
// link), then the walls near the agent.
void FindAgentNeighbours(CrowdAgent& agent, int activeIndex, const CrowdSteeringView& view);
void UpdateAgentBoundary(CrowdAgent& agent, float predictionTime, const QueryFilter& filter, NavMeshQuery& query);

// Phase C, after the corners: speed towards the next corner with arrival and braking, plus
// separation from agent neighbours.
void UpdateAgentDesiredVelocity(CrowdAgent& agent, const CrowdSteeringView& view, float dt);

// Phase D: the avoidance velocity from the agent's avoidance set (types above the last use it),
// then the move and the velocity change under the acceleration limit.
void UpdateAgentAvoidance(CrowdAgent& agent, int activeIndex, const CrowdSteeringView& view, const AvoidanceParams* sets, ObstacleAvoidanceQuery& query);
void IntegrateAgent(CrowdAgent& agent, float dt);

#pragma once

class NavMeshQuery;
struct CrowdAgent;
struct QueryFilter;

// The per-agent path upkeep of the crowd's phases. Each step takes one agent, its filter, one
// query and the crowd's query extents, so the crowd can run it in any job row with that row's
// query; it touches nothing but the agent.

// Phase A for an agent that is not on a link: repairs a path whose polygons stopped being walkable
// (or resets the agent to idle with a replan), then asks for a replan when an agent with a
// destination and auto-repath has an invalid path or has reached the end of a stale partial one.
void UpdateAgentPathValidity(CrowdAgent& agent, const QueryFilter& filter, NavMeshQuery& query, const float* queryExtents);
// Phase C for a walking agent: its corners, its remaining distance, and a visibility shortcut when
// a straight line saves cost.
void UpdateAgentCorners(CrowdAgent& agent, const QueryFilter& filter, NavMeshQuery& query);

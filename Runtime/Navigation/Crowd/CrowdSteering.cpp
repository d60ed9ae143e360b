/*
 * Turns an agent's corners and surroundings into its next velocity and position. The proximity
 * grid yields neighbours and the corridor yields walls; the desired velocity is built from the
 * path, braking and separation, then bent by the avoidance query and finally integrated. The steps
 * depend on this order, because each reads fields of the agent that an earlier one wrote.
 * Neighbour indices run over active agents first and obstacles after them, so comparing an index
 * with activeAgentCount tells which list it belongs to.
 */
#include "Runtime/Navigation/Crowd/CrowdSteering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Crowd/ObstacleAvoidance.h"
#include "Runtime/Navigation/Crowd/ProximityGrid.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
// Grid hits beyond this number are not considered for an agent.
const int kMaxQueryIds = 64;

bool HasObstacleAvoidance(const CrowdAgent& agent)
{
    return (agent.params.updateFlags & CrowdAgentParams::kObstacleAvoidance) != 0;
}

// How much a neighbour of the given priority counts against the agent's own.
float PriorityWeight(uint8_t own, uint8_t other, float equal, float higher)
{
    // The larger number outranks: with own 50, another of 60 gets the higher weight and one of 40
    // gets 0.
    return other == own ? equal : (other > own ? higher : 0.0f);
}

float Length3(const float* v)
{
    return std::sqrt(navVdot(v, v));
}

// Moves v towards target by at most maxDelta.
void Approach(float* v, const float* target, float maxDelta)
{
    float delta[3];
    navVsub(delta, target, v);
    const float length = Length3(delta);
    // With a target 10 away and maxDelta 2 the scale is 0.2 and v moves by 2. A shorter gap is
    // closed exactly, so v never overshoots.
    if (length > maxDelta && length > 0.0f)
    {
        const float scale = maxDelta / length;
        v[0] += delta[0] * scale;
        v[1] += delta[1] * scale;
        v[2] += delta[2] * scale;
        return;
    }
    navVcopy(v, target);
}

// The distance to the goal for the braking tests, at most limit when the path's end is in sight.
float GoalDistance(const CrowdAgent& agent, float limit)
{
    if (agent.cornerCount == 0)
        return navVdist2D(agent.position, agent.corridor.target());
    const int last = agent.cornerCount - 1;
    // Returning the limit itself makes the callers' "less than limit" tests fail, so no braking
    // starts while the end is out of sight.
    if ((agent.cornerFlags[last] & kStraightPathEnd) == 0)
        return limit;
    return std::min(limit, navVdist2D(agent.position, &agent.cornerVerts[last * 3]));
}

bool ListsNeighbour(const CrowdAgent& agent, int activeIndex)
{
    for (int i = 0; i < agent.neighbourCount; ++i)
    {
        if (agent.neighbours[i].index == activeIndex)
            return true;
    }
    return false;
}
} // namespace

// The copy is ordered by active index while agents is ordered by slot; the two indices must not be
// mixed.
void TakeCrowdMotion(CrowdAgentMotion* motion, const CrowdAgent* agents, const int* activeAgents, int activeAgentCount)
{
    for (int i = 0; i < activeAgentCount; ++i)
    {
        const CrowdAgent& agent = agents[activeAgents[i]];
        navVcopy(motion[i].position, agent.position);
        navVcopy(motion[i].velocity, agent.velocity);
    }
}

// The cell size is the average swept box, at least 1 on each axis, so a typical item touches few
// cells.
void RebuildProximityGrid(ProximityGrid& grid, const CrowdSteeringView& view)
{
    const int a = view.activeAgentCount, o = view.activeObstacleCount;
    // Without items the averages below would divide by zero.
    if (a + o == 0)
    {
        grid.Clear(1.0f, 1.0f);
        return;
    }
    const float t = view.predictionTime;
    float sumX = 0.0f, sumZ = 0.0f;
    for (int i = 0; i < a; ++i)
    {
        const float radius = view.agents[view.activeAgents[i]].params.radius;
        // A radius of 0.5 with a speed of 3 along x and a prediction time of 2 adds 1 + 6 = 7.
        sumX += 2.0f * radius + t * std::fabs(view.motion[i].velocity[0]);
        sumZ += 2.0f * radius + t * std::fabs(view.motion[i].velocity[2]);
    }
    for (int j = 0; j < o; ++j)
    {
        const CrowdObstacle& obstacle = view.obstacles[view.activeObstacles[j]];
        sumX += 2.0f * obstacle.worldExtents[0] + t * std::fabs(obstacle.velocity[0]);
        sumZ += 2.0f * obstacle.worldExtents[2] + t * std::fabs(obstacle.velocity[2]);
    }
    grid.Clear(std::max(1.0f, sumX / float(a + o)), std::max(1.0f, sumZ / float(a + o)));

    auto addSwept = [&](int id, const float* position, const float* velocity, float halfX, float halfZ) {
        // The box spans start and predicted end whichever way the item moves: x = 10, speed -2,
        // time 2 and half width 0.5 cover 5.5 to 10.5. Ids are stored in 16 bits, so agents and
        // obstacles together must fit that range.
        const float endX = position[0] + velocity[0] * t, endZ = position[2] + velocity[2] * t;
        grid.AddItem(uint16_t(id), std::min(position[0], endX) - halfX, std::min(position[2], endZ) - halfZ, std::max(position[0], endX) + halfX,
                     std::max(position[2], endZ) + halfZ);
    };
    for (int i = 0; i < a; ++i)
    {
        const float radius = view.agents[view.activeAgents[i]].params.radius;
        addSwept(i, view.motion[i].position, view.motion[i].velocity, radius, radius);
    }
    for (int j = 0; j < o; ++j)
    {
        const CrowdObstacle& obstacle = view.obstacles[view.activeObstacles[j]];
        addSwept(a + j, obstacle.position, obstacle.velocity, obstacle.worldExtents[0], obstacle.worldExtents[2]);
    }
}

// Takes candidates from the grid, drops those that are outranked, behind, above or below, or too
// far off in time, and keeps the rest sorted by estimated contact time.
void FindAgentNeighbours(CrowdAgent& agent, int activeIndex, const CrowdSteeringView& view)
{
    // Cleared before the early return, so an agent on a link or without avoidance does not keep an
    // old list that later steps would read.
    agent.neighbourCount = 0;
    if (!HasObstacleAvoidance(agent) || agent.state == CrowdAgent::kStateOnLink)
        return;
    const float* position = agent.position;
    const float radius = agent.params.radius;
    const float maxSpeed = agent.params.maxSpeed;
    // The farthest the agent can reach: radius 0.5, speed 3.5 and time 2 give 7.5. Moving items
    // enter the grid with their swept boxes, so their own motion is already covered.
    const float range = radius + maxSpeed * view.predictionTime;
    uint16_t ids[kMaxQueryIds];
    const int idCount = view.grid->QueryItems(position[0] - range, position[2] - range, position[0] + range, position[2] + range, ids, kMaxQueryIds);

    float dir[3] = {0.0f, 0.0f, 0.0f};
    // Phase C has not run yet, so this is the velocity wanted in the previous update. Below 0.01
    // the direction means little and nothing is rejected as being behind.
    const float desiredLength = Length3(agent.desiredVelocity);
    const bool hasDir = desiredLength > 0.01f;
    if (hasDir)
    {
        dir[0] = agent.desiredVelocity[0] / desiredLength;
        dir[2] = agent.desiredVelocity[2] / desiredLength;
    }
    const float top = position[1] + agent.params.height;

    for (int k = 0; k < idCount; ++k)
    {
        const int id = ids[k];
        const float* centre;
        const float* velocity;
        float otherRadius, otherBottom, otherTop;
        if (id < view.activeAgentCount)
        {
            if (id == activeIndex)
                continue;
            const CrowdAgent& other = view.agents[view.activeAgents[id]];
            // The agent with the lower priority gives way, so the higher one does not list it.
            if (other.params.priority < agent.params.priority)
                continue;
            centre = view.motion[id].position;
            velocity = view.motion[id].velocity;
            otherRadius = other.params.radius;
            otherBottom = centre[1];
            otherTop = centre[1] + other.params.height;
        }
        else
        {
            const CrowdObstacle& obstacle = view.obstacles[view.activeObstacles[id - view.activeAgentCount]];
            centre = obstacle.position;
            velocity = obstacle.velocity;
            // An obstacle counts as the circle around its footprint: extents 3 and 4 give a radius
            // of 5.
            otherRadius = std::sqrt(obstacle.worldExtents[0] * obstacle.worldExtents[0] + obstacle.worldExtents[2] * obstacle.worldExtents[2]);
            otherBottom = centre[1] - obstacle.worldExtents[1];
            otherTop = centre[1] + obstacle.worldExtents[1];
        }
        if (hasDir)
        {
            float offset[3];
            navVsub(offset, centre, position);
            // Drops what lies wholly behind: with radii of 0.5 each, a centre more than 1 back
            // along the wanted direction.
            if (navVdot(dir, offset) < -(radius + otherRadius))
                continue;
        }
        if (top < otherBottom || otherTop < position[1])
            continue;
        // The gap over the sum of speeds, as if both headed straight for each other: distance 6,
        // radii 0.5 each and speeds 3 and 2 give 1. Overlapping pairs come out negative and sort
        // first.
        const float time = (navVdist2D(position, centre) - otherRadius - radius) / (maxSpeed + Length3(velocity));
        if (time > view.predictionTime)
            continue;

        // Insert by time; the latest of 9 falls off.
        int at = agent.neighbourCount;
        while (at > 0 && agent.neighbours[at - 1].timeToContact > time)
            --at;
        if (at >= CrowdAgent::kMaxNeighbours)
            continue;
        // In a full list the last entry is overwritten by the shift; otherwise the list grows by
        // one.
        const int last = std::min(agent.neighbourCount, CrowdAgent::kMaxNeighbours - 1);
        for (int j = last; j > at; --j)
            agent.neighbours[j] = agent.neighbours[j - 1];
        agent.neighbours[at] = CrowdNeighbour{id, time};
        agent.neighbourCount = std::min(agent.neighbourCount + 1, int(CrowdAgent::kMaxNeighbours));
    }
}

void UpdateAgentBoundary(CrowdAgent& agent, float predictionTime, const QueryFilter& filter, NavMeshQuery& query)
{
    if (!HasObstacleAvoidance(agent) || agent.state == CrowdAgent::kStateOnLink)
        return;
    const PathCorridor& corridor = agent.corridor;
    const bool endInSight = agent.cornerCount > 0 && (agent.cornerFlags[0] & (kStraightPathEnd | kStraightPathOffMeshConnection)) != 0;
    // Walls are not needed when the path stays in one polygon or the next corner is already its
    // end or a link.
    if (corridor.pathCount() == 0 || corridor.firstPoly() == corridor.lastPoly() || endInSight)
    {
        agent.boundary.Reset();
        return;
    }
    const float range = agent.params.radius + predictionTime * Length3(agent.velocity);
    const float quarter = range * 0.25f;
    // Walls are collected again only after a move of a quarter of the range from the stored
    // centre: 1 unit for a range of 4.
    if (navVdist2DSqr(agent.boundary.center, agent.position) >= quarter * quarter)
        agent.boundary.Update(corridor.firstPoly(), agent.position, range, query, filter);
}

void UpdateAgentDesiredVelocity(CrowdAgent& agent, const CrowdSteeringView& view, float dt)
{
    // Cleared on each run, since IntegrateAgent ignores the avoidance velocity while this flag is
    // set.
    agent.flags &= uint8_t(~CrowdAgent::kFlagArrivalSteering);
    if (agent.state != CrowdAgent::kStateWalking)
    {
        agent.desiredSpeed = 0.0f;
        agent.desiredVelocity[0] = agent.desiredVelocity[1] = agent.desiredVelocity[2] = 0.0f;
        return;
    }
    const PathCorridor& corridor = agent.corridor;
    float dir[3] = {0.0f, 0.0f, 0.0f};
    // Without corners the agent heads straight for the corridor's target; without a path the
    // direction stays zero.
    const float* towards = agent.cornerCount > 0 ? agent.cornerVerts : (corridor.pathCount() > 0 ? corridor.target() : nullptr);
    if (towards != nullptr)
    {
        dir[0] = towards[0] - agent.position[0];
        dir[2] = towards[2] - agent.position[2];
        const float length = std::hypot(dir[0], dir[2]);
        if (length > 0.0f)
        {
            dir[0] /= length;
            dir[2] /= length;
        }
    }

    const CrowdAgentParams& params = agent.params;
    float desiredSpeed = params.maxSpeed;
    if (agent.remainingDistance < params.stoppingDistance && (agent.cornerCount > 0 || corridor.pathCount() >= 2))
        desiredSpeed = 0.0f;

    if ((params.updateFlags & CrowdAgentParams::kAutoBraking) != 0)
    {
        const float r2 = 2.0f * params.radius;
        const float speed = Length3(agent.velocity);
        const float step = speed * dt;
        const float d = GoalDistance(agent, r2);
        // Arrival means the goal lies within this step. The second test serves steps longer than
        // the braking zone: with radius 0.5 and a step of 3, a goal 2 away is capped to d = 1 and
        // fails the first test, but 2 < 3 passes the second.
        const bool arrives = (d < step + 0.0001f && d < r2) || (r2 < step && GoalDistance(agent, step) < step);
        if (arrives)
        {
            desiredSpeed = 0.0f;
            // The rest of the way is covered by a snap, and the velocity is zeroed so that
            // IntegrateAgent does not carry the agent past the goal.
            agent.corridor.SnapToTarget();
            navVcopy(agent.position, agent.corridor.position());
            agent.velocity[0] = agent.velocity[1] = agent.velocity[2] = 0.0f;
            agent.boundary.Reset();
            agent.flags |= CrowdAgent::kFlagArrivalSteering;
        }
        else if (d < r2 && d * params.maxSpeed < r2 * speed)
        {
            // Constant braking that would end at the goal: speed 4, d 0.8 and dt 0.05 give 4 -
            // 0.05 * 16 / 1.6 = 3.5. Having failed the arrival test, d is at least step + 0.0001,
            // so the division is defined and one step takes at most half the speed.
            desiredSpeed = speed - dt * speed * speed / (2.0f * d);
            agent.boundary.Reset();
            agent.flags |= CrowdAgent::kFlagArrivalSteering;
        }
    }
    agent.desiredSpeed = desiredSpeed;
    agent.desiredVelocity[0] = dir[0] * desiredSpeed;
    agent.desiredVelocity[1] = 0.0f;
    agent.desiredVelocity[2] = dir[2] * desiredSpeed;

    const float separation = 2.5f * params.radius;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float count = 0.0f;
    for (int i = 0; i < agent.neighbourCount; ++i)
    {
        const int index = agent.neighbours[i].index;
        if (index >= view.activeAgentCount)
            continue;
        const float* other = view.motion[index].position;
        const float ox = agent.position[0] - other[0], oz = agent.position[2] - other[2];
        const float distanceSqr = ox * ox + oz * oz;
        // Agents on the same spot give no direction to push in, and the weight below divides by
        // the distance.
        if (distanceSqr < 0.00001f || distanceSqr > separation * separation)
            continue;
        const float distance = std::sqrt(distanceSqr);
        const float p = PriorityWeight(params.priority, view.agents[view.activeAgents[index]].params.priority, 1.0f, 2.0f);
        // The push fades from 0.7 at contact to 0 at the separation distance. With radius 0.4 that
        // distance is 1; a neighbour at 0.5 gets w = 0.75 * 0.7 / 0.5 = 1.05, a push of 0.525.
        const float w = (1.0f - distanceSqr / (separation * separation)) * 0.7f * p / distance;
        sum[0] += ox * w;
        sum[2] += oz * w;
        count += 1.0f;
    }
    if (count > 0.0001f)
    {
        agent.desiredVelocity[0] += sum[0] / count;
        agent.desiredVelocity[2] += sum[2] / count;
        const float speedSqr = navVdot(agent.desiredVelocity, agent.desiredVelocity);
        // For an agent told to stop, desiredSpeed is 0 and so is the scale: neighbours cannot push
        // it off its place.
        if (speedSqr > desiredSpeed * desiredSpeed)
        {
            const float scale = desiredSpeed * desiredSpeed / speedSqr;
            agent.desiredVelocity[0] *= scale;
            agent.desiredVelocity[1] *= scale;
            agent.desiredVelocity[2] *= scale;
        }
    }
}

void UpdateAgentAvoidance(CrowdAgent& agent, int activeIndex, const CrowdSteeringView& view, const AvoidanceParams* sets, ObstacleAvoidanceQuery& query)
{
    if (agent.state == CrowdAgent::kStateOnLink)
        return;
    if (!HasObstacleAvoidance(agent))
    {
        // IntegrateAgent reads avoidVelocity whether or not avoidance ran.
        navVcopy(agent.avoidVelocity, agent.desiredVelocity);
        return;
    }
    // Must come first: it drops the previous agent's entries and sets the position, radius and
    // height that the obstacle calls below use.
    query.Reset(agent.position, agent.params.radius, agent.params.height);
    for (int i = 0; i < agent.neighbourCount; ++i)
    {
        const int index = agent.neighbours[i].index;
        if (index < view.activeAgentCount)
        {
            const CrowdAgent& other = view.agents[view.activeAgents[index]];
            // When both agents list each other at equal priority, each takes half of the evasion.
            // An agent that is not listed in return must take all of it.
            const float weight = ListsNeighbour(other, activeIndex) ? PriorityWeight(agent.params.priority, other.params.priority, 0.5f, 1.0f) : 1.0f;
            // Adding both radii lets the query treat the agent as a point.
            query.AddCircle(view.motion[index].position, view.motion[index].velocity, other.params.radius + agent.params.radius, weight);
            continue;
        }
        const CrowdObstacle& obstacle = view.obstacles[view.activeObstacles[index - view.activeAgentCount]];
        if (obstacle.kind == CrowdObstacle::kCapsule)
            query.AddCapsuleObstacle(obstacle);
        else if (obstacle.kind == CrowdObstacle::kBox)
            query.AddBoxObstacle(obstacle);
    }
    const float* p = agent.position;
    for (int i = 0; i < agent.boundary.segmentCount; ++i)
    {
        const LocalBoundary::Segment& wall = agent.boundary.segments[i];
        float t = 0.0f;
        const bool touching = navDistancePointSegmentSqr2D(p, wall.start, wall.end, t) < 0.0025f;
        // Skips walls seen from their back: for a wall from (0, 0) to (1, 0), z = 1 gives -1 and
        // is skipped, z = -1 gives 1 and is kept. A wall within 0.05 is kept from either side.
        if (!touching && (p[0] - wall.start[0]) * (wall.end[2] - wall.start[2]) - (wall.end[0] - wall.start[0]) * (p[2] - wall.start[2]) < 0.0f)
            continue;
        query.AddWall(wall.start, wall.end, touching);
    }
    const int set = std::min(int(agent.params.avoidanceType), AvoidanceParams::kSetCount - 1);
    query.SampleVelocity(agent.velocity, agent.desiredVelocity, agent.avoidVelocity, sets[set], agent.desiredSpeed, view.predictionTime);
}

void IntegrateAgent(CrowdAgent& agent, float dt)
{
    // From here the field holds the position before the move, not a velocity; agents on a link get
    // it too.
    navVcopy(agent.measuredVelocity, agent.position);
    if (agent.state == CrowdAgent::kStateOnLink)
        return;
    // The move uses the velocity of the previous update; the change made below takes effect in the
    // next one.
    agent.position[0] += agent.velocity[0] * dt;
    agent.position[1] += agent.velocity[1] * dt;
    agent.position[2] += agent.velocity[2] * dt;
    const float maxDelta = dt * agent.params.maxAcceleration;
    if ((agent.flags & CrowdAgent::kFlagArrivalSteering) != 0)
    {
        // While arriving, speeding up obeys the acceleration limit but slowing down is applied at
        // once, as a limited brake could miss the goal. All three velocities are left equal.
        if (navVdot(agent.desiredVelocity, agent.desiredVelocity) > navVdot(agent.velocity, agent.velocity))
        {
            Approach(agent.velocity, agent.desiredVelocity, maxDelta);
            navVcopy(agent.desiredVelocity, agent.velocity);
            navVcopy(agent.avoidVelocity, agent.velocity);
        }
        else
        {
            navVcopy(agent.velocity, agent.desiredVelocity);
            navVcopy(agent.avoidVelocity, agent.desiredVelocity);
        }
        return;
    }
    Approach(agent.velocity, agent.avoidVelocity, maxDelta);
}

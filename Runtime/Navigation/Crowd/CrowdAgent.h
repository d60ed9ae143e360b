#pragma once

#include <cstdint>

#include "Runtime/Navigation/Crowd/PathCorridor.h"
#include "Runtime/Navigation/NavMeshTypes.h"

class NavMeshQuery;
struct QueryFilter;

// The records of one crowd agent slot. The crowd owns them; its phase steps and the request
// serving change them on the thread that runs them.

// What an agent component hands to the crowd.
struct CrowdAgentParams
{
    enum : uint8_t
    {
        kObstacleAvoidance = 1,
        kAutoTraverseLinks = 2,
        kAutoBraking = 4,
        kAutoRepath = 8,
    };

    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    float stoppingDistance;
    uint32_t walkableMask;
    uint8_t priority;
    uint8_t updateFlags;
    uint8_t avoidanceType;
};

// The walls near an agent: the point they were collected at (3.4028235e38 everywhere after a
// reset) and up to 8 segments in ascending squared horizontal distance from it.
struct LocalBoundary
{
    enum
    {
        kMaxSegments = 8
    };
    struct Segment
    {
        float start[3];
        float end[3];
        float distance;
    };

    float center[3];
    Segment segments[kMaxSegments];
    int segmentCount;

    void Reset()
    {
        center[0] = center[1] = center[2] = 3.4028235e38f;
        segmentCount = 0;
    }
    // Collects the walls within range of position on the polygons around firstPoly; a reset
    // without a polygon.
    void Update(NavMeshPolyRef firstPoly, const float* position, float range, NavMeshQuery& query, const QueryFilter& filter);
    // Keeps the segment (start and end, 6 floats) in distance order; the farthest of 9 falls off.
    void AddSegment(const float* segment, float distance);
};

struct CrowdNeighbour
{
    int index;
    float timeToContact;
};

struct CrowdAgent
{
    enum
    {
        kMaxNeighbours = 8,
        kMaxCorners = 4
    };
    enum : uint8_t
    {
        kStateIdle = 0,
        kStateWalking = 1,
        kStateOnLink = 2,
        kStateWaitingForLink = 3,
    };
    enum : uint8_t
    {
        kRequestNone = 0,
        kRequestWaiting = 1,
        kRequestInQueue = 2,
    };
    enum : uint8_t
    {
        kFlagActive = 1,
        kFlagArrivalSteering = 2,
        kFlagRequestPending = 4,
        kFlagHasDestination = 16,
        kFlagReplan = 32,
    };

    PathCorridor corridor;
    LocalBoundary boundary;
    CrowdAgentParams params;
    CrowdNeighbour neighbours[kMaxNeighbours];
    // While the slot is free: the next free slot.
    int neighbourCount;
    NavMeshPolyRef cornerPolys[kMaxCorners];
    float cornerVerts[kMaxCorners * 3];
    uint8_t cornerFlags[kMaxCorners];
    int cornerCount;
    float position[3];
    float displacement[3];
    float desiredVelocity[3];
    float velocity[3];
    float avoidVelocity[3];
    float measuredVelocity[3];
    // -1 until first computed; +infinity while the end is out of sight or on a link.
    float remainingDistance;
    float topologyTimer;
    float desiredSpeed;
    float moveTarget[3];
    float targetOnMesh[3];
    NavMeshPolyRef targetRef;
    uint8_t requestState;
    uint8_t state;
    uint8_t flags;
};

// An agent's crossing of an off-mesh link; linkRef 0 when it is on none.
struct CrowdLinkTraversal
{
    float initialPosition[3];
    float linkStart[3];
    float linkEnd[3];
    NavMeshPolyRef linkRef;
    float progress;
    float linkLength;
};

// A moving obstacle as the crowd sees it.
struct CrowdObstacle
{
    enum
    {
        kFree = 0,
        kCapsule = 1,
        kBox = 2,
    };

    float position[3];
    float velocity[3];
    float extents[3];
    // Half size of the world box around the shape.
    float worldExtents[3];
    float xAxis[3];
    float yAxis[3];
    float zAxis[3];
    int kind;
    int nextFree;
};

// One of the five sampling set-ups of the avoidance, indexed by an agent's avoidance type.
struct AvoidanceParams
{
    enum
    {
        kSetCount = 5
    };

    float velocityBias;
    float desiredVelocityWeight;
    float currentVelocityWeight;
    float impactTimeWeight;
    uint8_t divisions;
    uint8_t rings;
    uint8_t depth;
};

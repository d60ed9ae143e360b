#pragma once

#include <cstdint>

#include "Runtime/Navigation/Crowd/CrowdAgent.h"

// Chooses an agent's velocity by sampling: candidates on rings around a biased desired velocity
// are scored by their distance from the desired and current velocities and by the time to the
// first predicted contact with the circles, walls and segments added since the last Reset. All
// in x/z; a job row keeps one on its stack.
class ObstacleAvoidanceQuery
{
public:
    enum
    {
        kMaxEntries = 104
    };

    void Reset(const float* agentPosition, float agentRadius, float agentHeight);
    // Each add does nothing once its list holds kMaxEntries.
    void AddCircle(const float* position, const float* velocity, float radius, float weight);
    void AddWall(const float* start, const float* end, bool touching);
    void AddSegment(const float* start, const float* end, const float* velocity, float radius, float weight);
    // The obstacle as the agent's height range cuts it.
    void AddCapsuleObstacle(const CrowdObstacle& obstacle);
    void AddBoxObstacle(const CrowdObstacle& obstacle);

    // Writes the chosen velocity (y 0) and answers the number of candidates scored.
    int SampleVelocity(const float* velocity, const float* desiredVelocity, float* result, const AvoidanceParams& params, float maxSpeed,
                       float predictionTime);
    // The score of one candidate; needs the set-up of SampleVelocity.
    float CandidatePenalty(const float* candidate, const float* velocity, const float* desiredVelocity) const;

    int circleCount() const { return m_CircleCount; }
    int wallCount() const { return m_WallCount; }
    int segmentCount() const { return m_SegmentCount; }

private:
    struct Circle
    {
        float x, z;
        float vx, vz;
        float radius;
        float weight;
    };
    struct Wall
    {
        float sx, sz;
        float ex, ez;
        float timeScale;
        uint8_t touching;
    };
    struct ObstacleSegment
    {
        float sx, sz;
        float ex, ez;
        float vx, vz;
        float mx, mz;
        float dx, dz;
        float halfLength;
        float radius;
        float weight;
    };

    // The span of times [t0, t1] in which the agent moving at (vx, vz) overlaps the segment's
    // rounded rectangle; false when it never does.
    bool SegmentContact(const ObstacleSegment& segment, float vx, float vz, float& t0, float& t1) const;

    Circle m_Circles[kMaxEntries];
    Wall m_Walls[kMaxEntries];
    ObstacleSegment m_Segments[kMaxEntries];
    AvoidanceParams m_Params;
    float m_Position[3];
    float m_Radius;
    float m_Height;
    float m_PredictionTime;
    float m_InvPredictionTime;
    float m_InvMaxSpeed;
    int m_CircleCount;
    int m_WallCount;
    int m_SegmentCount;
};

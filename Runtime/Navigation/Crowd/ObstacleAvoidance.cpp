/*
 * Chooses a velocity by trying candidates and scoring each against the things the agent might hit.
 * After Reset the caller adds circles, walls and obstacles, which are reduced to flat shapes in x
 * and z; SampleVelocity then tests a ring pattern around a centre and refines it level by level. A
 * candidate's penalty weighs its distance from the desired and current velocities against the time
 * to its first contact. The agent is treated as a point, so its radius must already be part of the
 * radii added.
 */
#include "Runtime/Navigation/Crowd/ObstacleAvoidance.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"
#include "Runtime/Navigation/NavGeometry.h"

namespace
{
const float kFarTime = 3.4028235e38f;

Vector3f Vec(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

// The time interval in which a point at rel moving at (vx, vz) lies within radius of the origin.
bool CircleContact(float relX, float relZ, float vx, float vz, float radius, float& t0, float& t1)
{
    const float a = vx * vx + vz * vz;
    // With almost no relative motion there is no contact time to solve for, even inside the
    // circle.
    if (a < 0.0001f)
        return false;
    const float b = vx * relX + vz * relZ;
    const float disc = b * b - a * (relX * relX + relZ * relZ - radius * radius);
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    // The roots of |v t - rel| = radius: rel (5, 0), v (1, 0) and radius 1 give a = 1, b = 5, disc
    // = 1 and the times 4 and 6.
    t0 = (b - root) / a;
    t1 = (b + root) / a;
    return true;
}

// A contact already under way counts as soon, the sooner the deeper it is.
float ContactTime(float t0, float t1)
{
    // Moving deeper scores sooner than moving out: t0 = -1 with t1 = 3 gives 0.67, t0 = -3 with t1
    // = 1 gives 6. A contact wholly in the past stays negative and the callers reject it.
    return t0 < 0.0f && t1 > 0.0f ? -2.0f * t0 / t1 : t0;
}

// The entry and exit times of a slab |offset + speed t| <= half; false when the speed is too
// small to bound it.
bool Slab(float offset, float speed, float half, float& enter, float& exit)
{
    if (std::fabs(speed) <= 0.000001f)
    {
        // The unbounded interval leaves the decision to the other axis when the caller intersects
        // the two.
        enter = -kFarTime;
        exit = kFarTime;
        return false;
    }
    // Offset -5, speed 2 and half 1 give 2 and 3. A negative speed yields them in reverse order,
    // hence the swap.
    enter = (-half - offset) / speed;
    exit = (half - offset) / speed;
    if (enter > exit)
        std::swap(enter, exit);
    return true;
}
} // namespace

void ObstacleAvoidanceQuery::Reset(const float* agentPosition, float agentRadius, float agentHeight)
{
    navVcopy(m_Position, agentPosition);
    m_Radius = agentRadius;
    m_Height = agentHeight;
    m_CircleCount = m_WallCount = m_SegmentCount = 0;
}

void ObstacleAvoidanceQuery::AddCircle(const float* position, const float* velocity, float radius, float weight)
{
    // Entries beyond the limit are dropped, so what is added first takes precedence.
    if (m_CircleCount >= kMaxEntries)
        return;
    m_Circles[m_CircleCount++] = Circle{position[0], position[2], velocity[0], velocity[2], radius, weight};
}

void ObstacleAvoidanceQuery::AddWall(const float* start, const float* end, bool touching)
{
    if (m_WallCount >= kMaxEntries)
        return;
    // The 0.5 is the time scale that CandidatePenalty divides by: a wall hit after 1 counts as one
    // after 2.
    m_Walls[m_WallCount++] = Wall{start[0], start[2], end[0], end[2], 0.5f, uint8_t(touching ? 1 : 0)};
}

void ObstacleAvoidanceQuery::AddSegment(const float* start, const float* end, const float* velocity, float radius, float weight)
{
    if (m_SegmentCount >= kMaxEntries)
        return;
    // The five zeros are the midpoint, direction and half length, which SampleVelocity fills in
    // before any candidate is scored.
    m_Segments[m_SegmentCount++] = ObstacleSegment{start[0], start[2], end[0], end[2], velocity[0], velocity[2], 0, 0, 0, 0, 0, radius, weight};
}

// Cuts the capsule to the part between the agent's feet and head. The slice is either one circle,
// or two end circles joined by a segment, each widened by the agent's radius.
void ObstacleAvoidanceQuery::AddCapsuleObstacle(const CrowdObstacle& obstacle)
{
    float ends[4];
    float sliceRadius = 0.0f;
    const int slice = CapsuleSlice2D(ends, sliceRadius, Vec(obstacle.position), Vec(obstacle.extents), Vec(obstacle.yAxis), m_Position[1],
                                     m_Position[1] + m_Height);
    if (slice == kCapsuleSliceNone)
        return;
    const float radius = sliceRadius + m_Radius;
    const float first[3] = {ends[0], 0.0f, ends[1]};
    AddCircle(first, obstacle.velocity, radius, 1.0f);
    if (slice == kCapsuleSliceSegment)
    {
        const float second[3] = {ends[2], 0.0f, ends[3]};
        AddCircle(second, obstacle.velocity, radius, 1.0f);
        AddSegment(first, second, obstacle.velocity, radius, 1.0f);
    }
}

// Adds the outline edges of the box that face the agent, then a circle at each corner those edges
// use, which rounds the outline by the agent's radius.
void ObstacleAvoidanceQuery::AddBoxObstacle(const CrowdObstacle& obstacle)
{
    Vector3f corners[8];
    navOrientedBoxCorners(&corners[0].x, obstacle.position, obstacle.extents, obstacle.xAxis, obstacle.yAxis, obstacle.zAxis);
    float shifted[kBoxOutlineScratch][4];
    float points[kBoxOutlineScratch][2];
    const int count = BoxObstacleSegments(shifted, points, corners, m_Position[1], m_Position[1] + m_Height, m_Radius);
    bool pointUsed[kBoxOutlineScratch] = {};
    for (int i = 0; i < count; ++i)
    {
        const float* a = points[i];
        const float* b = points[i + 1 == count ? 0 : i + 1];
        const float side = (m_Position[0] - a[0]) * (b[1] - a[1]) - (b[0] - a[0]) * (m_Position[2] - a[1]);
        const float shiftedStart[3] = {shifted[i][0], 0.0f, shifted[i][1]};
        const float shiftedEnd[3] = {shifted[i][2], 0.0f, shifted[i][3]};
        float t = 0.0f;
        const bool close = navDistancePointSegmentSqr2D(m_Position, shiftedStart, shiftedEnd, t) < 0.0025f;
        // An edge turned away from the agent is hidden behind the others, unless the agent
        // practically touches its shifted line.
        if (side > 0.0f && !close)
            continue;
        const float start[3] = {a[0], 0.0f, a[1]};
        const float end[3] = {b[0], 0.0f, b[1]};
        AddSegment(start, end, obstacle.velocity, m_Radius, 1.0f);
        pointUsed[i] = true;
        pointUsed[i + 1 == count ? 0 : i + 1] = true;
    }
    // A second pass, so that a corner shared by two edges is added once.
    for (int i = 0; i < count; ++i)
    {
        if (!pointUsed[i])
            continue;
        const float point[3] = {points[i][0], 0.0f, points[i][1]};
        AddCircle(point, obstacle.velocity, m_Radius, 1.0f);
    }
}

bool ObstacleAvoidanceQuery::SegmentContact(const ObstacleSegment& segment, float vx, float vz, float& t0, float& t1) const
{
    const float relX = segment.mx - m_Position[0], relZ = segment.mz - m_Position[2];
    if (segment.halfLength < 0.000001f)
        return CircleContact(relX, relZ, vx, vz, segment.radius, t0, t1);
    // The agent relative to the midpoint, along the segment and across it.
    const float along = -(relX * segment.dx + relZ * segment.dz);
    const float across = -(relX * -segment.dz + relZ * segment.dx);
    const float speedAlong = vx * segment.dx + vz * segment.dz;
    const float speedAcross = vx * -segment.dz + vz * segment.dx;
    float enterAlong, exitAlong, enterAcross, exitAcross;
    const bool boundAlong = Slab(along, speedAlong, segment.halfLength, enterAlong, exitAlong);
    const bool boundAcross = Slab(across, speedAcross, segment.radius, enterAcross, exitAcross);
    if (!boundAlong && !boundAcross)
        return false;
    // Contact needs both axes at the same time: 1 to 4 along and 2 to 6 across meet from 2 to 4.
    t0 = std::max(enterAlong, enterAcross);
    t1 = std::min(exitAlong, exitAcross);
    return t0 <= t1;
}

// Lower is better. The three loops look for the earliest contact of candidate c, given the current
// velocity v and the desired velocity d.
float ObstacleAvoidanceQuery::CandidatePenalty(const float* c, const float* v, const float* d) const
{
    const float px = m_Position[0], pz = m_Position[2];
    // Starting at the prediction time means later contacts make no difference.
    float tmin = m_PredictionTime;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& circle = m_Circles[i];
        // The weight is the agent's share of the evasion. With c = 2, v = 1 and the other at -1,
        // weight 1 gives the true relative speed 3, while 0.5 gives 2, counting on the other to
        // evade as well.
        const float vx = c[0] - ((1.0f - circle.weight) * v[0] + circle.weight * circle.vx);
        const float vz = c[2] - ((1.0f - circle.weight) * v[2] + circle.weight * circle.vz);
        float t0, t1;
        if (!CircleContact(circle.x - px, circle.z - pz, vx, vz, circle.radius, t0, t1))
            continue;
        const float t = ContactTime(t0, t1);
        if (t >= 0.0f && t < tmin)
            tmin = t;
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const ObstacleSegment& segment = m_Segments[i];
        const float vx = c[0] - ((1.0f - segment.weight) * v[0] + segment.weight * segment.vx);
        const float vz = c[2] - ((1.0f - segment.weight) * v[2] + segment.weight * segment.vz);
        float t0, t1;
        if (!SegmentContact(segment, vx, vz, t0, t1))
            continue;
        float t = ContactTime(t0, t1);
        // Contacts near the segment's middle weigh more than those at its rounded ends.
        const float ex = segment.ex - segment.sx, ez = segment.ez - segment.sz;
        const float lengthSqr = ex * ex + ez * ez;
        float s = 0.0f;
        if (lengthSqr > 0.0f)
        {
            const float projected = ((px + vx * t - segment.sx) * ex + (pz + vz * t - segment.sz) * ez) / lengthSqr;
            s = projected < 0.0f ? 0.0f : (projected > 1.0f ? 2.0f : 2.0f * projected);
        }
        // The factor is 1 at the ends and 0.5 in the middle: projected 0.5 gives s = 1, so a
        // contact after 2 counts as one after 1.
        t *= (1.0f - s) * (1.0f - s) * 0.5f + 0.5f;
        if (t >= 0.0f && t < tmin)
            tmin = t;
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        const Wall& wall = m_Walls[i];
        const float ex = wall.ex - wall.sx, ez = wall.ez - wall.sz;
        if (wall.touching != 0)
        {
            // Only moving away from a touching wall is free.
            if (ez * c[0] - ex * c[2] > 0.0f)
                continue;
            // No contact can be sooner than 0, so the remaining walls need no test.
            tmin = 0.0f;
            break;
        }
        const float g = ex * c[2] - ez * c[0];
        float t = kFarTime;
        if (std::fabs(g) >= 0.000001f)
        {
            // u is the time until the agent's line of motion crosses the wall's line and q the
            // place on the wall, 0 to 1 from start to end. Motion parallel to the wall has g near
            // 0 and counts as no hit.
            const float u = (ez * (px - wall.sx) - ex * (pz - wall.sz)) / g;
            const float q = ((px - wall.sx) * c[2] - (pz - wall.sz) * c[0]) / g;
            if (u >= 0.0f && q >= 0.0f && q <= 1.0f)
                t = u;
        }
        tmin = std::min(tmin, t / wall.timeScale);
    }
    const float toDesired = std::hypot(c[0] - d[0], c[2] - d[2]);
    const float toCurrent = std::hypot(c[0] - v[0], c[2] - v[2]);
    // The 0.1 keeps the impact term finite: the weight is multiplied by 10 for immediate contact
    // and by about 0.91 when nothing is hit within the prediction time.
    return m_Params.desiredVelocityWeight * toDesired * m_InvMaxSpeed + m_Params.currentVelocityWeight * toCurrent * m_InvMaxSpeed +
           m_Params.impactTimeWeight / (tmin * m_InvPredictionTime + 0.1f);
}

// Returns the number of candidates scored, which is 0 when an early exit decides the result.
int ObstacleAvoidanceQuery::SampleVelocity(const float* velocity, const float* desiredVelocity, float* result, const AvoidanceParams& params,
                                           float maxSpeed, float predictionTime)
{
    if (predictionTime < 0.00001f || (m_CircleCount == 0 && m_WallCount == 0))
    {
        navVcopy(result, desiredVelocity);
        return 0;
    }
    result[0] = result[1] = result[2] = 0.0f;
    // An agent that may not move gets zero velocity, and the inverse below would have no finite
    // value.
    if (maxSpeed < 0.00001f)
        return 0;

    m_Params = params;
    m_PredictionTime = predictionTime;
    m_InvPredictionTime = 1.0f / predictionTime;
    m_InvMaxSpeed = 1.0f / maxSpeed;
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        ObstacleSegment& segment = m_Segments[i];
        const float ex = segment.ex - segment.sx, ez = segment.ez - segment.sz;
        const float length = std::sqrt(ex * ex + ez * ez);
        if (length < 0.000001f)
        {
            segment.mx = segment.mz = segment.dx = segment.dz = segment.halfLength = 0.0f;
            continue;
        }
        segment.mx = segment.sx + ex * 0.5f;
        segment.mz = segment.sz + ez * 0.5f;
        segment.dx = ex / length;
        segment.dz = ez / length;
        segment.halfLength = length * 0.5f;
    }

    // The clamps keep the pattern within its array: at most 1 + 3 * 7 = 22 points of two floats.
    const int divisions = std::clamp(int(params.divisions), 1, 7);
    const int rings = std::clamp(int(params.rings), 1, 3);
    float pattern[(1 + 3 * 7) * 2];
    int patternCount = 1;
    pattern[0] = pattern[1] = 0.0f;
    const float heading = std::atan2(desiredVelocity[2], desiredVelocity[0]);
    const float sector = 2.0f * 3.1415927f / float(divisions);
    for (int ring = 0; ring < rings; ++ring)
    {
        // Rings run from the outside in, with radii 1 and 0.5 for two rings. Odd rings are turned
        // by half a sector so that their points fall between those of their neighbours.
        const float radius = float(rings - ring) / float(rings);
        const float start = heading + ((ring & 1) != 0 ? sector * 0.5f : 0.0f);
        for (int k = 0; k < divisions; ++k)
        {
            const float angle = start + float(k) * sector;
            pattern[patternCount * 2] = std::cos(angle) * radius;
            pattern[patternCount * 2 + 1] = std::sin(angle) * radius;
            ++patternCount;
        }
    }

    // The 0.04 terms lean the centre to one side. Agents meeting head on along x with desired (1,
    // 0) and (-1, 0) lean to -z and +z, and so pass each other.
    float res[3] = {params.velocityBias * desiredVelocity[0] + 0.04f * desiredVelocity[2], 0.0f,
                    -0.04f * desiredVelocity[0] + params.velocityBias * desiredVelocity[2]};
    // With a bias of 0.4 and a maximum of 3 the centre lies near speed 1.2 and the radius is 1.8,
    // so the pattern just reaches full speed.
    float cr = maxSpeed * (1.0f - params.velocityBias);
    // The margin keeps rounding from rejecting a candidate at exactly the maximum speed.
    const float limitSqr = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int samples = 0;
    for (int level = 0; level < params.depth; ++level)
    {
        // Stays zero when each candidate of the level is over the speed limit.
        float best[3] = {0.0f, 0.0f, 0.0f};
        float bestPenalty = 3.4028235e38f;
        for (int k = 0; k < patternCount; ++k)
        {
            float candidate[3] = {res[0] + cr * pattern[k * 2], 0.0f, res[2] + cr * pattern[k * 2 + 1]};
            // The very first candidate is the exact desired velocity, and the strict comparison
            // below lets it win ties.
            if (level == 0 && k == 0)
            {
                candidate[0] = desiredVelocity[0];
                candidate[2] = desiredVelocity[2];
            }
            if (candidate[0] * candidate[0] + candidate[2] * candidate[2] > limitSqr)
                continue;
            const float penalty = CandidatePenalty(candidate, velocity, desiredVelocity);
            ++samples;
            if (penalty < bestPenalty)
            {
                bestPenalty = penalty;
                navVcopy(best, candidate);
            }
        }
        navVcopy(res, best);
        // The next level searches around the best candidate at half the radius: 1.8, 0.9, 0.45.
        cr *= 0.5f;
    }
    result[0] = res[0];
    result[2] = res[2];
    return samples;
}

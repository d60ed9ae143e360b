#pragma once

#include <vector>

#include <box2d/box2d.h>

#include "Runtime/ObjectModel/Modules/IPhysics2D.h"

// The ray and point queries over the 2D world's broad phase. Fixtures are filtered by the trigger
// option of the 2D settings, the layer mask and the depth range (a collider's depth is its
// transform's world z). Main thread only.

// Infinite ends become the float limits; a minimum not below the maximum swaps with it.
void NormalizeDepthRange(float& minDepth, float& maxDepth);

// Hits of the segment from start to end, one per collider (its nearest entry), by fraction; with
// the settings' start-in-colliders option, the colliders containing start come first at fraction 0.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(int layerMask, float minDepth, float maxDepth, const Vector2f& start, const Vector2f& end,
                   std::vector<RaycastHit2D>& hits);
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;
    int Run();

private:
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    Vector2f m_Start;
    Vector2f m_End;
    std::vector<RaycastHit2D>& m_Hits;
};

// The colliders whose shapes contain a point, by ascending depth.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        std::vector<Collider2D*>& results);
    bool ReportFixture(b2Fixture* fixture) override;
    int Run();

private:
    Vector2f m_Point;
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    std::vector<Collider2D*>& m_Results;
};

#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"

// One point of an outline contour, in pixel-corner lattice units.
struct OutlinePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    int32_t convexity = 1;
    float accumulatedCost = 0.0f;
    float cost = -1.0f; // -1: the point may not be removed
    float pushDistance = 0.0f;
};

// A stretch of contour points between two kept ones, for the farthest-point refinement.
struct OutlineSpan
{
    int32_t start;
    int32_t end;
    int32_t farthest; // -1 when the span has no inner point
    int32_t pointCount; // inner points

    // The inner point farthest from the segment start-end (the last one wins ties).
    void FindFarthest(const std::vector<OutlinePoint>& points);
};

// One closed outline traced around opaque pixels. Outer contours run counter-clockwise and holes
// clockwise (y up): the solid side is on the left of the direction of travel and normals point
// away from it. Simplification only ever moves the outline outwards.
class OutlineContour
{
public:
    enum Kind : int32_t
    {
        kOuter = '+',
        kHole = '-'
    };

    // Straightens the traced points, pushes them out by pushDistance and computes the bounds
    // (limited to the width x height pixel block); the result is kept as the straightened copy.
    OutlineContour(const std::vector<Vector2f>& tracedPoints, int width, int height, int kind, float area, float pushDistance);

    // Restarts from the straightened copy. Mode 1 removes points only where the outline moves
    // outwards and then clips an outer contour to its bounds; other modes keep the points of a
    // farthest-point refinement. detail 0 keeps every point, 1 as few as the mode allows.
    void Simplify(int mode, float detail);

    std::vector<OutlinePoint>& GetPoints() { return m_Points; }
    const std::vector<OutlinePoint>& GetPoints() const { return m_Points; }
    int GetKind() const { return m_Kind; }
    float GetArea() const { return m_Area; }
    // minimum x, minimum y, maximum x, maximum y
    const float* GetBounds() const { return m_Bounds; }

    // The steps of straightening and of mode-1 simplification, on the working points.
    void Straighten(float pushDistance);
    void ComputeBounds();
    void ComputeNormal(int index);
    void ComputeConvexity(int index);
    void CutCost(int index);
    void PushOutCost(int index);
    int FindCheapestPoint() const;
    bool RemoveCheapestPoint();
    bool SegmentCrossesOutline(const Vector2f& start, const Vector2f& end) const;
    void ClipToBounds();

private:
    int Wrap(int index) const;
    Vector2f PointAt(int index) const;
    // The points kept from first (exclusive) to second (inclusive), both indices into points.
    void SplitRun(const std::vector<OutlinePoint>& points, int first, int second, std::vector<OutlinePoint>& kept) const;
    void SimplifyOutwardOnly(int target);
    void SimplifyByRefinement(int target);

    std::vector<OutlinePoint> m_Points;
    std::vector<OutlinePoint> m_Straightened;
    std::vector<int32_t> m_Queue;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Kind;
    float m_Area;
    float m_Bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

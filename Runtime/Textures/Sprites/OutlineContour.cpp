/*
 * Turns a traced pixel outline into a polygon with fewer points. The constructor straightens the
 * trace, pushes it along its normals, records its bounds and stores the result in m_Straightened.
 * Simplify restarts from that copy on each call, so calls with different settings do not build on
 * one another. Mode 1 removes one point at a time, moving neighbours where needed to keep the old
 * shape covered, and m_Queue carries the indices whose normals and costs must be worked out again.
 * Other modes start from two distant points and add the farthest point of the longest span until
 * enough are kept.
 */
#include "Runtime/Textures/Sprites/OutlineContour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <utility>

namespace
{
// Twice the signed area of the triangle spanned by a and b: positive when b lies to the left of a,
// negative on the right, zero when they are parallel. The sign tests below rest on this.
float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Adjacent compass directions differ by one: lower right 0, right 1, upper right 2, up 3, upper
// left 4, left 5, lower left 6, down 7; -1 for no step.
int DirectionCode(float dx, float dy)
{
    if (dx > 0.0f)
        return dy < 0.0f ? 0 : (dy == 0.0f ? 1 : 2);
    if (dx == 0.0f)
        return dy > 0.0f ? 3 : (dy < 0.0f ? 7 : -1);
    return dy > 0.0f ? 4 : (dy == 0.0f ? 5 : 6);
}

// Positive floats keep their order when their bits are read as integers, so a difference of bits
// counts the representable values between two floats. memcpy does this without breaking the
// aliasing rules.
int32_t FloatBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A dot product of two unit normals that is zero, negative or one within rounding: the pushed
// chord would run parallel to the old edges or fold back.
bool IsDegenerateNormalPair(float s)
{
    // Written as a negation so that NaN is also treated as degenerate.
    if (!(s > 0.0f))
        return true;
    const int64_t bits = FloatBits(s);
    return bits <= 10 || std::llabs(bits - int64_t(FloatBits(1.0f))) <= 10;
}

// Projects p onto the line through a and b and clamps the foot to the segment. For p (6,4), a
// (0,0), b (3,0), t is 18 / 9 = 2, clamped to 1, so the distance is measured to b and is 5. A
// segment of zero length gives the distance to a.
float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    float t = lengthSquared > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0.0f;
    t = Clamp01(t);
    const Vector2f closest(a.x + ab.x * t, a.y + ab.y * t);
    const Vector2f d = p - closest;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

Vector2f At(const std::vector<OutlinePoint>& points, int index)
{
    const OutlinePoint& p = points[size_t(index)];
    return Vector2f(p.x, p.y);
}

// Inside the boundary of a clipping pass: 0 x >= minimum, 1 x <= maximum, 2 y >= minimum,
// 3 y <= maximum.
bool InsideClipEdge(const OutlinePoint& p, int pass, float limit)
{
    // A point exactly on the limit counts as inside in all four passes, so an outline that touches
    // the bounds is not cut there.
    switch (pass)
    {
        case 0:
            return p.x >= limit;
        case 1:
            return p.x <= limit;
        case 2:
            return p.y >= limit;
        default:
            return p.y <= limit;
    }
}

// Writes the edge as y = slope * x + intercept and solves it at the limit: from (0,0) to (4,2)
// with x limit 2 gives (2,1). The ends must lie on opposite sides of the limit, as ClipToBounds
// ensures. Only x and y are computed.
OutlinePoint IntersectClipEdge(const OutlinePoint& from, const OutlinePoint& to, int pass, float limit)
{
    OutlinePoint result;
    const float dx = to.x - from.x;
    const float slope = dx != 0.0f ? (to.y - from.y) / dx : 0.0f;
    const double intercept = double(from.y) - double(slope) * double(from.x);
    if (pass < 2)
    {
        result.x = limit;
        result.y = float(double(slope) * double(limit) + intercept);
    }
    else
    {
        result.y = limit;
        // A vertical edge has no finite slope and was given 0 above, so its x is taken directly
        // instead of dividing by that 0.
        result.x = dx == 0.0f ? from.x : float((double(limit) - intercept) / double(slope));
    }
    return result;
}
} // namespace

// Measures the pointCount points that follow start, wrapping past the end of the outline. On equal
// distances the later point wins, and a span without inner points leaves farthest at -1, which
// ends the refinement.
void OutlineSpan::FindFarthest(const std::vector<OutlinePoint>& points)
{
    const int n = int(points.size());
    farthest = -1;
    float best = -1.0f;
    const Vector2f a = At(points, start);
    const Vector2f b = At(points, end);
    for (int k = 1; k <= pointCount; ++k)
    {
        const int index = (start + k) % n;
        const float distance = DistanceToSegment(At(points, index), a, b);
        if (distance >= best)
        {
            best = distance;
            farthest = index;
        }
    }
}

OutlineContour::OutlineContour(const std::vector<Vector2f>& tracedPoints, int width, int height, int kind, float area,
                               float pushDistance)
    : m_Width(width),
      m_Height(height),
      m_Kind(kind),
      m_Area(area)
{
    m_Points.resize(tracedPoints.size());
    for (size_t i = 0; i < tracedPoints.size(); ++i)
    {
        m_Points[i].x = tracedPoints[i].x;
        m_Points[i].y = tracedPoints[i].y;
    }
    // The order matters: the bounds must include the push, and the saved copy must be the finished
    // outline that Simplify starts from.
    Straighten(pushDistance);
    ComputeBounds();
    m_Straightened = m_Points;
}

int OutlineContour::Wrap(int index) const
{
    const int n = int(m_Points.size());
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder: -1 with 8 points gives 7. The outline must not be empty.
    return ((index % n) + n) % n;
}

Vector2f OutlineContour::PointAt(int index) const
{
    return At(m_Points, Wrap(index));
}

void OutlineContour::Straighten(float pushDistance)
{
    const int n = int(m_Points.size());
    // With fewer than three points there is no area to straighten, so the points stay unsplit and
    // unpushed.
    if (n < 3)
        return;

    // A run continues while its steps keep within one compass direction of its first step and
    // use at most two directions; each break is a corner.
    std::vector<int> corners(1, 0);
    bool seen[8] = {};
    int distinct = 0;
    int runFirst = -1;
    for (int i = 0; i < n; ++i)
    {
        const OutlinePoint& a = m_Points[size_t(i)];
        const OutlinePoint& b = m_Points[size_t((i + 1) % n)];
        const int k = DirectionCode(b.x - a.x, b.y - a.y);
        // Two equal neighbouring points give no direction, so the step neither extends nor breaks
        // the run.
        if (k < 0)
            continue;
        if (!seen[k])
        {
            seen[k] = true;
            ++distinct;
        }
        if (runFirst < 0)
        {
            runFirst = k;
            continue;
        }
        // Adding 7 modulo 8 steps back by one without going negative. For a first direction of 0
        // the allowed ones are 0, 1 and 7.
        const bool turned = k != runFirst && k != (runFirst + 1) % 8 && k != (runFirst + 7) % 8;
        // Both neighbours of the first direction pass the turn test, so the count is needed as
        // well: after a first 1, steps 0 and 2 together make three directions and end the run.
        if (turned || distinct >= 3)
        {
            // The corner is the point where the breaking step starts. That step is not counted in
            // the new run; the next step with a direction sets runFirst.
            corners.push_back(i);
            std::fill(std::begin(seen), std::end(seen), false);
            distinct = 0;
            runFirst = -1;
        }
    }

    std::vector<OutlinePoint> kept;
    // The corners rise from index 0 and only the last run wraps back to it. SplitRun adds the end
    // of a run but not its start, so a corner shared by two runs is added once.
    for (size_t c = 0; c < corners.size(); ++c)
        SplitRun(m_Points, corners[c], corners[(c + 1) % corners.size()], kept);
    m_Points = std::move(kept);

    // All normals are computed before any point moves, because ComputeNormal reads the positions
    // of both neighbours.
    for (int i = 0; i < int(m_Points.size()); ++i)
        ComputeNormal(i);
    for (OutlinePoint& p : m_Points)
    {
        p.x += pushDistance * p.normalX;
        p.y += pushDistance * p.normalY;
    }
}

// Splits a run at the point farthest from its chord until each piece is nearly straight, and
// appends the end of each piece to kept. An explicit stack replaces recursion.
void OutlineContour::SplitRun(const std::vector<OutlinePoint>& points, int first, int second, std::vector<OutlinePoint>& kept) const
{
    const int n = int(points.size());
    // Indices run unwrapped from first to last; the halves of a split are processed in order.
    const int last = second < first ? second + n : second;
    std::vector<std::pair<int, int>> pending(1, {first, last});
    while (!pending.empty())
    {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const OutlinePoint& pb = points[size_t(b % n)];
        if (b <= a + 1)
        {
            kept.push_back(pb);
            continue;
        }
        const OutlinePoint& pa = points[size_t(a % n)];
        const Vector2f d(pb.x - pa.x, pb.y - pa.y);
        int farthest = a;
        float best = -1.0f;
        for (int k = a; k <= b; ++k)
        {
            const OutlinePoint& p = points[size_t(k % n)];
            // The cross product is the distance from the chord times the chord's length; the
            // length is the same for all k, so no division is needed to compare.
            const float value = std::fabs(Cross(d, Vector2f(p.x - pa.x, p.y - pa.y)));
            if (value > best)
            {
                best = value;
                farthest = k;
            }
        }
        // Splits when the point is more than half a unit off the chord, measured along the chord's
        // shorter axis. For a chord of (10,0) the limit is 5: an offset of 1 gives 10 and splits,
        // while 0.5 gives 5 and does not. The ends give 0, so a split point lies strictly between
        // them and the halves keep shrinking.
        if (best > 0.5f * std::max(std::fabs(d.x), std::fabs(d.y)))
        {
            // The later half is pushed first so that the earlier one is popped first and kept
            // fills in outline order.
            pending.push_back({farthest, b});
            pending.push_back({a, farthest});
        }
        else
        {
            kept.push_back(pb);
        }
    }
}

void OutlineContour::ComputeBounds()
{
    if (m_Points.empty())
        return;
    float minX = m_Points[0].x, minY = m_Points[0].y, maxX = minX, maxY = minY;
    for (const OutlinePoint& p : m_Points)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The push can carry points past the image, so the bounds are held to it: a minimum of -2
    // becomes 0. They are stored as minimum x, minimum y, maximum x, maximum y.
    const float width = float(m_Width);
    const float height = float(m_Height);
    m_Bounds[0] = std::clamp(minX, 0.0f, width);
    m_Bounds[1] = std::clamp(minY, 0.0f, height);
    m_Bounds[2] = std::clamp(maxX, 0.0f, width);
    m_Bounds[3] = std::clamp(maxY, 0.0f, height);
}

// Adds the unit normals of the two edges that meet at the point and scales the sum to length 1, so
// a long edge counts no more than a short one. Travelling (0,0), (4,0), (4,4), the normals (0,-1)
// and (1,0) give about (0.71,-0.71) at the corner.
void OutlineContour::ComputeNormal(int index)
{
    const Vector2f a = PointAt(index - 1);
    const Vector2f p = PointAt(index);
    const Vector2f b = PointAt(index + 1);
    // The unit normal on the right of the direction of travel.
    auto rightNormal = [](const Vector2f& from, const Vector2f& to) {
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        return length < 1e-5f ? Vector2f(0.0f, 0.0f) : Vector2f(dy / length, -dx / length);
    };
    const Vector2f sum = rightNormal(a, p) + rightNormal(p, b);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    OutlinePoint& point = m_Points[size_t(Wrap(index))];
    // The normals cancel when the path turns straight back on itself. A zero normal then makes a
    // push leave the point where it is, and avoids a division by zero.
    if (length < 1e-5f)
    {
        point.normalX = 0.0f;
        point.normalY = 0.0f;
        return;
    }
    point.normalX = sum.x / length;
    point.normalY = sum.y / length;
}

// Gives 1 when the point lies left of the chord between its neighbours, so joining them leaves it
// on the side away from the normals. Gives -1 when it lies on the right, where the chord would cut
// it off and the neighbours have to be pushed out instead.
void OutlineContour::ComputeConvexity(int index)
{
    const Vector2f a = PointAt(index - 1);
    const Vector2f p = PointAt(index);
    const Vector2f b = PointAt(index + 1);
    const float c = Cross(b - a, p - a);
    int convexity;
    if (c > 0.0f)
        convexity = 1;
    else if (c == 0.0f)
        convexity = a.y < b.y || (a.y == b.y && b.x < a.x) ? 1 : -1;
    else
        convexity = -1;
    m_Points[size_t(Wrap(index))].convexity = convexity;
}

// The cost of dropping the point is twice the area of the triangle it makes with its neighbours:
// (0,0), (2,1), (4,0) costs 4. A cost of -1 marks a point that may not be removed, since
// FindCheapestPoint skips negative costs.
void OutlineContour::CutCost(int index)
{
    const Vector2f a = PointAt(index - 1);
    const Vector2f p = PointAt(index);
    const Vector2f b = PointAt(index + 1);
    const float c = Cross(b - a, p - a);
    OutlinePoint& point = m_Points[size_t(Wrap(index))];
    if (c >= 0.0f)
    {
        point.cost = c;
        point.pushDistance = 0.0f;
    }
    else
    {
        point.cost = -1.0f;
    }
}

// Prices the removal of a point that its neighbours must be pushed out to cover. The early returns
// leave the cost at -1, so such a point is not chosen. The normals of both neighbours must be
// current before the call.
void OutlineContour::PushOutCost(int index)
{
    OutlinePoint& point = m_Points[size_t(Wrap(index))];
    point.cost = -1.0f;
    point.pushDistance = 0.0f;
    // The area below also uses the points two steps away, and with four or fewer points those are
    // not two separate points.
    if (m_Points.size() <= 4)
        return;
    const OutlinePoint& pointA = m_Points[size_t(Wrap(index - 1))];
    const OutlinePoint& pointB = m_Points[size_t(Wrap(index + 1))];
    const Vector2f nA(pointA.normalX, pointA.normalY);
    const Vector2f nB(pointB.normalX, pointB.normalY);
    if (IsDegenerateNormalPair(nA.x * nB.x + nA.y * nB.y))
        return;

    // The push t that moves A and B along their normals until the chord A'B' passes through P:
    // F t^2 - G t + H = 0.
    const Vector2f a(pointA.x, pointA.y);
    const Vector2f b(pointB.x, pointB.y);
    const Vector2f p(point.x, point.y);
    // For A (0,0), B (4,0), P (2,-1) with normals (-0.6,-0.8) and (0.6,-0.8), f is -0.96, g is 2
    // and h is 4. The roots are about -3.33 and 1.25, and a push of 1.25 brings the chord down to
    // y = -1, through P.
    const float f = nA.y * nB.x - nB.y * nA.x;
    const float g = nA.y * (a.x - b.x) - (a.y - b.y) * nA.x + ((nB.x - nA.x) * (p.y - a.y) - (nB.y - nA.y) * (p.x - a.x));
    const float h = (a.x - b.x) * (p.y - a.y) - (a.y - b.y) * (p.x - a.x);
    float t;
    // Nearly parallel normals make the squared term vanish, which leaves the linear equation g * t
    // = h and avoids dividing by a tiny f.
    if (std::fabs(f) < 1e-5f)
    {
        if (std::fabs(g) <= 1e-5f)
            return;
        t = h / g;
    }
    else
    {
        const float discriminant = g * g - 4.0f * f * h;
        if (discriminant < 0.0f)
            return;
        const float root = std::sqrt(discriminant);
        const float t1 = (g + root) / (2.0f * f);
        const float t2 = (g - root) / (2.0f * f);
        // Of two positive roots the shorter push is enough. Otherwise the larger root is the only
        // one that can be usable, and the next test rejects it if it is negative or NaN.
        t = t1 > 0.0f && t2 > 0.0f ? std::min(t1, t2) : std::max(t1, t2);
    }
    if (!(t >= 0.0f))
        return;

    // The area between the old and the new outline, as four doubled signed triangles.
    const Vector2f movedA = a + nA * t;
    const Vector2f movedB = b + nB * t;
    const Vector2f q = PointAt(index - 2);
    const Vector2f r = PointAt(index + 2);
    point.cost = -Cross(b - p, movedB - p) + Cross(p - movedA, a - movedA) + Cross(movedA - q, a - q) - Cross(b - movedB, r - movedB);
    // Kept so that RemoveCheapestPoint moves the neighbours by the same distance that was priced
    // here.
    point.pushDistance = t;
}

// Ranks points by their own cost plus what earlier removals beside them have added. Negative and
// NaN costs are skipped, the lowest index wins a tie, and -1 means that no point can be removed.
int OutlineContour::FindCheapestPoint() const
{
    int cheapest = -1;
    float best = 0.0f;
    for (int i = 0; i < int(m_Points.size()); ++i)
    {
        const OutlinePoint& p = m_Points[size_t(i)];
        if (!(p.cost >= 0.0f))
            continue;
        const float value = p.cost + p.accumulatedCost;
        if (cheapest < 0 || value < best)
        {
            cheapest = i;
            best = value;
        }
    }
    return cheapest;
}

bool OutlineContour::RemoveCheapestPoint()
{
    const int n = int(m_Points.size());
    if (n < 5)
        return false;
    // A rejected point gets cost -1 and the search runs again, so each attempt looks at a
    // different point and n attempts are enough.
    for (int attempt = 0; attempt < n; ++attempt)
    {
        const int i = FindCheapestPoint();
        if (i < 0)
            return false;
        OutlinePoint& point = m_Points[size_t(i)];
        const int a = Wrap(i - 1);
        const int b = Wrap(i + 1);
        if (point.convexity > 0)
        {
            if (SegmentCrossesOutline(PointAt(a), PointAt(b)))
            {
                point.cost = -1.0f;
                continue;
            }
            // The neighbours inherit the cost, so further removals at the same place become dearer
            // and the loss spreads around the outline.
            m_Points[size_t(a)].accumulatedCost += point.cost;
            m_Points[size_t(b)].accumulatedCost += point.cost;
            m_Queue.push_back(a);
            m_Queue.push_back(b);
        }
        else
        {
            const int q = Wrap(i - 2);
            const int r = Wrap(i + 2);
            OutlinePoint& pointA = m_Points[size_t(a)];
            OutlinePoint& pointB = m_Points[size_t(b)];
            const float t = point.pushDistance;
            const Vector2f movedA(pointA.x + pointA.normalX * t, pointA.y + pointA.normalY * t);
            const Vector2f movedB(pointB.x + pointB.normalX * t, pointB.y + pointB.normalY * t);
            // The push creates three new edges, and all three are tested before any coordinate
            // changes, so a rejected push leaves the outline as it was.
            if (SegmentCrossesOutline(PointAt(q), movedA) || SegmentCrossesOutline(movedA, movedB) ||
                SegmentCrossesOutline(movedB, PointAt(r)))
            {
                point.cost = -1.0f;
                continue;
            }
            pointA.x = movedA.x;
            pointA.y = movedA.y;
            pointB.x = movedB.x;
            pointB.y = movedB.y;
            pointA.accumulatedCost += point.cost;
            pointB.accumulatedCost += point.cost;
            // Moving A and B also changes the edges at Q and R, so four points need new values
            // here, against two after a plain cut.
            m_Queue.push_back(q);
            m_Queue.push_back(a);
            m_Queue.push_back(b);
            m_Queue.push_back(r);
        }
        m_Points.erase(m_Points.begin() + i);
        // Erasing shifts the later points down by one, and the queued indices must follow: after
        // removing 4, the entries 2, 3, 5, 6 become 2, 3, 4, 5.
        for (int32_t& queued : m_Queue)
        {
            if (queued > i)
                --queued;
        }
        return true;
    }
    return false;
}

// Tests the segment against each edge of the current outline; touching counts as crossing. Edges
// that share an end with the segment are skipped by exact comparison, because they would otherwise
// count as touching it.
bool OutlineContour::SegmentCrossesOutline(const Vector2f& start, const Vector2f& end) const
{
    const int n = int(m_Points.size());
    const Vector2f direction = end - start;
    for (int k = 1; k <= n; ++k)
    {
        const Vector2f p0 = At(m_Points, k - 1);
        const Vector2f p1 = At(m_Points, k % n);
        auto same = [](const Vector2f& u, const Vector2f& v) { return u.x == v.x && u.y == v.y; };
        if (same(p0, start) || same(p0, end) || same(p1, start) || same(p1, end))
            continue;
        const Vector2f edge = p1 - p0;
        // Skipping nearly parallel edges also keeps the denominator below away from zero.
        if (std::fabs(Cross(direction, edge)) < 1e-5f)
            continue;
        const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
        const double ex = double(p1.x) - p0.x, ey = double(p1.y) - p0.y;
        const double wx = double(p0.x) - start.x, wy = double(p0.y) - start.y;
        const double denominator = dx * ey - dy * ex;
        // Solves start + u * direction = p0 + v * edge. For (0,0) to (4,0) against (2,-1) to (2,1)
        // the denominator is 8 and both u and v are 0.5, a crossing.
        const double u = (wx * ey - wy * ex) / denominator;
        const double v = (wx * dy - wy * dx) / denominator;
        if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)
            return true;
    }
    return false;
}

// Clips the polygon against one side of the bounds per pass, each pass working on the result of
// the one before. An outline wholly outside one side becomes empty, which ends the loop.
void OutlineContour::ClipToBounds()
{
    for (int pass = 0; pass < 4 && !m_Points.empty(); ++pass)
    {
        const float limit = pass == 0 ? m_Bounds[0] : pass == 1 ? m_Bounds[2]
                                                  : pass == 2   ? m_Bounds[1]
                                                                : m_Bounds[3];
        std::vector<OutlinePoint> clipped;
        const size_t n = m_Points.size();
        for (size_t i = 0; i < n; ++i)
        {
            const OutlinePoint& current = m_Points[i];
            const OutlinePoint& next = m_Points[(i + 1) % n];
            const bool currentInside = InsideClipEdge(current, pass, limit);
            const bool nextInside = InsideClipEdge(next, pass, limit);
            // An edge adds its end point but not its start, which the previous edge has already
            // added if it was inside.
            if (currentInside && nextInside)
            {
                clipped.push_back(next);
            }
            else if (nextInside)
            {
                clipped.push_back(IntersectClipEdge(current, next, pass, limit));
                clipped.push_back(next);
            }
            else if (currentInside)
            {
                clipped.push_back(IntersectClipEdge(current, next, pass, limit));
            }
        }
        m_Points = std::move(clipped);
    }
}

void OutlineContour::Simplify(int mode, float detail)
{
    m_Points = m_Straightened;
    m_Queue.clear();
    const int n = int(m_Points.size());
    if (n > 4)
    {
        // A higher detail keeps fewer points: with 40 points, 0 gives a target of 40, 0.75 gives
        // 10 and 1 gives 0. The outward mode raises the target to at least 5, as its removal step
        // refuses smaller outlines.
        const int target = int(float(n) * (1.0f - Clamp01(detail)));
        if (mode == 1)
            SimplifyOutwardOnly(std::max(target, 5));
        else
            SimplifyByRefinement(target);
    }
    if (mode == 1 && m_Kind == kOuter)
        ClipToBounds();
}

void OutlineContour::SimplifyOutwardOnly(int target)
{
    // The first round needs values for the whole outline; later rounds update only the points that
    // the last removal queued.
    for (int i = 0; i < int(m_Points.size()); ++i)
        m_Queue.push_back(i);
    for (;;)
    {
        for (int32_t index : m_Queue)
        {
            ComputeNormal(index);
            ComputeConvexity(index);
        }
        // A separate loop is needed because PushOutCost reads the neighbours' normals, which must
        // all be updated first.
        for (int32_t index : m_Queue)
        {
            if (m_Points[size_t(index)].convexity < 0)
                PushOutCost(index);
            else
                CutCost(index);
        }
        // Must come before the removal, which fills the queue for the next round.
        m_Queue.clear();
        // Tested after the removal, so a contour already at its target still loses one point.
        if (!RemoveCheapestPoint() || int(m_Points.size()) <= target)
            break;
    }
}

void OutlineContour::SimplifyByRefinement(int target)
{
    const int n = int(m_Points.size());
    auto farthestFrom = [&](int from) {
        const Vector2f origin = At(m_Points, from);
        int farthest = 0;
        float best = -1.0f;
        for (int i = 0; i < n; ++i)
        {
            const Vector2f d = At(m_Points, i) - origin;
            const float distance = std::sqrt(d.x * d.x + d.y * d.y);
            if (distance >= best)
            {
                best = distance;
                farthest = i;
            }
        }
        return farthest;
    };
    // The point farthest from point 0, and then the point farthest from that one, give two widely
    // separated points to start from.
    const int first = farthestFrom(0);
    const int second = farthestFrom(first);
    std::vector<bool> keep(size_t(n), false);
    keep[size_t(first)] = true;
    keep[size_t(second)] = true;

    auto makeSpan = [&](int start, int end) {
        // The count covers the points strictly between the ends, with wrapping: from 7 to 2 among
        // 10 points it is 4, namely 8, 9, 0 and 1.
        OutlineSpan span{start, end, -1, start == end ? 0 : ((end - start - 1) % n + n) % n};
        span.FindFarthest(m_Points);
        return span;
    };
    // The queue puts the span with the most points on top, so spans are split by their number of
    // points, not by how far the outline strays.
    auto fewerPoints = [](const OutlineSpan& a, const OutlineSpan& b) { return a.pointCount < b.pointCount; };
    std::priority_queue<OutlineSpan, std::vector<OutlineSpan>, decltype(fewerPoints)> spans(fewerPoints);
    if (first != second)
    {
        spans.push(makeSpan(first, second));
        spans.push(makeSpan(second, first));
    }
    // Two points are already kept and each round adds one, so a target of 10 takes 8 rounds.
    // Targets below 5 take 2 rounds and keep up to four points.
    const int rounds = target < 5 ? 2 : target - 2;
    for (int round = 0; round < rounds && !spans.empty(); ++round)
    {
        const OutlineSpan span = spans.top();
        spans.pop();
        // The top span has the most points, so if it has none inside, no other span can be split
        // either.
        if (span.farthest < 0)
            break;
        keep[size_t(span.farthest)] = true;
        // Spans made in the last round would not be used, so their distance search is skipped.
        if (round + 1 < rounds)
        {
            spans.push(makeSpan(span.start, span.farthest));
            spans.push(makeSpan(span.farthest, span.end));
        }
    }
    std::vector<OutlinePoint> kept;
    // Points were chosen in order of span size; walking the flags by index puts them back in
    // outline order.
    for (int i = 0; i < n; ++i)
    {
        if (keep[size_t(i)])
            kept.push_back(m_Points[size_t(i)]);
    }
    m_Points = std::move(kept);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Tess/Tesselator.h"

namespace
{
struct Point
{
    float x, y;
};
using Contour = std::vector<Point>;
using Piece = std::vector<Point>;

// Tessellates the contours into convex pieces of at most maxPoints points; empty on failure.
std::vector<Piece> Tessellate(const std::vector<Contour>& contours, int maxPoints = 8, int windingRule = TESS_WINDING_ODD)
{
    TESStesselator* tess = tessNewTess(nullptr);
    for (const Contour& contour : contours)
        tessAddContour(tess, 2, contour.data(), sizeof(Point), int(contour.size()));
    const TESSreal normal[3] = {0.0f, 0.0f, 1.0f};
    std::vector<Piece> pieces;
    if (tessTesselate(tess, windingRule, TESS_POLYGONS, maxPoints, 2, normal))
    {
        const TESSreal* vertices = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        for (int e = 0; e < tessGetElementCount(tess); ++e)
        {
            Piece piece;
            for (int k = 0; k < maxPoints && elements[e * maxPoints + k] != TESS_UNDEF; ++k)
            {
                const TESSindex index = elements[e * maxPoints + k];
                piece.push_back({vertices[2 * index], vertices[2 * index + 1]});
            }
            pieces.push_back(piece);
        }
    }
    tessDeleteTess(tess);
    return pieces;
}

double Cross(const Point& o, const Point& a, const Point& b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

bool IsConvexCounterClockwise(const Piece& piece)
{
    for (size_t i = 0; i < piece.size(); ++i)
    {
        if (Cross(piece[i], piece[(i + 1) % piece.size()], piece[(i + 2) % piece.size()]) < 0.0)
            return false;
    }
    return piece.size() >= 3;
}

// Strictly inside: test points are chosen off the pieces' shared edges.
bool Contains(const Piece& piece, Point p)
{
    for (size_t i = 0; i < piece.size(); ++i)
    {
        if (Cross(piece[i], piece[(i + 1) % piece.size()], p) <= 0.0)
            return false;
    }
    return true;
}

int CoverCount(const std::vector<Piece>& pieces, Point p)
{
    int count = 0;
    for (const Piece& piece : pieces)
        count += Contains(piece, p) ? 1 : 0;
    return count;
}

Contour Square(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

void ExpectConvexWithin(const std::vector<Piece>& pieces, size_t maxPoints)
{
    for (const Piece& piece : pieces)
    {
        EXPECT_TRUE(IsConvexCounterClockwise(piece));
        EXPECT_LE(piece.size(), maxPoints);
    }
}

TEST(Tesselator, ASquareInEitherWindingIsOneConvexPiece)
{
    Contour clockwise = Square(0.0f, 0.0f, 2.0f, 1.0f);
    std::swap(clockwise[1], clockwise[3]);
    for (const Contour& contour : {Square(0.0f, 0.0f, 2.0f, 1.0f), clockwise})
    {
        std::vector<Piece> pieces = Tessellate({contour});
        ASSERT_EQ(1u, pieces.size());
        EXPECT_EQ(4u, pieces[0].size());
        ExpectConvexWithin(pieces, 8);
    }
}

TEST(Tesselator, OddWindingCutsTheOverlapOfTwoSquaresAndTheHoleOfARing)
{
    struct Row
    {
        const char* name;
        std::vector<Contour> contours;
        std::vector<Point> covered;
        std::vector<Point> empty;
    };
    const Row rows[] = {
        {"overlapping squares", {Square(0, 0, 2, 2), Square(1, 1, 3, 3)}, {{0.5f, 0.7f}, {2.6f, 2.3f}, {1.4f, 0.55f}}, {{1.5f, 1.6f}, {0.5f, 2.5f}}},
        {"ring", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)}, {{0.5f, 2.1f}, {3.6f, 3.3f}, {2.1f, 0.55f}}, {{2.0f, 2.1f}, {1.2f, 2.7f}}},
    };
    for (const Row& row : rows)
    {
        std::vector<Piece> pieces = Tessellate(row.contours);
        ExpectConvexWithin(pieces, 8);
        for (Point p : row.covered)
            EXPECT_EQ(1, CoverCount(pieces, p)) << row.name << " at " << p.x << ", " << p.y;
        for (Point p : row.empty)
            EXPECT_EQ(0, CoverCount(pieces, p)) << row.name << " at " << p.x << ", " << p.y;
    }
}

TEST(Tesselator, NonZeroWindingFillsAnOverlapOnceAndKeepsAReversedHole)
{
    Contour hole = Square(1, 1, 3, 3);
    std::reverse(hole.begin(), hole.end());
    struct Row
    {
        const char* name;
        std::vector<Contour> contours;
        std::vector<Point> covered;
        std::vector<Point> empty;
    };
    const Row rows[] = {
        {"overlapping squares", {Square(0, 0, 2, 2), Square(1, 1, 3, 3)}, {{0.5f, 0.7f}, {1.5f, 1.6f}, {2.6f, 2.3f}}, {{0.5f, 2.5f}}},
        {"ring with a clockwise hole", {Square(0, 0, 4, 4), hole}, {{0.5f, 2.1f}, {3.6f, 3.3f}}, {{2.0f, 2.1f}, {1.2f, 2.7f}}},
    };
    for (const Row& row : rows)
    {
        std::vector<Piece> pieces = Tessellate(row.contours, 3, TESS_WINDING_NONZERO);
        ExpectConvexWithin(pieces, 3);
        for (Point p : row.covered)
            EXPECT_EQ(1, CoverCount(pieces, p)) << row.name << " at " << p.x << ", " << p.y;
        for (Point p : row.empty)
            EXPECT_EQ(0, CoverCount(pieces, p)) << row.name << " at " << p.x << ", " << p.y;
    }
}

TEST(Tesselator, AnLShapeMergesIntoConvexPiecesOfTheAskedSize)
{
    // An L of arms 3 long and 1 wide: no single convex piece covers it, two quadrilaterals can.
    const Contour shape = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    for (int maxPoints : {3, 4, 8})
    {
        std::vector<Piece> pieces = Tessellate({shape}, maxPoints, TESS_WINDING_NONZERO);
        ExpectConvexWithin(pieces, size_t(maxPoints));
        EXPECT_EQ(maxPoints == 3 ? 4u : 2u, pieces.size()) << maxPoints;
        double area = 0.0;
        for (const Piece& piece : pieces)
            for (size_t i = 1; i + 1 < piece.size(); ++i)
                area += 0.5 * Cross(piece[0], piece[i], piece[i + 1]);
        EXPECT_NEAR(5.0, area, 1e-6) << maxPoints;
        for (Point p : {Point{0.3f, 0.6f}, Point{2.6f, 0.4f}, Point{0.4f, 2.7f}})
            EXPECT_EQ(1, CoverCount(pieces, p)) << maxPoints;
        EXPECT_EQ(0, CoverCount(pieces, {1.5f, 1.5f})) << maxPoints;
    }
}

TEST(Tesselator, AFigureEightGivesItsTwoLobes)
{
    // The contour crosses itself at (1, 1).
    std::vector<Piece> pieces = Tessellate({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    ExpectConvexWithin(pieces, 8);
    EXPECT_EQ(2u, pieces.size());
    EXPECT_EQ(1, CoverCount(pieces, {0.3f, 1.0f}));
    EXPECT_EQ(1, CoverCount(pieces, {1.7f, 1.0f}));
    EXPECT_EQ(0, CoverCount(pieces, {1.0f, 0.3f}));
    EXPECT_EQ(0, CoverCount(pieces, {1.0f, 1.7f}));
}

TEST(Tesselator, ATwelvePointCircleSplitsIntoPiecesOfTheAskedSize)
{
    Contour circle;
    for (int i = 0; i < 12; ++i)
        circle.push_back({std::cos(float(i) * 0.5235988f), std::sin(float(i) * 0.5235988f)});
    for (int maxPoints : {3, 6, 8})
    {
        std::vector<Piece> pieces = Tessellate({circle}, maxPoints);
        EXPECT_GE(pieces.size(), maxPoints == 3 ? 10u : 2u);
        ExpectConvexWithin(pieces, size_t(maxPoints));
        double area = 0.0;
        for (const Piece& piece : pieces)
            for (size_t i = 1; i + 1 < piece.size(); ++i)
                area += 0.5 * Cross(piece[0], piece[i], piece[i + 1]);
        EXPECT_NEAR(3.0, area, 1e-4) << "max points " << maxPoints;
        for (Point p : {Point{0.0f, 0.0f}, Point{0.6f, 0.3f}, Point{-0.2f, -0.8f}})
            EXPECT_GE(CoverCount(pieces, p), 1) << maxPoints;
    }
}

TEST(Tesselator, UnsupportedRequestsAndEmptyInputGiveNoPieces)
{
    TESStesselator* tess = tessNewTess(nullptr);
    EXPECT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
    Contour square = Square(0, 0, 1, 1);
    tessAddContour(tess, 2, square.data(), sizeof(Point), 4);
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 3, nullptr));
    EXPECT_EQ(0, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 2, 2, nullptr));
    EXPECT_EQ(0, tessGetElementCount(tess));
    EXPECT_EQ(1, tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr));
    EXPECT_EQ(1, tessGetElementCount(tess));
    tessDeleteTess(tess);
    EXPECT_EQ(nullptr, tessNewTess(reinterpret_cast<TESSalloc*>(&square)));
}
} // namespace

TEST(Tesselator, AManyPointStarMergesIntoConvexPiecesCoveringItOnce)
{
    // A star of 1,000 spikes: every piece is convex and within the size, and the points just
    // inside each spike's tip and around the centre are covered exactly once.
    const int spikes = 1000;
    Contour star;
    for (int k = 0; k < 2 * spikes; ++k)
    {
        const double angle = 3.14159265358979 * k / spikes;
        const double radius = k % 2 == 0 ? 100.0 : 90.0;
        star.push_back({float(radius * std::cos(angle)), float(radius * std::sin(angle))});
    }
    const std::vector<Piece> pieces = Tessellate({star}, 8);
    ASSERT_FALSE(pieces.empty());
    ExpectConvexWithin(pieces, 8);
    for (int k = 0; k < 2 * spikes; k += 50)
    {
        const double angle = 3.14159265358979 * k / spikes;
        EXPECT_EQ(1, CoverCount(pieces, {float(97.0 * std::cos(angle)), float(97.0 * std::sin(angle))})) << k;
    }
    EXPECT_EQ(1, CoverCount(pieces, {0.37f, 0.21f}));
}

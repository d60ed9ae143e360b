#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "Tools/BundleBuilder/LightMeshes.h"

namespace
{
using Support = std::function<float(const Vector3f&)>;

// The farthest the shape reaches along a unit direction.
float UnitSphereSupport(const Vector3f&)
{
    return 1.0f;
}

// The cone x² + y² <= z² from z = 0 to 1: the hull of its apex and the unit circle at z = 1.
float UnitConeSupport(const Vector3f& direction)
{
    return std::max(0.0f, direction.z + std::sqrt(direction.x * direction.x + direction.y * direction.y));
}

struct LightMeshCase
{
    const char* name;
    MeshSource (*make)();
    size_t faces;
    Vector3f inside;
    Support support;
};

const LightMeshCase kCases[] = {
    {"icosphere", &MakeLightIcosphereSource, 320, Vector3f(0, 0, 0), &UnitSphereSupport},
    {"icosahedron", &MakeLightIcosahedronSource, 20, Vector3f(0, 0, 0), &UnitSphereSupport},
    {"pyramid", &MakeLightPyramidSource, 6, Vector3f(0, 0, 0.5f), &UnitConeSupport},
};

std::tuple<float, float, float> Key(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
} // namespace

TEST(LightMeshes, EachIsClosedFacesOutwardsAndHoldsItsLightsShape)
{
    for (const LightMeshCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const MeshSource source = c.make();
        ASSERT_EQ(1u, source.subMeshes.size());
        EXPECT_EQ(0, source.subMeshes[0].topology);
        const std::vector<uint16_t>& indices = source.subMeshes[0].indices;
        ASSERT_EQ(c.faces * 3, indices.size());
        ASSERT_EQ(source.positions.size(), source.normals.size());
        ASSERT_TRUE(std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < source.positions.size(); }));

        // Closed: with corners at one place counted as one, every edge one face runs along is run
        // the other way by exactly one other face.
        std::map<std::tuple<float, float, float>, int> places;
        for (const Vector3f& position : source.positions)
            places.emplace(Key(position), int(places.size()));
        std::map<std::pair<int, int>, int> edges;
        for (size_t t = 0; t < indices.size(); t += 3)
            for (size_t k = 0; k < 3; ++k)
                ++edges[{places[Key(source.positions[indices[t + k]])], places[Key(source.positions[indices[t + (k + 1) % 3]])]}];
        for (const auto& [edge, count] : edges)
        {
            EXPECT_EQ(1, count) << edge.first << "-" << edge.second;
            const auto reverse = edges.find({edge.second, edge.first});
            EXPECT_TRUE(reverse != edges.end() && reverse->second == 1) << edge.first << "-" << edge.second;
        }

        // Every face's front looks away from a point inside, and the shape stays behind every face.
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const Vector3f& a = source.positions[indices[t]];
            const Vector3f& b = source.positions[indices[t + 1]];
            const Vector3f& cc = source.positions[indices[t + 2]];
            const Vector3f normal = Normalize(Cross(b - a, cc - a));
            EXPECT_GT(Dot(normal, a - c.inside), 0.0f) << "face " << t / 3;
            EXPECT_LE(c.support(normal), Dot(normal, a)) << "face " << t / 3;
        }
    }
}

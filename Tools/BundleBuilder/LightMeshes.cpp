#include "Tools/BundleBuilder/LightMeshes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
struct Triangle
{
    uint16_t a, b, c;
};

// The twelve corners of an icosahedron on the unit sphere and its twenty faces, each turned so that
// its front looks away from the centre.
void MakeIcosahedron(std::vector<Vector3f>& corners, std::vector<Triangle>& faces)
{
    const float golden = (1.0f + std::sqrt(5.0f)) * 0.5f;
    for (float first : {-1.0f, 1.0f})
    {
        for (float second : {-golden, golden})
        {
            corners.push_back(Normalize(Vector3f(0.0f, first, second)));
            corners.push_back(Normalize(Vector3f(first, second, 0.0f)));
            corners.push_back(Normalize(Vector3f(second, 0.0f, first)));
        }
    }
    // Neighbouring corners are the nearest ones: every three mutual neighbours make a face.
    float edge = 4.0f;
    for (size_t i = 1; i < corners.size(); ++i)
        edge = std::min(edge, SqrMagnitude(corners[i] - corners[0]));
    const auto neighbours = [&](size_t i, size_t j) { return SqrMagnitude(corners[i] - corners[j]) < edge * 1.01f; };
    for (uint16_t i = 0; i < corners.size(); ++i)
        for (uint16_t j = uint16_t(i + 1); j < corners.size(); ++j)
            for (uint16_t k = uint16_t(j + 1); k < corners.size(); ++k)
            {
                if (!neighbours(i, j) || !neighbours(j, k) || !neighbours(i, k))
                    continue;
                const Vector3f facing = Cross(corners[j] - corners[i], corners[k] - corners[i]);
                faces.push_back(Dot(facing, corners[i]) > 0.0f ? Triangle{i, j, k} : Triangle{i, k, j});
            }
}

// Splits every face into four at its edges' midpoints, which are pushed out onto the unit sphere.
void Subdivide(std::vector<Vector3f>& corners, std::vector<Triangle>& faces)
{
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> midpoints;
    const auto midpoint = [&](uint16_t i, uint16_t j) {
        const std::pair<uint16_t, uint16_t> key(std::min(i, j), std::max(i, j));
        const auto found = midpoints.find(key);
        if (found != midpoints.end())
            return found->second;
        const uint16_t index = uint16_t(corners.size());
        corners.push_back(Normalize(corners[i] + corners[j]));
        midpoints.emplace(key, index);
        return index;
    };
    std::vector<Triangle> split;
    for (const Triangle& face : faces)
    {
        const uint16_t ab = midpoint(face.a, face.b), bc = midpoint(face.b, face.c), ca = midpoint(face.c, face.a);
        split.insert(split.end(), {{face.a, ab, ca}, {ab, face.b, bc}, {ca, bc, face.c}, {ab, bc, ca}});
    }
    faces = std::move(split);
}

// The corners on the unit sphere, scaled so that the nearest face plane lies just beyond distance
// 1: then no face cuts into the unit sphere. Normals point straight out from the centre.
MeshSource SphereAround(const std::vector<Vector3f>& corners, const std::vector<Triangle>& faces)
{
    float nearest = 1.0f;
    for (const Triangle& face : faces)
    {
        const Vector3f normal = Normalize(Cross(corners[face.b] - corners[face.a], corners[face.c] - corners[face.a]));
        nearest = std::min(nearest, Dot(normal, corners[face.a]));
    }
    // A hair more, so that rounding leaves every face outside the sphere.
    const float scale = 1.0001f / nearest;
    MeshSource source;
    for (const Vector3f& corner : corners)
    {
        source.positions.push_back(corner * scale);
        source.normals.push_back(corner);
    }
    MeshSource::SubMeshSource triangles;
    for (const Triangle& face : faces)
        triangles.indices.insert(triangles.indices.end(), {face.a, face.b, face.c});
    source.subMeshes.push_back(std::move(triangles));
    return source;
}
} // namespace

MeshSource MakeLightIcosphereSource()
{
    std::vector<Vector3f> corners;
    std::vector<Triangle> faces;
    MakeIcosahedron(corners, faces);
    Subdivide(corners, faces);
    Subdivide(corners, faces);
    return SphereAround(corners, faces);
}

MeshSource MakeLightIcosahedronSource()
{
    std::vector<Vector3f> corners;
    std::vector<Triangle> faces;
    MakeIcosahedron(corners, faces);
    return SphereAround(corners, faces);
}

MeshSource MakeLightPyramidSource()
{
    const Vector3f apex(0.0f, 0.0f, 0.0f);
    const Vector3f base[4] = {Vector3f(-1.0f, -1.0f, 1.0f), Vector3f(1.0f, -1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f),
                              Vector3f(-1.0f, 1.0f, 1.0f)};
    MeshSource source;
    MeshSource::SubMeshSource triangles;
    // Flat faces: each has corners of its own, carrying its normal.
    const auto addFace = [&](std::initializer_list<Vector3f> corners) {
        const Vector3f* first = corners.begin();
        const Vector3f normal = Normalize(Cross(first[1] - first[0], first[2] - first[0]));
        const uint16_t start = uint16_t(source.positions.size());
        for (const Vector3f& corner : corners)
        {
            source.positions.push_back(corner);
            source.normals.push_back(normal);
        }
        for (uint16_t i = 1; i + 1 < uint16_t(corners.size()); ++i)
            triangles.indices.insert(triangles.indices.end(), {start, uint16_t(start + i), uint16_t(start + i + 1)});
    };
    // Seen from outside, a side runs from the apex to the later base corner, then the earlier.
    for (int side = 0; side < 4; ++side)
        addFace({apex, base[(side + 1) % 4], base[side]});
    addFace({base[0], base[1], base[2], base[3]});
    source.subMeshes.push_back(std::move(triangles));
    return source;
}

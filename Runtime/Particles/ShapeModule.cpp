/*
 * Places each newly emitted particle in the selected shape and turns its velocity along a
 * direction taken from that shape. Start drives this particle by particle: SampleShape draws a
 * point and a direction that need not have unit length, and Start normalises, scales and
 * transforms them. Mesh emission reads only the arrays that BuildMeshCache fills, so AwakeFromLoad
 * has to run before a mesh gives anything. All draws share one generator, so adding, dropping or
 * reordering a draw changes the pattern of the particles after it. GetProceduralBounds describes
 * the same shapes in closed form and has to follow changes to the sampling.
 */
#include "Runtime/Particles/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr float kDegToRad = kPI / 180.0f;

// The angle of a draw around the z axis.
float AngleFromDraw(float d)
{
    // The draw is reversed, so 0 gives a full turn and 0.25 gives three quarters of one.
    return kTwoPI * (1.0f - d);
}

// The sine and cosine of an angle in one call, each bit for bit what sin and cos give.
void SinCos(float phi, float& s, float& c)
{
    ::sincosf(phi, &s, &c);
}

// Zero for a length of at most 0.00001.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A direction through the cone wall of half-angle alpha from the point rho (c, s) of the unit base
// disc, c and s being the cosine and sine of the point's angle.
Vector3f ConeDirection(float sinAlpha, float cosAlpha, float rho, float c, float s)
{
    // The length is 1 only at rho 1. At 30 degrees the centre gives (0, 0, 0.866), so callers must
    // normalise before using the result as a unit direction. A larger rho leans further out, up to
    // alpha itself at the rim.
    return Vector3f(sinAlpha * rho * c, sinAlpha * rho * s, cosAlpha);
}

Vector3f ConeDirection(float sinAlpha, float cosAlpha, float rho, float phi)
{
    float s, c;
    SinCos(phi, s, c);
    return ConeDirection(sinAlpha, cosAlpha, rho, c, s);
}

// The unit-length (cos, sin) of phi; float rounding can leave it just off length 1.
void CircleDirection(float phi, float& c, float& s)
{
    SinCos(phi, s, c);
    const float length = std::sqrt(c * c + s * s);
    c /= length;
    s /= length;
}

Vector3f WeightedSum(const Vector3f& a, const Vector3f& b, const Vector3f& c, float wa, float wb, float wc)
{
    return a * wa + b * wb + c * wc;
}

ColorRGBA ToFloatColor(ColorRGBA32 c)
{
    // Blending in floats avoids rounding each vertex's share to a byte; a byte of 51 becomes 0.2.
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
} // namespace

// m_CachedMesh starts null whatever m_Mesh refers to, so a mesh shape emits nothing until
// AwakeFromLoad resolves the reference.
ShapeModule::ShapeModule()
    : ParticleSystemModule(true),
      type(kCone),
      radius(1.0f),
      angle(25.0f),
      length(5.0f),
      boxX(1.0f),
      boxY(1.0f),
      boxZ(1.0f),
      arc(360.0f),
      placementMode(kVertex),
      randomDirection(false),
      m_CachedMesh(nullptr),
      m_TotalArea(0.0f),
      m_MeshBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      m_Owner(nullptr)
{
}

// Defined here because the header only forward declares MeshUserNode, and unique_ptr needs the
// complete type to destroy it.
ShapeModule::~ShapeModule() = default;

void ShapeModule::CheckConsistency()
{
    // The switches and the mesh placement tests rely on these ranges; a stored type of 20 becomes
    // 12, the last shape.
    type = std::clamp(type, 0, int(kTypeCount) - 1);
    placementMode = std::clamp(placementMode, int(kVertex), int(kTriangle));
    angle = std::clamp(angle, 0.0f, 90.0f);
    // The negated test also catches NaN, for which every ordered comparison is false. The extents
    // below use the same form.
    if (!(radius >= 0.01f))
        radius = 0.01f;
    for (float* extent : {&length, &boxX, &boxY, &boxZ})
    {
        if (!(*extent > 0.0f))
            *extent = 0.0f;
    }
    arc = std::clamp(arc, 0.0f, 360.0f);
}

void ShapeModule::AwakeFromLoad(ParticleSystem& owner, const ParticleSystemSettings& settings)
{
    m_Owner = &owner;
    // The old link goes first, while the pointer still names the old mesh. BuildMeshCache reads
    // m_CachedMesh, so it has to come after the assignment.
    UnlinkMesh();
    m_CachedMesh = m_Mesh;
    if (m_CachedMesh != nullptr)
    {
        m_MeshUser = std::make_unique<MeshUserNode>(&owner);
        m_CachedMesh->AddObjectUser(*m_MeshUser);
    }
    BuildMeshCache();
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : NextParticleSeed());
}

void ShapeModule::UnlinkMesh()
{
    // Destroys only the user node. The cached pointer and arrays stay as they are, so a caller
    // that is losing the mesh must clear them itself, as DidDeleteMesh does.
    m_MeshUser.reset();
}

void ShapeModule::DidDeleteMesh()
{
    UnlinkMesh();
    // Cleared before the rebuild, so that BuildMeshCache empties the arrays and returns without
    // touching the dying mesh.
    m_CachedMesh = nullptr;
    BuildMeshCache();
}

void ShapeModule::BuildMeshCache()
{
    // Emptied before any early return, so a mesh that is refused leaves both arrays empty and
    // HasUsableMesh false.
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    if (m_CachedMesh == nullptr)
        return;
    const Mesh& mesh = *m_CachedMesh;
    // Not reset when there is no mesh, so readers must test m_CachedMesh before using the bounds.
    m_MeshBounds = mesh.GetBounds();
    const StridedChannel<const Vector3f> positions =
        mesh.GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (mesh.GetSubMeshCount() < 1 || positions.data == nullptr)
    {
        // Once dropped here the pointer stays null through later rebuilds, until AwakeFromLoad
        // takes it from m_Mesh again.
        m_CachedMesh = nullptr;
        return;
    }

    const SubMesh& subMesh = mesh.GetSubMeshRecord(0);
    const uint16_t* source = mesh.GetSubMeshIndexData(0);
    const uint32_t indexCount = source != nullptr ? subMesh.indexCount : 0;
    dynamic_array<uint16_t> converted;
    const uint16_t* triangles = source;
    // Integer division ignores an incomplete last triangle: 10 indices give 3 triangles.
    uint32_t triangleCount = indexCount / 3;
    if (subMesh.topology == kPrimitiveTriangleStrip)
    {
        triangleCount = CountTrianglesInStrip(source, indexCount);
        // The converted list must outlive the loop below, which reads it through triangles; hence
        // its declaration outside this branch.
        converted.resize(size_t(triangleCount) * 3);
        Destripify(source, indexCount, converted.data());
        triangles = converted.data();
    }
    else if (subMesh.topology != kPrimitiveTriangles)
    {
        m_CachedMesh = nullptr;
        return;
    }

    const uint32_t vertexCount = mesh.GetVertexCount();
    m_Triangles.reserve(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        ShapeMeshTriangle triangle;
        bool inside = true;
        for (int k = 0; k < 3; ++k)
        {
            triangle.indices[k] = triangles[t * 3 + k];
            inside = inside && triangle.indices[k] < vertexCount;
        }
        // The mesh refuses such indices; a cache never reads past its vertices whatever it holds.
        if (!inside)
            continue;
        triangle.area = TriangleArea3D(positions.At(triangle.indices[0]), positions.At(triangle.indices[1]),
                                       positions.At(triangle.indices[2]));
        // Only accepted triangles count, so the total matches what SampleMesh can walk through.
        m_TotalArea += triangle.area;
        m_Triangles.push_back(triangle);
    }
    // Reordering is harmless to the indices, since they refer to vertices and not to other
    // triangles.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const ShapeMeshTriangle& a, const ShapeMeshTriangle& b) { return a.area > b.area; });

    const StridedChannel<const Vector3f> normals =
        mesh.GetStridedChannelConst<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
    const StridedChannel<const ColorRGBA32> colors =
        mesh.GetStridedChannelConst<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
    // Every vertex of the mesh is kept, including ones the first sub-mesh does not use, so the
    // triangle indices need no remapping. Vertex placement can therefore pick any of them.
    m_Vertices.resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        ShapeMeshVertex& vertex = m_Vertices[v];
        vertex.position = positions.At(v);
        vertex.normal = normals.data != nullptr ? normals.At(v) : Vector3f(0.0f, 0.0f, 0.0f);
        vertex.color = colors.data != nullptr ? colors.At(v) : ColorRGBA32(255, 255, 255, 255);
    }
}

void ShapeModule::DrawDiscPoint(float& phi, float& rho)
{
    // The angle is drawn before the distance; swapping the two statements would change the pattern
    // of a fixed seed.
    phi = AngleFromDraw(random.GetFloat());
    // The root makes up for rings growing with their radius. Half the radius encloses a quarter of
    // the area, and rho falls below 0.5 only for draws above 0.75.
    rho = std::sqrt(1.0f - random.GetFloat());
}

Vector3f ShapeModule::SphereDirection()
{
    // Equal slices of z cover equal areas of a sphere, so an even draw of z spreads directions
    // evenly. A draw of 0.2 gives z 0.6 and a ring of radius 0.8.
    const float z = 1.0f - 2.0f * random.GetFloat();
    const float phi = AngleFromDraw(random.GetFloat());
    // The max keeps a value just below zero from turning the root into NaN.
    const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
    float s, c;
    SinCos(phi, s, c);
    return Vector3f(r * c, r * s, z);
}

bool ShapeModule::SampleMesh(Sample& sample, ColorRGBA32& color)
{
    // This also demands triangles when placing on vertices, although that mode reads none.
    if (!HasUsableMesh())
        return false;
    if (placementMode == kVertex)
    {
        const ShapeMeshVertex& vertex = m_Vertices[random.Get() % uint32_t(m_Vertices.size())];
        sample.position = vertex.position;
        sample.direction = vertex.normal;
        color = vertex.color;
        return true;
    }

    // The triangles run largest first, so the walk stops early for the ones picked most.
    const float a = (1.0f - random.GetFloat()) * m_TotalArea;
    // The walk adds areas in sorted order while m_TotalArea was summed in mesh order, so rounding
    // can leave the sum just short of a. The largest triangle then stands in.
    const ShapeMeshTriangle* chosen = &m_Triangles[0];
    float sum = 0.0f;
    for (const ShapeMeshTriangle& triangle : m_Triangles)
    {
        // With areas 6, 3 and 1 and a at 7, the sums run 6, 9 and the second triangle is chosen.
        // If all areas are zero, the first one matches at once.
        sum += triangle.area;
        if (sum >= a)
        {
            chosen = &triangle;
            break;
        }
    }
    float m = random.GetFloat();
    float o = random.GetFloat();
    // Two free draws cover a parallelogram; folding the far half back keeps the spread even over
    // the triangle. 0.7 and 0.6 become 0.3 and 0.4, which leaves 0.3 for the third vertex.
    if (m + o > 1.0f)
    {
        m = 1.0f - m;
        o = 1.0f - o;
    }
    float w = 1.0f - m - o;
    // The weight of one corner is split between the other two, so the sum stays 1 and the point
    // lands on an edge. From 0.3, 0.4, 0.3 the first branch gives 0.5, 0, 0.5 and the second 0,
    // 0.55, 0.45.
    if (placementMode == kEdge)
    {
        if ((random.Get() & 1u) != 0)
        {
            // On the edge from the first to the third vertex.
            m += o * 0.5f;
            w += o * 0.5f;
            o = 0.0f;
        }
        else
        {
            // On the edge from the second to the third vertex.
            o += m * 0.5f;
            w += m * 0.5f;
            m = 0.0f;
        }
    }
    const ShapeMeshVertex& v0 = m_Vertices[chosen->indices[0]];
    const ShapeMeshVertex& v1 = m_Vertices[chosen->indices[1]];
    const ShapeMeshVertex& v2 = m_Vertices[chosen->indices[2]];
    sample.position = WeightedSum(v0.position, v1.position, v2.position, m, o, w);
    // Blended normals are usually shorter than 1 and can cancel out; Start normalises them.
    sample.direction = WeightedSum(v0.normal, v1.normal, v2.normal, m, o, w);
    const ColorRGBA c0 = ToFloatColor(v0.color), c1 = ToFloatColor(v1.color), c2 = ToFloatColor(v2.color);
    ColorRGBA mixed;
    for (int k = 0; k < 4; ++k)
        mixed[k] = c0[k] * m + c1[k] * o + c2[k] * w;
    ColorRGBA32::FromFloat(color, mixed);
    return true;
}

bool ShapeModule::SampleShape(Sample& sample, ColorRGBA32& color, bool& ownRandomDirection, const ConeWall& wall)
{
    const float sinAlpha = wall.sinAlpha, cosAlpha = wall.cosAlpha;
    ownRandomDirection = false;
    switch (type)
    {
        case kSphere:
        case kHemisphere:
        {
            const Vector3f direction = SphereDirection();
            // Volume grows with the cube of the radius, so the cube root spreads points evenly; a
            // draw of 0.125 lands at half the radius.
            const float s = std::cbrt(random.GetFloat());
            sample.position = direction * (radius * s);
            break;
        }
        case kSphereShell:
        case kHemisphereShell:
            sample.position = SphereDirection() * radius;
            break;
        case kCone:
        {
            float phi, rho;
            DrawDiscPoint(phi, rho);
            // The base point and the direction through the wall share phi's cosine and sine.
            float s, c;
            SinCos(phi, s, c);
            sample.position = Vector3f(c, s, 0.0f) * (radius * rho);
            // The same rho sets both position and lean, so particles leave the centre straight
            // along z and the rim at the full angle.
            sample.direction = ConeDirection(sinAlpha, cosAlpha, rho, c, s);
            if (randomDirection)
            {
                // An independent point of the base keeps the direction inside the cone.
                DrawDiscPoint(phi, rho);
                sample.direction = ConeDirection(sinAlpha, cosAlpha, rho, phi);
            }
            // Set even when randomDirection is off, since Start looks at it only when that is on.
            // The volume cones leave it false, so there Start replaces the direction with one from
            // the whole sphere.
            ownRandomDirection = true;
            return true;
        }
        case kConeShell:
        {
            float c, s;
            CircleDirection(AngleFromDraw(random.GetFloat()), c, s);
            sample.position = Vector3f(c, s, 0.0f) * radius;
            sample.direction = Vector3f(sinAlpha * c, sinAlpha * s, cosAlpha);
            if (randomDirection)
            {
                float phi, rho;
                DrawDiscPoint(phi, rho);
                sample.direction = ConeDirection(sinAlpha, cosAlpha, rho, phi);
            }
            ownRandomDirection = true;
            return true;
        }
        case kConeVolume:
        {
            float phi, rho;
            DrawDiscPoint(phi, rho);
            float s, c;
            SinCos(phi, s, c);
            const Vector3f base = Vector3f(c, s, 0.0f) * (radius * rho);
            sample.direction = ConeDirection(sinAlpha, cosAlpha, rho, c, s);
            // The distance is measured along the slanted line, not up the z axis.
            const float travel = length * random.GetFloat();
            const float directionLength = Magnitude(sample.direction);
            // At 90 degrees the cosine is almost zero, so a point near the centre has hardly any
            // direction to divide by; it stays on the base.
            sample.position = directionLength > 0.00001f ? base + sample.direction * (travel / directionLength) : base;
            return true;
        }
        case kConeVolumeShell:
        {
            float c, s;
            CircleDirection(AngleFromDraw(random.GetFloat()), c, s);
            const Vector3f base = Vector3f(c, s, 0.0f) * radius;
            sample.direction = Vector3f(sinAlpha * c, sinAlpha * s, cosAlpha);
            const float travel = length * random.GetFloat();
            // No guard is needed here: the sine and cosine of one angle with a unit circle
            // direction give a length of about 1.
            sample.position = base + sample.direction * (travel / Magnitude(sample.direction));
            return true;
        }
        case kBox:
        {
            const float x = boxX * 0.5f * (1.0f - 2.0f * random.GetFloat());
            const float y = boxY * 0.5f * (1.0f - 2.0f * random.GetFloat());
            const float z = boxZ * 0.5f * (1.0f - 2.0f * random.GetFloat());
            sample.position = Vector3f(x, y, z);
            sample.direction = Vector3f(0.0f, 0.0f, 1.0f);
            return true;
        }
        case kMesh:
            return SampleMesh(sample, color);
        case kCircle:
        case kCircleEdge:
        {
            // With an arc of 90, a draw of 0.5 gives an eighth of a turn.
            const float theta = arc / 360.0f * kTwoPI * (1.0f - random.GetFloat());
            // The distance is linear in the draw, without the root of DrawDiscPoint, so points
            // gather toward the centre. The edge shape skips this draw.
            const float distance = type == kCircle ? radius * (1.0f - random.GetFloat()) : radius;
            float s, c;
            SinCos(theta, s, c);
            sample.position = Vector3f(c, s, 0.0f) * distance;
            sample.direction = sample.position;
            return true;
        }
        case kSingleSidedEdge:
        default:
            sample.position = Vector3f(radius * (1.0f - 2.0f * random.GetFloat()), 0.0f, 0.0f);
            sample.direction = Vector3f(0.0f, 1.0f, 0.0f);
            return true;
    }
    // Spheres and hemispheres point outward through their point.
    if (type == kHemisphere || type == kHemisphereShell)
        sample.position.z = std::fabs(sample.position.z);
    sample.direction = sample.position;
    return true;
}

void ShapeModule::Start(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& matrix,
                        size_t from)
{
    // Worked out once here because the angle is the same for the whole batch.
    const float alpha = angle * kDegToRad;
    const ConeWall wall{std::sin(alpha), std::cos(alpha)};
    for (size_t i = from; i < particles.array_size(); ++i)
    {
        Sample sample;
        ColorRGBA32 sampleColor(255, 255, 255, 255);
        bool ownRandomDirection = false;
        // Without a usable mesh the particle keeps the position, velocity and colour it came with.
        if (!SampleShape(sample, sampleColor, ownRandomDirection, wall))
            continue;
        if (type == kMesh)
            particles.color[i] = MultiplyColorBytes(particles.color[i], sampleColor);
        // Replaces the direction after the position is fixed, at the cost of two more draws per
        // particle.
        if (randomDirection && !ownRandomDirection)
            sample.direction = SphereDirection();
        const Vector3f direction = NormalizeOrZero(sample.direction);
        const Vector3f offset = matrix.MultiplyVector3(Scale(sample.position, state.emitterScale));
        particles.position[i] += offset;
        // The old velocity supplies only the speed. A zero direction, such as from a mesh without
        // normals, therefore stops the particle.
        particles.velocity[i] = matrix.MultiplyVector3(direction) * Magnitude(particles.velocity[i]);
        if (particles.usesAxisOfRotation)
        {
            // This axis is perpendicular to the direction and lies in the xy plane: (0.6, 0, 0.8)
            // gives (0, 0.6, 0), normalised to y. A direction within about 6 degrees of z leaves
            // it too short, so the offset is tried next, then plain y.
            Vector3f axis(-direction.y, direction.x, 0.0f);
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Vector3f(-offset.y, offset.x, 0.0f);
            particles.axisOfRotation[i] = SqrMagnitude(axis) <= 0.01f ? Vector3f(0.0f, 1.0f, 0.0f) : Normalize(axis);
        }
    }
}

void ShapeModule::GetProceduralBounds(MinMaxAABB& box, const Vector3f& emitterScale, float near, float far) const
{
    const float r = radius;
    Vector3f volumeMin, volumeMax;
    switch (type)
    {
        case kHemisphere:
        case kHemisphereShell:
            volumeMin = Vector3f(-r, -r, 0.0f);
            volumeMax = Vector3f(r, r, r);
            break;
        case kCone:
        case kConeShell:
            volumeMin = Vector3f(-r, -r, 0.0f);
            volumeMax = Vector3f(r, r, 0.0f);
            break;
        case kBox:
            volumeMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
            volumeMin = -volumeMax;
            break;
        case kMesh:
            // Without a mesh the volume shrinks to the emitter's origin, since m_MeshBounds may
            // still describe an earlier mesh.
            volumeMin = m_CachedMesh != nullptr ? m_MeshBounds.GetMin() : Vector3f(0.0f, 0.0f, 0.0f);
            volumeMax = m_CachedMesh != nullptr ? m_MeshBounds.GetMax() : Vector3f(0.0f, 0.0f, 0.0f);
            break;
        case kConeVolume:
        case kConeVolumeShell:
        {
            const float alpha = angle * kDegToRad;
            const float h = r + length * std::sin(alpha);
            volumeMin = Vector3f(-h, -h, 0.0f);
            volumeMax = Vector3f(h, h, length * std::cos(alpha));
            break;
        }
        case kCircle:
        case kCircleEdge:
            // The points lie at z 0; the 0.1 gives the flat shape some thickness.
            volumeMin = Vector3f(-r, -r, -0.1f);
            volumeMax = Vector3f(r, r, 0.1f);
            break;
        case kSingleSidedEdge:
            volumeMin = Vector3f(-r, -0.1f, -0.1f);
            volumeMax = Vector3f(r, 0.1f, 0.1f);
            break;
        default:
            volumeMin = Vector3f(-r, -r, -r);
            volumeMax = Vector3f(r, r, r);
            break;
    }
    volumeMin = Scale(volumeMin, emitterScale);
    volumeMax = Scale(volumeMax, emitterScale);

    const bool cone = type == kCone || type == kConeShell || type == kConeVolume || type == kConeVolumeShell;
    const float sinAlpha = std::sin(angle * kDegToRad);
    // The full range serves the shapes without a narrower case below, such as spheres and meshes.
    Vector3f directionMin(-1.0f, -1.0f, -1.0f), directionMax(1.0f, 1.0f, 1.0f);
    if (randomDirection)
    {
        if (type == kCone || type == kConeShell)
        {
            // After normalising, the sideways part is largest at the rim, where it equals
            // sinAlpha.
            directionMin = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
            directionMax = Vector3f(sinAlpha, sinAlpha, 1.0f);
        }
        else
        {
            near = std::max(near, 0.0f);
            far = std::max(far, 0.0f);
        }
    }
    else if (type == kHemisphere || type == kHemisphereShell)
    {
        directionMin.z = 0.0f;
    }
    else if (cone)
    {
        directionMin = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
        directionMax = Vector3f(sinAlpha, sinAlpha, 1.0f);
    }
    else if (type == kBox)
    {
        directionMin = directionMax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (type == kSingleSidedEdge)
    {
        directionMin = directionMax = Vector3f(0.0f, 1.0f, 0.0f);
    }

    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = volumeMin[axis], high = volumeMax[axis];
        const float dmin = directionMin[axis], dmax = directionMax[axis];
        const float least = std::min({near * dmax, near * dmin, low + far * dmin, low});
        // For a cone of radius 1 at 30 degrees and far 10, x reaches 1 + 10 * 0.5 = 6. Keeping
        // high as a candidate holds the start volume inside even when the directions point the
        // other way.
        const float greatest = std::max({high, high + far * dmax, near * dmax, near * dmin});
        // The box only ever grows, so the caller's bounds remain covered.
        box.m_Min[axis] = std::min(box.m_Min[axis], least);
        box.m_Max[axis] = std::max(box.m_Max[axis], greatest);
    }
}

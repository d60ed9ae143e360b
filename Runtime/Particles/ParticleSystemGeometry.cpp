/*
 * Builds the vertices of particles and draws them through the device's dynamic vertex buffer,
 * either as quads computed in view space or as copies of the renderer's cached meshes.
 * PrepareParticleRenderParams has to run before quads are built: it works out what the particles
 * of a draw share, and the quad generators combine that with the particle arrays and the evaluated
 * colours and sizes. Both draw functions cut the particles into chunks, fill one, release it and
 * then draw it. Quads are drawn with an identity view matrix because their positions are in view
 * space already; mesh copies stay in simulation space and rely on the world and view matrices.
 */
#include "Runtime/Particles/ParticleSystemGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData/VertexData.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Compared with lengths in most places, but with a squared speed in GenerateStretchedQuads, where
// it stands for a speed of about 0.00316.
constexpr float kEpsilon = 0.00001f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kHalfPi = 1.5707964f;
// Billboard corner directions have length sqrt(2); this factor brings them to unit length before
// they bend a normal.
constexpr float kBillboardBendScale = 0.70710677f;
// The ParticleRandom01 offset of a particle's mesh choice.
constexpr uint32_t kMeshChoiceRandomOffset = uint32_t(-1135456673);
// A mesh chunk is closed above this many indices, or before its vertices would pass 65536.
constexpr uint32_t kMaxMeshChunkIndices = 31999;
// The indices are 16 bits wide, so a chunk can address vertices 0 to 65535.
constexpr uint32_t kMaxMeshChunkVertices = 65536;
constexpr uint32_t kNormalOnlyMask = 1u << kShaderChannelNormal;
constexpr uint32_t kNormalAndTangentMask = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);

StaticVertexFormat s_QuadFormat(kParticleQuadChannelMask);

// Yields zero for a vector too short to have a usable direction, instead of dividing by almost
// nothing.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kEpsilon ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// The inverse of V's rotation applied to a direction: V's rotation is orthonormal, so its transpose.
Vector3f InverseRotate(const Matrix4x4f& view, const Vector3f& v)
{
    return Vector3f(view.Get(0, 0) * v.x + view.Get(1, 0) * v.y + view.Get(2, 0) * v.z,
                    view.Get(0, 1) * v.x + view.Get(1, 1) * v.y + view.Get(2, 1) * v.z,
                    view.Get(0, 2) * v.x + view.Get(1, 2) * v.y + view.Get(2, 2) * v.z);
}

// The drawn size: the evaluated size, replaced by the limit at depth z when that is 0 or more
// and smaller (a particle behind the camera has a negative limit and is never limited).
float LimitedSize(const ParticleRenderParams& params, float size, float z)
{
    // The limit is linear in view-space z, which is negative in front of the camera. With a
    // constant of 0 and a slope of -1, a particle at z = -4 is limited to 4, while one at z = 1
    // gets -1 and keeps its size. A constant of -1 with slope 0 switches the limit off.
    const float limit = params.sizeConstant + params.sizeSlope * z;
    return limit >= 0.0f && limit < size ? limit : size;
}

// Texture rectangles of the particle's sheet tile and the next one, with the blend between them.
struct QuadTiles
{
    // u0 is the left edge and u1 the right, v0 the bottom and v1 the top.
    float u0, u1, v0, v1;
    float nextU0, nextU1, nextV0, nextV1;
    // Fraction of the way from this tile to the next, from 0 up to 1.
    float blend;
};

// Tiles are numbered row by row from the top left, while v grows upwards, hence the subtraction
// from 1. On a sheet 4 across and 2 down, tile 5 is column 1 of row 1: u runs from 0.25 to 0.5 and
// v from 0 to 0.5.
void TileRect(const ParticleRenderParams& params, int tile, float& u0, float& u1, float& v0, float& v1)
{
    u0 = float(tile % params.tilesX) * params.inverseTilesX;
    u1 = u0 + params.inverseTilesX;
    v0 = 1.0f - params.inverseTilesY - float(tile / params.tilesX) * params.inverseTilesY;
    v1 = v0 + params.inverseTilesY;
}

QuadTiles GetQuadTiles(const ParticleRenderParams& params, const ParticleRenderBuffers& buffers, size_t i)
{
    // Without a sheet both rectangles are the whole texture and the blend is 0.
    QuadTiles tiles = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    // This test must come before the read of sheetIndex, whose values exist only while a sheet
    // module fills them.
    if (!params.usesSheet)
        return tiles;
    // The sheet index is a fraction of the whole sheet. With 8 tiles, 0.7 gives 5.6: tile 5,
    // blended by 0.6 towards tile 6.
    const float f = float(params.tileCount) * buffers.sheetIndex[i];
    const int tile = int(std::floor(f));
    tiles.blend = f - float(tile);
    TileRect(params, tile, tiles.u0, tiles.u1, tiles.v0, tiles.v1);
    TileRect(params, tile + 1, tiles.nextU0, tiles.nextU1, tiles.nextV0, tiles.nextV1);
    return tiles;
}

// The four corners of a quad: 0 (left, top), 1 (right, top), 2 (right, bottom), 3 (left, bottom).
void WriteQuad(ParticleQuadVertex* out, const Vector3f (&positions)[4], const Vector3f (&normals)[4], ColorRGBA32 color,
               const QuadTiles& tiles)
{
    for (int corner = 0; corner < 4; ++corner)
    {
        // Must agree with the corner order in which the generators fill positions; otherwise the
        // texture is mirrored or twisted.
        const bool right = corner == 1 || corner == 2;
        const bool top = corner < 2;
        ParticleQuadVertex& vertex = out[corner];
        vertex.position = positions[corner];
        vertex.normal = normals[corner];
        vertex.color = color;
        vertex.uv = Vector2f(right ? tiles.u1 : tiles.u0, top ? tiles.v1 : tiles.v0);
        vertex.nextTileAndBlend =
            Vector4f(right ? tiles.nextU1 : tiles.nextU0, top ? tiles.nextV1 : tiles.nextV0, tiles.blend, 0.0f);
    }
}
} // namespace

// Computes once per draw what the quads share. A null camera is allowed: sizes are then unlimited
// and the camera velocity is zero.
void PrepareParticleRenderParams(ParticleRenderParams& params, const ParticleSystemRenderer& renderer, const Camera* camera,
                                 const Matrix4x4f& view, int tilesX, int tilesY, bool usesSheet)
{
    params.view = view;
    // Only the pointer is kept, and GenerateStretchedQuads reads through it, so the renderer has
    // to outlive the params.
    params.renderer = &renderer;
    // At least one tile each way, which keeps the inverses below and the modulo in TileRect from
    // dividing by zero.
    params.tilesX = std::max(tilesX, 1);
    params.tilesY = std::max(tilesY, 1);
    params.tileCount = params.tilesX * params.tilesY;
    params.inverseTilesX = 1.0f / float(params.tilesX);
    params.inverseTilesY = 1.0f / float(params.tilesY);
    params.usesSheet = usesSheet;

    // These defaults make the limit -1 at any depth, which LimitedSize takes as no limit.
    params.sizeSlope = 0.0f;
    params.sizeConstant = -1.0f;
    params.cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    if (camera != nullptr)
    {
        // The largest size is a share of the view's width, measured at the near plane.
        const float limit = camera->GetNearPlaneWidth() * renderer.GetMaxParticleSize();
        if (camera->GetOrthographic())
            params.sizeConstant = limit;
        else
        {
            // In perspective the visible width grows in proportion to depth, so the limit does
            // too. A near plane 1 wide at distance 0.5 with a maximum of 0.5 gives a slope of -1:
            // at z = -0.5 the limit is 0.5, at z = -4 it is 4.
            params.sizeConstant = 0.0f;
            params.sizeSlope = -limit / camera->GetNear();
        }
        // Turned into view space because the stretched quads subtract it from view-space
        // velocities.
        params.cameraVelocity = view.MultiplyVector3(camera->GetVelocity());
    }

    const int mode = renderer.GetRenderMode();
    // The resting axes span the world's horizontal plane; vertical mode replaces both, and the
    // other modes do not read them when building quads.
    Vector3f right(-1.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 0.0f, 1.0f);
    if (mode == kParticleRenderVertical)
    {
        // The world's z axis seen from the camera gives its heading, from which a level right axis
        // follows. A w of (0, 0, -1) gives (-1, 0, 0), the same as the resting axis. If w has
        // almost no x and z, right becomes zero and so does the base normal.
        const Vector3f w = view.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        right = NormalizeOrZero(Vector3f(w.z, 0.0f, -w.x));
        up = Vector3f(0.0f, 1.0f, 0.0f);
    }
    params.right = view.MultiplyVector3(right);
    params.up = view.MultiplyVector3(up);

    // The normal direction blends two kinds of normal through an angle. At 0 the base part
    // vanishes and the normals point outwards to the corners; at 1 the outward part is about 0 and
    // the four corners share the base normal. Because the weights are a cosine and a sine,
    // perpendicular unit parts add up to unit length.
    const float theta = renderer.GetNormalDirection() * kHalfPi;
    params.bend = (mode == kParticleRenderBillboard ? kBillboardBendScale : 1.0f) * std::cos(theta);
    Vector3f base;
    if (mode == kParticleRenderHorizontal || mode == kParticleRenderVertical)
        base = NormalizeOrZero(Cross(params.right, params.up));
    else
        base = InverseRotate(view, Vector3f(0.0f, 0.0f, 1.0f));
    params.baseNormal = base * std::sin(theta);
}

// Writes four vertices per particle. The input arrays are indexed from from, but out is filled
// from its own start, so it needs room for 4 * (to - from) vertices.
void GenerateBillboardQuads(const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                            const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                            ParticleQuadVertex* out)
{
    for (size_t i = from; i < to; ++i, out += 4)
    {
        const Vector3f p = positionMatrix.MultiplyPoint3(particles.position[i]);
        const float h = 0.5f * LimitedSize(params, buffers.sizes[i], p.z);
        // The directions below are the corners of a square turned by the rotation. At 0 they are
        // (-1, 1), (1, 1), (1, -1) and (-1, -1); at a quarter turn corner 0 moves to (1, 1), so
        // positive angles turn clockwise on screen. Scaled by h, the side of the square equals the
        // drawn size.
        const float s = std::sin(particles.rotation[i]);
        const float c = std::cos(particles.rotation[i]);
        // Unit-free corner directions; the offsets are h times these.
        const Vector3f directions[4] = {Vector3f(s - c, s + c, 0.0f), Vector3f(s + c, c - s, 0.0f),
                                        Vector3f(c - s, -s - c, 0.0f), Vector3f(-s - c, s - c, 0.0f)};
        Vector3f positions[4];
        Vector3f normals[4];
        for (int corner = 0; corner < 4; ++corner)
        {
            positions[corner] = p + directions[corner] * h;
            normals[corner] = params.baseNormal + InverseRotate(params.view, directions[corner] * params.bend);
        }
        WriteQuad(out, positions, normals, buffers.colors[i], GetQuadTiles(params, buffers, i));
    }
}

// Each quad runs from the particle back along its velocity relative to a share of the camera's,
// and it ignores the particle's rotation.
void GenerateStretchedQuads(const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                            const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                            ParticleQuadVertex* out)
{
    const ParticleSystemRenderer& renderer = *params.renderer;
    const Vector3f cameraShare = params.cameraVelocity * renderer.GetCameraVelocityScale();
    for (size_t i = from; i < to; ++i, out += 4)
    {
        const Vector3f p = positionMatrix.MultiplyPoint3(particles.position[i]);
        const float size = buffers.sizes[i];
        const float h = 0.5f * LimitedSize(params, size, p.z);
        // Velocity goes through the matrix as a direction, so translation does not affect it while
        // any scale in the matrix does.
        const Vector3f v = positionMatrix.MultiplyVector3(particles.velocity[i] + particles.animatedVelocity[i]) - cameraShare;
        // A particle at or below the speed threshold keeps its tail on its head, which collapses
        // the quad to zero area.
        Vector3f tail = p;
        Vector3f side(1.0f, 0.0f, 0.0f);
        const float sqrSpeed = SqrMagnitude(v);
        if (sqrSpeed > kEpsilon)
        {
            // The tail length is speed times the velocity scale plus size times the length scale.
            // With speed 4, size 0.5 and scales 0.1 and 2, stretch is 0.1 + 2 * 0.5 / 4 = 0.35, so
            // the tail lies 1.4 behind. The length uses the unlimited size; only the width is
            // limited.
            const float stretch = renderer.GetVelocityScale() + renderer.GetLengthScale() * size / std::sqrt(sqrSpeed);
            tail = p - v * stretch;
            // The eye is the origin of view space, so the cross product is perpendicular to the
            // plane through eye, head and tail. Its x and y give the width direction on screen: a
            // head at (0, 0, -5) with its tail at (0, -1, -5) gives the side (1, 0, 0).
            const Vector3f across = -Cross(p, tail);
            const float length = std::sqrt(across.x * across.x + across.y * across.y);
            // Head and tail in line with the eye give no side direction: keep the resting one
            // rather than write undefined positions.
            if (length > kEpsilon)
                side = Vector3f(across.x / length, across.y / length, 0.0f);
        }
        const Vector3f offset = side * h;
        const Vector3f n = InverseRotate(params.view, side * params.bend);
        // Corners 0 and 3 sit at the head, 1 and 2 at the tail, so u runs along the streak and v
        // across it.
        const Vector3f positions[4] = {p + offset, tail + offset, tail - offset, p - offset};
        const Vector3f normals[4] = {params.baseNormal + n, params.baseNormal + n, params.baseNormal - n, params.baseNormal - n};
        WriteQuad(out, positions, normals, buffers.colors[i], GetQuadTiles(params, buffers, i));
    }
}

// Builds horizontal and vertical quads from the shared right and up axes, which
// PrepareParticleRenderParams has already brought into view space.
void GenerateOrientedQuads(const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                           const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                           ParticleQuadVertex* out)
{
    for (size_t i = from; i < to; ++i, out += 4)
    {
        const Vector3f p = positionMatrix.MultiplyPoint3(particles.position[i]);
        const float h = 0.5f * LimitedSize(params, buffers.sizes[i], p.z);
        // e1 and e2 point to corners, not along edges, so an eighth of a turn is added to leave
        // the edges parallel to the axes at rotation 0. The corners lie h from the centre, which
        // makes the size the diagonal here: size 2 gives sides of about 1.41.
        const float phi = particles.rotation[i] + kQuarterPi;
        const float c = std::cos(phi);
        const float s = std::sin(phi);
        const Vector3f e1 = params.right * c + params.up * s;
        const Vector3f e2 = params.up * c - params.right * s;
        const Vector3f n1 = InverseRotate(params.view, e1 * params.bend);
        const Vector3f n2 = InverseRotate(params.view, e2 * params.bend);
        const Vector3f positions[4] = {p + e1 * h, p + e2 * h, p - e1 * h, p - e2 * h};
        const Vector3f normals[4] = {params.baseNormal + n1, params.baseNormal + n2, params.baseNormal - n1, params.baseNormal - n2};
        WriteQuad(out, positions, normals, buffers.colors[i], GetQuadTiles(params, buffers, i));
    }
}

void GenerateParticleQuads(int renderMode, const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                           const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers, size_t from, size_t to,
                           ParticleQuadVertex* out)
{
    switch (renderMode)
    {
        case kParticleRenderStretched:
            GenerateStretchedQuads(params, positionMatrix, particles, buffers, from, to, out);
            break;
        case kParticleRenderHorizontal:
        case kParticleRenderVertical:
            GenerateOrientedQuads(params, positionMatrix, particles, buffers, from, to, out);
            break;
        // Any mode without a case of its own is built as billboards.
        default:
            GenerateBillboardQuads(params, positionMatrix, particles, buffers, from, to, out);
            break;
    }
}

// Returns null when the quad format is unavailable.
VertexDeclaration* GetParticleQuadDeclaration(const ChannelAssigns& channels)
{
    VertexFormat* format = s_QuadFormat.Get();
    return format != nullptr ? format->GetVertexDeclaration(channels.sourceMap) : nullptr;
}

void DrawParticleQuads(int renderMode, const ParticleRenderParams& params, const Matrix4x4f& positionMatrix,
                       const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers,
                       const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // The vertices are already in view space, so applying the view matrix to them again would
    // misplace them.
    Matrix4x4f identity;
    identity.SetIdentity();
    const size_t total = particles.array_size();
    for (size_t first = 0; first < total;)
    {
        const size_t count = std::min<size_t>(total - first, ParticleSystemRenderer::kMaxParticlesPerChunk);
        void* vertices = nullptr;
        // Quads are requested without indices. If no chunk is available, the particles not yet
        // drawn are left out.
        if (!vbo->GetChunk(sizeof(ParticleQuadVertex), uint32_t(4 * count), 0, kPrimitiveQuads, &vertices, nullptr))
            return;
        GenerateParticleQuads(renderMode, params, positionMatrix, particles, buffers, first, first + count,
                              static_cast<ParticleQuadVertex*>(vertices));
        vbo->ReleaseChunk(uint32_t(4 * count), 0);
        device.SetViewMatrix(identity);
        vbo->DrawChunk(channels, GetParticleQuadDeclaration(channels));
        // Restored after each chunk, so an early return on a later chunk still leaves the real
        // view matrix set.
        device.SetViewMatrix(params.view);
        first += count;
    }
}

// The choice depends only on the seed and the mesh count, so a particle keeps its mesh from frame
// to frame while the count stays the same.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    return ChooseParticleMeshForValue(ParticleRandom01(randomSeed, kMeshChoiceRandomOffset), meshCount);
}

int ChooseParticleMeshForValue(float r, int meshCount)
{
    for (int j = 0; j < meshCount; ++j)
    {
        if (r <= float(j + 1) / float(meshCount))
            return j;
    }
    // Catches a value above the last bound. A count of 0 would give -1, so callers need at least
    // one mesh.
    return meshCount - 1;
}

namespace
{
template<class T>
struct StridedSource
{
    const uint8_t* data;
    uint32_t stride;

    // The index is widened before the multiplication so that a large offset is not cut to 32 bits.
    // With stride 0 each vertex reads the same element.
    const T* At(uint32_t vertex) const { return reinterpret_cast<const T*>(data + size_t(vertex) * stride); }
};

// One cached mesh's vertex channels as mesh particles copy them; a channel the mesh lacks reads
// a shared default with stride 0.
struct MeshParticleSource
{
    StridedSource<Vector3f> position;
    StridedSource<Vector3f> normal;
    StridedSource<Vector4f> tangent;
    StridedSource<ColorRGBA32> color;
    StridedSource<float> texCoords[4];
    // Floats to copy per vertex; 0 when the mesh lacks the set or the shader does not read it.
    uint32_t texCoordFloats[4];
    uint32_t vertexCount;
    uint32_t indexCount;
    // Points into the renderer's cached indices, which must stay unchanged until the draw is done.
    const uint16_t* indices;
};

// These need static lifetime because ChannelOr hands out their addresses; a temporary in their
// place would leave a dangling pointer.
const Vector3f kZeroVector(0.0f, 0.0f, 0.0f);
const Vector4f kZeroTangent(0.0f, 0.0f, 0.0f, 0.0f);
const ColorRGBA32 kWhite(255, 255, 255, 255);

template<class T>
StridedSource<T> ChannelOr(const Mesh& mesh, int channel, int format, int dimension, const T& fallback)
{
    const StridedChannel<const T> data = mesh.GetStridedChannelConst<T>(channel, format, dimension);
    if (data.data == nullptr)
        return {reinterpret_cast<const uint8_t*>(&fallback), 0};
    return {reinterpret_cast<const uint8_t*>(data.data), data.stride};
}

// The sources of the cached meshes in order, up to the first unusable one.
int GatherMeshSources(const ParticleSystemRenderer& renderer, uint32_t shaderChannels,
                      MeshParticleSource (&sources)[ParticleSystemRenderer::kMaxMeshes])
{
    // Stopping at the first unusable entry keeps the sources contiguous, so a mesh choice below
    // count indexes them directly. Usable meshes after a gap are not drawn.
    int count = 0;
    for (; count < ParticleSystemRenderer::kMaxMeshes; ++count)
    {
        const Mesh* mesh = renderer.GetCachedMesh(count);
        const dynamic_array<uint16_t>& indices = renderer.GetCachedMeshIndices(count);
        if (mesh == nullptr || indices.empty() || mesh->GetVertexCount() == 0)
            break;
        MeshParticleSource& source = sources[count];
        source.position = ChannelOr<Vector3f>(*mesh, kShaderChannelVertex, kChannelFormatFloat, 3, kZeroVector);
        // Stride 0 marks the fallback: a mesh without usable positions cannot be drawn and ends
        // the list.
        if (source.position.stride == 0)
            break;
        source.normal = ChannelOr<Vector3f>(*mesh, kShaderChannelNormal, kChannelFormatFloat, 3, kZeroVector);
        source.tangent = ChannelOr<Vector4f>(*mesh, kShaderChannelTangent, kChannelFormatFloat, 4, kZeroTangent);
        source.color = ChannelOr<ColorRGBA32>(*mesh, kShaderChannelColor, kChannelFormatColor, 4, kWhite);
        for (int set = 0; set < 4; ++set)
        {
            const int channel = kShaderChannelTexCoord0 + set;
            const StridedChannel<const float> data = mesh->GetStridedChannelConst<float>(channel, kChannelFormatFloat, 1);
            source.texCoords[set] = {reinterpret_cast<const uint8_t*>(data.data), data.stride};
            source.texCoordFloats[set] = 0;
            if (data.data != nullptr && (shaderChannels & (1u << channel)) != 0)
                source.texCoordFloats[set] = mesh->GetVertexData().GetChannel(channel).dimension;
        }
        source.vertexCount = mesh->GetVertexCount();
        source.indexCount = uint32_t(indices.size());
        source.indices = indices.data();
    }
    return count;
}

struct MeshParticleLayout
{
    uint32_t channelMask;
    uint32_t normalTangentMask;
    // One more than the highest set in use, so an unused set below it still takes up space in the
    // vertex.
    uint32_t texCoordSets;
    uint32_t texCoordDimensions[4];
    uint32_t stride;
    VertexDeclaration* declaration;
};

// Finds one vertex layout that fits all the meshes, since their copies share chunks and a single
// declaration.
MeshParticleLayout BuildMeshLayout(const MeshParticleSource* sources, int count, uint32_t shaderChannels)
{
    MeshParticleLayout layout = {};
    // Defaults indexed by shader channel: position, normal, colour, four texture coordinate sets,
    // tangent. WriteMeshParticle writes its data in this same order.
    VertexChannelFormatAndDimension formats[kShaderChannelCount] = {
        {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}};
    for (int set = 0; set < 4; ++set)
    {
        for (int m = 0; m < count; ++m)
        {
            const uint32_t floats = sources[m].texCoordFloats[set];
            if (floats == 0)
                continue;
            // The widest mesh decides. If one mesh has 4 floats in set 1 and another has 2, both
            // get 4 and the narrower one is padded with zeros.
            formats[kShaderChannelTexCoord0 + set].dimension = uint8_t(std::max<uint32_t>(formats[kShaderChannelTexCoord0 + set].dimension, floats));
            layout.texCoordSets = uint32_t(set + 1);
        }
    }
    for (uint32_t set = 0; set < 4; ++set)
        layout.texCoordDimensions[set] = formats[kShaderChannelTexCoord0 + set].dimension;
    layout.normalTangentMask = shaderChannels & kNormalAndTangentMask;
    // Tangents bring normals with them, because WriteMeshParticle handles only neither, normals
    // alone, or both.
    if ((shaderChannels & (1u << kShaderChannelTangent)) != 0)
        layout.normalTangentMask |= kNormalOnlyMask;
    layout.channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | layout.normalTangentMask;
    for (uint32_t set = 0; set < layout.texCoordSets; ++set)
        layout.channelMask |= 1u << (kShaderChannelTexCoord0 + set);
    VertexChannelsLayout channels;
    // The stride must match what WriteMeshParticle writes for a vertex: position 12, normal 12,
    // colour 4 and one set of two floats 8 make 36 bytes, and a tangent adds 16.
    layout.stride = VertexData::GetDefaultChannelLayout(layout.channelMask, formats, channels.channels);
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    layout.declaration = nullptr;
    if (manager != nullptr)
        layout.declaration = manager->GetVertexFormatForLayout(channels)->GetVertexDeclaration(shaderChannels);
    return layout;
}

// Writes one particle's copy of source at out; returns the bytes written.
size_t WriteMeshParticle(const MeshParticleSource& source, const MeshParticleLayout& layout, const Matrix4x4f& rotation,
                         const Matrix4x4f& scaled, ColorRGBA32 color, uint8_t* out, int instanceID)
{
    // Returning 0 before anything is written tells the caller to skip this particle.
    if (layout.normalTangentMask != 0 && layout.normalTangentMask != kNormalOnlyMask &&
        layout.normalTangentMask != kNormalAndTangentMask)
    {
        ErrorStringObject("Invalid normalTangentMask", instanceID);
        return 0;
    }
    uint8_t* at = out;
    for (uint32_t v = 0; v < source.vertexCount; ++v)
    {
        const Vector3f position = scaled.MultiplyPoint3(*source.position.At(v));
        std::memcpy(at, &position, sizeof(position));
        at += sizeof(position);
        if (layout.normalTangentMask != 0)
        {
            // Normals and tangents use the matrix without the size, so they keep their length; a
            // uniform size does not change their direction.
            const Vector3f normal = rotation.MultiplyVector3(*source.normal.At(v));
            std::memcpy(at, &normal, sizeof(normal));
            at += sizeof(normal);
        }
        const ColorRGBA32 tinted = MultiplyColorBytes(color, *source.color.At(v));
        std::memcpy(at, &tinted, sizeof(tinted));
        at += sizeof(tinted);
        for (uint32_t set = 0; set < layout.texCoordSets; ++set)
        {
            const uint32_t copied = source.texCoordFloats[set];
            // Guarded because the source pointer may be null when nothing is to be copied.
            if (copied > 0)
                std::memcpy(at, source.texCoords[set].At(v), copied * sizeof(float));
            // Fills the rest of the set with zeros. The subtraction is unsigned and relies on
            // BuildMeshLayout having made each dimension at least as large as any source's count.
            std::memset(at + copied * sizeof(float), 0, (layout.texCoordDimensions[set] - copied) * sizeof(float));
            at += layout.texCoordDimensions[set] * sizeof(float);
        }
        if (layout.normalTangentMask == kNormalAndTangentMask)
        {
            const Vector4f& tangent = *source.tangent.At(v);
            const Vector3f turned = rotation.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
            // w is carried over unrotated: it holds the sign of the bitangent, not part of the
            // direction.
            const Vector4f written(turned.x, turned.y, turned.z, tangent.w);
            std::memcpy(at, &written, sizeof(written));
            at += sizeof(written);
        }
    }
    return size_t(at - out);
}
} // namespace

// Works in two passes per chunk: the first measures how many particles fit and what they need, the
// second writes them.
void DrawParticleMeshes(const ParticleSystemRenderer& renderer, const Matrix4x4f& view, const Matrix4x4f& simulationSpace,
                        const ParticleSystemParticles& particles, const ParticleRenderBuffers& buffers,
                        const ChannelAssigns& channels)
{
    MeshParticleSource sources[ParticleSystemRenderer::kMaxMeshes];
    const int meshCount = GatherMeshSources(renderer, channels.sourceMap, sources);
    if (meshCount == 0)
        return;
    const MeshParticleLayout layout = BuildMeshLayout(sources, meshCount, channels.sourceMap);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;

    const size_t total = particles.array_size();
    for (size_t first = 0; first < total;)
    {
        uint32_t vertexTotal = 0;
        uint32_t indexTotal = 0;
        size_t end = first;
        for (; end < total; ++end)
        {
            const MeshParticleSource& source = sources[ChooseParticleMesh(particles.randomSeed[end], meshCount)];
            // The first particle is accepted whatever its size, so each chunk makes progress. The
            // index test looks at the total before adding: with 36 indices per mesh, 888 particles
            // give 31968 and one more is taken, closing the chunk at 889 particles and 32004
            // indices.
            if (end > first && (indexTotal > kMaxMeshChunkIndices || vertexTotal + source.vertexCount > kMaxMeshChunkVertices))
                break;
            vertexTotal += source.vertexCount;
            indexTotal += source.indexCount;
        }
        void* vertexMemory = nullptr;
        uint16_t* indexMemory = nullptr;
        if (!vbo->GetChunk(layout.stride, vertexTotal, indexTotal, kPrimitiveTriangles, &vertexMemory, &indexMemory))
            return;
        uint8_t* vertices = static_cast<uint8_t*>(vertexMemory);
        uint32_t written = 0;
        uint32_t indicesWritten = 0;
        for (size_t i = first; i < end; ++i)
        {
            // Must repeat the choice of the measuring pass, or the data would not match the space
            // reserved.
            const MeshParticleSource& source = sources[ChooseParticleMesh(particles.randomSeed[i], meshCount)];
            Vector3f axis = particles.axisOfRotation[i];
            const float axisLength = Magnitude(axis);
            // A particle without a usable axis turns about y.
            axis = axisLength > kEpsilon ? axis / axisLength : Vector3f(0.0f, 1.0f, 0.0f);
            const float half = particles.rotation[i] * 0.5f;
            const float sinHalf = std::sin(half);
            // A quaternion holds half the angle: half a turn about y gives roughly (0, 1, 0, 0).
            const Quaternionf q(axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf, std::cos(half));
            Matrix4x4f rotation;
            rotation.SetTR(particles.position[i], q);
            Matrix4x4f scaled = rotation;
            // The evaluated size is used as it is; the renderer's maximum particle size does not
            // apply to meshes.
            const float size = buffers.sizes[i];
            // Scales the three axis columns and leaves the translation alone, so the mesh grows
            // about its own origin and not away from the simulation origin.
            for (int row = 0; row < 3; ++row)
            {
                scaled.Get(row, 0) *= size;
                scaled.Get(row, 1) *= size;
                scaled.Get(row, 2) *= size;
            }
            const size_t bytes = WriteMeshParticle(source, layout, rotation, scaled, buffers.colors[i], vertices,
                                                   renderer.GetInstanceID());
            if (bytes == 0)
                continue;
            vertices += bytes;
            // Shifts the mesh's indices past the vertices already in the chunk: index 5 of a
            // second 24-vertex mesh becomes 29.
            for (uint32_t k = 0; k < source.indexCount; ++k)
                indexMemory[indicesWritten + k] = uint16_t(source.indices[k] + written);
            written += source.vertexCount;
            indicesWritten += source.indexCount;
        }
        // Passes the counts really written, which are below the reserved ones when particles were
        // skipped.
        vbo->ReleaseChunk(written, indicesWritten);
        device.SetViewMatrix(view);
        // The copies were placed in simulation space, so this matrix carries them into the world
        // before the view is applied.
        device.SetWorldMatrix(simulationSpace);
        vbo->DrawChunk(channels, layout.declaration);
        first = end;
    }
}

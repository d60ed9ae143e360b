/*
 * Turns the particles of the emitter on the same game object into view-space quads and draws them
 * through the dynamic vertex buffer. UpdateRenderer ties visibility to the emitter having
 * particles and marks the bounds stale, and UpdateTransformInfo then rebuilds them. At draw time
 * Render gathers the camera data with ComputeView, sorts if the mode asks for it, and lets
 * WriteQuads fill the buffer. The particle array belongs to the emitter and is shared, so sorting
 * here reorders the emitter's own data. The tile table is built from the sheet settings on awake
 * and read by WriteQuads.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ParticleRenderer)

namespace
{
// A square of edge s reaches s * 0.7071 from its centre to a corner, so this factor covers a quad
// turned to any angle.
constexpr float kHalfSqrt2 = 0.70710677f;
// Sort keys live on the stack while they and their alignment stay below this many bytes.
constexpr size_t kStackSortBytes = 2000;

// Position, normal, colour and first texture coordinate.
StaticVertexFormat s_VertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                  (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));

// Looks up by the abstract emitter's class ID, so concrete emitters are found too. Gives null
// without a game object.
ParticleEmitter* FindEmitter(const GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<ParticleEmitter*>(gameObject->QueryComponentByType(kParticleEmitterClassID))
                                 : nullptr;
}

// The four corners of one quad, in view space.
struct QuadCorners
{
    // Ordered around the outline, as WriteQuads pairs them with texture corners: top-left,
    // top-right, bottom-right, bottom-left for an unturned billboard.
    Vector3f c[4];
};

Vector3f XY(const Vector3f& v)
{
    return Vector3f(v.x, v.y, 0.0f);
}
} // namespace

ParticleRenderer::ParticleRenderer(MemLabelId label) : Renderer(kRendererParticle, label),
                                                       m_UVFrames(kMemParticles)
{
    // Out of the scene until the emitter has particles.
    SetVisible(false);
}

// Restores the same values as the member initialisers. The tile table is left as it is until
// BuildUVFrames runs.
void ParticleRenderer::Reset()
{
    Renderer::Reset();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated test so that a NaN, which fails every comparison, also ends up as 0.
    // The cycles test below does the same.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeAfterLoad(mode);
    // Loading may have changed the tile counts, so the table derived from them is built again.
    BuildUVFrames();
}

// Texture v grows upward while tiles are numbered downward, hence the subtraction from 1. For a 4
// by 2 sheet, tile 0 is at (0, 0.5) and tile 5, column 1 of row 1, is at (0.25, 0), both 0.25 wide
// and 0.5 high.
void ParticleRenderer::BuildUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    // 64-bit, since the product of two large 32-bit tile counts would overflow. A single tile
    // gives a count of 0, and WriteQuads takes an empty table to mean the whole texture.
    const int64_t x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    const int64_t count = x * y == 1 ? 0 : x * y;
    m_UVFrames.clear();
    // A table whose bytes would not fit stays empty: the sheet then draws whole.
    if (uint64_t(count) > SIZE_MAX / sizeof(Rectf))
        return;
    m_UVFrames.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i)
    {
        const float column = float(i % x), row = float(i / x);
        m_UVFrames[size_t(i)] = Rectf(column / float(x), 1.0f - 1.0f / float(y) - row / float(y), 1.0f / float(x), 1.0f / float(y));
    }
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = FindEmitter(GetGameObjectPtr()))
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        SetVisible(hasParticles);
        // Particles move even while the transform stands still, so the bounds have to be marked
        // stale here on every update that finds particles.
        if (hasParticles)
            SetTransformInfoDirty();
    }
    else
        SetPendingUpdate(false);
    Renderer::UpdateRenderer();
}

// The matrix and the bounds have separate dirty flags. Without an emitter the bounds collapse to a
// point at the origin.
void ParticleRenderer::UpdateTransformInfo()
{
    const Transform* transform = GetTransformForBounds();
    if (transform == nullptr)
        return;
    if (m_TransformDirty)
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
    if (!m_BoundsDirty)
        return;

    const ParticleEmitter* emitter = FindEmitter(GetGameObjectPtr());
    if (emitter == nullptr)
    {
        m_WorldAABB = m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const EmitterSharedInfo& info = emitter->GetSharedInfo();
    // A copy, so that growing the box for the tails does not change the emitter's own record.
    EmitterSharedInfo box = info;
    if (m_StretchParticles == kStretchedBehind)
    {
        for (const Particle& particle : emitter->GetParticles())
        {
            const float speedSquared = SqrMagnitude(particle.velocity);
            if (speedSquared > 0.00001f)
            {
                // A factor on the velocity, not a distance. With size 0.5, speed 4, length scale 2
                // and velocity scale 0 it is 0.25, which puts the tail 1 unit behind: twice the
                // size, whatever the speed. The speed test keeps the division away from zero.
                const float length = m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speedSquared);
                box.GrowBox(particle.position - particle.velocity * length);
            }
        }
    }
    const float pad = info.maxParticleSize * kHalfSqrt2;
    const Vector3f padding(pad, pad, pad);
    const Vector3f min = box.aabbMin - padding, max = box.aabbMax + padding;
    const AABB bounds((min + max) * 0.5f, (max - min) * 0.5f);
    // The box is in the space the particles are simulated in, and the other one is derived from
    // it. Only position and rotation take part, matching the matrix without scale in ComputeView.
    if (info.useWorldSpace)
    {
        m_WorldAABB = bounds;
        InverseTransformAABB(bounds, transform->GetPosition(), transform->GetRotation(), m_LocalAABB);
    }
    else
    {
        m_LocalAABB = bounds;
        TransformAABB(bounds, transform->GetPosition(), transform->GetRotation(), m_WorldAABB);
    }
}

LegacyParticleView ParticleRenderer::ComputeView(const Camera& camera, const Matrix4x4f& view, const ParticleEmitter& emitter) const
{
    LegacyParticleView result;
    if (m_StretchParticles == kVertical)
    {
        const Vector3f forward = RotateVectorByQuat(camera.GetGameObject().GetTransform()->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
        const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        // The camera's forward direction flattened to the ground and turned to point right:
        // forward (0, 0, 1) gives (1, 0, 0). Looking straight up or down leaves nothing to
        // normalise, and the zero axis then gives quads without width.
        result.axis1 = length > 0.00001f ? Vector3f(forward.z, 0.0f, -forward.x) / length : Vector3f(0.0f, 0.0f, 0.0f);
        result.axis2 = Vector3f(0.0f, 1.0f, 0.0f);
    }
    result.toView = view;
    result.cameraVelocity = camera.GetVelocity();
    // Particles simulated locally need the emitter's transform in front of the view matrix, and
    // the camera velocity in their own space, because WriteQuads subtracts it from the particle
    // velocity.
    if (!emitter.GetSharedInfo().useWorldSpace)
    {
        const Transform& transform = *emitter.GetGameObject().GetTransform();
        result.toView *= transform.GetLocalToWorldMatrixNoScale();
        result.cameraVelocity = transform.InverseTransformDirection(result.cameraVelocity);
    }
    // In perspective the limit grows with distance, and the slope is negative because view-space z
    // is negative in front of the camera. With a near plane 0.6 wide at 0.3 and a share of 0.25,
    // the slope is -0.5, so at z = -10 the limit is 5, a quarter of the 20 units visible there. An
    // orthographic view has the same width at all depths, so a constant is enough.
    const float width = camera.GetNearPlaneWidth() * m_MaxParticleSize;
    if (camera.GetOrthographic())
        result.limitOffset = width;
    else
        result.limitSlope = -width / camera.GetNear();
    return result;
}

// The caller provides room for four vertices per particle. They are written strictly in sequence,
// so the particle order is the draw order.
void ParticleRenderer::WriteQuads(const ParticleArray& particles, const LegacyParticleView& view, LegacyParticleVertex* out) const
{
    const Matrix4x4f& m = view.toView;
    auto halfSize = [&view](float depth, float size) {
        return 0.5f * std::min(view.limitOffset + view.limitSlope * depth, size);
    };
    // Sorting has been done; a mode the renderer does not know draws billboards.
    int mode = m_StretchParticles;
    // Vertical and horizontal quads share one path below, as they differ only in the axes
    // ComputeView chose.
    if (mode == kSortedBillboard || mode < kBillboard || mode > kVertical)
        mode = kBillboard;
    else if (mode == kVertical)
        mode = kHorizontal;
    // Tiles shown over a whole life, cut to a whole number: 8 tiles at 1.5 cycles give 12.
    const float frameCount = float(int64_t(float(m_UVFrames.size()) * m_UVAnimation.cycles));
    bool rotated = false;

    for (const Particle& particle : particles)
    {
        const Vector3f p = m.MultiplyPoint3(particle.position);
        // One turned particle turns every later one of this draw.
        rotated = rotated || particle.rotation != 0.0f;
        QuadCorners q;
        if (mode == kStretchedAhead || mode == kStretchedBehind)
        {
            const Vector3f u = particle.velocity - view.cameraVelocity * m_CameraVelocityScale;
            const float speedSquared = SqrMagnitude(u);
            // Nearly still particles get 0, so both ends of the streak coincide and the quad has
            // no area.
            const float k = speedSquared > 0.00001f ? m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speedSquared) : 0.0f;
            if (mode == kStretchedAhead)
            {
                const Vector3f t = m.MultiplyPoint3(particle.position + u * k);
                const float hw = halfSize(t.z, particle.size);
                Vector3f d(t.x - p.x, t.y - p.y, 0.0f);
                // A streak pointing along the view axis has no direction on screen; any unit
                // direction keeps the division below defined.
                if (SqrMagnitude(d) < 0.00001f)
                    d = Vector3f(1.0f, 0.0f, 0.0f);
                // Along the streak with the length of half the width; swapping x and y with one
                // sign changed turns it a quarter. For d = (3, 4) and hw = 0.5, e is (0.3, 0.4)
                // and the side offset (-0.4, 0.3).
                const Vector3f e = d * (hw / Magnitude(d));
                q = {{Vector3f(p.x - e.y, p.y + e.x, p.z), Vector3f(t.x - e.y, t.y + e.x, t.z), Vector3f(t.x + e.y, t.y - e.x, t.z),
                      Vector3f(p.x + e.y, p.y - e.x, p.z)}};
            }
            else
            {
                const Vector3f t = m.MultiplyPoint3(particle.position - u * k);
                const float hw = halfSize(t.z, particle.size);
                // The camera sits at the origin of view space, so p is also the line of sight. The
                // cross product is at right angles to it and to the streak, which makes the ribbon
                // face the viewer. It vanishes when the two are parallel, and the quad then
                // collapses.
                Vector3f w = XY(Cross(p, p - t));
                const float length = Magnitude(w);
                w = length > 0.0f ? w * (hw / length) : Vector3f(0.0f, 0.0f, 0.0f);
                q = {{p + w, t + w, t - w, p - w}};
            }
        }
        else if (mode == kBillboard)
        {
            const float hw = halfSize(p.z, particle.size);
            // Positive angles turn clockwise on screen. An angle of 0 gives the same corners
            // through either branch, so here the flag only saves the trigonometry.
            const float c = rotated ? std::cos(particle.rotation) : 1.0f;
            const float s = rotated ? std::sin(particle.rotation) : 0.0f;
            const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {hw, hw, -hw, -hw};
            for (int i = 0; i < 4; ++i)
                q.c[i] = Vector3f(p.x + dx[i] * c + dy[i] * s, p.y - dx[i] * s + dy[i] * c, p.z);
        }
        else
        {
            const Vector3f& a1 = view.axis1;
            const Vector3f& a2 = view.axis2;
            const Vector3f& at = particle.position;
            if (rotated)
            {
                // Corners on the turned axes at hw from the centre: a square of diagonal 2 hw.
                const float hw = halfSize(p.z, particle.size);
                const float c = std::cos(particle.rotation), s = std::sin(particle.rotation);
                q = {{m.MultiplyPoint3(at + (a1 * c + a2 * s) * hw), m.MultiplyPoint3(at + (a2 * c - a1 * s) * hw),
                      m.MultiplyPoint3(at - (a1 * c + a2 * s) * hw), m.MultiplyPoint3(at + (a1 * s - a2 * c) * hw)}};
            }
            else
            {
                // The limit is taken at the depth of a corner reaching away from the camera, half
                // a diagonal behind the centre, which allows slightly larger quads in perspective.
                const float hw = halfSize(p.z - particle.size * kHalfSqrt2, particle.size);
                q = {{m.MultiplyPoint3(at - a1 * hw + a2 * hw), m.MultiplyPoint3(at + a1 * hw + a2 * hw),
                      m.MultiplyPoint3(at + a1 * hw - a2 * hw), m.MultiplyPoint3(at - a1 * hw - a2 * hw)}};
            }
        }

        Rectf uv(0.0f, 0.0f, 1.0f, 1.0f);
        if (!m_UVFrames.empty())
        {
            // Runs from 1 at birth to 0 at death; the clamp covers energy outside the start range.
            const float life = std::clamp(particle.energy / particle.startEnergy, 0.0f, 1.0f);
            // The remainder restarts the sheet for further cycles and keeps the index in range.
            // With 8 tiles and 2 cycles, a life of 0.25 gives 16 * 0.75 = 12, so tile 4.
            uv = m_UVFrames[size_t(int64_t(frameCount * (1.0f - life)) % int64_t(m_UVFrames.size()))];
        }
        const Vector2f uvs[4] = {Vector2f(uv.x, uv.y + uv.height), Vector2f(uv.x + uv.width, uv.y + uv.height),
                                 Vector2f(uv.x + uv.width, uv.y), Vector2f(uv.x, uv.y)};
        for (int i = 0; i < 4; ++i)
            *out++ = LegacyParticleVertex{q.c[i], Vector3f(0.0f, 0.0f, 1.0f), particle.color, uvs[i]};
    }
}

// Sorts by swapping neighbours and stepping back after a swap. That is quick for an almost sorted
// array and quadratic at worst; since the array is sorted in place, a later draw can start from
// the order left here.
void ParticleRenderer::SortByDepth(const Matrix4x4f& toView, ParticleArray& particles)
{
    const size_t count = particles.size();
    if (count < 2)
        return;
    float stackKeys[kStackSortBytes / sizeof(float)];
    dynamic_array<float> heapKeys(kMemTempAlloc);
    float* keys = stackKeys;
    // 496 keys take 1999 bytes with the alignment and stay on the stack; 497 go to the heap.
    if (count * sizeof(float) + 15 >= kStackSortBytes)
    {
        heapKeys.resize(count);
        keys = heapKeys.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& at = particles[i].position;
        // The translation would add the same amount to every key and cannot change the order, so
        // it is left out.
        keys[i] = toView.Get(2, 0) * at.x + toView.Get(2, 1) * at.y + toView.Get(2, 2) * at.z;
    }
    // Farthest first; equal depths are never swapped, so they keep their order.
    for (size_t i = 0; i + 1 < count;)
    {
        if (keys[i] > keys[i + 1])
        {
            std::swap(keys[i], keys[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            // The moved particle may also belong before its new neighbour, so the previous pair is
            // checked again. Keys -1, -3, -2 become -3, -1, -2, then -3, -2, -1.
            i = i == 0 ? 1 : i - 1;
        }
        else
            ++i;
    }
}

// The early exits come before the view matrix is touched, so a false result leaves it unchanged.
bool ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = FindEmitter(GetGameObjectPtr());
    if (emitter == nullptr || emitter->GetParticles().empty())
        return false;
    RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // Kept as a copy, because the device's matrix is replaced for the draw and put back
    // afterwards.
    const Matrix4x4f viewMatrix = device.GetViewMatrix();
    const LegacyParticleView view = ComputeView(*camera, viewMatrix, *emitter);
    ParticleArray& particles = emitter->GetParticles();
    // Has to happen before the quads are written, since WriteQuads follows the array order.
    if (m_StretchParticles == kSortedBillboard)
        SortByDepth(view.toView, particles);

    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(4 * particles.size());
    void* vertices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(sizeof(LegacyParticleVertex), vertexCount, 0, kPrimitiveQuads, &vertices, nullptr))
        return false;
    WriteQuads(particles, view, static_cast<LegacyParticleVertex*>(vertices));
    // The chunk is handed back with the vertex count actually written before DrawChunk draws it.
    vbo->ReleaseChunk(vertexCount, 0);

    // The vertices are in view space already.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    ApplyCustomProperties();
    VertexFormat* format = s_VertexFormat.Get();
    vbo->DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.sourceMap) : nullptr);
    // Later draws on this device would otherwise run with the identity as their view.
    device.SetViewMatrix(viewMatrix);
    return true;
}

void ParticleRenderer::RegisterClass()
{
    // The base class needs its record before this class names it as parent; the test avoids
    // registering it twice.
    if (Object::GetClassRecord(kRendererClassID) == nullptr)
        Renderer::RegisterClass();
    Object::RegisterClass(kParticleRendererClassID, kRendererClassID, "ParticleRenderer", sizeof(ParticleRenderer),
                          &Object::ProduceHelper<ParticleRenderer>, false);
}

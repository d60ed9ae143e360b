#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class Camera;
class ParticleEmitter;

// The texture-sheet animation of a legacy particle renderer.
struct UVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    // Passes through the sheet per particle life.
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enum : uint32_t
        {
            kHideInEditorMetaFlag = 0x800
        };
        transfer.Transfer(xTile, "x Tile", kHideInEditorMetaFlag);
        transfer.Transfer(yTile, "y Tile", kHideInEditorMetaFlag);
        transfer.Transfer(cycles, "cycles", kHideInEditorMetaFlag);
    }
};

// A vertex of a legacy particle quad, in view space: position, normal, colour, first texture
// coordinate.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are packed");

// What one draw of the particles needs of the camera: particle space to view space, the camera's
// velocity in particle space, the axes of flat quads, and the size limit L + H * depth.
struct LegacyParticleView
{
    Matrix4x4f toView;
    Vector3f cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f axis1 = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f axis2 = Vector3f(0.0f, 0.0f, 1.0f);
    float limitOffset = 0.0f;
    float limitSlope = 0.0f;
};

// Draws the particles of the legacy emitter on its game object as camera-facing, stretched,
// sorted, horizontal or vertical quads with an optional texture sheet, and keeps its presence in
// the scene and its bounds in step with the particles: it is in the scene only while the emitter
// has particles. Geometry goes into the device's dynamic vertex buffer at draw time, in view
// space. Main thread only.
class ParticleRenderer : public Renderer
{
public:
    enum RenderMode : int32_t
    {
        kBillboard = 0,
        kStretchedAhead = 1,
        kSortedBillboard = 2,
        kStretchedBehind = 3,
        kHorizontal = 4,
        kVertical = 5
    };

    explicit ParticleRenderer(MemLabelId label);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A size limit of 0 or less (or not a number) becomes 0, tile counts below 2 become 1, and
    // cycles that are not above 0 become 0.
    void CheckConsistency() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kParticleRendererClassID; }
    ZOLVA_TRANSFER_SLOTS

    // Bounds of the emitter's particles, padded by the largest particle.
    void UpdateTransformInfo() override;
    // In the scene while the emitter has particles; without an emitter it only leaves the queue.
    void UpdateRenderer() override;
    // Draws every particle with the current pass; false without particles or a camera, or when the
    // dynamic buffer refuses the quads.
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The sheet's tiles from the top-left, left to right then downward; none for a single tile.
    void BuildUVFrames();
    const dynamic_array<Rectf>& GetUVFrames() const { return m_UVFrames; }

    // What a draw from camera with view matrix view needs, for particles simulated by emitter.
    LegacyParticleView ComputeView(const Camera& camera, const Matrix4x4f& view, const ParticleEmitter& emitter) const;
    // Four vertices per particle into out, in array order.
    void WriteQuads(const ParticleArray& particles, const LegacyParticleView& view, LegacyParticleVertex* out) const;
    // Sorts particles in place by view depth (M's third row without translation), smallest first;
    // equal depths keep their order.
    static void SortByDepth(const Matrix4x4f& toView, ParticleArray& particles);

    static const char* GetTypeString() { return "ParticleRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

    float m_CameraVelocityScale = 0.0f;
    int32_t m_StretchParticles = kBillboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    // Largest particle on screen as a share of the view's width at its depth.
    float m_MaxParticleSize = 0.25f;
    UVAnimation m_UVAnimation;

private:
    dynamic_array<Rectf> m_UVFrames;
};

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kHideInEditorMetaFlag = 0x800
    };
    transfer.SetVersion(2);
    Renderer::Transfer(transfer);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kHideInEditorMetaFlag);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kHideInEditorMetaFlag);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Version 1 stored only the column count.
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    else
        transfer.Transfer(m_UVAnimation, "UV Animation");
}

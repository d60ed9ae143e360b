#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class ParticleSystem;
class ParticleSystemParticles;
struct MessageArgument;
struct ParticleRenderBuffers;

enum ParticleRenderMode : int32_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

enum ParticleSortMode : int32_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3
};

// The renderer component that draws the ParticleSystem on its game object together with every
// descendant system that has no renderer of its own (a descendant with one is drawn by it, with its
// own renderer-less descendants). Each draw waits for the frame's particle jobs, evaluates colour
// and size into render buffers, sorts when asked and writes camera-facing quads or mesh copies into
// the device's dynamic vertex buffer. It stays out of the scene until it finds a ParticleSystem on
// its game object. Up to four meshes are cached for the mesh mode, linked as their user so that a
// deleted mesh is forgotten. Main thread only.
class ParticleSystemRenderer : public Renderer, public IBatchRenderer
{
public:
    enum
    {
        kMaxMeshes = 4
    };
    // Quads in one chunk of the dynamic buffer: 4 vertices and 6 indices each stay below 32000
    // indices.
    enum
    {
        kMaxParticlesPerChunk = 5333
    };

    explicit ParticleSystemRenderer(MemLabelId label);
    ~ParticleSystemRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A maximum particle size of 0 or less (or not a number) becomes 0; the normal direction is
    // clamped to [0, 1].
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kParticleSystemRendererClassID; }
    ZOLVA_TRANSFER_SLOTS

    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateLocalAABB() override;
    // Culling bounds: the stored local box moved by the bounds transform's position and rotation,
    // without its scale (particles are not scaled by it).
    void UpdateTransformInfo() override;
    // Joins the scene once a ParticleSystem is on the game object; without one it only leaves the
    // update queue.
    void UpdateRenderer() override;

    // Draws every particle of the system and its renderer-less descendants with the current pass;
    // false without a ParticleSystem or without particles.
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_RenderMode != kParticleRenderMesh; }
    // Draws batched particle renderers in groups sharing one dynamic-buffer chunk of at most
    // kMaxParticlesPerChunk particles; other renderers in the batch are passed over.
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    float GetSortingBias() const override { return m_SortingFudge; }
    // Particle renderers have no mesh of their own.
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;

    // Stores the bounds of everything this renderer draws, in its transform's space, and queues it
    // for the next renderer update.
    void SetLocalAABB(const AABB& bounds);
    const AABB& GetStoredLocalAABB() const { return m_StoredLocalAABB; }

    // Rebuilds the cached meshes from the four references: usable meshes (one sub-mesh of
    // triangles or a strip) packed to the front in slot order, strips turned into triangle lists.
    void UpdateCachedMeshes();
    // Clears every cached slot holding mesh; later slots keep their place.
    void ForgetMesh(const Mesh* mesh);
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }
    const dynamic_array<uint16_t>& GetCachedMeshIndices(int slot) const { return m_CachedIndices[slot]; }

    // Particles of system and of each renderer-less descendant (first: system itself is counted
    // even when it has a renderer).
    static void CountParticlesRecursive(size_t& count, const ParticleSystem& system, bool first);
    // Merges (or with first, sets) the particle bounds of system and its renderer-less descendants
    // into bounds, in the space of this renderer's bounds transform for world-space systems.
    void CombineBoundsRecursive(const ParticleSystem& system, MinMaxAABB& bounds, bool first) const;
    // Switches the axis-of-rotation arrays on for system and its renderer-less descendants.
    static void SetUsesAxisOfRotationRecursive(ParticleSystem& system, bool first);
    // Orders particles for drawing by mode (1 depth along M's view axis, 2 oldest in front, 3
    // youngest in front; others leave the order), moving each particle (and its render-buffer
    // entries when buffers is given) at most once per permutation cycle.
    static void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& particles, int sortMode,
                              ParticleRenderBuffers* buffers);

    // The renderer on system's game object, or null.
    static ParticleSystemRenderer* FindOnGameObject(const ParticleSystem& system);

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float value) { m_NormalDirection = value; }
    void SetSortingFudge(float value) { m_SortingFudge = value; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Meshes[slot]; }
    void SetMesh(int slot, PPtr<Mesh> mesh) { m_Meshes[slot] = mesh; }

    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_RenderMode, "m_RenderMode");
        transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(m_LengthScale, "m_LengthScale");
        transfer.Transfer(m_SortingFudge, "m_SortingFudge");
        transfer.Transfer(m_NormalDirection, "m_NormalDirection");
        transfer.Transfer(m_SortMode, "m_SortMode");
        transfer.Transfer(m_Meshes[0], "m_Mesh");
        transfer.Transfer(m_Meshes[1], "m_Mesh1");
        transfer.Transfer(m_Meshes[2], "m_Mesh2");
        transfer.Transfer(m_Meshes[3], "m_Mesh3");
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    // Draws the particles of system (and its renderer-less descendants when total exceeds its own
    // count): into output when given (a shared chunk, 4 vertices per particle), else in chunks of
    // its own.
    void RenderInternal(ParticleSystem& system, const ChannelAssigns& channels, uint8_t* output, size_t total);
    static void RenderBatch(ParticleSystemRenderer* const* renderers, size_t count, size_t particleTotal,
                            const ChannelAssigns& channels);
    static void OnMeshDeleted(Object* receiver, int messageID, MessageArgument& argument);

    int32_t m_RenderMode;
    int32_t m_SortMode;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    Mesh* m_CachedMeshes[kMaxMeshes] = {};
    MeshUserNode m_MeshUsers[kMaxMeshes];
    dynamic_array<uint16_t> m_CachedIndices[kMaxMeshes];
    PPtr<Mesh> m_Meshes[kMaxMeshes];
    AABB m_StoredLocalAABB;
};

/*
 * Draws the particles of the system on the same game object, together with those of descendant
 * systems that have no renderer of their own. Render and RenderDynamicBatch sync the particle
 * jobs, count what the walk reaches and hand over to RenderInternal, which merges several systems
 * into one temporary world-space store, or uses a lone system's store directly, then sorts and
 * emits quads or meshes. A batch instead has its renderers write their quads one after another
 * into a shared vertex chunk. The walks for counting, merging, bounds and rotation axes share one
 * visiting rule, so the counted total fits the merged buffers. Meshes are cached on load and
 * dropped when a mesh reports its deletion.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IParticleSystem.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ParticleSystemRenderer)

namespace
{
const AABB kZeroBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// Both drawing entry points call this before they count or read particles. Without a particle
// module there is nothing to sync.
void SyncParticleJobs()
{
    if (IParticleSystem* module = GetIParticleSystem())
        module->SyncJobs();
}

// Null for a null game object as well as for one without a particle system, so callers test only
// the result. The cast relies on the class ID used in the query.
ParticleSystem* FindSystem(const GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->QueryComponentByType(kParticleSystemClassID))
                                 : nullptr;
}

Transform* SystemTransform(const ParticleSystem& system)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// Calls visit(child system) for every child of system's transform that carries a ParticleSystem.
template<class Visit>
void ForEachChildSystem(const ParticleSystem& system, Visit visit)
{
    // Only direct children are looked at; deeper levels come from visit recursing. A child without
    // a ParticleSystem therefore ends the chain, and systems below it are not reached.
    const Transform* transform = SystemTransform(system);
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (ParticleSystem* child = FindSystem(transform->GetChild(i).GetGameObjectPtr()))
            visit(*child);
    }
}

// Whether a renderer walking down to system draws it: the first system always, descendants only
// while they have no renderer of their own.
bool DrawnByWalk(const ParticleSystem& system, bool first)
{
    // A system refused here also hides its descendants from this walk, because the callers return
    // before visiting its children. first must be true only for the system the walk starts from,
    // which does have a renderer.
    return first || ParticleSystemRenderer::FindOnGameObject(system) == nullptr;
}

// Copies system's particles and those of its renderer-less descendants into merged from offset on,
// in world space, filling the same ranges of buffers with each system's own appearance.
void CombineParticlesRecursive(size_t& offset, ParticleSystemParticles& merged, ParticleRenderBuffers& buffers,
                               ParticleSystem& system, bool first, bool withAxis)
{
    // Must skip the same systems as CountParticlesRecursive, since merged and buffers were sized
    // from its count and nothing here checks the range.
    if (!DrawnByWalk(system, first))
        return;
    const ParticleSystemParticles& source = system.GetParticles();
    const size_t count = source.array_size();
    // The accumulators are left out: they serve sub-emission, not drawing.
    merged.array_merge_preallocated(source, offset, withAxis, false);
    const Transform* transform = SystemTransform(system);
    // A system that moves with its transform stores its particles in its own space; the others are
    // in world space already and are copied unchanged. The matrix leaves scale out, as the
    // unmerged path in RenderInternal does.
    if (system.GetSettings().moveWithTransform && transform != nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        for (size_t i = offset; i < offset + count; ++i)
        {
            // Positions take the translation too, while velocities and axes are directions and
            // must not be shifted by it.
            merged.position[i] = localToWorld.MultiplyPoint3(merged.position[i]);
            merged.velocity[i] = localToWorld.MultiplyVector3(merged.velocity[i]);
            merged.animatedVelocity[i] = localToWorld.MultiplyVector3(merged.animatedVelocity[i]);
            if (withAxis)
                merged.axisOfRotation[i] = localToWorld.MultiplyVector3(merged.axisOfRotation[i]);
        }
    }
    // Runs per system, before offset moves on, because each range takes its appearance from its
    // own system. offset is shared by the whole recursion: a root with 3 particles fills [0, 3),
    // and a child with 2 then fills [3, 5).
    system.UpdateRenderBuffers(merged, buffers, offset, offset + count);
    offset += count;
    ForEachChildSystem(system, [&](ParticleSystem& child) { CombineParticlesRecursive(offset, merged, buffers, child, false, withAxis); });
}

Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label)
    : Renderer(kRendererParticleSystem, label),
      m_RenderMode(kParticleRenderBillboard),
      m_SortMode(kParticleSortNone),
      m_MaxParticleSize(0.5f),
      m_CameraVelocityScale(0.0f),
      m_VelocityScale(0.0f),
      m_LengthScale(2.0f),
      m_SortingFudge(0.0f),
      m_NormalDirection(1.0f),
      m_MeshUsers{MeshUserNode(this), MeshUserNode(this), MeshUserNode(this), MeshUserNode(this)},
      m_StoredLocalAABB(kZeroBounds)
{
    // Stays hidden until UpdateRenderer finds a particle system on the game object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    // The nodes are members of this renderer, so they must leave the meshes' user lists before its
    // memory goes away.
    for (MeshUserNode& node : m_MeshUsers)
        node.Unlink();
    Renderer::CleanupBeforeDestroy();
}

void ParticleSystemRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeAfterLoad(mode);
    // Loading may have changed the mesh references, so the cached pointers, index lists and user
    // links are rebuilt from them.
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every ordered comparison, becomes 0
    // along with the negative values.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    m_NormalDirection = std::clamp(m_NormalDirection, 0.0f, 1.0f);
}

void ParticleSystemRenderer::SetDefaults()
{
    Renderer::SetDefaults();
    // These values repeat those of the constructor; change both together.
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kParticleSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_StoredLocalAABB = kZeroBounds;
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    if (ParticleSystem* system = FindSystem(GetGameObjectPtr()))
        system->OnBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    if (ParticleSystem* system = FindSystem(GetGameObjectPtr()))
        system->OnBecameInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    // The box comes from SetLocalAABB and is not computed here. Keeping it apart from m_LocalAABB
    // lets a new box wait for the next update.
    m_LocalAABB = m_StoredLocalAABB;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    // Replaces the world box left by the base class, so it has to come after the base call. Only
    // position and rotation are applied, in keeping with the matrices without scale used for
    // drawing.
    if (const Transform* transform = GetTransformForBounds())
        TransformAABB(m_LocalAABB, transform->GetPosition(), transform->GetRotation(), m_WorldAABB);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    // Visibility is switched on only when there is a system to draw. Without one the pending
    // update is dropped instead.
    if (FindSystem(GetGameObjectPtr()) != nullptr)
    {
        SetVisible(true);
        SetTransformInfoDirty();
    }
    else
        SetPendingUpdate(false);
    Renderer::UpdateRenderer();
}

bool ParticleSystemRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    // The result is reset even though the answer is no, so the caller is not left with values from
    // an earlier query.
    info = RendererMeshInfo();
    return false;
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& bounds)
{
    m_StoredLocalAABB = bounds;
    SetPendingUpdate(true);
}

// Mesh caching.

void ParticleSystemRenderer::UpdateCachedMeshes()
{
    // Usable meshes are packed to the front: slots holding A, null, B give cached entries A, B.
    // next never exceeds slot, so clearing entry slot at the top of each pass cannot wipe an entry
    // already filled, and the node at next has been unlinked before it is linked again.
    int next = 0;
    for (int slot = 0; slot < kMaxMeshes; ++slot)
    {
        m_CachedMeshes[slot] = nullptr;
        m_MeshUsers[slot].Unlink();
        Mesh* mesh = m_Meshes[slot];
        if (mesh == nullptr)
            continue;
        dynamic_array<uint16_t>& indices = m_CachedIndices[next];
        // Only a mesh with exactly one submesh is taken, since just submesh 0 is read below. next
        // stays put, so the following usable mesh gets this place.
        if (mesh->GetSubMeshCount() != 1)
        {
            m_CachedIndices[slot].clear();
            continue;
        }
        m_CachedMeshes[next] = mesh;
        const SubMesh& subMesh = mesh->GetSubMeshRecord(0);
        const uint16_t* source = mesh->GetSubMeshIndexData(0);
        // Missing index data counts as zero indices, which leaves an empty list instead of reading
        // through null.
        const uint32_t count = source != nullptr ? subMesh.indexCount : 0;
        if (subMesh.topology == kPrimitiveTriangles)
            indices.assign(source, source + count);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // Strips are expanded to plain triangles, three indices each, so the cached lists have
            // one layout. The list must have its full size before Destripify writes into it.
            indices.resize(size_t(CountTrianglesInStrip(source, count)) * 3);
            Destripify(source, count, indices.data());
        }
        else
            indices.clear();
        // One node per mesh, however many slots hold it.
        bool linked = false;
        for (int earlier = 0; earlier < next; ++earlier)
            linked = linked || m_CachedMeshes[earlier] == mesh;
        if (!linked)
            mesh->AddObjectUser(m_MeshUsers[next]);
        ++next;
    }
}

void ParticleSystemRenderer::ForgetMesh(const Mesh* mesh)
{
    // Goes through all slots because the same mesh can be cached several times, although only its
    // first entry has a linked node. The entry is emptied in place and later ones do not move up,
    // so readers of the cache have to expect gaps.
    for (int slot = 0; slot < kMaxMeshes; ++slot)
    {
        if (m_CachedMeshes[slot] != mesh)
            continue;
        m_CachedMeshes[slot] = nullptr;
        m_MeshUsers[slot].Unlink();
    }
}

void ParticleSystemRenderer::OnMeshDeleted(Object* receiver, int, MessageArgument& argument)
{
    // The message carries the dying mesh as its pointer argument; it is only compared with the
    // cached pointers, never read through.
    static_cast<ParticleSystemRenderer*>(receiver)->ForgetMesh(static_cast<const Mesh*>(argument.pointerValue));
}

// Walking the systems a renderer draws.

ParticleSystemRenderer* ParticleSystemRenderer::FindOnGameObject(const ParticleSystem& system)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr
               ? static_cast<ParticleSystemRenderer*>(gameObject->QueryComponentByType(kParticleSystemRendererClassID))
               : nullptr;
}

void ParticleSystemRenderer::CountParticlesRecursive(size_t& count, const ParticleSystem& system, bool first)
{
    if (!DrawnByWalk(system, first))
        return;
    // Adds to count rather than setting it, so the caller starts from 0.
    count += system.GetParticleCount();
    ForEachChildSystem(system, [&](const ParticleSystem& child) { CountParticlesRecursive(count, child, false); });
}

void ParticleSystemRenderer::CombineBoundsRecursive(const ParticleSystem& system, MinMaxAABB& bounds, bool first) const
{
    if (!DrawnByWalk(system, first))
        return;
    const MinMaxAABB& box = system.GetState().minMaxAABB;
    // Turns corners into centre and half size: from -1 to 3 on an axis gives centre 1 and extent
    // 2.
    AABB contribution((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    const Transform* boundsTransform = GetTransformForBounds();
    // Boxes of systems simulating in world space are brought into the frame of this renderer's
    // bounds transform, undoing the position and rotation that UpdateTransformInfo applies later.
    if (!system.GetSettings().moveWithTransform && boundsTransform != nullptr)
    {
        AABB local;
        InverseTransformAABB(contribution, boundsTransform->GetPosition(), boundsTransform->GetRotation(), local);
        contribution = local;
    }
    // The starting system overwrites whatever bounds held, so the caller need not initialise it;
    // descendants only enlarge it.
    if (first)
        bounds = MinMaxAABB(contribution.GetMin(), contribution.GetMax());
    else
    {
        bounds.m_Min = Min(bounds.m_Min, contribution.GetMin());
        bounds.m_Max = Max(bounds.m_Max, contribution.GetMax());
    }
    ForEachChildSystem(system, [&](const ParticleSystem& child) { CombineBoundsRecursive(child, bounds, false); });
}

void ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(ParticleSystem& system, bool first)
{
    if (!DrawnByWalk(system, first))
        return;
    // The staging store is switched on along with the main one, so that both have the same arrays
    // in use.
    for (ParticleSystemParticles* store : {&system.GetParticles(), &system.GetStagingParticles()})
    {
        if (!store->usesAxisOfRotation)
            store->SetUsesAxisOfRotation();
    }
    ForEachChildSystem(system, [](ParticleSystem& child) { SetUsesAxisOfRotationRecursive(child, false); });
}

// Drawing.

bool ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    SyncParticleJobs();
    ParticleSystem* system = FindSystem(GetGameObjectPtr());
    if (system == nullptr)
        return false;
    size_t total = 0;
    CountParticlesRecursive(total, *system, true);
    // With nothing to draw, it leaves before custom properties are applied.
    if (total == 0)
        return false;
    ApplyCustomProperties();
    RenderInternal(*system, channels, nullptr, total);
    return true;
}

void ParticleSystemRenderer::RenderInternal(ParticleSystem& system, const ChannelAssigns& channels, uint8_t* output,
                                            size_t total)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    const bool meshMode = m_RenderMode == kParticleRenderMesh;

    // Descendants contribute: their particles are copied into views of one temporary block.
    const bool merged = total > system.GetParticleCount();
    ParticleSystemParticles mergedStore;
    dynamic_array<uint8_t> block(kMemTempAlloc);
    if (merged)
    {
        // Has to precede array_assign_external, which makes views only for arrays in use at that
        // moment.
        if (meshMode)
            mergedStore.SetUsesAxisOfRotation();
        // Sized for the largest possible particle, so it suffices whichever optional arrays are
        // on.
        block.resize(total * ParticleSystemParticles::GetMaxParticleSizeInBytes());
        mergedStore.array_assign_external(block.data(), total);
    }
    // Has to precede the merge, which copies each source's axis array in mesh mode, and the mesh
    // drawing of a lone system.
    if (meshMode)
        SetUsesAxisOfRotationRecursive(system, true);

    Matrix4x4f simulationSpace;
    simulationSpace.SetIdentity();
    const Transform* transform = SystemTransform(system);
    // A lone system keeps its particles in its own space, so this matrix carries them to world
    // space at draw time. Merged particles are in world space already and need the identity, or
    // they would be transformed twice.
    if (!merged && system.GetSettings().moveWithTransform && transform != nullptr)
        simulationSpace = transform->GetLocalToWorldMatrixNoScale();

    ParticleRenderBuffers buffers;
    buffers.colors.set_memory_label(kMemTempAlloc);
    buffers.sizes.set_memory_label(kMemTempAlloc);
    buffers.colors.resize(total);
    buffers.sizes.resize(total);
    buffers.count = total;

    ParticleSystemParticles* source = &system.GetParticles();
    if (merged)
    {
        size_t offset = 0;
        CombineParticlesRecursive(offset, mergedStore, buffers, system, true, meshMode);
        // Appearance was filled system by system during the merge, so the buffers are passed to
        // the sort to stay matched with their particles.
        if (m_SortMode != kParticleSortNone)
            SortParticles(view, mergedStore, m_SortMode, &buffers);
        source = &mergedStore;
    }
    else
    {
        // The opposite order to the merged case: sorting comes first and the buffers are filled
        // from the sorted particles, so none are passed. The view matrix is combined with the
        // simulation space because these positions may be local.
        if (m_SortMode != kParticleSortNone)
        {
            Matrix4x4f viewOfSimulation = view;
            viewOfSimulation *= simulationSpace;
            SortParticles(viewOfSimulation, *source, m_SortMode, nullptr);
        }
        system.UpdateRenderBuffers(*source, buffers, 0, source->array_size());
    }

    if (meshMode)
    {
        DrawParticleMeshes(*this, view, simulationSpace, *source, buffers, channels);
        return;
    }
    int tilesX = 1;
    int tilesY = 1;
    system.GetTextureSheetTiles(tilesX, tilesY);
    ParticleRenderParams params;
    // Comes after the buffers are filled, because whether sheetIndex is empty is one of the
    // inputs.
    PrepareParticleRenderParams(params, *this, CurrentCamera(), view, tilesX, tilesY, !buffers.sheetIndex.empty());
    Matrix4x4f positionMatrix = view;
    positionMatrix *= simulationSpace;
    // With output, the vertices go to the caller's chunk, which must have room for four per
    // particle, and the caller draws them. Without it the quads are drawn right here.
    if (output != nullptr)
        GenerateParticleQuads(m_RenderMode, params, positionMatrix, *source, buffers, 0, source->array_size(),
                              reinterpret_cast<ParticleQuadVertex*>(output));
    else
        DrawParticleQuads(m_RenderMode, params, positionMatrix, *source, buffers, channels);
}

void ParticleSystemRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    SyncParticleJobs();
    dynamic_array<ParticleSystemRenderer*> group(kMemTempAlloc);
    size_t groupTotal = 0;
    for (uint32_t i = 0; i < batch.instanceCount;)
    {
        auto* renderer = dynamic_cast<ParticleSystemRenderer*>(batch.instances[i].renderer);
        const ParticleSystem* system = renderer != nullptr ? FindSystem(renderer->GetGameObjectPtr()) : nullptr;
        // Instances without a system are dropped here; RenderBatch relies on that and dereferences
        // the system untested.
        if (system == nullptr)
        {
            ++i;
            continue;
        }
        size_t count = 0;
        CountParticlesRecursive(count, *system, true);
        // Groups are filled greedily in batch order. If the limit were 100, counts of 60, 30 and
        // 20 would give one group of 90; the 20 would overflow it, so the group is drawn and the
        // 20 starts the next one.
        if (groupTotal + count <= kMaxParticlesPerChunk)
        {
            group.push_back(renderer);
            groupTotal += count;
            ++i;
            continue;
        }
        if (!group.empty())
        {
            // This renderer is considered again, first of the next group.
            RenderBatch(group.data(), group.size(), groupTotal, channels);
            group.clear();
            groupTotal = 0;
            continue;
        }
        // Reached only with an empty group, so this renderer alone exceeds the limit. RenderBatch
        // then takes no shared chunk and lets it draw its own quads.
        RenderBatch(&renderer, 1, count, channels);
        ++i;
    }
    RenderBatch(group.data(), group.size(), groupTotal, channels);
}

void ParticleSystemRenderer::RenderBatch(ParticleSystemRenderer* const* renderers, size_t count, size_t particleTotal,
                                         const ChannelAssigns& channels)
{
    if (count == 0)
        return;
    renderers[0]->ApplyCustomProperties();
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    DynamicVBO* vbo = device.GetDynamicVBO();
    uint8_t* chunk = nullptr;
    // particleTotal has to be the sum of the renderers' counts, since the chunk is sized, released
    // and drawn with it.
    if (particleTotal <= kMaxParticlesPerChunk)
    {
        void* vertices = nullptr;
        if (vbo == nullptr ||
            !vbo->GetChunk(sizeof(ParticleQuadVertex), uint32_t(4 * particleTotal), 0, kPrimitiveQuads, &vertices, nullptr))
            return;
        chunk = static_cast<uint8_t*>(vertices);
    }
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem* system = FindSystem(renderers[i]->GetGameObjectPtr());
        size_t particles = 0;
        CountParticlesRecursive(particles, *system, true);
        if (particles == 0)
            continue;
        // Four vertices per particle: after 10 particles, the next renderer starts at vertex 40.
        renderers[i]->RenderInternal(*system, channels, chunk != nullptr ? chunk + written * 4 * sizeof(ParticleQuadVertex) : nullptr,
                                     particles);
        written += particles;
    }
    if (chunk == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    vbo->ReleaseChunk(uint32_t(4 * particleTotal), 0);
    // The quads were generated with the view matrix already applied, so they are drawn under an
    // identity view; the real one is put back afterwards for later draws.
    device.SetViewMatrix(identity);
    vbo->DrawChunk(channels, GetParticleQuadDeclaration(channels));
    // A single renderer saved no draw call and is not counted as a batch. Each quad counts as two
    // triangles and four vertices.
    if (count >= 2)
        device.AddDynamicBatchStats(int(2 * particleTotal), int(4 * particleTotal), int(count));
    device.SetViewMatrix(view);
}

// Class set-up.

void ParticleSystemRenderer::RegisterClass()
{
    // The base may not be registered yet: this module's classes can be registered without the
    // mesh module's.
    Renderer::RegisterClass();
    Object::RegisterClass(kParticleSystemRendererClassID, kRendererClassID, "ParticleSystemRenderer",
                          sizeof(ParticleSystemRenderer), &Object::ProduceHelper<ParticleSystemRenderer>, false);
}

void ParticleSystemRenderer::InitializeClass()
{
    // Deletion messages reach a renderer through the nodes that UpdateCachedMeshes links to its
    // meshes.
    RegisterMessageCallback(kParticleSystemRendererClassID, kDidModifyMeshDelete, &ParticleSystemRenderer::OnMeshDeleted,
                            kDidModifyMeshDelete.parameterType);
}

void ParticleSystemRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kParticleSystemRendererClassID, &ParticleSystemRenderer::RegisterClass,
                                   &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}

#include "Runtime/Meshes/Renderers/BillboardRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// A run's indices are 16-bit, so it never spans more vertices than they can address.
constexpr uint32_t kMaxRunVertices = 65536;
constexpr uint32_t kMaxRunIndices = 32000;
// How many instances ahead a run fetches the draw records, which are read once and lie in
// draw order only when the renderers were made in that order: it hides most of the wait for them.
constexpr uint32_t kPrefetchDistance = 16;

void PrefetchDrawRecord(const BillboardDrawRecord& record)
{
    __builtin_prefetch(&record);
    __builtin_prefetch(reinterpret_cast<const char*>(&record + 1) - 1);
}

// Hands out draw records in blocks, in order, and takes freed ones back first; the blocks go once
// no record is in use. Renderers are also made on the loading thread, hence the lock.
class DrawRecordStore
{
public:
    BillboardDrawRecord* Acquire(BillboardRenderer& owner)
    {
        SpinLockScope scope(m_Lock);
        BillboardDrawRecord* record;
        if (!m_Free.empty())
        {
            record = m_Free.back();
            m_Free.pop_back();
        }
        else
        {
            if (m_UsedInLastBlock == kBlockRecords)
            {
                m_Blocks.push_back(ZOLVA_NEW(Block, kMemRenderer)());
                m_UsedInLastBlock = 0;
            }
            record = &m_Blocks.back()->records[m_UsedInLastBlock++];
        }
        *record = BillboardDrawRecord();
        record->owner = &owner;
        ++m_Live;
        return record;
    }

    void Release(BillboardDrawRecord* record)
    {
        SpinLockScope scope(m_Lock);
        record->owner = nullptr;
        if (--m_Live != 0)
        {
            m_Free.push_back(record);
            return;
        }
        for (Block* block : m_Blocks)
            ZOLVA_DELETE(block, kMemRenderer);
        m_Blocks.clear();
        m_Free.clear();
        m_UsedInLastBlock = kBlockRecords;
    }

private:
    static constexpr uint32_t kBlockRecords = 512;
    struct Block
    {
        BillboardDrawRecord records[kBlockRecords];
    };

    SpinLock m_Lock;
    std::vector<Block*> m_Blocks;
    uint32_t m_UsedInLastBlock = kBlockRecords;
    std::vector<BillboardDrawRecord*> m_Free;
    uint32_t m_Live = 0;
};
DrawRecordStore s_DrawRecords;

FastPropertyName s_InstanceData;
BillboardRendererRegistry* s_Registry = nullptr;

void ApplyPropertyBlock(GfxDevice& device, const ShaderPropertyBlock& block)
{
    device.SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(), block.GetValues().data(),
                                  block.GetValues().size());
}

// The batch manager's camera block, then the renderer's own block when it has another.
void ApplyCameraAndOwnProperties(GfxDevice& device, const BaseRenderer& renderer)
{
    const BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    const ShaderPropertyBlock* camera = manager != nullptr ? &manager->GetCameraProperties() : nullptr;
    if (camera != nullptr)
        ApplyPropertyBlock(device, *camera);
    const ShaderPropertyBlock* own = renderer.GetCustomProperties();
    if (own != nullptr && own != camera)
        ApplyPropertyBlock(device, *own);
}

void CreateBillboardRendererRegistry(void*)
{
    s_InstanceData.Init("_InstanceData");
    s_Registry = ZOLVA_NEW(BillboardRendererRegistry, kMemRenderer)();
}

void DestroyBillboardRendererRegistry(void*)
{
    ZOLVA_DELETE(s_Registry, kMemRenderer);
    s_Registry = nullptr;
}

RuntimeInitCallbacks::Registration s_BillboardRendererRegistryInit(CreateBillboardRendererRegistry,
                                                                   DestroyBillboardRendererRegistry, 1);
} // namespace

BillboardRendererRegistry* GetBillboardRendererRegistryPtr()
{
    return s_Registry;
}

ZOLVA_DEFINE_TRANSFER_SLOTS(BillboardRenderer)

BillboardRenderer::BillboardRenderer(MemLabelId label)
    : Renderer(kRendererBillboard, label),
      m_DrawRecord(s_DrawRecords.Acquire(*this))
{
    m_CastShadows = 0;
    m_ReceiveShadows = false;
    m_LightProbeUsage = 0;
    m_ReflectionProbeUsage = 0;
}

BillboardRenderer::~BillboardRenderer()
{
    s_DrawRecords.Release(m_DrawRecord);
}

// Transform and bounds.

void BillboardRenderer::UpdateLocalAABB()
{
    const BillboardAsset* asset = m_DrawRecord->billboard;
    if (asset == nullptr)
    {
        m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const float height = asset->GetHeight();
    m_LocalAABB = AABB(Vector3f(0.0f, asset->GetBottom() + height * 0.5f, 0.0f),
                       Vector3f(asset->GetWidth() * 0.5f, height * 0.5f, height * 0.5f));
}

void BillboardRenderer::UpdateTransformInfo()
{
    const bool transformDirty = m_TransformDirty;
    Renderer::UpdateTransformInfo();
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (!transformDirty || transform == nullptr)
        return;
    const Vector3f scale = transform->GetWorldScale();
    m_DrawRecord->scaleX = scale.x;
    m_DrawRecord->scaleY = scale.y;
    const float yaw = QuaternionToEuler(transform->GetRotation()).y;
    m_DrawRecord->yaw = yaw - std::floor(yaw / (2.0f * kPI)) * (2.0f * kPI);
    // Billboards face the camera in the shader: the matrix places and sizes them, never turns them.
    m_WorldMatrix.SetTRS(transform->GetPosition(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(scale.x, scale.y, scale.x));
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

PPtr<Material> BillboardRenderer::GetMaterial(int) const
{
    return PPtr<Material>(m_BatchMaterial);
}

// Scene membership and registration.

void BillboardRenderer::AddToScene()
{
    Renderer::AddToScene();
    if (GetSceneHandle() != -1 && !m_Registered)
    {
        RegisterWithBatchManager();
        m_Registered = true;
    }
}

void BillboardRenderer::RemoveFromScene()
{
    Renderer::RemoveFromScene();
    if (GetSceneHandle() == -1 && m_Registered)
    {
        UnregisterFromBatchManager();
        m_Registered = false;
    }
}

void BillboardRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    if (m_Registered && manager != nullptr)
        SetBatchMaterialAndMesh(manager->GetRendererBatchMaterial(m_RegisteredAssetID), manager->GetEntryMesh(m_RegisteredAssetID));
    else
        SetBatchMaterialAndMesh(nullptr, nullptr);
}

void BillboardRenderer::RegisterWithBatchManager()
{
    m_RegisteredAssetID = m_DrawRecord->billboard.GetInstanceID();
    if (BillboardBatchManager* manager = GetBillboardBatchManagerPtr())
        manager->AddBillboardAsset(m_RegisteredAssetID);
    if (s_Registry != nullptr)
        s_Registry->Add(*this, m_RegisteredAssetID);
}

void BillboardRenderer::UnregisterFromBatchManager()
{
    if (s_Registry != nullptr)
        s_Registry->Remove(*this, m_RegisteredAssetID);
    if (BillboardBatchManager* manager = GetBillboardBatchManagerPtr())
        manager->RemoveBillboardAsset(m_RegisteredAssetID);
    SetBatchMaterialAndMesh(nullptr, nullptr);
}

// Drawing.

void BillboardRenderer::DrawSingle(const ChannelAssigns& channels) const
{
    GfxDevice& device = GetGfxDevice();
    ShaderPropertyBlock instance;
    const float values[4] = {1.0f, 1.0f, m_DrawRecord->yaw, m_DrawRecord->fourthValue};
    instance.AddVector(s_InstanceData, values);
    ApplyPropertyBlock(device, instance);
    DrawMeshRaw(channels, *m_DrawRecord->entryMesh, 0, nullptr);
}

bool BillboardRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_BatchMaterial == nullptr || m_DrawRecord->entryMesh == nullptr)
        return false;
    ApplyCameraAndOwnProperties(GetGfxDevice(), *this);
    DrawSingle(channels);
    return true;
}

struct BillboardRenderer::Run
{
    BillboardBatchManager& manager;
    const BatchInstance* instances;
    // The instance to add next, its sizes read and known to fit, and the batch's instance count.
    uint32_t next;
    uint32_t count;
    // The next instance's entry-mesh sizes, and the run's sums before it.
    uint32_t meshVertices;
    uint32_t meshIndices;
    uint32_t vertexSum;
    uint32_t indexSum;
    bool ended;
};

void BillboardRenderer::AddStretch(Run& run)
{
    const BatchInstance* const instances = run.instances;
    const BatchInstance* at = instances + run.next;
    const auto recordOf = [](const BatchInstance* instance) {
        return static_cast<const BillboardDrawRecord*>(instance->renderer);
    };
    const BillboardDrawRecord* record = recordOf(at);
    const Mesh* const mesh = record->entryMesh;
    const int32_t asset = record->billboard.GetInstanceID();

    // Every instance of the stretch adds the same sizes, so how many the run can still take is
    // known up front: the first is known to fit; after the k-th the run ends with it when the
    // vertex sum reaches the limit or the index sum passes its own, and before the next when
    // that would pass the vertex limit.
    const uint32_t v = run.meshVertices;
    const uint32_t x = run.meshIndices;
    uint32_t fitting = run.count - run.next;
    bool limited = false;
    if (v != 0 && (kMaxRunVertices - run.vertexSum) / v <= fitting)
    {
        fitting = (kMaxRunVertices - run.vertexSum) / v;
        limited = true;
    }
    if (x != 0 && (kMaxRunIndices - run.indexSum) / x + 1 <= fitting)
    {
        fitting = (kMaxRunIndices - run.indexSum) / x + 1;
        limited = true;
    }
    const BatchInstance* const last = at + fitting;
    const BatchInstance* const prefetchEnd = instances + (run.count > kPrefetchDistance ? run.count - kPrefetchDistance : 0);

    uint32_t slotWord = 0;
    BillboardInstance* const first = run.manager.ReserveInstances(asset, fitting, slotWord);
    BillboardInstance* out = first;
    for (;;)
    {
        // AddInstance refuses instances of no size, and every instance of an asset outside the batch.
        if (first != nullptr && !(record->scaleX <= 0.0f || record->scaleY <= 0.0f))
            *out++ = BillboardInstance{at->world.GetPosition(), slotWord, record->scaleX, record->scaleY, record->yaw,
                                       record->fourthValue};
        if (++at == last)
            break;
        if (at < prefetchEnd)
            if (const BillboardDrawRecord* ahead = recordOf(at + kPrefetchDistance))
                PrefetchDrawRecord(*ahead);
        record = recordOf(at);
        if (record == nullptr || record->entryMesh != mesh || record->billboard.GetInstanceID() != asset)
            break;
    }
    if (first != nullptr)
        run.manager.CommitInstances(uint32_t(out - first));
    const uint32_t taken = uint32_t(at - (instances + run.next));
    run.next += taken;
    run.vertexSum += taken * v;
    run.indexSum += taken * x;
    run.ended = limited && taken == fitting;
}

void BillboardRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    if (batch.instanceCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The batch renderer flushes whenever the renderer kind changes, so every instance of this
    // batch names a billboard renderer's draw record.
    const auto recordOf = [&](uint32_t i) { return static_cast<const BillboardDrawRecord*>(batch.instances[i].renderer); };
    if (const BillboardDrawRecord* first = recordOf(0))
        ApplyCameraAndOwnProperties(device, *first->owner);
    const auto drawSingle = [&](uint32_t i) {
        const BillboardDrawRecord* record = recordOf(i);
        if (record == nullptr || record->entryMesh == nullptr)
            return;
        device.SetWorldMatrixAndType(batch.instances[i].world, batch.instances[i].transformType);
        record->owner->DrawSingle(channels);
    };
    if (!batch.allowDynamicBatching)
    {
        for (uint32_t i = 0; i < batch.instanceCount; ++i)
            drawSingle(i);
        return;
    }

    // One pass over the draw records, each read once. A run is batched when it holds two or more
    // billboards and a batch owns its first renderer's material; alone, or without such a batch,
    // each billboard draws with its entry mesh. The first billboard of a run waits until the
    // second tells which. Stretches of one asset in a batched run are written straight into the
    // run (AddStretch).
    BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    const uint32_t count = batch.instanceCount;
    // Runs mostly repeat one asset's entry mesh: its sizes are read again only when it changes.
    const Mesh* sizedMesh = nullptr;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    const auto meshOf = [&](uint32_t i) {
        if (i + kPrefetchDistance < count)
            if (const BillboardDrawRecord* ahead = recordOf(i + kPrefetchDistance))
                PrefetchDrawRecord(*ahead);
        const BillboardDrawRecord* record = recordOf(i);
        const Mesh* mesh = record != nullptr ? record->entryMesh : nullptr;
        if (mesh != sizedMesh)
        {
            sizedMesh = mesh;
            vertices = mesh != nullptr ? mesh->GetVertexCount() : 0;
            indices = mesh != nullptr ? mesh->GetIndexCount() : 0;
        }
    };
    uint32_t vertexSum = 0;
    uint32_t indexSum = 0;
    // Whether instance i, whose sizes were just read, ends the run before or with itself.
    const auto endsBefore = [&] { return vertexSum + vertices > kMaxRunVertices; };
    const auto endsWith = [&] { return vertexSum >= kMaxRunVertices || indexSum > kMaxRunIndices; };
    uint32_t i = 0;
    while (i < count)
    {
        const uint32_t begin = i;
        meshOf(begin);
        vertexSum = vertices;
        indexSum = indices;
        if (endsWith() || begin + 1 == count || (meshOf(begin + 1), endsBefore()))
        {
            drawSingle(begin);
            i = begin + 1;
            continue;
        }
        const BillboardDrawRecord* first = recordOf(begin);
        const bool batched =
            manager != nullptr && first != nullptr && manager->FindBatch(first->owner->m_BatchMaterial, channels);
        // The run from its first instance again; each step starts at an instance whose sizes are
        // read and that fits.
        meshOf(i = begin);
        vertexSum = indexSum = 0;
        bool ended = false;
        for (;;)
        {
            if (batched && sizedMesh != nullptr)
            {
                Run run = {*manager, batch.instances, i, count, vertices, indices, vertexSum, indexSum, false};
                AddStretch(run);
                i = run.next;
                vertexSum = run.vertexSum;
                indexSum = run.indexSum;
                ended = run.ended;
            }
            else
            {
                // Without a mesh an instance adds nothing to a batched run.
                if (!batched)
                    drawSingle(i);
                vertexSum += vertices;
                indexSum += indices;
                ++i;
                ended = endsWith();
            }
            if (ended || i == count || (meshOf(i), endsBefore()))
                break;
        }
        if (batched)
            manager->DrawRun();
    }
}

// Class set-up.

void BillboardRenderer::RegisterClass()
{
    // The base's number is higher, so its own registration would come too late for the record.
    Renderer::RegisterClass();
    Object::RegisterClass(kBillboardRendererClassID, kRendererClassID, "BillboardRenderer", sizeof(BillboardRenderer),
                          &Object::ProduceHelper<BillboardRenderer>, false);
}

void BillboardRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kBillboardRendererClassID, &BillboardRenderer::RegisterClass, nullptr, nullptr, nullptr);
}

// Registry.

void BillboardRendererRegistry::Add(BillboardRenderer& renderer, int32_t assetID)
{
    Record& record = m_Records[assetID];
    if (record.pushed)
        renderer.SetBatchMaterialAndMesh(record.material, record.mesh);
    else
        renderer.SetBatchMaterialAndMesh(nullptr, nullptr);
    record.renderers.push_back(&renderer);
}

void BillboardRendererRegistry::Remove(BillboardRenderer& renderer, int32_t assetID)
{
    const auto it = m_Records.find(assetID);
    if (it == m_Records.end())
        return;
    std::vector<BillboardRenderer*>& renderers = it->second.renderers;
    renderers.erase(std::remove(renderers.begin(), renderers.end(), &renderer), renderers.end());
}

void BillboardRendererRegistry::OnBeforeCameraRender()
{
    BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    for (auto it = m_Records.begin(); it != m_Records.end();)
    {
        if (it->second.renderers.empty())
        {
            it = m_Records.erase(it);
            continue;
        }
        Record& record = it->second;
        Material* material = manager != nullptr ? manager->GetRendererBatchMaterial(it->first) : nullptr;
        Mesh* mesh = manager != nullptr ? manager->GetEntryMesh(it->first) : nullptr;
        if (!record.pushed || material != record.material || mesh != record.mesh)
        {
            record.pushed = true;
            record.material = material;
            record.mesh = mesh;
            for (BillboardRenderer* renderer : record.renderers)
                renderer->SetBatchMaterialAndMesh(material, mesh);
        }
        ++it;
    }
}

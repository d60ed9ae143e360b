#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

class BillboardAsset;
class Material;
class Matrix4x4f;
class Mesh;
class VertexFormat;
struct ChannelAssigns;
struct VertexChannelFormatAndDimension;

// What the batch manager keeps of one billboard asset in use: a copy of its data (the device's
// batch writer reads it, possibly on the render thread), its slot in a batch and the hidden mesh
// that draws it alone. Owned by the manager.
struct BillboardBatchMember
{
    int32_t assetID = 0;
    // Registrations minus removals.
    int32_t referenceCount = 0;
    // Of the data last copied; 0 while not batched.
    uint32_t imageHash = 0;
    uint32_t geometryHash = 0;
    struct BillboardBatch* batch = nullptr;
    float width = 0.0f;
    float bottom = 0.0f;
    float height = 0.0f;
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> rotated;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    PPtr<Material> material;
    // Hidden, made by the manager; null while not batched.
    Mesh* mesh = nullptr;
    // Device fence of the last batch draw that read the copies; 0 for none.
    uint32_t fence = 0;
    // The asset's arrays were found to disagree and that was logged; refreshes retry quietly.
    bool damageReported = false;
};

// Up to four assets whose materials are interchangeable, 32 images at most between them, drawn
// with one material that carries every member's image table.
struct BillboardBatch
{
    uint32_t key = 0;
    // Engine objects made by the manager, hidden; rebuilt when dirty.
    Material* rendererMaterial = nullptr;
    bool rendererMaterialDirty = true;
    Material* terrainMaterial = nullptr;
    bool terrainMaterialDirty = true;
    // Null slots are free; a member's slot index is its position.
    dynamic_array<BillboardBatchMember*> slots;
};

// One instance of a run, eight floats.
struct BillboardInstance
{
    Vector3f position;
    // The member slot index in the top byte.
    uint32_t slotWord;
    float width;
    float height;
    float rotation;
    float value;
};
static_assert(sizeof(BillboardInstance) == 32, "instances are handed to the device as eight floats");

// The vertex of a batched billboard: channels position, colour, uv0 and uv1 (mask 29).
struct BillboardBatchVertex
{
    Vector3f position;
    uint32_t slotWord;
    Vector2f corner;
    float instance[4];
};
static_assert(sizeof(BillboardBatchVertex) == 40);

// Lets many billboards be drawn with few draw calls: keeps one member record per asset in use,
// groups assets into batches with a shared material, expands runs of instances into one dynamic
// batch of the device, and sets the camera-facing vectors billboard shaders read before each
// camera renders. Process-wide, created by the runtime start-up. Main thread only, except
// FillVertices, which the device calls where it executes its batches.
class BillboardBatchManager
{
public:
    using AssetEntry = BillboardBatchMember;
    using Batch = BillboardBatch;
    enum
    {
        kMaxMembers = 4,
        kMaxImages = 32,
        kChannelMask = 29,
        kStride = 40
    };

    BillboardBatchManager();
    ~BillboardBatchManager();
    BillboardBatchManager(const BillboardBatchManager&) = delete;
    BillboardBatchManager& operator=(const BillboardBatchManager&) = delete;

    // One use of an asset; nothing for 0.
    void AddBillboardAsset(int32_t assetID);
    // Drops one use; the last one takes the asset out of its batch.
    void RemoveBillboardAsset(int32_t assetID);

    // The batch materials of the asset's batch, rebuilt when dirty; null without a batch.
    Material* GetRendererBatchMaterial(int32_t assetID);
    Material* GetBatchMaterial(int32_t assetID);
    // The hidden mesh drawing one billboard of the asset; null while it is not batched.
    Mesh* GetEntryMesh(int32_t assetID);

    // A run: FindBatch, AddInstance per instance, DrawRun. FindBatch is false (and opens no run)
    // when no batch owns the material.
    bool FindBatch(const Material* material, const ChannelAssigns& channels);
    // Ignores instances of zero or negative size and of assets outside the current batch. Inline:
    // it runs once per billboard drawn.
    void AddInstance(int32_t assetID, const Vector3f& position, float width, float height, float rotation, float value)
    {
        if (m_CurrentBatch == nullptr || width <= 0.0f || height <= 0.0f)
            return;
        if ((assetID == 0 || assetID != m_RunAssetID) && !FindRunSlot(assetID))
            return;
        m_Instances.push_back(BillboardInstance{position, m_RunSlot << 24, width, height, rotation, value});
        m_VertexTotal += m_RunAssetVertices;
        m_IndexTotal += m_RunAssetIndices;
    }
    // AddInstance for a client adding many instances of one asset in a row, written in place:
    // room for up to count instances at the returned pointer, and the asset's slot word; null,
    // with nothing reserved, outside a run or for an asset outside the current batch. The client
    // writes instances of positive size only, then CommitInstances with the number written
    // before anything else touches the run.
    BillboardInstance* ReserveInstances(int32_t assetID, uint32_t count, uint32_t& slotWord)
    {
        if (m_CurrentBatch == nullptr || ((assetID == 0 || assetID != m_RunAssetID) && !FindRunSlot(assetID)))
            return nullptr;
        m_Instances.reserve(m_Instances.size() + count);
        slotWord = m_RunSlot << 24;
        return m_Instances.end();
    }
    void CommitInstances(uint32_t written)
    {
        m_Instances.append_uninitialized(written);
        m_VertexTotal += written * m_RunAssetVertices;
        m_IndexTotal += written * m_RunAssetIndices;
    }
    void DrawRun();

    // The device's batch writer: expands the instances into vertices and indices; instances
    // whose slot names no member write nothing. Returns the instance count.
    static uint32_t FillVertices(uint8_t* vertexWrite, uint16_t* indexWrite, uint32_t baseVertex,
                                 const BillboardBatchMember* const* members, int memberCount, const float* instances,
                                 int valueCount, uint32_t* outVertices, uint32_t* outIndices);

    // Before a camera renders: entries refreshed (unless the camera sees layer 31 alone) and the
    // camera properties recomputed from its camera-to-world matrix.
    void OnBeforeCameraRender(const Matrix4x4f& cameraToWorld, uint32_t cullingMask);
    // "_BillboardTangent", "_BillboardNormal" and "_CameraXZAngle" of the last camera.
    const ShaderPropertyBlock& GetCameraProperties() const { return m_CameraProperties; }

    // Inspection.
    const AssetEntry* FindEntry(int32_t assetID) const;
    size_t GetBatchCount() const { return m_Batches.size(); }
    const Batch& GetBatch(size_t index) const { return *m_Batches[index]; }
    size_t GetRunValueCount() const { return m_Instances.size() * 8; }
    uint32_t GetRunVertexTotal() const { return m_VertexTotal; }
    uint32_t GetRunIndexTotal() const { return m_IndexTotal; }

    // Channel formats of the batch vertex: the defaults with uv1 four floats wide.
    static const VertexChannelFormatAndDimension* GetBatchChannelFormats();
    static uint32_t ComputeImageHash(const BillboardAsset& asset);
    static uint32_t ComputeGeometryHash(const BillboardAsset& asset);
    // 0 without a material; clears the batch properties of the material first.
    static uint32_t ComputeBatchKey(Material* material);

private:
    AssetEntry* FindMutableEntry(int32_t assetID);
    // Makes the asset's slot in the current batch the run's current one; false outside it.
    bool FindRunSlot(int32_t assetID);
    bool AssignBatch(AssetEntry& entry);
    void RemoveFromBatch(AssetEntry& entry);
    void PurgeUnusedEntries();
    void RefreshEntries();
    void BuildBatchMaterial(Batch& batch, Material*& material);
    void SetMemberProperties(Material& material, int slot, const AssetEntry& entry, int& counter) const;
    void SetCameraProperties(const Matrix4x4f& cameraToWorld);
    void CopyAssetData(AssetEntry& entry, const BillboardAsset& asset);
    Mesh* CreateEntryMesh(const BillboardAsset& asset, int slot);
    void DestroyEntryMesh(AssetEntry& entry);
    VertexDeclaration* GetBatchVertexDeclaration(uint32_t requestedChannels);
    void EndRun();

    std::map<int32_t, AssetEntry> m_Entries;
    // In creation order: the first batch that fits takes a new member.
    std::vector<Batch*> m_Batches;
    bool m_FaceCameraPosition = false;
    Batch* m_CurrentBatch = nullptr;
    const ChannelAssigns* m_CurrentChannels = nullptr;
    dynamic_array<BillboardInstance> m_Instances;
    // The slot of the run's last asset and what one instance of it adds: runs mostly repeat one
    // asset, so the slot search and the member's sizes are looked up once per change.
    int32_t m_RunAssetID = 0;
    uint32_t m_RunSlot = 0;
    uint32_t m_RunAssetVertices = 0;
    uint32_t m_RunAssetIndices = 0;
    uint32_t m_VertexTotal = 0;
    uint32_t m_IndexTotal = 0;
    ShaderPropertyBlock m_CameraProperties;
    VertexFormat* m_BatchVertexFormat = nullptr;
};

// Null outside the runtime's lifetime.
BillboardBatchManager* GetBillboardBatchManagerPtr();
BillboardBatchManager& GetBillboardBatchManager();

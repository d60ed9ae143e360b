/*
 * Draws many billboards with few materials by grouping their assets into batches. Each referenced
 * asset has an entry with a copy of its data; entries whose materials give the same key can share
 * a batch. OnBeforeCameraRender compares the entries with the live assets and sets the camera's
 * values, and batch materials are rebuilt when next asked for. FindBatch opens a run, DrawRun
 * hands its instances to the device, and FillVertices expands them into vertices. The slot number
 * links these parts: it selects the material properties, marks the mesh vertices and finds the
 * member.
 */
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/VertexData/VertexData.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Indexed by position in the batch's shared image list, which SetMemberProperties fills member
// after member.
const char* const kImageTexCoordNames[BillboardBatchManager::kMaxImages] = {
    "_ImageTexCoords0",
    "_ImageTexCoords1",
    "_ImageTexCoords2",
    "_ImageTexCoords3",
    "_ImageTexCoords4",
    "_ImageTexCoords5",
    "_ImageTexCoords6",
    "_ImageTexCoords7",
    "_ImageTexCoords8",
    "_ImageTexCoords9",
    "_ImageTexCoords10",
    "_ImageTexCoords11",
    "_ImageTexCoords12",
    "_ImageTexCoords13",
    "_ImageTexCoords14",
    "_ImageTexCoords15",
    "_ImageTexCoords16",
    "_ImageTexCoords17",
    "_ImageTexCoords18",
    "_ImageTexCoords19",
    "_ImageTexCoords20",
    "_ImageTexCoords21",
    "_ImageTexCoords22",
    "_ImageTexCoords23",
    "_ImageTexCoords24",
    "_ImageTexCoords25",
    "_ImageTexCoords26",
    "_ImageTexCoords27",
    "_ImageTexCoords28",
    "_ImageTexCoords29",
    "_ImageTexCoords30",
    "_ImageTexCoords31",
};
// Indexed by batch slot, the number that vertices carry in the top byte of their colour or
// slotWord.
const char* const kTreeInfoNames[BillboardBatchManager::kMaxMembers] = {"_TreeInfo0", "_TreeInfo1", "_TreeInfo2", "_TreeInfo3"};
const char* const kTreeSizeNames[BillboardBatchManager::kMaxMembers] = {"_TreeSize0", "_TreeSize1", "_TreeSize2", "_TreeSize3"};
const char* const kFaceCameraKeyword = "BILLBOARD_FACE_CAMERA_POS";
const char* const kBatchMaterialName = "BillboardBatchManager Material";

// The batch material properties, interned when the manager starts.
struct BatchPropertyNames
{
    FastPropertyName instanceData;
    FastPropertyName treeInfo[BillboardBatchManager::kMaxMembers];
    FastPropertyName treeSize[BillboardBatchManager::kMaxMembers];
    FastPropertyName imageTexCoords[BillboardBatchManager::kMaxImages];
    FastPropertyName billboardTangent;
    FastPropertyName billboardNormal;
    FastPropertyName cameraXZAngle;
};
BatchPropertyNames s_Names;

// Set between the init and shutdown callbacks, null outside them.
BillboardBatchManager* s_Manager = nullptr;

// Looks the asset up by ID at each use, since it may be gone while its entry remains. The type
// check protects the cast from an ID that names another kind of object.
const BillboardAsset* FindLiveAsset(int32_t assetID)
{
    Object* object = Object::IDToPointer(assetID, 0);
    return object != nullptr && object->IsDerivedFrom(kBillboardAssetClassID) ? static_cast<const BillboardAsset*>(object)
                                                                              : nullptr;
}

// RefreshEntries passes the entry itself as except, to learn how much room the others leave for
// its new images. Null counts all members.
int ImageCountOf(const BillboardBatch& batch, const BillboardBatchMember* except)
{
    int count = 0;
    for (const BillboardBatchMember* member : batch.slots)
        if (member != nullptr && member != except)
            count += int(member->imageTexCoords.size());
    return count;
}

// The size of slots would also count the holes that removed members leave.
int OccupiedSlots(const BillboardBatch& batch)
{
    return int(std::count_if(batch.slots.begin(), batch.slots.end(), [](const BillboardBatchMember* m) { return m != nullptr; }));
}

// The two materials are built from the same members but at different times, each on its own next
// request, so each needs its flag.
void SetDirty(BillboardBatch& batch)
{
    batch.rendererMaterialDirty = true;
    batch.terrainMaterialDirty = true;
}

bool FaceCameraPositionSetting()
{
    return GetRendererServices().billboardsFaceCameraPosition();
}

// Blocks until the device has passed the last draw that used the entry, because that draw may
// still read the entry's arrays through the member pointers. A fence of 0 means there is nothing
// to wait for.
void WaitForFence(BillboardBatchMember& entry)
{
    if (entry.fence != 0)
        GetGfxDevice().WaitOnCPUFence(entry.fence);
    entry.fence = 0;
}

void CreateBillboardBatchManager(void*)
{
    s_Manager = ZOLVA_NEW(BillboardBatchManager, kMemRenderer)();
    SetBillboardBatchFillFunction(&BillboardBatchManager::FillVertices);
}

void DestroyBillboardBatchManager(void*)
{
    // Undone in reverse order of creation: the fill function is withdrawn before the manager goes.
    SetBillboardBatchFillFunction(nullptr);
    ZOLVA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

RuntimeInitCallbacks::Registration s_BillboardBatchManagerInit(CreateBillboardBatchManager, DestroyBillboardBatchManager, 1);
} // namespace

BillboardBatchManager* GetBillboardBatchManagerPtr()
{
    return s_Manager;
}

// Requires a live manager. Callers that may run before startup or after shutdown have to use the
// pointer form and test it.
BillboardBatchManager& GetBillboardBatchManager()
{
    return *s_Manager;
}

BillboardBatchManager::BillboardBatchManager() : m_Instances(kMemRenderer)
{
    s_Names.instanceData.Init("_InstanceData");
    for (int i = 0; i < kMaxMembers; ++i)
    {
        s_Names.treeInfo[i].Init(kTreeInfoNames[i]);
        s_Names.treeSize[i].Init(kTreeSizeNames[i]);
    }
    for (int i = 0; i < kMaxImages; ++i)
        s_Names.imageTexCoords[i].Init(kImageTexCoordNames[i]);
    s_Names.billboardTangent.Init("_BillboardTangent");
    s_Names.billboardNormal.Init("_BillboardNormal");
    s_Names.cameraXZAngle.Init("_CameraXZAngle");
}

BillboardBatchManager::~BillboardBatchManager()
{
    // The batch materials and entry meshes are engine objects; the object registry's shutdown
    // takes them.
    for (Batch* batch : m_Batches)
        ZOLVA_DELETE(batch, kMemRenderer);
}

// Shares the const lookup. Casting const away is allowed because the manager is not const in this
// call.
BillboardBatchManager::AssetEntry* BillboardBatchManager::FindMutableEntry(int32_t assetID)
{
    return const_cast<AssetEntry*>(static_cast<const BillboardBatchManager&>(*this).FindEntry(assetID));
}

const BillboardBatchManager::AssetEntry* BillboardBatchManager::FindEntry(int32_t assetID) const
{
    const auto it = m_Entries.find(assetID);
    return it != m_Entries.end() ? &it->second : nullptr;
}

// Registration.

void BillboardBatchManager::AddBillboardAsset(int32_t assetID)
{
    // Each call adds one reference, to be matched by one RemoveBillboardAsset. A failed
    // AssignBatch is not an error: the entry stays and RefreshEntries tries again.
    if (assetID == 0)
        return;
    // Batch slots keep the address of the entry, so m_Entries has to be a container whose elements
    // stay in place when others are added or erased.
    AssetEntry& entry = m_Entries[assetID];
    entry.assetID = assetID;
    ++entry.referenceCount;
    AssignBatch(entry);
}

void BillboardBatchManager::RemoveBillboardAsset(int32_t assetID)
{
    AssetEntry* entry = FindMutableEntry(assetID);
    if (entry == nullptr)
        return;
    // The old count is compared, so the call that takes it from 1 to 0 is the one that goes on.
    if (entry->referenceCount-- != 1)
        return;
    // Has to come before the erase, because the batch slot points at the entry.
    RemoveFromBatch(*entry);
    m_Entries.erase(assetID);
}

// Returns whether the entry has a batch. The tests all come before the first change to a batch, so
// a false result leaves the batches as they were.
bool BillboardBatchManager::AssignBatch(AssetEntry& entry)
{
    if (entry.batch != nullptr)
        return true;
    const BillboardAsset* asset = FindLiveAsset(entry.assetID);
    Material* material = asset != nullptr ? static_cast<Material*>(asset->GetMaterial()) : nullptr;
    if (material == nullptr)
        return false;
    const int imageCount = asset->GetImageCount();
    if (imageCount == 0)
        return false;
    if (imageCount > kMaxImages)
    {
        ErrorStringObjectMsg(asset->GetInstanceID(), "Tree '%s' have too many billboard images (max %d).", asset->GetName(),
                             int(kMaxImages));
        return false;
    }
    // The device's batch writer and the material build index the copies by image and vertex.
    if (const char* damage = asset->FindDamage())
    {
        // The flag keeps repeated refreshes from logging the same damage again. It is cleared once
        // the asset passes the check.
        if (!entry.damageReported)
            ErrorStringObjectMsg(asset->GetInstanceID(), "BillboardAsset '%s' is damaged (%s) and is not drawn",
                                 asset->GetName(), damage);
        entry.damageReported = true;
        return false;
    }
    entry.damageReported = false;
    const uint32_t key = ComputeBatchKey(material);
    Batch* batch = nullptr;
    for (Batch* candidate : m_Batches)
    {
        // A batch is shared only if the key matches and both a slot and enough image room are
        // free. With a limit of 32 images, a batch holding 20 can take 12 more but not 13.
        if (candidate->key == key && OccupiedSlots(*candidate) < kMaxMembers &&
            ImageCountOf(*candidate, nullptr) + imageCount <= kMaxImages)
        {
            batch = candidate;
            break;
        }
    }
    if (batch == nullptr)
    {
        batch = ZOLVA_NEW(Batch, kMemRenderer)();
        batch->key = key;
        batch->slots.set_memory_label(kMemRenderer);
        m_Batches.push_back(batch);
    }
    SetDirty(*batch);
    // A hole left by a removed member is filled before the array grows. Members already present
    // keep their slots, whose numbers are written into their meshes.
    auto freeSlot = std::find(batch->slots.begin(), batch->slots.end(), nullptr);
    if (freeSlot == batch->slots.end())
    {
        batch->slots.push_back(nullptr);
        freeSlot = batch->slots.end() - 1;
    }
    *freeSlot = &entry;
    const int slot = int(freeSlot - batch->slots.begin());
    entry.batch = batch;
    CopyAssetData(entry, *asset);
    // The hashes describe the same asset state as the copies just made, so RefreshEntries can tell
    // from them whether the copies are out of date.
    entry.imageHash = ComputeImageHash(*asset);
    entry.geometryHash = ComputeGeometryHash(*asset);
    entry.mesh = CreateEntryMesh(*asset, slot);
    return true;
}

void BillboardBatchManager::RemoveFromBatch(AssetEntry& entry)
{
    // The slot is emptied below, not erased: closing the gap would renumber the members behind it
    // while their meshes still carry the old numbers. The last member to leave takes the batch and
    // its materials along.
    Batch* batch = entry.batch;
    if (batch == nullptr)
        return;
    WaitForFence(entry);
    *std::find(batch->slots.begin(), batch->slots.end(), &entry) = nullptr;
    if (OccupiedSlots(*batch) == 0)
    {
        for (Material* material : {batch->rendererMaterial, batch->terrainMaterial})
            if (material != nullptr)
                DestroySingleObject(material);
        m_Batches.erase(std::find(m_Batches.begin(), m_Batches.end(), batch));
        // An open run must not keep pointing at the batch that is deleted next.
        if (m_CurrentBatch == batch)
            EndRun();
        ZOLVA_DELETE(batch, kMemRenderer);
    }
    else
        SetDirty(*batch);
    DestroyEntryMesh(entry);
    // A null batch makes the next RefreshEntries try AssignBatch again if the entry is still
    // there.
    entry.batch = nullptr;
    entry.imageHash = 0;
    entry.geometryHash = 0;
}

// Batches work from these copies, so an edit to the asset shows only after RefreshEntries has
// noticed it.
void BillboardBatchManager::CopyAssetData(AssetEntry& entry, const BillboardAsset& asset)
{
    entry.width = asset.GetWidth();
    entry.bottom = asset.GetBottom();
    entry.height = asset.GetHeight();
    entry.imageTexCoords = asset.GetImageTexCoords();
    entry.rotated = asset.GetRotated();
    entry.vertices = asset.GetVertices();
    entry.indices = asset.GetIndices();
    entry.material = asset.GetMaterial();
}

// The per-camera refresh.

void BillboardBatchManager::OnBeforeCameraRender(const Matrix4x4f& cameraToWorld, uint32_t cullingMask)
{
    // A camera of layer 31 alone draws utility views that never show billboards.
    if (cullingMask != 0x80000000u)
    {
        // Entries without references go first, so that the refresh spends no work on them.
        PurgeUnusedEntries();
        RefreshEntries();
    }
    // Refilled for each camera, as the values depend on its matrix. The hash is computed last,
    // when all values are in.
    m_CameraProperties.Clear();
    SetCameraProperties(cameraToWorld);
    m_CameraProperties.ComputeHash();
}

void BillboardBatchManager::PurgeUnusedEntries()
{
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->second.referenceCount == 0)
        {
            RemoveFromBatch(it->second);
            // The erased iterator can't be advanced, so the loop goes on from the one that erase
            // returns.
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
}

// Brings each entry in line with its live asset: first its batch, then its image room, then the
// copied data. AssignBatch copies everything afresh, so the branches that reassign an entry skip
// the remaining steps.
void BillboardBatchManager::RefreshEntries()
{
    const bool faceCamera = FaceCameraPositionSetting();
    for (auto& [id, entry] : m_Entries)
    {
        if (entry.batch == nullptr && !AssignBatch(entry))
            continue;
        const BillboardAsset* asset = FindLiveAsset(id);
        if (asset == nullptr)
        {
            RemoveFromBatch(entry);
            continue;
        }
        Batch& batch = *entry.batch;
        const uint32_t key = ComputeBatchKey(asset->GetMaterial());
        // On a new key the entry has to leave a shared batch, since the others still go by the old
        // one; alone, it can keep the batch and change its key. A new face-camera setting takes
        // the same paths because both mark the batch for rebuilding, and the material's keyword
        // depends on that setting.
        if (key != batch.key || faceCamera != m_FaceCameraPosition)
        {
            if (OccupiedSlots(batch) > 1)
            {
                RemoveFromBatch(entry);
                AssignBatch(entry);
                continue;
            }
            batch.key = key;
            SetDirty(batch);
        }
        // If the others hold 20 images and this asset grows from 8 to 16, the sum of 36 passes a
        // limit of 32 and the entry has to find another batch.
        if (asset->GetImageCount() != int(entry.imageTexCoords.size()) &&
            ImageCountOf(batch, &entry) + asset->GetImageCount() > kMaxImages)
        {
            RemoveFromBatch(entry);
            AssignBatch(entry);
            continue;
        }
        const uint32_t imageHash = ComputeImageHash(*asset);
        const uint32_t geometryHash = ComputeGeometryHash(*asset);
        // Equal hashes are taken to mean the arrays that already passed FindDamage in AssignBatch,
        // so the scan is run only after a change.
        if ((imageHash != entry.imageHash || geometryHash != entry.geometryHash) && asset->FindDamage() != nullptr)
        {
            // Out of the batch before anything copies the new arrays; the next refresh reports it.
            RemoveFromBatch(entry);
            continue;
        }
        bool changed = false;
        // Sizes and images live in the batch materials, which are marked for rebuilding. The
        // outline lives in the entry's mesh, which is replaced below under the same slot number.
        if (imageHash != entry.imageHash)
        {
            SetDirty(batch);
            entry.imageHash = imageHash;
            changed = true;
        }
        if (geometryHash != entry.geometryHash)
        {
            DestroyEntryMesh(entry);
            const auto slot = std::find(batch.slots.begin(), batch.slots.end(), &entry);
            entry.mesh = CreateEntryMesh(*asset, int(slot - batch.slots.begin()));
            entry.geometryHash = geometryHash;
            changed = true;
        }
        if (changed)
            CopyAssetData(entry, *asset);
    }
    // Stored after the loop, so that each entry is compared with the setting of the previous
    // refresh.
    m_FaceCameraPosition = faceCamera;
}

// Batch materials and entry meshes.

Material* BillboardBatchManager::GetRendererBatchMaterial(int32_t assetID)
{
    // Builds on demand, so several changes between two requests cost one build. An asset without
    // an entry or a batch gives null.
    AssetEntry* entry = FindMutableEntry(assetID);
    if (entry == nullptr || entry->batch == nullptr)
        return nullptr;
    Batch& batch = *entry->batch;
    if (batch.rendererMaterialDirty)
        BuildBatchMaterial(batch, batch.rendererMaterial);
    batch.rendererMaterialDirty = false;
    return batch.rendererMaterial;
}

Material* BillboardBatchManager::GetBatchMaterial(int32_t assetID)
{
    AssetEntry* entry = FindMutableEntry(assetID);
    if (entry == nullptr || entry->batch == nullptr)
        return nullptr;
    // Same steps as GetRendererBatchMaterial, on the second material and its own flag.
    Batch& batch = *entry->batch;
    if (batch.terrainMaterialDirty)
        BuildBatchMaterial(batch, batch.terrainMaterial);
    batch.terrainMaterialDirty = false;
    return batch.terrainMaterial;
}

// The manager destroys this mesh when the outline changes or the entry leaves its batch, so
// callers should ask again and not keep the pointer.
Mesh* BillboardBatchManager::GetEntryMesh(int32_t assetID)
{
    const AssetEntry* entry = FindEntry(assetID);
    return entry != nullptr ? entry->mesh : nullptr;
}

void BillboardBatchManager::BuildBatchMaterial(Batch& batch, Material*& material)
{
    // The object is created once and refilled on later builds, so its address, which FindBatch
    // compares, survives a rebuild.
    if (material == nullptr)
    {
        material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemRenderer);
        if (material == nullptr)
            return;
        material->SetHideFlags(Object::kHideAndDontSave);
        material->SetName(kBatchMaterialName);
    }
    // Members are grouped by equal material key, so one material can stand for them all. The loop
    // settles on the last filled slot.
    const AssetEntry* last = nullptr;
    for (const AssetEntry* member : batch.slots)
        if (member != nullptr)
            last = member;
    Material* source = last != nullptr ? static_cast<Material*>(last->material) : nullptr;
    if (source == nullptr)
    {
        material->SetShader(nullptr);
        return;
    }
    ZolvaPropertySheet& saved = material->GetSavedPropertiesForEditing();
    // Emptied first, because AddMissingFrom would otherwise leave the values of the previous build
    // in place.
    saved.Clear();
    saved.AddMissingFrom(source->GetSavedProperties());
    saved.m_Colors[s_Names.instanceData] = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    // Runs on across the members: with 8 images in the first and 16 in the second, the second
    // member's images start at 8.
    int counter = 0;
    for (size_t slot = 0; slot < batch.slots.size(); ++slot)
        if (batch.slots[slot] != nullptr)
            SetMemberProperties(*material, int(slot), *batch.slots[slot], counter);
    material->SetShader(source->GetShader());
    material->SetShaderKeywords(source->GetShaderKeywords());
    // Decided after the source's keywords are copied, so that the quality setting wins over what
    // the source material had.
    if (FaceCameraPositionSetting())
        material->EnableKeyword(kFaceCameraKeyword);
    else
        material->DisableKeyword(kFaceCameraKeyword);
    material->ClearPropertySheet();
}

void BillboardBatchManager::SetMemberProperties(Material& material, int slot, const AssetEntry& entry, int& counter) const
{
    ZolvaPropertySheet::ColorMap& colors = material.GetSavedPropertiesForEditing().m_Colors;
    const float imageCount = float(entry.imageTexCoords.size());
    // Holds the image count, the images per radian and the index of the first image. A member with
    // 8 images that follows 8 others gets 8, 8 / 6.283 = 1.273 and 8.
    colors[s_Names.treeInfo[slot]] = ColorRGBA(imageCount, 1.0f / (2.0f * kPI / imageCount), float(counter), 0.0f);
    colors[s_Names.treeSize[slot]] = ColorRGBA(entry.width, entry.height, entry.bottom, 0.0f);
    for (size_t image = 0; image < entry.imageTexCoords.size() && counter < kMaxImages; ++image, ++counter)
    {
        const Vector4f& rectangle = entry.imageTexCoords[image];
        // The rotation flag travels in the sign of z and w and needs no property of its own: a
        // rotated (0, 0, 0.25, 0.5) is passed on as (0, 0, -0.25, -0.5).
        const float sign = entry.rotated[image] != 0 ? -1.0f : 1.0f;
        colors[s_Names.imageTexCoords[counter]] = ColorRGBA(rectangle.x, rectangle.y, rectangle.z * sign, rectangle.w * sign);
    }
}

// The batch's own properties are zeroed before the CRC, so per-tree values left in a material
// cannot separate it from one that otherwise matches. The zeros are written to the asset's
// material itself, not to a copy. A null material has key 0.
uint32_t BillboardBatchManager::ComputeBatchKey(Material* material)
{
    if (material == nullptr)
        return 0;
    const ColorRGBA zero(0.0f, 0.0f, 0.0f, 0.0f);
    material->SetColor(s_Names.instanceData, zero);
    for (int i = 0; i < kMaxMembers; ++i)
    {
        material->SetColor(s_Names.treeInfo[i], zero);
        material->SetColor(s_Names.treeSize[i], zero);
    }
    for (int i = 0; i < kMaxImages; ++i)
        material->SetColor(s_Names.imageTexCoords[i], zero);
    return material->ComputeCRC();
}

// Covers the values that SetMemberProperties writes. A value added there has to be hashed here
// too, or its changes would go unnoticed.
uint32_t BillboardBatchManager::ComputeImageHash(const BillboardAsset& asset)
{
    uint32_t crc = CRC32Begin();
    const float size[3] = {asset.GetWidth(), asset.GetHeight(), asset.GetBottom()};
    crc = CRC32Update(crc, size, sizeof(size));
    crc = CRC32Update(crc, asset.GetImageTexCoords().data(), asset.GetImageTexCoords().size() * sizeof(Vector4f));
    crc = CRC32Update(crc, asset.GetRotated().data(), asset.GetRotated().size());
    return CRC32End(crc);
}

// Covers what CreateEntryMesh and FillVertices take from the asset, so a change means a new mesh.
uint32_t BillboardBatchManager::ComputeGeometryHash(const BillboardAsset& asset)
{
    uint32_t crc = CRC32Begin();
    crc = CRC32Update(crc, asset.GetVertices().data(), asset.GetVertices().size() * sizeof(Vector2f));
    crc = CRC32Update(crc, asset.GetIndices().data(), asset.GetIndices().size() * sizeof(uint16_t));
    return CRC32End(crc);
}

const VertexChannelFormatAndDimension* BillboardBatchManager::GetBatchChannelFormats()
{
    // Built once on first use and kept in static storage, so the returned pointer stays valid. The
    // second texture coordinate is widened to four components to hold an instance's four values.
    static const VertexChannelFormatAndDimension* const formats = [] {
        static VertexChannelFormatAndDimension table[kShaderChannelCount];
        std::copy(kDefaultVertexChannelFormats, kDefaultVertexChannelFormats + kShaderChannelCount, table);
        table[kShaderChannelTexCoord1].dimension = 4;
        return table;
    }();
    return formats;
}

// Makes a mesh of one billboard in the channel layout of the batch. The outline goes into the
// first texture coordinate; positions and instance values are zero, as no placed instance is known
// here.
Mesh* BillboardBatchManager::CreateEntryMesh(const BillboardAsset& asset, int slot)
{
    Mesh* mesh = CreateMeshObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemRenderer);
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(Object::kHideAndDontSave);
    const dynamic_array<Vector2f>& corners = asset.GetVertices();
    const uint32_t count = uint32_t(corners.size());
    mesh->ResizeVerticesWithFormats(count, kChannelMask, kChannelMask, GetBatchChannelFormats());
    // The channels point into the mesh's vertex memory, so they are fetched after the resize that
    // lays it out.
    StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    StridedChannel<uint32_t> colors = mesh->GetStridedChannel<uint32_t>(kShaderChannelColor, kChannelFormatColor, 4);
    StridedChannel<Vector2f> uv0 = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    StridedChannel<Vector4f> uv1 = mesh->GetStridedChannel<Vector4f>(kShaderChannelTexCoord1, kChannelFormatFloat, 4);
    for (uint32_t v = 0; v < count; ++v)
    {
        positions.At(v) = Vector3f(0.0f, 0.0f, 0.0f);
        // The slot sits in the top byte, where FillVertices also looks for it in slotWord: slot 2
        // gives 0x02000000.
        colors.At(v) = uint32_t(slot) << 24;
        uv0.At(v) = corners[v];
        uv1.At(v) = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices16(asset.GetIndices().data(), uint32_t(asset.GetIndices().size()), 0, kPrimitiveTriangles);
    mesh->SetChannelsDirty(kChannelMask, true);
    return mesh;
}

void BillboardBatchManager::DestroyEntryMesh(AssetEntry& entry)
{
    // After RemoveFromBatch this returns at once, as the wait there has set the fence to 0.
    // RefreshEntries relies on it when it replaces an outline.
    WaitForFence(entry);
    if (entry.mesh != nullptr)
        DestroySingleObject(entry.mesh);
    entry.mesh = nullptr;
}

VertexDeclaration* BillboardBatchManager::GetBatchVertexDeclaration(uint32_t requestedChannels)
{
    // The format is looked up on the first call and kept, while the declaration depends on the
    // requested channels and is fetched each time.
    if (m_BatchVertexFormat == nullptr)
    {
        VertexChannelsLayout layout;
        VertexData::GetDefaultChannelLayout(kChannelMask, GetBatchChannelFormats(), layout.channels);
        m_BatchVertexFormat = GetMeshVertexFormatManager()->GetVertexFormatForLayout(layout);
    }
    return m_BatchVertexFormat->GetVertexDeclaration(requestedChannels);
}

// Camera properties.

void BillboardBatchManager::SetCameraProperties(const Matrix4x4f& cameraToWorld)
{
    // Column 2 is the camera's z axis in world space; the tangent is that axis flattened to the
    // ground and turned by a quarter. For an identity matrix z is (0, 0, 1), the tangent (-1, 0,
    // 0), the normal (0, 0, 1) and the angle atan2(1, 0), about 1.571.
    const Vector3f z(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    Vector3f tangent(-z.z, 0.0f, z.x);
    // Looking straight up or down leaves almost nothing of z in the horizontal plane. The camera's
    // x axis then gives the direction, which avoids dividing by a length near 0.
    if (SqrMagnitude(tangent) <= 1e-6f)
        tangent = Vector3f(cameraToWorld.Get(0, 0), cameraToWorld.Get(1, 0), cameraToWorld.Get(2, 0));
    else
        tangent = tangent / Magnitude(tangent);
    Vector3f normal(tangent.z, 0.0f, -tangent.x);
    // The x axis is used above without normalising, so the normal may have any length, even 0.
    const float length = Magnitude(normal);
    if (length > 0.0f)
        normal = normal / length;
    float angle = std::atan2(-tangent.x, tangent.z);
    // Moves the result of atan2 from -pi..pi to 0..2 pi: -1.571 becomes about 4.712.
    if (angle < 0.0f)
        angle += 2.0f * kPI;
    const float tangentValue[4] = {tangent.x, tangent.y, tangent.z, 0.0f};
    const float normalValue[4] = {normal.x, normal.y, normal.z, 0.0f};
    m_CameraProperties.AddVector(s_Names.billboardTangent, tangentValue);
    m_CameraProperties.AddVector(s_Names.billboardNormal, normalValue);
    m_CameraProperties.AddFloat(s_Names.cameraXZAngle, angle);
}

// Runs.

bool BillboardBatchManager::FindBatch(const Material* material, const ChannelAssigns& channels)
{
    // Opens a run on the batch that owns the material and drops what an earlier run had gathered.
    // The address of channels is kept, so the object has to outlive the run. When no batch
    // matches, an open run is left as it was.
    for (Batch* batch : m_Batches)
    {
        // A batch material is null until it is first built, so without the null test a null
        // argument could match such a batch.
        if (material != nullptr && (batch->rendererMaterial == material || batch->terrainMaterial == material))
        {
            EndRun();
            m_CurrentBatch = batch;
            m_CurrentChannels = &channels;
            return true;
        }
    }
    return false;
}

// Requires an open run, as it reads m_CurrentBatch. On success it stores the asset's slot and its
// vertex and index counts; on failure the values of the previous asset stay.
bool BillboardBatchManager::FindRunSlot(int32_t assetID)
{
    for (size_t i = 0; i < m_CurrentBatch->slots.size(); ++i)
    {
        const AssetEntry* entry = m_CurrentBatch->slots[i];
        if (entry == nullptr || entry->assetID != assetID)
            continue;
        m_RunAssetID = assetID;
        m_RunSlot = uint32_t(i);
        m_RunAssetVertices = uint32_t(entry->vertices.size());
        m_RunAssetIndices = uint32_t(entry->indices.size());
        return true;
    }
    // Slot 255 would name no member: there is nothing to expand such an instance from.
    return false;
}

void BillboardBatchManager::DrawRun()
{
    // A run without a batch or instances issues no draw and is just reset.
    if (m_CurrentBatch != nullptr && !m_Instances.empty())
    {
        GfxDevice& device = GetGfxDevice();
        // The number is taken before the draw and the fence inserted after it, so a wait on that
        // number covers the whole draw. Each member used is stamped with it, which lets
        // WaitForFence hold back changes to its arrays.
        const uint32_t fence = device.GetNextCPUFence();
        const BillboardBatchMember* members[kMaxMembers] = {};
        for (size_t slot = 0; slot < m_CurrentBatch->slots.size() && slot < kMaxMembers; ++slot)
        {
            AssetEntry* entry = m_CurrentBatch->slots[slot];
            // The slot's pointer stays null, and FillVertices passes over instances that name it.
            if (entry == nullptr || entry->referenceCount < 1)
                continue;
            entry->fence = fence;
            members[slot] = entry;
        }
        // FillVertices checks no limit when writing, so these totals have to cover all the
        // instances gathered.
        device.BeginDynamicBatching(*m_CurrentChannels, kChannelMask, kStride,
                                    GetBatchVertexDeclaration(m_CurrentChannels->sourceMap), int(m_VertexTotal),
                                    int(m_IndexTotal), kPrimitiveTriangles);
        // An instance counts as eight floats, so 3 instances are passed as 24 values.
        device.DynamicBatchBillboards(members, kMaxMembers, reinterpret_cast<const float*>(m_Instances.data()),
                                      int(m_Instances.size() * 8));
        device.EndDynamicBatching(0);
        device.InsertCPUFence();
    }
    EndRun();
}

void BillboardBatchManager::EndRun()
{
    m_CurrentBatch = nullptr;
    m_CurrentChannels = nullptr;
    m_Instances.clear();
    // AddBillboardAsset refuses ID 0, so after the reset no registered asset equals the remembered
    // one.
    m_RunAssetID = 0;
    m_VertexTotal = 0;
    m_IndexTotal = 0;
}

// Works from its arguments alone and touches no manager state. With baseVertex 100 and two
// billboards of 4 vertices, index 2 is written as 102 and then 106, and 8 vertices are reported.
// The return value counts all instances, skipped ones included.
uint32_t BillboardBatchManager::FillVertices(uint8_t* vertexWrite, uint16_t* indexWrite, uint32_t baseVertex,
                                             const BillboardBatchMember* const* members, int memberCount,
                                             const float* instances, int valueCount, uint32_t* outVertices,
                                             uint32_t* outIndices)
{
    const int count = valueCount / 8;
    uint32_t base = baseVertex;
    uint32_t indexTotal = 0;
    auto* vertices = reinterpret_cast<BillboardBatchVertex*>(vertexWrite);
    for (int i = 0; i < count; ++i)
    {
        BillboardInstance instance;
        // Copied and not cast, so the float array need not meet the alignment of
        // BillboardInstance.
        std::memcpy(&instance, instances + size_t(i) * 8, sizeof(instance));
        const uint32_t slot = instance.slotWord >> 24;
        // A slot past the table or without a member yields nothing: neither the write positions
        // nor base move, so the output has no gaps.
        const BillboardBatchMember* member = int(slot) < memberCount ? members[slot] : nullptr;
        if (member == nullptr)
            continue;
        // Every index, an odd last one included, moved to this instance's vertices.
        for (uint16_t index : member->indices)
            indexWrite[indexTotal++] = uint16_t(index + base);
        for (const Vector2f& corner : member->vertices)
        {
            // The vertices of one billboard share the instance's values and differ in corner.
            BillboardBatchVertex& vertex = *vertices++;
            vertex.position = instance.position;
            vertex.slotWord = instance.slotWord;
            vertex.corner = corner;
            vertex.instance[0] = instance.width;
            vertex.instance[1] = instance.height;
            vertex.instance[2] = instance.rotation;
            vertex.instance[3] = instance.value;
        }
        // The next instance's indices count from the first vertex written for it.
        base += uint32_t(member->vertices.size());
    }
    *outVertices = base - baseVertex;
    *outIndices = indexTotal;
    return uint32_t(count);
}

// The per-frame deformation of skinned mesh renderers: the deformation record of one renderer,
// its skin matrices, the hand-over to the device (GPU skinning or a geometry job writing straight
// into the renderer's mapped vertex buffer) and the blend-shape weights.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/GraphicsDevice/GeometryJobs.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// Blend-shape weights at or below this apply nothing.
constexpr float kMinimumBlendShapeWeight = 0.0001f;
// Geometry job instructions for this many renderers stay on the stack.
constexpr int kStackGeometryJobs = 62;
// Vertex buffer usages: 1 dynamic, 2 dynamic on a device without GPU programs, 3 GPU skinning output.
constexpr int kUsageDynamic = 1;
constexpr int kUsageDynamicNoPrograms = 2;
constexpr int kUsageSkinOutput = 3;
} // namespace

// One failed condition sends the renderer down the CPU path. A cloth rules the GPU out because it
// works on the deformed vertices in m_CpuVertices.
bool SkinnedMeshRenderer::CanUseGPUSkinning() const
{
    // The device hands out pose buffers only when it skins on the GPU.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return m_Cloth == nullptr && m_PoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning;
}

// Works in place: out first receives the bone world matrices, then each entry is overwritten with
// its skin matrix. It needs room for count matrices and a non-null m_CachedMesh. After a false
// result its contents are not skin matrices.
bool SkinnedMeshRenderer::GetSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count)
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = m_CachedMesh->GetBindPoses();
    for (int i = 0; i < count; ++i)
    {
        // The temporary keeps the source and the result of each multiplication apart, since out[i]
        // is both the input and the final output.
        Matrix4x4f world;
        MultiplyMatrices4x4(base, out[i], world);
        // A bone beyond the bind poses keeps base x bone world, as if its bind pose were the
        // identity.
        if (size_t(i) < bindPoses.size())
            MultiplyMatrices4x4(world, bindPoses[size_t(i)], out[i]);
        else
            out[i] = world;
    }
    return true;
}

// Settles bones, active blend shapes and GPU use first, then allocates the record, fills it and
// sizes the device buffer. A returned record belongs to the caller. A GPU record comes back
// without channel offsets or a CPU destination.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinInfo(int flags, JobBatchDispatcher* batch)
{
    // Cleared ahead of the early returns, so a call that finds nothing to deform also clears the
    // request.
    m_NeedsSkinning = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    int boneCount = int(mesh->GetBindPoses().size());
    // The stored weights and the channel count can differ in length, because SetBlendShapeWeight
    // grows the array on demand. The smaller one bounds the scan.
    const size_t weightCount = std::min<size_t>(m_BlendShapeCount, m_BlendShapeWeights.size());
    int shapeCount = 0;
    // Searches from the end, so shapeCount is one past the last active weight, not the number of
    // active ones. Weights {0, 50, 0, 20, 0} give 4; the zeros in between stay so that an index
    // still names its channel.
    for (size_t i = weightCount; i > 0; --i)
    {
        if (m_BlendShapeWeights[i - 1] > kMinimumBlendShapeWeight)
        {
            shapeCount = int(i);
            break;
        }
    }
    bool useGPU = false;
    if (boneCount > 0)
    {
        // The vertices' bone indices select entries of skinMatrices, which holds boneCount
        // matrices, so they are checked before a record exists.
        if (!mesh->VerifyBoneIndices(boneCount))
        {
            ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
            return nullptr;
        }
        // Bind poses without vertex weights cannot move anything. The mesh goes on as one without
        // bones, and its blend shapes still apply.
        if (mesh->GetSharedMeshData().m_Skin.empty())
            boneCount = 0;
        else if (m_Bones.empty())
        {
            // Binds on first need. If no skeleton is found the mesh is deformed without bones, and
            // the next call tries again because the indices are still empty.
            if (m_SkeletonIndices.empty())
                BindToAnimator();
            if (m_SkeletonIndices.empty())
                boneCount = 0;
        }
        // Blend shapes are applied on the CPU, so a renderer with active ones never skins on the GPU.
        if (boneCount > 0 && shapeCount == 0 && (flags & kSkinAllowGPU) != 0)
            useGPU = CanUseGPUSkinning();
    }
    const VertexData& vertices = mesh->GetVertexData();
    // Stream 0 alone is deformed: the source pointer, the stride and the buffer size below all
    // come from it.
    const StreamInfo& stream = vertices.GetStream(0);
    // A mesh whose vertex bytes were freed after upload has nothing to deform from.
    if (vertices.GetDataPtr() == nullptr || mesh->GetVertexCount() == 0)
        return nullptr;
    int bonesPerVertex = 0;
    if (boneCount > 0)
    {
        bonesPerVertex = GetBonesPerVertex();
        // Any other count (a damaged m_Quality) would leave the vertex buffer unwritten.
        if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
            return nullptr;
    }

    // Without bones a cloth's vertices still carry the root's scale, which its frame leaves out.
    const bool clothScale = boneCount == 0 && m_Cloth != nullptr;
    // A cloth without bones gets room for one matrix, the root's scale, while info->boneCount
    // stays 0. From here on a failure has to release the record before returning.
    SkinMeshInfo* info = SkinMeshInfo::Allocate(clothScale ? 1 : boneCount, shapeCount);
    if (info == nullptr)
        return nullptr;
    if (clothScale)
    {
        Transform* root = GetActualRootBone();
        info->skinMatrices[0].SetIdentity();
        if (root != nullptr)
            info->skinMatrices[0] = Matrix4x4f(root->GetWorldScale3x3());
    }
    info->vertexCount = int32_t(mesh->GetVertexCount());
    info->useGPU = useGPU;
    info->boneCount = boneCount;
    if (boneCount > 0)
    {
        info->bonesPerVertex = bonesPerVertex;
        info->boneWeights = mesh->GetBoneWeights(bonesPerVertex);
        // The base moves world space into the root's frame but leaves the root's scale out, so
        // distances stay in world units. With an unrotated root at x = 3 and scale 2, a point at
        // world x = 5 lands at 2, not 1.
        Transform* root = GetActualRootBone();
        Matrix4x4f base;
        if (root != nullptr)
            base = root->GetWorldToLocalMatrixNoScale();
        else
            base.SetIdentity();
        // With m_Bones set the matrices are complete when this branch ends. With an animator a job
        // writes them later, and they must not be read before poseFence is done.
        if (!m_Bones.empty())
        {
            if (!GetSkinMatrices(base, info->skinMatrices, boneCount))
            {
                SkinMeshInfo::Release(info);
                return nullptr;
            }
        }
        else
        {
            SkinningPoseJobData* job = nullptr;
            if (!CreateAnimatorPoseJob(true, info->skinMatrices, boneCount, job))
            {
                SkinMeshInfo::Release(info);
                return nullptr;
            }
            ScheduleAnimatorPoseJob(*job, batch);
            // Copied after scheduling, so that the record waits for the job just scheduled and not
            // for an earlier one.
            info->poseFence = m_PoseJobFence;
        }
    }
    if (shapeCount > 0)
    {
        std::copy(m_BlendShapeWeights.begin(), m_BlendShapeWeights.begin() + shapeCount, info->blendShapeWeights);
        info->blendShapeCount = shapeCount;
        info->blendShapes = &mesh->GetBlendShapes();
    }
    // Points into the mesh's own bytes, as blendShapes points to the mesh's shapes, so the mesh
    // data has to outlive the deformation.
    info->source = vertices.GetDataPtr() + stream.offset;
    // The output keeps the input's layout, so one set of channel offsets fits both. A stride of 40
    // with 1000 vertices needs 40000 bytes.
    info->inputStride = info->outputStride = int32_t(stream.stride);

    const int size = int(stream.stride) * info->vertexCount;
    // SkinForCloth passes kSkinKeepVertexBuffer to leave the device buffer alone. Without a device
    // there is no buffer to size.
    if ((flags & kSkinKeepVertexBuffer) == 0 && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_SkinnedVertices == nullptr)
        {
            m_SkinnedVertices = device.CreateVertexBuffer();
            // No usage equals -1, so a new buffer is sized below even if its size matches the old
            // m_SkinnedSize.
            m_SkinnedUsage = -1;
        }
        const int usage = useGPU ? kUsageSkinOutput : device.GetRenderer() == 0 ? kUsageDynamicNoPrograms
                                                                                : kUsageDynamic;
        // Respecified only on a change. A renderer that leaves GPU skinning because a blend shape
        // became active goes from usage 3 to 1 or 2 at the same size, which counts as one.
        if (m_SkinnedVertices != nullptr && (usage != m_SkinnedUsage || size != m_SkinnedSize))
        {
            device.UpdateVertexBuffer(m_SkinnedVertices, usage, 0, size, nullptr);
            m_SkinnedUsage = usage;
            m_SkinnedSize = size;
        }
    }
    if (useGPU)
        return info;
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    info->hasNormals = normal.IsValid();
    info->normalOffset = normal.offset;
    info->hasTangents = tangent.IsValid();
    info->tangentOffset = tangent.offset;
    if ((flags & kSkinIntoCpuVertices) != 0)
    {
        // The record borrows this array: resizing it while the record is in use could leave
        // destination dangling.
        m_CpuVertices.resize(size_t(size));
        info->destination = m_CpuVertices.data();
    }
    return info;
}

// Adds the mesh's weight buffer for the GPU path; CPU records read boneWeights instead.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags, JobBatchDispatcher* batch)
{
    SkinMeshInfo* info = PrepareSkinInfo(flags, batch);
    if (info != nullptr && info->useGPU)
        info->gpuBoneWeights = m_CachedMesh->GetSkinBuffer(info->bonesPerVertex);
    return info;
}

void SkinnedMeshRenderer::EndPendingGeometryJob()
{
    // Fence 0 means no job is pending, so repeated calls cost nothing.
    if (m_GeometryJobFence == 0)
        return;
    if (IsGfxDevice())
        GetGfxDevice().EndGeometryJob(m_GeometryJobFence);
    m_GeometryJobFence = 0;
}

// Takes the record over: the GPU path releases it here, the CPU path hands it to the geometry job.
// The caller must not touch it afterwards, and instructions needs a free entry at count.
void SkinnedMeshRenderer::SkinMesh(SkinMeshInfo* info, bool isLastGPU, GfxDevice& device,
                                   GeometryJobInstruction* instructions, int& count)
{
    // The earlier job writes the same vertex buffer, and its fence would be lost when
    // m_GeometryJobFence is replaced below.
    EndPendingGeometryJob();
    if (info->useGPU)
    {
        if (!info->poseFence.IsEmpty())
        {
            // The device reads the matrices in the next call, so an animator's pose job has to
            // finish first.
            SyncFence(info->poseFence);
            info->poseFence = JobFence();
        }
        device.UpdateSkinPoseBuffer(m_PoseBuffer, info->skinMatrices, info->boneCount);
        MeshBuffers buffers;
        const uint32_t channels = m_CachedMesh->GetChannelMask();
        // If the mesh yields no vertex stream the draw is skipped, but the record is still
        // released below.
        if (m_CachedMesh->GetVertexBufferData(buffers, channels, nullptr, 0) && buffers.streamCount > 0)
        {
            // The second value follows the bone count: 4 gives 32, 2 gives 16 and 1 gives 4.
            // PrepareSkinInfo refuses other counts, so the last case stands for 1.
            const VertexStreamSource weights{info->gpuBoneWeights, uint32_t(info->bonesPerVertex == 4   ? 32
                                                                            : info->bonesPerVertex == 2 ? 16
                                                                                                        : 4)};
            device.SkinOnGPU(buffers.streams[0], m_SkinnedVertices, m_PoseBuffer, weights, info->vertexCount,
                             info->bonesPerVertex, channels, isLastGPU);
        }
        SkinMeshInfo::Release(info);
        return;
    }
    info->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    m_GeometryJobFence = device.CreateGeometryJobFence();
    // With count at 3 this fills instructions[3] and leaves 4. GPU records leave count alone, so
    // it cannot exceed the number of records.
    GeometryJobInstruction& instruction = instructions[count++];
    instruction.fence = m_GeometryJobFence;
    instruction.data = info;
    instruction.target = m_SkinnedVertices;
    instruction.writeOffset = 0;
    // The size comes from PrepareSkinInfo, so the record must have been prepared without
    // kSkinKeepVertexBuffer.
    instruction.writeSize = uint32_t(m_SkinnedSize);
}

// True means the job was handed over, not that it has finished; EndPendingGeometryJob ends it.
// Flags of 0 keep the record on the CPU path, so count becomes 1.
bool SkinnedMeshRenderer::SkinMeshImmediate()
{
    SkinMeshInfo* info = PrepareSkin(0, nullptr);
    if (info == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction instruction;
    int count = 0;
    SkinMesh(info, false, device, &instruction, count);
    if (count != 0)
        device.ScheduleGeometryJobs(&DeformSkinnedMeshJob, &instruction, count);
    return true;
}

namespace
{
// The cloth pass's deformation: the record outlives the job until its cloth has read it.
void DeformForClothJob(void* record)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(record));
}
} // namespace

// Runs in stages: prepare all records, start the pose jobs, then deform. Preparing everything
// first lets the pose jobs run side by side before anything waits for them.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool gpuPass, dynamic_array<SkinnedMeshRenderer*>* clothList)
{
    const int active = CountActiveRenderers();
    // The cloth pass goes on without a device because its results go to CPU memory.
    if (active == 0 || (gpuPass && !IsGfxDevice()))
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    renderers.reserve(size_t(active));
    records.reserve(size_t(active));
    SkinMeshInfo* lastGPU = nullptr;
    {
        JobBatchDispatcher batch;
        ListNode& head = ActiveList();
        // The list is a ring and head is its end mark, so the walk stops there without reading
        // head's owner.
        for (ListNode* node = head.next; node != &head; node = node->next)
        {
            // Splits the list between the passes: a renderer without a cloth passes this test when
            // gpuPass is true, one with a cloth when it is false.
            if ((node->owner->m_Cloth == nullptr) != gpuPass)
                continue;
            SkinMeshInfo* info = node->owner->PrepareSkin(gpuPass ? kSkinAllowGPU : kSkinIntoCpuVertices, &batch);
            if (info == nullptr)
                continue;
            // Both arrays grow together, so index i names a renderer and its own record. Renderers
            // with nothing to deform are in neither.
            renderers.push_back(node->owner);
            records.push_back(info);
            if (info->useGPU)
                lastGPU = info;
        }
        // The pose jobs start here.
        batch.KickJobs();
    }
    if (records.empty())
        return;
    if (!gpuPass)
    {
        std::vector<JobFence> fences(records.size());
        // All jobs are scheduled before the first wait; waiting inside this loop would run them
        // one after another.
        for (size_t i = 0; i < records.size(); ++i)
            ScheduleJob(fences[i], &DeformForClothJob, records[i]);
        for (size_t i = 0; i < records.size(); ++i)
        {
            // The cloth reads the vertices the job writes, and the upload reads the record, so the
            // order is wait, upload, release.
            SyncFence(fences[i]);
            renderers[i]->UploadToCloth(*records[i], false);
            SkinMeshInfo::Release(records[i]);
            if (clothList != nullptr)
                clothList->push_back(renderers[i]);
        }
        return;
    }
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction stackInstructions[kStackGeometryJobs];
    dynamic_array<GeometryJobInstruction> heapInstructions(kMemTempAlloc);
    GeometryJobInstruction* instructions = stackInstructions;
    // Up to 62 records use the stack array; the 63rd moves all of them to the heap. The size
    // covers the case that no record skins on the GPU.
    if (records.size() > size_t(kStackGeometryJobs))
    {
        heapInstructions.resize(records.size());
        instructions = heapInstructions.data();
    }
    int count = 0;
    for (size_t i = 0; i < records.size(); ++i)
        renderers[i]->SkinMesh(records[i], records[i] == lastGPU, device, instructions, count);
    device.ScheduleGeometryJobs(&DeformSkinnedMeshJob, instructions, count);
}

// Cloth.

void SkinnedMeshRenderer::SkinForCloth()
{
    // The batch is null and the deformation runs on the calling thread, so the vertices are ready
    // for the upload two steps later.
    SkinMeshInfo* info = PrepareSkinInfo(kSkinKeepVertexBuffer | kSkinIntoCpuVertices, nullptr);
    if (info == nullptr)
        return;
    DeformSkinnedMesh(*info);
    UploadToCloth(*info, true);
    SkinMeshInfo::Release(info);
}

void SkinnedMeshRenderer::UploadToCloth(SkinMeshInfo& info, bool apply)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr || m_Cloth == nullptr || info.destination == nullptr)
        return;
    uint8_t* vertices = info.destination;
    // Normals and tangents share the vertex stride, so each pointer is the first vertex plus the
    // channel's offset. A missing channel is passed as null.
    physics->UpdateClothMesh(*m_Cloth, vertices, info.hasNormals ? vertices + info.normalOffset : nullptr,
                             info.hasTangents ? vertices + info.tangentOffset : nullptr, info.outputStride, apply);
}

void SkinnedMeshRenderer::UpdateClothTransforms(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    IPhysics* physics = GetIPhysics();
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (!renderer->m_CpuVertices.empty() && renderer->m_SkinnedVertices != nullptr && IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            const int size = int(renderer->m_CpuVertices.size());
            // If the buffer cannot be mapped the copy is skipped and the bounds below are still
            // updated.
            if (void* mapped = device.BeginVertexBufferWrite(renderer->m_SkinnedVertices, 0, size))
            {
                std::memcpy(mapped, renderer->m_CpuVertices.data(), size_t(size));
                device.EndVertexBufferWrite(renderer->m_SkinnedVertices, size);
            }
        }
        AABB bounds;
        if (physics != nullptr && renderer->m_Cloth != nullptr && physics->GetClothBounds(*renderer->m_Cloth, bounds))
        {
            renderer->m_AABB = bounds;
            // The cloth's box is now the current one, so it is no longer marked dirty.
            renderer->m_DirtyAABB = false;
        }
        renderer->m_TransformDirty = true;
        renderer->SetTransformInfoDirty();
    }
}

// Blend-shape weights.

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // refuses both ends.
    if (uint32_t(index) >= m_BlendShapeCount)
    {
        ErrorStringMsg("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeWeights.size()));
        return;
    }
    // Grows to the full channel count at once. With 2 weights stored and 5 channels, setting index
    // 3 makes 5 entries, with 2 and 4 at zero.
    if (size_t(index) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize(m_BlendShapeCount, 0.0f);
    m_BlendShapeWeights[size_t(index)] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // Weights stored beyond the mesh's channels read as 0: with 5 stored and 3 channels, index 4
    // gives 0.
    const size_t count = std::min<size_t>(m_BlendShapeWeights.size(), m_BlendShapeCount);
    return index >= 0 && size_t(index) < count ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

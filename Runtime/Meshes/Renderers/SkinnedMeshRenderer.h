#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class Component;
class GPUSkinPoseBuffer;
class GfxDevice;
class JobBatchDispatcher;
class VertexBuffer;
struct GeometryJobInstruction;
struct SkinMeshInfo;
struct SkinningPoseJobData;

// Draws a mesh deformed every frame by its bones and blend-shape weights. The bones are either
// m_Bones (one transform per bind pose) or, with m_Bones empty, the skeleton of an animator on the
// game object or above it, found by the mesh's bone-name hashes through the animation module. The
// renderer owns the device buffer the deformed vertices go into and the GPU pose buffer. Only
// renderers visible to a camera, enabled and active are deformed, once per frame, by
// UpdateAllSkinnedMeshes (SkinnedMeshSkinning.cpp). Main thread only; the deformation itself runs
// on the job workers.
class SkinnedMeshRenderer : public Renderer
{
public:
    // PrepareSkinInfo flags.
    enum
    {
        kSkinKeepVertexBuffer = 1,
        kSkinIntoCpuVertices = 2,
        kSkinAllowGPU = 8
    };

    explicit SkinnedMeshRenderer(MemLabelId label);
    ~SkinnedMeshRenderer() override;

    int GetClassIDVirtual() const override { return kSkinnedMeshRendererClassID; }
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    void Deactivate(int mode) override;
    ZOLVA_TRANSFER_SLOTS
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    uint32_t GetMeshHandle() const override { return m_CachedMesh != nullptr ? m_CachedMesh->GetMeshHandle() : 0; }

    virtual void BecameVisible();
    virtual void BecameInvisible();

    // The mesh reference resolved (loaded when needed); null without one.
    Mesh* GetMesh() const;
    void SetMesh(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(PPtr<Transform> root);
    // The root bone when it is loaded (never loads it), else the transform the renderer is placed by.
    Transform* GetActualRootBone() const;
    void SetQuality(int bonesPerVertex) { m_Quality = bonesPerVertex; }
    int GetQuality() const { return m_Quality; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    const AABB& GetLocalBounds() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }
    VertexBuffer* GetSkinnedVertices() const { return m_SkinnedVertices; }
    // The bones per vertex the renderer deforms with: m_Quality, or the current quality level's
    // "blendWeights" when it is 0.
    int GetBonesPerVertex() const;

    // The animator binding: skeleton indices per bind pose and the renderer's own skeleton index.
    void BindToAnimator();
    void ReleaseAnimatorBinding();
    const dynamic_array<uint16_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    uint32_t GetRootSkeletonIndex() const { return m_RootSkeletonIndex; }
    Object* GetBoundAnimator() const { return m_BoundAnimator; }

    // World matrices of the first count bones (identity for a missing one); false when none
    // could be read.
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    // base x bone world x bind pose for each of the first count bones.
    bool GetSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count);
    // The box around the per-bone bind-space boxes carried by the bone matrices.
    bool CalculateBoneBounds(const Matrix4x4f* boneMatrices, int count, MinMaxAABB& out);
    bool CalculateRootLocalBounds(MinMaxAABB& out);

    void UpdateCachedMesh();
    void UpdateActiveList(bool active);
    bool IsInActiveList() const { return m_ActiveNode.IsLinked(); }

    // Blend-shape weights, one per channel of the mesh. A set index at or above the channel
    // count is refused with an error; reading it gives 0.
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    uint32_t GetBlendShapeCount() const { return m_BlendShapeCount; }

    // The deformation of one frame (SkinnedMeshSkinning.cpp). PrepareSkinInfo fills a record
    // (null: nothing to deform this frame); the caller hands it to SkinMesh or deforms and
    // releases it itself.
    SkinMeshInfo* PrepareSkinInfo(int flags, JobBatchDispatcher* batch);
    SkinMeshInfo* PrepareSkin(int flags, JobBatchDispatcher* batch);
    // GPU: skins through the pose buffer and releases the record. CPU: appends a geometry job
    // instruction for the record (count grows by one).
    void SkinMesh(SkinMeshInfo* info, bool isLastGPU, GfxDevice& device, GeometryJobInstruction* instructions,
                  int& count);
    // Deforms now (as a geometry job); false when there is nothing to deform.
    bool SkinMeshImmediate();
    // Ends this renderer's pending geometry job: runs before it deforms again and before it draws.
    void EndPendingGeometryJob();
    uint32_t GetGeometryJobFence() const { return m_GeometryJobFence; }

    // Deforms every renderer of the active list without a cloth, once per frame, through the
    // device's geometry jobs (or GPU skinning where the device offers it). Call while the device
    // is valid.
    static void UpdateAllSkinnedMeshes() { UpdateAllSkinnedMeshes(true, nullptr); }
    // The pass above (gpuPass), or the cloth pass: every active renderer with a cloth deformed on
    // the job workers into its CPU buffer, handed to its cloth through the physics module (to be
    // written back after the cloth step) and appended to clothList.
    static void UpdateAllSkinnedMeshes(bool gpuPass, dynamic_array<SkinnedMeshRenderer*>* clothList);
    // After the cloth step: each renderer's CPU buffer into its device buffer, and its bounds
    // from its cloth's (in the root bone's frame).
    static void UpdateClothTransforms(const dynamic_array<SkinnedMeshRenderer*>& renderers);

    // The Cloth component that simulates this renderer's vertices, or null; the cloth sets and
    // clears it. A renderer with a cloth skins on the CPU, without the root's scale in its matrix.
    void SetCloth(Component* cloth);
    Component* GetCloth() const { return m_Cloth; }
    // The deformed vertices the cloth reads and writes: one mesh vertex per stride.
    const dynamic_array<uint8_t>& GetCpuVertices() const { return m_CpuVertices; }
    // The renderers to deform this frame, newest first.
    static int CountActiveRenderers();

    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();
    static void InstallClassCallbacks();

private:
    class ListNode : public IntrusiveListLink<ListNode>
    {
    public:
        explicit ListNode(SkinnedMeshRenderer* owner = nullptr) : owner(owner) {}
        ~ListNode() { Unlink(); }
        SkinnedMeshRenderer* owner;
    };

    bool IsSkinned() const;
    void WaitForPoseJob();
    // The animator pose job's record for the first count bones (freed by the job); false when the
    // renderer has no skeleton binding or the module no pose job.
    bool CreateAnimatorPoseJob(bool withBindPoses, Matrix4x4f* out, int count, SkinningPoseJobData*& job);
    // Schedules the job after the animator's pose and moves the pose's fence forward to it.
    void ScheduleAnimatorPoseJob(SkinningPoseJobData& job, JobBatchDispatcher* batch);
    bool CanUseGPUSkinning() const;
    // Deforms into the CPU buffer now and hands the result to the cloth with its last simulated
    // state written back at once.
    void SkinForCloth();
    void UploadToCloth(SkinMeshInfo& info, bool apply);
    static void OnAnimatorEvent(void* userData, Object* object, int eventKind);
    static void OnBecameVisibleMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnBecameInvisibleMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnMeshDeletedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static ListNode& ActiveList();

    JobFence m_PoseJobFence;
    uint32_t m_GeometryJobFence = 0;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonIndices;
    uint32_t m_RootSkeletonIndex = 0;
    Object* m_BoundAnimator = nullptr;
    uint32_t m_BlendShapeCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_VisibleToCamera = false;
    VertexBuffer* m_SkinnedVertices = nullptr;
    // What m_SkinnedVertices was last sized with.
    int m_SkinnedUsage = -1;
    int m_SkinnedSize = 0;
    dynamic_array<uint8_t> m_CpuVertices;
    bool m_NeedsSkinning = false;
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    Component* m_Cloth = nullptr;
    MeshUserNode m_MeshUser;
    ListNode m_ActiveNode;
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kHidden = 1,
        kNotEditable = 0x800
    };
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kNotEditable);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kNotEditable);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHidden);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kHidden);
    transfer.Align();
}

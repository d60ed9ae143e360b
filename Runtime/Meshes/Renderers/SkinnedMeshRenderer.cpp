// The skinned mesh renderer component: its references, its place on the active list, the
// animator binding, bounds and drawing. The per-frame deformation is in SkinnedMeshSkinning.cpp.
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <limits>
#include <string>

#include <zlib.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/RendererAnimationBindings.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The animator class the bones of a renderer without m_Bones are looked up in.
constexpr int kAnimatorClassID = 95;
// The animator's event when it releases its evaluation data.
constexpr int kAnimatorEventReleaseData = 3;
// Bone matrices for bounds stay on the stack up to this many bones.
constexpr int kStackBoneMatrices = 31;

// Scratch room for count bone matrices: on the stack while few, else temporary memory.
class BoneMatrixScratch
{
public:
    // 31 bones or fewer use the member array, 32 or more a 16-byte aligned block. The matrices
    // start without values in the allocated case, so callers must fill them before reading.
    explicit BoneMatrixScratch(int count)
        : m_Matrices(count <= kStackBoneMatrices
                         ? m_Stack
                         : static_cast<Matrix4x4f*>(ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Matrix4x4f) * size_t(count), 16)))
    {
    }
    ~BoneMatrixScratch()
    {
        if (m_Matrices != m_Stack)
            ZOLVA_FREE(kMemTempAlloc, m_Matrices);
    }
    // m_Matrices may point into this very object, and otherwise owns a block. A copy would point
    // into the source's array or free the block twice.
    BoneMatrixScratch(const BoneMatrixScratch&) = delete;
    BoneMatrixScratch& operator=(const BoneMatrixScratch&) = delete;
    Matrix4x4f* Get() { return m_Matrices; }

private:
    Matrix4x4f m_Stack[kStackBoneMatrices];
    Matrix4x4f* m_Matrices;
};

// Recognises a box no point was ever added to, with its minimum still at plus infinity or its
// maximum still at minus infinity. Such a box must not be transformed, because adding opposite
// infinities to find a centre gives NaN.
bool IsEmptyBoneBox(const MinMaxAABB& box)
{
    const float infinity = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == infinity && box.m_Min.y == infinity && box.m_Min.z == infinity) ||
           (box.m_Max.x == -infinity && box.m_Max.y == -infinity && box.m_Max.z == -infinity);
}

// The pose job the renderer schedules: the module's job, then the record is freed.
struct PoseJob
{
    // Must stay the first member. CreateAnimatorPoseJob hands out the address of data, and
    // RunPoseJob casts that same address back to the whole record.
    SkinningPoseJobData data;
    JobFunction moduleJob;
};

// Consumes the record, whether it runs as a scheduled job or is called directly: the caller must
// not touch it afterwards. The shared mesh data is null when the job was made without bind poses.
// The destructor is called by hand because the record was built with placement new.
void RunPoseJob(void* userData)
{
    PoseJob* job = static_cast<PoseJob*>(userData);
    job->moduleJob(&job->data);
    if (job->data.sharedMeshData != nullptr)
        job->data.sharedMeshData->Release();
    job->~PoseJob();
    ZOLVA_FREE(kMemTempJobAlloc, job);
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(SkinnedMeshRenderer)

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label)
    : Renderer(kRendererSkinnedMesh, label),
      m_Bones(kMemDynamicArray),
      m_SkeletonIndices(kMemDynamicArray),
      m_BlendShapeWeights(label),
      m_CpuVertices(kMemDynamicArray),
      m_MeshUser(this),
      m_ActiveNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The job reads m_SkeletonIndices through a raw pointer, so it has to finish before the
    // members are destroyed.
    WaitForPoseJob();
}

// The list is circular and its head is no renderer. The head has to be linked to itself before the
// first insertion or walk, which the first call does.
SkinnedMeshRenderer::ListNode& SkinnedMeshRenderer::ActiveList()
{
    static ListNode head;
    if (!head.IsLinked())
        head.MakeEmptyHead();
    return head;
}

int SkinnedMeshRenderer::CountActiveRenderers()
{
    ListNode& head = ActiveList();
    int count = 0;
    // The walk ends on returning to the head, so an empty list counts 0.
    for (ListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

void SkinnedMeshRenderer::SetDefaults()
{
    // Quality 0 is not a bone count: it makes GetBonesPerVertex ask the quality settings.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SkinnedMeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Waking can happen more than once, so the pose buffer is made only while there is none.
    // CleanupBeforeDestroy deletes it.
    if (m_PoseBuffer == nullptr && IsGfxDevice())
        m_PoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    Renderer::AwakeAfterLoad(mode);
    UpdateCachedMesh();
    UpdateActiveList(IsActive());
    // UpdateCachedMesh marks the transform dirty only when the mesh changed. Loading may have
    // changed bones or bounds with the same mesh, so it is marked here in any case.
    m_TransformDirty = true;
    SetTransformInfoDirty();
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Renderer::Deactivate(mode);
    // Passes false outright instead of asking IsActive, so the renderer leaves the list whatever
    // its state says at this point.
    UpdateActiveList(false);
    ReleaseAnimatorBinding();
}

// The list links and the animator's event go first, since both hold pointers to this object. The
// graphics objects can be deleted only while a device exists, but their pointers are cleared
// either way.
void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    m_MeshUser.Unlink();
    m_ActiveNode.Unlink();
    ReleaseAnimatorBinding();
    // A pending job still writes into the vertex buffer deleted below.
    EndPendingGeometryJob();
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_PoseBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(m_PoseBuffer);
        if (m_SkinnedVertices != nullptr)
            device.DeleteVertexBuffer(m_SkinnedVertices);
    }
    m_PoseBuffer = nullptr;
    m_SkinnedVertices = nullptr;
    m_CachedMesh = nullptr;
    m_Cloth = nullptr;
    Renderer::CleanupBeforeDestroy();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

// Whether bone matrices come from m_Bones or from the animator depends on this array being empty,
// so a binding made for the old state is dropped.
void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    ReleaseAnimatorBinding();
    m_TransformDirty = true;
    SetTransformInfoDirty();
}

void SkinnedMeshRenderer::SetRootBone(PPtr<Transform> root)
{
    m_RootBone = root;
    m_TransformDirty = true;
    SetTransformInfoDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    m_TransformDirty = true;
    SetTransformInfoDirty();
}

// Never returns the stored reference unchecked: when no object answers to its ID, the transform
// used for bounds stands in. The result can still be null, which callers test for.
Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    Object* root = Object::IDToPointer(m_RootBone.GetInstanceID(), 0);
    if (root != nullptr)
        return static_cast<Transform*>(root);
    return GetTransformForBounds();
}

// The renderer's own setting wins over the quality settings: m_Quality 2 gives 2 whatever they
// say, while 0 passes their value on.
int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    if (m_Quality != 0)
        return m_Quality;
    const int quality = GetRendererServices().blendWeights();
    // Without quality settings the mesh's own four influences are used.
    return quality != 0 ? quality : 4;
}

bool SkinnedMeshRenderer::IsSkinned() const
{
    // A renderer without a mesh counts as skinned, which keeps UpdateTransformInfo from drawing it
    // with scale or asking it for mesh bounds.
    return m_CachedMesh == nullptr || !m_CachedMesh->GetSharedMeshData().m_Skin.empty();
}

// The mesh and the active list.

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    // m_Mesh is the serialized reference and m_CachedMesh the resolved pointer the rest of the
    // class works with. This is where the two are brought together, so any change of m_Mesh must
    // be followed by this call.
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        m_TransformDirty = true;
        SetTransformInfoDirty();
        // The user node can sit in one mesh's list at a time, so it leaves the old mesh before
        // joining the new one. Membership there is how the renderer hears about changes to its
        // mesh.
        m_MeshUser.Unlink();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUser);
        if (m_Cloth != nullptr)
            SkinForCloth();
    }
    // Done even when the pointer is the same, since the mesh's channels and bone names may have
    // changed in place. The animator binding is built from those bone names and is therefore
    // dropped too.
    m_BlendShapeCount = m_CachedMesh != nullptr ? uint32_t(m_CachedMesh->GetBlendShapes().channels.size()) : 0;
    ReleaseAnimatorBinding();
}

void SkinnedMeshRenderer::SetCloth(Component* cloth)
{
    if (cloth == m_Cloth)
        return;
    // Cloth decides in UpdateTransformInfo whether an unskinned mesh is drawn with scale, so the
    // matrices and bounds must be worked out again.
    m_Cloth = cloth;
    m_TransformDirty = true;
    SetTransformInfoDirty();
}

void SkinnedMeshRenderer::UpdateActiveList(bool active)
{
    // Visibility overrides everything else: an unseen renderer is taken off the list even if
    // active is true. A renderer is on the list when it is visible, active and enabled.
    if (!m_VisibleToCamera)
    {
        m_ActiveNode.Unlink();
        return;
    }
    const bool wanted = active && GetEnabled();
    // A node already in the wanted state is left alone, so a linked node is not inserted a second
    // time.
    if (m_ActiveNode.IsLinked() == wanted)
        return;
    if (wanted)
        m_ActiveNode.InsertAfter(ActiveList());
    else
        m_ActiveNode.Unlink();
}

void SkinnedMeshRenderer::BecameVisible()
{
    // Set before UpdateActiveList, which reads it and would otherwise unlink the node.
    m_VisibleToCamera = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        m_TransformDirty = true;
    UpdateActiveList(IsActive());
    // The vertices may date from before the renderer went out of sight, so Render skins again
    // before it draws.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_VisibleToCamera = false;
    // With the flag now false the node is unlinked whatever the argument is.
    UpdateActiveList(IsActive());
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsActive();
    // The renderer puts itself back on the queue as long as this holds. Disabling or deactivating
    // it, or clearing both the offscreen flag and the root bone, ends the cycle.
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Bounds follow the bones: back on the queue next frame, bounds refreshed before culling.
        SetPendingUpdate(true);
        m_TransformDirty = true;
        SetTransformInfoDirty();
    }
    UpdateActiveList(active);
    Renderer::UpdateRenderer();
}

// The animator binding.

void SkinnedMeshRenderer::WaitForPoseJob()
{
    // The fence is emptied after the sync, so further calls return at once until another job is
    // scheduled.
    if (!m_PoseJobFence.IsEmpty())
    {
        SyncFence(m_PoseJobFence);
        m_PoseJobFence = JobFence();
    }
}

// Translates the mesh's bone name hashes into indices of the animator's skeleton, for renderers
// whose bones are not listed in m_Bones. Without a mesh, an animator on this object or above it,
// or an animation module, the renderer simply stays unbound.
void SkinnedMeshRenderer::BindToAnimator()
{
    ReleaseAnimatorBinding();
    if (m_CachedMesh == nullptr)
        return;
    const dynamic_array<uint32_t>& hashes = m_CachedMesh->GetBoneNameHashes();
    // Hash i and bind pose i describe the same bone, so the two arrays must have equal length.
    if (hashes.size() != m_CachedMesh->GetBindPoses().size())
    {
        ErrorStringObject("Bones do not match bindpose.", m_CachedMesh->GetInstanceID());
        return;
    }
    Component* animator = GetComponentInParents(GetGameObject(), kAnimatorClassID);
    IAnimation* animation = GetIAnimation();
    if (animator == nullptr || animation == nullptr)
        return;
    // ReleaseAnimatorBinding waits only if an animator was bound. This wait covers the other case,
    // before the index array a job may be reading is resized.
    WaitForPoseJob();
    uint32_t rootIndex = 0;
    // On the animator's own object the root is skeleton index 0. Elsewhere the mesh's root bone
    // hash is looked up, and if the mesh has none, the hash of the transform path between the two
    // objects. A root that cannot be found leaves the renderer unbound.
    if (&animator->GetGameObject() != &GetGameObject())
    {
        uint32_t hash = m_CachedMesh->GetRootBoneNameHash();
        if (hash == 0)
        {
            const std::string path = GetPathTo(GetGameObject().GetTransform(), animator->GetGameObject().GetTransform());
            // zlib's CRC-32, as the skeleton stores its path hashes.
            hash = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(path.data()), uInt(path.size())));
        }
        uint16_t index = 0;
        if (hash == 0 || !animation->GetSkeletonBoneIndices(*animator, &hash, 1, &index))
            return;
        rootIndex = index;
    }
    m_RootSkeletonIndex = rootIndex;
    m_SkeletonIndices.resize(hashes.size());
    // If the lookup fails, the animator is still bound but the index array is empty, and
    // CreateAnimatorPoseJob refuses to make a job from that.
    if (!animation->GetSkeletonBoneIndices(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices = dynamic_array<uint16_t>(kMemDynamicArray);
    // Bound only now, with the event that unbinds it: a binding that stopped above holds nothing.
    m_BoundAnimator = animator;
    animator->AddEvent(&SkinnedMeshRenderer::OnAnimatorEvent, this);
}

// userData is the renderer passed to AddEvent in BindToAnimator. Other kinds of event are ignored.
void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int eventKind)
{
    if (eventKind == kAnimatorEventReleaseData)
        static_cast<SkinnedMeshRenderer*>(userData)->ReleaseAnimatorBinding();
}

void SkinnedMeshRenderer::ReleaseAnimatorBinding()
{
    if (m_BoundAnimator == nullptr)
        return;
    // The function and user data must be the same pair that BindToAnimator added, or the animator
    // would keep a pointer to this renderer.
    m_BoundAnimator->RemoveEvent(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    // The job reads the index array, so it has to end before the array is replaced.
    WaitForPoseJob();
    m_SkeletonIndices = dynamic_array<uint16_t>(kMemDynamicArray);
    m_BoundAnimator = nullptr;
}

// On success the caller owns the record and must give it to RunPoseJob or ScheduleAnimatorPoseJob,
// as running it is what frees it. On failure job is left unset and nothing has to be freed.
bool SkinnedMeshRenderer::CreateAnimatorPoseJob(bool withBindPoses, Matrix4x4f* out, int count, SkinningPoseJobData*& job)
{
    IAnimation* animation = GetIAnimation();
    const JobFunction moduleJob = animation != nullptr ? animation->GetSkinningPoseJob() : nullptr;
    // count may be lower than the number of indices but not higher, because the job is told to
    // handle count bones from that array.
    if (moduleJob == nullptr || m_BoundAnimator == nullptr || m_SkeletonIndices.empty() ||
        size_t(count) > m_SkeletonIndices.size())
        return false;
    void* block = ZOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(PoseJob), 16);
    if (block == nullptr)
        return false;
    PoseJob* poseJob = new (block) PoseJob();
    poseJob->moduleJob = moduleJob;
    SkinningPoseJobData& data = poseJob->data;
    data.animator = m_BoundAnimator;
    // A pointer into the member array, not a copy: the array must not change until the job is
    // done, which is why its writers call WaitForPoseJob first.
    data.skeletonIndices = m_SkeletonIndices.data();
    data.rootSkeletonIndex = m_RootSkeletonIndex;
    data.boneCount = count;
    // The reference taken here keeps the mesh data alive while the job runs, and RunPoseJob gives
    // it back.
    data.sharedMeshData = withBindPoses ? m_CachedMesh->AcquireSharedMeshData() : nullptr;
    data.outMatrices = out;
    job = &data;
    return true;
}

// Expects a record from CreateAnimatorPoseJob, whose success has already shown that the module and
// the bound animator exist. The job depends on the animator's pose fence, so it starts after the
// pose has been written.
void SkinnedMeshRenderer::ScheduleAnimatorPoseJob(SkinningPoseJobData& job, JobBatchDispatcher* batch)
{
    JobFence* poseFence = GetIAnimation()->GetAnimatedPoseFence(*m_BoundAnimator);
    const JobFence dependsOn = poseFence != nullptr ? *poseFence : JobFence();
    // The previous job must finish before its fence is overwritten below, or nothing could wait
    // for it any more.
    WaitForPoseJob();
    if (batch != nullptr)
        batch->ScheduleJob(m_PoseJobFence, &RunPoseJob, &job, dependsOn);
    else
        ScheduleJobDepends(m_PoseJobFence, &RunPoseJob, &job, dependsOn);
    // Later readers of the animator's pose wait for this job too.
    if (poseFence != nullptr)
        *poseFence = m_PoseJobFence;
}

// Bones and bounds.

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    // Without listed bones the matrices come from the animator's pose. The job is run directly on
    // the calling thread, so out is filled on return and the record is already freed. If no
    // animator is bound this fails.
    if (m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetBindPoses().empty())
    {
        SkinningPoseJobData* job = nullptr;
        if (!CreateAnimatorPoseJob(false, out, count, job))
            return false;
        RunPoseJob(job);
        return true;
    }
    // Asking for more bones than are listed fails without writing to out.
    if (count == 0 || size_t(count) > m_Bones.size())
        return false;
    // A missing bone gets the identity matrix so that the others keep their places. With three
    // bones and the second destroyed, out[1] is identity and the result is true. If all are
    // missing the result is false.
    bool found = false;
    for (int i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[size_t(i)];
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            found = true;
        }
        else
            out[i].SetIdentity();
    }
    return found;
}

// The box comes out in whatever space the matrices lead to: world space for plain bone matrices,
// root space when CalculateRootLocalBounds has multiplied them first.
bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* boneMatrices, int count, MinMaxAABB& out)
{
    if (m_CachedMesh == nullptr || !m_CachedMesh->VerifyBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& bounds = m_CachedMesh->GetCachedBonesBounds();
    if (bounds.size() < size_t(count))
        return false;
    const float infinity = std::numeric_limits<float>::infinity();
    // Starts inside out, so that the first corner added sets both ends.
    out = MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    for (int i = 0; i < count; ++i)
    {
        if (IsEmptyBoneBox(bounds[size_t(i)]))
            continue;
        AABB moved;
        TransformAABB(ToAABB(bounds[size_t(i)]), boneMatrices[i], moved);
        // The moved box is axis-aligned, so its two extreme corners are enough. A bone box from -1
        // to 1 in x, shifted by 5, widens the result to cover 4 to 6.
        out.Encapsulate(moved.GetMin());
        out.Encapsulate(moved.GetMax());
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalBounds(MinMaxAABB& out)
{
    const int count = m_CachedMesh != nullptr ? int(m_CachedMesh->GetBindPoses().size()) : 0;
    // Without a mesh the count is 0, which stays on the stack, and the bone lookup below then
    // fails.
    BoneMatrixScratch scratch(count);
    Transform* root = GetActualRootBone();
    if (root == nullptr || !GetBoneWorldMatrices(scratch.Get(), count))
        return false;
    const Matrix4x4f worldToRoot = root->GetWorldToLocalMatrix();
    for (int i = 0; i < count; ++i)
    {
        // Copied first because the product is written over its own input.
        Matrix4x4f bone = scratch.Get()[i];
        MultiplyMatrices4x4(worldToRoot, bone, scratch.Get()[i]);
    }
    return CalculateBoneBounds(scratch.Get(), count, out);
}

// Works out the drawn matrix, its type and both bounds from the root bone. m_WorldAABB is in world
// space, while m_LocalAABB must give the same box when moved by m_WorldMatrix.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetActualRootBone();
    if (root == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    const int scaleKind = root->GetPositionRotationScaleKind(position, rotation);
    const bool skinned = IsSkinned();
    // A skinned or cloth mesh is drawn with position and rotation only. An unskinned mesh without
    // cloth takes the root's full matrix if the root is scaled.
    const bool drawnWithScale = !skinned && m_Cloth == nullptr && scaleKind != 0;
    if (drawnWithScale)
        m_TransformType = root->CalculateTransformMatrix(m_WorldMatrix);
    else
    {
        m_WorldMatrix.SetTR(position, rotation);
        m_TransformType = scaleKind & 4;
    }
    if (GetBonesPerVertex() != 1)
        m_TransformType |= 2; // the shaders renormalise the blended normals

    // Measures the current pose on each update: the world box comes from the bones, and the local
    // box is that one taken back through position and rotation. m_AABB is not touched. If the
    // bones cannot be read, the stored bounds below are used.
    if (m_UpdateWhenOffscreen && skinned && m_CachedMesh != nullptr)
    {
        const int count = int(m_CachedMesh->GetBindPoses().size());
        BoneMatrixScratch scratch(count);
        MinMaxAABB box;
        if (GetBoneWorldMatrices(scratch.Get(), count) && CalculateBoneBounds(scratch.Get(), count, box))
        {
            m_WorldAABB = ToAABB(box);
            InverseTransformAABB(m_WorldAABB, position, rotation, m_LocalAABB);
            return;
        }
    }
    // Recomputes the stored box once and clears the flag. If the bones are not available the box
    // is empty and the flag stays set, so the next update tries again.
    if (m_DirtyAABB)
    {
        MinMaxAABB box;
        if (!skinned && m_CachedMesh != nullptr)
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootLocalBounds(box))
        {
            m_AABB = ToAABB(box);
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    }
    if (scaleKind != 0)
    {
        const Matrix4x4f full = root->GetLocalToWorldMatrix();
        TransformAABB(m_AABB, full, m_WorldAABB);
        // The local bounds are in the drawn matrix's space: they carry the scale only when the
        // drawn matrix leaves it out.
        if (drawnWithScale)
            m_LocalAABB = m_AABB;
        else
        {
            Matrix4x4f scaleOnly;
            // Cancels position and rotation and leaves the scale. With a root scaled by 2, a box
            // of extent 1 becomes a local box of extent 2, which the unscaled drawn matrix then
            // places at the right size.
            MultiplyMatrices4x4(root->GetWorldToLocalMatrixNoScale(), full, scaleOnly);
            TransformAABB(m_AABB, scaleOnly, m_LocalAABB);
        }
    }
    else
    {
        m_LocalAABB = m_AABB;
        TransformAABB(m_AABB, position, rotation, m_WorldAABB);
    }
}

// Drawing.

bool SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return false;
    // Skins on the spot if the vertices are out of date or were never made, and gives up on the
    // draw if that fails.
    if ((m_NeedsSkinning || m_SkinnedVertices == nullptr) && !SkinMeshImmediate())
        return false;
    ApplyCustomProperties();
    // The geometry job writes the skinned vertex buffer, so it must be finished before the buffer
    // is drawn.
    EndPendingGeometryJob();
    MeshBuffers buffers;
    if (m_SkinnedVertices == nullptr || !m_CachedMesh->GetVertexBufferData(buffers, channels.sourceMap, nullptr, 0) ||
        buffers.indexBuffer == nullptr)
        return false;
    // Stream 0 is replaced by the skinned vertices. The index buffer and the other streams remain
    // the mesh's own.
    buffers.streams[0].buffer = m_SkinnedVertices;
    DrawSubmeshBuffers(buffers, *m_CachedMesh, channels, subsetIndex);
    return true;
}

// Messages and registration.

void SkinnedMeshRenderer::OnBecameVisibleMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameVisible();
}

void SkinnedMeshRenderer::OnBecameInvisibleMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameInvisible();
}

void SkinnedMeshRenderer::OnMeshDeletedMessage(Object* receiver, int, MessageArgument&)
{
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(receiver);
    // Drops the raw pointer before it can dangle, along with the count taken from that mesh.
    // m_Mesh is left as it is, so UpdateCachedMesh can pick up a mesh again later.
    renderer->m_CachedMesh = nullptr;
    renderer->m_BlendShapeCount = 0;
}

void SkinnedMeshRenderer::RegisterClass()
{
    // The base's number is lower, but it may not be registered yet when this class is.
    Renderer::RegisterClass();
    Object::RegisterClass(kSkinnedMeshRendererClassID, kRendererClassID, "SkinnedMeshRenderer",
                          sizeof(SkinnedMeshRenderer), &Object::ProduceHelper<SkinnedMeshRenderer>, false);
}

void SkinnedMeshRenderer::InitializeClass()
{
    RegisterMessageCallback(kSkinnedMeshRendererClassID, kBecameVisible, &SkinnedMeshRenderer::OnBecameVisibleMessage,
                            kBecameVisible.parameterType);
    RegisterMessageCallback(kSkinnedMeshRendererClassID, kBecameInvisible,
                            &SkinnedMeshRenderer::OnBecameInvisibleMessage, kBecameInvisible.parameterType);
    RegisterMessageCallback(kSkinnedMeshRendererClassID, kDidModifyMeshDelete,
                            &SkinnedMeshRenderer::OnMeshDeletedMessage, kDidModifyMeshDelete.parameterType);
    // Data saved with the old name m_LodMesh is read into m_Mesh.
    RegisterRenamedField("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterRenamedField("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    RegisterBlendshapePropertyBinding();
}

void SkinnedMeshRenderer::CleanupClass()
{
    // Counterpart of the registration at the end of InitializeClass, which created the binding.
    UnregisterBlendshapePropertyBinding();
}

void SkinnedMeshRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kSkinnedMeshRendererClassID, &SkinnedMeshRenderer::RegisterClass,
                                   &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
}

/*
 * Provides fakes and a fixture for testing skinned renderers without a real animator or animation
 * module. The fixture builds a small weighted mesh, adds a renderer and gives it bones, either as
 * explicit transforms or through a FakeAnimator found on a game object. In the animated case the
 * renderer's hashes go to FakeAnimation, which answers with skeleton indices, and its pose job
 * later turns those indices into matrices. The installed animation module, the pose offset and the
 * renderer services are global state, so the fixture's TearDown and ScopedBlendWeights put them
 * back.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"

// Stands in for the animator class the renderer looks its skeleton up in.
class FakeAnimator : public Component
{
public:
    enum
    {
        kClassID = 95
    };
    explicit FakeAnimator(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    // Registers the type under the ID that MakeAnimatedRenderer passes to AddComponent, with
    // ProduceHelper as its factory.
    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, kComponentClassID, "Animator", sizeof(FakeAnimator),
                              &Object::ProduceHelper<FakeAnimator>, false);
    }
};

// An animation module whose skeleton index of a hash is the hash modulo 90, and whose pose puts
// bone i at (skeleton index i, 0, 0) + poseOffset.
class FakeAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding) override
    {
        registered.push_back({classID, bindingType, binding});
    }
    bool GetSkeletonBoneIndices(Object&, const uint32_t* hashes, int count, uint16_t* indices) override
    {
        // Hashes 101 and 102, for example, give the skeleton indices 11 and 12. The asked hashes
        // pile up over calls, so a test can also see whether a lookup was repeated.
        for (int i = 0; i < count; ++i)
        {
            askedHashes.push_back(hashes[i]);
            indices[i] = uint16_t(hashes[i] % 90);
        }
        return true;
    }
    JobFence* GetAnimatedPoseFence(Object&) override { return &poseFence; }
    JobFunction GetSkinningPoseJob() override { return &WritePose; }

    struct Registration
    {
        int classID;
        int bindingType;
        IAnimationBinding* binding;
    };
    std::vector<Registration> registered;
    std::vector<uint32_t> askedHashes;
    JobFence poseFence;
    // Static because WritePose is handed out as a plain function pointer and sees only the job
    // data, not the FakeAnimation. It therefore outlives each instance and has to be reset between
    // tests.
    static inline Vector3f poseOffset = Vector3f(0, 0, 0);

private:
    static void WritePose(void* userData)
    {
        const SkinningPoseJobData& job = *static_cast<SkinningPoseJobData*>(userData);
        for (int i = 0; i < job.boneCount; ++i)
        {
            Matrix4x4f& out = job.outMatrices[i];
            out.SetIdentity();
            // Elements 12 to 14 hold the translation. Skeleton index 11 with a poseOffset of (0,
            // 2, 0) puts the bone at (11, 2, 0).
            out.m_Data[12] = float(job.skeletonIndices[i]) + poseOffset.x;
            out.m_Data[13] = poseOffset.y;
            out.m_Data[14] = poseOffset.z;
            if (job.sharedMeshData != nullptr)
            {
                // With mesh data present the result is pose times bind pose, ready for skinning;
                // without it the bare pose is left in place. The copy keeps the left operand
                // intact while the product is written to the same matrix.
                Matrix4x4f posed = out;
                MultiplyMatrices4x4(posed, job.sharedMeshData->m_BindPose[size_t(i)], out);
            }
        }
    }
};

// Installs a quality level's "blendWeights" for its lifetime.
class ScopedBlendWeights
{
public:
    explicit ScopedBlendWeights(int blendWeights)
        : m_Saved(GetRendererServices())
    {
        RendererServices services = m_Saved;
        // The lambda captures nothing so that it can serve as a plain function pointer, which is
        // why the value sits in a static. That static holds one value at a time, shared by all
        // scopes.
        s_Value = blendWeights;
        services.blendWeights = [] { return s_Value; };
        SetRendererServices(services);
    }
    ~ScopedBlendWeights() { SetRendererServices(m_Saved); }

private:
    static inline int s_Value = 0;
    RendererServices m_Saved;
};

// Skinned renderers over a three-vertex mesh: (0, 0, 0) and (0, 1, 0) weigh bone 0 alone,
// (1, 0, 0) weighs bone 0 by 0.25 and bone 1 by 0.75; both bind poses are the identity. The bones
// are game objects of their own at the origin.
class SkinnedMeshTest : public MeshTest
{
protected:
    // Destroys the objects in reverse order of creation, then lets the renderers' pending updates
    // run before the base fixture is torn down. Looking each one up by instance ID skips those
    // that are already gone. The animation module is uninstalled because it belongs to the test,
    // not to the fixture.
    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        SetIAnimation(nullptr);
        FakeAnimation::poseOffset = Vector3f(0, 0, 0);
        MeshTest::TearDown();
    }

    GameObject& MakeGameObject(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // With two blend-shape channels of one empty frame each.
    Mesh* MakeTwoBoneMesh(bool weights)
    {
        Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
        if (weights)
        {
            // Moving bone 1 alone by (0, 4, 0) moves the second vertex by 0.75 of that, (0, 3, 0),
            // and leaves the other two where they are.
            const BoneInfluence4 skin[3] = {
                {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.25f, 0.75f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
            mesh->SetBoneWeights(skin, 3);
        }
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh->SetBindPoses(poses, 2);
        BlendShapeData& shapes = mesh->GetBlendShapes();
        for (int c = 0; c < 2; ++c)
        {
            // The frame covers no vertices, so a channel's weight can be set and read without
            // changing the skinned positions. The entries of shapes and fullWeights run in
            // parallel, and channel c uses frame c.
            shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
            shapes.fullWeights.push_back(100.0f);
            MeshBlendShapeChannel channel;
            channel.name.Assign(c == 0 ? "smile" : "frown", kMemGeometry);
            channel.nameHash = uint32_t(1000 + c);
            channel.frameIndex = c;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
        }
        return mesh;
    }

    SkinnedMeshRenderer& AddRenderer(GameObject& gameObject, Mesh* mesh)
    {
        std::string error;
        auto* renderer = static_cast<SkinnedMeshRenderer*>(
            AddComponent(gameObject, kSkinnedMeshRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->SetMesh(mesh);
        return *renderer;
    }

    SkinnedMeshRenderer& MakeTwoBoneRenderer(bool weights = true)
    {
        SkinnedMeshRenderer& renderer = AddRenderer(MakeGameObject("S"), MakeTwoBoneMesh(weights));
        // Bone() refers to the bones of the renderer made last.
        m_Bones.clear();
        dynamic_array<PPtr<Transform>> bones;
        for (const char* name : {"B0", "B1"})
        {
            Transform* bone = MakeGameObject(name).GetTransform();
            m_Bones.push_back(bone);
            bones.push_back(PPtr<Transform>(bone));
        }
        renderer.SetBones(bones);
        return renderer;
    }

    // Bones from an animator on the renderer's game object, or on its parent "A".
    SkinnedMeshRenderer& MakeAnimatedRenderer(FakeAnimation& animation, bool animatorAbove)
    {
        // The module, the bone name hashes and the animator are all in place before the renderer
        // is added and given its mesh, so it can find its skeleton from the start.
        SetIAnimation(&animation);
        Mesh* mesh = MakeTwoBoneMesh(true);
        const uint32_t hashes[2] = {101, 102};
        mesh->SetBoneNameHashes(hashes, 2, 0);
        GameObject& gameObject = MakeGameObject("S");
        GameObject& animatorObject = animatorAbove ? MakeGameObject("A") : gameObject;
        if (animatorAbove)
            gameObject.GetTransform()->SetParent(animatorObject.GetTransform());
        std::string error;
        EXPECT_NE(nullptr, AddComponent(animatorObject, FakeAnimator::kClassID, nullptr, &error)) << error;
        return AddRenderer(gameObject, mesh);
    }

    Transform& Bone(int index) { return *m_Bones[size_t(index)]; }

    static ChannelAssigns PositionChannels()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        return channels;
    }

    static Vector3f SkinnedPosition(const SkinnedMeshRenderer& renderer, int vertex)
    {
        // Works only with the in-memory device, whose buffers keep their bytes readable, and with
        // output that holds positions alone at 12 bytes each: vertex 2 starts at byte 24.
        const auto* buffer = static_cast<const MemoryGfxDevice::MemoryVertexBuffer*>(renderer.GetSkinnedVertices());
        Vector3f position;
        std::memcpy(&position, buffer->data.data() + 12 * size_t(vertex), sizeof(position));
        return position;
    }

private:
    std::vector<InstanceID> m_GameObjects;
    std::vector<Transform*> m_Bones;
};

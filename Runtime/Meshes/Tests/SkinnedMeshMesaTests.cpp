#include <gtest/gtest.h>

#include <string>

#include "Runtime/GraphicsDevice/GLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Meshes/Tests/RendererMesaFixture.h"

namespace
{
// A white triangle over the bottom left quarter of the target whose vertices weigh two bones
// half and half; the second bone moves by (1, 1, 0), so the skinned triangle lies half a target
// to the upper right.
class SkinnedMeshMesaTest : public RendererMesaFixture
{
protected:
    void SetUp() override
    {
        RendererMesaFixture::SetUp();
        if (device == nullptr)
            return;

        mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Influences first, so that the vertices take the skinned layout: positions alone in the
        // stream the skinned buffer replaces, colours in the next.
        const BoneInfluence4 halfAndHalf = {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
        const BoneInfluence4 skin[3] = {halfAndHalf, halfAndHalf, halfAndHalf};
        mesh->SetBoneWeights(skin, 3);
        mesh->ResizeVertices(3, kPosition | kColor);
        const Vector3f corners[3] = {Vector3f(-1, -1, 0), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)};
        for (uint32_t v = 0; v < 3; ++v)
        {
            mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(v) = corners[v];
            mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4).At(v) =
                ColorRGBA32(255, 255, 255, 255);
        }
        const uint16_t triangle[3] = {0, 1, 2};
        mesh->SetIndices16(triangle, 3, 0, kPrimitiveTriangles);
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh->SetBindPoses(poses, 2);
        mesh->RecalculateBounds();

        dynamic_array<PPtr<Transform>> bones;
        for (const char* name : {"B0", "B1"})
        {
            GameObject* bone = CreateGameObjectWithTransform(name);
            gameObjects.push_back(bone->GetInstanceID());
            bones.push_back(PPtr<Transform>(bone->GetTransform()));
        }
        static_cast<Transform*>(bones[1])->SetPosition(Vector3f(1, 1, 0));
        GameObject* owner = CreateGameObjectWithTransform("S");
        gameObjects.push_back(owner->GetInstanceID());
        std::string error;
        renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*owner, kSkinnedMeshRendererClassID, nullptr, &error));
        ASSERT_NE(nullptr, renderer) << error;
        renderer->SetMesh(mesh);
        renderer->SetBones(bones);
    }

    void TearDown() override
    {
        for (InstanceID id : gameObjects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        if (mesh != nullptr)
            DestroySingleObject(mesh);
        RendererMesaFixture::TearDown();
    }

    Mesh* mesh = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    std::vector<InstanceID> gameObjects;
};
} // namespace

TEST_F(SkinnedMeshMesaTest, ATwoBoneMeshIsDrawnDeformed)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    ASSERT_TRUE(renderer->Render(0, channels));
    // The rest triangle's corner stays clear; the skinned one covers the centre's lower left.
    EXPECT_EQ(kClearColor, Pixel(2, 2));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(kSize / 2 - 4, kSize / 2 - 4));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(kSize / 4 + 2, kSize / 4 + 2));
    EXPECT_EQ(kClearColor, Pixel(kSize - 4, kSize - 4));

    // Moving the bone back draws the rest pose on the next frame's pass.
    static_cast<Transform*>(renderer->GetBones()[1])->SetPosition(Vector3f(0, 0, 0));
    renderer->BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    ClearTarget();
    ASSERT_TRUE(renderer->Render(0, channels));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(2, 2));
    EXPECT_EQ(kClearColor, Pixel(kSize / 2 + 4, kSize / 2 + 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

namespace
{
// Player settings with GPU skinning on, in the settings slot while in scope.
class MesaGpuSkinningSetting
{
public:
    MesaGpuSkinningSetting()
    {
        m_Previous = GetGameManagerAt(kGameManagerSlotPlayerSettings);
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->gpuSkinning = true;
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Settings);
    }
    ~MesaGpuSkinningSetting()
    {
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Previous);
        DestroySingleObject(m_Settings);
    }

private:
    Object* m_Previous;
    PlayerSettings* m_Settings;
};
} // namespace

TEST_F(SkinnedMeshMesaTest, TheSkinningPassDeformsOnTheGPUWhenTheSettingsAskForIt)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    if (!GetGraphicsCaps().hasTransformFeedback)
        GTEST_SKIP() << "the context has no transform feedback";
    MesaGpuSkinningSetting setting;
    renderer->BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // Skinned by the device's capture program, not by a geometry job.
    EXPECT_EQ(1u, GetTFSkinningProgramCountGLES());
    EXPECT_EQ(0u, renderer->GetGeometryJobFence());
    ASSERT_TRUE(renderer->Render(0, channels));
    EXPECT_EQ(kClearColor, Pixel(2, 2));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(kSize / 2 - 4, kSize / 2 - 4));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(kSize / 4 + 2, kSize / 4 + 2));
    EXPECT_EQ(kClearColor, Pixel(kSize - 4, kSize - 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Meshes/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The object model with the renderer classes, in the engine's start-up order: classes, message
// numbering, class initialisation, then the message matrix.
void InstallClasses()
{
    InstallSceneTestClasses();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    SkinnedMeshRenderer::InstallClassCallbacks();
    SpriteRenderer::InstallClassCallbacks();
    LineRenderer::InstallClassCallbacks();
    TrailRenderer::InstallClassCallbacks();
    LODGroup::InstallClassCallbacks();
    BillboardAsset::InstallClassCallbacks();
    BillboardRenderer::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    DelayedCallManager::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Sprite::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    MeshUserProbe::InstallClassCallbacks();
    Object::RegisterClassCallbacks(FakeAnimator::kClassID, &FakeAnimator::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kTestRendererClassID, &TestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kVisibilityRecorderClassID, &VisibilityRecorder::RegisterClass,
                                   &VisibilityRecorder::InitializeClass, nullptr, nullptr);
}

void StartEngine()
{
    StartTestEngine(&InstallClasses);
    Object::CallPostInitializeClass();
    // Trails read the game clock and destroy their objects through the delayed calls.
    MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
    MakeTestGameManager(kGameManagerSlotDelayedCallManager, kDelayedCallManagerClassID);
}

void StopEngine()
{
    StopTestEngine();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The runtime start-up creates the shared vertex-format manager and the mesh handle table, as
    // in the player.
    InitializeThreadTempAllocator();
    StartEngine();
    // Skinned renderers deform through the device's geometry jobs on the workers.
    CreateJobQueue();
    const int result = RUN_ALL_TESTS();
    DestroyJobQueue();
    StopEngine();
    return result;
}

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Controller/Tests/BoundFields.h"
#include "Runtime/Animation/Tests/AnimatedFields.h"
#include "Runtime/Animation/Tests/MotionUser.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Textures/Sprites/Sprite.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_ANIMATION_TESTS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZOLVA_ANIMATION_TESTS_UNDER_ASAN)
// A chunk the chained allocator cannot have must come back null, as it does without the
// sanitizer, instead of stopping the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{
MonoManager* s_Manager = nullptr;

// The test engine with the scene and script classes, the mesh and sprite renderers, meshes,
// sprites, rect transforms, two components of animated fields, the animation module and the job
// queue,
// then the one managed runtime of the process with the engine assembly and the test behaviours.
class AnimationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Thread::InitMainThreadID();
        StartTestEngine([] {
            InstallSceneTestClasses();
            InstallScriptTestClasses();
            Renderer::InstallClassCallbacks();
            MeshRenderer::InstallClassCallbacks();
            SkinnedMeshRenderer::InstallClassCallbacks();
            Mesh::InstallClassCallbacks();
            RegisterAnimation(RegistrationStage::kClasses);
            RegisterAnimation(RegistrationStage::kModules);
            Object::RegisterClassCallbacks(kMotionUserClassID, &MotionUser::RegisterClass, &MotionUser::InitializeClass, nullptr,
                                           nullptr);
            Object::RegisterClassCallbacks(kAnimatedFieldsClassID, &AnimatedFields::RegisterClass, nullptr, nullptr, nullptr);
            RectTransform::InstallClassCallbacks();
            SpriteRenderer::InstallClassCallbacks();
            Sprite::InstallClassCallbacks();
            Object::RegisterClassCallbacks(kBoundFieldsClassID, &BoundFields::RegisterClass, &BoundFields::InitializeClass, nullptr, nullptr);
        });
        MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
        // Animators evaluate in job groups.
        CreateJobQueue();
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterAnimation});
        // The engine assembly names types of modules this process does not start.
        s_Manager = StartManagedTestRuntime<LogCapture>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "AnimationTests.dll"});
        ASSERT_NE(s_Manager, nullptr);
    }

    void TearDown() override
    {
        StopManagedTestRuntime(s_Manager);
        DestroyJobQueue();
        DestroyTestGameManagers({kGameManagerSlotTimeManager});
        StopTestEngine();
    }
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new AnimationEnvironment);
    return RUN_ALL_TESTS();
}

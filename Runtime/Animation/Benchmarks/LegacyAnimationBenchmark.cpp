// 1,000 legacy Animation components, each looping its own clip over 10 child transforms (a
// position and a rotation curve of 4 keys per child), advanced by one UpdateLegacyAnimations a
// frame, against a bare loop evaluating the same 20,000 curves at the same times into plain
// arrays, in the same run. The goal is the components at most 2x the bare loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/LegacyAnimationUpdate.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

namespace
{
constexpr int kComponentCount = 1000;
constexpr int kChildCount = 10;
// Used both for the engine clock's fixed step and for the bare loop's clock, so that the two
// advance alike.
constexpr int kFrameRate = 60;

struct AnimatedScene
{
    std::vector<GameObject*> roots;
    std::vector<AnimationClip*> clips;
};

AnimatedScene* s_Scene = nullptr;

// Each component gets a clip of its own, but the values repeat every seven seeds because of the
// seed % 7 below.
AnimationClip* MakeLoopClip(int seed)
{
    auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(("loop" + std::to_string(seed)).c_str());
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapModeLoop);
    for (int child = 0; child < kChildCount; ++child)
    {
        const std::string path = "bone" + std::to_string(child);
        // The two references stay valid through the key loop, because each points into its own
        // list and neither list grows until the next child.
        Vector3Curve& position = clip->GetPositionCurves().emplace_back();
        position.path = path;
        QuaternionCurve& rotation = clip->GetRotationCurves().emplace_back();
        rotation.path = path;
        for (int key = 0; key < 4; ++key)
        {
            // The keys lie at 0, 1/3, 2/3 and 1 second. The clip is therefore one second long,
            // which the bare loop repeats as its length.
            const float time = float(key) / 3.0f;
            // Seed 9, child 2 and key 3 give 2 + 2 + 3 = 7, so neighbouring bones and keys get
            // different values.
            const float phase = float(seed % 7 + child + key);
            position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(time, Vector3f(phase, 0.5f * phase, 0.0f)));
            const float angle = 0.3f * phase;
            rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(time, Quaternionf(0.0f, 0.0f, std::sin(angle), std::cos(angle))));
        }
    }
    // Called once all keys are in place and before a component plays the clip.
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return clip;
}

AnimatedScene* MakeScene()
{
    auto* scene = new AnimatedScene();
    for (int i = 0; i < kComponentCount; ++i)
    {
        GameObject* root = CreateGameObjectWithTransform("animated");
        for (int child = 0; child < kChildCount; ++child)
        {
            GameObject* bone = CreateGameObjectWithTransform(("bone" + std::to_string(child)).c_str());
            bone->GetTransform()->SetParent(root->GetTransform());
        }
        // The bones are in place before the component is added and starts to play, so that the
        // curve paths have transforms to find.
        AnimationClip* clip = MakeLoopClip(i);
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(*root, Animation::kClassID, nullptr, &error));
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        // The result of GetState is dereferenced without a check, so the clip must already be in
        // the component's list, as the line above sees to.
        animation->Play(*animation->GetState(clip), kStopAll);
        scene->roots.push_back(root);
        scene->clips.push_back(clip);
    }
    return scene;
}

void DestroyScene(AnimatedScene* scene)
{
    // The components go with their roots before the clips they play.
    for (GameObject* root : scene->roots)
        DestroyObjectImmediately(root, false);
    for (AnimationClip* clip : scene->clips)
        DestroySingleObject(clip);
    delete scene;
}

void UpdateLegacyAnimationComponents(benchmark::State& state)
{
    TimeManager& time = *GetTimeManager();
    LegacyAnimationLists& lists = *GetLegacyAnimationLists();
    for (auto _ : state)
    {
        // The clock advances inside the timed loop, because the components take their time from
        // the TimeManager. Its small cost counts towards the frame.
        time.Update();
        UpdateLegacyAnimations(lists);
    }
    state.counters["curves"] = kComponentCount * kChildCount * 2;
}

// The same curves at the times the components' loops reach, written into arrays.
void EvaluateTheSameCurvesBare(benchmark::State& state)
{
    // 10,000 of each, allocated once, so that the loop measures evaluation and not memory.
    std::vector<Vector3f> positions(size_t(kComponentCount * kChildCount));
    std::vector<Quaternionf> rotations(size_t(kComponentCount * kChildCount));
    const float length = 1.0f;
    double now = 0.0;
    for (auto _ : state)
    {
        now += 1.0 / kFrameRate;
        // Wraps the clock into the clip as looping does: 2.5 seconds become 0.5.
        const float t = float(now - length * std::floor(now / length));
        size_t out = 0;
        for (AnimationClip* clip : s_Scene->clips)
        {
            auto& positionCurves = clip->GetPositionCurves();
            auto& rotationCurves = clip->GetRotationCurves();
            // The output index runs on across the clips, so child 4 of clip 3 lands in slot 34.
            for (int child = 0; child < kChildCount; ++child, ++out)
            {
                positions[out] = positionCurves[size_t(child)].curve.Evaluate(t);
                rotations[out] = rotationCurves[size_t(child)].curve.Evaluate(t);
            }
        }
        // Nothing reads the arrays. Passing their addresses on keeps the compiler from dropping
        // the evaluation as dead code.
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(rotations.data());
    }
    state.counters["curves"] = kComponentCount * kChildCount * 2;
}
} // namespace

BENCHMARK(UpdateLegacyAnimationComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(EvaluateTheSameCurvesBare)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    StartTestEngine([] {
        InstallSceneTestClasses();
        Behaviour::InstallClassCallbacks();
        RegisterAnimation(RegistrationStage::kClasses);
        RegisterAnimation(RegistrationStage::kModules);
    });
    // The manager has to exist before the scene is built, and its fixed step has to be set before
    // the first timed update.
    auto* time = static_cast<TimeManager*>(MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID));
    // Every frame advances 1/60 s, as the bare loop's clock does.
    time->SetCaptureFramerate(kFrameRate);
    time->ResetTime(true);
    // Built after the clock has been set up and reset, so the components begin to play on the
    // clock that the benchmark advances.
    s_Scene = MakeScene();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The scene is destroyed while the manager and the engine are still there.
    DestroyScene(s_Scene);
    DestroyTestGameManagers({kGameManagerSlotTimeManager});
    StopTestEngine();
    return 0;
}

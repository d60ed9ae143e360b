// 1,000 animators, each a root with four children, whose one state blends two looping 28-curve
// clips (a position and a rotation curve per child) half and half through a one-dimensional tree,
// updated through both passes a frame, against a bare loop that samples the same clips at the same
// times, blends them and stores the same transforms with their change notifications, in the same
// run. The goals: the animators at most 2x the bare loop on one thread, and at least 3x faster on
// 8 job workers than on the calling thread alone. A row of empty jobs in the same groups shows the
// job queue's own share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorManager.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/Tests/ControllerTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

namespace
{
using namespace torvane;
using namespace torvane::animation;
using controllertest::New;
using controllertest::PointerArray;
using controllertest::SetValues;

constexpr int kAnimatorCount = 1000;
constexpr int kChildCount = 4;
// Seven curves per child, three for position and four for rotation, give 4 * 7 = 28. MakeClip lays
// them out in that order for each child, and the bare loop reads them back with the same stride of
// 7.
constexpr int kCurveCount = kChildCount * 7;
constexpr float kSampleRate = 30.0f;
// 31 frames at 30 a second leave 30 intervals, which is exactly the one second that m_StopTime
// states. Change this, the sample rate and the stop time together.
constexpr int kFrameCount = 31;
constexpr float kFrameTime = 1.0f / 60.0f;

// The order matters: MakeClip uses it to pick the motion, and MakeController hashes the names into
// the leaf IDs and adds the clips in the same order.
const char* const kClipNames[] = {"Sway", "Spin"};

// A dense one-second loop: per child a position (3 curves) and a rotation about z (4 curves).
AnimationClip* MakeClip(int which)
{
    auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(kClipNames[which]);
    clip->SetWrapMode(kWrapModeLoop);
    clip->SetSampleRate(kSampleRate);
    // The curve data below comes from the clip's own allocator, whose used size is recorded at the
    // end.
    memory::ChainedAllocator& allocator = clip->GetBlobAllocator();
    ClipMuscleConstant& constant = *clip->EnsureMuscleClip();
    Clip* curves = memory::NewArray<Clip>(allocator, 1);
    float* samples = memory::NewArray<float>(allocator, kFrameCount * kCurveCount);
    for (int frame = 0; frame < kFrameCount; ++frame)
    {
        // Frame 0 gives 0 and frame 30 gives a full turn, so the last frame repeats the first pose
        // and the loop closes without a jump.
        const float phase = 6.2831853f * float(frame) / float(kFrameCount - 1);
        for (int child = 0; child < kChildCount; ++child)
        {
            // Samples are stored frame by frame, with a frame's 28 curves side by side. Frame 2 of
            // child 3 starts at 2 * 28 + 3 * 7 = 77.
            float* row = samples + frame * kCurveCount + child * 7;
            const float wave = std::sin(phase + float(child) + float(which));
            // This is half the angle of the rotation, as quaternions need it. "Sway" swings within
            // 0.5 either way, while "Spin" runs from 0 to pi, a whole turn. Its last quaternion is
            // therefore about (0, 0, 0, -1), the same rotation as the first one with the opposite
            // sign.
            const float angle = 0.5f * (which == 0 ? wave : phase);
            row[0] = float(child) + 0.25f * wave;
            row[1] = 0.5f * wave;
            row[2] = 0.0f;
            row[3] = 0.0f;
            row[4] = 0.0f;
            row[5] = std::sin(angle);
            row[6] = std::cos(angle);
        }
    }
    DenseClip& dense = curves->m_DenseClip;
    dense.m_FrameCount = kFrameCount;
    dense.m_CurveCount = kCurveCount;
    dense.m_SampleRate = kSampleRate;
    dense.m_BeginTime = 0.0f;
    dense.m_SampleArray.Set(samples);
    dense.m_SampleArraySize = kFrameCount * kCurveCount;
    constant.m_Clip.Set(curves);
    // For each curve, its value in the first frame and in the last, which starts at sample 30 * 28
    // = 840.
    ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, kCurveCount);
    for (int k = 0; k < kCurveCount; ++k)
        deltas[k] = ValueDelta{samples[k], samples[(kFrameCount - 1) * kCurveCount + k]};
    constant.m_ValueArrayDelta.Set(deltas);
    constant.m_ValueArrayDeltaCount = kCurveCount;
    constant.m_StartTime = 0.0f;
    constant.m_StopTime = 1.0f;
    constant.m_LoopTime = true;
    // The bindings claim curves in the order they are listed: attribute 1 (position) takes three
    // and attribute 2 (rotation) four. They have to follow the layout of the samples, and together
    // they use up all 28 curves.
    dynamic_array<GenericBinding>& bindings = clip->GetGenericBindings();
    for (int child = 0; child < kChildCount; ++child)
    {
        // The hashed path must match the names MakeScene gives the children, or the curves have no
        // transform to drive.
        const uint32_t path = TorvaneCRC32(("bone" + std::to_string(child)).c_str());
        for (uint32_t attribute : {1u, 2u})
        {
            GenericBinding binding;
            binding.path = path;
            binding.attribute = attribute;
            binding.classID = uint16_t(kTransformClassID);
            bindings.push_back(binding);
        }
    }
    // Read after the last allocation from the blob, so that the size covers the samples and the
    // deltas too.
    clip->SetMuscleClipSize(uint32_t(allocator.GetUsedSize()));
    return clip;
}

// One layer, one state: a one-dimensional tree over Blend (0.5) between the two clips.
AnimatorController* MakeController(AnimationClip* first, AnimationClip* second)
{
    auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    controller->SetName("Blending");
    memory::ChainedAllocator& blob = controller->GetAllocator();
    blob.Reserve(64 * 1024);
    // The root plays no clip of its own, hence kNoIndex in place of a clip ID.
    BlendTreeNodeConstant* root = controllertest::BlendNode(blob, kNoIndex);
    root->m_BlendEventID = TorvaneCRC32("Blend");
    // The children are indexes into m_NodeArray below, where the root is 0 and the leaves are 1
    // and 2.
    SetValues<uint32_t>(blob, root->m_ChildCount, root->m_ChildIndices, {1, 2});
    // With thresholds at 0 and 1, a Blend of 0.5 lies midway and gives each leaf a weight of one
    // half.
    SetValues<float>(blob, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    std::vector<uint32_t> ids;
    std::vector<BlendTreeNodeConstant*> leaves;
    for (const char* name : kClipNames)
    {
        ids.push_back(TorvaneCRC32(name));
        leaves.push_back(controllertest::BlendNode(blob, ids.back()));
        leaves.back()->m_Duration = 1.0f;
    }
    auto* tree = New<BlendTreeConstant>(blob);
    tree->m_NodeCount = 3;
    tree->m_NodeArray.Set(PointerArray(blob, {root, leaves[0], leaves[1]}));

    auto* state = New<StateConstant>(blob);
    state->m_NameID = TorvaneCRC32("Blend");
    state->m_PathID = state->m_FullPathID = TorvaneCRC32("Base.Blend");
    state->m_MotionSetCount = 1;
    state->m_BlendTreeCount = 1;
    state->m_BlendTreeConstantArray.Set(PointerArray(blob, {tree}));
    state->m_BlendTreeConstantIndexArray.Set(memory::NewArray<int32_t>(blob, 1));
    auto* leafInfo = New<LeafInfoConstant>(blob);
    // The same IDs in the same order as the leaves, which is also the order of the clips handed to
    // SetAsset.
    SetValues<uint32_t>(blob, leafInfo->m_Count, leafInfo->m_IDArray, {ids[0], ids[1]});
    state->m_LeafInfoArray.Set(leafInfo);

    auto* machine = New<StateMachineConstant>(blob);
    machine->m_StateConstantCount = 1;
    machine->m_StateConstantArray.Set(PointerArray(blob, {state}));
    machine->m_MotionSetCount = 1;
    auto* layer = New<LayerConstant>(blob);
    // No elements are put into the mask. LayerWrites lets a layer with an empty mask write every
    // value.
    layer->m_SkeletonMask.Set(New<SkeletonMask>(blob));
    layer->m_DefaultWeight = 1.0f;

    auto* constant = New<ControllerConstant>(blob);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(PointerArray(blob, {machine}));
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(PointerArray(blob, {layer}));
    auto* values = New<ValueArrayConstant>(blob);
    ValueConstant* blend = memory::NewArray<ValueConstant>(blob, 1);
    // The one parameter of the controller, a float at index 0 of the float values. Its hash equals
    // the root's m_BlendEventID, which is how the tree finds it.
    blend[0] = {TorvaneCRC32("Blend"), 0, kFloatType, 0};
    values->m_Count = 1;
    values->m_ValueArray.Set(blend);
    constant->m_Values.Set(values);
    auto* defaults = New<ValueArray>(blob);
    // No benchmark sets the parameter, so this default decides the blend. The bare loop has the
    // matching 0.5 written into its arithmetic; change both or neither.
    SetValues<float>(blob, defaults->m_FloatCount, defaults->m_FloatValues, {0.5f});
    constant->m_DefaultValues.Set(defaults);

    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    clips.push_back(PPtr<AnimationClip>(first));
    clips.push_back(PPtr<AnimationClip>(second));
    // The used size is taken once the whole constant has been built. The clip list keeps the order
    // of the leaf IDs.
    controller->SetAsset(constant, uint32_t(blob.GetUsedSize()), clips, {}, true);
    controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return controller;
}

// Holds plain pointers, so deleting the struct destroys none of the engine objects; DestroyScene
// does that first. The bones aren't listed, as they hang under the roots.
struct Scene
{
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Animator*> animators;
};

// Set by main before the benchmarks run and shared by them. The animators and the bare loop write
// to the same child transforms, so the two must not run at the same time.
Scene* s_Scene = nullptr;

Scene* MakeScene()
{
    auto* scene = new Scene();
    scene->clips = {MakeClip(0), MakeClip(1)};
    scene->controller = MakeController(scene->clips[0], scene->clips[1]);
    for (int i = 0; i < kAnimatorCount; ++i)
    {
        GameObject* root = CreateGameObjectWithTransform("animated");
        for (int child = 0; child < kChildCount; ++child)
        {
            // The children are named and parented before the Animator is bound, since binding
            // looks them up by path.
            GameObject* bone = CreateGameObjectWithTransform(("bone" + std::to_string(child)).c_str());
            bone->GetTransform()->SetParent(root->GetTransform());
        }
        auto* animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID, nullptr, nullptr));
        animator->SetController(PPtr<RuntimeAnimatorController>(scene->controller));
        // These objects have nothing but transforms and an Animator, so there is nothing to be
        // visible; the update must not depend on it.
        animator->SetCullingMode(kCullingAlwaysEvaluate);
        animator->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // Binding happens here, so that its cost stays out of the first timed frame.
        animator->EnsureBound();
        scene->roots.push_back(root);
        scene->animators.push_back(animator);
    }
    return scene;
}

void DestroyScene(Scene* scene)
{
    // Users go before what they use: the animators with their roots, then the controller they
    // refer to, then the clips the controller refers to.
    for (GameObject* root : scene->roots)
        DestroyObjectImmediately(root, false);
    DestroySingleObject(scene->controller);
    for (AnimationClip* clip : scene->clips)
        DestroySingleObject(clip);
    delete scene;
}

// Replaces whatever queue main or the benchmark before left behind, so each run gets the worker
// count it asks for. No job may be in flight when it is called.
void StartJobQueue(unsigned workers)
{
    DestroyJobQueue();
    CreateJobQueue(workers);
}

// arg: job workers beside the calling thread (0: the calling thread alone).
void UpdateAnimatorsBothPasses(benchmark::State& state)
{
    // The queue is rebuilt ahead of the timed loop, which keeps thread creation out of the result.
    StartJobQueue(unsigned(state.range(0)));
    std::vector<Animator*>& animators = s_Scene->animators;
    // One iteration is one frame of all 1,000 animators. The frame time is passed in directly, so
    // the loop needs no clock to advance.
    for (auto _ : state)
        UpdateAnimators(animators.data(), animators.size(), true, true, kFrameTime, kFrameTime);
    state.counters["animators"] = kAnimatorCount;
    // Reports the thread count the queue really has, not the one requested.
    state.counters["workers"] = double(GetJobQueueThreadCount());
}

void DoNothing(void*) {}

// The job queue's own share: the two job groups of both passes, one job per animator, with jobs
// that do nothing.
void EmptyJobsOfBothPasses(benchmark::State& state)
{
    StartJobQueue(unsigned(state.range(0)));
    // The entries are built once, outside the timed loop, so only scheduling and waiting are
    // measured.
    const std::vector<JobBatchEntry> entries(kAnimatorCount, JobBatchEntry{&DoNothing, nullptr});
    for (auto _ : state)
    {
        // The first group is waited for before the second is scheduled, like two passes that
        // follow each other. An iteration thus runs 2,000 jobs in two groups of 1,000.
        for (int pass = 0; pass < 2; ++pass)
        {
            JobFence fence;
            ScheduleJobBatch(fence, entries.data(), unsigned(entries.size()), kJobHighPriority);
            SyncFence(fence);
        }
    }
    state.counters["workers"] = double(GetJobQueueThreadCount());
}

// The same clips at the times the animators' loops reach, blended half and half and stored into
// the same children, each root announcing the change.
void SampleBlendAndStoreBare(benchmark::State& state)
{
    // Drops any workers left over from an earlier benchmark; this loop schedules no jobs.
    StartJobQueue(0);
    memory::TorvaneAllocator allocator(kMemAnimation);
    std::vector<ClipMemory*> memories;
    // One sampling memory per clip, shared by all roots and created outside the timed loop. They
    // go back to the same allocator at the end.
    for (AnimationClip* clip : s_Scene->clips)
        memories.push_back(CreateClipMemory(*clip->GetRuntimeClip()->m_Clip, kCurveCount, allocator));
    std::vector<float> first(kCurveCount), second(kCurveCount);
    double now = 0.0;
    for (auto _ : state)
    {
        // The clock is a double so that many small steps add up with little drift, and only the
        // part within the one-second loop becomes a float: 1.25 gives 0.25.
        now += kFrameTime;
        const float t = float(now - std::floor(now));
        for (GameObject* root : s_Scene->roots)
        {
            // Every root samples both clips again, although the time is the same for all of them.
            // Sampling once per frame would leave out work that the animators do 1,000 times.
            ClipSampleAll(*s_Scene->clips[0]->GetRuntimeClip()->m_Clip, t, *memories[0], first.data());
            ClipSampleAll(*s_Scene->clips[1]->GetRuntimeClip()->m_Clip, t, *memories[1], second.data());
            Transform& transform = *root->GetTransform();
            for (int child = 0; child < kChildCount; ++child)
            {
                const float* a = first.data() + child * 7;
                const float* b = second.data() + child * 7;
                float q[4];
                // A quaternion and its negative are the same rotation, so the second is flipped
                // when the two point apart. Late in the loop "Spin" nears (0, 0, 0, -1) while
                // "Sway" keeps a positive w; added without the flip, they would almost cancel out.
                const float sign = a[3] * b[3] + a[4] * b[4] + a[5] * b[5] + a[6] * b[6] < 0.0f ? -1.0f : 1.0f;
                float length = 0.0f;
                for (int c = 0; c < 4; ++c)
                {
                    q[c] = 0.5f * a[3 + c] + 0.5f * sign * b[3 + c];
                    length += q[c] * q[c];
                }
                // The average of two unit quaternions is shorter than one. After the flip the dot
                // product isn't negative, so the length stays at about 0.7 or more and the
                // divisions below never meet zero.
                length = std::sqrt(length);
                Transform& bone = transform.GetChild(child);
                bone.StoreLocalPosition(Vector3f(0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2])));
                bone.StoreLocalRotation(Quaternionf(q[0] / length, q[1] / length, q[2] / length, q[3] / length));
            }
            // Sent once per root after all four children are stored, rather than once for each
            // child.
            transform.SendChangedToChildren();
        }
    }
    for (ClipMemory* memory : memories)
        DestroyClipMemory(memory, allocator);
    state.counters["animators"] = kAnimatorCount;
}
} // namespace

// Wall-clock time is needed here, because the calling thread's CPU time would leave out what the 8
// workers do. The other two rows use it as well, so that all can be compared.
BENCHMARK(UpdateAnimatorsBothPasses)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EmptyJobsOfBothPasses)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleBlendAndStoreBare)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The temporary allocator and the main thread's ID are set up before the engine starts, and
    // the engine registers its classes before any object is produced.
    InitializeThreadTempAllocator();
    Thread::InitMainThreadID();
    StartTestEngine([] {
        InstallSceneTestClasses();
        Behaviour::InstallClassCallbacks();
        MonoBehaviour::InstallClassCallbacks();
        MonoScript::InstallClassCallbacks();
        RegisterAnimation(RegistrationStage::kClasses);
        RegisterAnimation(RegistrationStage::kModules);
    });
    MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
    // This queue serves while the scene is built; each benchmark then swaps in its own.
    CreateJobQueue();
    s_Scene = MakeScene();

    // Takes the library's own flags out of argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Teardown runs backwards: the scene's objects go while the job queue, the managers and the
    // engine still exist.
    DestroyScene(s_Scene);
    DestroyJobQueue();
    DestroyTestGameManagers({kGameManagerSlotTimeManager});
    StopTestEngine();
    return 0;
}

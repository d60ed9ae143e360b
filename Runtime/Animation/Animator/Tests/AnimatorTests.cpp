/*
 * Builds controllers, avatars and clips in memory, puts animators that use them on fresh game
 * objects, drives them by hand and compares the outcome with worked values. The usual path is a
 * builder, MakeAnimator, EnsureBound and then UpdateAnimators, whose two flags select the first
 * and second pass and whose two numbers are the scaled and the real-time delta. Results are read
 * from the binding's memory, from transforms or from text that scripts logged. Unbinding clears
 * the binding, so references into it must be taken again. Script logs and counters are static, so
 * tests drain them or note their value before acting.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Animation/AnimationModule/TorvaneAnimation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorManager.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/Tests/BoundFields.h"
#include "Runtime/Animation/Controller/Tests/StoredController.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Torvane/Tests/StateMachineTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace animatortests
{
using namespace smtest;

using StoredController = controllertest::StoredControllerFields<true>;

// Controllers and avatars made in code, animators on fresh game objects.
class AnimatorTest : public AnimationTest
{
protected:
    // Parameters Go (trigger), Flag (bool), Speed (float); layer 0 plays A then B on Go, layer 1
    // has no machine of its own.
    AnimatorController* MakeController(bool secondLayerIKPass = true, bool multiThreaded = true)
    {
        auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Machine");
        // The list takes the instance ID and not the pointer, so a test that destroys the object
        // leaves no dangling pointer behind. The other builders follow the same rule.
        m_Objects.push_back(controller->GetInstanceID());
        memory::ChainedAllocator& blob = controller->GetAllocator();
        // No clips: the states play nothing.
        StateConstant* a = State(blob, "A", {nullptr});
        StateConstant* b = State(blob, "B", {nullptr});
        // LayerChecksAndStateInfos reads this tag and the loop flag back through AnimatorStateInfo
        // as 7 and 1, so changing either here means changing that test.
        a->m_TagID = 7;
        a->m_Loop = true;
        // The destination 1 is B's place in the machine's state list {a, b} below. Reordering that
        // list would send the transition elsewhere.
        TransitionConstant* toB = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Go")});
        // Five seconds is much longer than the updates the tests run after firing Go, so the
        // machine is still in transition when they look at m_InTransition. With a short duration
        // the transition could be over before the check.
        toB->m_TransitionDuration = 5.0f;
        SetTransitions(blob, *a, {toB});
        LayerConstant* empty = Layer(blob, 0);
        // The controller has two layers but one machine. This index marks layer 1 as having none,
        // so layer 1 is a valid index without a state to report, while it still carries its own
        // IK-pass flag for the OnAnimatorIK test.
        empty->m_StateMachineIndex = kNoIndex;
        empty->m_IKPass = secondLayerIKPass;
        ControllerConstant* root =
            Controller(blob, {Machine(blob, {a, b})}, {Layer(blob, 0), empty},
                       Parameters(blob, {{"Go", kTriggerType}, {"Flag", kBoolType}, {"Speed", kFloatType}}));
        // The defaults need one slot per parameter of each kind, in the order of the parameter
        // list. A trigger lives among the bools, so Go is bool 0, Flag is bool 1 and Speed is
        // float 0 with 0.5; tests address the values by these indices.
        auto* defaults = New<ValueArray>(blob);
        SetValues<bool>(blob, defaults->m_BoolCount, defaults->m_BoolValues, {false, false});
        SetValues<float>(blob, defaults->m_FloatCount, defaults->m_FloatValues, {0.5f});
        root->m_DefaultValues.Set(defaults);
        // The last argument decides where the state machines of this controller's animators are
        // stepped: true lets the jobs do it, false keeps them on the main thread, as
        // IsMultiThreadedStateMachine reports after binding.
        EXPECT_TRUE(controller->SetAsset(root, 0, dynamic_array<PPtr<AnimationClip>>(kMemDynamicArray), {}, multiThreaded));
        // Awake comes after SetAsset, so the controller wakes with its constants already in place.
        // An animator may refer to it from here on.
        controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return controller;
    }

    // A one-second loop without curves, with NoArguments events at the given times.
    AnimationClip* MakeEventClip(const char* name, std::initializer_list<float> eventTimes)
    {
        AnimationClip* clip = MakeClip(name);
        clip->SetWrapMode(kWrapModeLoop);
        memory::ChainedAllocator& allocator = clip->GetBlobAllocator();
        ClipMuscleConstant& constant = *clip->EnsureMuscleClip();
        constant.m_Clip.Set(memory::NewArray<Clip>(allocator, 1));
        constant.m_StartTime = 0.0f;
        // With a length of one second, seconds and normalized time are the same number. Tests can
        // therefore compare the sum of their update deltas directly with event times and curve
        // fractions.
        constant.m_StopTime = 1.0f;
        constant.m_LoopTime = true;
        // The size is whatever the clip's allocator has handed out so far, so it must be taken
        // after the last allocation. SetTwoFrames allocates more from the same allocator and sets
        // it again for that reason.
        clip->SetMuscleClipSize(uint32_t(allocator.GetUsedSize()));
        for (float time : eventTimes)
            clip->GetEvents().push_back(MakeEvent(time, "NoArguments"));
        return clip;
    }

    // The clip's first curves as two dense frames a second apart, from first to last.
    void SetTwoFrames(AnimationClip& clip, uint32_t curves, const std::vector<float>& first, const std::vector<float>& last)
    {
        // The clip must come from MakeEventClip, because the runtime constant and its inner clip
        // are dereferenced here without being created. Both value lists need at least as many
        // entries as there are curves; further entries are ignored, which MakeRootClip uses when
        // it leaves the scale out.
        memory::ChainedAllocator& allocator = clip.GetBlobAllocator();
        ClipMuscleConstant& constant = *clip.GetRuntimeClip();
        DenseClip& dense = constant.m_Clip->m_DenseClip;
        dense.m_FrameCount = 2;
        dense.m_CurveCount = curves;
        // One sample a second puts the second frame at 1.0, which is the stop time MakeEventClip
        // set, so the two frames span the whole loop.
        dense.m_SampleRate = 1.0f;
        float* samples = memory::NewArray<float>(allocator, 2 * curves);
        ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, curves);
        // The samples lie frame by frame, not curve by curve: the whole first frame, then the
        // whole second. With 3 curves, last[1] lands in samples[3 + 1] = samples[4]. The deltas
        // repeat the same two values as each curve's start and stop.
        for (uint32_t k = 0; k < curves; ++k)
        {
            samples[k] = first[k];
            samples[curves + k] = last[k];
            deltas[k] = ValueDelta{first[k], last[k]};
        }
        dense.m_SampleArray.Set(samples);
        dense.m_SampleArraySize = 2 * curves;
        constant.m_ValueArrayDelta.Set(deltas);
        constant.m_ValueArrayDeltaCount = curves;
        clip.SetMuscleClipSize(uint32_t(allocator.GetUsedSize()));
    }

    // A one-second loop of the root's own position, (0, 0, 0) to (2, 4, 6), and with scale, of its
    // scale, 1 to 2.
    AnimationClip* MakeRootClip(bool scale)
    {
        AnimationClip* clip = MakeEventClip(scale ? "RootAndScale" : "Root", {});
        const uint32_t curves = scale ? 6 : 3;
        // All six values are passed in both cases, but only the first three are read when curves
        // is 3. Position fills curves 0 to 2 and scale fills curves 3 to 5.
        SetTwoFrames(*clip, curves, {0, 0, 0, 1, 1, 1}, {2, 4, 6, 2, 2, 2});
        // The bindings are added in the order of the curves: attribute 1, the position, takes the
        // first three and attribute 3, the scale, the next three. Swapping the two would feed
        // scale values to the position.
        for (uint32_t attribute : {1u, 3u})
        {
            if (attribute == 3u && !scale)
                continue;
            GenericBinding binding;
            binding.path = 0;
            binding.attribute = attribute;
            binding.classID = uint16_t(kTransformClassID);
            clip->GetGenericBindings().push_back(binding);
        }
        return clip;
    }

    // A one-second loop of each named child's position, (k, 0, 0) to (k + 1, 2, 0), and rotation,
    // (0, 0, 0, 2) to (0, 0, 2, 2) before it is normalised.
    AnimationClip* MakeChildrenClip(std::initializer_list<const char*> paths)
    {
        AnimationClip* clip = MakeEventClip("Children", {});
        std::vector<float> first, last;
        for (uint32_t k = 0; k < paths.size(); ++k)
        {
            // Seven curves per child: three for the position, four for the rotation in x, y, z, w
            // order. The rotation ends at (0, 0, 2, 2), so a sampled value is not of unit length
            // and shows whether the write normalises it.
            first.insert(first.end(), {float(k), 0, 0, 0, 0, 0, 2});
            last.insert(last.end(), {float(k + 1), 2, 0, 0, 0, 2, 2});
        }
        SetTwoFrames(*clip, uint32_t(paths.size()) * 7, first, last);
        // The bindings follow the curve layout above: for each child first attribute 1 with three
        // curves, then attribute 2 with four. A path is hashed as written, so for a direct child
        // of the animator it is just the child's name.
        for (const char* path : paths)
            for (uint32_t attribute : {1u, 2u})
            {
                GenericBinding binding;
                binding.path = TorvaneCRC32(path);
                binding.attribute = attribute;
                binding.classID = uint16_t(kTransformClassID);
                clip->GetGenericBindings().push_back(binding);
            }
        return clip;
    }

    // One layer whose one state plays the clip; the others are the controller's too, unplayed.
    AnimatorController* MakeClipController(AnimationClip& clip, std::initializer_list<AnimationClip*> others = {})
    {
        auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Clip");
        m_Objects.push_back(controller->GetInstanceID());
        memory::ChainedAllocator& blob = controller->GetAllocator();
        // The state refers to its clip by the hash of the clip's name. Clips used together in one
        // controller therefore need different names, which is why the tests name them Quiet, Loud,
        // Silent0 and so on.
        ControllerConstant* root =
            Controller(blob, {Machine(blob, {ClipState(blob, "Play", TorvaneCRC32(clip.GetName()), 0)})}, {Layer(blob, 0)},
                       Parameters(blob, {{"Unused", kFloatType}}));
        auto* defaults = New<ValueArray>(blob);
        SetValues<float>(blob, defaults->m_FloatCount, defaults->m_FloatValues, {0.0f});
        root->m_DefaultValues.Set(defaults);
        dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
        // The played clip is entered first and the unplayed ones behind it. They are part of the
        // controller's clip list, so an animator collects them too, although no state refers to
        // them.
        clips.push_back(PPtr<AnimationClip>(&clip));
        for (AnimationClip* other : others)
            clips.push_back(PPtr<AnimationClip>(other));
        EXPECT_TRUE(controller->SetAsset(root, 0, clips, {}, true));
        controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return controller;
    }

    // Nodes: the root, Hips, Hips/Spine.
    // With human, a Human of the root and the hips: no other bone is mapped, so the body's mass centre
    // is the hips themselves.
    Avatar* MakeAvatar(int32_t rootMotionBone = -1, bool human = false)
    {
        auto* avatar = static_cast<Avatar*>(Object::Produce(Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->SetName("Rig");
        m_Objects.push_back(avatar->GetInstanceID());
        memory::ChainedAllocator& blob = avatar->GetAllocator();
        Skeleton* skeleton = CreateSkeleton(3, 0, blob);
        // These are hashes of full paths from the root, with 0 for the root itself. Skinned meshes
        // and human skeletons refer to bones by the same hashes.
        const uint32_t ids[] = {0, TorvaneCRC32("Hips"), TorvaneCRC32("Hips/Spine")};
        for (uint32_t i = 0; i < 3; ++i)
        {
            skeleton->m_ID[i] = ids[i];
            // The nodes form a single chain, so the parent is the index before: node 0 gets -1 and
            // has no parent, node 1 gets 0, node 2 gets 1. The cast to signed comes first, so that
            // 0 - 1 is -1 and not a huge unsigned number.
            skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        }
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, blob);
        // Both offsets are relative to the parent: the hips lie 1 up from the root and the spine 2
        // forward from the hips, so the spine is at (0, 1, 2) from the root. Tests on an object
        // scaled by 2 expect (0, 2, 4).
        pose->m_X[1].t = float4(0, 1, 0, 0);
        pose->m_X[2].t = float4(0, 0, 2, 0);
        auto* root = New<AvatarConstant>(blob);
        root->m_AvatarSkeleton.Set(skeleton);
        root->m_AvatarSkeletonPose.Set(pose);
        root->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, blob));
        // These are bare names, unlike the path hashes in the skeleton: the third is "Spine", not
        // "Hips/Spine". Without a transform hierarchy, transforms are matched to nodes by these
        // names.
        SetValues<uint32_t>(blob, root->m_SkeletonNameIDCount, root->m_SkeletonNameIDArray, {0, TorvaneCRC32("Hips"), TorvaneCRC32("Spine")});
        // The value -1 names no bone for root motion. The root-motion tests pass 0, the skeleton's
        // root node.
        root->m_RootMotionBoneIndex = rootMotionBone;
        if (human)
        {
            Skeleton* humanSkeleton = CreateSkeleton(2, 0, blob);
            humanSkeleton->m_ID[0] = 0;
            humanSkeleton->m_ID[1] = TorvaneCRC32("Hips");
            humanSkeleton->m_Node[1].m_ParentId = 0;
            SkeletonPose* humanPose = CreateSkeletonPose(*humanSkeleton, blob);
            humanPose->m_X[1].t = float4(0, 1, 0, 0);
            auto* record = New<Human>(blob);
            record->m_Skeleton.Set(humanSkeleton);
            record->m_SkeletonPose.Set(humanPose);
            record->m_HumanBoneIndex[0] = 1;
            root->m_Human.Set(record);
            // The two tables translate between skeletons and must mirror each other. Human nodes 0
            // and 1 are avatar nodes 0 and 1; in the other direction avatar node 2, the spine,
            // gets -1 because the human skeleton has no node for it.
            SetValues<int32_t>(blob, root->m_HumanSkeletonIndexCount, root->m_HumanSkeletonIndexArray, {0, 1});
            SetValues<int32_t>(blob, root->m_HumanSkeletonReverseIndexCount, root->m_HumanSkeletonReverseIndexArray, {0, 1, -1});
        }
        EXPECT_TRUE(avatar->SetAsset(root, 0));
        return avatar;
    }

    // A state behaviour that belongs to no game object.
    MonoBehaviour* MakeStateBehaviour(const char* className)
    {
        // The order matters: the script wakes with its class name set, and the behaviour wakes
        // after it was given the script. That way the behaviour finds a class to make its managed
        // instance from, which the tests then reach through GetInstance.
        auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->Init("", className, "AnimationTests", "AnimationTests.dll", false);
        script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Objects.push_back(script->GetInstanceID());
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Objects.push_back(behaviour->GetInstanceID());
        return behaviour;
    }

    // One state and the given behaviours, read as a file stores them.
    AnimatorController* MakeBehavingController(std::initializer_list<MonoBehaviour*> behaviours,
                                               const StateMachineBehaviourVectorDescription* description = nullptr)
    {
        // The controller makes a round trip: its parts are filled into a stored form, written to
        // bytes and read back into a real controller. The behaviours and their description thus
        // reach it the way loaded data does and not through SetAsset.
        StoredController stored;
        stored.m_Name = "Behaving";
        if (description != nullptr)
        {
            stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges = description->m_StateMachineBehaviourRanges;
            stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices = description->m_StateMachineBehaviourIndices;
        }
        stored.m_Controller = *Controller(m_Source, {Machine(m_Source, {State(m_Source, "A", {nullptr})})}, {Layer(m_Source, 0)},
                                          Parameters(m_Source, {}));
        // The position in this list is the number by which the description's index list refers to
        // a behaviour, and also the order of GetBehaviours on an animator bound to the controller.
        for (MonoBehaviour* behaviour : behaviours)
            stored.m_StateMachineBehaviours.push_back(PPtr<MonoBehaviour>(behaviour));
        const std::vector<uint8_t> bytes = blobtest::Write(stored, m_Source);
        auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(controller->GetInstanceID());
        BlobTransferContext unused;
        EXPECT_TRUE(blobtest::ReadWithTree(blobtest::Pass::kNative, bytes, *controller, unused, TypeTree()));
        controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return controller;
    }

    // State A goes on the trigger Go, in a five-second transition, through the entry of the sub-state
    // machine "Base.Sub" to B; the behaviour belongs to the sub-state machine. Its state machine runs
    // on the main thread.
    AnimatorController* MakeSubMachineController(MonoBehaviour& behaviour)
    {
        StoredController stored;
        stored.m_Name = "Entering";
        stored.m_MultiThreadedStateMachine = false;
        stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.assign(
            1, {StateKey{TorvaneCRC32("Base.Sub"), 0}, StateRange{0, 1}});
        // The lookup takes two steps. The key of "Base.Sub" on layer 0 gives the range {0, 1}, one
        // entry from position 0 of the index list, and that entry, 0, is the controller's only
        // behaviour.
        stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);
        StateConstant* a = State(m_Source, "A", {nullptr});
        // The destination is not a state index, as 1 is in MakeController, but an encoded
        // selector: the entry of "Base.Sub". The selector's own transition has no condition and
        // leads to state 1, B, so firing Go enters the sub-state machine on the way.
        TransitionConstant* toSub = Transition(m_Source, kSelectorStateEncoding, {Condition(m_Source, kConditionModeIf, "Go")});
        toSub->m_TransitionDuration = 5.0f;
        SetTransitions(m_Source, *a, {toSub});
        StateMachineConstant* machine = Machine(m_Source, {a, State(m_Source, "B", {nullptr})});
        SetSelectors(m_Source, *machine, {Selector(m_Source, "Base.Sub", true, {SelectorTransition(m_Source, 1, {})})});
        ControllerConstant* root = Controller(m_Source, {machine}, {Layer(m_Source, 0)}, Parameters(m_Source, {{"Go", kTriggerType}}));
        auto* defaults = New<ValueArray>(m_Source);
        SetValues<bool>(m_Source, defaults->m_BoolCount, defaults->m_BoolValues, {false});
        root->m_DefaultValues.Set(defaults);
        stored.m_Controller = *root;
        // The behaviour goes in at position 0, the number that the index list above already holds
        // for it.
        stored.m_StateMachineBehaviours.push_back(PPtr<MonoBehaviour>(&behaviour));
        const std::vector<uint8_t> bytes = blobtest::Write(stored, m_Source);
        auto* controller = static_cast<AnimatorController*>(Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(controller->GetInstanceID());
        BlobTransferContext unused;
        EXPECT_TRUE(blobtest::ReadWithTree(blobtest::Pass::kNative, bytes, *controller, unused, TypeTree()));
        controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return controller;
    }

    // Holds the constants that the stored controllers point to until blobtest::Write has turned
    // them into bytes. It is a member so that these constants outlive the expressions that build
    // them.
    memory::ChainedAllocator m_Source{4096};

    // Makes a game object and hangs it below the parent with its local position kept, so it sits
    // at the same offset from the parent wherever the parent is. The full path of the result
    // follows from the names along the chain, and clips and avatars find it by that path.
    Transform& Child(Transform& parent, const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetParent(&parent, kLocalPositionStays);
        return *gameObject->GetTransform();
    }

    // Adds the component first, fills in its references and wakes it last, so that the awake sees
    // controller, avatar and hierarchy flag together. With a controller on an active object the
    // animator is bound when this returns; without one it stays unbound and unlisted. Changes made
    // afterwards need a modification message or another awake to take effect.
    Animator& MakeAnimator(GameObject& gameObject, RuntimeAnimatorController* controller, Avatar* avatar = nullptr, bool hierarchy = true)
    {
        auto& animator = *static_cast<Animator*>(AddComponent(gameObject, Animator::kClassID, nullptr, nullptr));
        animator.SetController(PPtr<RuntimeAnimatorController>(controller));
        animator.SetAvatar(PPtr<Avatar>(avatar));
        animator.SetHasTransformHierarchy(hierarchy);
        animator.AwakeAfterLoad(kDefaultAwakeFromLoad);
        return animator;
    }

    // Compares addresses, so it tells whether this very animator is on the list, not an equal one.
    static bool Listed(const dynamic_array<Animator*>& list, const Animator& animator)
    {
        return std::find(list.begin(), list.end(), &animator) != list.end();
    }

    // Runs a parameterless method on the script's own instance and expects it not to throw. A
    // boxed result is read as an int without a check of its type, so the method must return int or
    // nothing. A method without a result gives 0, which cannot be told from a returned 0.
    int CallScript(MonoBehaviour& script, const char* method)
    {
        ScriptingMethod* found = ScriptingClassFindMethod(script.GetClass(), method, 0);
        EXPECT_NE(found, nullptr) << method;
        ScriptingException* exception = nullptr;
        ScriptingObject* result = ScriptingMethodInvoke(found, script.GetInstance(), nullptr, &exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result != nullptr ? *reinterpret_cast<int*>(reinterpret_cast<char*>(result) + kScriptingBoxedValueOffset) : 0;
    }
};

// An animator of version 2, which stored only whether it ran in the fixed step.
struct StoredAnimatorVersion2
{
    PPtr<GameObject> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    // Differs from the 0 that SetDefaults gives, so that the reading test can see that the stored
    // culling mode arrived.
    int32_t m_CullingMode = 1;
    bool m_AnimatePhysics = false;

    // The stored form must name itself Animator, and its fields must bear the names the reader
    // looks for, because old data is matched by the names in its type tree.
    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version tells the reader that it has old data, so that it looks for m_AnimatePhysics
        // instead of an update mode. The fields are written in the order in which version 2 stored
        // them.
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The enabled flag is one byte, so the padding after it brings the following reference
        // back to its alignment. Without it every later field of the layout would shift; the flag
        // at the end is padded in the same way.
        transfer.Align();
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
};

// An event callback that appends each event's kind to the vector behind userData. A registration
// is identified by function and user data together, so RemoveEvent must get the same vector as
// AddEvent, and the vector must outlive the registration.
void RecordEvent(void* userData, Object*, int kind)
{
    static_cast<std::vector<int>*>(userData)->push_back(kind);
}

// Takes the stored layout from the type tree and looks at the first level only, so the inner
// fields of references do not appear. Names, their order and the version are part of the file
// format: a renamed or moved field makes this fail. The defaults are checked afterwards on the
// same animator.
TEST_F(AnimatorTest, TheStoredFormAndDefaults)
{
    Animator& animator = MakeAnimator(*MakeGameObject("Plain"), nullptr);
    TypeTree tree;
    GenerateTypeTreeForObject(animator, tree, 0);
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    for (TypeTreeIterator node = tree.Root().FirstChild(); !node.IsNull(); node = node.NextSibling())
    {
        names.push_back(node.GetName());
        flags.push_back(node.GetNode()->m_MetaFlag & 0x800000);
    }
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 3);
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_Avatar",
                                               "m_Controller", "m_CullingMode", "m_UpdateMode",
                                               "m_ApplyRootMotion", "m_LinearVelocityBlending", "m_HasTransformHierarchy",
                                               "m_AllowConstantClipSamplingOptimization"};
    EXPECT_EQ(names, expected);
    // Of each field's flags just the one bit 0x800000 was kept. It is set on m_ApplyRootMotion,
    // m_LinearVelocityBlending and m_HasTransformHierarchy and on none of the others.
    EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0x800000, 0x800000, 0x800000, 0}));
    animator.SetDefaults();
    EXPECT_EQ(animator.GetCullingMode(), 0);
    EXPECT_EQ(animator.GetUpdateMode(), 0);
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    EXPECT_TRUE(animator.GetAllowConstantClipSamplingOptimization());
}

// Writes version 2 data, reads it with the type tree of that old layout into a present-day
// animator and expects the old flag to be translated: true becomes the fixed step, false the
// normal mode.
TEST_F(AnimatorTest, VersionTwoDataReadsItsFixedStepFlagAsTheUpdateMode)
{
    for (bool animatePhysics : {true, false})
    {
        StoredAnimatorVersion2 stored;
        stored.m_AnimatePhysics = animatePhysics;
        memory::ChainedAllocator unused(1024);
        const std::vector<uint8_t> bytes = blobtest::Write(stored, unused);
        const TypeTree tree = blobtest::BuildTree<StoredAnimatorVersion2>();
        Animator& animator = MakeAnimator(*MakeGameObject("Old"), nullptr);
        // Real time is the one mode that neither value of the old flag stands for. If reading left
        // the update mode alone, both cases would fail, while a default of normal would hide that
        // for the false case.
        animator.SetUpdateMode(kUpdateRealTime);
        BlobTransferContext context;
        ASSERT_TRUE(blobtest::ReadWithTree(blobtest::Pass::kChecked, bytes, animator, context, tree));
        EXPECT_EQ(animator.GetUpdateMode(), animatePhysics ? kUpdateFixedStep : kUpdateNormal);
        EXPECT_EQ(animator.GetCullingMode(), 1);
    }
}

TEST_F(AnimatorTest, OnlyAnimatorsWithAControllerAreListedInTheirUpdateModesList)
{
    AnimatorManager& manager = *GetAnimatorManager();
    Animator& plain = MakeAnimator(*MakeGameObject("Plain"), nullptr);
    EXPECT_FALSE(Listed(manager.GetAnimators(), plain));
    EXPECT_FALSE(Listed(manager.GetFixedAnimators(), plain));
    Animator& animator = MakeAnimator(*MakeGameObject("Player"), MakeController());
    EXPECT_TRUE(Listed(manager.GetAnimators(), animator));
    struct Case
    {
        int32_t mode;
        bool fixed;
    };
    // The modes go from the normal list to the fixed one and back, so that both directions of the
    // move are seen. Real time shares the list of the normal mode. The awake after SetUpdateMode
    // is what the test relies on to have the animator listed anew.
    for (const Case& c : {Case{kUpdateRealTime, false}, Case{kUpdateFixedStep, true}, Case{kUpdateNormal, false}})
    {
        animator.SetUpdateMode(c.mode);
        animator.AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(Listed(manager.GetFixedAnimators(), animator), c.fixed) << c.mode;
        EXPECT_EQ(Listed(manager.GetAnimators(), animator), !c.fixed) << c.mode;
    }
    animator.SetEnabled(false);
    EXPECT_FALSE(Listed(manager.GetAnimators(), animator));
}

TEST_F(AnimatorTest, BindingBuildsTheRuntimeAndEveryAssetChangeUnbinds)
{
    // Follows one animator through its binding: what a binding holds, which messages end it, and
    // that it comes back on demand. The controller's count of users goes along, 1 while bound and
    // 0 after, since it is by that link that a change of the controller reaches the animator.
    AnimatorController* controller = MakeController();
    GameObject& gameObject = *MakeGameObject("Player");
    Animator& animator = MakeAnimator(gameObject, controller);
    ASSERT_TRUE(animator.IsBound());
    const AnimatorBindings& bindings = animator.GetBindings();
    // Without an avatar the animator makes and owns an empty one.
    EXPECT_TRUE(bindings.ownsAvatarConstant);
    ASSERT_NE(bindings.avatarConstant, nullptr);
    EXPECT_TRUE(bindings.avatarConstant->m_AvatarSkeleton.IsNull());
    // One entry per layer, counting layer 1 although it has no machine of its own.
    EXPECT_EQ(bindings.input->m_GotoStateInfoCount, 2u);
    EXPECT_NE(bindings.output->m_DynamicValuesOutput, nullptr);
    // The binding has its own copy of the parameter values, started from the controller's
    // defaults; 0.5 is the default of Speed.
    EXPECT_EQ(bindings.memory->m_ControllerMemory->m_Values->m_FloatValues[0], 0.5f);
    EXPECT_EQ(controller->GetObjectUsers().GetCount(), 1);

    std::vector<int> events;
    animator.AddEvent(&RecordEvent, &events);
    const MessageIdentifier* messages[] = {&kDidModifyAnimatorController, &kDidModifyAvatar, &kDidModifyMotion};
    for (const MessageIdentifier* message : messages)
    {
        SCOPED_TRACE(message->messageName);
        // The message before left the animator unbound, so each round binds it first. The recorded
        // events are cleared after that, which leaves just what the message itself causes.
        ASSERT_TRUE(animator.EnsureBound());
        events.clear();
        MessageArgument none;
        MessageHandler::SendMessageToObject(animator, *message, none);
        EXPECT_FALSE(animator.IsBound());
        EXPECT_EQ(events, std::vector<int>{Animator::kUnboundEvent});
        EXPECT_EQ(animator.GetBindings().memory, nullptr);
        EXPECT_EQ(controller->GetObjectUsers().GetCount(), 0);
    }
    // Rebound lazily, and unbound again when its game object goes inactive.
    EXPECT_TRUE(animator.EnsureBound());
    // Deactivation unbinds, and while the object is inactive EnsureBound must refuse; otherwise
    // the animator would take a binding again with nothing to end it.
    gameObject.SetActive(false);
    EXPECT_FALSE(animator.IsBound());
    EXPECT_FALSE(animator.EnsureBound());
    gameObject.SetActive(true);
    EXPECT_TRUE(animator.EnsureBound());
    animator.RemoveEvent(&RecordEvent, &events);
}

TEST_F(AnimatorTest, StateBehavioursAreClonedPerAnimatorUnlessShared)
{
    MonoBehaviour* own = MakeStateBehaviour("OwnStateBehaviour");
    MonoBehaviour* shared = MakeStateBehaviour("SharedStateBehaviour");
    ASSERT_NE(own->GetInstance(), nullptr);
    AnimatorController* controller = MakeBehavingController({own, shared});
    ASSERT_EQ(controller->GetBehaviours().size(), 2u);
    Animator& first = MakeAnimator(*MakeGameObject("First"), controller);
    Animator& second = MakeAnimator(*MakeGameObject("Second"), controller);
    ASSERT_TRUE(first.IsBound());
    ASSERT_EQ(first.GetBehaviours().size(), 2u);
    const InstanceID firstClone = first.GetBehaviours()[0];
    // GetBehaviours keeps the controller's order, so slot 0 is this animator's clone of the first
    // behaviour and slot 1 the shared original itself. Two animators on the same controller
    // therefore differ in slot 0 and agree in slot 1.
    const InstanceID secondClone = second.GetBehaviours()[0];
    EXPECT_NE(firstClone, own->GetInstanceID());
    EXPECT_NE(firstClone, secondClone);
    Object* clone = Object::IDToPointer(firstClone, 1);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsDerivedFrom(MonoBehaviour::kClassID));
    EXPECT_EQ(clone->GetHideFlags(), 61);
    EXPECT_EQ(first.GetBehaviours()[1], shared->GetInstanceID());
    EXPECT_EQ(second.GetBehaviours()[1], shared->GetInstanceID());
    // Unbinding destroys the animator's clones and keeps the shared one.
    first.Unbind();
    EXPECT_EQ(Object::IDToPointer(firstClone, 1), nullptr);
    EXPECT_NE(Object::IDToPointer(shared->GetInstanceID(), 1), nullptr);
    EXPECT_NE(Object::IDToPointer(secondClone, 1), nullptr);
    EXPECT_TRUE(first.GetBehaviours().empty());
    second.Unbind();
}

TEST_F(AnimatorTest, ASkinnedMeshBelowAnOptimizedAnimatorSkinsFromItsPose)
{
    Avatar* avatar = MakeAvatar();
    GameObject& gameObject = *MakeGameObject("Player");
    gameObject.GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    Animator& animator = MakeAnimator(gameObject, MakeController(), avatar, false);
    Transform& body = Child(*gameObject.GetTransform(), "Body");
    auto& renderer = *static_cast<SkinnedMeshRenderer*>(AddComponent(body.GetGameObject(), 137, nullptr, nullptr));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh->GetInstanceID());
    const Matrix4x4f bindPoses[2] = {Matrix4x4f().SetIdentity(), Matrix4x4f().SetIdentity()};
    mesh->SetBindPoses(bindPoses, 2);
    // The mesh lists the spine before the hips, the reverse of the skeleton. Matrix 0 is then the
    // spine's, which shows that bones are matched by hash and not by position.
    const uint32_t bones[] = {TorvaneCRC32("Hips/Spine"), TorvaneCRC32("Hips")};
    mesh->SetBoneNameHashes(bones, 2, TorvaneCRC32("Hips"));
    renderer.SetMesh(PPtr<Mesh>(mesh));
    // The renderer is bound after the mesh has its bone hashes, as these are what is mapped to
    // skeleton nodes. No update has run yet, so the matrices come from the avatar's default pose.
    renderer.BindToAnimator();
    Matrix4x4f matrices[2];
    ASSERT_TRUE(renderer.GetBoneWorldMatrices(matrices, 2));
    // The default pose at the animator: the spine 2 up and 4 forward, the hips 2 up, scale 2.
    EXPECT_NEAR(matrices[0].Get(1, 3), 2.0f, 1e-5f);
    EXPECT_NEAR(matrices[0].Get(2, 3), 4.0f, 1e-5f);
    EXPECT_NEAR(matrices[1].Get(1, 3), 2.0f, 1e-5f);
    EXPECT_NEAR(matrices[1].Get(0, 0), 2.0f, 1e-5f);
    // Unbinding tells the renderer, which drops its bone mapping.
    animator.Unbind();
    EXPECT_FALSE(renderer.GetBoneWorldMatrices(matrices, 2));
}

// Fetches what the logging behaviours wrote and empties their log, so two calls in a row give the
// text and then nothing. The log belongs to the class and not to an instance: the method is called
// without one, and the text of several animators would be mixed.
std::string DrainStateLog()
{
    ScriptingClass* klass = GetScriptingClassByName("", "AnimationTests", "LoggingStateBehaviour");
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Drain", 0) : nullptr;
    EXPECT_NE(method, nullptr);
    ScriptingException* exception = nullptr;
    ScriptingObject* text = method != nullptr ? ScriptingMethodInvoke(method, nullptr, nullptr, &exception) : nullptr;
    return ScriptingStringToStdString(static_cast<ScriptingString*>(text));
}

TEST_F(AnimatorTest, StateMessagesReachTheBehavioursOfTheirKey)
{
    MonoBehaviour* logging[3];
    for (int i = 0; i < 3; ++i)
    {
        logging[i] = MakeStateBehaviour("LoggingStateBehaviour");
        // The marks are set before an animator binds, because the animator's behaviours are made
        // at binding from these. They let the log tell which of three behaviours of the same class
        // was called.
        ScriptingSetFieldByName(logging[i]->GetInstance(), logging[i]->GetClass(), "mark", int32_t(i + 1));
    }
    MonoBehaviour* throwing = MakeStateBehaviour("ThrowingStateBehaviour");
    MonoBehaviour* deactivating = MakeStateBehaviour("DeactivatingStateBehaviour");
    // Behaviours 0-2 log with marks 1-3, 3 throws, 4 deactivates the animator.
    const uint32_t stateA = TorvaneCRC32("Base.A"), stateB = TorvaneCRC32("Base.B"), sub = TorvaneCRC32("Base.Sub");
    StateMachineBehaviourVectorDescription description;
    // A range is a start and a count in the index list 0, 3, 1, 2, 1, 4, 0, 9. State A on layer 0
    // has {0, 3}, so behaviours 0, 3, 1; on layer 1 it has {3, 1}, so behaviour 2. The sub-state
    // machine gets behaviour 1, state B gets 4 and then 0, and Base.X gets 9, past the five that
    // exist.
    std::vector<std::pair<StateKey, StateRange>> ranges = {{{stateA, 0}, {0, 3}}, {{stateA, 1}, {3, 1}}, {{sub, 0}, {4, 1}}, {{stateB, 0}, {5, 2}}, {{TorvaneCRC32("Base.X"), 0}, {7, 1}}};
    // The keys are hashes, whose order has nothing to do with the order of the names, so the
    // ranges are brought into key order before they are stored.
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    description.m_StateMachineBehaviourRanges.assign(ranges.begin(), ranges.end());
    for (uint32_t index : {0u, 3u, 1u, 2u, 1u, 4u, 0u, 9u})
        description.m_StateMachineBehaviourIndices.push_back(index);
    AnimatorController* controller = MakeBehavingController({logging[0], logging[1], logging[2], throwing, deactivating}, &description);
    GameObject& gameObject = *MakeGameObject("Player");
    Animator& animator = MakeAnimator(gameObject, controller);
    ASSERT_TRUE(animator.IsBound());
    // Drops whatever has been logged up to here, so that the comparisons below see the messages of
    // this test alone.
    DrainStateLog();
    // The sender and the dispatch live on the stack for the whole test. Both stay usable until the
    // last delivery, in which a behaviour takes the animator out of action.
    AnimatorBehaviourSender sender(animator);
    StateMachineBehaviourDispatch dispatch = sender.MakeDispatch();
    AnimatorStateInfo info{};
    info.fullPath = int32_t(stateA);

    {
        // The exception is logged and the next behaviour still gets the message.
        LogCapture log;
        EXPECT_TRUE(SendStateMessage(dispatch, info, 0, 1));
        EXPECT_EQ(DrainStateLog(), "1 enter 0 A;2 enter 0 A;");
        EXPECT_NE(log.Text().find("state behaviour failed"), std::string::npos);
    }
    EXPECT_TRUE(SendStateMessage(dispatch, info, 1, 1));
    EXPECT_EQ(DrainStateLog(), "3 enter 1 A;");
    EXPECT_TRUE(animator.SendStateMachineMessage(sub, 32));
    EXPECT_EQ(DrainStateLog(), "2 machine " + std::to_string(int32_t(sub)) + ";");
    // A key without a range, and an index past the behaviours, reach nobody.
    AnimatorStateInfo other{};
    other.fullPath = int32_t(TorvaneCRC32("Base.Nowhere"));
    EXPECT_FALSE(SendStateMessage(dispatch, other, 0, 1));
    other.fullPath = int32_t(TorvaneCRC32("Base.X"));
    EXPECT_FALSE(SendStateMessage(dispatch, other, 0, 1));
    {
        LogCapture log;
        // Three entries are logged, as many as A's range on layer 0 has behaviours, and no call
        // was made, hence false. The class's own log is not involved.
        EXPECT_FALSE(SendStateMessage(dispatch, info, 0, 3));
        EXPECT_EQ(log.Levels().size(), 3u);
        EXPECT_NE(log.Text().find("Unknow Message ID: 3"), std::string::npos);
    }
    // Disabled and destroyed behaviours are skipped.
    auto* second = static_cast<MonoBehaviour*>(Object::IDToPointer(animator.GetBehaviours()[1], 1));
    second->SetEnabled(false);
    // From A's range this leaves the throwing behaviour alone: the one with mark 1 is gone and the
    // one with mark 2 is disabled. Its exception goes to the captured log, so the behaviours' own
    // log stays empty.
    DestroyObjectImmediately(Object::IDToPointer(animator.GetBehaviours()[0], 1), false);
    {
        LogCapture log;
        SendStateMessage(dispatch, info, 0, 1);
    }
    EXPECT_EQ(DrainStateLog(), "");
    // A behaviour that unbinds its animator ends the delivery.
    info.fullPath = int32_t(stateB);
    SendStateMessage(dispatch, info, 0, 1);
    EXPECT_FALSE(animator.IsBound());
    EXPECT_EQ(DrainStateLog(), "");
}

TEST_F(AnimatorTest, UpdatesAdvanceTheAnimatorsTheirCullingAndUpdateModesSelect)
{
    struct Case
    {
        int32_t cullingMode;
        int32_t updateMode;
        bool visible;
        bool firstEvaluationPending;
        float expectedTime;
    };
    // States last 1 s: the normalized time after one update of 0.25 s (real time 0.5 s).
    const Case cases[] = {
        {kCullingAlwaysEvaluate, kUpdateNormal, true, false, 0.25f},
        {kCullingSkipWriteWhenHidden, kUpdateNormal, false, false, 0.25f},
        {kCullingSkipAllWhenHidden, kUpdateNormal, false, false, 0.0f},
        {kCullingSkipAllWhenHidden, kUpdateNormal, false, true, 0.25f},
        {kCullingAlwaysEvaluate, kUpdateRealTime, true, false, 0.5f},
    };
    // One controller serves animators with different modes. Each case makes a new animator, so its
    // state time starts at 0 and shows the effect of a single update.
    AnimatorController* controller = MakeController();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "culling " << c.cullingMode << " update " << c.updateMode);
        Animator& animator = MakeAnimator(*MakeGameObject("Player"), controller);
        animator.SetCullingMode(c.cullingMode);
        animator.SetUpdateMode(c.updateMode);
        // Visibility is set after the culling mode and before the update. It is given by hand
        // here, as these objects have no renderers that could report it.
        animator.SetVisible(c.visible);
        ASSERT_TRUE(animator.EnsureBound());
        // Set by hand to select the case. A hidden animator that skips everything is still
        // evaluated once while this is pending, which separates the two kCullingSkipAllWhenHidden
        // rows: 0.0 without it, 0.25 with it.
        animator.GetBindings().memory->m_FirstEval = c.firstEvaluationPending;
        Animator* list[] = {&animator};
        // The two deltas differ on purpose: a state time of 0.25 means that the scaled delta was
        // used, 0.5 that the real one was, and 0 that the animator was skipped.
        UpdateAnimators(list, 1, true, true, 0.25f, 0.5f);
        const ControllerMemory& memory = *animator.GetBindings().memory->m_ControllerMemory;
        EXPECT_FLOAT_EQ(memory.m_StateMachineMemory[0]->m_CurrentStatePreviousTime, c.expectedTime);
        // The first update with time moves the first-evaluation state to running.
        EXPECT_EQ(memory.m_FirstEval, c.expectedTime > 0.0f ? 2 : 0);
    }
    // A trigger fires its transition in the next update and is consumed.
    Animator& animator = MakeAnimator(*MakeGameObject("Triggered"), controller);
    Animator* list[] = {&animator};
    EXPECT_EQ(animator.SetTrigger(int32_t(TorvaneCRC32("Go"))), Animator::kParameterSet);
    // The first pass is enough to step the state machine. After 0.1 s the five-second transition
    // has begun and is far from over, and bool 0, the trigger's value, is false again because the
    // transition used it up.
    UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
    const ControllerMemory& memory = *animator.GetBindings().memory->m_ControllerMemory;
    EXPECT_TRUE(memory.m_StateMachineMemory[0]->m_InTransition);
    EXPECT_FALSE(memory.m_Values->m_BoolValues[0]);
}

// Each evaluation tells the events step whether its clips have events: only those fire, and a
// clip that gains events while bound fires them from the next evaluation on.
TEST_F(AnimatorTest, AnimationEventsFireFromTheClipsEachEvaluationFoundWithEvents)
{
    AnimationClip* quiet = MakeEventClip("Quiet", {});
    AnimationClip* loud = MakeEventClip("Loud", {0.1f});
    GameObject& first = *MakeGameObject("First");
    GameObject& second = *MakeGameObject("Second");
    // The two objects carry receivers of different classes, so the drained text shows which
    // animator fired.
    AddBehaviour(first);
    AddBehaviour(second, "OtherReceiver");
    Animator& quietAnimator = MakeAnimator(first, MakeClipController(*quiet));
    Animator& loudAnimator = MakeAnimator(second, MakeClipController(*loud));
    ASSERT_TRUE(quietAnimator.EnsureBound());
    ASSERT_TRUE(loudAnimator.EnsureBound());
    Animator* list[] = {&quietAnimator, &loudAnimator};

    // Both clips go from 0 to 0.25 s, which passes the loud clip's event at 0.1. The quiet clip
    // has no events yet, so its animator need not look for any.
    UpdateAnimators(list, 2, true, true, 0.25f, 0.25f);
    EXPECT_EQ(Drain(), "OtherReceiver:none;");
    EXPECT_FALSE(quietAnimator.MayFireAnimationEvents());
    EXPECT_TRUE(loudAnimator.MayFireAnimationEvents());

    quiet->GetEvents().push_back(MakeEvent(0.4f, "NoArguments"));
    EXPECT_TRUE(quietAnimator.MayFireAnimationEvents());
    // Time goes from 0.25 to 0.5 s, past the event just added at 0.4. The loud clip's event at 0.1
    // lies outside this stretch, so only the quiet animator reports.
    UpdateAnimators(list, 2, true, true, 0.25f, 0.25f);
    EXPECT_EQ(Drain(), "EventReceiver:none;");
    // From 0.5 to 1.45 s both clips wrap round: the loud event comes again at 1.1 and the quiet
    // one at 1.4. The quiet animator still reports first, because the events are fired animator by
    // animator in list order, not by time.
    UpdateAnimators(list, 2, true, true, 0.95f, 0.95f);
    EXPECT_EQ(Drain(), "EventReceiver:none;OtherReceiver:none;");
}

// Only the clips an evaluation played count, among few collected clips or many: an unplayed clip
// with events leaves none to fire, a played one among unplayed quiet ones has its own.
TEST_F(AnimatorTest, EventsAreDueOnlyFromThePlayedClipsOfShortAndLongClipLists)
{
    AnimationClip* quiet = MakeEventClip("Quiet", {});
    AnimationClip* loud = MakeEventClip("Loud", {0.1f});
    AnimationClip* silent[] = {MakeEventClip("Silent0", {}), MakeEventClip("Silent1", {}), MakeEventClip("Silent2", {}),
                               MakeEventClip("Silent3", {})};
    struct Case
    {
        AnimationClip* played;
        std::initializer_list<AnimationClip*> others;
        bool due;
    };
    // The two lengths are two clips and five. Each length is tried with events on the unplayed
    // clip and on the played one, and the last row has no events at all.
    const Case cases[] = {{quiet, {loud}, false},
                          {loud, {quiet}, true},
                          {quiet, {silent[0], silent[1], silent[2], loud}, false},
                          {loud, {silent[0], silent[1], silent[2], silent[3]}, true},
                          {quiet, {silent[0], silent[1], silent[2], silent[3]}, false}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        GameObject& gameObject = *MakeGameObject("Player");
        Animator& animator = MakeAnimator(gameObject, MakeClipController(*cases[i].played, cases[i].others));
        ASSERT_TRUE(animator.EnsureBound());
        Animator* list[] = {&animator};
        // The step ends at 0.05, before the event at 0.1, so nothing fires. What is tested is
        // whether the played clip has events at all, not whether one was reached.
        UpdateAnimators(list, 1, true, true, 0.05f, 0.05f);
        EXPECT_EQ(animator.GetClips().size(), cases[i].others.size() + 1);
        EXPECT_EQ(animator.MayFireAnimationEvents(), cases[i].due);
        EXPECT_EQ((animator.StepsDueAfterEvaluation() & Animator::kEventsDue) != 0, cases[i].due);
    }
}

// The evaluation job's report is what the three queries it stands for answer, in the steady case
// that reports nothing and in each that leaves it: events, state behaviours, root motion applied,
// a transform moved without announcing it, under a parent or not.
TEST_F(AnimatorTest, TheEvaluationReportIsWhatItsQueriesAnswer)
{
    // Rebuilds the report from the separate queries. If a reason for a later step is added to the
    // report, it must be added here too, or the comparison misses it.
    const auto composed = [](const Animator& animator) {
        return uint8_t((animator.MayFireAnimationEvents() ? Animator::kEventsDue : 0) |
                       (animator.HasBehaviours() ? Animator::kBehaviourMessagesDue : 0) |
                       (animator.NeedsRootMotionStep() ? Animator::kRootMotionStepDue : 0));
    };
    GameObject& parent = *MakeGameObject("Parent");
    const char* const names[] = {"Quiet", "Loud", "Behaving", "Applying", "Moved", "Child"};
    std::vector<GameObject*> objects;
    for (const char* name : names)
        objects.push_back(MakeGameObject(name));
    objects[5]->GetTransform()->SetParent(parent.GetTransform(), kLocalPositionStays);
    std::vector<Animator*> animators;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Animator 2 gets a controller with a behaviour and no clips, the others a clip
        // controller, and only number 1 has an event. The remaining differences, root motion, a
        // moved object and a moved parent, are made further down.
        AnimatorController* controller = i == 2 ? MakeBehavingController({MakeStateBehaviour("MovingStateBehaviour")})
                                                : MakeClipController(*MakeEventClip(names[i], i == 1 ? std::initializer_list<float>{0.1f}
                                                                                                     : std::initializer_list<float>{}));
        animators.push_back(&MakeAnimator(*objects[i], controller));
        ASSERT_TRUE(animators.back()->EnsureBound());
    }
    animators[3]->SetApplyRootMotion(true);
    const float half = std::sqrt(0.5f);
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        UpdateAnimators(animators.data(), animators.size(), true, true, 0.1f, 0.1f);
        // The moves come after the update, so the animators' records no longer match their
        // transforms when the report is read. In step 3 the update has caught up and the report
        // must be empty again.
        if (step == 2)
        {
            objects[4]->GetTransform()->SetLocalRotationDeferred(Quaternionf(0, half, 0, half));
            parent.GetTransform()->SetLocalPositionDeferred(Vector3f(3, 0, 1));
        }
        for (size_t i = 0; i < animators.size(); ++i)
            EXPECT_EQ(animators[i]->StepsDueAfterEvaluation(), composed(*animators[i])) << names[i];
        // After the first update only the agreement with the queries is checked. The exact reports
        // are compared from the second one on, when the animators have reached their steady state.
        if (step == 0)
            continue;
        EXPECT_EQ(animators[0]->StepsDueAfterEvaluation(), 0);
        EXPECT_EQ(animators[1]->StepsDueAfterEvaluation(), Animator::kEventsDue);
        // Without clips of its own the behaving animator's events are always looked at.
        EXPECT_EQ(animators[2]->StepsDueAfterEvaluation(), Animator::kEverythingDue);
        EXPECT_EQ(animators[3]->StepsDueAfterEvaluation(), Animator::kRootMotionStepDue);
        EXPECT_EQ(animators[4]->StepsDueAfterEvaluation(), step == 2 ? Animator::kRootMotionStepDue : 0) << "moved";
        EXPECT_EQ(animators[5]->StepsDueAfterEvaluation(), step == 2 ? Animator::kRootMotionStepDue : 0) << "under a moved parent";
    }
}

// The root's own curves reach its transform after the root-motion step: its scale always, its
// position unless root motion applies.
TEST_F(AnimatorTest, TheRootsOwnCurvesWriteItsScaleAndUnlessRootMotionAppliesItsPosition)
{
    for (const bool scale : {false, true})
    {
        AnimatorController* controller = MakeClipController(*MakeRootClip(scale));
        for (const bool applyRootMotion : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " root motion " << applyRootMotion);
            GameObject& gameObject = *MakeGameObject("Root");
            Animator& animator = MakeAnimator(gameObject, controller);
            animator.SetApplyRootMotion(applyRootMotion);
            ASSERT_TRUE(animator.EnsureBound());
            Animator* list[] = {&animator};
            // A quarter of the loop is played, so y goes from 0 towards 4 and reaches 1.0, and the
            // scale from 1 towards 2 and reaches 1.25. With root motion applied y stays at 0 while
            // the scale is written all the same.
            UpdateAnimators(list, 1, true, true, 0.25f, 0.25f);
            const Transform& transform = *gameObject.GetTransform();
            EXPECT_NEAR(transform.GetLocalScale().x, scale ? 1.25f : 1.0f, 1e-5f);
            EXPECT_NEAR(transform.GetLocalPosition().y, applyRootMotion ? 0.0f : 1.0f, 1e-5f);
        }
    }
}

// A controller changed mid-play binds afresh: the layer evaluation writes through the new
// binding's records, of another shape, and none of the old one's.
TEST_F(AnimatorTest, AControllerChangedMidPlayAnimatesThroughItsNewBinding)
{
    AnimatorController* positionOnly = MakeClipController(*MakeRootClip(false));
    AnimatorController* withScale = MakeClipController(*MakeRootClip(true));
    GameObject& gameObject = *MakeGameObject("Root");
    Animator& animator = MakeAnimator(gameObject, positionOnly);
    Animator* list[] = {&animator};
    const Transform& transform = *gameObject.GetTransform();
    // The reference alone does not end the old binding. The message unbinds the animator, as it
    // would after a change to the asset, and EnsureBound then binds it to the new controller from
    // time 0.
    const auto change = [&](AnimatorController* controller) {
        animator.SetController(PPtr<RuntimeAnimatorController>(controller));
        MessageArgument none;
        MessageHandler::SendMessageToObject(animator, kDidModifyAnimatorController, none);
        ASSERT_TRUE(animator.EnsureBound());
    };
    ASSERT_TRUE(animator.EnsureBound());
    UpdateAnimators(list, 1, true, true, 0.25f, 0.25f);
    EXPECT_NEAR(transform.GetLocalPosition().y, 1.0f, 1e-5f);
    EXPECT_EQ(transform.GetLocalScale().x, 1.0f);
    change(withScale);
    // The new binding starts its clip over: y reaches 1.0 and then 2.0, the scale 1.25 and then
    // 1.5. Had the time of the first controller gone on, y would be 2.0 already after the first of
    // these frames.
    for (int frame = 1; frame <= 2; ++frame)
    {
        UpdateAnimators(list, 1, true, true, 0.25f, 0.25f);
        EXPECT_NEAR(transform.GetLocalPosition().y, 1.0f * frame, 1e-5f) << frame;
        EXPECT_NEAR(transform.GetLocalScale().x, 1.0f + 0.25f * frame, 1e-5f) << frame;
    }
    // The third binding begins at 0 again, so y falls from 2.0 back to 1.0 after a quarter second.
    change(positionOnly);
    UpdateAnimators(list, 1, true, true, 0.25f, 0.25f);
    EXPECT_NEAR(transform.GetLocalPosition().y, 1.0f, 1e-5f);
    // Nothing animates the scale any more: it keeps what the other controller left.
    EXPECT_NEAR(transform.GetLocalScale().x, 1.5f, 1e-5f);
}

// The first-evaluation state and the input's delta follow every update and start over with each
// binding, also when an update repeats the previous delta.
TEST_F(AnimatorTest, EachBindingStartsItsFirstEvaluationAndInputAfresh)
{
    AnimatorController* controller = MakeController();
    Animator& animator = MakeAnimator(*MakeGameObject("Player"), controller);
    Animator* list[] = {&animator};
    struct Step
    {
        bool rebind;
        float delta;
        int32_t firstEval;
    };
    // The state stays 0 through updates without time and becomes 2 with the first one that has
    // some. A later delta of 0 does not take it back, but a rebind does. The row with a rebind and
    // 0.1 repeats the delta before it, to catch an input that was only refreshed on a change.
    const Step steps[] = {
        {false, 0.0f, 0},
        {false, 0.0f, 0},
        {false, 0.25f, 2},
        {false, 0.25f, 2},
        {false, 0.0f, 2},
        {true, 0.0f, 0},
        {false, 0.1f, 2},
        {true, 0.1f, 2},
        {false, 0.1f, 2},
        {true, -0.0f, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(::testing::Message() << step.rebind << " " << step.delta);
        if (step.rebind)
        {
            animator.Unbind();
            ASSERT_TRUE(animator.EnsureBound());
        }
        UpdateAnimators(list, 1, true, true, step.delta, step.delta);
        const AnimatorBindings& bindings = animator.GetBindings();
        EXPECT_EQ(bindings.memory->m_ControllerMemory->m_FirstEval, step.firstEval);
        // The bits are compared because == holds between 0.0 and -0.0. The last step passes -0.0,
        // which must arrive unchanged and does not count as time passing.
        EXPECT_EQ(std::bit_cast<uint32_t>(bindings.input->m_DeltaTime), std::bit_cast<uint32_t>(step.delta));
    }
}

// State machines that run on the main thread advance as those of the jobs do, wherever their
// animators stand in the list.
TEST_F(AnimatorTest, StateMachinesOnTheMainThreadAdvanceAsInTheJobs)
{
    AnimatorController* jobs = MakeController(true, true);
    AnimatorController* mainThread = MakeController(true, false);
    for (const bool mainThreadFirst : {true, false})
    {
        SCOPED_TRACE(mainThreadFirst);
        Animator& onMain = MakeAnimator(*MakeGameObject("OnMain"), mainThread);
        Animator& inJob = MakeAnimator(*MakeGameObject("InJob"), jobs);
        // Checks that the two controllers really lead to different places of execution; otherwise
        // both animators would take the same path and the comparison would prove nothing.
        ASSERT_FALSE(onMain.IsMultiThreadedStateMachine());
        ASSERT_TRUE(inJob.IsMultiThreadedStateMachine());
        // Both orders are tried, so that a main-thread animator is met once before and once after
        // one stepped in the jobs.
        Animator* list[] = {mainThreadFirst ? &onMain : &inJob, mainThreadFirst ? &inJob : &onMain};
        UpdateAnimators(list, 2, true, true, 0.25f, 0.25f);
        // The second delta differs from the first, so 0.25 + 0.5 = 0.75 is reached only by an
        // animator stepped once in each update. A skipped or doubled step gives another sum.
        UpdateAnimators(list, 2, true, true, 0.5f, 0.5f);
        for (Animator* animator : list)
            EXPECT_FLOAT_EQ(animator->GetBindings().memory->m_ControllerMemory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime, 0.75f);
    }
}

// An update's job entries stay on the stack while they and their alignment slack take less than
// 2000 bytes, else come from the temporary allocator; a list of either size advances every animator.
TEST_F(AnimatorTest, JobEntriesUseTheStackForSmallListsAndTemporaryMemoryBeyond)
{
    const struct
    {
        size_t count;
        bool onStack;
    } cases[] = {{1, true}, {124, true}, {125, false}};
    // The counts below stand on both sides of the limit. At 16 bytes for an entry made of two
    // pointers, 124 entries take 1984 bytes, and 125 take 2000, which is no longer less than the
    // limit.
    AnimatorController* controller = MakeController();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        AnimatorJobScratch scratch(c.count);
        EXPECT_EQ(scratch.IsOnStack(), c.onStack);
        // The loop runs to and including the count, so it adds one entry more than the scratch was
        // made for. The count below shows that the surplus entry is not taken in.
        for (size_t i = 0; i <= c.count; ++i)
            scratch.Add({nullptr, &scratch});
        EXPECT_EQ(scratch.Count(), c.count);
        // Must hold for both sources of memory, the buffer on the stack and the temporary
        // allocator.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch.Entries()) % AnimatorJobScratch::kAlignment, 0u);

        std::vector<Animator*> animators;
        for (size_t i = 0; i < c.count; ++i)
            animators.push_back(&MakeAnimator(*MakeGameObject("Crowd"), controller));
        // The same counts run through a real update, so that the two kinds of storage are used by
        // the code that fills and runs the entries.
        UpdateAnimators(animators.data(), animators.size(), true, true, 0.25f, 0.25f);
        for (Animator* animator : animators)
            EXPECT_FLOAT_EQ(animator->GetBindings().memory->m_ControllerMemory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime, 0.25f);
    }
}

// The time manager on a clock the test sets; frames of 0.1 s (scaled) whatever the clock says.
class AnimatorTimeTest : public AnimatorTest
{
protected:
    // The clock is replaced before the time manager is reset, so the reset starts from the test's
    // 100 seconds and not from the machine's time. From then on real time moves only when a test
    // changes s_Clock.
    void SetUp() override
    {
        AnimatorTest::SetUp();
        s_Clock = 100.0;
        TimeManager::SetRealtimeClock([] { return s_Clock; });
        Time().ResetTime(true);
        Time().SetCaptureFramerate(10);
    }
    // Undoes the set-up for the tests that follow. The clock is given back before the reset, so
    // the time manager starts over on the real clock; the other way round, its start would still
    // be a time of the test's clock.
    void TearDown() override
    {
        Time().SetTimeScale(1.0f);
        TimeManager::SetRealtimeClock(nullptr);
        Time().ResetTime(false);
        AnimatorTest::TearDown();
    }
    static TimeManager& Time() { return *GetTimeManager(); }
    // One frame later by the clock: the time manager's advance, then both animator passes.
    static void Frame(double seconds)
    {
        // The clock moves first, because Update measures the real-time delta from it. The scaled
        // delta does not depend on this amount, which is how a frame can have 0.5 s of real time
        // and 0.1 s or none of scaled time.
        s_Clock += seconds;
        Time().Update();
        GetPlayerLoopCallbacks().animatorFirstPass();
        GetPlayerLoopCallbacks().animatorSecondPass();
    }
    // Reads the time of layer 0's state. The animator must be bound, and the value starts at 0
    // again with a new binding.
    static float StateTime(const Animator& animator)
    {
        return animator.GetBindings().memory->m_ControllerMemory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
    }
    // Static, so that the lambda handed to the time manager can read it without capturing
    // anything.
    static inline double s_Clock = 0.0;
};

TEST_F(AnimatorTimeTest, AtTimeScaleZeroAnimatorsUpdateByRealTime)
{
    Time().SetTimeScale(0.0f);
    // This frame passes before the animators exist. It brings the time manager into the stopped
    // state, so the next frame's real delta is its own half second and not the second passed here.
    Frame(1.0);
    AnimatorController* controller = MakeController();
    Animator& normal = MakeAnimator(*MakeGameObject("Normal"), controller);
    Animator& realTime = MakeAnimator(*MakeGameObject("RealTime"), controller);
    realTime.SetUpdateMode(kUpdateRealTime);
    ASSERT_TRUE(normal.EnsureBound());
    ASSERT_TRUE(realTime.EnsureBound());
    Frame(0.5);
    EXPECT_EQ(Time().GetDeltaTime(), 0.0f);
    // Both were evaluated; only the real-time animator moved, by the real half second.
    EXPECT_FALSE(normal.GetBindings().memory->m_FirstEval);
    EXPECT_EQ(StateTime(normal), 0.0f);
    EXPECT_NEAR(StateTime(realTime), 0.5f, 1e-5f);
    // No real time passing: nothing is updated.
    normal.GetBindings().memory->m_FirstEval = true;
    // The flag set just above serves as a mark: an evaluation would clear it, as the frame before
    // did. That it is still set shows that the animator was left out altogether and not evaluated
    // with a delta of 0.
    Frame(0.0);
    EXPECT_TRUE(normal.GetBindings().memory->m_FirstEval);
    EXPECT_NEAR(StateTime(realTime), 0.5f, 1e-5f);
}

TEST_F(AnimatorTimeTest, HiddenAnimatorsByCullingModeAndOneShownMidPlay)
{
    AnimatorController* controller = MakeController();
    Animator& skipAll = MakeAnimator(*MakeGameObject("SkipAll"), controller);
    Animator& skipWrite = MakeAnimator(*MakeGameObject("SkipWrite"), controller);
    Animator& always = MakeAnimator(*MakeGameObject("Always"), controller);
    skipAll.SetCullingMode(kCullingSkipAllWhenHidden);
    skipWrite.SetCullingMode(kCullingSkipWriteWhenHidden);
    // The animators are hidden before their first frame, so their first evaluation already happens
    // while hidden. For the one that skips everything this is the only frame of the three that
    // counts.
    for (Animator* animator : {&skipAll, &skipWrite, &always})
    {
        animator->SetVisible(false);
        ASSERT_TRUE(animator->EnsureBound());
    }
    Frame(0.1);
    Frame(0.1);
    Frame(0.1);
    ASSERT_NEAR(Time().GetDeltaTime(), 0.1f, 1e-6f);
    // The hidden skip-all animator ran only its first evaluation; the others every frame.
    EXPECT_NEAR(StateTime(skipAll), 0.1f, 1e-5f);
    EXPECT_NEAR(StateTime(skipWrite), 0.3f, 1e-5f);
    EXPECT_NEAR(StateTime(always), 0.3f, 1e-5f);

    // Shown between frames: evaluated at once by the frame's delta, then with the others.
    skipAll.SetVisible(true);
    EXPECT_NEAR(StateTime(skipAll), 0.2f, 1e-5f);
    Frame(0.1);
    EXPECT_NEAR(StateTime(skipAll), 0.3f, 1e-5f);
    EXPECT_NEAR(StateTime(always), 0.4f, 1e-5f);
    // Shown again while already visible: nothing more.
    skipAll.SetVisible(true);
    EXPECT_NEAR(StateTime(skipAll), 0.3f, 1e-5f);
    // Hidden again: skipped again.
    skipAll.SetVisible(false);
    Frame(0.1);
    EXPECT_NEAR(StateTime(skipAll), 0.3f, 1e-5f);
    // Five frames of 0.1 s have passed, and this animator was stepped in each although it was
    // hidden throughout: its mode leaves out the writing and not the evaluation.
    EXPECT_NEAR(StateTime(skipWrite), 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, FixedStepAnimatorsAdvanceOncePerFixedStep)
{
    TimeManager& time = *GetTimeManager();
    const float step = time.GetFixedDeltaTime();
    ASSERT_GT(step, 0.0f);
    Animator& fixed = MakeAnimator(*MakeGameObject("Fixed"), MakeController());
    fixed.SetUpdateMode(kUpdateFixedStep);
    // A second awake after the change of mode moves the animator to the list for fixed steps, on
    // which the passes below depend.
    fixed.AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(Listed(GetAnimatorManager()->GetFixedAnimators(), fixed));
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    ASSERT_NE(loop.animatorFixedFirstPass, nullptr);
    ASSERT_NE(loop.animatorFixedSecondPass, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        // The two fixed passes are called directly, without advancing the time manager in between.
        // Each pair counts as one fixed step, so three pairs give 3 times the fixed delta,
        // whatever that is set to.
        loop.animatorFixedFirstPass();
        loop.animatorFixedSecondPass();
    }
    const ControllerMemory& memory = *fixed.GetBindings().memory->m_ControllerMemory;
    EXPECT_NEAR(memory.m_StateMachineMemory[0]->m_CurrentStatePreviousTime, 3.0f * step, 1e-5f);
}

// The step's motion: 2 units a second along local x and a half turn a second about y, for 0.5 s.
void SetStepMotion(Animator& animator)
{
    // Writes into the binding's output what an evaluation would leave there, so the animator must
    // be bound. Over 0.5 s this comes to 1 unit along local x and a quarter turn about y, pi / 2.
    MotionOutput& motion = *animator.GetBindings().output->m_MotionOutput;
    motion.m_DeltaTime = 0.5f;
    motion.m_Velocity = float4(2, 0, 0, 0);
    motion.m_AngularVelocity = float4(0, 3.14159265f, 0, 0);
    motion.m_GravityWeight = 0.25f;
}

// The moves a script class counted.
int StaticCount(MonoBehaviour& instance)
{
    // Calls the class's static counter without an instance. It goes on counting across tests, so
    // callers compare it with an earlier reading. The result is -1 when there is no such method or
    // it returned nothing, which no real count can be.
    ScriptingMethod* method = ScriptingClassFindMethod(instance.GetClass(), "Moves", 0);
    EXPECT_NE(method, nullptr);
    ScriptingException* exception = nullptr;
    ScriptingObject* result = method != nullptr ? ScriptingMethodInvoke(method, nullptr, nullptr, &exception) : nullptr;
    return result != nullptr ? *reinterpret_cast<int*>(reinterpret_cast<char*>(result) + kScriptingBoxedValueOffset) : -1;
}

TEST_F(AnimatorTest, RootMotionMovesTheTransformScaledByTheObjectsScale)
{
    struct Case
    {
        float scale;
        bool applyRootMotion;
        bool receiverTakesIt;
        Vector3f expectedPosition;
    };
    // The object faces a quarter turn about y, so local x is world -z.
    const Case cases[] = {
        {1.0f, true, false, Vector3f(0, 0, -1)},
        {2.0f, true, false, Vector3f(0, 0, -2)},
        {1.0f, false, false, Vector3f(0, 0, 0)},
        {1.0f, true, true, Vector3f(0, 0, 0)},
    };
    const float half = std::sqrt(0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " apply " << c.applyRootMotion << " receiver " << c.receiverTakesIt);
        GameObject& gameObject = *MakeGameObject("Walker");
        Transform& transform = *gameObject.GetTransform();
        transform.SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        transform.SetRotation(Quaternionf(0, half, 0, half));
        auto& receiver = *static_cast<BoundFields*>(AddComponent(gameObject, kBoundFieldsClassID, nullptr, nullptr));
        // Lets the native receiver claim the motion. The animator must then leave the transform
        // alone, though the motion was computed and handed over.
        receiver.m_TakesRootMotion = c.receiverTakesIt;
        Animator& animator = MakeAnimator(gameObject, MakeController(), MakeAvatar(0));
        animator.SetApplyRootMotion(c.applyRootMotion);
        ASSERT_TRUE(animator.EnsureBound());
        SetStepMotion(animator);
        // Computes the motion and advances the animator's record of its place, but does not touch
        // the transform. This is why the record is at -scale in every case here, also where
        // nothing is applied later.
        animator.EvaluateRootMotion();
        const Vector3f delta = animator.GetRootMotionDelta();
        EXPECT_NEAR(delta.x, 0.0f, 1e-5f);
        EXPECT_NEAR(delta.z, -c.scale, 1e-5f);
        const xform advanced = animator.GetBindings().memory->m_AvatarX;
        EXPECT_NEAR(advanced.t.z, -c.scale, 1e-5f);
        // A quarter turn and another: a half turn about y.
        EXPECT_NEAR(std::fabs(advanced.q.y), 1.0f, 1e-3f);

        // Offers the motion to the receiver and, if that does not take it, moves the transform.
        // Without root motion applied the receiver is not even asked. At the end the record is set
        // to where the transform really is, which brings it back to 0 when nothing moved.
        animator.ApplyRootMotion();
        EXPECT_EQ(receiver.m_RootMotionCount, c.applyRootMotion ? 1 : 0);
        if (c.applyRootMotion)
        {
            EXPECT_NEAR(receiver.m_RootMotion.deltaPosition.z, -c.scale, 1e-5f);
            EXPECT_NEAR(std::fabs(receiver.m_RootMotion.rotation.y), 1.0f, 1e-3f);
            EXPECT_EQ(receiver.m_RootMotion.gravityWeight, 0.25f);
            EXPECT_FALSE(receiver.m_RootMotion.handled);
        }
        const Vector3f position = transform.GetPosition();
        EXPECT_NEAR(position.x, c.expectedPosition.x, 1e-5f);
        EXPECT_NEAR(position.z, c.expectedPosition.z, 1e-5f);
        if (c.applyRootMotion && !c.receiverTakesIt)
        {
            EXPECT_EQ(position.z, advanced.t.z) << "exactly where the record went";
            EXPECT_NEAR(std::fabs(transform.GetRotation().y), 1.0f, 1e-3f);
        }
        // The record follows the transform again.
        const xform after = animator.GetBindings().memory->m_AvatarX;
        EXPECT_EQ(after.t.z, position.z);
        EXPECT_FLOAT_EQ(after.s.x, c.scale);
    }
}

// The root-motion step's record of the animator's place follows its transform after every first
// pass, also when the transform moved without announcing it (the second pass would announce it):
// the step is skipped only for an animator whose record already holds the transform's place.
TEST_F(AnimatorTest, TheRootRecordFollowsATransformMovedWithoutAnnouncingIt)
{
    GameObject& gameObject = *MakeGameObject("Quiet");
    Animator& animator = MakeAnimator(gameObject, MakeClipController(*MakeEventClip("Still", {})));
    ASSERT_TRUE(animator.EnsureBound());
    Animator* list[] = {&animator};
    Transform& transform = *gameObject.GetTransform();
    const float half = std::sqrt(0.5f);
    // A reference into the binding's memory. It stays good through the loop because nothing here
    // unbinds the animator.
    const xform& record = animator.GetBindings().memory->m_AvatarX;
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
        const Vector3f position = transform.GetPosition();
        const Quaternionf rotation = transform.GetRotation();
        // Compared exactly: the record is a copy of the transform's place and not a result
        // computed by another route.
        EXPECT_EQ(record.t.x, position.x);
        EXPECT_EQ(record.t.z, position.z);
        EXPECT_EQ(record.q.y, rotation.y);
        EXPECT_EQ(record.q.w, rotation.w);
        // The moves come after the checks, so it is the next first pass that has to notice them.
        // The position is changed in one step and the rotation in the following one, which tests
        // each alone.
        if (step == 1)
            transform.SetLocalPositionDeferred(Vector3f(3, 0, 1));
        if (step == 2)
            transform.SetLocalRotationDeferred(Quaternionf(0, half, 0, half));
    }
    EXPECT_EQ(record.t.x, 3.0f);
    EXPECT_EQ(record.q.y, half);
}

// Under a parent the record follows the world place: a parent moved without announcing it moves
// the record too.
TEST_F(AnimatorTest, TheRootRecordFollowsAParentMovedWithoutAnnouncingIt)
{
    GameObject& parent = *MakeGameObject("Parent");
    GameObject& gameObject = *MakeGameObject("Child");
    gameObject.GetTransform()->SetParent(parent.GetTransform(), kLocalPositionStays);
    Animator& animator = MakeAnimator(gameObject, MakeClipController(*MakeEventClip("Still", {})));
    ASSERT_TRUE(animator.EnsureBound());
    Animator* list[] = {&animator};
    UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
    // The second update brings the animator to its steady state, in which it reports no
    // root-motion step. The parent's move then meets an animator that would skip the step if it
    // only looked at its own local transform.
    UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
    parent.GetTransform()->SetLocalPositionDeferred(Vector3f(3, 0, 1));
    UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
    const xform& record = animator.GetBindings().memory->m_AvatarX;
    EXPECT_EQ(record.t.x, 3.0f);
    EXPECT_EQ(record.t.z, 1.0f);
}

// A transform component added to the game object replaces its own: the animator unbinds, and the
// next update binds it to the one that stays, whose moves its root record then follows.
TEST_F(AnimatorTest, ATransformAddedInPlaceOfTheOwnRebindsTheAnimatorToIt)
{
    GameObject& gameObject = *MakeGameObject("Swapped");
    Animator& animator = MakeAnimator(gameObject, MakeClipController(*MakeEventClip("Still", {})));
    ASSERT_TRUE(animator.EnsureBound());
    Animator* list[] = {&animator};
    UpdateAnimators(list, 1, true, true, 0.1f, 0.1f);
    EXPECT_EQ(animator.GetBindings().transform, gameObject.GetTransform());
    std::string error;
    ASSERT_NE(AddComponentByName(gameObject, "RectTransform", &error), nullptr) << error;
    // Must be fetched again: the old transform component has been replaced, and a pointer or
    // reference taken before the change would refer to the one that is gone.
    Transform* rect = gameObject.GetTransform();
    ASSERT_EQ(rect->GetClassID(), kRectTransformClassID);
    EXPECT_FALSE(animator.IsBound());
    // No EnsureBound here: the update itself binds an animator that it finds unbound. The next
    // lines check that it took the new transform and not the old one.
    UpdateAnimators(list, 1, true, true, 0.1f, 0.1f);
    ASSERT_TRUE(animator.IsBound());
    EXPECT_EQ(animator.GetBindings().transform, rect);
    rect->SetLocalPositionDeferred(Vector3f(3, 0, 1));
    UpdateAnimators(list, 1, true, true, 0.1f, 0.1f);
    EXPECT_EQ(animator.GetBindings().memory->m_AvatarX.t.x, 3.0f);
    EXPECT_EQ(animator.GetBindings().memory->m_AvatarX.t.z, 1.0f);
}

// The last write-back job announces the changes below its animator itself only where no other
// animator's job may be writing at the same time: with no animator below it and none above it
// (every animator's transform listens for changes). Elsewhere the commit announces them.
TEST_F(AnimatorTest, WrittenTransformsAreAnnouncedByTheJobOnlyAwayFromOtherAnimators)
{
    AnimatorController* controller = MakeController();
    GameObject& outer = *MakeGameObject("Outer");
    Transform& middle = Child(*outer.GetTransform(), "Middle");
    Transform& nested = Child(middle, "Leaf");
    GameObject& lone = *MakeGameObject("Lone");
    Transform& single = Child(*lone.GetTransform(), "Leaf");
    // The chain is Outer, Middle, Leaf, with animators on the first two. The leaf is thus below
    // both, and either animator's job could reach it, while the other leaf has a single animator
    // above it.
    Animator& outerAnimator = MakeAnimator(outer, controller);
    Animator& innerAnimator = MakeAnimator(middle.GetGameObject(), controller);
    Animator& loneAnimator = MakeAnimator(lone, controller);
    for (Animator* animator : {&outerAnimator, &innerAnimator, &loneAnimator})
        ASSERT_TRUE(animator->EnsureBound());
    for (Transform* leaf : {&nested, &single})
    {
        // The changed flag is cleared and the move then made quietly, so that a flag found set
        // later comes from the announcement alone.
        leaf->SetHasChanged(false);
        leaf->SetLocalPositionDeferred(Vector3f(1, 2, 3));
    }
    EXPECT_FALSE(outerAnimator.AnnounceWrittenTransformsWithoutMessages()) << "an animator below";
    EXPECT_FALSE(innerAnimator.AnnounceWrittenTransformsWithoutMessages()) << "an animator above";
    // A refusal must also leave the transforms as they were; the change stays pending for the
    // commit to announce.
    EXPECT_FALSE(nested.GetHasChanged());
    EXPECT_TRUE(loneAnimator.AnnounceWrittenTransformsWithoutMessages());
    EXPECT_TRUE(single.GetHasChanged());
}

// The last write-back job's write and announcement together leave every transform as WriteBack
// and AnnounceWrittenTransformsWithoutMessages one after the other do, and answer as they do:
// where the written transforms are the root's quiet leaf children and everywhere that is not so.
TEST_F(AnimatorTest, WritingBackAndAnnouncingTogetherMatchesTheStepsOneAfterTheOther)
{
    AnimatorController* controller = MakeClipController(*MakeChildrenClip({"A", "B"}));
    struct Rig
    {
        // The holder is the root's parent. It gives the cases an ancestor that can listen and a
        // place outside the animator to move a child to.
        GameObject* holder;
        GameObject* root;
        Transform* a;
        Transform* b;
    };
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> change;
        bool announced;
    };
    const Case cases[] = {
        {"leaf children", [](Rig&) {}, true},
        {"a child listens", [](Rig& rig) { rig.b->SetHasChangeListener(1); }, false},
        {"a child has a child", [this](Rig& rig) { Child(*rig.a, "Below"); }, true},
        {"a child below listens", [this](Rig& rig) { Child(*rig.a, "Below").SetHasChangeListener(1); }, false},
        {"an unwritten child beside", [this](Rig& rig) { Child(*rig.root->GetTransform(), "C"); }, true},
        {"a written child moved away and another added",
         [this](Rig& rig) {
             rig.b->SetParent(rig.holder->GetTransform(), kLocalPositionStays);
             Child(*rig.root->GetTransform(), "C");
         },
         true},
        {"a written child destroyed", [](Rig& rig) { DestroyObjectImmediately(rig.b->GetGameObjectPtr(), false); }, true},
        {"the root moved", [](Rig& rig) { rig.root->GetTransform()->SetLocalPositionDeferred(Vector3f(0, 5, 0)); }, false},
        {"an ancestor listens", [](Rig& rig) { rig.holder->GetTransform()->SetHasChangeListener(1); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rigs[2];
        Animator* animators[2];
        // Both rigs are built and changed in the same way, so that any difference at the end comes
        // from how they were written back. The change is made after the binding and after the
        // flags were cleared, as if a script had made it in play.
        for (int i = 0; i < 2; ++i)
        {
            Rig& rig = rigs[i];
            rig.holder = MakeGameObject("Holder");
            rig.root = MakeGameObject("Root");
            rig.root->GetTransform()->SetParent(rig.holder->GetTransform(), kLocalPositionStays);
            rig.a = &Child(*rig.root->GetTransform(), "A");
            rig.b = &Child(*rig.root->GetTransform(), "B");
            animators[i] = &MakeAnimator(*rig.root, controller);
            ASSERT_TRUE(animators[i]->EnsureBound());
            rig.a->SetHasChanged(false);
            rig.b->SetHasChanged(false);
            c.change(rig);
        }
        // Only the first pass runs, which evaluates the clip but leaves the write-back to be
        // called by hand below. Running the second pass as well would do the compared work before
        // the comparison.
        UpdateAnimators(animators, 2, true, false, 0.25f, 0.25f);
        for (Animator* animator : animators)
            animator->SetSecondPassSteps(false, false, true);
        EXPECT_EQ(animators[0]->WriteBackAndAnnounce(), c.announced);
        // The && keeps the order of the job: where WriteBack answers false the announcement is not
        // tried, and the combined call must answer false for the same reason.
        EXPECT_EQ(animators[1]->WriteBack(true) && animators[1]->AnnounceWrittenTransformsWithoutMessages(), c.announced);
        std::vector<Transform*> transforms[2];
        for (int i = 0; i < 2; ++i)
        {
            // Collects the tree level by level: the list grows while the loop walks it, so it is
            // indexed and not iterated. Starting from the holder also reaches a child that was
            // moved out of the animator. Equal trees give equal orders, so entry k of one list
            // matches entry k of the other.
            transforms[i].push_back(rigs[i].holder->GetTransform());
            for (size_t k = 0; k < transforms[i].size(); ++k)
                for (Transform* child : transforms[i][k]->GetChildren())
                    transforms[i].push_back(child);
        }
        ASSERT_EQ(transforms[0].size(), transforms[1].size());
        for (size_t k = 0; k < transforms[0].size(); ++k)
        {
            const Transform& together = *transforms[0][k];
            const Transform& apart = *transforms[1][k];
            SCOPED_TRACE(together.GetGameObject().GetName());
            // The comparison is bit by bit, as the combined path has to compute the same numbers
            // and not merely close ones. The pending changes count too: a change announced in one
            // rig and still waiting in the other is a difference.
            EXPECT_EQ(std::memcmp(&together.GetLocalPosition(), &apart.GetLocalPosition(), sizeof(Vector3f)), 0);
            EXPECT_EQ(std::memcmp(&together.GetLocalRotation(), &apart.GetLocalRotation(), sizeof(Quaternionf)), 0);
            EXPECT_EQ(together.GetHasChanged(), apart.GetHasChanged());
            EXPECT_EQ(together.GetPendingChanges(), apart.GetPendingChanges());
        }
        // At a quarter of the loop A's x is 0.25 of the way from 0 to 1. Its rotation is (0, 0,
        // 0.5, 2) before normalising, with the length sqrt(0.25 + 4) = sqrt(4.25), so z becomes
        // about 0.2425.
        EXPECT_NEAR(rigs[0].a->GetLocalPosition().x, 0.25f, 1e-6f);
        EXPECT_NEAR(rigs[0].a->GetLocalRotation().z, 0.5f / std::sqrt(4.25f), 1e-6f);
    }
}

TEST_F(AnimatorTest, AScriptOrAStateBehaviourTakesTheRootMotionFirst)
{
    // A script implementing OnAnimatorMove moves the object itself, whatever the animator's
    // setting says; the record follows what it did.
    GameObject& scripted = *MakeGameObject("Scripted");
    auto& scriptReceiver = *static_cast<BoundFields*>(AddComponent(scripted, kBoundFieldsClassID, nullptr, nullptr));
    MonoBehaviour& mover = *AddBehaviour(scripted, "RootMover");
    Animator& animator = MakeAnimator(scripted, MakeController(), MakeAvatar(0));
    animator.SetApplyRootMotion(true);
    ASSERT_TRUE(animator.EnsureBound());
    // The counter is shared by the whole class and is not reset, so the test works from its value
    // now. The script also sets the object's x to the new count, which is where the expected
    // position comes from.
    const int before = StaticCount(mover);
    SetStepMotion(animator);
    animator.EvaluateRootMotion();
    animator.ApplyRootMotion();
    EXPECT_EQ(StaticCount(mover), before + 1);
    EXPECT_EQ(scriptReceiver.m_RootMotionCount, 0);
    EXPECT_EQ(scripted.GetTransform()->GetPosition().x, float(before + 1));
    EXPECT_EQ(animator.GetBindings().memory->m_AvatarX.t.x, float(before + 1));
    EXPECT_EQ(animator.GetBindings().memory->m_AvatarX.t.z, 0.0f);

    // A state behaviour receiving the move message takes it too, through the update passes.
    MonoBehaviour* moving = MakeStateBehaviour("MovingStateBehaviour");
    StateMachineBehaviourVectorDescription description;
    // One behaviour for state A on layer 0, the state that the machine is in from the start, so
    // the move message finds it in every update.
    description.m_StateMachineBehaviourRanges.assign(1, {StateKey{TorvaneCRC32("Base.A"), 0}, StateRange{0, 1}});
    description.m_StateMachineBehaviourIndices.push_back(0);
    AnimatorController* controller = MakeBehavingController({moving}, &description);
    GameObject& behaving = *MakeGameObject("Behaving");
    auto& behaviourReceiver = *static_cast<BoundFields*>(AddComponent(behaving, kBoundFieldsClassID, nullptr, nullptr));
    Animator& moved = MakeAnimator(behaving, controller, MakeAvatar(0));
    moved.SetApplyRootMotion(true);
    Animator* list[] = {&moved};
    const int movesBefore = StaticCount(*moving);
    // Two first passes, so two moves. The second shows that the behaviour is asked each time and
    // not just after the binding, and that the native receiver is passed over both times.
    UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
    UpdateAnimators(list, 1, true, false, 0.1f, 0.1f);
    EXPECT_EQ(StaticCount(*moving), movesBefore + 2);
    EXPECT_EQ(behaviourReceiver.m_RootMotionCount, 0);

    // Without behaviours the update passes hand the motion to the receiver.
    GameObject& plain = *MakeGameObject("Plain");
    auto& plainReceiver = *static_cast<BoundFields*>(AddComponent(plain, kBoundFieldsClassID, nullptr, nullptr));
    Animator& driven = MakeAnimator(plain, MakeController(), MakeAvatar(0));
    driven.SetApplyRootMotion(true);
    Animator* drivenList[] = {&driven};
    UpdateAnimators(drivenList, 1, true, false, 0.1f, 0.1f);
    EXPECT_EQ(plainReceiver.m_RootMotionCount, 1);
}

TEST_F(AnimatorTest, TriggersByNameFromAScript)
{
    AnimatorController* controller = MakeController();
    GameObject& gameObject = *MakeGameObject("Player");
    Animator& animator = MakeAnimator(gameObject, controller);
    MonoBehaviour& script = *AddBehaviour(gameObject, "TriggerScript");
    // The values belong to the binding, which stays the same while the script's calls run, so this
    // reference sees each change at once. Bool 0 is Go, bool 1 is Flag and float 0 is Speed.
    ValueArray& values = *animator.GetBindings().memory->m_ControllerMemory->m_Values;
    CallScript(script, "FireGo");
    EXPECT_TRUE(values.m_BoolValues[0]);
    CallScript(script, "ResetGo");
    EXPECT_FALSE(values.m_BoolValues[0]);
    // A bool is accepted; a float is left unchanged; an unknown name changes nothing.
    CallScript(script, "FireFlag");
    EXPECT_TRUE(values.m_BoolValues[1]);
    CallScript(script, "FireSpeed");
    EXPECT_EQ(values.m_FloatValues[0], 0.5f);
    CallScript(script, "FireUnknown");
    EXPECT_EQ(CallScript(script, "ControllerID"), controller->GetInstanceID());
    // The script side must hash names exactly as the engine does, because parameters are found by
    // that hash. The number is the standard CRC-32 of the three letters "abc".
    EXPECT_EQ(uint32_t(CallScript(script, "HashOfAbc")), 0x352441C2u);
    // Parameter IDs are signed on the script side, so the unsigned hash is cast. The bits stay the
    // same, though half of the possible hashes come out negative.
    EXPECT_EQ(animator.SetTrigger(int32_t(TorvaneCRC32("Speed"))), Animator::kParameterMismatchType);
    EXPECT_EQ(Animator::ReportParameterError(Animator::kParameterDoesNotExist, "Nothing"), "Parameter 'Nothing' does not exist.");

    // Unbound: refused without an exception.
    GameObject& other = *MakeGameObject("Other");
    Animator& unbound = MakeAnimator(other, nullptr);
    MonoBehaviour& otherScript = *AddBehaviour(other, "TriggerScript");
    // CallScript itself checks that no exception came out, so this call tests the script's side of
    // the refusal and the next line the native answer.
    CallScript(otherScript, "FireGo");
    EXPECT_EQ(unbound.SetTrigger(int32_t(TorvaneCRC32("Go"))), Animator::kParameterNotBound);
    EXPECT_EQ(CallScript(otherScript, "ControllerID"), 0);
}

TEST_F(AnimatorTest, LayerChecksAndStateInfos)
{
    Animator& animator = MakeAnimator(*MakeGameObject("Player"), MakeController());
    {
        LogCapture log;
        EXPECT_FALSE(animator.CheckLayerIndex(-1));
        EXPECT_FALSE(animator.CheckLayerIndex(2));
        EXPECT_EQ(log.Levels().size(), 2u);
        EXPECT_NE(log.Text().find("Invalid Layer Index"), std::string::npos);
        LogCapture::Clear();
        // Layer 1 is within the range of two layers but has no state machine. It is refused as
        // well, but silently, unlike -1 and 2, which are reported as invalid.
        EXPECT_FALSE(animator.CheckLayerIndex(1));
        EXPECT_TRUE(log.Levels().empty());
    }
    EXPECT_TRUE(animator.CheckLayerIndex(0));
    AnimatorStateInfo info{};
    ASSERT_TRUE(animator.GetLayerStateInfo(0, 0, info));
    // The full path includes the layer's name and the short name does not, so the two hashes
    // differ for the same state. State behaviours and FindLayerStateByID go by the full path.
    EXPECT_EQ(uint32_t(info.fullPath), TorvaneCRC32("Base.A"));
    EXPECT_EQ(uint32_t(info.name), TorvaneCRC32("A"));
    EXPECT_EQ(info.tag, 7);
    EXPECT_EQ(info.loop, 1);
    EXPECT_FALSE(animator.GetLayerStateInfo(0, 1, info));
    EXPECT_TRUE(animator.GetLayerStateInfo(0, 2, info));
    EXPECT_EQ(info.normalizedTime, 1.0f);
    EXPECT_TRUE(animator.FindLayerStateByID(0, TorvaneCRC32("Base.A"), info));
    EXPECT_FALSE(animator.FindLayerStateByID(0, TorvaneCRC32("Base.C"), info));
}

TEST_F(AnimatorTest, TheAvatarRootIsTheBestMatchingTransform)
{
    Avatar* avatar = MakeAvatar();
    Transform& character = *MakeGameObject("Character")->GetTransform();
    Transform& props = Child(character, "Props");
    Child(props, "Hips");
    Transform& rig = Child(character, "Rig");
    Transform& hips = Child(rig, "Hips");
    Child(hips, "Spine");
    // No controller is given: the search works from the avatar and the transforms alone. Rig
    // matches two bone paths, "Hips" and "Hips/Spine", while Props matches just the first,
    // although it comes earlier in the tree.
    Animator& animator = MakeAnimator(character.GetGameObject(), nullptr, avatar);
    EXPECT_EQ(&animator.FindAvatarRoot(), &rig);
    // By names without a hierarchy: the transform whose children carry the most bone names.
    animator.SetHasTransformHierarchy(false);
    // Now only the names of direct children count. Props, Rig and the Hips below Rig each have one
    // child with a bone name, so the counts are equal and the first one found is taken.
    EXPECT_EQ(&animator.FindAvatarRoot(), &props);
    // Nothing matching leaves the animator's own transform.
    Animator& lone = MakeAnimator(*MakeGameObject("Lone"), nullptr, avatar);
    EXPECT_EQ(&lone.FindAvatarRoot(), lone.GetGameObject().GetTransform());
}

TEST_F(AnimatorTest, VisibilityFollowsTheRenderersUnlessAlwaysEvaluated)
{
    GameObject& gameObject = *MakeGameObject("Player");
    Transform& body = Child(*gameObject.GetTransform(), "Body");
    auto* renderer = static_cast<Renderer*>(AddComponent(body.GetGameObject(), kMeshRendererClassID, nullptr, nullptr));
    // While the animator evaluates regardless of visibility it has no use for renderers: it
    // collects none and counts as visible. It needs no controller for this.
    Animator& always = MakeAnimator(gameObject, nullptr);
    EXPECT_TRUE(always.IsVisible());
    EXPECT_TRUE(always.GetRenderers().empty());
    EXPECT_FALSE(renderer->HasEvent(&RecordEvent, nullptr));

    always.SetCullingMode(kCullingSkipWriteWhenHidden);
    // The renderers are collected when the visibility is refreshed under the new mode. From then
    // on their events decide: 0 reports one as visible, 1 as hidden.
    always.RefreshVisibility();
    ASSERT_EQ(always.GetRenderers().size(), 1u);
    renderer->InvokeEvent(0);
    EXPECT_TRUE(always.IsVisible());
    renderer->InvokeEvent(1);
    EXPECT_FALSE(always.IsVisible());
    renderer->InvokeEvent(0);
    // The renderer was the last visible one. Destroying it takes it off the animator's list and
    // must also end the visibility, as no further event can come from it.
    DestroyObjectImmediately(renderer, false);
    EXPECT_TRUE(always.GetRenderers().empty());
    EXPECT_FALSE(always.IsVisible());
    // A renderer added later is collected.
    AddComponent(gameObject, kMeshRendererClassID, nullptr, nullptr);
    EXPECT_EQ(always.GetRenderers().size(), 1u);
}

// Stopping frees the property blocks the animator's material-property curves made, on the
// renderers that still live: one destroyed before the animator stops is not reached.
TEST_F(AnimatorTest, StoppingFreesThePropertyBlocksOfTheAnimatedRenderersStillAlive)
{
    const int kMaterialPropertyBinding = 22;
    const uint32_t kFloatKind = 2u << 30;
    AnimationClip* clip = MakeEventClip("Tint", {});
    SetTwoFrames(*clip, 2, {0, 0}, {1, 1});
    for (const char* path : {"Kept", "Gone"})
    {
        GenericBinding binding;
        binding.path = TorvaneCRC32(path);
        // The property's hash and its kind share one number, with the kind in the top bits, where
        // it replaces nothing but the bits it sets. 2u << 30 sets bit 31.
        binding.attribute = ComputePropertyNameHash("_Tint") | kFloatKind;
        binding.classID = uint16_t(kMeshRendererClassID);
        binding.customType = uint8_t(kMaterialPropertyBinding);
        clip->GetGenericBindings().push_back(binding);
    }
    GameObject& gameObject = *MakeGameObject("Player");
    Transform& kept = Child(*gameObject.GetTransform(), "Kept");
    Transform& gone = Child(*gameObject.GetTransform(), "Gone");
    auto* keptRenderer = static_cast<Renderer*>(AddComponent(kept.GetGameObject(), kMeshRendererClassID, nullptr, nullptr));
    auto* goneRenderer = static_cast<Renderer*>(AddComponent(gone.GetGameObject(), kMeshRendererClassID, nullptr, nullptr));
    Animator& animator = MakeAnimator(gameObject, MakeClipController(*clip));
    ASSERT_TRUE(animator.EnsureBound());
    ASSERT_EQ(animator.GetPropertyRenderers().size(), 2u);
    Animator* list[] = {&animator};
    // The property blocks do not exist until the curves are written, so both passes must run
    // before there is something to free.
    UpdateAnimators(list, 1, true, true, 0.25f, 0.25f);
    ASSERT_NE(keptRenderer->GetCustomProperties(), nullptr);
    ASSERT_NE(goneRenderer->GetCustomProperties(), nullptr);

    DestroyObjectImmediately(goneRenderer, false);
    // Deactivating the object unbinds the animator, which then clears the blocks. It has to reach
    // its renderers in a way that notices that one is gone, since following a stored pointer to it
    // would touch freed memory.
    gameObject.SetActive(false);
    EXPECT_EQ(keptRenderer->GetCustomProperties(), nullptr);
}

// Without a transform hierarchy the write-back makes the skeleton pose global and the commit
// places the exposed transforms by it: node 2 (named "Spine") lies 1 up and 2 forward of the
// animator in the default pose; a node whose value the set holds takes that value.
TEST_F(AnimatorTest, AnOptimizedAnimatorPlacesItsExposedTransformsByThePose)
{
    Avatar* avatar = MakeAvatar();
    GameObject& gameObject = *MakeGameObject("Player");
    gameObject.GetTransform()->SetPosition(Vector3f(5, 0, 0));
    Transform& spine = Child(*gameObject.GetTransform(), "Spine");
    Transform& other = Child(*gameObject.GetTransform(), "Prop");
    Animator& animator = MakeAnimator(gameObject, MakeController(), avatar, false);
    ASSERT_TRUE(animator.EnsureBound());
    Animator* list[] = {&animator};
    // Both passes are needed: the first evaluates, the second makes the pose global and places the
    // exposed transforms by it.
    UpdateAnimators(list, 1, true, true, 0.1f, 0.1f);
    EXPECT_TRUE(animator.GetBindings().memory->m_SkeletonPoseOutputReady);
    const SkeletonPose& pose = *animator.GetBindings().output->m_SkeletonPoseOutput;
    // The animator stands at x = 5 and the default pose adds (0, 1, 2), so the spine is at (5, 1,
    // 2). The transform named Prop matches no node and stays at its parent.
    EXPECT_FLOAT_EQ(pose.m_X[2].t.x, 5.0f);
    EXPECT_FLOAT_EQ(pose.m_X[2].t.y, 1.0f);
    EXPECT_FLOAT_EQ(pose.m_X[2].t.z, 2.0f);
    EXPECT_EQ(spine.GetPosition(), Vector3f(5, 1, 2));
    EXPECT_EQ(other.GetPosition(), Vector3f(5, 0, 0));

    // The values at a node's indices win over the default pose; a human-masked node is left.
    ValueArray values;
    float4 position(7, 8, 9, 0);
    // The set refers to a variable on the stack, as the pose further down does to its nodes, so
    // these locals must stay alive until the last call that uses them.
    values.m_PositionCount = 1;
    values.m_PositionValues.Set(&position);
    // Nodes 1 and 2 both take position 0 of the set. Node 0 is given no index and falls back to
    // the default pose.
    SkeletonValueIndex indices[3];
    indices[1].position = 0;
    indices[2].position = 0;
    SkeletonPose written;
    xform nodes[3];
    written.m_Count = 3;
    written.m_X.Set(nodes);
    nodes[2].t = float4(-1, -1, -1, 0);
    // An entry of -1 means that the node is not part of the human and is written here. Node 2 has
    // a human index, so its (-1, -1, -1) must survive the call even though it has an index into
    // the values.
    const int32_t humanMask[] = {-1, -1, 0};
    SkeletonPoseFromValues(*avatar->GetAsset()->m_AvatarSkeleton, *avatar->GetAsset()->m_AvatarSkeletonPose, values,
                           indices, written, humanMask, 3, 1);
    EXPECT_FLOAT_EQ(nodes[1].t.z, 9.0f);
    EXPECT_FLOAT_EQ(nodes[2].t.x, -1.0f);
    EXPECT_FLOAT_EQ(nodes[0].t.x, 0.0f);
    // Without indices the values are not looked at and the default pose is used throughout: the
    // hips 1 up, the spine 2 forward. With no mask node 2 is written this time. These are local
    // offsets, not yet global ones.
    SkeletonPoseFromValues(*avatar->GetAsset()->m_AvatarSkeleton, *avatar->GetAsset()->m_AvatarSkeletonPose, values,
                           nullptr, written, nullptr, 0, 1);
    EXPECT_FLOAT_EQ(nodes[1].t.y, 1.0f);
    EXPECT_FLOAT_EQ(nodes[2].t.z, 2.0f);
}

TEST_F(AnimatorTest, OptimizedAvatarsMapBonesAndSkinFromTheDefaultPose)
{
    Avatar* avatar = MakeAvatar();
    GameObject& gameObject = *MakeGameObject("Player");
    gameObject.GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    Animator& animator = MakeAnimator(gameObject, MakeController(), avatar, false);
    IAnimation& animation = *GetIAnimation();
    // The order differs from the skeleton's, one hash fits no node, and one bone occurs twice,
    // which is allowed.
    const uint32_t hashes[] = {TorvaneCRC32("Hips/Spine"), TorvaneCRC32("Hips"), TorvaneCRC32("Missing"), TorvaneCRC32("Hips")};
    uint16_t indices[4] = {};
    {
        LogCapture log;
        // A single unknown bone makes the answer false, but the other indices are filled in all
        // the same: the spine is node 2, the hips node 1, and the unknown bone gets 0xFFFF.
        EXPECT_FALSE(animation.GetSkeletonBoneIndices(animator, hashes, 4, indices));
        EXPECT_EQ(indices[0], 2);
        EXPECT_EQ(indices[1], 1);
        EXPECT_EQ(indices[2], 0xFFFF);
        EXPECT_NE(log.Text().find("The input bones do not match the skeleton of the Avatar(Rig)"), std::string::npos);
    }
    EXPECT_TRUE(animation.GetSkeletonBoneIndices(animator, hashes, 2, indices));
    // An empty list matches without anything to look up.
    EXPECT_TRUE(animation.GetSkeletonBoneIndices(animator, hashes, 0, indices));
    EXPECT_EQ(animation.GetAnimatedPoseFence(animator), &animator.GetAnimatedPoseFence());

    // This animator writes real transforms and has no skeleton pose to skin from. The request is
    // refused quietly, since it is no error in the data.
    Animator& withHierarchy = MakeAnimator(*MakeGameObject("Other"), nullptr, avatar, true);
    {
        LogCapture log;
        EXPECT_FALSE(animation.GetSkeletonBoneIndices(withHierarchy, hashes, 1, indices));
        EXPECT_TRUE(log.Levels().empty());
    }

    // Not written this frame: the default pose placed at the animator, relative to the root bone.
    Matrix4x4f matrices[2];
    // The job takes skeleton node numbers and gives the matrices in this order, so matrix 0 is the
    // spine's and matrix 1 the root's.
    const uint16_t bones[] = {2, 0};
    SkinningPoseJobData data;
    data.animator = &animator;
    data.skeletonIndices = bones;
    data.rootSkeletonIndex = 0;
    data.boneCount = 2;
    data.outMatrices = matrices;
    animation.GetSkinningPoseJob()(&data);
    // Node 2 lies 1 up and 2 forward of the root in the default pose, scaled by the root's 2.
    EXPECT_NEAR(matrices[0].Get(1, 3), 2.0f, 1e-5f);
    EXPECT_NEAR(matrices[0].Get(2, 3), 4.0f, 1e-5f);
    EXPECT_NEAR(matrices[1].Get(0, 0), 2.0f, 1e-5f);

    // Relative to a root bone moved to x = 3: its translation undone, its scale of 2 kept; with
    // the mesh's bind poses (identity here).
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh->GetInstanceID());
    const Matrix4x4f bindPoses[2] = {Matrix4x4f().SetIdentity(), Matrix4x4f().SetIdentity()};
    mesh->SetBindPoses(bindPoses, 2);
    gameObject.GetTransform()->SetLocalPosition(Vector3f(3, 0, 0));
    animation.GetSkinningPoseJob()(&data);
    EXPECT_NEAR(matrices[0].Get(0, 3), 3.0f, 1e-5f);
    // Giving the mesh data switches the job to matrices relative to the root bone and combined
    // with the bind poses. Without it, just before, the matrices were still in world space and
    // carried the move to x = 3.
    data.sharedMeshData = mesh->AcquireSharedMeshData();
    animation.GetSkinningPoseJob()(&data);
    // Gives back the reference taken above as soon as the job has run; the job uses the data but
    // does not release it.
    data.sharedMeshData->Release();
    EXPECT_NEAR(matrices[0].Get(0, 3), 0.0f, 1e-5f);
    EXPECT_NEAR(matrices[0].Get(2, 3), 4.0f, 1e-5f);
    EXPECT_NEAR(matrices[0].Get(0, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(matrices[1].Get(0, 3), 0.0f, 1e-5f);

    // A pose written this frame is read as it is.
    data.sharedMeshData = nullptr;
    const AnimatorBindings& bindings = animator.GetBindings();
    bindings.output->m_SkeletonPoseOutput->m_X[2].t = float4(5, 6, 7, 0);
    // The flag tells the job that this frame's pose is in the output and already global. The
    // numbers written by hand then come through unchanged, without the scale of 2 or the move to x
    // = 3 being applied a second time.
    bindings.memory->m_SkeletonPoseOutputReady = true;
    animation.GetSkinningPoseJob()(&data);
    EXPECT_EQ(matrices[0].Get(0, 3), 5.0f);
    EXPECT_EQ(matrices[0].Get(2, 3), 7.0f);

    // Unbound, no pose: identities and the error.
    animator.Unbind();
    LogCapture log;
    animation.GetSkinningPoseJob()(&data);
    EXPECT_EQ(matrices[0].Get(0, 3), 0.0f);
    EXPECT_EQ(matrices[0].Get(0, 0), 1.0f);
    EXPECT_NE(log.Text().find("no animated pose. thread failure."), std::string::npos);
}
// The second pass calls a humanoid's "OnAnimatorIK" once per IK-pass layer, in layer order, after
// the IK pass and retargeting wrote its bones (the hips at their reference height less the body's
// mass centre, here the hips themselves: 0); a generic animator never gets it.
TEST_F(AnimatorTest, OnAnimatorIKReachesHumanoidsPerIKPassLayerInOrder)
{
    struct Case
    {
        const char* name;
        bool humanoid;
        bool secondLayerIKPass;
        int layers;
    };
    // The expected number is read digit by digit as the layers called, counted from 1, in the
    // order of the calls: 12 means the first and then the second, 1 the first alone and 0 no call.
    // A wrong order would give 21.
    const Case cases[] = {
        {"both layers", true, true, 12}, {"the first layer only", true, false, 1}, {"a generic avatar", false, true, 0}};
    for (const Case& c : cases)
    {
        GameObject& figure = *MakeGameObject("Figure");
        Transform& hips = Child(*figure.GetTransform(), "Hips");
        Child(hips, "Spine");
        // The hips start 1 up. A humanoid's bones are overwritten by retargeting, which puts them
        // at 0; a generic avatar without curves leaves them, so the 1 is still there at the end.
        hips.SetLocalPosition(Vector3f(0, 1, 0));
        MonoBehaviour& recorder = *AddBehaviour(figure, "IKRecorder");
        Animator& animator = MakeAnimator(figure, MakeController(c.secondLayerIKPass), MakeAvatar(-1, c.humanoid));
        ASSERT_TRUE(animator.EnsureBound()) << c.name;
        EXPECT_EQ(animator.IsHumanoid(), c.humanoid) << c.name;
        Animator* list[] = {&animator};
        UpdateAnimators(list, 1, true, true, 0.1f, 0.1f);
        EXPECT_EQ(CallScript(recorder, "Layers"), c.layers) << c.name;
        if (c.humanoid)
        {
            // The script noted the height from inside its callback. Being 0 already there, it
            // shows that the bones were written before the callback and not merely by the end of
            // the update.
            EXPECT_EQ(CallScript(recorder, "HipsHeightInHundredths"), 0) << c.name;
            EXPECT_NEAR(hips.GetLocalPosition().y, 0.0f, 1e-5f) << c.name;
        }
        else
            EXPECT_EQ(hips.GetLocalPosition().y, 1.0f) << c.name;
    }
}

// A script's "OnAnimatorMove" or "OnAnimatorIK" may destroy, deactivate or change any animator's
// game object, its own among them: the update goes on with the animators that still live and are
// bound, each told once per step, and touches none of the others.
TEST_F(AnimatorTest, AMoveOrIKHandlerMayDestroyAnyAnimatorAndTheOthersAreStillServed)
{
    struct Case
    {
        const char* message;
        const char* action;
        const char* target;
        const char* heard;
    };
    // The handler notes itself before it acts, so one that destroys its own object is still heard
    // once. IK goes layer by layer over all animators: with A0 destroyed in its first call, layer
    // 0 gives A0, A1, A2 and layer 1 gives A1, A2.
    const Case cases[] = {
        {"move", "destroyImmediate", "self", "move A0;move A1;move A2;"},
        {"move", "destroyImmediate", "A1", "move A0;move A2;"},
        {"move", "destroyImmediate", "A2", "move A0;move A1;"},
        {"move", "removeAnimator", "self", "move A0;move A1;move A2;"},
        {"move", "removeAnimator", "A1", "move A0;move A2;"},
        {"move", "deactivate", "A1", "move A0;move A2;"},
        // A disabled animator leaves the update's lists from the next update on.
        {"move", "disableAnimator", "A1", "move A0;move A1;move A2;"},
        {"ik", "destroyImmediate", "self", "ik A0;ik A1;ik A2;ik A1;ik A2;"},
        {"ik", "destroyImmediate", "A1", "ik A0;ik A2;ik A0;ik A2;"},
        {"ik", "removeAnimator", "A2", "ik A0;ik A1;ik A0;ik A1;"},
        {"ik", "deactivate", "A1", "ik A0;ik A2;ik A0;ik A2;"},
    };
    ScriptingClass* hostile = GetScriptingClassByName("", "AnimationTests", "HostileAnimatorScript");
    ASSERT_NE(nullptr, hostile);
    ScriptingMethod* arm = ScriptingClassFindMethod(hostile, "Arm", 4);
    ASSERT_NE(nullptr, arm);
    // The hostile scripts' notes of one message kind, in order, each ended by ';'.
    const auto heard = [](const std::string& notes, const std::string& message) {
        const std::string script = "HostileAnimatorScript:";
        std::string kept;
        // Walks the notes from one ';' to the next. "HostileAnimatorScript:move A0;" loses its
        // prefix and is kept as "move A0;"; notes of other scripts or of the other message are
        // skipped. The blank after the message makes the match cover the whole word.
        for (size_t start = 0, end; (end = notes.find(';', start)) != std::string::npos; start = end + 1)
        {
            const size_t text = start + script.size();
            if (notes.compare(start, script.size(), script) == 0 && notes.compare(text, message.size() + 1, message + " ") == 0)
                kept += notes.substr(text, end + 1 - text);
        }
        return kept;
    };
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.message) + " " + c.action + " " + c.target;
        const bool humanoid = std::string(c.message) == "ik";
        // IDs and not pointers, because the scripts destroy animators while the update runs. An ID
        // can be looked up afterwards, while a pointer to a destroyed animator must not be
        // followed.
        std::vector<InstanceID> animators;
        for (int i = 0; i < 3; ++i)
        {
            GameObject& figure = *MakeGameObject(("A" + std::to_string(i)).c_str());
            Transform& hips = Child(*figure.GetTransform(), "Hips");
            Child(hips, "Spine");
            AddBehaviour(figure, "HostileAnimatorScript");
            // The IK message needs a humanoid avatar, the move message one whose root motion comes
            // from node 0. The default controller has the IK pass on both layers, hence two IK
            // calls per animator in each update.
            Animator& animator = MakeAnimator(figure, MakeController(), humanoid ? MakeAvatar(-1, true) : MakeAvatar(0));
            animator.SetApplyRootMotion(true);
            ASSERT_TRUE(animator.EnsureBound()) << name;
            animators.push_back(animator.GetInstanceID());
        }
        // The animators still alive, enabled and on active game objects, as the manager lists them.
        const auto live = [&] {
            std::vector<Animator*> list;
            for (InstanceID id : animators)
            {
                auto* animator = static_cast<Animator*>(FindLiveObject(id));
                if (animator != nullptr && animator->GetEnabled() && animator->GetGameObject().IsActive())
                    list.push_back(animator);
            }
            return list;
        };
        Drain();
        // Strings are passed as managed objects, but the int as the address of its value, so it is
        // put in separately and must live until the call is over.
        void* arguments[] = {ScriptingStringNew(c.message), ScriptingStringNew(c.action), ScriptingStringNew(c.target), nullptr};
        int once = 1;
        arguments[3] = &once;
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(arm, nullptr, arguments, &exception);
        ASSERT_EQ(nullptr, exception) << name;

        // Each pass over the list of the moment, as the manager runs them.
        const auto update = [&] {
            // The list is made anew before each pass. The first pass may have destroyed or
            // switched off animators, and the second must not be handed a pointer to one of them.
            std::vector<Animator*> list = live();
            UpdateAnimators(list.data(), list.size(), true, false, 0.1f, 0.1f);
            list = live();
            UpdateAnimators(list.data(), list.size(), false, true, 0.1f, 0.1f);
        };
        update();
        EXPECT_EQ(c.heard, heard(Drain(), c.message)) << name;

        // The survivors go on as before, each told once more.
        size_t bound = 0;
        // Counts the survivors that have a binding, binding those that the action left without
        // one. This number times the calls per update is what the next update must produce,
        // whichever action ran.
        for (Animator* animator : live())
            bound += animator->IsBound() || animator->EnsureBound();
        update();
        const std::string again = heard(Drain(), c.message);
        size_t told = 0;
        for (size_t at = again.find(';'); at != std::string::npos; at = again.find(';', at + 1))
            ++told;
        // One move per bound animator, or two IK calls, one for each layer. Only the number is
        // compared, as who is left differs from case to case.
        EXPECT_EQ(bound * (humanoid ? 2 : 1), told) << name << ": " << again;
    }
}

// A main-thread state machine's "OnStateMachineEnter" may destroy, deactivate or change any
// animator's game object, its own among them: the other animators' machines are still stepped and
// told, and the update touches none that a behaviour destroyed.
TEST_F(AnimatorTest, AStateMachineBehaviourMayDestroyAnyAnimatorAndTheOthersAreStillServed)
{
    struct Case
    {
        const char* action;
        const char* target;
        const char* heard;
    };
    // An animator that lost its object before its turn is not told, while one that is only marked
    // for "destroy" or disabled during the pass still is. The handler notes itself first, so
    // "self" is heard even when it destroys its own animator.
    const Case cases[] = {
        {"destroyImmediate", "self", "machine A0;machine A1;machine A2;"},
        {"destroyImmediate", "A1", "machine A0;machine A2;"},
        {"destroyImmediate", "A2", "machine A0;machine A1;"},
        {"removeAnimator", "self", "machine A0;machine A1;machine A2;"},
        {"removeAnimator", "A1", "machine A0;machine A2;"},
        {"deactivate", "self", "machine A0;machine A1;machine A2;"},
        {"deactivate", "A2", "machine A0;machine A1;"},
        {"destroy", "A1", "machine A0;machine A1;machine A2;"},
        {"disableAnimator", "A1", "machine A0;machine A1;machine A2;"},
        {"addScript", "A1", "machine A0;machine A1;machine A2;"},
    };
    ScriptingClass* hostile = GetScriptingClassByName("", "AnimationTests", "HostileStateMachineBehaviour");
    ASSERT_NE(nullptr, hostile);
    ScriptingMethod* arm = ScriptingClassFindMethod(hostile, "Arm", 3);
    ScriptingMethod* drain = ScriptingClassFindMethod(hostile, "Drain", 0);
    ASSERT_NE(nullptr, arm);
    ASSERT_NE(nullptr, drain);
    const auto heard = [&] {
        ScriptingException* exception = nullptr;
        ScriptingObject* text = ScriptingMethodInvoke(drain, nullptr, nullptr, &exception);
        return ScriptingStringToStdString(static_cast<ScriptingString*>(text));
    };
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.action) + " " + c.target;
        // Each case has a controller and behaviour of its own, so nothing that an earlier case
        // destroyed is still linked to it.
        AnimatorController* controller = MakeSubMachineController(*MakeStateBehaviour("HostileStateMachineBehaviour"));
        std::vector<InstanceID> animators;
        std::vector<Animator*> list;
        for (int i = 0; i < 3; ++i)
        {
            Animator& animator = MakeAnimator(*MakeGameObject(("A" + std::to_string(i)).c_str()), controller);
            ASSERT_TRUE(animator.EnsureBound()) << name;
            ASSERT_FALSE(animator.IsMultiThreadedStateMachine()) << name;
            // Go is set on all three before the update, so each machine is due to enter "Base.Sub"
            // in the same pass and a behaviour can act while others are still to come.
            EXPECT_EQ(animator.SetTrigger(int32_t(TorvaneCRC32("Go"))), Animator::kParameterSet) << name;
            animators.push_back(animator.GetInstanceID());
            list.push_back(&animator);
        }
        heard();
        void* arguments[] = {ScriptingStringNew(c.action), ScriptingStringNew(c.target), nullptr};
        int once = 1;
        arguments[2] = &once;
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(arm, nullptr, arguments, &exception);
        ASSERT_EQ(nullptr, exception) << name;

        // The first pass over the list, then the second over the animators that still live, as the
        // manager runs them.
        UpdateAnimators(list.data(), list.size(), true, false, 0.1f, 0.1f);
        EXPECT_EQ(c.heard, heard()) << name;
        // Every animator that still lives and is bound took its transition into B.
        std::vector<Animator*> live;
        // The list's pointers are not followed after the update, as a behaviour may have destroyed
        // what they point to. The survivors are found again by their IDs.
        for (InstanceID id : animators)
        {
            auto* animator = static_cast<Animator*>(FindLiveObject(id));
            if (animator == nullptr || !animator->IsBound())
                continue;
            live.push_back(animator);
            EXPECT_TRUE(animator->GetBindings().memory->m_ControllerMemory->m_StateMachineMemory[0]->m_InTransition) << name;
        }
        // Each case acts on one animator at most, so at least two of the three must have come
        // through.
        EXPECT_GE(live.size(), 2u) << name;
        UpdateAnimators(live.data(), live.size(), false, true, 0.1f, 0.1f);
    }
}

// Binding makes the animator's own copies of its state behaviours and unbinding destroys them; a
// copy's Awake, OnDisable or OnDestroy may destroy, switch off or change any animator's game object,
// the one binding or unbinding among them. Binding runs in the update; unbinding in a change of the
// controller, which unbinds every animator using it (the last linked first), or at the start of a
// rebind. The animators that outlived it are bound and evaluated, and none that a behaviour
// destroyed is touched.
TEST_F(AnimatorTest, AStateBehaviourMadeAtBindMayDestroyAnyAnimatorAndTheOthersAreStillServed)
{
    struct Case
    {
        const char* action;
        const char* target;
        const char* moment;
        // "update", "controllerChange" or "rebind" (of A0).
        const char* trigger;
        size_t served;
    };
    // The last column is the number of animators evaluated in the end: two where the target is
    // destroyed, loses its animator or is deactivated, three where it merely gets another script.
    // The moments before an update go with "controllerChange" and "rebind", since these are what
    // unbinds and so ends the copies.
    const Case cases[] = {
        {"destroyImmediate", "A0", "awake", "update", 2},
        {"destroyImmediate", "A1", "awake", "update", 2},
        {"destroyImmediate", "A2", "awake", "update", 2},
        {"removeAnimator", "A0", "awake", "update", 2},
        {"removeAnimator", "A2", "awake", "update", 2},
        {"deactivate", "A0", "awake", "update", 2},
        {"deactivate", "A2", "awake", "update", 2},
        {"addScript", "A1", "awake", "update", 3},
        {"destroyImmediate", "A2", "destroy", "controllerChange", 2},
        {"removeAnimator", "A2", "disable", "controllerChange", 2},
        {"destroyImmediate", "A0", "destroy", "controllerChange", 2},
        {"destroyImmediate", "A0", "destroy", "rebind", 2},
        {"removeAnimator", "A0", "disable", "rebind", 2},
        {"destroyImmediate", "A1", "destroy", "rebind", 2},
    };
    ScriptingClass* hostile = GetScriptingClassByName("", "AnimationTests", "HostileCopyStateBehaviour");
    ASSERT_NE(nullptr, hostile);
    ScriptingMethod* arm = ScriptingClassFindMethod(hostile, "Arm", 4);
    ScriptingMethod* drain = ScriptingClassFindMethod(hostile, "Drain", 0);
    ASSERT_NE(nullptr, arm);
    ASSERT_NE(nullptr, drain);
    // Returns what the copies did since the last call and empties the record. The script is armed
    // for one action, so one entry is expected although several copies wake or are destroyed.
    const auto acted = [&] {
        ScriptingException* exception = nullptr;
        ScriptingObject* text = ScriptingMethodInvoke(drain, nullptr, nullptr, &exception);
        return ScriptingStringToStdString(static_cast<ScriptingString*>(text));
    };
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.action) + " " + c.target + " at " + c.moment + " in " + c.trigger;
        const std::string trigger = c.trigger;
        // Two behaviours: the walk over an animator's copies goes on after the first.
        MonoBehaviour* first = MakeStateBehaviour("HostileCopyStateBehaviour");
        MonoBehaviour* second = MakeStateBehaviour("HostileCopyStateBehaviour");
        StateMachineBehaviourVectorDescription description;
        // The range covers two entries, so both behaviours belong to state A and both are copied
        // for each of the three animators.
        description.m_StateMachineBehaviourRanges.assign(1, {StateKey{TorvaneCRC32("Base.A"), 0}, StateRange{0, 2}});
        description.m_StateMachineBehaviourIndices.push_back(0);
        description.m_StateMachineBehaviourIndices.push_back(1);
        AnimatorController* controller = MakeBehavingController({first, second}, &description);
        std::vector<InstanceID> animators;
        std::vector<Animator*> list;
        for (int i = 0; i < 3; ++i)
        {
            Animator& animator = MakeAnimator(*MakeGameObject(("A" + std::to_string(i)).c_str()), controller);
            // MakeAnimator has already bound the animator and made a first set of copies, before
            // the script is armed, so they do nothing yet. For the update cases they are thrown
            // away again right after.
            ASSERT_TRUE(animator.IsBound()) << name;
            // Unbound again where the update binds: it makes the behaviours anew.
            if (trigger == "update")
                animator.Unbind();
            animators.push_back(animator.GetInstanceID());
            list.push_back(&animator);
        }
        void* arguments[] = {ScriptingStringNew(c.action), ScriptingStringNew(c.target), nullptr, ScriptingStringNew(c.moment)};
        int once = 1;
        arguments[2] = &once;
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(arm, nullptr, arguments, &exception);
        ASSERT_EQ(nullptr, exception) << name;

        if (trigger == "controllerChange")
            controller->NotifyObjectUsers(kDidModifyAnimatorController);
        // Bind first ends the old binding, which destroys the copies and runs their callbacks. If
        // one of these takes A0 itself away, Bind has to notice and answer false instead of going
        // on with an animator that is gone.
        if (trigger == "rebind")
            EXPECT_EQ(std::string(c.target) != "A0", list[0]->Bind()) << name;
        // In these cases the action has already happened, so the record is read before the update.
        // The list is filled again from the IDs, because one of its pointers may now lead to a
        // destroyed animator.
        if (trigger != "update")
        {
            EXPECT_EQ(std::string(c.moment) + ";", acted()) << name;
            list.clear();
            for (InstanceID id : animators)
                if (auto* animator = static_cast<Animator*>(FindLiveObject(id)))
                    list.push_back(animator);
        }
        // The first pass over the list, then the second over the animators that still live.
        UpdateAnimators(list.data(), list.size(), true, false, 0.1f, 0.1f);
        // Here the action happened inside the update, while one animator was being bound and the
        // others were waiting in the same list.
        if (trigger == "update")
            EXPECT_EQ("awake;", acted()) << name;
        std::vector<Animator*> live;
        for (InstanceID id : animators)
        {
            auto* animator = static_cast<Animator*>(FindLiveObject(id));
            if (animator == nullptr || !animator->IsBound())
                continue;
            live.push_back(animator);
            // Evaluated once: the first evaluation completed.
            EXPECT_EQ(animator->GetBindings().memory->m_ControllerMemory->m_FirstEval, 2) << name;
        }
        // The count takes in animators that live and are bound, so a deactivated one is missing
        // from it just as a destroyed one is.
        EXPECT_EQ(c.served, live.size()) << name;
        UpdateAnimators(live.data(), live.size(), false, true, 0.1f, 0.1f);
    }
}

} // namespace animatortests

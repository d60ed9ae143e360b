/*
 * Takes a controller blob from loading or from a tool to the animation set that animators read.
 * Both SetAsset and the read path of Transfer put the blob, clips and names in place, drop the old
 * set and then call ValidateBlob, which refuses a bad blob by leaving m_Controller null.
 * AwakeAfterLoad then builds the set over an accepted blob, with m_Awake keeping it from being
 * built twice. Blob and set share m_Allocator, so a reset ends both, and no pointer to either may
 * outlive it.
 */
#include "Runtime/Animation/Controller/AnimatorController.h"

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(AnimatorController)

namespace
{
// The cast holds because InitializeClass registers this handler under AnimatorController's own
// class ID.
void HandleDidModifyMotion(Object* receiver, int, MessageArgument&)
{
    static_cast<AnimatorController*>(receiver)->OnDidModifyMotion();
}

// Null when every leaf of every motion set names a clip of the list; else the broken rule.
const char* FindLeafFault(const torvane::ControllerConstant& constant, uint32_t clipCount)
{
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const torvane::StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const torvane::StateConstant& state = *machine.m_StateConstantArray[s];
            for (uint32_t set = 0; set < state.m_MotionSetCount; ++set)
            {
                const torvane::LeafInfoConstant& leaves = state.m_LeafInfoArray[set];
                // The sum is taken in 64 bits, as offset 0xFFFFFFFF with count 1 would wrap to 0
                // in 32 and pass. With 5 clips, offset 3 and count 2 reach exactly 5 and pass;
                // count 3 fails.
                if (uint64_t(leaves.m_IndexOffset) + leaves.m_Count > clipCount)
                    return "every leaf must name a clip of the clip list";
            }
        }
    }
    return nullptr;
}
} // namespace

AnimatorController::AnimatorController(MemLabelId label) : RuntimeAnimatorController(label),
                                                           m_Allocator(kBlobChunkSize)
{
}

AnimatorController::~AnimatorController() = default;

void AnimatorController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    RuntimeAnimatorController::AwakeAfterLoad(mode);
    // Without a blob m_Awake stays false, so an awake after a later load still builds the set.
    if (m_Awake || m_Controller == nullptr)
        return;
    RegisterWithClips();
    m_AnimationSetBindings = torvane::animation::BuildAnimationSetBindings(m_Controller, m_AnimationClips, m_Allocator);
    m_Awake = true;
}

void AnimatorController::CleanupBeforeDestroy()
{
    ClearData();
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

// An unknown id gives an empty string, not an error.
std::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : std::string();
}

// Returns a copy in stored order with duplicates kept, so an index from a leaf also fits the
// result.
dynamic_array<PPtr<AnimationClip>> AnimatorController::CollectAnimationClips() const
{
    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    clips.assign(m_AnimationClips.begin(), m_AnimationClips.end());
    return clips;
}

void AnimatorController::OnDidModifyMotion()
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorController::DropAnimationSet()
{
    // Its blocks stay in the chained allocator until the next reset.
    m_AnimationSetBindings = nullptr;
    // Lets the next AwakeAfterLoad past its early return.
    m_Awake = false;
}

void AnimatorController::ClearData()
{
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_Awake = false;
    m_TOS.clear();
    // Comes after the set and blob pointers are cleared, since both point into the memory released
    // here.
    m_Allocator.Reset();
    m_AnimationClips = dynamic_array<PPtr<AnimationClip>>(kMemDynamicArray);
    m_StateMachineBehaviours = dynamic_array<PPtr<MonoBehaviour>>(kMemDynamicArray);
    m_StateMachineBehaviourVectorDescription.Clear();
    m_MultiThreadedStateMachine = true;
}

torvane::ControllerConstant* AnimatorController::CreateBlob()
{
    // The size is a stored number read ahead of the blob, so it serves just as a hint: above the
    // cap nothing is reserved up front, and the root is allocated all the same.
    if (m_ControllerSize <= torvane::memory::kMaxBlobReservation)
        m_Allocator.Reserve(m_ControllerSize);
    return torvane::memory::NewArray<torvane::ControllerConstant>(m_Allocator, 1);
}

bool AnimatorController::SetAsset(torvane::ControllerConstant* root, uint32_t size, const dynamic_array<PPtr<AnimationClip>>& clips,
                                  torvane::TOS names, bool multiThreaded)
{
    m_Controller = root;
    m_ControllerSize = size;
    m_AnimationClips.assign(clips.begin(), clips.end());
    m_TOS = std::move(names);
    m_MultiThreadedStateMachine = multiThreaded;
    // Must precede ValidateBlob, which resets the allocator on refusal and would leave the set
    // pointer dangling.
    DropAnimationSet();
    return ValidateBlob(torvane::BlobTransferContext());
}

void AnimatorController::SetBehaviours(StateMachineBehaviourVectorDescription description,
                                       const dynamic_array<PPtr<MonoBehaviour>>& behaviours)
{
    m_StateMachineBehaviourVectorDescription = std::move(description);
    m_StateMachineBehaviours.assign(behaviours.begin(), behaviours.end());
}

bool AnimatorController::ValidateBlob(const torvane::BlobTransferContext& context)
{
    // A missing blob is a fault only when its allocation failed.
    if (m_Controller == nullptr && !context.outOfMemory)
        return true;
    std::string fault = m_Controller != nullptr ? torvane::ValidateControllerConstant(*m_Controller, context) : "the blob could not be allocated";
    if (fault.empty())
    {
        // Runs after the structural check has passed, because it follows the blob's nested arrays
        // without testing them.
        const char* leaves = FindLeafFault(*m_Controller, uint32_t(m_AnimationClips.size()));
        if (leaves == nullptr)
            return true;
        fault = leaves;
    }
    ErrorStringObjectMsg(GetInstanceID(), "AnimatorController '%s' is refused: %s", GetName(), fault.c_str());
    m_Controller = nullptr;
    m_Allocator.Reset();
    return false;
}

void AnimatorController::RegisterClass()
{
    // Registers the base first if it has no record yet, so the two classes may be registered in
    // either order.
    if (Object::GetClassRecord(RuntimeAnimatorController::kClassID) == nullptr)
        RuntimeAnimatorController::RegisterClass();
    Object::RegisterClass(kClassID, RuntimeAnimatorController::kClassID, "AnimatorController", sizeof(AnimatorController),
                          &Object::ProduceHelper<AnimatorController>, false);
}

void AnimatorController::InitializeClass()
{
    GetMessageHandler()->RegisterMessageCallback(kClassID, kDidModifyMotion, &HandleDidModifyMotion, 0);
}

void AnimatorController::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &AnimatorController::RegisterClass, &AnimatorController::InitializeClass, nullptr, nullptr);
}

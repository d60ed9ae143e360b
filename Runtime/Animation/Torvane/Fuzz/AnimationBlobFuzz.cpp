// Feeds arbitrary bytes to the stored animation blobs through their three read passes (native,
// byte-swapped, and checked against the records' own type tree); the first byte picks the root:
// 0 a skeleton with a pose, 1 an avatar's root, 2 a controller's root, 3 a human pose. What passes the checks an
// owner makes is walked along every index the run time follows and written back; each read's
// records go with their allocator. Rejected inputs print nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/HumanPose.h"
#include "Runtime/Animation/Torvane/Skeleton.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace torvane;

namespace
{
// Installed as the console hook by the entry point; it drops its arguments unread.
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

// A skeleton with a pose, as an avatar stores them.
struct SkeletonRecords
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_Pose;

    static const char* GetTypeString() { return "SkeletonRecords"; }
    // The readers, the writer and the type tree builder all run this one method, so the order and
    // names of the fields here define the layout for each of them.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(transfer, "m_Skeleton", m_Skeleton);
        TransferOffsetPtr(transfer, "m_Pose", m_Pose);
    }
};

// The tree comes from running Root's own Transfer on a default-constructed instance, so it
// describes the same fields that the checked pass later asks for. It is built on the first call
// for each Root and is not deleted, which keeps the returned reference valid for the rest of the
// process.
template<class Root>
const TypeTree& TreeOf()
{
    static const TypeTree* tree = [] {
        Root empty;
        auto* built = new TypeTree();
        TypeTreeBuilder builder(0, *built);
        // ReadPass opens the checked read with this same name and type string; change the two
        // together.
        builder.BeginTransfer("Base", Root::GetTypeString(), &empty, 0);
        empty.Transfer(builder);
        builder.EndTransfer();
        return built;
    }();
    return *tree;
}

// Pass 0 is native, 1 byte-swapped, and any other value checked. Each reader starts at offset 0 of
// the shared cacher, so all passes see the same bytes. The context has to be attached before
// Transfer runs and must already hold its allocator.
template<class Root>
void ReadPass(int pass, MemoryCacherReadBlocks& cacher, size_t size, Root& root, BlobTransferContext& context)
{
    if (pass == 0)
    {
        NativeStreamReader reader(0, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        reader.SetUserData(&context);
        root.Transfer(reader);
    }
    else if (pass == 1)
    {
        // On a little-endian host the bytes 01 00 00 00 are 1 to the native pass and 16777216
        // here, so one input exercises two different sets of counts and indices.
        SwappedStreamReader reader(TransferFlags::SwapEndian, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        reader.SetUserData(&context);
        root.Transfer(reader);
    }
    else
    {
        CheckedReader reader(TreeOf<Root>().Root(), 0, size, 0, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        reader.SetUserData(&context);
        reader.BeginTransfer("Base", Root::GetTypeString(), nullptr, true);
        root.Transfer(reader);
        reader.EndTransfer();
    }
}

// The output is dropped on return; only the act of writing matters. The memory target is declared
// before the writer so that it outlives it.
template<class Root>
void WriteBack(Root& root, BlobTransferContext& context)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.SetUserData(&context);
    writer.GetCacheWriter().InitWrite(memory);
    root.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
}

// Returns 0 for a skeleton it turns away and also when the global pose cannot be created. The sum
// has no meaning beyond making the code read every result.
uint32_t WalkSkeleton(const Skeleton& skeleton, const SkeletonPose& pose, memory::Allocator& allocator)
{
    // Nothing is indexed before these tests. A skeleton of 3 nodes with a pose of 2 stops here,
    // because the code below takes m_Count as the length of both.
    if (FindSkeletonFault(skeleton) != nullptr || pose.m_Count != skeleton.m_Count)
        return 0;
    SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
    if (global == nullptr)
        return 0;
    SkeletonPoseComputeGlobal(skeleton, pose, *global);
    // The skeleton is mapped onto itself, so m_Count entries suffice for both arrays. The reverse
    // array is built from the first one, which fixes the order of the two calls.
    std::vector<int32_t> index(skeleton.m_Count), reverse(skeleton.m_Count);
    BuildSkeletonIndexArray(index.data(), skeleton, skeleton);
    BuildSkeletonReverseIndexArray(reverse.data(), index.data(), skeleton, skeleton);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        sum += uint32_t(index[i] + reverse[i]) + uint32_t(global->m_X[i].t.x != 0.0f);
    return sum;
}

uint32_t Walk(SkeletonRecords& records, const BlobTransferContext& context, memory::Allocator& allocator)
{
    // This root has no validator of its own, so the flags raised while reading are tested here,
    // before either pointer is followed.
    if (context.pairedCountsDiffer || context.outOfMemory)
        return 0;
    return WalkSkeleton(*records.m_Skeleton, *records.m_Pose, allocator);
}

uint32_t Walk(AvatarConstant& avatar, const BlobTransferContext& context, memory::Allocator& allocator)
{
    // An empty result means the avatar was accepted. The loops below make no upper bound checks
    // and depend on this call having made them.
    if (!ValidateAvatarConstant(avatar, context).empty())
        return 0;
    uint32_t sum = WalkSkeleton(*avatar.m_AvatarSkeleton, *avatar.m_AvatarSkeletonPose, allocator);
    // A negative entry maps to no human bone and is skipped; the others index the human skeleton's
    // IDs, not the avatar's.
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonReverseIndexCount; ++i)
        if (avatar.m_HumanSkeletonReverseIndexArray[i] >= 0)
            sum += avatar.m_Human->m_Skeleton->m_ID[avatar.m_HumanSkeletonReverseIndexArray[i]];
    for (uint32_t i = 0; i < avatar.m_RootMotionSkeletonIndexCount; ++i)
        sum += uint32_t(avatar.m_AvatarSkeletonPose->m_X[avatar.m_RootMotionSkeletonIndexArray[i]].t.y != 0.0f);
    if (IsHumanAvatarConstant(avatar))
    {
        const Human& human = *avatar.m_Human;
        sum += WalkSkeleton(*human.m_Skeleton, *human.m_SkeletonPose, allocator);
        for (int32_t bone : human.m_HumanBoneIndex)
            if (bone >= 0)
                sum += uint32_t(human.m_Skeleton->m_Node[bone].m_AxesId);
        // Hand bones are indices into the same human skeleton as the body bones, with negative
        // entries again left out.
        for (int32_t bone : human.m_LeftHand->m_HandBoneIndex)
            if (bone >= 0)
                sum += human.m_Skeleton->m_ID[bone];
    }
    return sum;
}

uint32_t Walk(ControllerConstant& controller, const BlobTransferContext& context, memory::Allocator&)
{
    if (!ValidateControllerConstant(controller, context).empty())
        return 0;
    uint32_t sum = 0;
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *controller.m_LayerArray[l];
        // This test must come before the lookup below, since kNoIndex is not a position in the
        // state machine array.
        if (layer.m_StateMachineIndex == kNoIndex)
            continue;
        const StateMachineConstant& machine = *controller.m_StateMachineArray[layer.m_StateMachineIndex];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            // The layer's motion set index picks the entry in both per-state arrays. With index 1,
            // entry 1 is read: a value of 0 leads to blend tree 0, while -1 means no tree and only
            // the leaf info is read.
            const int32_t tree = state.m_BlendTreeConstantIndexArray[layer.m_StateMachineMotionSetIndex];
            sum += state.m_LeafInfoArray[layer.m_StateMachineMotionSetIndex].m_IndexOffset;
            if (tree >= 0)
            {
                const BlendTreeConstant& blendTree = *state.m_BlendTreeConstantArray[tree];
                // Child indices are positions in the same tree's node array. They are followed one
                // step from each node rather than recursively, so even a cycle among the nodes
                // cannot keep the loop running.
                for (uint32_t n = 0; n < blendTree.m_NodeCount; ++n)
                    for (uint32_t c = 0; c < blendTree.m_NodeArray[n]->m_ChildCount; ++c)
                        sum += blendTree.m_NodeArray[blendTree.m_NodeArray[n]->m_ChildIndices[c]]->m_ClipID;
            }
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
            {
                const uint32_t destination = state.m_TransitionConstantArray[t]->m_DestinationState;
                // A selector destination is an encoded value, so it is recognised and decoded
                // before the number may be used as a plain state index; kNoIndex leads nowhere.
                if (IsSelectorDestination(destination))
                    sum += machine.m_SelectorStateConstantArray[GetSelectorIndex(destination)]->m_FullPathID;
                else if (destination != kNoIndex)
                    sum += machine.m_StateConstantArray[destination]->m_NameID;
            }
        }
        // A machine without states has no default state to look up.
        if (machine.m_StateConstantCount > 0)
            sum += machine.m_StateConstantArray[machine.m_DefaultState]->m_TagID;
    }
    return sum;
}

uint32_t Walk(human::HumanPose& pose, const BlobTransferContext&, memory::Allocator&)
{
    float sum = pose.m_RootX.q.w + pose.m_LookAtWeight.x;
    for (const human::HumanGoal& goal : pose.m_GoalArray)
        sum += goal.m_WeightT + goal.m_X.t.x;
    for (float value : pose.m_DoFArray)
        sum += value;
    for (float value : pose.m_RightHandPose.m_DoFArray)
        sum += value;
    // The comparison gives 0 or 1 for any sum, NaN included, whereas converting an arbitrary float
    // to an integer could be undefined.
    return uint32_t(sum != 0.0f);
}

template<class Root>
void ReadAll(MemoryCacherReadBlocks& cacher, size_t size)
{
    for (int pass = 0; pass < 3; ++pass)
    {
        // Allocator, context and root are new for each pass, so no flag or record carries over.
        // The allocator comes first and is therefore destroyed last, after the root whose records
        // it holds.
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        context.allocator = &allocator;
        Root root;
        ReadPass(pass, cacher, size, root, context);
        // The volatile store keeps the compiler from discarding the walk and its reads.
        volatile uint32_t sink = Walk(root, context, allocator);
        (void)sink;
        // Only running out of memory prevents the write; a record for which Walk returned 0 is
        // still written.
        if (!context.outOfMemory)
            WriteBack(root, context);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process, ahead of the first read.
    static const bool silenced = (SetConsoleHook(&SilenceConsole), true);
    (void)silenced;
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    std::vector<uint8_t> block(data + 1, data + size);
    const size_t length = size - 1;
    // The readers are told the length without these 16 zero bytes: an input of 21 bytes gives a
    // length of 20 and a block of 36. The resize may move the storage, so the block pointer is
    // taken after it.
    block.resize(length + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());
    // The remainder gives every byte value a root; 7, for example, selects the human pose.
    switch (choice % 4)
    {
        case 0:
            ReadAll<SkeletonRecords>(cacher, length);
            break;
        case 1:
            ReadAll<AvatarConstant>(cacher, length);
            break;
        case 2:
            ReadAll<ControllerConstant>(cacher, length);
            break;
        default:
            ReadAll<human::HumanPose>(cacher, length);
            break;
    }
    return 0;
}

// Feeds arbitrary bytes to the stored animation blob records through their three read passes
// (native, byte-swapped, and checked against the records' own type tree). What passes the checks
// an owner makes is walked the way animators walk it and written back; each read's records go
// with their allocator. Rejected inputs print nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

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
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(transfer, "m_Skeleton", m_Skeleton);
        TransferOffsetPtr(transfer, "m_Pose", m_Pose);
    }
};

template<class Root>
const TypeTree& TreeOf()
{
    static const TypeTree* tree = [] {
        Root empty;
        auto* built = new TypeTree();
        TypeTreeBuilder builder(0, *built);
        builder.BeginTransfer("Base", Root::GetTypeString(), &empty, 0);
        empty.Transfer(builder);
        builder.EndTransfer();
        return built;
    }();
    return *tree;
}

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

uint32_t WalkSkeleton(const SkeletonRecords& records, memory::Allocator& allocator)
{
    const Skeleton& skeleton = *records.m_Skeleton;
    const SkeletonPose& pose = *records.m_Pose;
    if (FindSkeletonFault(skeleton) != nullptr || pose.m_Count != skeleton.m_Count)
        return 0;
    SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
    if (global == nullptr)
        return 0;
    SkeletonPoseComputeGlobal(skeleton, pose, *global);
    std::vector<int32_t> index(skeleton.m_Count), reverse(skeleton.m_Count);
    BuildSkeletonIndexArray(index.data(), skeleton, skeleton);
    BuildSkeletonReverseIndexArray(reverse.data(), index.data(), skeleton, skeleton);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        sum += uint32_t(index[i] + reverse[i]) + uint32_t(global->m_X[i].t.x != 0.0f);
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (SetConsoleHook(&SilenceConsole), true);
    (void)silenced;
    std::vector<uint8_t> block(data, data + size);
    block.resize(size + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, size, block.size());
    for (int pass = 0; pass < 3; ++pass)
    {
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        context.allocator = &allocator;
        SkeletonRecords records;
        ReadPass(pass, cacher, size, records, context);
        if (context.pairedCountsDiffer || context.outOfMemory || records.m_Skeleton.IsNull() || records.m_Pose.IsNull())
            continue;
        volatile uint32_t sink = WalkSkeleton(records, allocator);
        (void)sink;
        WriteBack(records, context);
    }
    return 0;
}

// Writes the seed corpus of AnimationClipReadFuzz with the engine's own writer: a clip with every
// kind of curve, events, bindings and a muscle clip with arrays, stored plain and compressed, and
// the same clip under the older root versions 4 and 5 (read through the checked read).
// Usage: MakeAnimationClipFuzzCorpus <directory>
#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Copies the values into memory from the clip's own blob allocator, the one that also provides the
// structures pointing at them. The length is not kept with the array, so the caller has to set the
// matching count field itself. The copy assigns into raw storage without running constructors,
// which suits plain value types only.
template<class T>
T* BlobArray(AnimationClip& clip, std::initializer_list<T> values)
{
    T* elements = static_cast<T*>(clip.GetBlobAllocator().Allocate(sizeof(T) * values.size(), alignof(T)));
    std::copy(values.begin(), values.end(), elements);
    return elements;
}

// Fills one clip by hand with small, mostly distinct values. The caller owns the result and ends
// it with DestroySingleObject.
AnimationClip* MakeClip()
{
    auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("seed");
    clip->SetLegacy(true);
    QuaternionCurve& rotation = clip->GetRotationCurves().emplace_back();
    rotation.path = "arm";
    rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    // A unit quaternion for a turn of 1 radian about y: half the angle, 0.5, goes into the sine
    // and the cosine.
    rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, std::sin(0.5f), 0, std::cos(0.5f))));
    Vector3Curve& position = clip->GetPositionCurves().emplace_back();
    position.path = "arm/hand";
    position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    clip->GetScaleCurves().emplace_back().curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 1, 1)));
    FloatCurve& motion = clip->GetFloatCurves().emplace_back();
    motion.attribute = "MotionT.x";
    motion.classID = 95;
    motion.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    PPtrCurve& objects = clip->GetPPtrCurves().emplace_back();
    objects.attribute = "m_Sprite";
    objects.classID = 212;
    objects.curve.push_back(PPtrKeyframe{0.25f, PPtr<Object>()});
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    event.data = "left";
    clip->GetEvents().push_back(event);
    GenericBinding binding;
    binding.path = 7;
    binding.attribute = 1;
    binding.classID = 4;
    clip->GetGenericBindings().push_back(binding);
    clip->GetPPtrCurveMapping().push_back(PPtr<Object>());

    torvane::animation::ClipMuscleConstant* muscle = clip->EnsureMuscleClip();
    // Counts and arrays are set separately throughout this part and must agree: 2 here for the two
    // deltas, 3 below for the three dense samples.
    muscle->m_ValueArrayDeltaCount = 2;
    muscle->m_ValueArrayDelta.Set(BlobArray<torvane::animation::ValueDelta>(*clip, {{0.0f, 1.0f}, {2.0f, 3.0f}}));
    // The allocator hands out raw memory, so the object is constructed in place. This has to
    // happen before the reference to it is taken on the next line.
    muscle->m_Clip.Set(new (clip->GetBlobAllocator().Allocate(sizeof(torvane::animation::Clip), 8)) torvane::animation::Clip());
    torvane::animation::Clip& inner = *muscle->m_Clip;
    inner.m_DenseClip.m_SampleArraySize = 3;
    inner.m_DenseClip.m_SampleArray.Set(BlobArray<float>(*clip, {0.5f, 1.5f, 2.5f}));
    // The size is given in uint32_t elements, 2 for {7, 8}, not in bytes.
    inner.m_StreamedClip.dataSize = 2;
    inner.m_StreamedClip.data.Set(BlobArray<uint32_t>(*clip, {7u, 8u}));
    inner.m_Binding.Set(new (clip->GetBlobAllocator().Allocate(sizeof(torvane::ValueArrayConstant), 8)) torvane::ValueArrayConstant());
    inner.m_Binding->m_Count = 1;
    inner.m_Binding->m_ValueArray.Set(torvane::ValueConstant::NewArray(clip->GetBlobAllocator(), 1, 4));
    return clip;
}

// Writes a clip through its own write pass, as a serialized file stores it.
struct ClipWrite
{
    AnimationClip& clip;
    // Gives the writer an object with a Transfer method that forwards to the clip. It holds only a
    // reference, so the clip must outlive the write.
    void Transfer(NativeStreamWriter& writer) { clip.TransferWrite(writer); }
};

// Builds the type tree from the clip itself, stamps the wanted version on its root and stores the
// clip as object 1. Only the version in the tree follows rootVersion: the object's bytes come from
// the same write pass whatever number is given. Returns false, after a message on stderr, when the
// file can't be written.
bool WriteSeed(AnimationClip& clip, int rootVersion, const std::string& path)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &clip, sizeof(AnimationClip));
    builder.BeginTransfer("Base", "AnimationClip", &clip, 0);
    clip.TransferTypeTree(builder);
    builder.EndTransfer();
    // Set once the tree is complete and before the writer is given it.
    tree.GetNode(tree.Root()).m_Version = uint16_t(rootVersion);
    SerializedFileWriter writer;
    writer.AddType(AnimationClip::kClassID, &tree);
    ClipWrite write{clip};
    writer.AddObject(1, AnimationClip::kClassID, AnimationClip::kClassID, write);
    if (writer.WriteToFile(path.c_str()))
        return true;
    fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    RuntimeInitCallbacks::ExecuteInitializations();
    // The class has to be registered and initialized before MakeClip, which produces its object by
    // class ID.
    Object::RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();

    AnimationClip* clip = MakeClip();
    bool written = WriteSeed(*clip, 6, directory + "/plain");
    // The &= does not short-circuit, so the remaining seeds are still attempted after one fails,
    // and a single failure is enough to make the exit code 1.
    written &= WriteSeed(*clip, 4, directory + "/version-4");
    written &= WriteSeed(*clip, 5, directory + "/version-5");
    // The one clip is shared by all the seeds, so it is switched to compressed only after the
    // plain ones are written.
    clip->SetCompressed(true);
    written &= WriteSeed(*clip, 6, directory + "/compressed");
    DestroySingleObject(clip);
    RuntimeInitCallbacks::ExecuteCleanup();
    return written ? 0 : 1;
}

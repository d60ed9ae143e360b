/*
 * Tests how animation clips are stored and loaded. A clip is written to bytes, its type tree is
 * built with the same flags, and the bytes are read into another clip by the native, byte-swapped
 * and checked passes. Some tests change the bytes or the tree in between, to act as older data or
 * as counts that do not fit their contents. They need to find fields inside the bytes, which the
 * small search functions do by pattern. The expected result is the same throughout: the field in
 * question takes a defined value and whatever follows it is still read from its place.
 */
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Tests/ClipTransferSupport.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

namespace
{
using blobtest::Child;
using blobtest::Pass;
using torvane::animation::ClipMuscleConstant;

// Tests loop over these so that one expectation holds for each way of reading.
const Pass kAllPasses[] = {Pass::kNative, Pass::kSwapped, Pass::kChecked};

KeyframeTpl<Quaternionf> RotationKey(float time, float angle)
{
    // A unit quaternion for a turn about y, built from the half angle: angle 1 gives y = sin(0.5),
    // about 0.479, the value ExpectFullClip looks for.
    KeyframeTpl<Quaternionf> key(time, Quaternionf(0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)));
    key.inSlope = key.outSlope = Quaternionf(0.0f, 0.5f, 0.0f, 0.0f);
    return key;
}

KeyframeTpl<Vector3f> VectorKey(float time, float x)
{
    // Each component differs, so a mix-up in their order shows: x = 3 gives (3, 6, -3).
    KeyframeTpl<Vector3f> key(time, Vector3f(x, 2.0f * x, -x));
    key.inSlope = key.outSlope = Vector3f(1.0f, 2.0f, -1.0f);
    return key;
}

template<class T>
T* BlobArray(AnimationClip& clip, uint32_t count, std::initializer_list<T> values)
{
    // The storage belongs to the clip's blob and goes with it. The count must be at least the
    // number of values; elements beyond the given values stay uninitialized.
    T* elements = static_cast<T*>(clip.GetBlobAllocator().Allocate(sizeof(T) * count, alignof(T)));
    std::copy(values.begin(), values.end(), elements);
    return elements;
}

// Builds a clip with recognizable values in its fields and checks the same values after a read;
// the two methods have to be changed together. ExpectFullClip compares references with
// m_Referenced, which each call of MakeFullClip replaces, so it fits only data written from the
// latest clip made.
class AnimationClipTransferTest : public AnimationTest
{
protected:
    // A clip with every kind of curve, events, bindings and muscle-clip arrays.
    AnimationClip* MakeFullClip(bool compressed)
    {
        AnimationClip* clip = MakeClip("full");
        m_Referenced = MakeClip("referenced");
        clip->SetCompressed(compressed);
        clip->SetLegacy(true);
        clip->SetSampleRate(30.0f);
        clip->SetWrapMode(2);
        clip->SetBounds(AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.25f, 0.125f)));
        // The reference stays valid only until the same list grows, so each curve is filled before
        // another would be added.
        QuaternionCurve& rotation = clip->GetRotationCurves().emplace_back();
        rotation.path = "arm";
        rotation.curve.GetKeys().push_back(RotationKey(0.0f, 0.0f));
        rotation.curve.GetKeys().push_back(RotationKey(0.5f, 1.0f));
        Vector3Curve& position = clip->GetPositionCurves().emplace_back();
        position.path = "arm/hand";
        position.curve.GetKeys().push_back(VectorKey(0.0f, 1.0f));
        position.curve.GetKeys().push_back(VectorKey(1.0f, 3.0f));
        position.curve.SetPostInfinity(kCurveWrapPingPong);
        Vector3Curve& scale = clip->GetScaleCurves().emplace_back();
        scale.path = "";
        scale.curve.GetKeys().push_back(VectorKey(0.25f, 1.0f));
        FloatCurve& floatCurve = clip->GetFloatCurves().emplace_back();
        floatCurve.path = "light";
        floatCurve.attribute = "m_Intensity";
        floatCurve.classID = 108;
        floatCurve.curve.GetKeys().push_back(Keyframe(0.0f, 0.5f));
        floatCurve.curve.GetKeys().push_back(Keyframe(0.75f, 2.0f));
        PPtrCurve& objects = clip->GetPPtrCurves().emplace_back();
        objects.path = "sprite";
        objects.attribute = "m_Sprite";
        objects.classID = 212;
        objects.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(m_Referenced)});
        // A null reference inside a curve is a legitimate key and has to keep its place and time.
        objects.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>()});
        AnimationEvent step = MakeEvent(0.25f, "Step");
        step.data = "left";
        step.floatParameter = 1.5f;
        step.intParameter = -3;
        step.messageOptions = 1;
        step.objectReferenceParameter = PPtr<Object>(m_Referenced);
        clip->GetEvents().push_back(step);
        clip->GetEvents().push_back(MakeEvent(0.5f, "Land"));
        GenericBinding binding;
        binding.path = 0x12345678u;
        binding.attribute = 2;
        binding.classID = 4;
        binding.customType = 7;
        binding.isPPtrCurve = 1;
        binding.script = PPtr<Object>(m_Referenced);
        clip->GetGenericBindings().push_back(binding);
        clip->GetPPtrCurveMapping().push_back(PPtr<Object>(m_Referenced));

        // Everything the muscle clip points to must come from this clip's blob allocator, since
        // its offset pointers refer to storage that lives and dies with the blob.
        ClipMuscleConstant* muscle = clip->EnsureMuscleClip();
        muscle->m_StartTime = 0.25f;
        muscle->m_StopTime = 1.25f;
        muscle->m_AverageSpeed = torvane::float4(1.0f, 0.0f, 2.0f, 0.0f);
        muscle->m_DeltaPose.m_DoFArray[51] = 0.75f;
        muscle->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.5f;
        muscle->m_DeltaPose.m_RightHandPose.m_DoFArray[19] = -0.5f;
        // The last of the 134 entries, so a pass that stops short loses it. Entry 0 keeps its
        // default of -1, which FindIndexArray relies on.
        muscle->m_IndexArray[133] = 9;
        muscle->m_LoopTime = true;
        muscle->m_HeightFromFeet = true;
        // Counts are stored apart from their pointers and nothing links the two, so each array
        // below needs both set to agree.
        muscle->m_ValueArrayDeltaCount = 2;
        muscle->m_ValueArrayDelta.Set(BlobArray<torvane::animation::ValueDelta>(*clip, 2, {{0.0f, 1.0f}, {2.0f, 3.0f}}));
        muscle->m_Clip.Set(new (clip->GetBlobAllocator().Allocate(sizeof(torvane::animation::Clip), 8)) torvane::animation::Clip());
        torvane::animation::Clip& inner = *muscle->m_Clip;
        inner.m_DenseClip.m_FrameCount = 3;
        inner.m_DenseClip.m_SampleRate = 30.0f;
        inner.m_DenseClip.m_SampleArraySize = 3;
        inner.m_DenseClip.m_SampleArray.Set(BlobArray<float>(*clip, 3, {0.5f, 1.5f, 2.5f}));
        inner.m_ConstantClip.dataSize = 1;
        inner.m_ConstantClip.data.Set(BlobArray<float>(*clip, 1, {4.0f}));
        // One frame at time 0 keying curve 0.
        inner.m_StreamedClip.dataSize = 7;
        // The size above counts 32-bit words, not bytes. The last word, 8, is the one
        // ExpectFullClip looks for at index 6.
        inner.m_StreamedClip.data.Set(BlobArray<uint32_t>(*clip, 7, {0u, 1u, 0u, 0u, 0u, 0u, 8u}));
        inner.m_StreamedClip.curveCount = 1;
        inner.m_Binding.Set(new (clip->GetBlobAllocator().Allocate(sizeof(torvane::ValueArrayConstant), 8)) torvane::ValueArrayConstant());
        inner.m_Binding->m_Count = 1;
        inner.m_Binding->m_ValueArray.Set(torvane::ValueConstant::NewArray(clip->GetBlobAllocator(), 1, 4));
        inner.m_Binding->m_ValueArray[0].m_ID = 11;
        return clip;
    }

    void ExpectFullClip(AnimationClip& clip, bool compressed)
    {
        EXPECT_STREQ("full", clip.GetName());
        EXPECT_TRUE(clip.IsLegacy());
        EXPECT_EQ(compressed, clip.IsCompressed());
        EXPECT_EQ(30.0f, clip.GetSampleRate());
        EXPECT_EQ(2, clip.GetWrapMode());
        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), clip.GetBounds().m_Center);
        EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.125f), clip.GetBounds().m_Extent);
        ASSERT_EQ(1u, clip.GetRotationCurves().size());
        const QuaternionCurve& rotation = clip.GetRotationCurves()[0];
        EXPECT_EQ("arm", rotation.path);
        ASSERT_EQ(2, rotation.curve.GetKeyCount());
        // Only rotation curves are packed in a compressed clip, so only their checks get a
        // tolerance. With tolerance 0 the check demands the exact value, as for the other curves.
        const float tolerance = compressed ? 0.01f : 0.0f;
        EXPECT_NEAR(0.5f, rotation.curve.GetKey(1).time, tolerance);
        EXPECT_NEAR(std::sin(0.5f), rotation.curve.GetKey(1).value.y, compressed ? 0.005f : 0.0f);
        ASSERT_EQ(1u, clip.GetPositionCurves().size());
        EXPECT_EQ("arm/hand", clip.GetPositionCurves()[0].path);
        ASSERT_EQ(2, clip.GetPositionCurves()[0].curve.GetKeyCount());
        EXPECT_EQ(Vector3f(3.0f, 6.0f, -3.0f), clip.GetPositionCurves()[0].curve.GetKey(1).value);
        EXPECT_EQ(Vector3f(1.0f, 2.0f, -1.0f), clip.GetPositionCurves()[0].curve.GetKey(1).outSlope);
        EXPECT_EQ(kCurveWrapPingPong, clip.GetPositionCurves()[0].curve.GetPostInfinity());
        ASSERT_EQ(1u, clip.GetScaleCurves().size());
        EXPECT_EQ(0.25f, clip.GetScaleCurves()[0].curve.GetKey(0).time);
        ASSERT_EQ(1u, clip.GetFloatCurves().size());
        const FloatCurve& floatCurve = clip.GetFloatCurves()[0];
        EXPECT_EQ("light", floatCurve.path);
        EXPECT_EQ("m_Intensity", floatCurve.attribute);
        EXPECT_EQ(108, floatCurve.classID);
        EXPECT_EQ(2.0f, floatCurve.curve.GetKey(1).value);
        ASSERT_EQ(1u, clip.GetPPtrCurves().size());
        const PPtrCurve& objects = clip.GetPPtrCurves()[0];
        EXPECT_EQ("m_Sprite", objects.attribute);
        EXPECT_EQ(212, objects.classID);
        ASSERT_EQ(2u, objects.curve.size());
        // References are compared by instance ID: the referenced clip is still loaded, so a stored
        // reference has to lead back to that very object.
        EXPECT_EQ(m_Referenced->GetInstanceID(), objects.curve[0].value.GetInstanceID());
        EXPECT_EQ(0.5f, objects.curve[1].time);
        ASSERT_EQ(2u, clip.GetEvents().size());
        const AnimationEvent& step = clip.GetEvents()[0];
        EXPECT_EQ(0.25f, step.time);
        EXPECT_EQ("Step", step.functionName);
        EXPECT_EQ("left", step.data);
        EXPECT_EQ(1.5f, step.floatParameter);
        EXPECT_EQ(-3, step.intParameter);
        EXPECT_EQ(1, step.messageOptions);
        EXPECT_EQ(m_Referenced->GetInstanceID(), step.objectReferenceParameter.GetInstanceID());
        EXPECT_EQ("Land", clip.GetEvents()[1].functionName);
        ASSERT_EQ(1u, clip.GetGenericBindings().size());
        const GenericBinding& binding = clip.GetGenericBindings()[0];
        EXPECT_EQ(0x12345678u, binding.path);
        EXPECT_EQ(2u, binding.attribute);
        EXPECT_EQ(4, binding.classID);
        EXPECT_EQ(7, binding.customType);
        EXPECT_EQ(1, binding.isPPtrCurve);
        EXPECT_EQ(m_Referenced->GetInstanceID(), binding.script.GetInstanceID());
        ASSERT_EQ(1u, clip.GetPPtrCurveMapping().size());
        EXPECT_EQ(m_Referenced->GetInstanceID(), clip.GetPPtrCurveMapping()[0].GetInstanceID());

        const ClipMuscleConstant* muscle = clip.GetMuscleClip();
        ASSERT_NE(nullptr, muscle);
        EXPECT_EQ(0.25f, muscle->m_StartTime);
        EXPECT_EQ(1.25f, muscle->m_StopTime);
        EXPECT_EQ(2.0f, muscle->m_AverageSpeed.z);
        EXPECT_EQ(0.75f, muscle->m_DeltaPose.m_DoFArray[51]);
        EXPECT_EQ(0.5f, muscle->m_DeltaPose.m_GoalArray[3].m_WeightR);
        EXPECT_EQ(-0.5f, muscle->m_DeltaPose.m_RightHandPose.m_DoFArray[19]);
        EXPECT_EQ(9, muscle->m_IndexArray[133]);
        EXPECT_EQ(-1, muscle->m_IndexArray[0]);
        EXPECT_TRUE(muscle->m_LoopTime);
        EXPECT_TRUE(muscle->m_HeightFromFeet);
        // MakeFullClip never sets this field or the index array's first entry; both show that the
        // defaults survive writing and reading.
        EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
        ASSERT_EQ(2u, muscle->m_ValueArrayDeltaCount);
        EXPECT_EQ(3.0f, muscle->m_ValueArrayDelta[1].m_Stop);
        ASSERT_FALSE(muscle->m_Clip.IsNull());
        const torvane::animation::Clip& inner = *muscle->m_Clip;
        EXPECT_EQ(3, inner.m_DenseClip.m_FrameCount);
        ASSERT_EQ(3u, inner.m_DenseClip.m_SampleArraySize);
        EXPECT_EQ(2.5f, inner.m_DenseClip.m_SampleArray[2]);
        ASSERT_EQ(1u, inner.m_ConstantClip.dataSize);
        EXPECT_EQ(4.0f, inner.m_ConstantClip.data[0]);
        ASSERT_EQ(7u, inner.m_StreamedClip.dataSize);
        EXPECT_EQ(8u, inner.m_StreamedClip.data[6]);
        EXPECT_EQ(1u, inner.m_StreamedClip.curveCount);
        ASSERT_FALSE(inner.m_Binding.IsNull());
        ASSERT_EQ(1u, inner.m_Binding->m_Count);
        EXPECT_EQ(11u, inner.m_Binding->m_ValueArray[0].m_ID);
        // MakeFullClip assigns only m_ID, so this is the type a table element has by default.
        EXPECT_EQ(10u, inner.m_Binding->m_ValueArray[0].m_Type);
    }

    AnimationClip* m_Referenced = nullptr;
};

// The position of the index array's count in a written clip: 134 followed by the entries.
size_t FindIndexArray(const std::vector<uint8_t>& bytes)
{
    // Steps by four because the count is aligned to four bytes, and copies with memcpy since the
    // bytes need not be aligned for an int32_t. It works only for clips whose first entry is still
    // -1; otherwise the result is npos.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 4)
    {
        int32_t count, first;
        std::memcpy(&count, &bytes[at], 4);
        std::memcpy(&first, &bytes[at + 4], 4);
        if (count == ClipMuscleConstant::kIndexArrayCount && first == -1)
            return at;
    }
    return std::string::npos;
}
} // namespace

// The round trip runs with plain and with packed rotation curves, in all three passes. The target
// clip starts under another name, so even the name has to come from the data.
TEST_F(AnimationClipTransferTest, EveryReadPassGivesBackWhatWasWrittenPlainAndCompressed)
{
    for (bool compressed : {false, true})
    {
        AnimationClip* written = MakeFullClip(compressed);
        const std::vector<uint8_t> bytes = cliptest::Write(*written);
        // The tree depends on the clip's compressed state, so it is built from the clip that was
        // written and not from the one being read.
        const TypeTree tree = cliptest::BuildTree(*written);
        for (Pass pass : kAllPasses)
        {
            SCOPED_TRACE(std::string(blobtest::PassName(pass)) + (compressed ? " compressed" : " plain"));
            AnimationClip* read = MakeClip("other");
            EXPECT_TRUE(cliptest::Read(pass, bytes, *read, tree));
            ExpectFullClip(*read, compressed);
            // Writing what was read gives the same bytes.
            EXPECT_EQ(bytes, cliptest::Write(*read));
        }
    }
}

// The type tree is what the checked pass uses to match stored fields with those of the code.
// Names, order, versions, type names and sizes are therefore part of the stored format, and a
// failure here means that newly written data differs from existing data.
TEST_F(AnimationClipTransferTest, TheTypeTreeFollowsTheStoredLayout)
{
    AnimationClip* clip = MakeClip();
    const TypeTree tree = cliptest::BuildTree(*clip);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(6, root.GetNode()->m_Version);
    const char* const kFields[] = {"m_Name", "m_Legacy", "m_Compressed", "m_UseHighQualityCurve", "m_RotationCurves",
                                   "m_CompressedRotationCurves", "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves",
                                   "m_PPtrCurves", "m_SampleRate", "m_WrapMode", "m_Bounds", "m_MuscleClipSize",
                                   "m_MuscleClip", "m_ClipBindingConstant", "m_Events"};
    // Walks the root's children in order; the null iterator after the loop shows that no further
    // field follows the last name.
    TypeTreeIterator field = root.FirstChild();
    for (const char* name : kFields)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(name, field.GetName());
        field = field.NextSibling();
    }
    EXPECT_TRUE(field.IsNull());
    EXPECT_EQ(0x10u, Child(root, "m_Compressed").GetNode()->m_MetaFlag);
    // The alignment is flagged on the last of the adjacent one-byte flags, so padding comes after
    // the group and not between its members.
    EXPECT_EQ(0x10u | TransferMetaFlags::AlignAfter, Child(root, "m_UseHighQualityCurve").GetNode()->m_MetaFlag);
    EXPECT_EQ(0x1u, Child(root, "m_Events").GetNode()->m_MetaFlag & 0x1u);
    const TypeTreeIterator muscle = Child(root, "m_MuscleClip");
    EXPECT_STREQ("ClipMuscleConstant", muscle.GetTypeName());
    EXPECT_EQ(2, muscle.GetNode()->m_Version);
    EXPECT_STREQ("staticvector", Child(muscle, "m_IndexArray").GetTypeName());
    EXPECT_STREQ("OffsetPtr", Child(muscle, "m_Clip").GetTypeName());
    EXPECT_STREQ("Clip", Child(Child(muscle, "m_Clip"), "data").GetTypeName());
    EXPECT_EQ(76, Child(Child(Child(Child(muscle, "m_DeltaPose"), "m_GoalArray"), "Array"), "data").GetNode()->m_ByteSize);
    const TypeTreeIterator bindings = Child(Child(root, "m_ClipBindingConstant"), "genericBindings");
    const TypeTreeIterator binding = Child(Child(bindings, "Array"), "data");
    EXPECT_STREQ("GenericBinding", binding.GetTypeName());
    EXPECT_EQ(24, binding.GetNode()->m_ByteSize);
    // The class ID is stored in two bytes, though FloatCurve holds it as an int.
    EXPECT_STREQ("UInt16", Child(binding, "classID").GetTypeName());
    const TypeTreeIterator positionKey = Child(Child(Child(Child(Child(Child(root, "m_PositionCurves"), "Array"), "data"), "curve"), "m_Curve"), "Array");
    const TypeTreeIterator value = Child(Child(positionKey, "data"), "value");
    EXPECT_STREQ("Vector3f", value.GetTypeName());
    EXPECT_EQ(0x200000u, value.GetNode()->m_MetaFlag & 0x200000u);
    // A float time and three vectors of three floats for value and slopes: 4 + 3 × 12 = 40 bytes.
    EXPECT_EQ(40, Child(positionKey, "data").GetNode()->m_ByteSize);
    const TypeTreeIterator event = Child(Child(Child(root, "m_Events"), "Array"), "data");
    EXPECT_STREQ("AnimationEvent", event.GetTypeName());
    EXPECT_STREQ("PPtr<Object>", Child(event, "objectReferenceParameter").GetTypeName());

    // The flag leaves the packed field out of compressed clips only.
    EXPECT_FALSE(Child(cliptest::BuildTree(*clip, TransferFlags::CollectGarbage).Root(), "m_CompressedRotationCurves").IsNull());
    // From here the same clip gives a different tree. A tree matches stored bytes only if it was
    // built with the same compressed state and the same flags as the write.
    clip->SetCompressed(true);
    EXPECT_FALSE(Child(cliptest::BuildTree(*clip).Root(), "m_CompressedRotationCurves").IsNull());
    EXPECT_TRUE(Child(cliptest::BuildTree(*clip, TransferFlags::CollectGarbage).Root(), "m_CompressedRotationCurves").IsNull());
}

// Old data is imitated: a clip is written in today's layout, then the version numbers in its tree
// are lowered and, where needed, fields are added or renamed. The checked read sees the lower
// version and applies its upgrades. Pairs of rows show that an upgrade runs for the older version
// and stays away for the newer one.
TEST_F(AnimationClipTransferTest, OlderStoredClipsAreUpgradedByTheCheckedRead)
{
    struct Case
    {
        const char* what;
        int rootVersion;
        int muscleVersion;
        // Both fill and extend may be empty and are tested before the call; check is called in
        // every row and has to be set.
        std::function<void(AnimationClip&)> fill;
        // Adds stored fields to the tree and the bytes.
        std::function<void(TypeTree&, std::vector<uint8_t>&)> extend;
        std::function<void(AnimationClip&)> check;
    };
    auto floatCurve = [](AnimationClip& clip, const char* attribute, int classID) {
        FloatCurve& curve = clip.GetFloatCurves().emplace_back();
        curve.attribute = attribute;
        curve.classID = classID;
    };
    auto animationType = [](int32_t type) {
        // Adds the field at the end of the root and its four bytes at the end of the data. Both
        // have to go last together, because the tree describes the bytes in sequence.
        return [type](TypeTree& tree, std::vector<uint8_t>& bytes) {
            const TypeTreeIterator node = tree.AddChild(tree.Root());
            tree.SetNodeName(node, "m_AnimationType");
            tree.SetNodeTypeName(node, "int");
            tree.GetNode(node).m_ByteSize = 4;
            const size_t at = bytes.size();
            bytes.resize(at + 4);
            std::memcpy(&bytes[at], &type, 4);
        };
    };
    // Builds eight single values in three groups: three with ID 100, four with ID 200 and one with
    // ID 300. The first seven take their type from the plug name table, the eighth a type from
    // outside it.
    auto valueTable = [](AnimationClip& clip) {
        ClipMuscleConstant* muscle = clip.EnsureMuscleClip();
        muscle->m_Clip.Set(new (clip.GetBlobAllocator().Allocate(sizeof(torvane::animation::Clip), 8)) torvane::animation::Clip());
        auto* table = new (clip.GetBlobAllocator().Allocate(sizeof(torvane::ValueArrayConstant), 8)) torvane::ValueArrayConstant();
        muscle->m_Clip->m_Binding.Set(table);
        const int plugs[] = {92, 93, 94, 95, 96, 97, 98, -1};
        table->m_Count = 8;
        table->m_ValueArray.Set(torvane::ValueConstant::NewArray(clip.GetBlobAllocator(), 8, 4));
        // Indices 0 to 2 get ID 100, 3 to 6 get ID 200 and 7 gets ID 300.
        for (int i = 0; i < 8; ++i)
        {
            table->m_ValueArray[i].m_ID = i < 3 ? 100u : i < 7 ? 200u
                                                               : 300u;
            table->m_ValueArray[i].m_TypeID = plugs[i] >= 0 ? torvane::TorvanePlugNameTable::GetHash(plugs[i]) : 12345u;
        }
    };
    const std::vector<Case> cases = {
        {"version 4 renames root motion", 4, 2, [&](AnimationClip& c) { floatCurve(c, "MotionQ.w", 95); floatCurve(c, "MotionT.x", 23); }, nullptr,
         [](AnimationClip& c) {
             // The rename needs both the attribute and the animator's class: the second curve
             // starts with "Motion" too, but belongs to class 23 and keeps its name.
             EXPECT_EQ("RootQ.w", c.GetFloatCurves()[0].attribute);
             EXPECT_EQ("MotionT.x", c.GetFloatCurves()[1].attribute);
         }},
        {"version 5 keeps motion names", 5, 2, [&](AnimationClip& c) { floatCurve(c, "MotionQ.w", 95); }, nullptr,
         [](AnimationClip& c) { EXPECT_EQ("MotionQ.w", c.GetFloatCurves()[0].attribute); }},
        {"version 5 without an animation type is legacy", 5, 2, nullptr, nullptr, [](AnimationClip& c) { EXPECT_TRUE(c.IsLegacy()); }},
        {"version 5 with animation type 2", 5, 2, [](AnimationClip& c) { c.SetLegacy(true); }, animationType(2),
         [](AnimationClip& c) { EXPECT_FALSE(c.IsLegacy()); }},
        {"version 6 keeps its legacy flag", 6, 2, nullptr, animationType(1), [](AnimationClip& c) { EXPECT_FALSE(c.IsLegacy()); }},
        {"muscle clip version 1 loops when it blends", 6, 1, [](AnimationClip& c) { c.EnsureMuscleClip()->m_LoopBlend = true; }, nullptr,
         [](AnimationClip& c) { EXPECT_TRUE(c.GetMuscleClip()->m_LoopTime); }},
        {"muscle clip version 2 keeps its loop time", 6, 2, [](AnimationClip& c) { c.EnsureMuscleClip()->m_LoopBlend = true; }, nullptr,
         [](AnimationClip& c) { EXPECT_FALSE(c.GetMuscleClip()->m_LoopTime); }},
        {"an old value table becomes bindings", 6, 2, valueTable,
         // Data of that age has no binding constant.
         [](TypeTree& tree, std::vector<uint8_t>&) { tree.SetNodeName(Child(tree.Root(), "m_ClipBindingConstant"), "m_Unknown"); },
         [](AnimationClip& c) {
             // Eight values become three bindings: 100 merges three values into one position
             // binding, 200 merges four into one rotation binding. The lone value becomes an
             // animator binding, whose ID moves into the attribute while the path becomes 0.
             ASSERT_EQ(3u, c.GetGenericBindings().size());
             const GenericBinding& position = c.GetGenericBindings()[0];
             EXPECT_EQ(100u, position.path);
             EXPECT_EQ(1u, position.attribute);
             EXPECT_EQ(4, position.classID);
             EXPECT_EQ(200u, c.GetGenericBindings()[1].path);
             EXPECT_EQ(2u, c.GetGenericBindings()[1].attribute);
             EXPECT_EQ(0u, c.GetGenericBindings()[2].path);
             EXPECT_EQ(300u, c.GetGenericBindings()[2].attribute);
             EXPECT_EQ(95, c.GetGenericBindings()[2].classID);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip* stored = MakeClip();
        if (c.fill)
            c.fill(*stored);
        std::vector<uint8_t> bytes = cliptest::Write(*stored);
        TypeTree tree = cliptest::BuildTree(*stored);
        // Only the tree is changed, the bytes stay as written, so the versions have to be set
        // before the read and the field layout must still fit the data.
        tree.GetNode(tree.Root()).m_Version = uint16_t(c.rootVersion);
        tree.GetNode(Child(tree.Root(), "m_MuscleClip")).m_Version = uint16_t(c.muscleVersion);
        if (c.extend)
            c.extend(tree, bytes);
        AnimationClip* read = MakeClip();
        EXPECT_TRUE(cliptest::Read(Pass::kChecked, bytes, *read, tree));
        c.check(*read);
    }
}

// Packed key times cannot be negative, so a curve that starts below zero is shifted as a whole to
// start at 0. Two such curves are used because the warning is expected once for the clip, not once
// per curve.
TEST_F(AnimationClipTransferTest, CompressionStartsTimesAtZeroAndWarnsOncePerClip)
{
    AnimationClip* clip = MakeClip("early");
    clip->SetCompressed(true);
    for (float first : {-0.2f, -1.0f})
    {
        // The reference is used only within this round, since adding the second curve may move the
        // first.
        QuaternionCurve& curve = clip->GetRotationCurves().emplace_back();
        curve.curve.GetKeys().push_back(RotationKey(first, 0.0f));
        curve.curve.GetKeys().push_back(RotationKey(0.0f, 0.0f));
        curve.curve.GetKeys().push_back(RotationKey(0.3f, 0.5f));
    }
    // An out-slope that differs from its in-slope survives packing.
    clip->GetRotationCurves()[0].curve.GetKeys()[1].outSlope = Quaternionf(0.25f, 0.0f, 0.0f, 0.0f);
    std::vector<uint8_t> bytes;
    {
        // The capture covers the write alone, so messages of the later reads stay out of the text.
        LogCapture log;
        bytes = cliptest::Write(*clip);
        const std::string text = log.Text();
        const std::string message = "Animation Clip early contains negative time keys.";
        ASSERT_NE(std::string::npos, text.find(message)) << text;
        // Searches again from one character past the first hit; finding nothing proves that there
        // was a single warning.
        EXPECT_EQ(std::string::npos, text.find(message, text.find(message) + 1)) << text;
    }
    AnimationClip* read = MakeClip();
    cliptest::Read(Pass::kNative, bytes, *read, cliptest::BuildTree(*clip));
    ASSERT_EQ(2u, read->GetRotationCurves().size());
    const AnimationCurveQuat& curve = read->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, curve.GetKeyCount());
    // The first curve's times -0.2, 0 and 0.3 are all moved by 0.2 and come back as 0, 0.2 and
    // 0.5.
    EXPECT_NEAR(0.0f, curve.GetKey(0).time, 1e-5f);
    EXPECT_NEAR(0.2f, curve.GetKey(1).time, 1e-5f);
    EXPECT_NEAR(0.5f, curve.GetKey(2).time, 1e-5f);
    // Slopes are packed more coarsely than times, hence the wider tolerance. It is still far below
    // the 0.25 by which the two slopes differ.
    EXPECT_NEAR(0.25f, curve.GetKey(1).outSlope.x, 0.05f);
    EXPECT_NEAR(0.0f, curve.GetKey(1).inSlope.x, 0.05f);

    // Read with the flag, a compressed clip keeps the rotation curves it has.
    AnimationClip* kept = MakeClip();
    // The state has to be set before the reads: with this flag a compressed clip transfers no
    // packed rotation field, so a read has nothing to replace its curves with.
    kept->SetCompressed(true);
    kept->GetRotationCurves().emplace_back().path = "mine";
    const std::vector<uint8_t> flagged = cliptest::Write(*clip, TransferFlags::CollectGarbage);
    for (Pass pass : kAllPasses)
    {
        // Write, tree and read need the same flag, or they would disagree on whether the packed
        // field is there. The same clip goes through all passes, so its curve has to survive each
        // of them.
        cliptest::Read(pass, flagged, *kept, cliptest::BuildTree(*clip, TransferFlags::CollectGarbage), TransferFlags::CollectGarbage);
        ASSERT_EQ(1u, kept->GetRotationCurves().size()) << blobtest::PassName(pass);
        EXPECT_EQ("mine", kept->GetRotationCurves()[0].path);
    }
}

// A clip built in code has no muscle clip, yet the format always stores one. Writing puts down
// default values without giving the source clip a muscle clip size, and the reader ends up with a
// real but empty muscle clip.
TEST_F(AnimationClipTransferTest, ACodeMadeClipWritesTheDefaultMuscleClip)
{
    AnimationClip* clip = MakeClip();
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    const std::vector<uint8_t> bytes = cliptest::Write(*clip);
    EXPECT_EQ(0u, clip->GetMuscleClipSize());
    for (Pass pass : kAllPasses)
    {
        AnimationClip* read = MakeClip();
        cliptest::Read(pass, bytes, *read, cliptest::BuildTree(*clip));
        const ClipMuscleConstant* muscle = read->GetMuscleClip();
        ASSERT_NE(nullptr, muscle) << blobtest::PassName(pass);
        // The stored size is 0, so the clip does not count as having a runtime clip although its
        // muscle clip exists.
        EXPECT_EQ(nullptr, read->GetRuntimeClip());
        EXPECT_EQ(1.0f, muscle->m_StopTime);
        EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
        for (int32_t index : muscle->m_IndexArray)
            EXPECT_EQ(-1, index);
        // The records exist, their arrays empty and without storage.
        ASSERT_FALSE(muscle->m_Clip.IsNull());
        ASSERT_FALSE(muscle->m_Clip->m_Binding.IsNull());
        EXPECT_EQ(0u, muscle->m_Clip->m_Binding->m_Count);
        EXPECT_TRUE(muscle->m_Clip->m_Binding->m_ValueArray.IsNull());
        EXPECT_TRUE(muscle->m_ValueArrayDelta.IsNull());
    }
}

// The index array has a fixed capacity of 134 but stores its own count. A smaller count fills only
// the front; a larger one is read through to its end and the surplus dropped, so the fields behind
// it stay in place.
TEST_F(AnimationClipTransferTest, TheIndexArrayReadsAtMostItsCapacity)
{
    AnimationClip* clip = MakeFullClip(false);
    const std::vector<uint8_t> bytes = cliptest::Write(*clip);
    const size_t at = FindIndexArray(bytes);
    ASSERT_NE(std::string::npos, at);
    const size_t entries = at + 4;
    // Start of the data behind the original array, which is put back after the replaced one.
    const size_t after = entries + 4 * ClipMuscleConstant::kIndexArrayCount;
    struct Case
    {
        int32_t count;
        int32_t lastKept;
    };
    for (const Case& c : {Case{10, 9}, Case{134, 133}, Case{140, 133}})
    {
        // The new data is the old prefix up to the count, then the new count and entries, then the
        // old rest. All pieces are multiples of four bytes, so the alignment of the rest does not
        // change.
        std::vector<uint8_t> stored(bytes.begin(), bytes.begin() + long(at));
        auto put = [&stored](int32_t value) {
            const size_t end = stored.size();
            stored.resize(end + 4);
            std::memcpy(&stored[end], &value, 4);
        };
        put(c.count);
        for (int32_t i = 0; i < c.count; ++i)
            put(100 + i);
        stored.insert(stored.end(), bytes.begin() + long(after), bytes.end());
        AnimationClip* read = MakeClip();
        EXPECT_TRUE(cliptest::Read(Pass::kNative, stored, *read, cliptest::BuildTree(*clip))) << c.count;
        const ClipMuscleConstant* muscle = read->GetMuscleClip();
        EXPECT_EQ(100, muscle->m_IndexArray[0]) << c.count;
        // Entry i holds 100 + i: with count 10 the last one kept is entry 9, holding 109, and with
        // count 140 it is entry 133, holding 233.
        EXPECT_EQ(100 + c.lastKept, muscle->m_IndexArray[c.lastKept]) << c.count;
        // Only the count of 10 leaves room behind the last entry; there the default of -1 must
        // remain.
        if (c.lastKept + 1 < ClipMuscleConstant::kIndexArrayCount)
            EXPECT_EQ(-1, muscle->m_IndexArray[c.lastKept + 1]) << c.count;
        // What follows was read from its place.
        EXPECT_EQ(2u, muscle->m_ValueArrayDeltaCount) << c.count;
        EXPECT_TRUE(muscle->m_HeightFromFeet) << c.count;
        ASSERT_EQ(2u, read->GetEvents().size()) << c.count;
        EXPECT_EQ("Land", read->GetEvents()[1].functionName) << c.count;
    }
}

// Reading into a clip that already has data reuses the muscle clip and its inner clip record,
// while the arrays are allocated anew. Code that holds an array pointer across a reload is
// therefore left with the old array.
TEST_F(AnimationClipTransferTest, ASecondReadKeepsOneMuscleClipWithNewArrays)
{
    AnimationClip* clip = MakeFullClip(false);
    const std::vector<uint8_t> bytes = cliptest::Write(*clip);
    const TypeTree tree = cliptest::BuildTree(*clip);
    AnimationClip* read = MakeClip();
    cliptest::Read(Pass::kNative, bytes, *read, tree);
    const ClipMuscleConstant* first = read->GetMuscleClip();
    // Kept for comparing addresses only; the content is checked through the clip after the second
    // read.
    const torvane::animation::ValueDelta* firstDeltas = first->m_ValueArrayDelta.Get();
    const torvane::animation::Clip* firstClip = first->m_Clip.Get();
    cliptest::Read(Pass::kNative, bytes, *read, tree);
    EXPECT_EQ(first, read->GetMuscleClip());
    EXPECT_EQ(firstClip, read->GetMuscleClip()->m_Clip.Get());
    EXPECT_NE(firstDeltas, read->GetMuscleClip()->m_ValueArrayDelta.Get());
    EXPECT_EQ(3.0f, read->GetMuscleClip()->m_ValueArrayDelta[1].m_Stop);
}

// The stored blob size is only a hint for how much to reserve. When it is larger than the data
// could justify, the clip must load all the same, without allocating that much.
TEST_F(AnimationClipTransferTest, AStoredBlobSizeBeyondTheStoredBytesReservesNoChunk)
{
    AnimationClip* clip = MakeClip();
    std::vector<uint8_t> bytes = cliptest::Write(*clip);
    const TypeTree tree = cliptest::BuildTree(*clip);
    // m_MuscleClipSize is the 4 bytes before the muscle clip, whose pose starts with an identity
    // transform: t (0, 0, 0, 0), q (0, 0, 0, 1).
    const size_t at = FindIndexArray(bytes);
    ASSERT_NE(std::string::npos, at);
    size_t sizeAt = std::string::npos;
    // Looks for a zero size followed by the identity transform: four bytes of size, 16 of
    // translation, then the quaternion at i + 20. The bound keeps the quaternion's end, i + 36,
    // from going past the index array.
    for (size_t i = 0; i + 32 < at; i += 4)
    {
        float q[4];
        std::memcpy(q, &bytes[i + 4 + 16], 16);
        uint32_t size;
        std::memcpy(&size, &bytes[i], 4);
        if (size == 0 && q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 1.0f)
        {
            sizeAt = i;
            break;
        }
    }
    ASSERT_NE(std::string::npos, sizeAt);
    // One gibibyte, while the first chunk has to stay below 64 KiB.
    const uint32_t huge = 0x40000000u;
    std::memcpy(&bytes[sizeAt], &huge, 4);
    AnimationClip* read = MakeClip();
    EXPECT_TRUE(cliptest::Read(Pass::kNative, bytes, *read, tree));
    // The size is kept as stored, even though it was not followed for the allocation; being
    // nonzero, it also makes the clip count as a runtime clip below.
    EXPECT_EQ(huge, read->GetMuscleClipSize());
    ASSERT_NE(nullptr, read->GetBlobAllocator().GetHead());
    EXPECT_LT(read->GetBlobAllocator().GetHead()->capacity, 65536u);
    EXPECT_NE(nullptr, read->GetRuntimeClip());
}

namespace
{
// The packed rotation curve of path "arm" in the bytes of a compressed clip: where its key-time
// count is stored, just after the path.
size_t FindArmTimeCount(const std::vector<uint8_t>& bytes)
{
    // A stored string is its length in four bytes, its characters, then padding to a multiple of
    // four: 3, "arm" and one zero. The pattern includes the padding, so the returned position is
    // that of the next field.
    const uint8_t path[] = {3, 0, 0, 0, 'a', 'r', 'm', 0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(path), std::end(path));
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin()) + sizeof(path);
}
} // namespace

// A packed curve's count is checked against the bytes really there. If it asks for more, that
// curve keeps its path but gets no keys, a message names clip and path, and the read goes on with
// the next field.
TEST_F(AnimationClipTransferTest, PackedRotationCountsBeyondTheirBytesLeaveTheCurveEmptyAndLoadingGoesOn)
{
    AnimationClip* clip = MakeFullClip(true);
    const std::vector<uint8_t> bytes = cliptest::Write(*clip);
    const TypeTree tree = cliptest::BuildTree(*clip);
    const size_t at = FindArmTimeCount(bytes);
    ASSERT_NE(std::string::npos, at);
    uint32_t stored;
    std::memcpy(&stored, &bytes[at], 4);
    // Confirms that the search found the count, as the "arm" curve has two keys; otherwise the
    // loop would overwrite some other field.
    ASSERT_EQ(2u, stored);
    // The counts range from absurd to nearly right: 3 is one more than is stored, and 0xFFFFFFF0
    // is so close to 2³² that adding 16 wraps to 0 in 32 bits.
    for (uint32_t count : {0x01000000u, 0xFFFFFFF0u, 100000u, 3u})
    {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[at], &count, 4);
        for (Pass pass : kAllPasses)
        {
            // A new capture for each pass, so that each one has to report the damage itself.
            LogCapture log;
            AnimationClip* read = MakeClip();
            EXPECT_TRUE(cliptest::Read(pass, damaged, *read, tree)) << count << " " << blobtest::PassName(pass);
            ASSERT_EQ(1u, read->GetRotationCurves().size()) << count;
            EXPECT_EQ("arm", read->GetRotationCurves()[0].path);
            EXPECT_EQ(0, read->GetRotationCurves()[0].curve.GetKeyCount()) << count << " " << blobtest::PassName(pass);
            // What follows the damaged curve is read from its place.
            ASSERT_EQ(1u, read->GetPositionCurves().size()) << count;
            EXPECT_EQ(2, read->GetPositionCurves()[0].curve.GetKeyCount());
            ASSERT_EQ(2u, read->GetEvents().size()) << count;
            EXPECT_NE(std::string::npos, log.Text().find("AnimationClip 'full' is damaged")) << log.Text();
            EXPECT_NE(std::string::npos, log.Text().find("'arm'")) << log.Text();
        }
    }
}

// The muscle clip's curve counts must agree with the arrays that hold their data. If one kind of
// curve does not, all muscle curves are emptied, since the total is expected to be 0, while the
// rest of the clip loads as usual.
TEST_F(AnimationClipTransferTest, MuscleCurveCountsBeyondTheirArraysLeaveTheMuscleCurvesEmpty)
{
    struct Case
    {
        const char* name;
        void (*damage)(torvane::animation::Clip& clip);
    };
    // Each row breaks one relation. 0x40000000 times four bytes wraps to 0 in 32 bits; a second
    // streamed curve has no key, as the data keys only curve 0; and with 0 frames, frames times
    // curves is 0 for any number of curves, so the product alone reveals nothing.
    const Case cases[] = {
        {"streamed curves past the key data", [](torvane::animation::Clip& c) { c.m_StreamedClip.curveCount = 0x40000000u; }},
        {"two streamed curves keyed once", [](torvane::animation::Clip& c) { c.m_StreamedClip.curveCount = 2; }},
        {"dense curves past the samples", [](torvane::animation::Clip& c) { c.m_DenseClip.m_CurveCount = 0x10000000u; }},
        {"dense curves without frames",
         [](torvane::animation::Clip& c) {
             c.m_DenseClip.m_FrameCount = 0;
             c.m_DenseClip.m_CurveCount = 0x7FFFFFFFu;
         }},
        {"a negative frame count", [](torvane::animation::Clip& c) { c.m_DenseClip.m_FrameCount = -5; }},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeFullClip(false);
        // The count is changed in the live clip before writing, so the bytes are well formed and
        // only the numbers contradict each other.
        c.damage(*clip->GetMuscleClip()->m_Clip);
        const std::vector<uint8_t> bytes = cliptest::Write(*clip);
        const TypeTree tree = cliptest::BuildTree(*clip);
        for (Pass pass : kAllPasses)
        {
            LogCapture log;
            AnimationClip* read = MakeClip();
            EXPECT_TRUE(cliptest::Read(pass, bytes, *read, tree)) << c.name;
            const torvane::animation::Clip& inner = *read->GetMuscleClip()->m_Clip;
            // Covers streamed, dense and constant curves together, so the undamaged kinds are
            // emptied as well.
            EXPECT_EQ(0u, torvane::animation::GetClipCurveCount(inner)) << c.name << " " << blobtest::PassName(pass);
            EXPECT_EQ(0u, inner.m_DenseClip.m_SampleArraySize) << c.name;
            EXPECT_EQ(0, inner.m_DenseClip.m_FrameCount) << c.name;
            EXPECT_NE(std::string::npos, log.Text().find("AnimationClip 'full' is damaged")) << c.name << ": " << log.Text();
            // The rest of the clip is read.
            EXPECT_EQ(2u, read->GetMuscleClip()->m_ValueArrayDeltaCount) << c.name;
            ASSERT_EQ(2u, read->GetEvents().size()) << c.name;
            EXPECT_EQ(1u, read->GetRotationCurves().size()) << c.name;
        }
    }
    // The sound clip reads without a word.
    AnimationClip* sound = MakeFullClip(false);
    // The counterpart to the rows above: the unchanged clip keeps its two curves and logs nothing,
    // which shows that the checks do not reject consistent data.
    const std::vector<uint8_t> bytes = cliptest::Write(*sound);
    LogCapture log;
    AnimationClip* read = MakeClip();
    cliptest::Read(Pass::kNative, bytes, *read, cliptest::BuildTree(*sound));
    EXPECT_EQ(2u, torvane::animation::GetClipCurveCount(*read->GetMuscleClip()->m_Clip));
    EXPECT_EQ("", log.Text());
}

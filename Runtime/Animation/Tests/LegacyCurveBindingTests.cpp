/*
 * Checks how animation curves are identified and how a legacy component binds them to the objects
 * they drive. The first two tests work on CurveID and its lookup alone. The others build a clip
 * and a hierarchy, enable a state and call Update, which binds the curves and samples them in one
 * go. They then read the component's bound curves, the per-state curve slots and the values that
 * arrived in the transforms and fields. A curve has the same index in the bound array and in
 * GetCurve of each state.
 */
#include "Runtime/Animation/Tests/LegacyPoseTestSupport.h"

#include <functional>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
using LegacyCurveBindingTest = LegacyPoseTest;

// Packs the binding word expected for a material property: the type in the low four bits, the
// property's name index from bit 4 and the component from bit 28. Component 3, for example, adds
// 0x30000000. FindOrInit registers a name not seen before, so building an expected word also makes
// that name known to the binding that follows.
uint32_t PropertyWord(uint32_t type, const char* property, uint32_t component)
{
    return type | uint32_t(FastPropertyName::FindOrInit(property)) << 4 | component << 28;
}

// The cast is unchecked, so the component has to be a MonoBehaviour; the caller finds it by that
// class ID.
MonoScript* ScriptOf(Component& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetScript();
}
} // namespace

// The expected values are the path's hash ^ 4 ^ the attribute's hash, so "a" with "b" gives 7. The
// formula is symmetric: swapping path and attribute gives the same hash, and the lookup can't tell
// curves apart by the hash alone.
TEST(CurveIDTests, HashesAreElfHashesOfPathAndAttributeNeverBelowTwo)
{
    // ELF hash of "a" is 0x61, of "b" 0x62: 0x61 ^ 4 ^ 0x62.
    EXPECT_EQ(0x61u ^ 4u ^ 0x62u, CurveID::CalculateHash("a", "b"));
    // Equal halves cancel to 4; "" with itself leaves 4.
    EXPECT_EQ(4u, CurveID::CalculateHash("same", "same"));
    // 0x05 ^ 4 = 1 becomes 2.
    EXPECT_EQ(2u, CurveID::CalculateHash("\x05", ""));
    // Bytes above 0x7F count as negative: 0xFFFFFF80, its top nibble folded in and cleared.
    EXPECT_EQ(0x0FFFFF70u ^ 4u, CurveID::CalculateHash("\x80", ""));
}

TEST(CurveIDTests, TheLookupGrowsAndFindsEveryIDAgain)
{
    CurveIDLookup lookup(4);
    EXPECT_EQ(32u, lookup.GetBuckets().size());
    // The IDs take raw c_str() pointers into these strings. The vector is therefore filled before
    // the first ID is made; growing it later could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i)
        paths.push_back("bone" + std::to_string(i));
    for (int i = 0; i < 100; ++i)
    {
        const CurveID id{paths[size_t(i)].c_str(), 4, "m_LocalPosition", nullptr, CurveID::CalculateHash(paths[size_t(i)].c_str(), "m_LocalPosition")};
        EXPECT_EQ(i, lookup.Insert(id));
        // Inserting an equal ID again returns the index it already has and adds no second entry,
        // so the indices stay 0 to 99.
        EXPECT_EQ(i, lookup.Insert(id));
    }
    // Rebuilt to the smallest power of two more than twice the count.
    EXPECT_EQ(256u, lookup.GetBuckets().size());
    // Fresh IDs with the same values must still find the indices given out before the buckets were
    // rebuilt.
    for (int i = 0; i < 100; ++i)
    {
        const CurveID id{paths[size_t(i)].c_str(), 4, "m_LocalPosition", nullptr, CurveID::CalculateHash(paths[size_t(i)].c_str(), "m_LocalPosition")};
        EXPECT_EQ(i, lookup.Find(id));
        // The copy keeps the hash and differs in the class ID alone, so Find has to compare the
        // fields as well as the hash to answer -1.
        CurveID other = id;
        other.classID = 1;
        EXPECT_EQ(-1, lookup.Find(other));
    }
    EXPECT_EQ(4096u, CurveIDLookup().GetBuckets().size());
}

TEST_F(LegacyCurveBindingTest, EachKindOfCurveBindsItsTarget)
{
    AnimationClip* clip = MakePoseClip("everything");
    Animation* animation = MakeAnimation({clip});
    GameObject& root = animation->GetGameObject();
    GameObject* body = AddChild(root, "Body");
    GameObject* arm = AddChild(*body, "Arm");
    auto* fields = static_cast<AnimatedFields*>(Add(root, kAnimatedFieldsClassID));
    auto* renderer = static_cast<Renderer*>(Add(root, kMeshRendererClassID));
    // Two materials are enough for the "[1]." row. The "[5]." row is expected to bind as well:
    // binding takes the index as written and does not compare it with this count.
    renderer->SetMaterialCount(2);
    auto* skinned = static_cast<SkinnedMeshRenderer*>(Add(*body, kSkinnedMeshRendererClassID));
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh->GetInstanceID());
    // The order sets the shape indices: "frown" is 0 and "smile" is 1, which is the 1u << 4 in the
    // expected word of the smile row.
    for (const char* name : {"frown", "smile"})
        mesh->GetBlendShapes().channels.emplace_back().name.Assign(name, kMemGeometry);
    skinned->SetMesh(PPtr<Mesh>(mesh));
    // MakeAnimation put this behaviour on the root.
    Component* behaviour = root.QueryComponentByType(kMonoBehaviourClassID);
    Transform& rootTransform = *root.GetTransform();
    Transform& armTransform = *arm->GetTransform();
    // Start of the managed instance as raw bytes, to check below that the address bound for the
    // script field falls inside it.
    auto* scriptInstance = reinterpret_cast<char*>(behaviour->GetCachedScriptingObject());

    // One curve to add and the binding expected for it. The kind picks the Add function; class ID
    // and attribute reach the clip for "float" rows alone, and elsewhere they just label failures.
    struct Row
    {
        const char* kind;
        const char* path;
        int classID;
        const char* attribute;
        uint32_t type;
        Object* target;
        void* address;
    };
    // The clip keeps a separate list for each kind of curve, and bound curves are compared with
    // rows by index, so rows must stay grouped as rotations, positions, scales, then floats. Each
    // row must also be a different curve, since equal ones would share a bound curve and the
    // counts would differ. For material rows the address holds the material index instead of a
    // pointer: null without a prefix, 1 for "[1].". Texture components run from scale.x as 0 to
    // offset.y as 3. "_NeverNamedBefore" must not be passed to PropertyWord, which would register
    // the name.
    const Row rows[] = {
        {"rotation", "", 4, "", kBindTransformRotation, &rootTransform, const_cast<Quaternionf*>(&rootTransform.GetLocalRotation())},
        {"position", "Body/Arm", 4, "", kBindTransformPosition, &armTransform, const_cast<Vector3f*>(&armTransform.GetLocalPosition())},
        {"position", "Missing/Arm", 4, "", kUnbound, nullptr, nullptr},
        {"scale", "Body/Arm", 4, "", kBindTransformScale, &armTransform, const_cast<Vector3f*>(&armTransform.GetLocalScale())},
        {"float", "Body", 1, "m_IsActive", kBindGameObjectActive, body, nullptr},
        {"float", "Body", 137, "blendShape.smile", kBindBlendShape | 1u << 4, skinned, nullptr},
        {"float", "Body", 137, "blendShape.wink", kUnbound, nullptr, nullptr},
        {"float", "", 21, "_Color.a", PropertyWord(kBindMaterialColor, "_Color", 3), renderer, nullptr},
        {"float", "", 21, "[1]._Color.a", PropertyWord(kBindMaterialColor, "_Color", 3), renderer, reinterpret_cast<void*>(1)},
        {"float", "", 21, "_Color.g", PropertyWord(kBindMaterialColor, "_Color", 1), renderer, nullptr},
        {"float", "", 21, "_Color.r", PropertyWord(kBindMaterialColor, "_Color", 0), renderer, nullptr},
        {"float", "", 21, "_Color.rx", kUnbound, nullptr, nullptr},
        {"float", "", 21, "_Color.q", kUnbound, nullptr, nullptr},
        {"float", "", 21, "[1]_Color", kUnbound, nullptr, nullptr},
        {"float", "", 21, "_MainTex.offset.y", PropertyWord(kBindMaterialScaleOffset, "_MainTex", 3), renderer, nullptr},
        {"float", "", 21, "_MainTex.scale.x", PropertyWord(kBindMaterialScaleOffset, "_MainTex", 0), renderer, nullptr},
        {"float", "", 21, "_Glossiness", PropertyWord(kBindMaterialFloat, "_Glossiness", 0), renderer, nullptr},
        {"float", "", 21, "[5]._Color.a", PropertyWord(kBindMaterialColor, "_Color", 3), renderer, reinterpret_cast<void*>(5)},
        {"float", "", 21, "_NeverNamedBefore.a", kUnbound, nullptr, nullptr},
        {"float", "", kAnimatedFieldsClassID, "m_Speed", kBindFloat, fields, &fields->m_Speed},
        {"float", "", kAnimatedFieldsClassID, "m_Visible", kBindBool, fields, &fields->m_Visible},
        {"float", "", kAnimatedFieldsClassID, "m_Flagged", kBindBool, fields, &fields->m_Flagged},
        {"float", "", kAnimatedFieldsClassID, "m_Plain", kUnbound, nullptr, nullptr},
        {"float", "", kAnimatedFieldsClassID, "m_Count", kUnbound, nullptr, nullptr},
        {"float", "", kAnimatedFieldsClassID, "m_Material", kBindMaterialReference, fields, &fields->m_Material},
        {"float", "", kAnimatedFieldsClassID, "m_Sprite", kBindSpriteReference, fields, &fields->m_Sprite},
        {"float", "", 4, "m_LocalPosition.x", kBindFloat, &rootTransform, const_cast<float*>(&rootTransform.GetLocalPosition().x)},
        {"float", "", kMonoBehaviourClassID, "level", kBindFloat, behaviour, nullptr},
        {"float", "Body", kMeshRendererClassID, "m_Enabled", kUnbound, nullptr, nullptr},
    };
    for (const Row& row : rows)
    {
        const std::string kind = row.kind;
        // The key values don't matter here, because the checks below look at the bindings and not
        // at what was sampled.
        if (kind == "rotation")
            AddRotation(*clip, row.path, Quaternionf(0, 0, 0, 1));
        else if (kind == "position")
            AddPosition(*clip, row.path, {{0.0f, Vector3f(0, 0, 0)}});
        else if (kind == "scale")
            AddScale(*clip, row.path, Vector3f(1, 1, 1));
        else
            AddFloat(*clip, row.path, row.classID, row.attribute, 0.0f, row.classID == kMonoBehaviourClassID ? ScriptOf(*behaviour) : nullptr);
    }
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    Enable(*animation, clip, 1.0f);
    Update(*animation);

    const dynamic_array<Animation::BoundCurve>& bound = animation->GetBoundCurves();
    // Curves without a target keep their place in the array as kUnbound entries, so the sizes
    // match and index i still belongs to row i.
    ASSERT_EQ(std::size(rows), bound.size());
    for (size_t i = 0; i < bound.size(); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(row.kind) + " '" + row.path + "' " + std::to_string(row.classID) + " " + row.attribute);
        EXPECT_EQ(row.type, bound[i].bindingType);
        EXPECT_EQ(row.target, bound[i].targetObject);
        // An unbound curve has instance ID 0 along with its null target.
        EXPECT_EQ(row.target != nullptr ? row.target->GetInstanceID() : 0, bound[i].targetInstanceID);
        // The test doesn't know the field's offset in the managed object, so it checks a range
        // instead of one address: at or after the header and less than 256 bytes from the start.
        if (row.classID == kMonoBehaviourClassID)
        {
            // The field lies in the behaviour's managed instance, after its header.
            const auto* address = static_cast<char*>(bound[i].targetAddress);
            EXPECT_GE(address, scriptInstance + kScriptingObjectHeaderSize);
            EXPECT_LT(address, scriptInstance + 256);
        }
        else
            EXPECT_EQ(row.address, bound[i].targetAddress);
    }
}

// Both clips animate the root's position, so three curves in two clips give two bound curves: the
// shared one and the one for "Elsewhere", which has no matching object.
TEST_F(LegacyCurveBindingTest, StatesPlayingTheSameCurveShareOneBoundCurve)
{
    AnimationClip* walk = MakePoseClip("walk");
    AnimationClip* run = MakePoseClip("run");
    const AnimationCurveVec3& walkCurve = AddPosition(*walk, "", {{0.0f, Vector3f(1, 0, 0)}});
    AddPosition(*run, "Elsewhere", {{0.0f, Vector3f(0, 0, 0)}});
    // Added after the "Elsewhere" curve, since another position curve on the same clip could
    // invalidate this reference.
    const AnimationCurveVec3& runCurve = AddPosition(*run, "", {{0.0f, Vector3f(2, 0, 0)}});
    Animation* animation = MakeAnimation({walk, run});
    AnimationState& walkState = Enable(*animation, walk, 1.0f);
    AnimationState& runState = Enable(*animation, run, 1.0f);
    Update(*animation);
    ASSERT_EQ(2u, animation->GetBoundCurves().size());
    // The walk clip has just the shared curve, so its one filled slot tells which index is shared.
    // This keeps the test independent of the order in which the two states are bound.
    const size_t shared = walkState.GetCurve(0) != nullptr ? 0 : 1;
    EXPECT_EQ(&walkCurve, walkState.GetCurve(shared));
    EXPECT_EQ(&runCurve, runState.GetCurve(shared));
    EXPECT_EQ(nullptr, walkState.GetCurve(1 - shared));
    EXPECT_EQ(kUnbound, animation->GetBoundCurves()[1 - shared].bindingType);
    // Equal weights average the two keys: (1 * 1 + 2 * 1) / 2 = 1.5.
    ExpectNear(Vector3f(1.5f, 0, 0), TransformOf(*animation).GetLocalPosition());
}

// After the first Update, index 0 is the position and index 1 is m_Speed. Destroying the component
// must unbind the second and leave the first bound, without the test asking for a rebind.
TEST_F(LegacyCurveBindingTest, ADestroyedTargetMakesTheNextSamplingBindAgain)
{
    AnimationClip* clip = MakePoseClip("fields");
    AddFloat(*clip, "", kAnimatedFieldsClassID, "m_Speed", 3.0f);
    AddPosition(*clip, "", {{0.0f, Vector3f(0, 1, 0)}});
    Animation* animation = MakeAnimation({clip});
    auto* fields = static_cast<AnimatedFields*>(Add(animation->GetGameObject(), kAnimatedFieldsClassID));
    Enable(*animation, clip, 1.0f);
    Update(*animation);
    EXPECT_EQ(3.0f, fields->m_Speed);
    const dynamic_array<Animation::BoundCurve>& bound = animation->GetBoundCurves();
    ASSERT_EQ(2u, bound.size());
    EXPECT_EQ(fields, bound[1].targetObject);
    // The fields pointer dangles from here on and must not be read again.
    DestroyObjectImmediately(fields, false);
    Update(*animation);
    ASSERT_EQ(2u, animation->GetBoundCurves().size());
    EXPECT_EQ(kUnbound, animation->GetBoundCurves()[1].bindingType);
    EXPECT_EQ(nullptr, animation->GetBoundCurves()[1].targetObject);
    EXPECT_EQ(kBindTransformPosition, animation->GetBoundCurves()[0].bindingType);
    // The rebind took place within that Update and is not left pending for the next one.
    EXPECT_EQ(0, animation->GetDirtyMask() & Animation::kDirtyRebind);
}

// Arm is animated but lies below Body, which is animated too, so Body stands for both. Leg has no
// curve of its own, which makes Foot the topmost animated transform on its branch.
TEST_F(LegacyCurveBindingTest, TheTopMostAnimatedTransformsAreToldWithTheirChannels)
{
    AnimationClip* clip = MakePoseClip("limbs");
    AddRotation(*clip, "Body/Arm", Quaternionf(0, 0, 0, 1));
    AddPosition(*clip, "Body", {{0.0f, Vector3f(0, 1, 0)}});
    AddScale(*clip, "Leg/Foot", Vector3f(2, 2, 2));
    Animation* animation = MakeAnimation({clip});
    GameObject& root = animation->GetGameObject();
    GameObject* body = AddChild(root, "Body");
    AddChild(*body, "Arm");
    GameObject* leg = AddChild(root, "Leg");
    GameObject* foot = AddChild(*leg, "Foot");
    Enable(*animation, clip, 1.0f);
    Update(*animation);
    EXPECT_EQ((std::vector<Transform*>{body->GetTransform(), foot->GetTransform()}), animation->GetAnimatedTransforms());
    // The mask is a single value for the whole component, 11 here, for a clip that holds rotation,
    // position and scale curves.
    EXPECT_EQ(1 | 2 | 8, animation->GetAnimatedChannels());
    ExpectNear(Vector3f(2, 2, 2), foot->GetTransform()->GetLocalScale());
}

// The curves get the indices 0 to 3 for the positions of Body, Arm, Hand and Leg, and 4 for Leg's
// m_IsActive. Each position has a different x, so a value that lands on the wrong transform shows
// up.
TEST_F(LegacyCurveBindingTest, MixingTransformsLimitWhatAStateAnimates)
{
    AnimationClip* clip = MakePoseClip("wave");
    AddPosition(*clip, "Body", {{0.0f, Vector3f(1, 0, 0)}});
    AddPosition(*clip, "Body/Arm", {{0.0f, Vector3f(2, 0, 0)}});
    AddPosition(*clip, "Body/Arm/Hand", {{0.0f, Vector3f(3, 0, 0)}});
    AddPosition(*clip, "Leg", {{0.0f, Vector3f(4, 0, 0)}});
    AddFloat(*clip, "Leg", 1, "m_IsActive", 1.0f);
    Animation* animation = MakeAnimation({clip});
    GameObject& root = animation->GetGameObject();
    GameObject* body = AddChild(root, "Body");
    GameObject* arm = AddChild(*body, "Arm");
    GameObject* hand = AddChild(*arm, "Hand");
    GameObject* leg = AddChild(root, "Leg");
    AnimationState& state = Enable(*animation, clip, 1.0f);
    // The arm with everything below it, and the body alone.
    state.AddMixingTransform(arm->GetTransform()->GetInstanceID(), true);
    // With false, Body's children are not included through it; Hand is animated because Arm was
    // added with true.
    state.AddMixingTransform(body->GetTransform()->GetInstanceID(), false);
    Update(*animation);
    ExpectNear(Vector3f(1, 0, 0), body->GetTransform()->GetLocalPosition());
    ExpectNear(Vector3f(2, 0, 0), arm->GetTransform()->GetLocalPosition());
    ExpectNear(Vector3f(3, 0, 0), hand->GetTransform()->GetLocalPosition());
    // Leg is under neither mixing transform, so it stays at the origin and does not move to x = 4.
    ExpectNear(Vector3f(0, 0, 0), leg->GetTransform()->GetLocalPosition());
    // Curves other than transform curves pass the filter.
    EXPECT_NE(nullptr, state.GetCurve(4));
    // Leg's position curve is filtered out for this state, which leaves its slot null while the
    // later float curve keeps index 4.
    EXPECT_EQ(nullptr, state.GetCurve(3));
}

/*
 * Calls the managed helpers in TransformCalls and ApiBodyCalls and compares what they return, and
 * what they leave behind, with the native Transform. Each test makes its objects through the
 * fixture, which records their instance IDs and destroys them at the end. Objects cross into
 * managed code as wrappers, while numbers, vectors and rotations go in as addresses of locals,
 * which therefore have to stay alive until the call returns. Results come back boxed, or as
 * wrappers that can be compared by pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace BindingsTest;

namespace
{
class TransformBindingsTest : public testing::Test
{
protected:
    // Objects are found again by instance ID because some tests destroy their own before this
    // runs, and a stored pointer would then dangle.
    void TearDown() override
    {
        for (InstanceID id : m_Made)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    // The ID is recorded at once, so an object is cleaned up even when a later ASSERT ends the
    // test early. The returned Transform belongs to its game object and dies with it.
    Transform* Make(const char* name, const char* transformClass = "Transform")
    {
        GameObject* gameObject = CreateGameObject(name, transformClass, nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject->GetTransform();
    }

    std::vector<InstanceID> m_Made;
};

// The tolerance is absolute and applies to each component, which suits the small coordinates used
// here.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Compares components, not rotations: q and -q turn a vector the same way but would fail here, so
// an expected value must also have the sign the engine produces.
void ExpectNear(const Quaternionf& actual, const Quaternionf& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    EXPECT_NEAR(actual.w, expected.w, 1e-4f);
}
}

TEST_F(TransformBindingsTest, PositionCrossesInPlace)
{
    Transform* transform = Make("Mover");
    float x = 1.0f, y = -2.0f, z = 3.5f;
    CallOk("TransformCalls", "MoveTo", {Wrap(transform), &x, &y, &z});
    ExpectNear(transform->GetPosition(), Vector3f(1.0f, -2.0f, 3.5f));
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "Position", {Wrap(transform)})), Vector3f(1.0f, -2.0f, 3.5f));
}

// Mode 0 keeps the child's local position, and modes 1 and 2 keep its world position.
TEST_F(TransformBindingsTest, ParentingModes)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    struct Case
    {
        int mode;
        Vector3f world;
        Vector3f local;
    };
    // The parent sits at x = 10 and the child starts at x = 1. Keeping local gives world 10 + 1 =
    // 11; keeping world gives local 1 - 10 = -9.
    const Case cases[] = {
        {0, Vector3f(11.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {1, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-9.0f, 0.0f, 0.0f)},
        {2, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-9.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Each case gets a new child without a parent, so its local and world positions are equal
        // before the call and no earlier reparenting leaks in.
        Transform* child = Make("Child");
        child->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
        int mode = c.mode;
        CallOk("TransformCalls", "Reparent", {Wrap(child), Wrap(parent), &mode});
        EXPECT_EQ(child->GetParent(), parent);
        ExpectNear(child->GetPosition(), c.world);
        ExpectNear(child->GetLocalPosition(), c.local);
        // Compares pointers: the managed getter must hand back the very wrapper that Wrap gives,
        // not a second object for the same parent.
        EXPECT_EQ(CallOk("TransformCalls", "Parent", {Wrap(child)}), Wrap(parent));
    }
}

TEST_F(TransformBindingsTest, ParentPropertyOnARectTransformWarnsAndStillReparents)
{
    Transform* parent = Make("Canvas", "RectTransform");
    Transform* child = Make("Panel", "RectTransform");
    // Recording starts after both objects exist, so only messages from the reparenting are
    // counted.
    BindingsLogRecorder recorder;
    int property = 2;
    CallOk("TransformCalls", "Reparent", {Wrap(child), Wrap(parent), &property});
    EXPECT_EQ(child->GetParent(), parent);
    // Has to be an ASSERT, since the next lines index the first entry.
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].mode, 0x4200);
    EXPECT_EQ(recorder.entries[0].instanceID, child->GetInstanceID());
}

TEST_F(TransformBindingsTest, DestroyedOrNullParentMakesARoot)
{
    Transform* parent = Make("Old");
    Transform* child = Make("Kid");
    // The child starts under a live parent, so ending without one proves that the call detached it
    // and did not simply do nothing.
    child->SetParent(parent);
    Transform* gone = Make("Gone");
    // The wrapper has to be taken before the destruction, because the native pointer must not be
    // used afterwards.
    ScriptingObject* goneWrapper = Wrap(gone);
    DestroyObjectImmediately(&gone->GetGameObject(), false);
    int mode = 1;
    CallOk("TransformCalls", "Reparent", {Wrap(child), goneWrapper, &mode});
    EXPECT_EQ(child->GetParent(), nullptr);
}

TEST_F(TransformBindingsTest, ChildrenByIndexEnumerationAndPath)
{
    Transform* root = Make("Root");
    Transform* first = Make("First");
    Transform* last = Make("Last");
    first->SetParent(root);
    last->SetParent(root);
    int lastIndex = 1, outside = 2, negative = -1;
    // Indices count from zero in the order of attachment, so index 1 of two children is the last
    // one.
    EXPECT_EQ(CallOk("TransformCalls", "Child", {Wrap(root), &lastIndex}), Wrap(last));
    for (int* index : {&outside, &negative})
    {
        // Cleared on each pass, so the error from index 2 cannot satisfy the check for index -1.
        ScriptingException* exception = nullptr;
        Call("TransformCalls", "Child", {Wrap(root), index}, &exception);
        EXPECT_EQ(Describe(exception), "ZolvaEngine.ZolvaException: Transform child out of bounds");
    }
    EXPECT_EQ(Unbox<int>(CallOk("TransformCalls", "CountByEnumeration", {Wrap(root)})), 2);
    EXPECT_EQ(CallOk("TransformCalls", "Find", {Wrap(root), ScriptingStringNew("Last")}), Wrap(last));
    // A missing name is a null result and not an exception, which CallOk would not accept.
    EXPECT_EQ(CallOk("TransformCalls", "Find", {Wrap(root), ScriptingStringNew("Missing")}), nullptr);
}

TEST_F(TransformBindingsTest, LookAt)
{
    Transform* looker = Make("Looker");
    looker->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // 45 degrees about y: sin(22.5°) = 0.3827 and cos(22.5°) = 0.9239. Starting from a turned pose
    // shows whether the call resets the rotation to identity.
    const Quaternionf start(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    looker->SetRotation(start);

    // At its own position: unchanged and silent.
    {
        BindingsLogRecorder recorder;
        Vector3f target(1.0f, 2.0f, 3.0f), up(0.0f, 1.0f, 0.0f);
        const Quaternionf result = Unbox<Quaternionf>(CallOk("TransformCalls", "LookAt", {Wrap(looker), &target, &up}));
        EXPECT_NEAR(result.y, start.y, 1e-6f);
        EXPECT_NEAR(result.w, start.w, 1e-6f);
        EXPECT_TRUE(recorder.entries.empty());
    }
    // Straight along the up vector: the from-to rotation still turns it.
    Vector3f above(1.0f, 12.0f, 3.0f), up(0.0f, 1.0f, 0.0f);
    // The direction is (1,12,3) - (1,2,3) = (0,10,0), parallel to up, so the two vectors alone
    // give no sideways axis.
    CallOk("TransformCalls", "LookAt", {Wrap(looker), &above, &up});
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "Forward", {Wrap(looker)})), Vector3f(0.0f, 1.0f, 0.0f));
    // An ordinary target.
    Vector3f ahead(1.0f, 2.0f, -7.0f);
    // The direction is (0,0,-10), so forward becomes (0,0,-1). The looker still faces straight up
    // from the step before, so this also covers leaving that pose.
    CallOk("TransformCalls", "LookAt", {Wrap(looker), &ahead, &up});
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "Forward", {Wrap(looker)})), Vector3f(0.0f, 0.0f, -1.0f));
}

TEST_F(TransformBindingsTest, TranslateSpacesAndPointConversion)
{
    Transform* mover = Make("Turned");
    // 90 degrees about y, which carries the object's own z axis onto world +x.
    mover->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    Vector3f step(0.0f, 0.0f, 1.0f);
    int world = 0, self = 1, other = 7;
    // The three moves add up on one object. Space 0 steps along world z to (0,0,1), space 1 along
    // the object's own z to (1,0,1), and the unlisted value 7 acts like 1 and reaches (2,0,1).
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "TranslateAndReport", {Wrap(mover), &step, &world})), Vector3f(0.0f, 0.0f, 1.0f));
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "TranslateAndReport", {Wrap(mover), &step, &self})), Vector3f(1.0f, 0.0f, 1.0f));
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "TranslateAndReport", {Wrap(mover), &step, &other})), Vector3f(2.0f, 0.0f, 1.0f));

    Vector3f local(0.0f, 0.0f, 2.0f);
    // From (2,0,1), two units along the object's own z end at (4,0,1). The inverse call below must
    // lead back to the local point.
    const Vector3f world2 = Unbox<Vector3f>(CallOk("TransformCalls", "TransformPoint", {Wrap(mover), &local}));
    ExpectNear(world2, mover->TransformPoint(local));
    ExpectNear(Unbox<Vector3f>(CallOk("TransformCalls", "InverseTransformPoint", {Wrap(mover), const_cast<Vector3f*>(&world2)})), local);
}

TEST_F(TransformBindingsTest, RectTransformSettersIgnoreFloatNoise)
{
    auto* rect = static_cast<RectTransform*>(Make("Rect", "RectTransform"));
    rect->SetAnchorMin(Vector2f(0.5f, 0.5f));
    struct Case
    {
        Vector2f value;
        Vector2f stored;
    };
    // The cases run in order on one rect, each starting from the value stored before it. A change
    // of 0.00005 is dropped and one of 0.0001 is kept. In the last row only y differs, which is
    // enough for the new value to be stored.
    const Case cases[] = {
        {Vector2f(0.50005f, 0.50005f), Vector2f(0.5f, 0.5f)},
        {Vector2f(0.5001f, 0.5001f), Vector2f(0.5001f, 0.5001f)},
        {Vector2f(0.5001f, 0.7f), Vector2f(0.5001f, 0.7f)},
    };
    for (const Case& c : cases)
    {
        Vector2f value = c.value;
        const Vector2f stored = Unbox<Vector2f>(CallOk("TransformCalls", "SetAnchorMin", {Wrap(rect), &value}));
        EXPECT_FLOAT_EQ(stored.x, c.stored.x);
        EXPECT_FLOAT_EQ(stored.y, c.stored.y);
    }
    // The tolerance grows with the value: a change of 0.5 is dropped at a million, though far
    // smaller ones count near 0.5. Floats there are 0.0625 apart, so EXPECT_FLOAT_EQ, which allows
    // four steps, would still notice 0.5.
    rect->SetSizeDelta(Vector2f(1000000.0f, 0.0f));
    Vector2f larger(1000000.5f, 0.0f);
    EXPECT_FLOAT_EQ(Unbox<Vector2f>(CallOk("TransformCalls", "SetSizeDelta", {Wrap(rect), &larger})).x, 1000000.0f);
}

TEST_F(TransformBindingsTest, DestroyedOrNullReceiverRaisesNullReference)
{
    Transform* transform = Make("Doomed");
    ScriptingObject* wrapper = Wrap(transform);
    // The managed wrapper outlives its native object, and using it must raise an exception instead
    // of reaching freed memory.
    DestroyObjectImmediately(&transform->GetGameObject(), false);
    ScriptingException* exception = nullptr;
    Call("TransformCalls", "Position", {wrapper}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: ");
    // A null receiver is refused by the managed call itself, before the engine is reached.
    Call("TransformCalls", "Position", {nullptr}, &exception);
    // Checks only the start of the text, because the message after the type name comes from the
    // runtime.
    EXPECT_EQ(Describe(exception).rfind("System.NullReferenceException: ", 0), 0u);
}

TEST_F(TransformBindingsTest, EnumeratorReadsTheChildCountAtEveryStep)
{
    Transform* root = Make("Root");
    for (const char* name : {"A", "B", "C"})
        Make(name)->SetParent(root);
    // Managed bools are one byte wide, hence uint8_t. The walk that keeps the children has to come
    // first, since the other one changes the hierarchy.
    uint8_t keep = 0, detach = 1;
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "WalkChildren", {Wrap(root), &keep})), "A;B;C;");
    // Detaching the visited child moves the next one onto the visited index, so the walk skips it.
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "WalkChildren", {Wrap(root), &detach})), "A;C;");
    // A is visited at index 0 and detached, leaving B and C. Index 1 is now C, which is detached
    // too, so only B remains.
    EXPECT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "CurrentBeforeMoveNext", {Wrap(root)})), "ZolvaException");
}

TEST_F(TransformBindingsTest, RotateTakesOnlyOneAsTheOwnAxes)
{
    // Turned 90 degrees about y, then 90 degrees about x: about its own x axis the turn comes after
    // the existing rotation, about the world's before it.
    const Quaternionf turned(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // This is turned multiplied by the x turn. Swapping the factors flips the sign of z alone, so
    // z is what tells the two orders apart.
    const Quaternionf ownAxes(0.5f, 0.5f, -0.5f, 0.5f);
    const Quaternionf worldAxes(0.5f, 0.5f, 0.5f, 0.5f);
    struct Case
    {
        int space;
        Quaternionf expected;
    };
    // Here 7 and -1 fall back to the world's axes, unlike translation, where 7 moves along the
    // object's own.
    const Case cases[] = {{1, ownAxes}, {0, worldAxes}, {7, worldAxes}, {-1, worldAxes}};
    Vector3f angles(90.0f, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.space);
        Transform* turner = Make("Turner");
        turner->SetRotation(turned);
        int space = c.space;
        ExpectNear(Unbox<Quaternionf>(CallOk("ApiBodyCalls", "Rotate", {Wrap(turner), &angles, &space})), c.expected);
    }
    Transform* byDefault = Make("ByDefault");
    byDefault->SetRotation(turned);
    ExpectNear(Unbox<Quaternionf>(CallOk("ApiBodyCalls", "RotateByDefault", {Wrap(byDefault), &angles})), ownAxes);
    // The rotation is set back because the call above changed it. The position is still the
    // origin, so one step along the object's own z ends at (1,0,0).
    byDefault->SetRotation(turned);
    Vector3f step(0.0f, 0.0f, 1.0f);
    ExpectNear(Unbox<Vector3f>(CallOk("ApiBodyCalls", "TranslateByDefault", {Wrap(byDefault), &step})), Vector3f(1.0f, 0.0f, 0.0f));
}

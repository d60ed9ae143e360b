/*
 * Checks how BuildScriptCollision turns a native collision record into the managed Collision
 * object that one of the two sides receives. A test fills a record with plain components, builds
 * the managed object and copies its fields out of managed memory into CollisionView and
 * ContactView. The flipped flag picks the side, so the main test builds both views from one record
 * and compares them with each other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptCollision.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// Copied byte for byte from an element of the managed contacts array, and its size serves as the
// array stride. Member order and sizes must therefore match the managed contact struct.
struct ContactView
{
    Vector3f point;
    Vector3f normal;
    int32_t thisCollider;
    int32_t otherCollider;
};

// The managed Collision's fields, read back through their names.
struct CollisionView
{
    Vector3f relativeVelocity;
    ScriptingObject* rigidbody;
    ScriptingObject* collider;
    ScriptingArray* contacts;
};

// Looks the field up by name in the object's class and copies sizeof(T) bytes from its offset,
// counted from the start of the object. T must have the field's exact size. An unknown name fails
// the test and gives a zeroed value instead of reading memory.
template<class T>
T Field(ScriptingObject* object, const char* name)
{
    ScriptingClass* klass = ScriptingObjectGetClass(object);
    ScriptingField* field = ScriptingClassGetField(klass, name);
    EXPECT_NE(field, nullptr) << name;
    T value{};
    if (field != nullptr)
        memcpy(&value, reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), sizeof(T));
    return value;
}

CollisionView View(ScriptingObject* collision)
{
    return {Field<Vector3f>(collision, "m_RelativeVelocity"), Field<ScriptingObject*>(collision, "m_Rigidbody"),
            Field<ScriptingObject*>(collision, "m_Collider"), Field<ScriptingArray*>(collision, "m_Contacts")};
}

// The index is not checked here, so callers assert the array's length first.
ContactView Contact(ScriptingArray* contacts, int index)
{
    ContactView view;
    memcpy(&view, ScriptingArrayElementAddress(contacts, index, sizeof(ContactView)), sizeof(view));
    return view;
}

// Exact comparison is enough because the values are only copied or negated. Negating (0, 1, 0)
// gives negative zeros, which still compare equal to zero.
bool Equal(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

class ScriptCollisionTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Made)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    // A component standing in for a body or a collider: the builder only wraps it and reads its ID.
    Component* MakeComponent(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // The game object's ID is recorded, not the component's, because TearDown destroys the
        // whole object and its component goes with it.
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject->QueryComponentByType(kTransformClassID);
    }

    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptCollisionTest, EachSideSeesTheOtherWithOppositeVelocityAndNormals)
{
    Component* bodyA = MakeComponent("BodyA");
    Component* colliderA = MakeComponent("ColliderA");
    Component* colliderB = MakeComponent("ColliderB");
    const CollisionContactRecord contacts[] = {{colliderA, colliderB, Vector3f(1, 2, 3), Vector3f(0, 1, 0)},
                                               {colliderA, nullptr, Vector3f(4, 5, 6), Vector3f(1, 0, 0)}};
    // The leading 0 is the flipped flag, for side A. Body B is null, and so is the second
    // contact's other collider, to cover missing partners on both levels.
    CollisionRecord record{0, bodyA, nullptr, colliderA, colliderB, Vector3f(1, -2, 3), contacts, 2};

    // To side A: side B's (missing) body and its collider, the velocity negated, normals as stored.
    ScriptingObject* toA = BuildScriptCollision(record);
    ASSERT_NE(toA, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(toA), GetCommonScriptingClassesPtr()->collision);
    const CollisionView a = View(toA);
    EXPECT_TRUE(Equal(a.relativeVelocity, Vector3f(-1, 2, -3)));
    EXPECT_EQ(a.rigidbody, nullptr);
    EXPECT_EQ(a.collider, GetOrCreateScriptingWrapper(colliderB));
    ASSERT_EQ(ScriptingArrayLength(a.contacts), 2);
    EXPECT_TRUE(Equal(Contact(a.contacts, 0).normal, Vector3f(0, 1, 0)));
    EXPECT_EQ(Contact(a.contacts, 0).thisCollider, colliderA->GetInstanceID());
    EXPECT_EQ(Contact(a.contacts, 0).otherCollider, colliderB->GetInstanceID());
    // A missing collider is reported as ID 0.
    EXPECT_EQ(Contact(a.contacts, 1).otherCollider, 0);

    // To side B: the same points, everything else the other way round.
    record.flipped = 1;
    const CollisionView b = View(BuildScriptCollision(record));
    EXPECT_TRUE(Equal(b.relativeVelocity, Vector3f(1, -2, 3)));
    EXPECT_EQ(b.rigidbody, GetOrCreateScriptingWrapper(bodyA));
    EXPECT_EQ(b.collider, GetOrCreateScriptingWrapper(colliderA));
    ASSERT_EQ(ScriptingArrayLength(b.contacts), 2);
    // Side A's view, checked above, is the reference here. For contact 0 the normal (0, 1, 0)
    // becomes (0, -1, 0), and collider B becomes this collider with A as the other; for contact 1
    // this collider becomes 0.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Equal(Contact(b.contacts, i).point, Contact(a.contacts, i).point));
        EXPECT_TRUE(Equal(Contact(b.contacts, i).normal, -Contact(a.contacts, i).normal));
        EXPECT_EQ(Contact(b.contacts, i).thisCollider, Contact(a.contacts, i).otherCollider);
        EXPECT_EQ(Contact(b.contacts, i).otherCollider, Contact(a.contacts, i).thisCollider);
    }
}

TEST_F(ScriptCollisionTest, NoContactsGiveAnEmptyArray)
{
    CollisionRecord record{1, nullptr, nullptr, nullptr, nullptr, Vector3f(0, 0, 0), nullptr, 0};
    const CollisionView view = View(BuildScriptCollision(record));
    // Scripts get an array of length 0, not null, so they can loop over it without a check.
    ASSERT_NE(view.contacts, nullptr);
    EXPECT_EQ(ScriptingArrayLength(view.contacts), 0);
    EXPECT_EQ(view.rigidbody, nullptr);
    EXPECT_EQ(view.collider, nullptr);
}
} // namespace

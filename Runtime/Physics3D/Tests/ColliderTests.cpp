/*
 * Checks collider components by reading back what they create in the physics kit: the shape, the
 * actor that carries it, and its flags, filter words, material and geometry. A typical test builds
 * a small scene through the fixture, changes a collider, transform or body, and then compares both
 * the component's answer and the kit's own state. Expected values are written out as literals or
 * small case tables, so a change to a default size, a clamp or a bit layout shows up here. Tests
 * that create meshes, materials or bare kit actors themselves also release them at the end.
 */
#include <cmath>
#include <limits>

#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
using ColliderTest = Physics3DSceneTest;

// The pose is relative to the actor that holds the shape, so it shows the offset from a body, not
// a world position. The collider must have a shape, because the pointer is used unchecked; a
// disabled collider has none.
Vector3f LocalPosition(const Collider& collider)
{
    return FromKit(collider.GetShape()->getLocalPose().p);
}

// World position of the carrying actor. For a collider without a body this is where its static
// actor was placed.
Vector3f ActorPosition(const Collider& collider)
{
    return FromKit(collider.GetShape()->getActor().getGlobalPose().p);
}

struct OldBox
{
    Vector3f extents{0.5f, 1.0f, 2.0f};
    Vector3f center{0.0f, 0.0f, 0.0f};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
        transfer.Transfer(center, "m_Center");
    }
};
} // namespace

TEST_F(ColliderTest, ShapesGoOnTheirOwnBodyABodyUpTheHierarchyOrAStaticActor)
{
    GameObject* parent = MakeObject("Parent", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody* body = AddBody(*parent);
    BoxCollider* own = AddBox(*parent);
    // The position given is a world position: with the parent at (0, 1, 0), the child at (2, 1, 0)
    // ends up with the offset (2, 0, 0) that is checked below.
    GameObject* child = MakeObject("Child", Vector3f(2.0f, 1.0f, 0.0f), parent->GetTransform());
    BoxCollider* nested = AddBox(*child);
    GameObject* loose = MakeObject("Loose", Vector3f(0.0f, 5.0f, 0.0f));
    BoxCollider* alone = AddBox(*loose);

    EXPECT_EQ(body, own->GetRigidbody());
    EXPECT_EQ(body, nested->GetRigidbody());
    ExpectNear(Vector3f(2.0f, 0.0f, 0.0f), LocalPosition(*nested));
    EXPECT_EQ(nullptr, alone->GetRigidbody());
    EXPECT_FALSE(alone->GetShape()->getActor().isDynamic());
    ExpectNear(Vector3f(0.0f, 5.0f, 0.0f), ActorPosition(*alone));

    // A body on the child takes the child's collider; releasing it with re-attach hands the
    // collider back to the parent's body.
    Rigidbody* inner = AddBody(*child);
    EXPECT_EQ(inner, nested->GetRigidbody());
    inner->ReleaseActor(true);
    EXPECT_EQ(body, nested->GetRigidbody());
    // Without any body the collider becomes static where it is.
    DestroyObjectImmediately(inner, false);
    // The inner body is already gone, so removing this one leaves no body in the hierarchy for the
    // collider to fall back on.
    DestroyObjectImmediately(body, false);
    // An assert rather than an expect, because the position check below dereferences the shape.
    ASSERT_NE(nullptr, nested->GetShape());
    EXPECT_EQ(nullptr, nested->GetRigidbody());
    ExpectNear(Vector3f(2.0f, 1.0f, 0.0f), ActorPosition(*nested));
}

TEST_F(ColliderTest, ReparentingMovesTheShapeOntoTheNewBody)
{
    GameObject* holder = MakeObject("Holder", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*holder);
    GameObject* loose = MakeObject("Loose", Vector3f(0.0f, 3.0f, 0.0f));
    BoxCollider* box = AddBox(*loose);
    GameObject* ground = MakeObject("Ground", Vector3f(5.0f, 0.0f, 0.0f));
    // A new shape has rest offset 0: the marker tells whether the shape was made again.
    box->GetShape()->setRestOffset(0.5f);
    // Neither the old place nor the new parent has a body, so the shape has no reason to move to
    // another one and the marker must survive.
    loose->GetTransform()->SetParent(ground->GetTransform(), kWorldPositionStays);
    EXPECT_EQ(0.5f, box->GetShape()->getRestOffset()) << "among static objects the shape stays";
    loose->GetTransform()->SetParent(holder->GetTransform(), kWorldPositionStays);
    EXPECT_EQ(body, box->GetRigidbody());
    // The holder sits at the origin and the world position was kept, so the offset from the body
    // equals the old world position (0, 3, 0).
    ExpectNear(Vector3f(0.0f, 3.0f, 0.0f), LocalPosition(*box));
}

TEST_F(ColliderTest, ShapeFlagsFollowTheTriggerAndTheActor)
{
    // Each row starts from the flags 1 | 2 | 8. A trigger trades bit 1 for bit 4, whatever the
    // actor is. A triangle mesh loses bit 1 on a dynamic actor that is not kinematic, leaving 2 |
    // 8, but keeps it on a kinematic or static one.
    const struct
    {
        bool trigger, dynamic, kinematic;
        PhysicsKit::GeometryType type;
        uint32_t flags;
    } cases[] = {
        {true, false, false, PhysicsKit::kGeometryBox, 2 | 4 | 8},
        {true, true, false, PhysicsKit::kGeometryBox, 2 | 4 | 8},
        {false, false, false, PhysicsKit::kGeometryBox, 1 | 2 | 8},
        {false, true, false, PhysicsKit::kGeometryBox, 1 | 2 | 8},
        {false, true, false, PhysicsKit::kGeometryTriangleMesh, 2 | 8},
        {false, true, true, PhysicsKit::kGeometryTriangleMesh, 1 | 2 | 8},
        {false, false, false, PhysicsKit::kGeometryTriangleMesh, 1 | 2 | 8},
    };
    GameObject* gameObject = MakeObject("Flags", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = AddBox(*gameObject);
    // These actors serve only as arguments to the flag computation; the box's shape is never
    // attached to them. They belong to the test, which releases them after the loop.
    PhysicsKit::RigidStatic* still = GetPxPhysics()->createRigidStatic(PhysicsKit::Transform());
    PhysicsKit::RigidDynamic* moving = GetPxPhysics()->createRigidDynamic(PhysicsKit::Transform());
    for (const auto& entry : cases)
    {
        box->SetIsTrigger(entry.trigger);
        moving->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, entry.kinematic);
        const PhysicsKit::RigidActor& actor = entry.dynamic ? static_cast<PhysicsKit::RigidActor&>(*moving) : *still;
        EXPECT_EQ(entry.flags, box->ComputeShapeFlags(1 | 2 | 8, actor, entry.type))
            << entry.trigger << entry.dynamic << entry.kinematic << entry.type;
    }
    still->release();
    moving->release();
    // The loop checks only the computed value. This checks that setting the trigger also reaches
    // the live shape, and the last row left the trigger off, so it is a real change.
    box->SetIsTrigger(true);
    EXPECT_EQ(2u | 4u | 8u, box->GetShape()->getFlags());
}

TEST_F(ColliderTest, ReportBitsFollowTheGameObjectsMessages)
{
    // Masks 0x1 and 0x2 differ only in bit 0x800 of the result, and together they give the union,
    // 0x21C00. A mask such as 0x200 adds nothing, although it isn't zero.
    const struct
    {
        uint32_t mask, bits;
    } cases[] = {{0x1, 0x21C00}, {0x2, 0x21400}, {0x3, 0x21C00}, {0x200, 0}, {0, 0}};
    for (const auto& entry : cases)
    {
        EXPECT_EQ(entry.bits, Collider::ContactReportBits(entry.mask)) << entry.mask;
        GameObject* gameObject = MakeObject("Reports", Vector3f(0.0f, 0.0f, 0.0f));
        gameObject->SetLayer(5);
        BoxCollider* box = AddBox(*gameObject);
        Add<MessageMask>(*gameObject, kMessageMaskClassID)->mask = entry.mask;
        // The mask is written straight into the component's field, so the object has to be told
        // before its messages, and with them the filter data, are looked at again.
        gameObject->SetSupportedMessagesDirty();
        const PhysicsKit::FilterData data = box->GetShape()->getSimulationFilterData();
        // The layer shares word 0 with the report bits: for mask 0x1 and layer 5 the word is
        // 0x21C05.
        EXPECT_EQ(entry.bits | 5u, data.word0) << entry.mask;
        EXPECT_EQ(1u, data.word2);
        // The collider's address is split over two 32-bit words, low half in word 1 and high half
        // in word 3. Widening word 3 before the shift keeps the upper bits from being lost.
        const uint64_t address = uint64_t(data.word1) | uint64_t(data.word3) << 32;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(box), address);
        EXPECT_EQ(0u, box->GetShape()->getQueryFilterData().word2);
        DestroyObjectImmediately(gameObject, false);
    }
}

TEST_F(ColliderTest, ALayerChangeRewritesOnlyTheLowByteOfWordZero)
{
    GameObject* gameObject = MakeObject("Layer", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*gameObject)->SetCollisionDetectionMode(1);
    BoxCollider* box = AddBox(*gameObject);
    Add<MessageMask>(*gameObject, kMessageMaskClassID)->mask = 0x1;
    gameObject->SetSupportedMessagesDirty();
    const PhysicsKit::FilterData before = box->GetShape()->getSimulationFilterData();
    gameObject->SetLayer(9);
    box->UpdateLayer();
    const PhysicsKit::FilterData after = box->GetShape()->getSimulationFilterData();
    // Only the low byte may change. With the report bits 0x21C00 of mask 0x1, layer 9 gives
    // 0x21C09.
    EXPECT_EQ((before.word0 & ~0xFFu) | 9u, after.word0);
    EXPECT_EQ(before.word1, after.word1);
    EXPECT_EQ(before.word2, after.word2);
    // With a body in collision detection mode 1 this word is 6, while the collider without a body
    // in the report test has 1. A layer change must not reset it.
    EXPECT_EQ(6u, after.word2);
    // The query filter data carries the same word 0, so both copies have to be rewritten together.
    EXPECT_EQ(after.word0, box->GetShape()->getQueryFilterData().word0);
}

TEST_F(ColliderTest, ANonFiniteRelativePoseIsReported)
{
    GameObject* parent = MakeObject("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*parent);
    GameObject* child = MakeObject("Child", Vector3f(0.0f, 0.0f, 0.0f), parent->GetTransform());
    BoxCollider* box = AddBox(*child);
    LogRecorder log;
    Matrix4x4f matrix;
    child->GetTransform()->SetLocalPosition(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    EXPECT_FALSE(box->GetShapeMatrix(*parent->GetTransform(), matrix));
    // A lower bound, so the test doesn't depend on how many times the pose is computed along the
    // way.
    EXPECT_LE(1, log.Count("Infinity or nan floating point numbers appear when calculating matrices for collider."));
    // A finite position makes the call succeed again, which shows that the failure leaves no
    // lasting state behind.
    child->GetTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(box->GetShapeMatrix(*parent->GetTransform(), matrix));
}

TEST_F(ColliderTest, AMaterialOnAClassWithoutMaterialsIsReportedAndStillApplied)
{
    GameObject* gameObject = MakeObject("Plain", Vector3f(0.0f, 0.0f, 0.0f));
    auto* collider = Add<MaterialFreeCollider>(*gameObject, kMaterialFreeColliderClassID);
    auto* material = ProduceObject<PhysicMaterial>(kPhysicMaterialClassID);
    material->AwakeAfterLoad(kDefaultAwakeFromLoad);
    LogRecorder log;
    collider->SetMaterial(PPtr<PhysicMaterial>(material));
    EXPECT_EQ(1, log.Count("Setting the Material property is not supported for Colliders of type MaterialFreeCollider."));
    // The message is only a report: the reference is stored and the shape gets the material all
    // the same.
    EXPECT_EQ(material->GetInstanceID(), collider->GetMaterialReference());
    EXPECT_EQ(material->GetKitMaterial(), &collider->GetShape()->getMaterial());
    // An empty reference puts the default material on the shape. It also takes the test's material
    // out of use before that is destroyed.
    collider->SetMaterial(PPtr<PhysicMaterial>());
    EXPECT_EQ(GetDefaultPxMaterial(), &collider->GetShape()->getMaterial());
    DestroySingleObject(material);
}

TEST_F(ColliderTest, BoundsWithoutAShapeAreAPointAtTheTransform)
{
    GameObject* gameObject = MakeObject("Bounds", Vector3f(1.0f, 2.0f, 3.0f));
    BoxCollider* box = AddBox(*gameObject);
    box->SetSize(Vector3f(2.0f, 4.0f, 6.0f));
    AABB bounds = box->GetBounds();
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), bounds.m_Center);
    // The extent is half the size: (2, 4, 6) gives (1, 2, 3).
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), bounds.m_Extent);
    // Disabling removes the shape, so the bounds shrink to zero extent but stay at the transform's
    // position instead of jumping to the origin.
    box->SetEnabled(false);
    bounds = box->GetBounds();
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), bounds.m_Center);
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), bounds.m_Extent);
}

TEST_F(ColliderTest, TheOwnRaycastMissesFromInsideAndCastsInfinitelyFar)
{
    GameObject* gameObject = MakeObject("Ball", Vector3f(0.0f, 0.0f, 0.0f));
    auto* sphere = Add<SphereCollider>(*gameObject, kSphereColliderClassID);
    RaycastHit hit{};
    // The ray starts at the sphere's centre, and a start inside the shape counts as a miss.
    EXPECT_FALSE(sphere->Raycast(Ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), 10.0f, hit));
    const float infinity = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(sphere->Raycast(Ray(Vector3f(-100.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), infinity, hit));
    // The radius is 0.5, so a ray from x = -100 meets the surface at x = -0.5, after 99.5 units.
    EXPECT_NEAR(99.5f, hit.distance, 1e-3f);
    ExpectNear(Vector3f(-0.5f, 0.0f, 0.0f), hit.point, 1e-3f);
    ExpectNear(Vector3f(-1.0f, 0.0f, 0.0f), hit.normal, 1e-3f);
    EXPECT_EQ(sphere, hit.collider);
    // A sphere has no faces to name, so the index comes back with all bits set.
    EXPECT_EQ(0xFFFFFFFFu, hit.faceID);
    // The same ray limited to 99 units stops half a unit short of the surface.
    EXPECT_FALSE(sphere->Raycast(Ray(Vector3f(-100.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), 99.0f, hit));
}

TEST_F(ColliderTest, SettingTheSameEnabledStateChangesNothing)
{
    GameObject* gameObject = MakeObject("Enabled", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = AddBox(*gameObject);
    const PhysicsKit::Shape* shape = box->GetShape();
    box->SetEnabled(true);
    // The same pointer means that the redundant call didn't rebuild the shape.
    EXPECT_EQ(shape, box->GetShape());
    box->SetEnabled(false);
    EXPECT_EQ(nullptr, box->GetShape());
    box->SetEnabled(true);
    // Only existence is checked here, since a new shape could well be given the address of the old
    // one.
    EXPECT_NE(nullptr, box->GetShape());
}

TEST_F(ColliderTest, PrimitiveGeometryFollowsTheScale)
{
    GameObject* gameObject = MakeObject("Scaled", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = AddBox(*gameObject);
    box->SetSize(Vector3f(2.0f, 4.0f, 6.0f));
    // Half extents are half the size times the absolute scale: size (2, 4, 6) and scale (1, -1,
    // 0.5) give (1, 2, 1.5). A zero scale is held at a tiny positive value instead of producing an
    // empty box.
    const struct
    {
        Vector3f scale, halfExtents;
    } boxes[] = {
        {Vector3f(1.0f, -1.0f, 0.5f), Vector3f(1.0f, 2.0f, 1.5f)},
        {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.1920929e-7f, 1.1920929e-7f, 1.1920929e-7f)},
    };
    for (const auto& entry : boxes)
    {
        gameObject->GetTransform()->SetLocalScale(entry.scale);
        // The tolerance has to be well below the clamp of about 1.2e-7; a looser one would accept
        // zero as well.
        ExpectNear(entry.halfExtents, box->GetScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f)), 1e-9f);
        ExpectNear(entry.halfExtents, FromKit(box->GetShape()->getGeometry().halfExtents), 1e-9f);
    }
    // Each collider is removed before the next kind is added, so the scale changes below act on
    // one collider at a time.
    DestroyObjectImmediately(box, false);

    auto* sphere = Add<SphereCollider>(*gameObject, kSphereColliderClassID);
    // The radius 0.5 is multiplied by the largest absolute scale component: (1, 3, 2) gives 0.5 *
    // 3 = 1.5, and (-1, -2, -1) gives 1.0. A zero scale stops at 1e-5.
    const struct
    {
        Vector3f scale;
        float radius;
    } spheres[] = {{Vector3f(1.0f, 3.0f, 2.0f), 1.5f}, {Vector3f(-1.0f, -2.0f, -1.0f), 1.0f}, {Vector3f(0.0f, 0.0f, 0.0f), 1e-5f}};
    for (const auto& entry : spheres)
    {
        gameObject->GetTransform()->SetLocalScale(entry.scale);
        EXPECT_FLOAT_EQ(entry.radius, sphere->GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f)));
        EXPECT_FLOAT_EQ(entry.radius, sphere->GetShape()->getGeometry().radius);
    }
    DestroyObjectImmediately(sphere, false);

    auto* capsule = Add<CapsuleCollider>(*gameObject, kCapsuleColliderClassID);
    // The capsule has radius 0.5 and height 1 along y. The larger absolute scale of x and z acts
    // on the radius, that of y on the height, and the length is the height minus both caps. Scale
    // (1, 4, 1) gives 4 - 2 * 0.5 = 3. Scale (2, 1, 1) gives 1 - 2 * 1 = -1, which is clamped to
    // 1e-5.
    const struct
    {
        Vector3f scale;
        float radius, length;
    } capsules[] = {
        {Vector3f(2.0f, 1.0f, 1.0f), 1.0f, 1e-5f},
        {Vector3f(1.0f, 4.0f, 1.0f), 0.5f, 3.0f},
        {Vector3f(-1.0f, -4.0f, 0.5f), 0.5f, 3.0f},
    };
    for (const auto& entry : capsules)
    {
        gameObject->GetTransform()->SetLocalScale(entry.scale);
        const Vector2f geometry = capsule->GetScaledGeometry(Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_FLOAT_EQ(entry.radius, geometry.x);
        EXPECT_FLOAT_EQ(entry.length, geometry.y);
        // The kit stores half of the straight part, without the caps.
        EXPECT_FLOAT_EQ(entry.length * 0.5f, capsule->GetShape()->getGeometry().halfHeight);
    }
}

TEST_F(ColliderTest, TheCapsuleTurnsTheKitAxisOntoItsDirection)
{
    // The kit's capsule lies along x, so direction 0 needs no turn. Direction 1 turns it by -90
    // degrees about z, taking x to -y, and direction 2 by 90 degrees about y, taking x to -z.
    const struct
    {
        int direction;
        Quaternionf rotation;
        Vector3f axis;
    } cases[] = {
        {0, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {1, Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f), Vector3f(0.0f, -1.0f, 0.0f)},
        {2, Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f), Vector3f(0.0f, 0.0f, -1.0f)},
    };
    GameObject* gameObject = MakeObject("Capsule", Vector3f(0.0f, 0.0f, 0.0f));
    auto* capsule = Add<CapsuleCollider>(*gameObject, kCapsuleColliderClassID);
    for (const auto& entry : cases)
    {
        capsule->SetDirection(entry.direction);
        capsule->AwakeAfterLoad(kDefaultAwakeFromLoad);
        const Quaternionf rotation = FromKit(capsule->GetShape()->getActor().getGlobalPose().q);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(1.0f, std::fabs(Dot(entry.rotation, rotation)), 1e-5f) << entry.direction;
        // The kit's x axis, turned, lies along the capsule's axis.
        const Vector3f turned = RotateVectorByQuat(rotation, Vector3f(1.0f, 0.0f, 0.0f));
        // The sign is ignored here too, because a capsule looks the same from both ends.
        EXPECT_NEAR(1.0f, std::fabs(Dot(turned, entry.axis)), 1e-5f) << entry.direction;
    }
}

TEST(BoxColliderData, VersionOneExtentsLoadAsTheSize)
{
    auto* box = ProduceObject<BoxCollider>(kBoxColliderClassID);
    OldBox stored;
    CheckedReadFrom(stored, *box);
    // The old half sizes are doubled on loading: (0.5, 1, 2) becomes (1, 2, 4).
    ExpectNear(Vector3f(1.0f, 2.0f, 4.0f), box->GetSize());
    DestroySingleObject(box);
}

TEST_F(ColliderTest, ResetWithoutARendererGivesTheDefaults)
{
    GameObject* gameObject = MakeObject("Reset", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = AddBox(*gameObject);
    // These values differ from the defaults, so the checks below can pass only if the reset really
    // writes them.
    box->SetSize(Vector3f(3.0f, 3.0f, 3.0f));
    box->SetCenter(Vector3f(1.0f, 1.0f, 1.0f));
    auto* capsule = Add<CapsuleCollider>(*gameObject, kCapsuleColliderClassID);
    capsule->SetRadius(2.0f);
    capsule->SetDirection(0);
    box->Reset();
    capsule->Reset();
    ExpectNear(Vector3f(1.0f, 1.0f, 1.0f), box->GetSize());
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), box->GetCenter());
    EXPECT_EQ(0.5f, capsule->GetRadius());
    EXPECT_EQ(1.0f, capsule->GetHeight());
    EXPECT_EQ(1, capsule->GetDirection());
}

TEST_F(ColliderTest, ResetFitsTheColliderToTheRenderersBounds)
{
    // A mesh spanning (0, -1, -2) to (2, 3, 2): centre (1, 1, 0), extents (1, 2, 2).
    Mesh* mesh = MakeSpanMesh(Vector3f(0.0f, -1.0f, -2.0f), Vector3f(2.0f, 3.0f, 2.0f));
    GameObject* gameObject = MakeObject("Drawn", Vector3f(5.0f, 0.0f, 0.0f));
    Add<MeshRenderer>(*gameObject, kMeshRendererClassID)->SetSharedMesh(PPtr<Mesh>(mesh));
    BoxCollider* box = AddBox(*gameObject);
    box->Reset();
    // The size is twice the mesh extents. The object stands at x = 5, yet the centre stays (1, 1,
    // 0), so the fit is made in the object's own space.
    ExpectNear(Vector3f(2.0f, 4.0f, 4.0f), box->GetSize());
    ExpectNear(Vector3f(1.0f, 1.0f, 0.0f), box->GetCenter());
    auto* sphere = Add<SphereCollider>(*gameObject, kSphereColliderClassID);
    sphere->Reset();
    // The radius is the largest extent, 2, and not the distance to a corner, which would be 3. The
    // corners of the bounds therefore stick out of the sphere.
    EXPECT_FLOAT_EQ(2.0f, sphere->GetRadius());
    auto* capsule = Add<CapsuleCollider>(*gameObject, kCapsuleColliderClassID);
    capsule->Reset();
    // The radius is the larger of the x and z extents, max(1, 2) = 2, and the height is the full y
    // size, 2 * 2 = 4. Here the two caps alone fill the height.
    EXPECT_FLOAT_EQ(2.0f, capsule->GetRadius());
    EXPECT_FLOAT_EQ(4.0f, capsule->GetHeight());
    ExpectNear(Vector3f(1.0f, 1.0f, 0.0f), capsule->GetCenter());
    // The renderer refers to the mesh, so the object goes first.
    DestroyObjectImmediately(gameObject, false);
    DestroySingleObject(mesh);
}

TEST_F(ColliderTest, ACentreChangeOnTheBodysOwnObjectMovesTheShapeAndTheMass)
{
    GameObject* gameObject = MakeObject("Centre", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*gameObject);
    BoxCollider* box = AddBox(*gameObject);
    box->SetCenter(Vector3f(0.0f, 2.0f, 0.0f));
    ExpectNear(Vector3f(0.0f, 2.0f, 0.0f), LocalPosition(*box));
    // The centre of mass follows the shape without a separate call, as the box is the body's only
    // collider.
    ExpectNear(Vector3f(0.0f, 2.0f, 0.0f), body->GetCenterOfMass());
}

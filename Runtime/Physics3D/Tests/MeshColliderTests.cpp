/*
 * Builds small meshes in memory, puts them on mesh colliders in a live physics scene, and reads
 * back the kit shape and the log to see what the collider did. The fixture makes the meshes and
 * remembers them by instance ID, while the scene fixture beneath it supplies objects, bodies and
 * stepping. The tests follow a collider through changes of trigger, body, scale, activity and
 * mesh. Several of them depend on order, because a refusal is logged at once whereas a dropped
 * shape is reported at the next simulation step.
 */
#include <limits>

#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
constexpr uint32_t kMeshPositionChannel = 1u << kShaderChannelVertex;

class MeshColliderTest : public Physics3DSceneTest
{
protected:
    // The scene is torn down before the meshes, so colliders that go with it do not see their mesh
    // destroyed first.
    void TearDown() override
    {
        Physics3DSceneTest::TearDown();
        for (InstanceID id : m_Meshes)
        {
            // A test may have destroyed its mesh already, so the ID is looked up again and a null
            // result is skipped.
            if (Object* mesh = Object::IDToPointer(id, 0))
                DestroySingleObject(mesh);
        }
    }

    // A mesh of positions and sub-meshes of indices in the given topologies.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::pair<std::vector<uint16_t>, int>>& subMeshes)
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        mesh->SetName("Shape");
        // Vertex storage must exist before the loop below writes positions into the channel.
        mesh->ResizeVertices(uint32_t(positions.size()), kMeshPositionChannel);
        for (size_t i = 0; i < positions.size(); ++i)
            mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(uint32_t(i)) = positions[i];
        // Marks the positions as changed after writing them. The same call on a finished mesh is
        // what makes its cached collision meshes stale in a later test.
        mesh->SetChannelsDirty(kMeshPositionChannel, false);
        // The sub-meshes must exist before indices can be set on them by number.
        mesh->SetSubMeshCount(uint32_t(subMeshes.size()), false);
        for (size_t i = 0; i < subMeshes.size(); ++i)
            mesh->SetIndices16(subMeshes[i].first.data(), uint32_t(subMeshes[i].first.size()), uint32_t(i), subMeshes[i].second);
        return mesh;
    }

    // A unit cube about the origin, its faces outwards.
    Mesh* MakeCube()
    {
        std::vector<Vector3f> corners;
        // The bits of i choose the sides: bit 0 is x, bit 1 is y and bit 2 is z. Corner 5, binary
        // 101, is (0.5, -0.5, 0.5). The face loop below relies on this numbering to build indices
        // by shifting.
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
        std::vector<uint16_t> indices;
        for (int axis = 0; axis < 3; ++axis)
        {
            for (int side = 0; side < 2; ++side)
            {
                // The face's corners in order around it.
                const int a = (axis + 1) % 3, b = (axis + 2) % 3;
                // For axis 0 and side 1 the other axes are 1 and 2, which gives corners 1, 3, 7,
                // 5. Side 0 gives 0, 2, 6, 4, and the swap turns that into 0, 4, 6, 2.
                uint16_t quad[4];
                const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int k = 0; k < 4; ++k)
                    quad[k] = uint16_t((side << axis) | (steps[k][0] << a) | (steps[k][1] << b));
                // (a, b, axis) is right-handed: the quad turns about +axis, so the low face reverses.
                if (side == 0)
                    std::swap(quad[1], quad[3]);
                // Splits the quad along the diagonal from its first to its third corner, keeping
                // the winding. Six faces give 12 triangles and 36 indices.
                indices.insert(indices.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
            }
        }
        return MakeMesh(corners, {{indices, kPrimitiveTriangles}});
    }

    // The convex flag is set before the mesh, so the first shape built from the mesh already has
    // the wanted kind.
    MeshCollider* AddMeshCollider(GameObject& gameObject, Mesh* mesh, bool convex)
    {
        auto* collider = Add<MeshCollider>(gameObject, kMeshColliderClassID);
        collider->SetConvex(convex);
        collider->SetMesh(mesh);
        return collider;
    }

    // Holds IDs rather than pointers, because a pointer would dangle once a test destroys its
    // mesh.
    std::vector<InstanceID> m_Meshes;
};

// Covers two ways of saying no. A setter that would make a concave trigger logs at once and leaves
// the old value, while a body turning dynamic takes the shape away and leaves a report for the
// next step.
TEST_F(MeshColliderTest, ConcaveCollidersTheKitCannotSimulateReportOnceAtTheNextStep)
{
    Mesh* cube = MakeCube();
    GameObject* zone = MakeObject("Zone", Vector3f(0.0f, 0.0f, 0.0f));
    auto* trigger = Add<MeshCollider>(*zone, kMeshColliderClassID);
    // Convex has to come first, since the trigger flag is refused on a concave collider.
    trigger->SetConvex(true);
    trigger->SetIsTrigger(true);
    trigger->SetMesh(cube);
    ASSERT_NE(nullptr, trigger->GetShape());
    LogRecorder log;
    // Concave is refused on a trigger, and a trigger on a concave collider.
    trigger->SetConvex(false);
    EXPECT_TRUE(trigger->GetConvex());
    EXPECT_EQ(1, log.Count("Triggers on concave MeshColliders are not supported"));

    GameObject* mover = MakeObject("Mover", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*mover);
    // A kinematic body may carry a triangle mesh, so the collider starts with a shape that the
    // later switch to dynamic can take away.
    body->SetIsKinematic(true);
    MeshCollider* concave = AddMeshCollider(*mover, cube, false);
    ASSERT_NE(nullptr, concave->GetShape());
    EXPECT_EQ(PhysicsKit::kGeometryTriangleMesh, concave->GetShape()->getGeometryType());
    concave->SetIsTrigger(true);
    // The count runs on from the refusal above, so this call adds one message to make two.
    EXPECT_EQ(2, log.Count("Triggers on concave MeshColliders are not supported"));
    EXPECT_FALSE(concave->GetIsTrigger());
    // A dynamic body drops the triangle mesh and queues its report.
    body->SetIsKinematic(false);
    EXPECT_EQ(nullptr, concave->GetShape());
    EXPECT_TRUE(concave->HasPendingReport());

    const char* const report = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Zolva 5.";
    EXPECT_EQ(0, log.Count(report));
    // The report is still unwritten before this step. The step logs it and clears the pending
    // flag, and the second step shows that it is not repeated.
    GetPhysicsManager()->Simulate(kStep);
    EXPECT_EQ(1, log.Count(report));
    // The asset path is empty because the mesh was made in memory.
    EXPECT_EQ(1, log.Count("Scene hierarchy path \"Mover\", Mesh asset path \"\" Mesh name \"Shape\""));
    EXPECT_FALSE(concave->HasPendingReport());
    GetPhysicsManager()->Simulate(kStep);
    EXPECT_EQ(1, log.Count(report));
}

TEST_F(MeshColliderTest, AConcaveTriggerOnAStaticObjectGetsNoShapeAndOneReport)
{
    Mesh* cube = MakeCube();
    GameObject* gameObject = MakeObject("Pool", Vector3f(0.0f, 0.0f, 0.0f));
    // Kept inactive during set-up so that no shape is built until the collider holds both
    // settings.
    gameObject->SetActive(false);
    auto* collider = Add<MeshCollider>(*gameObject, kMeshColliderClassID);
    collider->SetMesh(cube);
    // Stored as a file could hold it: concave and a trigger.
    Collider& base = *collider;
    // The qualified call runs the base class setter directly and so passes by the MeshCollider
    // check that would refuse this combination.
    base.Collider::SetIsTrigger(true);
    LogRecorder log;
    gameObject->SetActive(true);
    EXPECT_EQ(nullptr, collider->GetShape());
    GetPhysicsManager()->Simulate(kStep);
    GetPhysicsManager()->Simulate(kStep);
    EXPECT_EQ(1, log.Count("Non-convex MeshCollider cannot be used as a trigger in Zolva 5."));
}

// A positive scale along the mesh's own axes can be handed to the kit as a mesh scale, so the
// cooked mesh is shared. Mirroring and skew cannot, so the collider gets a mesh of its own with
// the scale already in its vertices, and its geometry scale stays at 1.
TEST_F(MeshColliderTest, ScalesTheKitCanExpressShareTheMeshesCookedMeshes)
{
    Mesh* cube = MakeCube();
    struct Case
    {
        const char* name;
        Vector3f scale;
        bool skewParent;
        bool shared;
        Vector3f geometryScale;
    };
    const Case cases[] = {
        {"unit", {1.0f, 1.0f, 1.0f}, false, true, {1.0f, 1.0f, 1.0f}},
        {"uniform", {2.0f, 2.0f, 2.0f}, false, true, {2.0f, 2.0f, 2.0f}},
        {"axis-aligned", {1.0f, 2.0f, 3.0f}, false, true, {1.0f, 2.0f, 3.0f}},
        {"mirrored", {1.0f, -1.0f, 1.0f}, false, false, {1.0f, 1.0f, 1.0f}},
        {"skewed", {1.0f, 1.0f, 1.0f}, true, false, {1.0f, 1.0f, 1.0f}},
    };
    for (bool convex : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (convex ? ", convex" : ", concave"));
            GameObject* parent = MakeObject("Parent", Vector3f(0.0f, 0.0f, 10.0f));
            // Stretching y by 3 above a child turned 45 degrees about z shears the child's axes,
            // which no scale along those axes can express.
            if (c.skewParent)
                parent->GetTransform()->SetLocalScale(Vector3f(1.0f, 3.0f, 1.0f));
            GameObject* gameObject = MakeObject("Scaled", Vector3f(0.0f, 0.0f, 10.0f), parent->GetTransform());
            if (c.skewParent)
                gameObject->GetTransform()->SetLocalEulerAngles(Vector3f(0.0f, 0.0f, 45.0f));
            gameObject->GetTransform()->SetLocalScale(c.scale);
            MeshCollider* collider = AddMeshCollider(*gameObject, cube, convex);
            ASSERT_NE(nullptr, collider->GetShape());
            EXPECT_EQ(c.shared, collider->UsesSharedMesh());
            ExpectNear(c.geometryScale, FromKit(collider->GetShape()->getGeometry().meshScale), 1e-4f);
            // The geometry keeps convex and triangle meshes in separate pointers, so the one
            // matching the requested kind is compared with the cache.
            const void* kitMesh = convex ? static_cast<const void*>(collider->GetShape()->getGeometry().convexMesh)
                                         : static_cast<const void*>(collider->GetShape()->getGeometry().triangleMesh);
            const CollisionMeshCache& cache = cube->GetCollisionMeshCache();
            EXPECT_EQ(c.shared, kitMesh == (convex ? cache.convexMesh : cache.triangleMesh));
            // Takes the child and its collider along, so the next case starts without them.
            DestroyObjectImmediately(parent, false);
        }
    }
}

TEST_F(MeshColliderTest, AStaleCacheCooksPrivatelyAndSetMeshComparesWithTheBuiltMesh)
{
    Mesh* cube = MakeCube();
    Mesh* other = MakeCube();
    GameObject* gameObject = MakeObject("Block", Vector3f(0.0f, 0.0f, 0.0f));
    MeshCollider* collider = AddMeshCollider(*gameObject, cube, true);
    EXPECT_TRUE(collider->UsesSharedMesh());
    // Changed positions leave the cached meshes stale.
    cube->SetChannelsDirty(kMeshPositionChannel, false);
    ASSERT_TRUE(cube->GetCollisionMeshCache().stale);
    // The flag is already true, yet the call builds the shape again. With the cache stale, the new
    // shape comes from a privately cooked mesh.
    collider->SetConvex(true);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_FALSE(collider->UsesSharedMesh());

    // Stored while inactive, the other mesh is not built; asking for the built one does nothing.
    gameObject->SetActive(false);
    // The stored mesh becomes the other one while the built mesh is still the cube. The next call
    // asks for the cube, matches the built mesh and returns early, so the other mesh stays stored.
    collider->SetMesh(other);
    collider->SetMesh(cube);
    EXPECT_EQ(other->GetInstanceID(), collider->GetSharedMesh().GetInstanceID());
    gameObject->SetActive(true);
    collider->SetMesh(other);
    EXPECT_EQ(other->GetInstanceID(), collider->GetSharedMesh().GetInstanceID());
}

// Losing the mesh is an ordinary way to lose the shape, unlike a body turning dynamic, so nothing
// is queued or logged.
TEST_F(MeshColliderTest, DestroyingTheMeshLeavesNoShapeAndNoReport)
{
    Mesh* cube = MakeCube();
    GameObject* gameObject = MakeObject("Block", Vector3f(0.0f, 0.0f, 0.0f));
    MeshCollider* collider = AddMeshCollider(*gameObject, cube, false);
    ASSERT_NE(nullptr, collider->GetShape());
    LogRecorder log;
    DestroySingleObject(cube);
    EXPECT_EQ(nullptr, collider->GetShape());
    EXPECT_FALSE(collider->HasPendingReport());
    GetPhysicsManager()->Simulate(kStep);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(MeshColliderTest, AScaleNoMeshCanTakeWarnsAndKeepsTheShape)
{
    Mesh* cube = MakeCube();
    GameObject* gameObject = MakeObject("Block", Vector3f(0.0f, 0.0f, 0.0f));
    MeshCollider* collider = AddMeshCollider(*gameObject, cube, true);
    PhysicsKit::Shape* shape = collider->GetShape();
    ASSERT_NE(nullptr, shape);
    LogRecorder log;
    // A zero on the y axis would flatten the mesh. The request is dropped with a warning, and the
    // same shape object stays in place with its old scale of 1.
    gameObject->GetTransform()->SetLocalScale(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(1, log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."));
    EXPECT_EQ(shape, collider->GetShape());
    ExpectNear(Vector3f(1.0f, 1.0f, 1.0f), FromKit(shape->getGeometry().meshScale));
}

TEST_F(MeshColliderTest, RaysNameTheSourceTriangleThroughStripsAndWelds)
{
    // A strip of two triangles over the square x, z in [0, 1] (its first corner given twice), then
    // a list of one triangle over x in [2, 3]; all face up.
    Mesh* mesh = MakeMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}, {3, 0, 0}, {0, 0, 0}},
                          {{{7, 1, 2, 3}, kPrimitiveTriangleStrip}, {{4, 5, 6}, kPrimitiveTriangles}});
    MeshCollider* collider = AddMeshCollider(*MakeObject("Floor", Vector3f(0.0f, 0.0f, 0.0f)), mesh, false);
    ASSERT_NE(nullptr, collider->GetShape());
    struct Case
    {
        float x, z;
        uint32_t face;
    };
    // The strip's diagonal runs where x + z = 1, so (0.2, 0.2) lies in its first triangle and
    // (0.8, 0.8) in its second. Numbering runs on across sub-meshes, which makes the list's
    // triangle number 2.
    const Case cases[] = {{0.2f, 0.2f, 0}, {0.8f, 0.8f, 1}, {2.2f, 0.2f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", z " << c.z);
        RaycastHit hit{};
        // The ray starts at y = 5 above a floor at y = 0, hence the distance of 5. The mask of -1
        // has all its bits set and leaves out no layer.
        ASSERT_TRUE(GetPhysicsManager()->Raycast(Ray(Vector3f(c.x, 5.0f, c.z), Vector3f(0.0f, -1.0f, 0.0f)), hit,
                                                 std::numeric_limits<float>::infinity(), -1));
        EXPECT_EQ(collider, hit.collider);
        EXPECT_EQ(c.face, hit.faceID);
        EXPECT_NEAR(5.0f, hit.distance, 1e-4f);
        // The two coordinates are checked as barycentric weights, whose sum cannot pass 1 inside a
        // triangle. The small margin allows for rounding.
        EXPECT_GE(hit.textureCoord.x, 0.0f);
        EXPECT_LE(hit.textureCoord.x + hit.textureCoord.y, 1.0f + 1e-5f);
    }
    // From below, the faces turn away.
    RaycastHit hit{};
    EXPECT_FALSE(GetPhysicsManager()->Raycast(Ray(Vector3f(0.2f, -5.0f, 0.2f), Vector3f(0.0f, 1.0f, 0.0f)), hit,
                                              std::numeric_limits<float>::infinity(), -1));
}
} // namespace

/*
 * Checks the terrain collider against a real physics scene: its stored fields, the life of its
 * height-field shape, ray hits on the ground, and the colliders it makes for trees. The first
 * fixture builds one small terrain and makes colliders through the module; the second derives from
 * it, switches play mode on and adds a tree prefab. Trees have to be planted before the collider
 * is made, because the tests read the tree actors that its creation leaves behind.
 */
#include <cmath>

#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/TerrainManager.h"

namespace
{
// The collider's fields as a file before the tree colliders' field was renamed.
struct OldTerrainCollider
{
    PPtr<Object> m_Material;
    bool m_Enabled = true;
    PPtr<Object> m_TerrainData;
    // The opposite of the collider's own default of true, so that a value really read under the
    // old name can be told from an untouched field.
    bool m_CreateTreeColliders = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The collider aligns at the same place, after the base fields; the one-byte flag before
        // it would otherwise shift the data reference.
        transfer.Align();
        transfer.Transfer(m_TerrainData, "m_TerrainData");
        transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
    }
};

// A 33 x 33 terrain of size 32 x 8 x 32 under the running terrain manager: flat at height 2 on
// x < 8, a slope along x + z beyond.
class TerrainColliderTest : public Physics3DSceneTest
{
protected:
    void SetUp() override
    {
        SetITerrainManager(&manager);
        data = ProduceObject<TerrainData>(kTerrainDataClassID);
        std::vector<int16_t> heights(33 * 33);
        // Samples are stored with x as the outer index: sample (x, z) is at x * 33 + z. The
        // highest one, at (32, 32), is 8191 + 24 * 300 + 32 * 200 = 21791, which fits 16 bits.
        for (int x = 0; x < 33; ++x)
            for (int z = 0; z < 33; ++z)
                heights[size_t(x) * 33 + size_t(z)] = int16_t(x < 8 ? 8191 : 8191 + (x - 8) * 300 + z * 200);
        // One error value and a pair of minimum and maximum for each patch; zeros will do, as
        // these tests look at collision and not at the level of detail.
        const size_t patches = size_t(Heightmap::GetTotalPatchCount(1));
        std::vector<float> errors(patches, 0.0f), minMax(2 * patches, 0.0f);
        data->GetHeightmap().SetGrid(33, 33, 1, Vector3f(1, 8, 1), heights.data(), errors.data(), minMax.data());
    }
    void TearDown() override
    {
        // The scene is torn down while the data is alive, because colliders made in a test are
        // linked into the list of its heightmap.
        Physics3DSceneTest::TearDown();
        DestroySingleObject(data);
        SetITerrainManager(nullptr);
    }
    TerrainCollider* MakeCollider(const Vector3f& position)
    {
        // The collider comes from the module's own entry point and is then looked up by class ID,
        // so nearly all the tests also cover that path.
        GameObject* object = MakeObject("terrain", position);
        module.AddTerrainCollider(*object, data->GetInstanceID());
        return static_cast<TerrainCollider*>(object->QueryComponentByType(TerrainCollider::kClassID));
    }
    // The default mask of -1 has all its bits set and so lets the ray hit any layer. The ray is
    // 100 units long, enough from the heights of 20 and 50 used below.
    static bool RayDown(const Vector3f& from, RaycastHit& hit, int layerMask = -1)
    {
        return GetPhysicsManager()->Raycast(Ray(from, Vector3f(0, -1, 0)), hit, 100.0f, layerMask);
    }

    TerrainManager manager;
    // Not published as the engine's interface object: the terrain manager sees it only in the test
    // that calls SetITerrainPhysics with it.
    TerrainPhysicsModule module;
    TerrainData* data = nullptr;
};
} // namespace

TEST_F(TerrainColliderTest, TheStoredFieldsAndTheOldName)
{
    TerrainCollider* collider = ProduceObject<TerrainCollider>(TerrainCollider::kClassID);
    TypeTree tree;
    BuildTypeTree(*collider, "TerrainCollider", tree);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.NextSibling())
        names.push_back(field.GetName());
    // The order counts as well as the names, since fields are written in the order of the transfer
    // calls.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Material", "m_Enabled", "m_TerrainData", "m_EnableTreeColliders"}), names);
    EXPECT_TRUE(collider->GetEnableTreeColliders());
    OldTerrainCollider old;
    // Writes the old layout and reads it into the collider, whose field has just been seen to be
    // true.
    CheckedReadFrom(old, *collider);
    EXPECT_FALSE(collider->GetEnableTreeColliders()) << "the old name fills the field";
    DestroySingleObject(collider);
}

TEST_F(TerrainColliderTest, ATriggerOnlyWarns)
{
    TerrainCollider* collider = MakeCollider(Vector3f(0, 0, 0));
    LogRecorder log;
    collider->SetIsTrigger(true);
    EXPECT_FALSE(collider->GetIsTrigger());
    // The setter changes nothing and leaves one warning.
    EXPECT_EQ(1, log.Count("TerrainColliders can no longer act as triggers since Zolva 5.0"));
}

TEST_F(TerrainColliderTest, AShapeOnlyWithDataAndAFieldAtTheFrontOfTheList)
{
    GameObject* bare = MakeObject("bare", Vector3f(0, 0, 0));
    // Instance ID 0 stands for no object, so the component exists but has nothing to make a shape
    // from and stays out of the heightmap's list.
    module.AddTerrainCollider(*bare, 0);
    auto* none = static_cast<TerrainCollider*>(bare->QueryComponentByType(TerrainCollider::kClassID));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(nullptr, none->GetShape());
    EXPECT_FALSE(none->GetHeightmapLink().IsLinked());

    TerrainCollider* first = MakeCollider(Vector3f(0, 0, 0));
    TerrainCollider* second = MakeCollider(Vector3f(40, 0, 0));
    ASSERT_NE(nullptr, first->GetShape());
    ASSERT_NE(nullptr, second->GetShape());
    EXPECT_EQ(PhysicsKit::kGeometryHeightField, first->GetShape()->getGeometryType());
    // 33 samples along a side enclose 32 cells of one unit, hence 1/32 along x and z; the height
    // range of 8 gives 1/8.
    EXPECT_EQ(Vector3f(1.0f / 32, 1.0f / 8, 1.0f / 32), first->GetInverseTerrainSize());
    // The newest shape comes first in the heightmap's list.
    EXPECT_EQ(&second->GetHeightmapLink(), data->GetHeightmap().GetColliderList().next);
    // The same data again changes nothing; the heightmap's refresh makes the shapes anew.
    PhysicsKit::Shape* shape = first->GetShape();
    first->SetTerrainData(PPtr<TerrainData>(data));
    EXPECT_EQ(shape, first->GetShape());
    // The shape's address is not compared after this, since a new shape may be given the memory of
    // the one just released.
    data->GetHeightmap().RefreshPhysics();
    EXPECT_NE(nullptr, first->GetShape());
    EXPECT_TRUE(first->GetHeightmapLink().IsLinked());
    // Only the data's end takes the shape.
    data->NotifyUsers(kTerrainChangedHeightmap);
    EXPECT_NE(nullptr, first->GetShape());
    // The collider must let go here: its shape is built over a height field that is about to
    // disappear.
    data->NotifyUsers(kTerrainChangedWillBeDestroyed);
    EXPECT_EQ(nullptr, first->GetShape());
    EXPECT_FALSE(first->GetHeightmapLink().IsLinked());
}

TEST_F(TerrainColliderTest, RaysStraightDownHitTheInterpolatedHeightOnBothSidesOfADiagonal)
{
    // The offset (10, 1, 20) shows that the terrain's position is applied: local x and z have it
    // added for the ray, and the expected height starts from 1.
    MakeCollider(Vector3f(10, 1, 20));
    // Cell (12, 5): one point on each side of its diagonal from (12, 5) to (13, 6).
    for (const Vector3f local : {Vector3f(12.7f, 0, 5.2f), Vector3f(12.2f, 0, 5.7f), Vector3f(3.5f, 0, 3.5f)})
    {
        SCOPED_TRACE(testing::Message() << local.x << ", " << local.z);
        RaycastHit hit;
        ASSERT_TRUE(RayDown(Vector3f(10 + local.x, 50, 20 + local.z), hit));
        // InterpolateHeight takes positions as fractions of the terrain, so the local units are
        // divided by 32. The third point lies on the flat part at height 2, so its ray should stop
        // close to 3.
        const float expected = 1 + data->GetHeightmap().InterpolateHeight(local.x / 32, local.z / 32);
        EXPECT_NEAR(expected, hit.point.y, 1e-3f);
    }
}

TEST_F(TerrainColliderTest, TheManagerGivesANewTerrainGameObjectItsColliderWhenTheModuleRuns)
{
    // No terrain physics object is published yet, so the manager makes the game object without a
    // collider.
    GameObject* without = manager.CreateTerrainGameObject(data);
    EXPECT_EQ(nullptr, without->QueryComponentByType(TerrainCollider::kClassID));
    DestroyObjectImmediately(without, false);
    SetITerrainPhysics(&module);
    GameObject* with = manager.CreateTerrainGameObject(data);
    // Withdrawn before the checks, because a failed ASSERT leaves the test at once and would leave
    // the engine pointing to a member of a destroyed fixture.
    SetITerrainPhysics(nullptr);
    auto* collider = static_cast<TerrainCollider*>(with->QueryComponentByType(TerrainCollider::kClassID));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(data->GetInstanceID(), collider->GetTerrainData().GetInstanceID());
    EXPECT_NE(nullptr, collider->GetShape());
    DestroyObjectImmediately(with, false);
}

namespace
{
// Trees of one prefab whose root has a box of size 2 centred one unit up (layer 3) and whose
// child, half a unit along x, a sphere of radius 0.5 (layer 5) and a mesh collider; the prefab
// stands far away, so that its own shapes stay out of the rays.
class TreeColliderTest : public TerrainColliderTest
{
protected:
    void SetUp() override
    {
        TerrainColliderTest::SetUp();
        // Tree colliders are made in play mode only, so this has to be set before a test makes its
        // terrain collider.
        SetIsPlayMode(true);
        GameObject* prefab = MakeObject("tree", Vector3f(500, 500, 500));
        prefab->SetLayer(3);
        BoxCollider* box = AddBox(*prefab);
        box->SetSize(Vector3f(2, 2, 2));
        box->SetCenter(Vector3f(0, 1, 0));
        GameObject* child = MakeObject("crown", Vector3f(500.5f, 500, 500), prefab->GetTransform());
        child->SetLayer(5);
        Add<SphereCollider>(*child, kSphereColliderClassID)->SetRadius(0.5f);
        // A kind of collider that trees do not support: it yields a warning and no shape, which is
        // why a tree counts for two shapes and not three.
        Add<Collider>(*child, kMeshColliderClassID);
        data->GetTreeDatabase().GetTreePrototypes().resize(1);
        data->GetTreeDatabase().GetTreePrototypes()[0].prefab = PPtr<GameObject>(prefab);
    }
    void TearDown() override
    {
        SetIsPlayMode(false);
        TerrainColliderTest::TearDown();
    }
    // Replaces all the trees by copies of one at the same spot. The position is a fraction of the
    // terrain's size: (0.5, 0.25, 0.5) of 32 x 8 x 32 is (16, 2, 16). The differing width and
    // height scales let the tests see which of them is applied where.
    void Plant(size_t count, const Vector3f& position = Vector3f(0.5f, 0.25f, 0.5f))
    {
        TreeInstance tree;
        tree.position = position;
        tree.widthScale = 1;
        tree.heightScale = 2;
        data->GetTreeDatabase().GetInstances().assign(count, tree);
    }
};
} // namespace

TEST_F(TreeColliderTest, TheGridFollowsTheTreeCountAndTheFarCornerTakesTheLastCell)
{
    const struct
    {
        size_t trees;
        // Both sides of a limit: 64 trees still share one cell, and the 65th makes the grid 2 x 2.
        size_t cells;
    } cases[] = {{0, 0}, {64, 1}, {65, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.trees);
        Plant(c.trees);
        TerrainCollider* collider = MakeCollider(Vector3f(0, 0, 0));
        EXPECT_EQ(c.cells, collider->GetTreeActors().size());
        // The game object goes with its collider, so that the next case starts without the last
        // one's actors.
        DestroyObjectImmediately(&collider->GetGameObject(), false);
    }
    // A position of exactly 1 would fall one past the last cell of a row. It has to be held at x =
    // 1, z = 1, which is index 1 + 2 * 1 = 3.
    Plant(65, Vector3f(1, 0, 1));
    TerrainCollider* collider = MakeCollider(Vector3f(0, 0, 0));
    ASSERT_EQ(4u, collider->GetTreeActors().size());
    EXPECT_EQ(nullptr, collider->GetTreeActors()[0]);
    ASSERT_NE(nullptr, collider->GetTreeActors()[3]);
    // A box and a sphere from each of the 65 trees makes 130 shapes, all on the one actor.
    EXPECT_EQ(2u * 65u, collider->GetTreeActors()[3]->getNbShapes());
}

TEST_F(TreeColliderTest, EachShapeTakesItsPoseLayerAndTheTerrainShapesSettings)
{
    LogRecorder log;
    Plant(1);
    TerrainCollider* collider = MakeCollider(Vector3f(10, 1, 20));
    EXPECT_EQ(1, log.Count("TerrainCollider: MeshCollider is not supported on terrain at the moment."));
    ASSERT_EQ(1u, collider->GetTreeActors().size());
    PhysicsKit::RigidStatic* actor = collider->GetTreeActors()[0];
    ASSERT_NE(nullptr, actor);
    // The actor carries the terrain's position, and the shapes carry the tree's position relative
    // to it; the poses below are therefore local.
    EXPECT_EQ(10.0f, actor->getGlobalPose().p.x);
    EXPECT_EQ(20.0f, actor->getGlobalPose().p.z);
    PhysicsKit::Shape* shapes[2] = {};
    ASSERT_EQ(2u, actor->getShapes(shapes, 2));
    // The height field's own shape is the yardstick for the settings that tree shapes copy.
    const PhysicsKit::Shape& terrain = *collider->GetShape();
    // The box: (16, 2, 16) on the terrain plus the width and height scaled centre (0, 1, 0).
    EXPECT_EQ(PhysicsKit::kGeometryBox, shapes[0]->getGeometryType());
    EXPECT_NEAR(16.0f, shapes[0]->getLocalPose().p.x, 1e-5f);
    // The tree's foot is at 0.25 * 8 = 2, and the box centre one unit up becomes 2 under the
    // height scale of 2.
    EXPECT_NEAR(2.0f + 2.0f, shapes[0]->getLocalPose().p.y, 1e-5f);
    EXPECT_NEAR(16.0f, shapes[0]->getLocalPose().p.z, 1e-5f);
    EXPECT_EQ(PhysicsKit::kGeometrySphere, shapes[1]->getGeometryType());
    // The child's offset of 0.5 along x is multiplied by the width scale of 1, giving 16 + 0.5.
    EXPECT_NEAR(16.5f, shapes[1]->getLocalPose().p.x, 1e-5f);
    const uint32_t layers[2] = {3, 5};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The lowest byte of the first filter word holds the layer, which comes from the prefab's
        // object and not from the terrain: 3 for the root and 5 for the child.
        EXPECT_EQ(layers[i], shapes[i]->getQueryFilterData().word0 & 0xFF);
        EXPECT_EQ(layers[i], shapes[i]->getSimulationFilterData().word0 & 0xFF);
        EXPECT_EQ(terrain.getSimulationFilterData().word1, shapes[i]->getSimulationFilterData().word1);
        EXPECT_EQ(terrain.getFlags(), shapes[i]->getFlags());
        EXPECT_EQ(terrain.getContactOffset(), shapes[i]->getContactOffset());
        EXPECT_EQ(terrain.getRestOffset(), shapes[i]->getRestOffset());
        // With the same user data, a hit on a tree leads to the same object as a hit on the
        // ground.
        EXPECT_EQ(terrain.userData, shapes[i]->userData);
    }
    // Releasing the shape takes the tree actors.
    collider->ReleaseShape();
    EXPECT_TRUE(collider->GetTreeActors().empty());
}

TEST_F(TreeColliderTest, ALayerMaskedRayHitsOnlyTheTreeShapeOfItsLayer)
{
    Plant(1);
    MakeCollider(Vector3f(10, 1, 20));
    // Straight down through the sphere (at 26.5, 3, 36) and the box around it.
    RaycastHit hit;
    // The terrain lifts the tree's foot to 1 + 2 = 3, where the sphere is centred. Its radius is
    // 0.5 * 2 = 1, so the top is at 4.
    ASSERT_TRUE(RayDown(Vector3f(26.5f, 20, 36), hit, 1 << 5));
    EXPECT_NEAR(4.0f, hit.point.y, 1e-3f) << "the top of the sphere, its radius under the larger scale";
    // The box reaches from x = 25 to 27, so the same ray meets it. Its centre is at 3 + 2 = 5 and
    // its half height is 2, which puts the top at 7.
    ASSERT_TRUE(RayDown(Vector3f(26.5f, 20, 36), hit, 1 << 3));
    EXPECT_NEAR(7.0f, hit.point.y, 1e-3f) << "the top of the box, 4 units high from 3";
    // The terrain object is on layer 0. Without the mask the ray would end at the box, which
    // stands higher than the ground here.
    ASSERT_TRUE(RayDown(Vector3f(26.5f, 20, 36), hit, 1 << 0));
    EXPECT_NEAR(1 + data->GetHeightmap().InterpolateHeight(16.5f / 32, 0.5f), hit.point.y, 1e-3f) << "the ground";
}

TEST_F(TreeColliderTest, AShapeThatCannotBeMadeStopsWithItsMessageAndLeavesNoTreeActor)
{
    // A tree of a size that is not a number: its shapes' geometry is not valid.
    Plant(2);
    // Only the second tree is spoilt. The first one's shapes are valid, so the empty list below
    // shows that a failure also discards what was already made.
    data->GetTreeDatabase().GetInstances()[1].widthScale = std::nanf("");
    LogRecorder log;
    TerrainCollider* collider = MakeCollider(Vector3f(0, 0, 0));
    EXPECT_EQ(1, log.Count("Could not create tree colliders. Maybe there are more Trees than PhysicsKit can handle?"));
    EXPECT_TRUE(collider->GetTreeActors().empty());
    EXPECT_NE(nullptr, collider->GetShape()) << "the height field stays";
}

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
    bool m_CreateTreeColliders = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Enabled, "m_Enabled");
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
        for (int x = 0; x < 33; ++x)
            for (int z = 0; z < 33; ++z)
                heights[size_t(x) * 33 + size_t(z)] = int16_t(x < 8 ? 8191 : 8191 + (x - 8) * 300 + z * 200);
        const size_t patches = size_t(Heightmap::GetTotalPatchCount(1));
        std::vector<float> errors(patches, 0.0f), minMax(2 * patches, 0.0f);
        data->GetHeightmap().SetGrid(33, 33, 1, Vector3f(1, 8, 1), heights.data(), errors.data(), minMax.data());
    }
    void TearDown() override
    {
        Physics3DSceneTest::TearDown();
        DestroySingleObject(data);
        SetITerrainManager(nullptr);
    }
    TerrainCollider* MakeCollider(const Vector3f& position)
    {
        GameObject* object = MakeObject("terrain", position);
        module.AddTerrainCollider(*object, data->GetInstanceID());
        return static_cast<TerrainCollider*>(object->QueryComponentByType(TerrainCollider::kClassID));
    }
    static bool RayDown(const Vector3f& from, RaycastHit& hit, int layerMask = -1)
    {
        return GetPhysicsManager()->Raycast(Ray(from, Vector3f(0, -1, 0)), hit, 100.0f, layerMask);
    }

    TerrainManager manager;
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
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Material", "m_Enabled", "m_TerrainData", "m_EnableTreeColliders"}), names);
    EXPECT_TRUE(collider->GetEnableTreeColliders());
    OldTerrainCollider old;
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
    EXPECT_EQ(1, log.Count("TerrainColliders can no longer act as triggers since Zolva 5.0"));
}

TEST_F(TerrainColliderTest, AShapeOnlyWithDataAndAFieldAtTheFrontOfTheList)
{
    GameObject* bare = MakeObject("bare", Vector3f(0, 0, 0));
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
    EXPECT_EQ(Vector3f(1.0f / 32, 1.0f / 8, 1.0f / 32), first->GetInverseTerrainSize());
    // The newest shape comes first in the heightmap's list.
    EXPECT_EQ(&second->GetHeightmapLink(), data->GetHeightmap().GetColliderList().next);
    // The same data again changes nothing; the heightmap's refresh makes the shapes anew.
    PhysicsKit::Shape* shape = first->GetShape();
    first->SetTerrainData(PPtr<TerrainData>(data));
    EXPECT_EQ(shape, first->GetShape());
    data->GetHeightmap().RefreshPhysics();
    EXPECT_NE(nullptr, first->GetShape());
    EXPECT_TRUE(first->GetHeightmapLink().IsLinked());
    // Only the data's end takes the shape.
    data->NotifyUsers(kTerrainChangedHeightmap);
    EXPECT_NE(nullptr, first->GetShape());
    data->NotifyUsers(kTerrainChangedWillBeDestroyed);
    EXPECT_EQ(nullptr, first->GetShape());
    EXPECT_FALSE(first->GetHeightmapLink().IsLinked());
}

TEST_F(TerrainColliderTest, RaysStraightDownHitTheInterpolatedHeightOnBothSidesOfADiagonal)
{
    MakeCollider(Vector3f(10, 1, 20));
    // Cell (12, 5): one point on each side of its diagonal from (12, 5) to (13, 6).
    for (const Vector3f local : {Vector3f(12.7f, 0, 5.2f), Vector3f(12.2f, 0, 5.7f), Vector3f(3.5f, 0, 3.5f)})
    {
        SCOPED_TRACE(testing::Message() << local.x << ", " << local.z);
        RaycastHit hit;
        ASSERT_TRUE(RayDown(Vector3f(10 + local.x, 50, 20 + local.z), hit));
        const float expected = 1 + data->GetHeightmap().InterpolateHeight(local.x / 32, local.z / 32);
        EXPECT_NEAR(expected, hit.point.y, 1e-3f);
    }
}

TEST_F(TerrainColliderTest, TheManagerGivesANewTerrainGameObjectItsColliderWhenTheModuleRuns)
{
    GameObject* without = manager.CreateTerrainGameObject(data);
    EXPECT_EQ(nullptr, without->QueryComponentByType(TerrainCollider::kClassID));
    DestroyObjectImmediately(without, false);
    SetITerrainPhysics(&module);
    GameObject* with = manager.CreateTerrainGameObject(data);
    SetITerrainPhysics(nullptr);
    auto* collider = static_cast<TerrainCollider*>(with->QueryComponentByType(TerrainCollider::kClassID));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(data->GetInstanceID(), collider->GetTerrainData().GetInstanceID());
    EXPECT_NE(nullptr, collider->GetShape());
    DestroyObjectImmediately(with, false);
}

/*
 * Follows a physic material's values from stored bytes or setters into its kit material, and from
 * the default material into the kit's own default. SetUp hands over a material with defaults that
 * it has not awakened, so a test calls AwakeAfterLoad before it looks at GetKitMaterial. The two
 * structs at the top act as file layouts, which CheckedReadFrom streams and reads back into the
 * material. The physics manager and the kit outlive a test, so TearDown clears the default
 * material again.
 */
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
// A material as older files store it.
struct OldPhysicMaterial
{
    std::string name = "Old";
    float dynamicFriction = 0.3f;
    float staticFriction = 0.4f;
    float bouncyness = 0.7f;
    // Stored as plain numbers; after the load 1 must show up as kCombineMin and 3 as kCombineMax.
    int32_t frictionCombine = 1;
    int32_t bounceCombine = 3;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        transfer.Transfer(bouncyness, "bouncyness");
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
    }
};

// A material with every field set.
struct StoredMaterial
{
    std::string name = "Ice";
    // The stored floats differ from each other, so a value that lands in the wrong field changes
    // the bytes written back.
    float values[3] = {0.05f, 0.1f, 0.2f};
    int32_t combines[2] = {1, 2};
    Vector3f direction = Vector3f(1.0f, 0.0f, 0.5f);
    float secondary[2] = {0.3f, 0.35f};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order counts as much as the names: the round trip compares raw bytes, so the
        // material has to write its fields in this sequence.
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(values[0], "dynamicFriction");
        transfer.Transfer(values[1], "staticFriction");
        transfer.Transfer(values[2], "bounciness");
        transfer.Transfer(combines[0], "frictionCombine");
        transfer.Transfer(combines[1], "bounceCombine");
        transfer.Transfer(direction, "frictionDirection2");
        transfer.Transfer(secondary[0], "dynamicFriction2");
        transfer.Transfer(secondary[1], "staticFriction2");
    }
};

class PhysicMaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Material = ProduceObject<PhysicMaterial>(kPhysicMaterialClassID);
        m_Material->SetDefaults();
    }
    void TearDown() override
    {
        PhysicsManager& manager = *GetPhysicsManager();
        // The manager lets go of the material before it is destroyed, and applying the empty
        // default takes the test's friction and bounciness out of the kit's default material.
        manager.SetDefaultMaterial(PPtr<PhysicMaterial>());
        manager.ApplyDefaultMaterial();
        DestroySingleObject(m_Material);
    }
    PhysicMaterial* m_Material = nullptr;
};

TEST_F(PhysicMaterialTest, BouncinessIsStoredAsGivenAndAppliedClamped)
{
    struct Row
    {
        float stored, applied;
    };
    // 1.5 stays 1.5 in the getter but reaches the kit as 1.0, and -0.2 arrives as 0.0; 0.4 lies
    // between the limits and passes unchanged.
    for (const Row& row : {Row{1.5f, 1.0f}, Row{-0.2f, 0.0f}, Row{0.4f, 0.4f}})
    {
        m_Material->SetBounciness(row.stored);
        m_Material->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(row.stored, m_Material->GetBounciness());
        ASSERT_NE(nullptr, m_Material->GetKitMaterial());
        EXPECT_EQ(row.applied, m_Material->GetKitMaterial()->getRestitution()) << row.stored;
    }
}

TEST_F(PhysicMaterialTest, AnOlderFileNamingTheBouncinessBouncynessKeepsIt)
{
    OldPhysicMaterial stored;
    CheckedReadFrom(stored, *m_Material);
    EXPECT_EQ(0.7f, m_Material->GetBounciness());
    EXPECT_EQ(0.3f, m_Material->GetDynamicFriction());
    m_Material->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(PhysicsKit::kCombineMin, m_Material->GetKitMaterial()->getFrictionCombineMode());
    EXPECT_EQ(PhysicsKit::kCombineMax, m_Material->GetKitMaterial()->getRestitutionCombineMode());
}

TEST_F(PhysicMaterialTest, StoredOnlyFieldsRoundTripWithTheirFlags)
{
    // Read from bytes with every field set, the material writes the same bytes.
    StoredMaterial stored;
    CheckedReadFrom(stored, *m_Material);
    EXPECT_EQ(StreamedBytes(stored), StreamedBytes(*m_Material));

    TypeTree tree;
    BuildTypeTree(*m_Material, "PhysicMaterial", tree);
    EXPECT_EQ(0x800u, tree.Root().FindChildByPath("bounciness").GetNode()->m_MetaFlag & 0x800u);
    EXPECT_EQ(0x200000u, tree.Root().FindChildByPath("frictionDirection2").GetNode()->m_MetaFlag & 0x200000u);
    EXPECT_EQ(0u, tree.Root().FindChildByPath("dynamicFriction2").GetNode()->m_MetaFlag & 0x800u);
}

TEST_F(PhysicMaterialTest, TheKitDefaultMaterialWithAndWithoutADefaultMaterial)
{
    PhysicsManager& manager = *GetPhysicsManager();
    PhysicsKit::Material& kitDefault = *GetDefaultPxMaterial();
    // No default material is set at this point, so the kit's default takes the fallback values
    // 0.6, 0.6 and 0.
    manager.ApplyDefaultMaterial();
    EXPECT_EQ(0.6f, kitDefault.getDynamicFriction());
    EXPECT_EQ(0.6f, kitDefault.getStaticFriction());
    EXPECT_EQ(0.0f, kitDefault.getRestitution());

    m_Material->SetDynamicFriction(0.1f);
    m_Material->SetStaticFriction(0.15f);
    m_Material->SetBounciness(0.9f);
    manager.SetDefaultMaterial(m_Material);
    manager.ApplyDefaultMaterial();
    EXPECT_EQ(m_Material, manager.GetResolvedDefaultMaterial());
    EXPECT_EQ(0.1f, kitDefault.getDynamicFriction());
    EXPECT_EQ(0.9f, kitDefault.getRestitution());

    // Loading the default material again reaches the kit's default material too.
    m_Material->SetBounciness(0.25f);
    // No ApplyDefaultMaterial follows: the awake alone has to update both the material's own kit
    // material and the kit's default.
    m_Material->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0.25f, kitDefault.getRestitution());
    EXPECT_EQ(0.25f, m_Material->GetKitMaterial()->getRestitution());
}

TEST_F(PhysicMaterialTest, AMaterialPastTheKitsLimitLogsAndHasNone)
{
    PhysicsKit::Physics& physics = *GetPxPhysics();
    std::vector<PhysicsKit::Material*> filler;
    // Counts up from the materials the kit already holds, so filler ends with just those made here
    // and the release loop below frees no others.
    while (physics.getNbMaterials() < PhysicsKit::kMaxMaterials)
        filler.push_back(physics.createMaterial(0.5f, 0.5f, 0.0f));
    {
        LogRecorder log;
        m_Material->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(1, log.Count("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed."));
    }
    EXPECT_EQ(nullptr, m_Material->GetKitMaterial());
    for (PhysicsKit::Material* material : filler)
        material->release();
    // With filler released there is room again, and the same material gets its kit material on a
    // second awake.
    m_Material->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_NE(nullptr, m_Material->GetKitMaterial());
}
} // namespace

/*
 * Tests the physics manager's settings from stored bytes to the live scene, then the collision
 * filter, the kit's error stream and a single kit step. The fixture produces a second manager
 * beside the running one: reads and range checks work on m_Manager, while GetPhysicsManager
 * returns the one in the manager table. Awakening either writes to the same dynamics scene, so
 * TearDown awakens the running manager last to bring its settings back. Tests that change the
 * running manager's matrix or adaptive force undo that themselves.
 */
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

#include <btBulletDynamicsCommon.h>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Physics3D/KitServices.h"

namespace
{
// Settings as an older file stores them: the misspelt bounce threshold and no query option.
struct OldPhysicsManager
{
    // Gravity, both thresholds, the contact offset and the adaptive force differ from a new
    // manager's defaults, so a field the reader misses shows up as its default.
    Vector3f gravity = Vector3f(0.0f, -4.0f, 0.0f);
    PPtr<PhysicMaterial> material;
    float bounceThreshold = 3.0f;
    float sleepThreshold = 0.25f;
    float contactOffset = 0.02f;
    int32_t solverIterations = 6;
    bool adaptiveForce = true;
    std::vector<uint32_t> matrix = std::vector<uint32_t>(32, 0xFFFFFFFFu);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(material, "m_DefaultMaterial");
        transfer.Transfer(bounceThreshold, "m_BounceTreshold");
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(solverIterations, "m_SolverIterationCount");
        transfer.Transfer(adaptiveForce, "m_EnableAdaptiveForce");
        // The bool before this takes one byte; the padding brings the matrix's word count back to
        // a multiple of 4.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

class PhysicsManagerTest : public testing::Test
{
protected:
    void SetUp() override { m_Manager = ProduceObject<PhysicsManager>(kPhysicsManagerClassID); }
    void TearDown() override
    {
        DestroySingleObject(m_Manager);
        PhysicsManager& running = *GetPhysicsManager();
        // The default material is cleared before the awake, since that awake is what applies it to
        // the kit along with gravity and the other scene settings.
        running.SetDefaultMaterial(PPtr<PhysicMaterial>());
        running.AwakeAfterLoad(kDefaultAwakeFromLoad);
        // The produced manager took the events; the running one takes them back.
        GetDynamicsScene()->setSimulationEventCallback(&running);
    }
    PhysicsManager* m_Manager = nullptr;
};

TEST_F(PhysicsManagerTest, DefaultsAreTheConstructorsAndStreamInFileOrder)
{
    EXPECT_EQ(Vector3f(0.0f, -9.81f, 0.0f), m_Manager->GetGravity());
    EXPECT_EQ(2.0f, m_Manager->GetBounceThreshold());
    EXPECT_EQ(0.005f, m_Manager->GetSleepThreshold());
    EXPECT_EQ(0.01f, m_Manager->GetDefaultContactOffset());
    EXPECT_EQ(6, m_Manager->GetSolverIterationCount());
    EXPECT_TRUE(m_Manager->GetRaycastsHitTriggers());
    EXPECT_FALSE(m_Manager->GetEnableAdaptiveForce());
    EXPECT_EQ(std::vector<uint32_t>(32, 0xFFFFFFFFu), m_Manager->GetLayerCollisionMatrix());

    const std::vector<uint8_t> bytes = StreamedBytes(*m_Manager);
    // 12 bytes of gravity, 12 of material reference, three floats and the iteration count up to
    // 40, two bools with two bytes of padding up to 44, the word count, then 32 words: 48 + 128 =
    // 176.
    ASSERT_EQ(176u, bytes.size());
    // Copies the four bytes out instead of casting the pointer, which keeps the read valid
    // whatever the alignment of the byte buffer.
    auto word = [&bytes](size_t offset) {
        uint32_t value;
        std::memcpy(&value, &bytes[offset], 4);
        return value;
    };
    auto real = [&bytes](size_t offset) {
        float value;
        std::memcpy(&value, &bytes[offset], 4);
        return value;
    };
    // Gravity's y, the second float of the stream.
    EXPECT_EQ(-9.81f, real(4));
    EXPECT_EQ(0u, word(12)); // file ID, then the 8-byte path ID
    EXPECT_EQ(2.0f, real(24));
    EXPECT_EQ(0.005f, real(28));
    EXPECT_EQ(0.01f, real(32));
    EXPECT_EQ(6u, word(36));
    // The two bools sit side by side without padding between them: the query option, on by
    // default, then the adaptive force, off by default.
    EXPECT_EQ(1, bytes[40]);
    EXPECT_EQ(0, bytes[41]);
    EXPECT_EQ(32u, word(44)); // after padding to 4
    // The last matrix word: the words start at 48, and 48 + 31 * 4 = 172.
    EXPECT_EQ(0xFFFFFFFFu, word(172));
}

TEST_F(PhysicsManagerTest, TypeTreeNamesTypesAndFlags)
{
    TypeTree tree;
    BuildTypeTree(*m_Manager, "PhysicsManager", tree);
    struct Row
    {
        const char* path;
        const char* type;
        // Bits that must be set, not the whole flag word. A row with 0 therefore checks only that
        // the path exists and has the right type.
        uint32_t flags;
    };
    const Row rows[] = {
        {"m_Gravity", "Vector3f", 0x800 | 0x200000},
        {"m_Gravity.x", "float", 0},
        {"m_DefaultMaterial", "PPtr<PhysicMaterial>", 0x800},
        {"m_DefaultMaterial.m_FileID", "int", 0},
        {"m_DefaultMaterial.m_PathID", "SInt64", 0},
        {"m_BounceThreshold", "float", 0x800},
        {"m_SleepThreshold", "float", 0},
        {"m_SolverIterationCount", "int", 0},
        {"m_EnableAdaptiveForce", "bool", 0x4000},
        {"m_LayerCollisionMatrix", "vector", 0x1},
        {"m_LayerCollisionMatrix.Array", "Array", 0},
        {"m_LayerCollisionMatrix.Array.data", "unsigned int", 0},
    };
    for (const Row& row : rows)
    {
        TypeTreeIterator node = tree.Root().FindChildByPath(row.path);
        // Has to stop the test here, as the lines below read through the node.
        ASSERT_FALSE(node.IsNull()) << row.path;
        EXPECT_STREQ(row.type, node.GetTypeName()) << row.path;
        EXPECT_EQ(row.flags, node.GetNode()->m_MetaFlag & row.flags) << row.path;
    }
    EXPECT_EQ(8, tree.Root().FindChildByPath("m_DefaultMaterial.m_PathID").GetNode()->m_ByteSize);
}

TEST_F(PhysicsManagerTest, CheckedReadsClampRefuseAndFindTheOldName)
{
    struct Row
    {
        int32_t storedIterations;
        int expectedIterations;
    };
    // The stored count is held to 1 through 100: 0 and -5 become 1, 101 becomes 100, and 40 stays
    // as it is.
    for (const Row& row : {Row{0, 1}, Row{-5, 1}, Row{40, 40}, Row{101, 100}})
    {
        OldPhysicsManager stored;
        stored.solverIterations = row.storedIterations;
        CheckedReadFrom(stored, *m_Manager);
        EXPECT_EQ(row.expectedIterations, m_Manager->GetSolverIterationCount()) << row.storedIterations;
    }
    // These look at the state after the last row's read. The 3.0 was stored under the key
    // m_BounceTreshold, so it arrives only if the reader knows that spelling.
    EXPECT_EQ(3.0f, m_Manager->GetBounceThreshold());
    EXPECT_EQ(0.25f, m_Manager->GetSleepThreshold());
    EXPECT_EQ(0.02f, m_Manager->GetDefaultContactOffset());
    EXPECT_EQ(-4.0f, m_Manager->GetGravity().y);
    EXPECT_TRUE(m_Manager->GetEnableAdaptiveForce());
    EXPECT_TRUE(m_Manager->GetRaycastsHitTriggers()) << "a field the file lacks keeps its value";

    // m_Manager already holds 0.02 from the reads above. On a new manager a refused 0 leaves the
    // default 0.01, which the check below can tell apart.
    PhysicsManager* fresh = ProduceObject<PhysicsManager>(kPhysicsManagerClassID);
    OldPhysicsManager stored;
    stored.contactOffset = 0.0f;
    {
        LogRecorder log;
        CheckedReadFrom(stored, *fresh);
        EXPECT_EQ(1, log.Count("The default contact offset must be greater than zero"));
    }
    EXPECT_EQ(0.01f, fresh->GetDefaultContactOffset());
    DestroySingleObject(fresh);
}

TEST_F(PhysicsManagerTest, AStoredMatrixOfOtherThan32WordsIsPaddedOrCut)
{
    struct Row
    {
        size_t storedWords;
    };
    // With 5 stored words, words 0 to 4 are read as 0 and 5 to 31 are filled with ones; with none,
    // all 32 are ones; of 40, the first 32 are kept.
    for (const Row& row : {Row{5}, Row{0}, Row{40}})
    {
        OldPhysicsManager stored;
        // Zeros, because the padding is all ones: a word's value then tells whether it came from
        // the file.
        stored.matrix.assign(row.storedWords, 0x0u);
        CheckedReadFrom(stored, *m_Manager);
        std::vector<uint32_t>& matrix = m_Manager->GetLayerCollisionMatrix();
        ASSERT_EQ(32u, matrix.size()) << row.storedWords;
        const size_t kept = std::min<size_t>(row.storedWords, 32);
        EXPECT_EQ(kept == 0 ? 0xFFFFFFFFu : 0u, matrix[0]) << row.storedWords;
        EXPECT_EQ(kept == 32 ? 0u : 0xFFFFFFFFu, matrix[31]) << row.storedWords;
        // A clear bit means the pair is ignored. Word 31 is 0 only when the file supplied all 32
        // words, so the shorter rows must answer false.
        EXPECT_EQ(kept == 32, m_Manager->GetIgnoreLayerCollision(31, 2)) << row.storedWords;
    }
}

TEST_F(PhysicsManagerTest, TheLayerQueryRefusesLayersOutOfRange)
{
    // Clears bit 5 of word 3 and leaves bit 3 of word 5 set. The query reads just the word of its
    // first argument, so swapping the layers changes the answer.
    m_Manager->GetLayerCollisionMatrix()[3] &= ~(1u << 5);
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(5, 3));
    LogRecorder log;
    // An out-of-range layer on either side is logged and answered with false, which gives one
    // message per call.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 32));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(-1, 3));
    EXPECT_EQ(2, log.Count("layer numbers must be between 0 and 31"));
}

TEST(PhysicsFilterShader, OneTableOfLayersIgnoreListsTriggersCollisionsOffAndContinuousBits)
{
    PhysicsManager& manager = *GetPhysicsManager();
    std::vector<uint32_t>& matrix = manager.GetLayerCollisionMatrix();
    // One direction only, so the rows can show that A on 4 with B on 9 is suppressed while the
    // reverse order collides. The edit is on the running manager, because the filter shader takes
    // no manager as an argument.
    matrix[4] &= ~(1u << 9);
    using namespace PhysicsKit;
    struct Row
    {
        const char* name;
        // The filter words and attributes of each side. The collider address fills the two words
        // not listed here.
        uint32_t word0A, word2A, attributesA;
        uint32_t word0B, word2B, attributesB;
        uint16_t result;
        uint16_t pairFlags;
        // Rows that leave these out pass null on both sides, which makes both address words 0.
        const Collider* colliderA = nullptr;
        const Collider* colliderB = nullptr;
    };
    // Two colliders that ignore each other, and a third that ignores neither.
    auto* ignoring = ProduceObject<BoxCollider>(kBoxColliderClassID);
    auto* ignored = ProduceObject<BoxCollider>(kBoxColliderClassID);
    auto* bystander = ProduceObject<BoxCollider>(kBoxColliderClassID);
    // Called on one side only; the two ignore list rows check that the pair is suppressed in
    // either order.
    ignoring->IgnoreCollision(*ignored, true);
    const uint16_t kSolved = kPairSolveContact | kPairDetectDiscreteContact;
    // Going by the row names, word2 holds 1 for a static side and 2 for a dynamic one, with 0x10
    // for collisions off, 4 for continuous and 12 for continuous dynamic. Continuous detection is
    // added against a static side with 4, but against a dynamic side only with 12. The report
    // requests 0x0400 from A and 0x0800 from B both arrive, as 0x4 and 0x8. Suppressed rows expect
    // no pair flags.
    const Row rows[] = {
        {"plain", 0, 1, 0, 0, 2, 0, kFilterDefault, kSolved},
        {"ignored layers", 4, 1, 0, 9, 2, 0, kFilterSuppress, 0},
        {"other side of the layers", 9, 1, 0, 4, 2, 0, kFilterDefault, kSolved},
        {"collisions off A", 0, 2 | 0x10, 0, 0, 1, 0, kFilterSuppress, 0},
        {"collisions off B", 0, 1, 0, 0, 2 | 0x10, 0, kFilterSuppress, 0},
        {"trigger", 0, 1, 0, 0, 2, kFilterObjectTrigger, kFilterDefault, kPairNotifyTouchFound | kPairNotifyTouchLost},
        {"requested reports", 0x0400, 2, 0, 0x0800 | 3, 2, 0, kFilterDefault, uint16_t(kSolved | 0x4 | 0x8)},
        {"continuous body on static", 0, 2 | 4, 0, 0, 1, 0, kFilterDefault, uint16_t(kSolved | kPairDetectContinuousContact)},
        {"continuous body on dynamic", 0, 2 | 4, 0, 0, 2, 0, kFilterDefault, kSolved},
        {"continuous dynamic on dynamic", 0, 2 | 12, 0, 0, 2, 0, kFilterDefault,
         uint16_t(kSolved | kPairDetectContinuousContact)},
        {"ignore list", 0, 1, 0, 0, 2, 0, kFilterSuppress, 0, ignoring, ignored},
        {"ignore list, other side", 0, 1, 0, 0, 2, 0, kFilterSuppress, 0, ignored, ignoring},
        {"not on the ignore list", 0, 1, 0, 0, 2, 0, kFilterDefault, kSolved, ignoring, bystander},
        {"one side without a collider", 0, 1, 0, 0, 2, 0, kFilterDefault, kSolved, ignoring, nullptr},
    };
    auto words = [](const Collider* collider, uint32_t word0, uint32_t word2) {
        // Splits the address over two words: 0x00007F1234567890 gives 0x34567890 in the second and
        // 0x00007F12 in the fourth. Widening to 64 bits first keeps the shift by 32 defined where
        // pointers have 32 bits.
        const uint64_t address = reinterpret_cast<uintptr_t>(collider);
        return FilterData{word0, uint32_t(address), word2, uint32_t(address >> 32)};
    };
    for (const Row& row : rows)
    {
        uint16_t pairFlags = 0;
        const uint16_t result = PhysicsFilterShader(row.attributesA, words(row.colliderA, row.word0A, row.word2A),
                                                    row.attributesB, words(row.colliderB, row.word0B, row.word2B), pairFlags);
        EXPECT_EQ(row.result, result) << row.name;
        EXPECT_EQ(row.pairFlags, pairFlags) << row.name;
    }
    // The matrix belongs to the running manager, which later tests use too, so the cleared bit is
    // set again.
    matrix[4] |= 1u << 9;
    ignoring->IgnoreCollision(*ignored, false);
    EXPECT_FALSE(ignoring->IsIgnoring(ignored));
    EXPECT_FALSE(ignored->IsIgnoring(ignoring));
    for (Collider* collider : {ignoring, ignored, bystander})
        DestroySingleObject(collider);
}

TEST_F(PhysicsManagerTest, AwakeAfterLoadReachesTheLiveSceneAndNothingElse)
{
    PhysicsKit::Scene& scene = *GetDynamicsScene();
    PhysicsKit::Material& kitDefault = *GetDefaultPxMaterial();
    const uint32_t flags = scene.getFlags();
    // A marker value: had m_Manager's awake applied a default material, this would no longer be
    // 0.3.
    kitDefault.setDynamicFriction(0.3f);
    m_Manager->SetGravity(Vector3f(0.0f, -3.0f, 1.0f));
    m_Manager->SetBounceThreshold(5.0f);
    m_Manager->SetEnableAdaptiveForce(true);
    m_Manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(-3.0f, scene.getGravity().y);
    EXPECT_EQ(1.0f, scene.getGravity().z);
    EXPECT_EQ(5.0f, scene.getBounceThresholdVelocity());
    EXPECT_EQ(flags, scene.getFlags()) << "adaptive force waits for a new scene";
    EXPECT_EQ(0.3f, kitDefault.getDynamicFriction()) << "a manager outside the table leaves the default material";

    // The running manager is in the table, so its awake restores gravity and also writes the
    // default 0.6 over the marker.
    GetPhysicsManager()->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(-9.81f, scene.getGravity().y);
    EXPECT_EQ(0.6f, kitDefault.getDynamicFriction());
}

TEST_F(PhysicsManagerTest, AnUnloadKeepsASceneWithActorsAndRebuildsAnEmptyOne)
{
    PhysicMaterial* material = ProduceObject<PhysicMaterial>(kPhysicMaterialClassID);
    material->SetDynamicFriction(0.2f);
    // Gives the material a kit material before the first unload, so the test can follow it through
    // both.
    material->AwakeAfterLoad(kDefaultAwakeFromLoad);
    PhysicsKit::Scene* before = GetDynamicsScene();
    const uint32_t flags = before->getFlags();
    // Only a new scene takes this setting up, so the scene's flags reveal whether an unload
    // rebuilt it.
    GetPhysicsManager()->SetEnableAdaptiveForce(true);

    btSphereShape sphere(1.0f);
    btCollisionObject object;
    object.setCollisionShape(&sphere);
    // A bare Bullet object is enough to make the scene count as occupied. It lives on the stack,
    // so it must leave the world before the test ends, and before the second unload, which needs
    // an empty scene.
    before->getWorld().addCollisionObject(&object);
    PhysicsKit::Material* kitMaterial = material->GetKitMaterial();
    GetGlobalCallbacks().levelUnloaded.Invoke();
    EXPECT_EQ(before, GetDynamicsScene());
    EXPECT_EQ(kitMaterial, material->GetKitMaterial());
    EXPECT_EQ(flags, GetDynamicsScene()->getFlags());
    before->getWorld().removeCollisionObject(&object);

    // Taken before the rebuild: the same count afterwards means no kit material was lost or left
    // over.
    const uint32_t materials = GetPxPhysics()->getNbMaterials();
    GetDefaultPxMaterial()->setRestitution(0.5f);
    GetGlobalCallbacks().levelUnloaded.Invoke();
    // The scene is fetched again, as before no longer refers to a live one. Comparing the two
    // pointers would prove little, since a new scene can land at the old address; the flags show
    // the rebuild instead.
    PhysicsKit::Scene* after = GetDynamicsScene();
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(PhysicsKit::kSceneEnableContinuousDetection | PhysicsKit::kSceneAdaptiveForce, after->getFlags());
    EXPECT_EQ(GetPhysicsManager(), after->getSimulationEventCallback());
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_EQ(0.2f, material->GetKitMaterial()->getDynamicFriction());
    EXPECT_EQ(materials, GetPxPhysics()->getNbMaterials());
    EXPECT_EQ(0.0f, GetDefaultPxMaterial()->getRestitution()) << "the manager's awake applies the default material";
    EXPECT_EQ(-9.81f, after->getGravity().y);

    // TearDown does not reset the adaptive force, so the test turns it off and unloads once more
    // to leave a scene without that flag.
    GetPhysicsManager()->SetEnableAdaptiveForce(false);
    GetGlobalCallbacks().levelUnloaded.Invoke();
    EXPECT_EQ(PhysicsKit::kSceneEnableContinuousDetection, GetDynamicsScene()->getFlags());
    DestroySingleObject(material);
}

TEST(KitErrorStream, EachCodeAsTheLogWantsIt)
{
    using namespace PhysicsKit;
    struct Row
    {
        ErrorCode code;
        int expectedMode; // 0: nothing logged
        bool withFile;
    };
    // Both warning codes are dropped, debug info is logged as a plain message without its file,
    // and the remaining codes are errors that name the file.
    const Row rows[] = {
        {kErrorDebugWarning, 0, false},
        {kErrorPerfWarning, 0, false},
        {kErrorDebugInfo, kLogModeLog, false},
        {kErrorInvalidParameter, kLogModeError, true},
        {kErrorInvalidOperation, kLogModeError, true},
        {kErrorOutOfMemory, kLogModeError, true},
        {kErrorInternal, kLogModeError, true},
        {kErrorAbort, kLogModeError, true},
    };
    for (const Row& row : rows)
    {
        // A new recorder per row, so entries holds only what this one report logged.
        LogRecorder log;
        GetKitErrorStream().reportError(row.code, "kit report", "KitSource.cpp", 12);
        if (row.expectedMode == 0)
        {
            EXPECT_TRUE(log.entries.empty()) << row.code;
            continue;
        }
        // Stops here unless there is exactly one entry, since the next lines index entries[0].
        ASSERT_EQ(1u, log.entries.size()) << row.code;
        EXPECT_EQ(row.expectedMode, log.entries[0].mode) << row.code;
        EXPECT_EQ(row.withFile ? "KitSource.cpp" : "", log.entries[0].file) << row.code;
    }
}

TEST(KitServices, AStepRunsAndKitMemoryIsCounted)
{
    EXPECT_GT(GetKitAllocator().GetLiveBlockCount(), 0);
    PhysicsKit::Scene& scene = *GetDynamicsScene();
    // Declared before the body that points to it, so it is destroyed after it.
    btSphereShape sphere(0.5f);
    btRigidBody body(1.0f, nullptr, &sphere, btVector3(1.0f, 1.0f, 1.0f));
    scene.getWorld().addRigidBody(&body);
    EXPECT_TRUE(SimulateSceneStep(scene, 0.02f));
    // One step from rest under gravity alone: -9.81 * 0.02 = -0.1962, whatever the mass.
    EXPECT_FLOAT_EQ(-9.81f * 0.02f, body.getLinearVelocity().y());
    EXPECT_FALSE(scene.isSimulating());
    // The world keeps a pointer to the body, which is a local, so it has to be taken out before
    // the function returns.
    scene.getWorld().removeRigidBody(&body);
}
} // namespace

/*
 * Checks billboard renderers from their bounds and transforms through to the draws that reach the
 * graphics device. The fixture puts a recording device in place; tests build assets and renderers
 * with MakeAsset and MakeRenderer, hand them to DrawBatch, then read back the draws, world
 * positions and instance data. Recordings pile up over a test, so a second DrawBatch adds to the
 * first unless the test clears a list. After moving, turning or scaling a transform, a test asks
 * for the world bounds before it reads the renderer's matrix, scale or yaw. The last tests look at
 * the records behind the renderers: how they are shared, reused and handed out on two threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Records the "_InstanceData" of every property block applied (NaN when a block has none), the
// world positions set, and the draws.
class BillboardRecordingDevice : public MemoryGfxDevice
{
public:
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount, const uint32_t* values,
                                size_t) override
    {
        // NaN compares unequal to everything, itself included, so a test that expects a value
        // fails when the block carried none, where a zero default could pass by chance.
        Vector4f data(NAN, NAN, NAN, NAN);
        const int32_t name = FastPropertyName("_InstanceData").index;
        // The offset is added to a uint32_t pointer, so it counts 32-bit words and not bytes. The
        // memcpy moves the four floats out of the word array without reading it through a pointer
        // of another type.
        for (size_t i = 0; i < entryCount; ++i)
            if (entries[i].name == name)
                std::memcpy(&data, values + entries[i].offset, sizeof(data));
        instanceData.push_back(data);
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType) override
    {
        // Only the translation is kept. The call still goes on to the base device, unlike
        // SetShaderPropertyBlock, which records and stops there.
        worldPositions.push_back(matrix.GetPosition());
        MemoryGfxDevice::SetWorldMatrixAndType(matrix, transformType);
    }

    // Billboards drawn one by one: a batched run draws with the identity world matrix, and the
    // tests place single billboards away from the origin.
    size_t SingleDraws() const
    {
        // Counts the recorded positions that differ from the origin. A lone billboard placed at
        // the origin would pass for a batched run, so a test that relies on this count has to give
        // its billboards a non-zero position, for example float(i + 1) instead of float(i).
        size_t count = 0;
        for (const Vector3f& position : worldPositions)
            count += position == Vector3f(0.0f, 0.0f, 0.0f) ? 0 : 1;
        return count;
    }

    std::vector<Vector4f> instanceData;
    std::vector<Vector3f> worldPositions;
};

class BillboardRendererTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // Set after the base SetUp, so that the recorder is the current device when the test body
        // starts.
        SetGfxDevice(&m_Recorder);
    }

    void TearDown() override
    {
        // IDs are kept instead of pointers because an object may be gone by now; its ID then
        // yields null and is skipped. The order matters: objects go first, then the updates their
        // destruction left pending are processed, then the registry gets its hook to drop records
        // without renderers, and only then is the base fixture torn down.
        for (InstanceID id : m_GameObjects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        GetBillboardRendererRegistryPtr()->OnBeforeCameraRender();
        MeshTest::TearDown();
    }

    // The corners are all (0, 0) and the indices all 0, so the geometry covers no area. Tests use
    // it for its vertex and index counts, which decide where a run splits. The size is fixed at
    // width 4, bottom 1 and height 6, and the expected bounds follow from these numbers.
    BillboardAsset* MakeAsset(int vertexCount = 4, int indexCount = 6)
    {
        // Made on first use and then reused, so that different assets of one test have the same
        // material and can share a batch.
        if (m_Material == nullptr)
            m_Material = Make<Material>(Material::kClassID);
        auto* asset = Make<BillboardAsset>(kBillboardAssetClassID);
        asset->SetWidth(4.0f);
        asset->SetBottom(1.0f);
        asset->SetHeight(6.0f);
        const Vector4f image(0.0f, 0.0f, 1.0f, 1.0f);
        asset->SetImages(&image, nullptr, 1);
        std::vector<Vector2f> corners(size_t(vertexCount), Vector2f(0.0f, 0.0f));
        std::vector<uint16_t> indices(size_t(indexCount), 0);
        asset->SetGeometry(corners.data(), vertexCount, indices.data(), indexCount);
        asset->SetMaterial(PPtr<Material>(m_Material));
        return asset;
    }

    // The asset may be null, which gives a renderer with nothing to draw. The reference stays
    // valid until the game object is destroyed, which TearDown does through the recorded ID.
    BillboardRenderer& MakeRenderer(BillboardAsset* asset, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Billboard");
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        auto* renderer = static_cast<BillboardRenderer*>(AddComponent(*gameObject, kBillboardRendererClassID, nullptr, nullptr));
        renderer->SetBillboard(PPtr<BillboardAsset>(asset));
        // Without this flush the new component's changes would still be pending when the test
        // reads its registration, batch material or entry mesh.
        Renderer::ProcessPendingUpdates();
        return *renderer;
    }

    // Several callers ignore the returned box and call this for its effect on the renderer: they
    // expect GetWorldMatrix, GetScaleX, GetScaleY and GetYaw to match the transform afterwards.
    static AABB WorldBounds(BillboardRenderer& renderer)
    {
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        return bounds;
    }

    // Draws the renderers as the batch renderer hands them over.
    void DrawBatch(const std::vector<BillboardRenderer*>& renderers, bool allowDynamicBatching)
    {
        // The list must not be empty, since the first renderer draws for the whole batch. The
        // batch points into this vector, which therefore has to outlive the RenderDynamicBatch
        // call.
        std::vector<BatchInstance> instances;
        for (BillboardRenderer* renderer : renderers)
        {
            // Brings the matrix up to date before it goes into the instance; a test may have
            // turned the transform since the renderer was made.
            WorldBounds(*renderer);
            instances.push_back(BatchInstance{renderer->GetWorldMatrix(), renderer->GetBatchRenderer(), 0, 0});
        }
        const MeshBatch batch = {instances.data(), uint32_t(instances.size()), allowDynamicBatching ? 1u : 0u};
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        renderers[0]->RenderDynamicBatch(batch, m_Channels);
    }

    BillboardRecordingDevice m_Recorder;
    RecordingScene m_Scene;
    ChannelAssigns m_Channels;

private:
    // Null until the first MakeAsset call of a test.
    Material* m_Material = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(BillboardRendererTest, DefaultsLeaveShadowsAndProbesOff)
{
    // Nothing but the billboard is set on this renderer, so the values below are the ones a new
    // component starts with.
    BillboardRenderer& renderer = MakeRenderer(MakeAsset());
    EXPECT_EQ(kRendererBillboard, renderer.GetRendererKind());
    EXPECT_EQ(0, renderer.GetCastShadows());
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(0, renderer.GetLightProbeUsage());
    EXPECT_EQ(0, renderer.GetReflectionProbeUsage());
    EXPECT_EQ(1, renderer.GetMaterialCount());
}

TEST_F(BillboardRendererTest, BoundsComeFromWidthBottomAndHeight)
{
    BillboardRenderer& renderer = MakeRenderer(MakeAsset());
    WorldBounds(renderer);
    // The centre lies at bottom plus half the height: 1 + 6 / 2 = 4. Half the width gives 2 for x
    // and half the height gives 3 for y.
    EXPECT_EQ(Vector3f(0.0f, 4.0f, 0.0f), renderer.GetLocalAABB().m_Center);
    EXPECT_EQ(Vector3f(2.0f, 3.0f, 3.0f), renderer.GetLocalAABB().m_Extent);

    // A renderer without an asset has an empty box and its Render call returns false, yet it still
    // counts as registered.
    BillboardRenderer& missing = MakeRenderer(nullptr);
    WorldBounds(missing);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), missing.GetLocalAABB().m_Extent);
    EXPECT_EQ(nullptr, missing.GetBatchMaterial()) << "registered, but nothing to draw";
    EXPECT_TRUE(missing.IsRegistered());
    EXPECT_FALSE(missing.Render(0, m_Channels));
}

TEST_F(BillboardRendererTest, WorldScaleSizesAndYawTurnsTheBillboard)
{
    BillboardRenderer& renderer = MakeRenderer(MakeAsset(), Vector3f(1.0f, 2.0f, 3.0f));
    Transform& transform = *renderer.GetGameObject().GetTransform();
    // Three different factors show which axis each result comes from. The z factor of 5 must not
    // turn up anywhere: the third diagonal element of the matrix takes the x factor, 2.
    transform.SetLocalScale(Vector3f(2.0f, 3.0f, 5.0f));
    const AABB bounds = WorldBounds(renderer);
    EXPECT_EQ(2.0f, renderer.GetScaleX());
    EXPECT_EQ(3.0f, renderer.GetScaleY());
    const Matrix4x4f& world = renderer.GetWorldMatrix();
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), world.GetPosition());
    EXPECT_EQ(2.0f, world.Get(0, 0));
    EXPECT_EQ(3.0f, world.Get(1, 1));
    EXPECT_EQ(2.0f, world.Get(2, 2));
    // The local centre height of 4 is scaled by 3 and moved up by the position: 2 + 3 * 4 = 14.
    EXPECT_EQ(Vector3f(1.0f, 14.0f, 3.0f), bounds.m_Center);

    // Yaw is wrapped into one positive turn: -90 degrees reads back as 270, which is 1.5 pi, and
    // 370 as 10. The last row returns to zero to show that no earlier angle lingers.
    struct Row
    {
        float degrees;
        float yaw;
    } rows[] = {{-90.0f, 1.5f * kPI}, {370.0f, 10.0f * kPI / 180.0f}, {0.0f, 0.0f}};
    for (const Row& row : rows)
    {
        transform.SetRotation(EulerToQuaternion(Vector3f(0.0f, row.degrees * kPI / 180.0f, 0.0f)));
        WorldBounds(renderer);
        EXPECT_NEAR(row.yaw, renderer.GetYaw(), 1e-4f) << row.degrees;
        // An element off the diagonal would become non-zero if the yaw were put into the matrix.
        // The angle travels separately, in the third component of the instance data.
        EXPECT_EQ(0.0f, renderer.GetWorldMatrix().Get(0, 2)) << "the matrix never turns";
    }
}

// Batching is allowed here, but a run of one gains nothing from it, so the billboard keeps its own
// world matrix and passes scale and yaw through the property block.
TEST_F(BillboardRendererTest, AOneInstanceRunIsDrawnAloneWithItsInstanceData)
{
    BillboardRenderer& renderer = MakeRenderer(MakeAsset(), Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_NE(nullptr, renderer.GetBatchMaterial());
    ASSERT_NE(nullptr, renderer.GetEntryMesh());
    EXPECT_TRUE(renderer.CanDynamicBatch());
    EXPECT_EQ(renderer.GetBatchMaterial(), static_cast<Material*>(renderer.GetMaterial(0)));
    renderer.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.0f, kPI / 2.0f, 0.0f)));
    DrawBatch({&renderer}, true);
    ASSERT_EQ(1u, m_Recorder.draws.size());
    ASSERT_EQ(1u, m_Recorder.worldPositions.size());
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), m_Recorder.worldPositions[0]);
    ASSERT_FALSE(m_Recorder.instanceData.empty());
    // The last block applied is the one in force for the draw. Its components are x scale, y
    // scale, yaw and a fourth value of 0, so an unscaled billboard turned by 90 degrees gives (1,
    // 1, pi / 2, 0).
    const Vector4f data = m_Recorder.instanceData.back();
    EXPECT_EQ(1.0f, data.x);
    EXPECT_EQ(1.0f, data.y);
    EXPECT_NEAR(kPI / 2.0f, data.z, 1e-4f);
    EXPECT_EQ(0.0f, data.w);
}

// The two limits close a run differently. The index limit is checked after adding, so the
// billboard that crosses it still belongs to the run; the vertex limit is checked before adding,
// so a billboard that would not fit starts the next run.
TEST_F(BillboardRendererTest, RunsSplitAtTheIndexAndVertexLimits)
{
    // 3000 indices each: the index sum passes 32000 with the eleventh.
    BillboardAsset* heavy = MakeAsset(8, 3000);
    std::vector<BillboardRenderer*> renderers;
    for (int i = 0; i < 13; ++i)
        renderers.push_back(&MakeRenderer(heavy, Vector3f(float(i + 1), 0.0f, 0.0f)));
    DrawBatch(renderers, true);
    // Ten billboards make 30000 indices, still under the limit; the eleventh makes 33000 and
    // closes the run. The two left over form the second draw.
    ASSERT_EQ(2u, m_Recorder.draws.size());
    EXPECT_EQ(11u * 3000u, m_Recorder.draws[0].indices.size());
    EXPECT_EQ(0u, m_Recorder.SingleDraws()) << "both runs were batched";
    EXPECT_EQ(2u * 3000u, m_Recorder.draws[1].indices.size());

    // 30000 vertices each: a third would take the run past what 16-bit indices address.
    m_Recorder.draws.clear();
    BillboardAsset* dense = MakeAsset(30000, 3);
    std::vector<BillboardRenderer*> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(&MakeRenderer(dense, Vector3f(1.0f, 0.0f, 0.0f)));
    // Two billboards make 60000 vertices, and a third would make 90000. The world positions were
    // not cleared, but the first half left no single draws, so the count of one below comes from
    // this batch alone.
    DrawBatch(three, true);
    ASSERT_EQ(2u, m_Recorder.draws.size());
    EXPECT_EQ(6u, m_Recorder.draws[0].indices.size()) << "two instances";
    EXPECT_EQ(1u, m_Recorder.SingleDraws()) << "the third alone";
}

TEST_F(BillboardRendererTest, RunsCloseExactlyAtTheVertexLimit)
{
    // 16384 vertices each: the fourth brings the sum to 65536 and ends the run with itself.
    BillboardAsset* quarter = MakeAsset(16384, 6);
    std::vector<BillboardRenderer*> renderers;
    for (int i = 0; i < 6; ++i)
        renderers.push_back(&MakeRenderer(quarter, Vector3f(1.0f, 0.0f, 0.0f)));
    DrawBatch(renderers, true);
    // Vertices 0 to 65535 are just what a 16-bit index can reach, so a sum of 65536 is still
    // allowed. Six billboards split into four and two, and as both runs hold more than one,
    // neither falls back to a single draw.
    ASSERT_EQ(2u, m_Recorder.draws.size());
    EXPECT_EQ(4u * 6u, m_Recorder.draws[0].indices.size());
    EXPECT_EQ(2u * 6u, m_Recorder.draws[1].indices.size());
    EXPECT_EQ(0u, m_Recorder.SingleDraws());
}

// Compares two ways into the batch manager: the run drawn from the renderers' records, and the
// same billboards added one at a time with AddInstance. Both must skip the same billboards and
// write the same vertices and indices.
TEST_F(BillboardRendererTest, ARunOfMixedRenderersAddsWhatAddInstanceWouldAdd)
{
    // Two assets of one batch, a renderer of no size, one whose asset has no batch (no images),
    // and changes of asset back and forth.
    BillboardAsset* a = MakeAsset(4, 6);
    BillboardAsset* b = MakeAsset(3, 3);
    BillboardAsset* unbatched = MakeAsset(4, 6);
    unbatched->SetImages(nullptr, nullptr, 0);
    BillboardAsset* order[] = {a, a, b, b, a, unbatched, a, b, b};
    std::vector<BillboardRenderer*> renderers;
    for (size_t i = 0; i < std::size(order); ++i)
    {
        BillboardRenderer& renderer = MakeRenderer(order[i], Vector3f(float(i + 1), 2.0f, 3.0f));
        // Scale, yaw and position differ from one billboard to the next, so a value taken from the
        // wrong renderer shows up in the vertex bytes. The fourth has a y scale of 0 and must add
        // nothing.
        renderer.GetGameObject().GetTransform()->SetLocalScale(Vector3f(1.0f + float(i), i == 3 ? 0.0f : 2.0f, 1.0f));
        renderer.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.1f * float(i), 0.0f)));
        WorldBounds(renderer);
        renderers.push_back(&renderer);
    }
    ASSERT_EQ(nullptr, renderers[5]->GetEntryMesh());
    DrawBatch(renderers, true);
    ASSERT_EQ(1u, m_Recorder.draws.size());
    EXPECT_EQ(0u, m_Recorder.SingleDraws());
    // Copied, because the list is cleared before the second draw is made.
    const MemoryGfxDevice::Draw batched = m_Recorder.draws[0];

    m_Recorder.draws.clear();
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // Selects the batch that the AddInstance calls below fill. It uses the channels that DrawBatch
    // bound, so this has to come after it.
    ASSERT_TRUE(manager.FindBatch(renderers[0]->GetBatchMaterial(), m_Channels));
    for (BillboardRenderer* renderer : renderers)
        manager.AddInstance(renderer->GetBillboard().GetInstanceID(), renderer->GetWorldMatrix().GetPosition(),
                            renderer->GetScaleX(), renderer->GetScaleY(), renderer->GetYaw(), 0.0f);
    manager.DrawRun();
    ASSERT_EQ(1u, m_Recorder.draws.size());
    const MemoryGfxDevice::Draw& added = m_Recorder.draws[0];

    // Four billboards of a and three of b have a size and a batch.
    EXPECT_EQ(4u * 4u + 3u * 3u, batched.range.vertexCount);
    EXPECT_EQ(added.range.vertexCount, batched.range.vertexCount);
    EXPECT_EQ(added.indices, batched.indices);
    const size_t stride = batched.stream.stride;
    ASSERT_EQ(size_t(BillboardBatchManager::kStride), stride);
    // The two runs may start at different places in the vertex stream, so only the bytes of each
    // draw's own range are compared, counted from its first vertex.
    const auto bytesOf = [stride](const MemoryGfxDevice::Draw& draw) {
        const uint8_t* first = draw.vertices.data() + draw.range.firstVertex * stride;
        return std::vector<uint8_t>(first, first + draw.range.vertexCount * stride);
    };
    EXPECT_EQ(bytesOf(added), bytesOf(batched));
}

TEST_F(BillboardRendererTest, WithoutDynamicBatchingEveryBillboardIsDrawnAlone)
{
    BillboardAsset* asset = MakeAsset();
    std::vector<BillboardRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
        renderers.push_back(&MakeRenderer(asset, Vector3f(float(i), 0.0f, 0.0f)));
    DrawBatch(renderers, false);
    EXPECT_EQ(4u, m_Recorder.draws.size());
    // The first billboard stands at the origin, where SingleDraws would miss it, so the test
    // counts the recorded positions themselves.
    ASSERT_EQ(4u, m_Recorder.worldPositions.size());
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 0.0f), m_Recorder.worldPositions[3]);
}

TEST_F(BillboardRendererTest, RenderersOfOneAssetShareARecordUntilBothLeave)
{
    BillboardAsset* asset = MakeAsset();
    const int32_t id = asset->GetInstanceID();
    BillboardRendererRegistry& registry = *GetBillboardRendererRegistryPtr();
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // Clears out records that no renderer uses any more, so that the count taken next is a steady
    // baseline.
    registry.OnBeforeCameraRender();
    const size_t records = registry.GetRecordCount();
    BillboardRenderer& first = MakeRenderer(asset);
    BillboardRenderer& second = MakeRenderer(asset);
    EXPECT_EQ(records + 1, registry.GetRecordCount());
    // Two renderers of one asset add a single record to the registry and two references to the
    // manager's entry.
    EXPECT_EQ(2, manager.FindEntry(id)->referenceCount);
    Material* material = first.GetBatchMaterial();
    ASSERT_NE(nullptr, material);

    // Deactivating takes the renderer out at once, without a flush. The other one must keep its
    // batch material, and the entry one reference.
    first.GetGameObject().SetActive(false);
    EXPECT_FALSE(first.IsRegistered());
    EXPECT_EQ(nullptr, first.GetBatchMaterial());
    registry.OnBeforeCameraRender();
    EXPECT_EQ(material, second.GetBatchMaterial());
    EXPECT_EQ(1, manager.FindEntry(id)->referenceCount);

    second.GetGameObject().SetActive(false);
    // The manager's entry goes as soon as the last renderer leaves, while the registry's record
    // stays until the next OnBeforeCameraRender. Code that walks the records between the two must
    // expect one without an entry.
    EXPECT_EQ(nullptr, manager.FindEntry(id));
    EXPECT_EQ(records + 1, registry.GetRecordCount());
    registry.OnBeforeCameraRender();
    EXPECT_EQ(records, registry.GetRecordCount());
}
TEST_F(BillboardRendererTest, TheBatchInterfaceIsADrawRecordFollowingItsRenderer)
{
    BillboardAsset* asset = MakeAsset();
    BillboardRenderer& renderer = MakeRenderer(asset, Vector3f(1.0f, 0.0f, 0.0f));
    Transform& transform = *renderer.GetGameObject().GetTransform();
    transform.SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    transform.SetRotation(EulerToQuaternion(Vector3f(0.0f, kPI / 2.0f, 0.0f)));
    WorldBounds(renderer);
    // The batch renderer interface is implemented by the record, so the cast gets back to its
    // fields. Each is compared with the renderer's own state after the transform was changed.
    const auto* record = static_cast<const BillboardDrawRecord*>(renderer.GetBatchRenderer());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(&renderer, record->owner);
    EXPECT_EQ(asset->GetInstanceID(), record->billboard.GetInstanceID());
    ASSERT_NE(nullptr, record->entryMesh);
    EXPECT_EQ(renderer.GetEntryMesh(), record->entryMesh);
    EXPECT_NEAR(2.0f, record->scaleX, 1e-5f);
    EXPECT_NEAR(3.0f, record->scaleY, 1e-5f);
    EXPECT_NEAR(kPI / 2.0f, record->yaw, 1e-4f);
    EXPECT_EQ(0.0f, record->fourthValue);
    RendererMeshInfo info;
    // A billboard has no mesh to report through the general interface; the call returns false and
    // leaves the mesh null.
    EXPECT_FALSE(renderer.GetBatchRenderer()->GetRendererMeshInfo(info));
    EXPECT_EQ(nullptr, info.mesh);

    // A freed record is handed out first, and starts from the defaults.
    const auto produce = [] {
        return static_cast<BillboardRenderer*>(
            Object::Produce(kBillboardRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
    };
    // This renderer fills its record with an asset, a material and a mesh before it is destroyed,
    // so that anything left behind would be seen in the next user of the record.
    BillboardRenderer* dropped = produce();
    dropped->SetBillboard(PPtr<BillboardAsset>(asset));
    dropped->SetBatchMaterialAndMesh(renderer.GetBatchMaterial(), renderer.GetEntryMesh());
    const IBatchRenderer* droppedRecord = dropped->GetBatchRenderer();
    DestroySingleObject(dropped);
    BillboardRenderer* fresh = produce();
    const auto* freshRecord = static_cast<const BillboardDrawRecord*>(fresh->GetBatchRenderer());
    // The old pointer is only compared, not followed. Equal addresses show that the freed record
    // was reused, and the checks below that it was reset: no billboard or mesh, scales of 1 and a
    // yaw of 0.
    EXPECT_EQ(droppedRecord, freshRecord);
    EXPECT_EQ(fresh, freshRecord->owner);
    EXPECT_EQ(0, freshRecord->billboard.GetInstanceID());
    EXPECT_EQ(nullptr, freshRecord->entryMesh);
    EXPECT_EQ(1.0f, freshRecord->scaleX);
    EXPECT_EQ(1.0f, freshRecord->scaleY);
    EXPECT_EQ(0.0f, freshRecord->yaw);
    EXPECT_FALSE(fresh->CanDynamicBatch());
    DestroySingleObject(fresh);
}

TEST_F(BillboardRendererTest, RenderersMadeOnTwoThreadsAtOnceGetRecordsOfTheirOwn)
{
    // The persistent manager makes objects on its loading thread while the main thread makes others.
    constexpr int kPerThread = 600;
    // Such objects come with the IDs their files give them and enter the object table later.
    std::vector<BillboardRenderer*> made[2];
    // The IDs run from firstID in steps of 2, so the threads use 700000 to 701198 and 800000 to
    // 801198 and cannot collide.
    const auto make = [](std::vector<BillboardRenderer*>& out, InstanceID firstID) {
        for (int i = 0; i < kPerThread; ++i)
            out.push_back(static_cast<BillboardRenderer*>(Object::Produce(
                kBillboardRendererClassID, firstID + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread)));
    };
    // Each thread fills its own vector, so the vectors need no lock; what the threads share is the
    // creation of objects and records. The std::ref is needed because std::thread would otherwise
    // copy the argument.
    std::thread loader(make, std::ref(made[0]), InstanceID(700000));
    make(made[1], InstanceID(800000));
    // The loader's vector may be read only after the join.
    loader.join();
    // All the renderers are still alive while their records are collected, so a record handed out
    // twice would make the set smaller than 1200.
    std::set<const IBatchRenderer*> records;
    for (const std::vector<BillboardRenderer*>& renderers : made)
        for (BillboardRenderer* renderer : renderers)
        {
            ASSERT_NE(nullptr, renderer);
            records.insert(renderer->GetBatchRenderer());
            EXPECT_EQ(renderer, static_cast<const BillboardDrawRecord*>(renderer->GetBatchRenderer())->owner);
        }
    EXPECT_EQ(size_t(2 * kPerThread), records.size());
    for (const std::vector<BillboardRenderer*>& renderers : made)
        for (BillboardRenderer* renderer : renderers)
            Object::DeleteObject(renderer);
}
} // namespace

/*
 * Checks how billboard assets are grouped into batches, when batch materials and entry meshes are
 * rebuilt, and how a run of instances becomes one draw. A test makes assets through the fixture
 * and registers them by instance ID; the manager then answers queries about their entries,
 * batches, materials and meshes. Later changes to an asset reach the manager in
 * OnBeforeCameraRender, so tests call it between a change and the checks. Drawing has its own
 * order: FindBatch selects the batch, AddInstance fills the run and DrawRun ends it. Damaged
 * assets are made by writing raw fields and reading them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Unit quad with its origin at the middle of the bottom edge: x runs from -0.5 to 0.5 and y from 0
// to 1.
const Vector2f kQuadCorners[4] = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(0.5f, 1.0f), Vector2f(-0.5f, 1.0f)};
// Two triangles sharing the edge from corner 0 to corner 2. With four corners, 3 is the largest
// valid index.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Kept at file scope so that the callback set by InstallFaceCameraSetting can read it without a
// capture. TearDown does not reset it.
bool s_BillboardsFaceCamera = false;

// A billboard asset's stored fields, free to disagree with each other as a damaged file's may.
struct StoredBillboard
{
    std::string name;
    float width = 2.0f;
    float bottom = 0.5f;
    float height = 3.0f;
    std::vector<Vector4f> imageTexCoords;
    // One flag per image in an asset whose arrays agree; the damage cases store fewer, and one
    // case stores more.
    std::vector<uint8_t> rotated;
    std::vector<Vector2f> vertices;
    std::vector<uint16_t> indices;
    PPtr<Material> material;

    static const char* GetTypeString() { return "BillboardAsset"; }
    // The written bytes are read back by BillboardAsset::TransferRead, so the order, types and
    // alignment of the fields have to match what the asset reads.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", 1);
        transfer.Transfer(width, "width");
        transfer.Transfer(bottom, "bottom");
        transfer.Transfer(height, "height");
        transfer.Transfer(imageTexCoords, "imageTexCoords");
        transfer.Transfer(rotated, "rotated");
        // One byte per flag can leave the stream at an odd position, as a single flag or five
        // flags do.
        transfer.Align();
        transfer.Transfer(vertices, "vertices");
        transfer.Align();
        transfer.Transfer(indices, "indices");
        // Indices take two bytes each, so an odd count such as three ends after 6 bytes, off a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(material, "material");
    }
};

// A batch manager of the test's own over billboard assets it makes; registrations are undone at
// the end, which destroys the batch materials and entry meshes.
class BillboardBatchManagerTest : public MeshTest
{
protected:
    // Registrations go first, while the source materials still exist, then the materials, then the
    // services, and the base fixture last.
    void TearDown() override
    {
        for (int32_t id : m_Registered)
            m_Manager.RemoveBillboardAsset(id);
        // Looking the object up by ID skips a material that is already gone instead of destroying
        // it twice.
        for (InstanceID id : m_Materials)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroySingleObject(object);
        // Default services drop the face-camera callback, so it cannot affect later tests.
        SetRendererServices(RendererServices());
        MeshTest::TearDown();
    }

    // Each material differs from the others in one saved value, so each has a key of its own.
    Material* MakeMaterial()
    {
        Material* material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        m_Materials.push_back(material->GetInstanceID());
        // The serial is the list's size after the push: 1 for the first material, 2 for the
        // second. Without it, two new materials would share a batch key and their assets could
        // land in one batch.
        material->GetSavedPropertiesForEditing().m_Floats[FastPropertyName("_Serial")] = float(m_Materials.size());
        return material;
    }

    // The fixed size of 2 by 3 and the bottom of 0.5 reappear in the expected "_TreeSize" values.
    // A null material is accepted and gives an asset that is not batched.
    BillboardAsset* MakeAsset(int imageCount, Material* material, const char* name = "Tree")
    {
        auto* asset = Make<BillboardAsset>(kBillboardAssetClassID);
        asset->SetName(name);
        asset->SetWidth(2.0f);
        asset->SetHeight(3.0f);
        asset->SetBottom(0.5f);
        std::vector<Vector4f> images;
        std::vector<uint8_t> rotated;
        for (int i = 0; i < imageCount; ++i)
        {
            // The image's number is stored in x, so a test can tell which image landed in which
            // table slot. Odd images are flagged as rotated: image 1 is (1, 0.25, 0.5, 0.75) with
            // flag 1.
            images.push_back(Vector4f(float(i), 0.25f, 0.5f, 0.75f));
            rotated.push_back(uint8_t(i & 1));
        }
        asset->SetImages(images.data(), rotated.data(), imageCount);
        asset->SetGeometry(kQuadCorners, 4, kQuadIndices, 6);
        asset->SetMaterial(PPtr<Material>(material));
        return asset;
    }

    // An asset read from stored fields, checked as the loader checks what it has read.
    BillboardAsset* LoadAsset(StoredBillboard& stored)
    {
        std::vector<uint8_t> bytes = WriteFields(stored);
        // The length is taken before the padding, so the reader is given the end of the real data
        // and not the end of the block.
        const size_t length = bytes.size();
        // The cacher reads whole blocks, so the buffer is padded with zeros to one block. The
        // stored fields have to fit in that block.
        bytes.resize(BlockMemoryCacheWriter::kBlockSize, 0);
        uint8_t* blocks[] = {bytes.data()};
        MemoryCacherReadBlocks cacher(blocks, length, bytes.size());
        NativeStreamReader reader(0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, length);
        auto* asset = Make<BillboardAsset>(kBillboardAssetClassID);
        asset->TransferRead(reader);
        asset->CheckConsistency();
        return asset;
    }

    // Records one ID per call, which lets TearDown balance the manager's registration count. Tests
    // that remove an asset themselves call the manager directly instead.
    void Register(const BillboardAsset* asset)
    {
        m_Manager.AddBillboardAsset(asset->GetInstanceID());
        m_Registered.push_back(asset->GetInstanceID());
    }

    // Null means either that the asset has no entry or that its entry is in no batch; check
    // FindEntry to tell the two apart.
    const BillboardBatch* BatchOf(const BillboardAsset* asset) const
    {
        const BillboardBatchMember* entry = m_Manager.FindEntry(asset->GetInstanceID());
        return entry != nullptr ? entry->batch : nullptr;
    }

    // Starts from default services and replaces the whole set, so services installed earlier are
    // lost.
    void InstallFaceCameraSetting()
    {
        RendererServices services;
        services.billboardsFaceCameraPosition = [] { return s_BillboardsFaceCamera; };
        SetRendererServices(services);
    }

    static Matrix4x4f UnrotatedCameraToWorld()
    {
        // The view looks along -z: its z axis in world space is (0, 0, -1).
        Matrix4x4f matrix;
        // Scaling z by -1 leaves the camera's x axis at (1, 0, 0) and its y axis at (0, 1, 0).
        matrix.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        return matrix;
    }

    BillboardBatchManager m_Manager;

private:
    // May hold the same ID more than once, one for each registration to undo.
    std::vector<int32_t> m_Registered;
    // IDs instead of pointers, because an ID can still be looked up after its object is destroyed.
    std::vector<InstanceID> m_Materials;
};

TEST_F(BillboardBatchManagerTest, RegistrationIsCountedAndTheLastRemovalDeletesTheBatchAndItsMaterials)
{
    BillboardAsset* asset = MakeAsset(4, MakeMaterial());
    const int32_t id = asset->GetInstanceID();
    // Added twice without Register: the test removes both registrations itself, and TearDown must
    // not remove them again.
    m_Manager.AddBillboardAsset(id);
    m_Manager.AddBillboardAsset(id);
    ASSERT_EQ(1u, m_Manager.GetBatchCount());
    // A batch has two materials, one for renderers and one for terrain, and they must be separate
    // objects.
    Material* rendererMaterial = m_Manager.GetRendererBatchMaterial(id);
    Material* terrainMaterial = m_Manager.GetBatchMaterial(id);
    ASSERT_NE(nullptr, rendererMaterial);
    ASSERT_NE(nullptr, terrainMaterial);
    EXPECT_NE(rendererMaterial, terrainMaterial);
    EXPECT_STREQ("BillboardBatchManager Material", rendererMaterial->GetName());
    EXPECT_EQ(Object::kHideAndDontSave, rendererMaterial->GetHideFlags());
    Mesh* mesh = m_Manager.GetEntryMesh(id);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(Object::kHideAndDontSave, mesh->GetHideFlags());
    // The IDs are saved while the objects live, since the pointers cannot be used after the last
    // removal.
    const InstanceID materialIDs[2] = {rendererMaterial->GetInstanceID(), terrainMaterial->GetInstanceID()};
    const InstanceID meshID = mesh->GetInstanceID();

    // The count goes from 2 to 1, so the batch and its material have to survive unchanged. Only
    // the second removal brings it to 0.
    m_Manager.RemoveBillboardAsset(id);
    EXPECT_EQ(1u, m_Manager.GetBatchCount());
    EXPECT_EQ(rendererMaterial, m_Manager.GetRendererBatchMaterial(id));
    m_Manager.RemoveBillboardAsset(id);
    EXPECT_EQ(0u, m_Manager.GetBatchCount());
    EXPECT_EQ(nullptr, m_Manager.FindEntry(id));
    for (InstanceID materialID : materialIDs)
        EXPECT_EQ(nullptr, Object::IDToPointer(materialID, 0));
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID, 0));
    // ID 0 stands for no object, and adding it must not create an entry.
    m_Manager.AddBillboardAsset(0);
    EXPECT_EQ(nullptr, m_Manager.FindEntry(0));
}

TEST_F(BillboardBatchManagerTest, BatchesHoldFourAssetsAndThirtyTwoImages)
{
    Material* material = MakeMaterial();
    std::vector<BillboardAsset*> four;
    // Five assets of 4 images make 20, well under the image limit, so it is the limit of four
    // members that sends the fifth to a second batch.
    for (int i = 0; i < 5; ++i)
    {
        four.push_back(MakeAsset(4, material));
        Register(four.back());
    }
    ASSERT_EQ(2u, m_Manager.GetBatchCount()) << "five assets of one key";
    EXPECT_EQ(BatchOf(four[0]), BatchOf(four[3]));
    EXPECT_NE(BatchOf(four[0]), BatchOf(four[4]));

    // The opposite case: two members are under the limit of four, but 20 + 20 = 40 images exceed
    // 32. Both assets share one material, so the key does not separate them.
    BillboardAsset* twenty = MakeAsset(20, MakeMaterial());
    BillboardAsset* twentyMore = MakeAsset(20, twenty->GetMaterial());
    Register(twenty);
    Register(twentyMore);
    EXPECT_NE(BatchOf(twenty), BatchOf(twentyMore)) << "40 images do not fit one batch";
}

TEST_F(BillboardBatchManagerTest, ImageCountsDecideWhetherAnAssetIsBatched)
{
    LogCapture log;
    // Exactly at the limit: 32 images still fit a batch and log nothing.
    BillboardAsset* full = MakeAsset(32, MakeMaterial(), "Full");
    Register(full);
    EXPECT_NE(nullptr, BatchOf(full));
    EXPECT_EQ("", log.Text());

    // One image over the limit. The asset gets no batch, mesh or material, and a warning names it.
    BillboardAsset* tooMany = MakeAsset(33, MakeMaterial(), "Big");
    Register(tooMany);
    EXPECT_EQ(nullptr, BatchOf(tooMany));
    EXPECT_EQ(nullptr, m_Manager.GetEntryMesh(tooMany->GetInstanceID()));
    EXPECT_EQ(nullptr, m_Manager.GetRendererBatchMaterial(tooMany->GetInstanceID()));
    EXPECT_NE(std::string::npos, log.Text().find("Tree 'Big' have too many billboard images (max 32)."));

    // Clears the warning about 'Big', so the check for silence below covers just the next two
    // assets.
    log.Clear();
    BillboardAsset* none = MakeAsset(0, MakeMaterial(), "None");
    BillboardAsset* bare = MakeAsset(2, nullptr, "Bare");
    Register(none);
    Register(bare);
    EXPECT_EQ(nullptr, BatchOf(none));
    EXPECT_EQ(nullptr, BatchOf(bare));
    EXPECT_EQ("", log.Text()) << "no images and no material are left unbatched silently";
    // Of the four registered assets, only 'Full' has a batch.
    EXPECT_EQ(1u, m_Manager.GetBatchCount());
}

TEST_F(BillboardBatchManagerTest, TheBatchKeyIgnoresTheBatchProperties)
{
    Material* a = MakeMaterial();
    Material* b = MakeMaterial();
    // Copying the floats gives both materials the same "_Serial"; otherwise their keys would
    // differ whatever the colours are.
    b->GetSavedPropertiesForEditing().m_Floats = a->GetSavedProperties().m_Floats;
    a->GetSavedPropertiesForEditing().m_Colors[FastPropertyName("_TreeInfo1")] = ColorRGBA(1, 2, 3, 4);
    b->GetSavedPropertiesForEditing().m_Colors[FastPropertyName("_TreeInfo1")] = ColorRGBA(0, 0, 0, 0);
    // Computing the key also changes the material: its batch properties are set to zero. Here
    // "_TreeInfo1" goes from (1, 2, 3, 4) to zero, which makes it equal to the value in the other
    // material.
    const uint32_t keyA = BillboardBatchManager::ComputeBatchKey(a);
    EXPECT_EQ(keyA, BillboardBatchManager::ComputeBatchKey(b));
    EXPECT_EQ(ColorRGBA(0, 0, 0, 0), a->GetSavedProperties().m_Colors.at(FastPropertyName("_TreeInfo1")))
        << "the asset's own material is cleared of them";
    // An ordinary property still counts: adding "_Color" to one material changes its key.
    b->GetSavedPropertiesForEditing().m_Colors[FastPropertyName("_Color")] = ColorRGBA(1, 0, 0, 1);
    EXPECT_NE(keyA, BillboardBatchManager::ComputeBatchKey(b));
    EXPECT_EQ(0u, BillboardBatchManager::ComputeBatchKey(nullptr));
}

TEST_F(BillboardBatchManagerTest, CameraPropertiesFollowTheViewDirection)
{
    // A mask with all layers set is not a layer 31 camera, so this is an ordinary refresh.
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 0xFFFFFFFFu);
    const ShaderPropertyBlock& block = m_Manager.GetCameraProperties();
    const float* tangent = block.GetVector(FastPropertyName("_BillboardTangent"));
    const float* normal = block.GetVector(FastPropertyName("_BillboardNormal"));
    const float* angle = block.GetFloat(FastPropertyName("_CameraXZAngle"));
    ASSERT_TRUE(tangent != nullptr && normal != nullptr && angle != nullptr);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), Vector4f(tangent[0], tangent[1], tangent[2], tangent[3]));
    EXPECT_EQ(Vector4f(0, 0, -1, 0), Vector4f(normal[0], normal[1], normal[2], normal[3]));
    // The view direction (0, 0, -1) has the angle atan2(-1, 0) = -pi/2 in the xz plane, which is
    // 1.5 pi when expressed between 0 and 2 pi.
    EXPECT_NEAR(1.5f * kPI, *angle, 1e-5f);
    EXPECT_EQ(3u, block.GetEntries().size());

    // Looking straight down, turned a quarter about the view axis: the tangent is the camera's x
    // axis as it is.
    Matrix4x4f down;
    // The view is vertical here, so it has no horizontal direction from which a tangent could be
    // derived.
    down.SetIdentity();
    down.Get(0, 0) = 0.0f;
    // A length of 2 shows whether the axis is passed on untouched; normalising it would give (0,
    // 0, 1).
    down.Get(2, 0) = 2.0f; // x axis (0, 0, 2), not normalised
    down.Get(1, 1) = 0.0f;
    down.Get(0, 1) = 1.0f; // y axis (1, 0, 0)
    down.Get(2, 2) = 0.0f;
    down.Get(1, 2) = 1.0f; // z axis (0, 1, 0): the view looks along -y
    m_Manager.OnBeforeCameraRender(down, 0xFFFFFFFFu);
    // Fetched again because the second call refilled the block that the earlier pointers came
    // from.
    tangent = m_Manager.GetCameraProperties().GetVector(FastPropertyName("_BillboardTangent"));
    ASSERT_NE(nullptr, tangent);
    EXPECT_EQ(Vector4f(0, 0, 2, 0), Vector4f(tangent[0], tangent[1], tangent[2], tangent[3]));
    EXPECT_EQ(3u, m_Manager.GetCameraProperties().GetEntries().size()) << "refilled, not appended";
}

TEST_F(BillboardBatchManagerTest, ALayer31CameraRefreshesCameraPropertiesOnly)
{
    BillboardAsset* asset = MakeAsset(4, MakeMaterial());
    Register(asset);
    // Requesting both materials builds them and leaves the batch clean, so a dirty flag seen later
    // must come from a refresh.
    m_Manager.GetRendererBatchMaterial(asset->GetInstanceID());
    m_Manager.GetBatchMaterial(asset->GetInstanceID());
    const Vector4f moved(9, 9, 9, 9);
    // Replaces four images with one. Null rotation flags are accepted, and the asset stays
    // batched.
    asset->SetImages(&moved, nullptr, 1);
    // Only bit 31 is set: the three camera properties are filled, but the changed asset is not
    // looked at, so the material stays clean.
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 0x80000000u);
    EXPECT_FALSE(BatchOf(asset)->rendererMaterialDirty);
    EXPECT_EQ(3u, m_Manager.GetCameraProperties().GetEntries().size());
    // Bit 0 is set as well, so this is no longer a layer 31 camera. The refresh finds the change,
    // marks the material dirty and copies the single image into the entry.
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 0x80000001u);
    EXPECT_TRUE(BatchOf(asset)->rendererMaterialDirty);
    EXPECT_EQ(1u, m_Manager.FindEntry(asset->GetInstanceID())->imageTexCoords.size());
}

TEST_F(BillboardBatchManagerTest, ImageChangesDirtyTheMaterialsAndVertexChangesRebuildOnlyTheMesh)
{
    BillboardAsset* asset = MakeAsset(4, MakeMaterial());
    const int32_t id = asset->GetInstanceID();
    Register(asset);
    // Requesting a material rebuilds it if it is dirty and clears its flag. Both have to be
    // requested, because each has a flag of its own.
    const auto clean = [&] {
        m_Manager.GetRendererBatchMaterial(id);
        m_Manager.GetBatchMaterial(id);
    };
    clean();
    Mesh* mesh = m_Manager.GetEntryMesh(id);
    const InstanceID meshID = mesh->GetInstanceID();

    std::vector<Vector4f> images(asset->GetImageTexCoords().begin(), asset->GetImageTexCoords().end());
    // Changes one coordinate of one image and leaves the geometry alone, so the entry mesh must
    // remain the same object.
    images[2].x = 7.0f;
    asset->SetImages(images.data(), asset->GetRotated().data(), 4);
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
    EXPECT_TRUE(BatchOf(asset)->rendererMaterialDirty);
    EXPECT_TRUE(BatchOf(asset)->terrainMaterialDirty);
    EXPECT_EQ(mesh, m_Manager.GetEntryMesh(id));

    // Clears the flags set by the image change, so that the next checks see only the effect of the
    // geometry change.
    clean();
    // Three vertices instead of four, so the vertex count alone shows that the mesh was rebuilt.
    const Vector2f triangle[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const uint16_t indices[3] = {0, 1, 2};
    asset->SetGeometry(triangle, 3, indices, 3);
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
    EXPECT_FALSE(BatchOf(asset)->rendererMaterialDirty);
    EXPECT_FALSE(BatchOf(asset)->terrainMaterialDirty);
    ASSERT_NE(nullptr, m_Manager.GetEntryMesh(id));
    EXPECT_EQ(3u, m_Manager.GetEntryMesh(id)->GetVertexCount());
    // Checked by ID, as the old mesh pointer may no longer be used.
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID, 0)) << "the old entry mesh is gone";
    EXPECT_EQ(3u, m_Manager.FindEntry(id)->vertices.size());
}

TEST_F(BillboardBatchManagerTest, BatchMaterialsCarryEveryMembersTableAndTheFaceCameraKeyword)
{
    InstallFaceCameraSetting();
    s_BillboardsFaceCamera = false;
    Material* source = MakeMaterial();
    // An ordinary property of the source material, which the batch material has to carry over.
    source->GetSavedPropertiesForEditing().m_Floats[FastPropertyName("_Cutoff")] = 0.3f;
    BillboardAsset* first = MakeAsset(2, source);
    BillboardAsset* second = MakeAsset(3, source);
    Register(first);
    Register(second);
    Material* material = m_Manager.GetRendererBatchMaterial(first->GetInstanceID());
    ASSERT_NE(nullptr, material);
    const ZolvaPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(0.3f, saved.m_Floats.at(FastPropertyName("_Cutoff")));
    // Zero, because billboard shaders add "_InstanceData" to the values in the batched vertices;
    // anything else would distort each batched instance.
    EXPECT_EQ(ColorRGBA(0, 0, 0, 0), saved.m_Colors.at(FastPropertyName("_InstanceData")));
    // Slot 1 describes the second member: 3 images, 3 / (2 pi), about 0.477, images per radian,
    // and 2 as the position of its first image in the shared table.
    const ColorRGBA info1 = saved.m_Colors.at(FastPropertyName("_TreeInfo1"));
    EXPECT_EQ(3.0f, info1.r);
    EXPECT_NEAR(3.0f / (2.0f * kPI), info1.g, 1e-6f);
    EXPECT_EQ(2.0f, info1.b) << "the second member's images follow the first's two";
    EXPECT_EQ(ColorRGBA(2.0f, 3.0f, 0.5f, 0.0f), saved.m_Colors.at(FastPropertyName("_TreeSize0")));
    // Image 1 of each asset is stored rotated: its z and w are negated.
    EXPECT_EQ(ColorRGBA(1.0f, 0.25f, -0.5f, -0.75f), saved.m_Colors.at(FastPropertyName("_ImageTexCoords1")));
    // Table slot 2 is the second member's image 0 (2 + 0). Its flag is 0, so z and w keep their
    // signs.
    EXPECT_EQ(ColorRGBA(0.0f, 0.25f, 0.5f, 0.75f), saved.m_Colors.at(FastPropertyName("_ImageTexCoords2")));
    // The members have 2 + 3 = 5 images, which fill slots 0 to 4, so slot 5 must not exist.
    EXPECT_EQ(0u, saved.m_Colors.count(FastPropertyName("_ImageTexCoords5")));
    EXPECT_EQ(std::string::npos, material->GetShaderKeywords().find("BILLBOARD_FACE_CAMERA_POS"));

    // The asset itself is unchanged; the refresh alone has to notice the new setting and bring the
    // keyword into the material.
    s_BillboardsFaceCamera = true;
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
    material = m_Manager.GetRendererBatchMaterial(first->GetInstanceID());
    ASSERT_NE(nullptr, material);
    EXPECT_NE(std::string::npos, material->GetShaderKeywords().find("BILLBOARD_FACE_CAMERA_POS"));
    // Put back by hand, since the flag outlives the fixture.
    s_BillboardsFaceCamera = false;
}

TEST_F(BillboardBatchManagerTest, RunsSkipEmptyInstancesAndAssetsOfOtherBatches)
{
    BillboardAsset* asset = MakeAsset(4, MakeMaterial());
    // A material of its own gives this asset another key and therefore another batch.
    BillboardAsset* stranger = MakeAsset(4, MakeMaterial());
    Register(asset);
    Register(stranger);
    ChannelAssigns channels;
    // Only a material made for a batch is recognised; null and an ordinary material both give
    // false.
    EXPECT_FALSE(m_Manager.FindBatch(nullptr, channels));
    EXPECT_FALSE(m_Manager.FindBatch(MakeMaterial(), channels));
    // Selects the batch that the following AddInstance calls are checked against.
    ASSERT_TRUE(m_Manager.FindBatch(m_Manager.GetRendererBatchMaterial(asset->GetInstanceID()), channels));
    const int32_t id = asset->GetInstanceID();
    // Three instances that must add nothing: one with zero width, one with negative height and one
    // whose asset belongs to another batch.
    m_Manager.AddInstance(id, Vector3f(1, 2, 3), 0.0f, 1.0f, 0.0f, 0.0f);
    m_Manager.AddInstance(id, Vector3f(1, 2, 3), 1.0f, -1.0f, 0.0f, 0.0f);
    m_Manager.AddInstance(stranger->GetInstanceID(), Vector3f(1, 2, 3), 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(0u, m_Manager.GetRunValueCount());
    EXPECT_EQ(0u, m_Manager.GetRunVertexTotal());
    m_Manager.AddInstance(id, Vector3f(1, 2, 3), 2.0f, 3.0f, 0.5f, 0.25f);
    // An instance takes 8 values: three for the position, one for the slot word and four for
    // width, height and the last two arguments. The quad adds 4 vertices and 6 indices.
    EXPECT_EQ(8u, m_Manager.GetRunValueCount());
    EXPECT_EQ(4u, m_Manager.GetRunVertexTotal());
    EXPECT_EQ(6u, m_Manager.GetRunIndexTotal());
}

TEST_F(BillboardBatchManagerTest, FillVerticesExpandsEachInstanceFromItsMember)
{
    BillboardBatchMember member;
    member.vertices.assign(kQuadCorners, kQuadCorners + 4);
    member.indices.assign(kQuadIndices, kQuadIndices + 6);
    // Three vertices and three indices, so neither count matches the quad, and the order 0, 2, 1
    // shows that indices are copied in sequence.
    BillboardBatchMember odd;
    odd.vertices.assign(kQuadCorners, kQuadCorners + 3);
    const uint16_t oddIndices[3] = {0, 2, 1};
    odd.indices.assign(oddIndices, oddIndices + 3);
    // The slot selects the member: 1 is the quad and 2 the triangle, while 0 and 3 are empty.
    const BillboardBatchMember* members[4] = {nullptr, &member, &odd, nullptr};

    std::vector<BillboardInstance> instances;
    // The slot number sits in the top byte of the word, so 1u << 24 selects member 1. The last
    // value is the instance's number, which ties written vertices to their instance.
    for (int i = 0; i < 3; ++i)
        instances.push_back(BillboardInstance{Vector3f(float(i), 1, 2), 1u << 24, 2.0f, 3.0f, 0.5f, float(i)});
    // An instance whose member was dropped writes nothing; an odd index count is copied whole.
    instances.push_back(BillboardInstance{Vector3f(9, 9, 9), 3u << 24, 1.0f, 1.0f, 0.0f, 0.0f});
    instances.push_back(BillboardInstance{Vector3f(5, 5, 5), 2u << 24, 1.0f, 1.0f, 0.0f, 0.0f});

    std::vector<BillboardBatchVertex> vertices(32);
    // Filled with 0xFFFF so that an index written past the end would show up.
    std::vector<uint16_t> indices(32, 0xFFFF);
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // The first vertex number is 10, as if other vertices came before these in the buffer; the
    // written indices have to include it.
    const uint32_t written = BillboardBatchManager::FillVertices(
        reinterpret_cast<uint8_t*>(vertices.data()), indices.data(), 10, members, 4,
        reinterpret_cast<const float*>(instances.data()), int(instances.size() * 8), &vertexCount, &indexCount);
    // The dropped instance is counted here although it writes nothing. The vertices are 3 * 4 + 3
    // = 15 and the indices 3 * 6 + 3 = 21.
    EXPECT_EQ(5u, written);
    EXPECT_EQ(15u, vertexCount);
    EXPECT_EQ(21u, indexCount);
    // The quads start at 10, 14 and 18. The dropped instance takes no vertices, so the triangle
    // starts at 22, and its 0, 2, 1 become 22, 24, 23. The final 0xFFFF is the first untouched
    // index.
    const std::vector<uint16_t> expected = {10, 11, 12, 10, 12, 13, 14, 15, 16, 14, 16, 17,
                                            18, 19, 20, 18, 20, 21, 22, 24, 23, 0xFFFF};
    EXPECT_EQ(expected, std::vector<uint16_t>(indices.begin(), indices.begin() + 22));
    // Covers the three quads: v / 4 is the instance and v % 4 the corner.
    for (uint32_t v = 0; v < 12; ++v)
    {
        uint8_t color[4];
        // Reads the word as the four bytes of a vertex colour. In little-endian order, 1 << 24 is
        // the bytes 0, 0, 0, 1, so the slot arrives in the fourth channel.
        std::memcpy(color, &vertices[v].slotWord, 4);
        EXPECT_EQ(0, color[0] | color[1] | color[2]);
        EXPECT_EQ(1, color[3]) << v;
        EXPECT_EQ(Vector3f(float(v / 4), 1, 2), vertices[v].position);
        EXPECT_EQ(kQuadCorners[v % 4], vertices[v].corner);
        EXPECT_EQ(float(v / 4), vertices[v].instance[3]);
    }
    EXPECT_EQ(2.0f, vertices[5].instance[0]);
    EXPECT_EQ(3.0f, vertices[5].instance[1]);
    EXPECT_EQ(0.5f, vertices[5].instance[2]);
    // Vertex 12 follows directly after the three quads, so it belongs to the triangle's instance
    // and not to the dropped one.
    EXPECT_EQ(Vector3f(5, 5, 5), vertices[12].position);

    // Starting at 7 proves that both counts are written even when there is nothing to do. Seven
    // values are less than one instance of eight, so the null buffers are not touched.
    vertexCount = indexCount = 7;
    EXPECT_EQ(0u, BillboardBatchManager::FillVertices(nullptr, nullptr, 0, members, 4, nullptr, 7, &vertexCount, &indexCount));
    EXPECT_EQ(0u, vertexCount);
    EXPECT_EQ(0u, indexCount);
}

TEST_F(BillboardBatchManagerTest, ARunIsOneDynamicBatchOfTheDevice)
{
    BillboardAsset* asset = MakeAsset(4, MakeMaterial());
    Register(asset);
    // Sharing the first asset's material puts both assets in one batch.
    BillboardAsset* second = MakeAsset(4, asset->GetMaterial());
    Register(second);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    ASSERT_TRUE(m_Manager.FindBatch(m_Manager.GetRendererBatchMaterial(asset->GetInstanceID()), channels));
    // The members alternate on purpose: a change of asset within the run must not split the draw.
    m_Manager.AddInstance(second->GetInstanceID(), Vector3f(1, 0, 0), 1.0f, 1.0f, 0.0f, 0.0f);
    m_Manager.AddInstance(asset->GetInstanceID(), Vector3f(2, 0, 0), 1.0f, 1.0f, 0.0f, 0.0f);
    m_Manager.AddInstance(second->GetInstanceID(), Vector3f(3, 0, 0), 1.0f, 1.0f, 0.0f, 0.0f);
    m_Manager.DrawRun();
    EXPECT_EQ(0u, m_Manager.GetRunValueCount()) << "the run ends";
    ASSERT_EQ(1u, device.draws.size());
    // Three quads of four vertices each, so their indices start at 0, 4 and 8.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}), device.draws[0].indices);
    m_Manager.DrawRun();
    EXPECT_EQ(1u, device.draws.size()) << "nothing without a run";
}
// Describes one stored asset by the sizes of its arrays, together with the damage text expected
// for it.
struct DamagedBillboardCase
{
    const char* name;
    int images;
    int rotated;
    // At most 4, because the vertices are taken from the quad's corners.
    int vertices;
    std::vector<uint16_t> indices;
    // Null for an asset whose arrays agree.
    const char* damage;
};

TEST_F(BillboardBatchManagerTest, AStoredAssetWhoseArraysDisagreeIsReportedAndNeverBatched)
{
    // Array sizes are compared one way only: too few flags are damage, while spare flags are not.
    // With 4 vertices, index 4 is the first one out of range; with none, even index 0 is. An asset
    // with neither vertices nor indices is still valid and gets a batch.
    const DamagedBillboardCase cases[] = {
        {"FewFlags", 3, 1, 4, {0, 1, 2, 0, 2, 3}, "fewer rotation flags than images"},
        {"NoFlags", 2, 0, 4, {0, 1, 2}, "fewer rotation flags than images"},
        {"FarIndex", 2, 2, 4, {0, 1, 2, 0, 2, 4}, "an index past its vertices"},
        {"NoPoints", 1, 1, 0, {0, 0, 0}, "an index past its vertices"},
        {"SpareFlags", 2, 5, 4, {0, 1, 2, 0, 2, 3}, nullptr},
        {"NoIndices", 1, 1, 0, {}, nullptr},
    };
    Material* material = MakeMaterial();
    for (const DamagedBillboardCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredBillboard stored;
        stored.name = c.name;
        stored.imageTexCoords.assign(size_t(c.images), Vector4f(0.0f, 0.0f, 0.5f, 0.5f));
        stored.rotated.assign(size_t(c.rotated), 1);
        stored.vertices.assign(kQuadCorners, kQuadCorners + c.vertices);
        stored.indices = c.indices;
        stored.material = PPtr<Material>(material);
        // Capturing starts before the load, because loading already checks the asset and reports
        // its damage.
        LogCapture log;
        BillboardAsset* asset = LoadAsset(stored);
        ASSERT_EQ(size_t(c.rotated), asset->GetRotated().size()) << "the stored arrays are kept as read";
        const std::string report =
            c.damage != nullptr ? "BillboardAsset '" + std::string(c.name) + "' is damaged (" + c.damage + ") and is not drawn"
                                : "";
        if (c.damage == nullptr)
        {
            EXPECT_EQ(nullptr, asset->FindDamage());
            EXPECT_EQ("", log.Text());
        }
        else
        {
            EXPECT_STREQ(c.damage, asset->FindDamage());
            EXPECT_NE(std::string::npos, log.Text().find(report)) << log.Text();
        }

        // Drops the report made by the load, so that the count below covers only registration and
        // refreshes.
        log.Clear();
        Register(asset);
        const int32_t id = asset->GetInstanceID();
        // Two refreshes, so that a report repeated per refresh would appear a second time.
        m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
        m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
        if (c.damage == nullptr)
        {
            EXPECT_NE(nullptr, BatchOf(asset));
            EXPECT_NE(nullptr, m_Manager.GetRendererBatchMaterial(id));
            EXPECT_EQ("", log.Text());
            continue;
        }
        EXPECT_EQ(nullptr, BatchOf(asset));
        EXPECT_EQ(nullptr, m_Manager.GetEntryMesh(id));
        EXPECT_EQ(nullptr, m_Manager.GetRendererBatchMaterial(id));
        EXPECT_EQ(nullptr, m_Manager.GetBatchMaterial(id));
        const std::string text = log.Text();
        // The second search starts just behind the first match. If there was no match, npos + 1
        // wraps to 0, and the whole text is searched again with the same result.
        const size_t first = text.find(report);
        EXPECT_NE(std::string::npos, first) << text;
        EXPECT_EQ(std::string::npos, text.find(report, first + 1)) << "reported once, not at every refresh";
    }
}

TEST_F(BillboardBatchManagerTest, AnAssetChangedToDisagreeLeavesItsBatchUntilMended)
{
    BillboardAsset* asset = MakeAsset(2, MakeMaterial(), "Mended");
    Register(asset);
    const int32_t id = asset->GetInstanceID();
    ASSERT_NE(nullptr, m_Manager.GetEntryMesh(id));

    LogCapture log;
    // Index 9 lies beyond the four corners, which turns a valid, batched asset into a damaged one.
    const uint16_t farIndices[3] = {0, 1, 9};
    asset->SetGeometry(kQuadCorners, 4, farIndices, 3);
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
    EXPECT_EQ(nullptr, BatchOf(asset));
    EXPECT_EQ(nullptr, m_Manager.GetEntryMesh(id));
    // The asset was the batch's only member, so the batch goes away with it.
    EXPECT_EQ(0u, m_Manager.GetBatchCount());
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
    EXPECT_NE(std::string::npos, log.Text().find("BillboardAsset 'Mended' is damaged (an index past its vertices)"))
        << log.Text();

    asset->SetGeometry(kQuadCorners, 4, kQuadIndices, 6);
    // The asset is not registered again: its registration outlasts the damage, and the refresh
    // alone puts it back into a batch.
    m_Manager.OnBeforeCameraRender(UnrotatedCameraToWorld(), 1);
    ASSERT_NE(nullptr, BatchOf(asset));
    ASSERT_NE(nullptr, m_Manager.FindEntry(id));
    // The entry must hold the mended quad's 6 indices, not the 3 it was damaged with.
    EXPECT_EQ(6u, m_Manager.FindEntry(id)->indices.size());
    EXPECT_NE(nullptr, m_Manager.GetEntryMesh(id));
}
} // namespace

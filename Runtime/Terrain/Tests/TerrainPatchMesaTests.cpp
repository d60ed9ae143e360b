/*
 * Draws a ridged terrain into a small Mesa target and judges the result by its pixels. SetUp fixes
 * the view, fills the height map and makes the camera and material; each test then sets the patch
 * errors, which decide how finely the terrain is split, before drawing. One test mixes levels and
 * looks for clear-coloured gaps inside the surface. The other splits everything to the finest
 * level and compares the picture with the same triangles drawn as a single mesh. Without an EGL
 * display there is no device, and set-up, tests and teardown all check for that.
 */
#include <cmath>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/Terrain/PatchIndexLists.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"

namespace
{
// A 65 x 65 height map with a sharp ridge along z, drawn through its patch renderers on Mesa under an
// oblique parallel view (screen y = z / 2 + height), so that a gap between patches along an edge
// shows the clear colour.
class TerrainPatchMesaTest : public MesaTargetFixtureOf<128>
{
protected:
    // These values fall exactly on 8-bit steps: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153,
    // the bytes IsClear compares with.
    static constexpr float kClear[4] = {0.2f, 0.4f, 0.6f, 1.0f};

    void SetUp() override
    {
        MesaTargetFixtureOf<128>::SetUp();
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        DrawVertexColours();
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // Clip x from world x over [0, 64], clip y from z / 2 + height over [0, 64].
        Matrix4x4f view;
        // Entries 12 and 13 hold the translation, so the matrix is stored by columns. World x = 0
        // lands at -1 + 1/66 and x = 64 at 63/66, which leaves a thin clear margin on both sides.
        // Entry 10 is zero, so view depth is the same everywhere and cannot sort overlapping parts
        // of the surface.
        view.SetIdentity();
        view.m_Data[0] = 2.0f / 66.0f;
        view.m_Data[12] = -1.0f + 1.0f / 66.0f;
        view.m_Data[1] = 0.0f;
        view.m_Data[5] = 2.0f / 66.0f;
        view.m_Data[9] = 1.0f / 66.0f;
        view.m_Data[13] = -1.0f + 1.0f / 66.0f;
        view.m_Data[10] = 0.0f;
        device->SetViewMatrix(view);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->Clear(kGfxClearColor, kClear, 1.0f, 0);

        data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The crest is at the odd column x = 21, which patches that take every second or fourth
        // sample step over. Edges between levels therefore differ in height there, and a badly
        // joined edge would open. The highest sample, 20000 + 3000 + 40 * 64 = 25560, fits an
        // int16_t.
        FillGrid(data->GetHeightmap(), 2, Vector3f(1, 32, 1), [](int x, int z) {
            // Heights rise with z, so that the surface never folds over itself on screen.
            const float ridge = 20000.0f * std::exp(-float((x - 21) * (x - 21)) / 8.0f);
            return int(ridge + 3000.0f + 40.0f * float(z));
        });
        cameraObject = CreateGameObjectWithTransform("camera");
        std::string error;
        camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID, nullptr, &error));
        cameraObject->GetTransform()->SetPosition(Vector3f(32, 1000, -1000));
        material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // The list is emptied while the camera and the terrain renderer behind its entries
            // still exist. The objects follow, and the device is withdrawn last, so that whatever
            // they release can still reach it.
            camera->GetIntermediateRenderers().Clear(0);
            renderer.reset();
            DestroyObjectImmediately(cameraObject, false);
            DestroySingleObject(material);
            DestroySingleObject(data);
            SetGfxDevice(nullptr);
        }
        MesaTargetFixtureOf<128>::TearDown();
    }

    // Draws the terrain through its patches; errors pick the levels.
    std::vector<uint8_t> DrawPatches()
    {
        // SetupCamera and EnforceNeighbourLevels settle the nodes before Render turns them into
        // entries of the camera's list. Nothing reaches the target until the loop below renders
        // those entries itself. The cast holds because only this terrain renderer has filled the
        // list.
        renderer = std::make_unique<TerrainRenderer>(data->GetInstanceID(), Vector3f(0, 0, 0));
        renderer->SetupCamera(*camera, -1, 5.0f, 1e6f);
        renderer->EnforceNeighbourLevels();
        renderer->Render(*camera, 0, false, 0, nullptr, &material, 1, material);
        for (const SceneNode& node : camera->GetIntermediateRenderers().GetSceneNodes())
            static_cast<QuadTreeNodeRenderer*>(node.renderer)->Render(0, channels);
        camera->GetIntermediateRenderers().Clear(0);
        return AllPixels();
    }

    // The same full-resolution triangles as one plain mesh of positions.
    std::vector<uint8_t> DrawPlainMesh()
    {
        const Heightmap& map = data->GetHeightmap();
        const int samples = map.GetWidth();
        std::vector<float> positions;
        // The picture made from these positions is compared exactly, so reordering the arithmetic
        // could change a rounding and with it a pixel.
        const float heightScale = map.GetScale().y / Heightmap::kMaxSampleValue;
        for (int x = 0; x < samples; ++x)
        {
            for (int z = 0; z < samples; ++z)
            {
                positions.push_back(1.0f * (map.GetScale().x * float(x)));
                positions.push_back(heightScale * float(map.GetHeights()[size_t(x * samples + z)]));
                positions.push_back(1.0f * (map.GetScale().z * float(z)));
            }
        }
        uint32_t count = 0;
        uint32_t* patch = BuildPatchIndexList(15, count);
        std::vector<uint16_t> indices;
        // A patch index counts 17 vertices per x column, so dividing by 17 gives x and the
        // remainder gives z. For patch (1, 2), index 20 is x = 16 + 1 = 17 and z = 32 + 3 = 35,
        // which is sample 17 * 65 + 35 = 1140. The largest, 64 * 65 + 64 = 4224, fits 16 bits.
        for (int px = 0; px < 4; ++px)
            for (int pz = 0; pz < 4; ++pz)
                for (uint32_t i = 0; i < count; ++i)
                    indices.push_back(uint16_t((16 * px + int(patch[i] / 17)) * samples + 16 * pz + int(patch[i] % 17)));
        // The index list belongs to the caller and is freed under the vertex-data label.
        FreeWithLabel(patch, kMemVertexData);

        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        VertexFormat* format = GetMeshVertexFormatManager()->GetVertexFormatForLayout(layout);
        VertexBuffer* vertices = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vertices, 0, 0, int(positions.size() * sizeof(float)), positions.data());
        IndexBuffer* triangles = device->CreateIndexBuffer();
        device->UpdateIndexBuffer(triangles, 0, 0, int(indices.size() * sizeof(uint16_t)), indices.data());
        // The stride of 12 is three 4-byte floats, matching the one position channel of the
        // layout.
        const VertexStreamSource stream{vertices, 12};
        DrawBuffersRange range;
        range.indexCount = uint32_t(indices.size());
        range.vertexCount = uint32_t(samples * samples);
        device->DrawBuffers(triangles, &stream, 1, &range, 1, format->GetVertexDeclaration(channels.sourceMap), channels);
        device->DeleteIndexBuffer(triangles);
        device->DeleteVertexBuffer(vertices);
        return AllPixels();
    }

    bool IsClear(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const uint8_t* p = &pixels[size_t(y * kSize + x) * 4];
        return p[0] == 51 && p[1] == 102 && p[2] == 153;
    }

    ChannelAssigns channels;
    TerrainData* data = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    Material* material = nullptr;
    std::unique_ptr<TerrainRenderer> renderer;
};
} // namespace

TEST_F(TerrainPatchMesaTest, PatchesOfDifferentLevelsLeaveNoCrack)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // The root and the level-1 patch (0, 0) split: fine patches beside coarse ones, across the ridge.
    dynamic_array<float>& errors = HeightmapTestAccess::Errors(data->GetHeightmap());
    std::fill(errors.begin(), errors.end(), 0.0f);
    for (int level : {1, 2})
        errors[size_t(data->GetHeightmap().GetPatchIndex(0, 0, level))] = 1e9f;
    const std::vector<uint8_t> pixels = DrawPatches();
    // The root gives way to four level-1 patches, and one of those to four level-0 patches: 3 + 4
    // = 7. A different count would mean that the picture does not test the intended mix.
    ASSERT_EQ(7u, [&] {
        size_t drawn = 0;
        for (int level = 0; level <= 2; ++level)
            for (int z = 0; z < (4 >> level); ++z)
                for (int x = 0; x < (4 >> level); ++x)
                    drawn += renderer->FindNode(x, z, level)->state == QuadTreeNode::kDrawn;
        return drawn;
    }());
    // In every column the surface covers one unbroken run of pixels.
    int covered = 0;
    for (int x = 0; x < kSize; ++x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < kSize; ++y)
        {
            if (!IsClear(pixels, x, y))
            {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        // A column the surface never touches keeps first at -1 and is skipped; the margins are
        // such columns.
        for (int y = first; first >= 0 && y <= last; ++y)
            ASSERT_FALSE(IsClear(pixels, x, y)) << "crack at " << x << ", " << y;
        covered += first >= 0;
    }
    // The surface spans about 64/66 of the width, some 124 of 128 columns. Without this check an
    // empty picture would pass the search for cracks.
    EXPECT_GT(covered, kSize * 9 / 10);
    // Above the ridge the clear colour shows; beside it, low down, the surface.
    EXPECT_TRUE(IsClear(pixels, 40, kSize - 2));
    // Column 100 is near world x = 51, as 100.5 / 128 * 66 - 0.5 is about 51.3, far from the
    // crest. Column 40 above is near x = 20.4, beside it.
    EXPECT_FALSE(IsClear(pixels, 100, 20));
}

TEST_F(TerrainPatchMesaTest, FullResolutionMatchesThePlainMeshPixelForPixel)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    dynamic_array<float>& errors = HeightmapTestAccess::Errors(data->GetHeightmap());
    // An error this large splits every node that can be split, leaving the 16 finest patches that
    // the plain mesh is built from.
    std::fill(errors.begin(), errors.end(), 1e9f);
    const std::vector<uint8_t> patches = DrawPatches();
    // Without a new clear the first picture would show through wherever the plain mesh left a
    // hole, and the two would still match.
    device->Clear(kGfxClearColor, kClear, 1.0f, 0);
    const std::vector<uint8_t> plain = DrawPlainMesh();
    EXPECT_TRUE(patches == plain);
    // Two blank pictures would be equal too, so one pixel of surface is required.
    EXPECT_FALSE(IsClear(patches, 64, 20));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

/*
 * Builds terrain detail patches (billboard quads, prototype meshes, grass quads) and checks their
 * geometry, texture atlas and drawing. DetailTest sets up shaders, terrain data and a texture;
 * each test adds prototypes, paints density layers into patches and then calls AwakeAfterLoad,
 * which prepares the prototype meshes and atlas that patch building reads. Tests of that fixture
 * build patch meshes directly and compare their channels. DetailRendererTest reuses the setup with
 * a finer grid and a usable billboard shader, renders through a camera and reads the result from
 * two places: the renderer's patch records per mode and the camera's intermediate renderers. The
 * latter pile up in the camera, so tests clear them between renders.
 */
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"

namespace
{
// The order matters: DetailRendererTest registers its usable billboard shader under entry 0, and
// the unsupported-shader test replaces that same entry.
const char* const kDetailShaders[] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
                                      "Hidden/TerrainEngine/Details/WavingDoublePass"};

// A 33 x 33 terrain of size 32 x 10 x 32 sloping along x, with a detail grid of 2 x 2 patches of
// 8 x 8 cells, a name map of shader objects for the detail materials and a white 4 x 4 texture.
class DetailTest : public TerrainRendererTest
{
protected:
    // The base class comes first because Make and MakeData rely on its setup. The shaders
    // registered here have no script text; that is enough for building meshes, but a billboard
    // shader like this counts as unsupported when a DetailRenderer draws.
    void SetUp() override
    {
        TerrainRendererTest::SetUp();
        mapper = Make<ScriptMapper>(ScriptMapper::kClassID);
        SetGameManagerAt(kGameManagerSlotScriptMapper, mapper);
        for (const char* name : kDetailShaders)
            mapper->AddShader(Make<Shader>(Shader::kClassID), name);
        mapper->AddShader(Make<Shader>(Shader::kClassID), "Diffuse");
        data = MakeData();
        // The highest sample is 32 * 500 = 16000, which stays below the full sample value of
        // 32766. The slope makes the ground height differ from instance to instance, so a wrong
        // height lookup shows up.
        FillGrid(data->GetHeightmap(), 1, Vector3f(1, 10, 1), [](int x, int) { return x * 500; });
        details().SetPatchGrid(2, 8);
        // Paint indexes this array without growing it, so it must hold 2 * 2 entries before the
        // first layer is painted.
        details().GetPatches().resize(4);
        texture = MakeTexture(4, ColorRGBA32(255, 255, 255, 255));
    }
    void TearDown() override
    {
        // The global slot is emptied before the base class tears down, so that neither that
        // teardown nor a later test finds this test's mapper in it.
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        TerrainRendererTest::TearDown();
    }

    DetailDatabase& details() { return data->GetDetailDatabase(); }
    Texture2D* MakeTexture(int size, const ColorRGBA32& colour)
    {
        auto* made = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(made->InitTexture(size, size, kTexFormatRGBA32, 0, 1));
        // The product is formed in size_t, and one texel per pixel is filled so that the whole
        // image has the given colour.
        const std::vector<ColorRGBA32> texels(size_t(size) * size_t(size), colour);
        made->SetPixels32(0, texels.data(), int64_t(texels.size()));
        return made;
    }
    // A prototype of render mode drawn from the texture (or a prototype object), sizes 1 to 2.
    DetailPrototype& AddPrototype(int mode, Texture2D* prototypeTexture = nullptr)
    {
        // The returned reference points into the prototype container. Use it before adding another
        // prototype, since growing the container may move its elements; the tests fetch older
        // entries again by index.
        DetailPrototype& prototype = details().GetDetailPrototypes().emplace_back();
        // A null argument selects the fixture's white texture. A prototype without a texture is
        // therefore made by clearing prototypeTexture on the returned reference.
        prototype.prototypeTexture = PPtr<Texture2D>(prototypeTexture != nullptr ? prototypeTexture : texture);
        prototype.renderMode = mode;
        return prototype;
    }
    // Patch (x, z) gets a layer of prototype with every cell at density.
    void Paint(int x, int z, int prototype, uint8_t density)
    {
        // Patches are stored row by row along x: in the 4 x 4 grid patch (3, 3) is 3 + 4 * 3 = 15,
        // the key the renderer tests look for.
        DetailPatch& patch = details().GetPatches()[size_t(x + details().GetPatchCount() * z)];
        // The index is not checked against the prototypes, which lets a test paint invalid layers.
        // Painting the same prototype twice gives two separate layers.
        patch.layerIndices.push_back(uint8_t(prototype));
        // Each layer appends one block of 8 * 8 = 64 counts, so block n belongs to
        // layerIndices[n]. The 64 is fixed here: a grid with another number of cells per patch
        // would need another block size.
        patch.numberOfObjects.insert(patch.numberOfObjects.end(), 64, density);
    }
    // A game object with a mesh renderer of one material over texture and a mesh filter.
    GameObject* MakePrototypeObject(Mesh* mesh, int materialCount = 1)
    {
        // The component names form a variable argument list that the nullptr ends.
        GameObject* object = CreateGameObject("rock", "Transform", "MeshRenderer", "MeshFilter", nullptr);
        Keep(object);
        auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentByType(kRendererClassID));
        Material* material = MakeMaterial();
        material->SetShader(Make<Shader>(Shader::kClassID));
        // Slots must exist before they are filled. All of them share one material, so a count of 2
        // differs from a usable prototype in the number of materials alone.
        renderer->SetMaterialCount(materialCount);
        for (int i = 0; i < materialCount; ++i)
            renderer->SetMaterial(PPtr<Material>(material), i);
        static_cast<MeshFilter*>(object->QueryComponentByType(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
        return object;
    }
    // A triangle mesh of three vertices with texture coordinates and the given extra channels
    // (normals (1, 0, 0)).
    Mesh* MakeTriangleMesh(uint32_t extraChannels, bool withUVs = true)
    {
        auto* mesh = Make<Mesh>(Mesh::kClassID);
        // The channel mask has one bit per shader channel. Positions, texture coordinates and
        // normals are the channels filled below; any other extra channel would be allocated here
        // without being given values.
        mesh->ResizeVertices(3, (1u << kShaderChannelVertex) | (withUVs ? 1u << kShaderChannelTexCoord0 : 0u) | extraChannels);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        const StridedChannel<Vector3f> out = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        for (uint32_t i = 0; i < 3; ++i)
            out.At(i) = positions[i];
        if (withUVs)
        {
            const StridedChannel<Vector2f> uvs = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
            // The coordinates become (0, 1), (0.5, 1) and (1, 1).
            for (uint32_t i = 0; i < 3; ++i)
                uvs.At(i) = Vector2f(float(i) * 0.5f, 1.0f);
        }
        if (extraChannels & (1u << kShaderChannelNormal))
        {
            // A horizontal normal is used because a turn about the vertical changes its direction
            // but leaves y at 0 and the length at 1, which the lit mode check relies on.
            const StridedChannel<Vector3f> normals = mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
            for (uint32_t i = 0; i < 3; ++i)
                normals.At(i) = Vector3f(1, 0, 0);
        }
        const uint16_t triangle[3] = {0, 1, 2};
        mesh->SetIndices16(triangle, 3, 0, kPrimitiveTriangles);
        return mesh;
    }
    Mesh* Build(int x, int z, int mode, float density = 1.0f)
    {
        // 32 x 32 is the terrain's size on the ground, matching the heightmap made in SetUp. The
        // result is null when the patch has no instance of the mode, so callers test it before
        // use.
        Mesh* mesh = details().BuildPatchMesh(x, z, mode, 32.0f, 32.0f, density);
        if (mesh != nullptr)
            Keep(mesh);
        return mesh;
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        // The vector is sized first because GetVertices writes through a bare pointer and cannot
        // grow it.
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.GetVertices(positions.data());
        return positions;
    }
    template<class T>
    static std::vector<T> Channel(const Mesh& mesh, int channel, int dimension)
    {
        std::vector<T> values;
        // T and dimension have to agree, such as Vector2f with 2 or Vector4f with 4. The channel
        // must also be present in the mesh: tangents, for example, exist for billboards but not
        // for the other modes.
        const StridedChannel<const T> in = mesh.GetStridedChannelConst<T>(channel, kChannelFormatFloat, dimension);
        for (uint32_t i = 0; i < mesh.GetVertexCount(); ++i)
            values.push_back(in.At(i));
        return values;
    }

    // Captures the log while a test runs. A test that reads messages clears it just before the
    // step under test, so that setup output does not count.
    LogCapture log;
    ScriptMapper* mapper = nullptr;
    TerrainData* data = nullptr;
    Texture2D* texture = nullptr;
};

// The instances a cell of density byte count gets at density, by the dither threshold at (x, y).
int DitheredCount(int count, float density, int x, int y)
{
    // Holds each value from 1 to 64 exactly once, so a fractional count rounds up in a matching
    // share of the 64 cells. The first index is x, the second y.
    static const int thresholds[8][8] = {{1, 49, 13, 61, 4, 52, 16, 64}, {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56}, {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62}, {35, 19, 47, 31, 34, 18, 46, 30}, {11, 59, 7, 55, 10, 58, 6, 54}, {43, 27, 39, 23, 42, 26, 38, 22}};
    // The threshold adds between 0.5 / 64 and 63.5 / 64 before truncation. Count 1 at density 0.5
    // gives 0.5 + 32.5 / 64 = 1.008, so one instance, at threshold 33, but 0.5 + 31.5 / 64 =
    // 0.992, so none, at 32. Whole products stay as they are, since the addition is below 1.
    return int(float(count) * density + (float(thresholds[x & 7][y & 7]) - 0.5f) / 64.0f);
}
} // namespace

// Six prototypes go in and six entries must come out. A prototype that cannot be used keeps an
// empty entry, so the indices stored in patch layers still match the mesh data.
TEST_F(DetailTest, PrototypeMeshDataForTheQuadAMeshAndEachMissingPiece)
{
    AddPrototype(kDetailBillboard);
    // A mesh without colours or normals: white and up.
    AddPrototype(kDetailMeshLit).usePrototypeMesh = 1;
    details().GetDetailPrototypes()[1].prototype = PPtr<GameObject>(MakePrototypeObject(MakeTriangleMesh(0)));
    // Missing pieces: no texture coordinates, two materials, no prototype, no texture.
    const GameObject* missing[] = {MakePrototypeObject(MakeTriangleMesh(0, false)), MakePrototypeObject(MakeTriangleMesh(0), 2), nullptr};
    for (const GameObject* object : missing)
    {
        DetailPrototype& prototype = AddPrototype(kDetailMeshLit);
        prototype.usePrototypeMesh = 1;
        // The array holds pointers to const while PPtr takes a mutable object, hence the cast; the
        // last of the three stays null.
        prototype.prototype = PPtr<GameObject>(const_cast<GameObject*>(object));
    }
    // The texture is cleared after the call because passing null to AddPrototype would select the
    // default texture.
    AddPrototype(kDetailBillboard).prototypeTexture = PPtr<Texture2D>();
    // Prepares the data that GetPrototypeMeshes returns, so the prototypes have to be complete by
    // now.
    details().AwakeAfterLoad();
    const std::vector<DetailMeshData>& meshes = details().GetPrototypeMeshes();
    ASSERT_EQ(6u, meshes.size());
    // The quad is one unit wide, centred on x = 0 and stands on y = 0. Its corners run bottom
    // left, top left, top right, bottom right; later tests depend on 0 and 3 being the feet and 2
    // the top right corner.
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)}),
              meshes[0].vertices);
    // The two feet are darker and have alpha 0, the two top corners are white with alpha 255.
    EXPECT_EQ((std::vector<ColorRGBA32>{ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                        ColorRGBA32(160, 160, 160, 0)}),
              meshes[0].colors);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), meshes[0].triangles);
    ASSERT_EQ(3u, meshes[1].vertices.size());
    EXPECT_EQ(std::vector<ColorRGBA32>(3, ColorRGBA32(255, 255, 255, 255)), meshes[1].colors);
    EXPECT_EQ(std::vector<Vector3f>(3, Vector3f(0, 1, 0)), meshes[1].normals);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), meshes[1].triangles);
    for (size_t i = 2; i < 6; ++i)
        EXPECT_TRUE(meshes[i].vertices.empty() && meshes[i].triangles.empty()) << i;
}

// Takes both routes to an atlas: packing within AwakeAfterLoad, and packing in
// AwakeOnLoadingThread followed by AwakeAfterLoad. The two have to agree on the coordinates, or
// details would change their look with the way a terrain was loaded.
TEST_F(DetailTest, TheAtlasPacksOnTheMainThreadAndFromLoadingThreadRectangles)
{
    Texture2D* second = MakeTexture(4, ColorRGBA32(255, 0, 0, 255));
    // Marks just the second texture as sRGB, so the atlas check shows that one such layer is
    // enough, even when it is not the first.
    second->SetStoredColorSpaceNoDirty(1);
    AddPrototype(kDetailBillboard);
    AddPrototype(kDetailBillboard, second);
    details().AwakeAfterLoad();
    Texture2D* atlas = details().GetAtlas();
    ASSERT_NE(nullptr, atlas);
    EXPECT_NE(0, atlas->GetInstanceID());
    EXPECT_FALSE(details().IsAtlasDirty());
    EXPECT_EQ(1, atlas->GetStoredColorSpace()) << "an sRGB layer makes the atlas sRGB";
    // This is a copy, kept to compare with the second database further down.
    const std::vector<DetailMeshData> mainThread = details().GetPrototypeMeshes();
    // Both quads' corners lie inside the atlas, in two different rectangles.
    for (const DetailMeshData& mesh : mainThread)
        for (const Vector2f& uv : mesh.uvs)
            EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
    // Corner 2 is the top right one in both quads. Adding x and y lets a single comparison notice
    // a rectangle shifted along either axis.
    EXPECT_NE(mainThread[0].uvs[2].x + mainThread[0].uvs[2].y, mainThread[1].uvs[2].x + mainThread[1].uvs[2].y);

    // The same textures packed on the loading thread give the same coordinates once applied.
    TerrainData* loaded = MakeData("loaded");
    DetailDatabase& other = loaded->GetDetailDatabase();
    other.GetDetailPrototypes() = details().GetDetailPrototypes();
    // The loading thread step gets its textures from this list, given in the same order as the
    // prototypes, so that both packings see equal input.
    other.GetPreloadTextureAtlasData() = {PPtr<Texture2D>(texture), PPtr<Texture2D>(second)};
    other.AwakeOnLoadingThread();
    ASSERT_NE(nullptr, other.GetAtlas());
    // Instance ID 0 means that the atlas exists as an object but is not registered yet.
    // AwakeAfterLoad does that later, which is why the ID is nonzero two steps on.
    EXPECT_EQ(0, other.GetAtlas()->GetInstanceID());
    other.AwakeAfterLoad();
    EXPECT_NE(0, other.GetAtlas()->GetInstanceID());
    EXPECT_FALSE(other.IsAtlasDirty());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(mainThread[i].uvs, other.GetPrototypeMeshes()[i].uvs) << i;
    other.DestroyAtlas();
    EXPECT_EQ(nullptr, other.GetAtlas());
}

// With a single prototype, index 0 is the one valid layer. Index 3 is used in two patches and
// index 5 in one, which lets the test tell an error per index from an error per layer.
TEST_F(DetailTest, InvalidLayersAreRemovedWithOneErrorPerIndexInOrder)
{
    AddPrototype(kDetailBillboard);
    // The invalid layer is painted before the valid one, so removing it has to take out the first
    // block of 64 counts and keep the second.
    Paint(0, 0, 3, 1);
    Paint(0, 0, 0, 2);
    Paint(1, 0, 5, 3);
    Paint(1, 1, 3, 4);
    log.Clear();
    details().RemoveInvalidLayers();
    EXPECT_EQ((std::vector<uint8_t>{0}), details().GetPatches()[0].layerIndices);
    // All 64 remaining counts are 2, the density of layer 0. Any 1 left over would belong to the
    // removed layer and shift every later cell.
    EXPECT_EQ(std::vector<uint8_t>(64, 2), details().GetPatches()[0].numberOfObjects);
    EXPECT_TRUE(details().GetPatches()[1].layerIndices.empty());
    EXPECT_TRUE(details().GetPatches()[1].numberOfObjects.empty());
    const std::string text = LogCapture::Text();
    const size_t three = text.find("Detail removed: invalid detail layer 3"), five = text.find("Detail removed: invalid detail layer 5");
    ASSERT_NE(std::string::npos, three) << text;
    ASSERT_NE(std::string::npos, five) << text;
    EXPECT_LT(three, five);
    // The search resumes just past the first match, so it would find a repeated message for the
    // second patch that used layer 3.
    EXPECT_EQ(std::string::npos, text.find("Detail removed: invalid detail layer 3", three + 1)) << "one error per index";
}

TEST_F(DetailTest, CountsFollowTheDitherThreshold)
{
    AddPrototype(kDetailBillboard);
    Paint(0, 0, 0, 1);
    details().AwakeAfterLoad();
    // Density byte 1 at density 0.5 places one instance where the threshold is 33 or more.
    int expected = 0;
    // Sums the expected count cell by cell with the same rule as the mesh builder should follow.
    // The values 33 to 64 each add one instance, which gives 32 of 64 cells.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected += DitheredCount(1, 0.5f, x, y);
    EXPECT_EQ(32, expected);
    Mesh* mesh = Build(0, 0, kDetailBillboard, 0.5f);
    ASSERT_NE(nullptr, mesh);
    // Each instance is a quad of 4 vertices and 6 indices: 32 instances give 128 vertices and 192
    // indices.
    EXPECT_EQ(uint32_t(4 * expected), mesh->GetVertexCount());
    EXPECT_EQ(uint32_t(6 * expected), mesh->GetIndexCount());
    // No instance of another mode, and an empty patch has no mesh.
    EXPECT_EQ(nullptr, Build(0, 0, kDetailMeshGrass));
    EXPECT_EQ(nullptr, Build(1, 1, kDetailBillboard));
}

// One layer alone asks for 64 * 255 = 16320 quads, or 65280 vertices, so the limit is reached
// inside the first layer and the second must not add anything.
TEST_F(DetailTest, APatchStopsAtTheVertexBudget)
{
    AddPrototype(kDetailBillboard);
    // 255 instances in each of 64 cells, two layers: far beyond 50,000 vertices.
    Paint(0, 0, 0, 255);
    Paint(0, 0, 0, 255);
    details().AwakeAfterLoad();
    Mesh* mesh = Build(0, 0, kDetailBillboard);
    ASSERT_NE(nullptr, mesh);
    // The budget of 50,000 is a multiple of 4, so whole quads fill it exactly: 12,500 quads with
    // 75,000 indices.
    EXPECT_EQ(uint32_t(DetailDatabase::kMaxPatchVertices), mesh->GetVertexCount());
    EXPECT_EQ(uint32_t(DetailDatabase::kMaxPatchVertices / 4 * 6), mesh->GetIndexCount());
}

// Patches are dropped and rebuilt as the camera moves, so a build must not depend on what was
// built before it; otherwise the grass would jump on its return.
TEST_F(DetailTest, ARebuiltPatchRepeatsItsVerticesBitForBit)
{
    AddPrototype(kDetailMeshGrass);
    Paint(1, 0, 0, 3);
    details().AwakeAfterLoad();
    Mesh* first = Build(1, 0, kDetailMeshGrass);
    Mesh* second = Build(1, 0, kDetailMeshGrass);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    const std::vector<Vector3f> a = Positions(*first), b = Positions(*second);
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes rather than float values, so even a change from 0 to -0 would be noticed.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3f)));
    std::vector<ColorRGBA32> colorsA(a.size()), colorsB(b.size());
    first->GetColors32(colorsA.data());
    second->GetColors32(colorsB.data());
    EXPECT_EQ(colorsA, colorsB);
    // Patch (1, 0) covers u from 0.5 to 1 and v from 0 to 0.5; each quad's foot stands on the
    // ground at its instance's place.
    const std::vector<Vector2f> places = Channel<Vector2f>(*first, kShaderChannelTexCoord1, 2);
    for (size_t i = 0; i < a.size(); i += 4)
    {
        const Vector2f uv = places[i];
        EXPECT_TRUE(uv.x >= 0.5f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 0.5f);
        // Exact equality is intended: the stored coordinates must be the very ones the height was
        // sampled with.
        EXPECT_EQ(data->GetHeightmap().InterpolateHeight(uv.x, uv.y), a[i].y);
        EXPECT_EQ(a[i].y, a[i + 3].y);
        // The prototype quad is centred on x = 0, so the midpoint of feet 0 and 3 is the
        // instance's place whatever its width or turn. The factor 32 turns the coordinate into
        // terrain units.
        EXPECT_NEAR(uv.x * 32.0f, (a[i].x + a[i + 3].x) / 2, 1e-4f);
        EXPECT_NEAR(uv.y * 32.0f, (a[i].z + a[i + 3].z) / 2, 1e-4f);
    }
}

TEST_F(DetailTest, EachModesVerticesNormalsAndTangents)
{
    AddPrototype(kDetailBillboard);
    AddPrototype(kDetailMeshLit).usePrototypeMesh = 1;
    details().GetDetailPrototypes()[1].prototype = PPtr<GameObject>(MakePrototypeObject(MakeTriangleMesh(1u << kShaderChannelNormal)));
    AddPrototype(kDetailMeshGrass);
    // One patch holds a layer of each mode at density byte 1. Each build has to pick its own layer
    // and skip the other two.
    Paint(0, 0, 0, 1);
    Paint(0, 0, 1, 1);
    Paint(0, 0, 2, 1);
    details().AwakeAfterLoad();
    for (int mode : {kDetailBillboard, kDetailMeshLit, kDetailMeshGrass})
    {
        SCOPED_TRACE(mode);
        Mesh* mesh = Build(0, 0, mode);
        ASSERT_NE(nullptr, mesh);
        const std::vector<Vector3f> positions = Positions(*mesh);
        const std::vector<Vector3f> normals = Channel<Vector3f>(*mesh, kShaderChannelNormal, 3);
        const std::vector<Vector2f> terrainUVs = Channel<Vector2f>(*mesh, kShaderChannelTexCoord1, 2);
        // Billboards use the tangent channel for their corner offsets, since all four positions of
        // a quad are the same point. The other modes store spread positions and have no tangents.
        const bool tangents = (mesh->GetChannelMask() & (1u << kShaderChannelTangent)) != 0;
        EXPECT_EQ(mode == kDetailBillboard, tangents);
        // The lit prototype is the three-vertex triangle; the other two modes use the four-vertex
        // quad. The step has to match, or the loop would mix vertices of different instances.
        const size_t perInstance = mode == kDetailMeshLit ? 3 : 4;
        for (size_t first = 0; first < positions.size(); first += perInstance)
        {
            const Vector2f uv = terrainUVs[first];
            // Billboards and grass take the ground's normal at the instance's place, so they are
            // lit like the terrain under them. The lit mesh keeps its own normal.
            const Vector3f ground = data->GetHeightmap().InterpolateNormal(uv.x, uv.y);
            for (size_t k = 0; k < perInstance; ++k)
            {
                EXPECT_EQ(uv, terrainUVs[first + k]);
                if (mode == kDetailBillboard)
                    EXPECT_EQ(positions[first], positions[first + k]) << "billboard corners spread in the shader";
                if (mode != kDetailMeshLit)
                    EXPECT_EQ(ground, normals[first + k]);
                else
                {
                    // The prototype's normal (1, 0, 0) turned about the vertical.
                    EXPECT_NEAR(0.0f, normals[first + k].y, 1e-6f);
                    EXPECT_NEAR(1.0f, Magnitude(normals[first + k]), 1e-5f);
                }
            }
            if (mode == kDetailBillboard)
            {
                const std::vector<Vector4f> corners = Channel<Vector4f>(*mesh, kShaderChannelTangent, 4);
                // The top right corner gives both sizes, and the other three offsets are then
                // derived from them.
                const float halfWidth = corners[first + 2].x, height = corners[first + 2].y;
                EXPECT_EQ(Vector4f(-halfWidth, 0, 0, 0), corners[first]);
                EXPECT_EQ(Vector4f(-halfWidth, height, 0, 0), corners[first + 1]);
                EXPECT_EQ(Vector4f(halfWidth, 0, 0, 0), corners[first + 3]);
                // With prototype sizes from 1 to 2, half the width lies between 0.5 and 1 and the
                // height between 1 and 2.
                EXPECT_TRUE(halfWidth >= 0.5f && halfWidth <= 1.0f && height >= 1.0f && height <= 2.0f);
            }
        }
    }
}

// All positions of a billboard coincide, so bounds taken from the positions alone would be too
// small and the patch could be culled while its quads are still in view.
TEST_F(DetailTest, BillboardBoundsGrowByTheLargestQuad)
{
    AddPrototype(kDetailBillboard);
    Paint(0, 0, 0, 2);
    details().AwakeAfterLoad();
    Mesh* mesh = Build(0, 0, kDetailBillboard);
    ASSERT_NE(nullptr, mesh);
    const std::vector<Vector3f> positions = Positions(*mesh);
    const std::vector<Vector4f> corners = Channel<Vector4f>(*mesh, kShaderChannelTangent, 4);
    Vector3f low = positions[0], high = positions[0];
    float halfWidth = 0, height = 0;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        low = Vector3f(std::min(low.x, positions[i].x), std::min(low.y, positions[i].y), std::min(low.z, positions[i].z));
        high = Vector3f(std::max(high.x, positions[i].x), std::max(high.y, positions[i].y), std::max(high.z, positions[i].z));
        // The maximum starts at 0, so the negative offsets of the left corners do not affect it.
        halfWidth = std::max(halfWidth, corners[i].x);
        height = std::max(height, corners[i].y);
    }
    // Sideways the bounds grow by the larger of half the width and the height, on both sides of x
    // and z.
    const float grow = std::max(halfWidth, height);
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR((high.x - low.x) / 2 + grow, bounds.m_Extent.x, 1e-4f);
    EXPECT_NEAR((high.z - low.z) / 2 + grow, bounds.m_Extent.z, 1e-4f);
    // Upwards, extent and centre both gain half the height. The lower face therefore stays at the
    // lowest foot while the upper one rises by a full quad height.
    EXPECT_NEAR((high.y - low.y) / 2 + height / 2, bounds.m_Extent.y, 1e-4f);
    EXPECT_NEAR((high.y + low.y) / 2 + height / 2, bounds.m_Center.y, 1e-4f);
}

namespace
{
// A detail grid of 4 x 4 patches of 8 units, two painted: billboards on (0, 0) and grass meshes
// on (3, 3); the billboard shader is built from text so that the device supports it.
class DetailRendererTest : public DetailTest
{
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        // Replaces the 2 x 2 grid of the base fixture. Four patches over 32 units are 8 units wide
        // each, the size behind the camera positions and distances in these tests.
        details().SetPatchGrid(4, 8);
        // Assigns 4 * 4 fresh entries, so that no layer of the former grid remains.
        details().GetPatches().assign(16, DetailPatch());
        Shader* billboard = Make<Shader>(Shader::kClassID);
        billboard->SetScriptText(std::string("Shader \"") + kDetailShaders[0] +
                                 "\" { SubShader { Pass { Program \"vp\" { SubProgram { \"vertex\" } } "
                                 "Program \"fp\" { SubProgram { \"fragment\" } } } } }\n");
        // Adding a shader under a name already in the mapper makes lookups find the new one, so
        // this takes the place of the textless shader from the base SetUp.
        mapper->AddShader(billboard, kDetailShaders[0]);
        AddPrototype(kDetailBillboard);
        AddPrototype(kDetailMeshGrass);
        Paint(0, 0, 0, 1);
        Paint(3, 3, 1, 1);
        // Runs last because it works from the prototypes added above.
        details().AwakeAfterLoad();
    }
    // The mesh renderers the camera was given, in order.
    static std::vector<MeshIntermediateRenderer*> MeshRenderersOf(Camera& camera)
    {
        std::vector<MeshIntermediateRenderer*> renderers;
        // The cast is valid because these tests put nothing but mesh renderers into the camera's
        // list.
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
            renderers.push_back(static_cast<MeshIntermediateRenderer*>(node.renderer));
        return renderers;
    }
    // The keys of the mode's records, and of those that have a mesh: every visited patch that
    // is not empty gets a record per mode, with a mesh where it has layers of that mode.
    static std::vector<int> Keys(const DetailRenderer& renderer, int mode, bool withMesh = false)
    {
        // Keys are patch indices, x + 4 * z, in the order of the record container; the tests
        // expect them ascending.
        std::vector<int> keys;
        for (const auto& entry : renderer.GetPatches(mode))
            if (!withMesh || entry.second.mesh != nullptr)
                keys.push_back(entry.first);
        return keys;
    }
};
} // namespace

TEST_F(DetailRendererTest, CollectingVisitsOnlyThePatchesAroundTheCameraAndDropsThoseLeftBehind)
{
    Camera& camera = MakeCamera(Vector3f(2, 3, 2));
    // The renderer gets the terrain data by instance ID together with the terrain's position, here
    // the origin.
    DetailRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    // Distance 2: patches 0 to 2 each way.
    renderer.Render(camera, 0, true, 2.0f, 1.0f);
    // Patch (3, 3) lies outside the visited range of 0 to 2, so it has no record. The other
    // visited patches have no layers and get none either.
    EXPECT_EQ((std::vector<int>{0}), Keys(renderer, kDetailBillboard));
    EXPECT_EQ((std::vector<int>{0}), Keys(renderer, kDetailMeshGrass));
    // A record marked empty remembers that patch 0 has no grass, in contrast to a patch that has
    // no record because it was not visited.
    EXPECT_TRUE(renderer.GetPatches(kDetailMeshGrass).at(0).empty);
    // Clears what this render queued in the camera, so that the next one starts with an empty
    // list.
    camera.GetIntermediateRenderers().Clear(0);
    // Without collecting every patch gets its mesh; the far one is not visible.
    DetailRenderer everything(data->GetInstanceID(), Vector3f(0, 0, 0));
    everything.Render(camera, 0, false, 2.0f, 1.0f);
    EXPECT_EQ((std::vector<int>{0, 15}), Keys(everything, kDetailBillboard));
    EXPECT_EQ((std::vector<int>{0}), Keys(everything, kDetailBillboard, true));
    ASSERT_EQ((std::vector<int>{15}), Keys(everything, kDetailMeshGrass, true));
    EXPECT_NE(nullptr, everything.GetPatches(kDetailMeshGrass).at(15).mesh);
    // Building and drawing are separate steps: the mesh of patch 15 exists although the patch is
    // farther away than the distance of 2.
    EXPECT_FALSE(everything.GetPatches(kDetailMeshGrass).at(15).visible);
    camera.GetIntermediateRenderers().Clear(0);
    // Moved to the far corner, the collecting renderer drops the patch it no longer visits.
    Mesh* left = renderer.GetPatches(kDetailBillboard).at(0).mesh;
    ASSERT_NE(nullptr, left);
    // The ID is saved while the mesh is alive. The next render destroys the mesh, after which the
    // pointer must not be used, but the ID can still be looked up.
    const InstanceID leftID = left->GetInstanceID();
    // Position 30 on both axes falls into patch 30 / 8 = 3, so patch 0 is out of reach and patch
    // 15 comes into it.
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(30, 3, 30));
    renderer.Render(camera, 0, true, 2.0f, 1.0f);
    EXPECT_EQ((std::vector<int>{15}), Keys(renderer, kDetailBillboard));
    EXPECT_EQ((std::vector<int>{15}), Keys(renderer, kDetailMeshGrass, true));
    // A null lookup shows that the mesh was destroyed along with its record and not merely
    // forgotten.
    EXPECT_EQ(nullptr, Object::IDToPointer(leftID, 0));
}

// The near patch covers 0 to 8 on x and z, the far one 24 to 32. From z = -10 the near patch is at
// least 10 units away, beyond a distance of 5; from z = -2 it is 2 units away and inside it.
TEST_F(DetailRendererTest, PatchesAreDrawnWithinTheDistanceAndTheFrustum)
{
    // One renderer serves all cases, so visibility has to be worked out anew for each camera even
    // though the patch meshes already exist.
    DetailRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    const struct
    {
        Vector3f position;
        float yaw;
        float distance;
        size_t drawn;
    } cases[] = {
        {Vector3f(4, 3, -10), 0.0f, 100.0f, 2}, // both patches ahead
        {Vector3f(4, 3, -10), 180.0f, 100.0f, 0}, // looking away
        {Vector3f(4, 3, -10), 0.0f, 5.0f, 0}, // too far for the distance
        {Vector3f(4, 3, -2), 0.0f, 5.0f, 1}, // the near patch only
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.z << " " << c.yaw << " " << c.distance);
        Camera& camera = MakeCamera(c.position);
        // A quaternion takes half the angle: yaw * pi / 360 is half the yaw in radians. For 180
        // degrees that is pi / 2, which gives (0, 1, 0, 0), a half turn about the vertical.
        const float half = c.yaw * float(M_PI) / 360.0f;
        camera.GetGameObject().GetTransform()->SetLocalRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        renderer.Render(camera, 0, false, c.distance, 1.0f);
        const std::vector<MeshIntermediateRenderer*> drawn = MeshRenderersOf(camera);
        EXPECT_EQ(c.drawn, drawn.size());
        if (!drawn.empty())
        {
            // Billboards are queued before grass, so whenever something is drawn in these cases
            // the first renderer belongs to patch 0.
            EXPECT_EQ(renderer.GetPatches(kDetailBillboard).at(0).mesh, drawn[0]->GetMesh());
            EXPECT_EQ(renderer.GetMaterial(kDetailBillboard), drawn[0]->GetMaterial(0).Resolve());
        }
        camera.GetIntermediateRenderers().Clear(0);
    }
}

TEST_F(DetailRendererTest, RenderersGetThePropertyBlockInOrderAndTheLightmapSlots)
{
    DetailRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    // On this class the slot comes first and the lightmap index second. The index 0xFFFF stands
    // for no lightmap and is read back as -1.
    renderer.SetLightmapIndex(0, 0xFFFF);
    renderer.SetLightmapIndex(1, 3);
    renderer.SetLightmapScaleOffset(1, Vector4f(0.5f, 0.5f, 0.25f, 0));
    Camera& camera = MakeCamera(Vector3f(4, 3, -10));
    renderer.Render(camera, 7, false, 100.0f, 1.0f);
    const std::vector<MeshIntermediateRenderer*> drawn = MeshRenderersOf(camera);
    ASSERT_EQ(2u, drawn.size());
    const char* const names[] = {"_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance", "_WavingTint", "_CameraRight", "_CameraUp"};
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(7, drawn[i]->GetLayer());
        EXPECT_EQ(-1, drawn[i]->GetLightmapIndexInt(0));
        EXPECT_EQ(3, drawn[i]->GetLightmapIndexInt(1));
        EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.25f, 0), drawn[i]->GetLightmapST(1));
        const ShaderPropertyBlock* block = drawn[i]->GetCustomProperties();
        ASSERT_NE(nullptr, block);
        // Both the number of entries and their positions are checked, so adding or reordering a
        // property means changing the name list above too.
        ASSERT_EQ(6u, block->GetEntries().size());
        for (size_t entry = 0; entry < 6; ++entry)
            EXPECT_EQ(FastPropertyName(names[entry]).index, block->GetEntries()[entry].name) << names[entry];
        // The distance of 100 is passed on squared, 10000, and its reciprocal is the fourth
        // component of the camera position.
        EXPECT_EQ(10000.0f, *block->GetFloat(FastPropertyName("_maxDistanceSqr")));
        const float* position = block->GetVector(FastPropertyName("_CameraPosition"));
        EXPECT_EQ(Vector4f(4, 3, -10, 1.0f / 10000.0f), Vector4f(position[0], position[1], position[2], position[3]));
        const float* wave = block->GetVector(FastPropertyName("_WaveAndDistance"));
        // The first renderer draws billboards (mode 0), the second grass meshes (mode 2): both wave.
        EXPECT_EQ(Vector4f(renderer.GetWindTime(), 0.5f * 0.4f, 0.5f * 6.0f, 10000.0f), Vector4f(wave[0], wave[1], wave[2], wave[3]));
        const float* right = block->GetVector(FastPropertyName("_CameraRight"));
        const float* up = block->GetVector(FastPropertyName("_CameraUp"));
        // Across the camera's backward direction and its up.
        EXPECT_EQ(Vector4f(1, 0, 0, 0), Vector4f(right[0], right[1], right[2], right[3]));
        EXPECT_EQ(Vector4f(0, 1, 0, 0), Vector4f(up[0], up[1], up[2], up[3]));
    }
    camera.GetIntermediateRenderers().Clear(0);
}

// No render follows the reload, so the records show exactly what was dropped and nothing has been
// rebuilt.
TEST_F(DetailRendererTest, ReleasingAllAndReloadingDirtyPatches)
{
    DetailRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    Camera& camera = MakeCamera(Vector3f(4, 3, -10));
    renderer.Render(camera, 0, false, 100.0f, 1.0f);
    camera.GetIntermediateRenderers().Clear(0);
    // The mesh's ID is taken before the release, because the record holding the pointer is gone
    // afterwards.
    const InstanceID grass = renderer.GetPatches(kDetailMeshGrass).at(15).mesh->GetInstanceID();
    details().GetPatches()[0].dirty = 1;
    renderer.ReloadDirtyPatches();
    // The dirty flag belongs to the patch and not to a mode, so record 0 disappears from both
    // modes while the clean patch 15 stays.
    EXPECT_EQ((std::vector<int>{15}), Keys(renderer, kDetailBillboard));
    EXPECT_EQ((std::vector<int>{15}), Keys(renderer, kDetailMeshGrass));
    renderer.ReleaseAll();
    EXPECT_TRUE(Keys(renderer, kDetailBillboard).empty());
    EXPECT_TRUE(Keys(renderer, kDetailMeshGrass).empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(grass, 0));
}

TEST_F(DetailRendererTest, AnUnsupportedBillboardShaderDropsBillboardsOnly)
{
    // A shader without script text is registered over the supported one. This has to happen before
    // the renderer is made, so that its billboard material uses this shader.
    mapper->AddShader(Make<Shader>(Shader::kClassID), kDetailShaders[0]);
    DetailRenderer renderer(data->GetInstanceID(), Vector3f(0, 0, 0));
    ASSERT_FALSE(renderer.GetMaterial(kDetailBillboard)->GetShader()->IsSupported());
    Camera& camera = MakeCamera(Vector3f(4, 3, -10));
    renderer.Render(camera, 0, false, 100.0f, 1.0f);
    // Billboards do not even get patch records, whereas grass still builds patch 15 and accounts
    // for the single queued renderer.
    EXPECT_TRUE(Keys(renderer, kDetailBillboard).empty());
    EXPECT_EQ((std::vector<int>{15}), Keys(renderer, kDetailMeshGrass, true));
    EXPECT_EQ(1u, MeshRenderersOf(camera).size());
    camera.GetIntermediateRenderers().Clear(0);
}

// Follows changes from the terrain data through the terrain to the renderer it owns, including
// which changes act at once and which wait for FlushDirty.
TEST_F(DetailRendererTest, TheTerrainsRendererSetsCarryTheDetailRendererAndItsChanges)
{
    Terrain& terrain = MakeTerrain(data);
    // Here the lightmap index comes first and the slot second, the reverse of
    // DetailRenderer::SetLightmapIndex: index 4 goes into slot 0.
    terrain.SetLightmapIndex(4, 0);
    Camera& camera = MakeCamera(Vector3f(4, 3, -10));
    // The terrain keeps renderers per camera and uses the current camera to choose them, so the ID
    // must be set before the set is requested.
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    // The terrain's renderer set keeps ownership; this pointer is just borrowed for the test.
    DetailRenderer* renderer = terrain.GetOrCreateCameraRenderers()->detailRenderer.get();
    ASSERT_NE(nullptr, renderer);
    renderer->Render(camera, 0, false, 100.0f, 1.0f);
    ASSERT_EQ(2u, MeshRenderersOf(camera).size());
    // The terrain's lightmap slots reach the drawn patches, the dynamic one unset as -1.
    EXPECT_EQ(4, MeshRenderersOf(camera)[0]->GetLightmapIndexInt(0));
    EXPECT_EQ(-1, MeshRenderersOf(camera)[0]->GetLightmapIndexInt(1));
    camera.GetIntermediateRenderers().Clear(0);
    // Changed details drop their patches at once; a new heightmap resolution drops every patch at
    // the next flush.
    details().GetPatches()[0].dirty = 1;
    data->NotifyUsers(kTerrainChangedRemoveDirtyDetailsImmediately);
    EXPECT_EQ((std::vector<int>{15}), Keys(*renderer, kDetailBillboard));
    data->NotifyUsers(kTerrainChangedHeightmap);
    // The heightmap change has been noted but not yet applied, so patch 15 is still there. It goes
    // with the FlushDirty call below.
    EXPECT_EQ((std::vector<int>{15}), Keys(*renderer, kDetailMeshGrass));
    terrain.FlushDirty();
    EXPECT_TRUE(Keys(*renderer, kDetailMeshGrass).empty());
}

/*
 * Checks how trees placed on a terrain are prepared and drawn, from prefab to billboard, mostly
 * against an in-memory device. Prototypes go into the tree database, RefreshPrototypes turns them
 * into records, and tree cells or a TreeRenderer built on those records sort the instances into
 * near renderers and billboard meshes. The fixtures stack: a base one makes shaders, terrain data
 * and a mesh, and others add an imposter, cells, a renderer, a terrain manager or a billboard
 * asset. Records must be refreshed before anything is built from them. Log messages gather in one
 * shared list, cleared at set-up.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"
#include "Runtime/Terrain/Trees/ImposterRenderTexture.h"
#include "Runtime/Terrain/Trees/TreeCells.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/Tree.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"

namespace
{
// Every message with its mode and context object, as the post-log hook sees them.
struct LoggedMessage
{
    // The text is stored without the trailing newlines and spaces, so a test can compare it with
    // the bare sentence.
    std::string text;
    int mode;
    // The instance ID of the object the message was logged against. The failure tests use it to
    // tell a message about the terrain data from one about the prefab.
    int context;
};

// The list is a function-local static because the log hook is a plain function and can't reach a
// fixture. It therefore outlives each test, and SetUp has to clear it.
std::vector<LoggedMessage>& Logged()
{
    static std::vector<LoggedMessage> messages;
    return messages;
}

void RecordLog(const char* text, int, const char*, int, int mode, int instanceID, int, void*)
{
    std::string message(text);
    // A logged "Tree removed\n" becomes "Tree removed". The empty check comes first because back()
    // on an empty string is undefined, which a message of nothing but newlines would otherwise
    // reach.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    Logged().push_back(LoggedMessage{message, mode, instanceID});
}

const char kBillboardShaderName[] = "Hidden/TerrainEngine/Soft Occlusion Rendertex";
// The default cutoff of 0.5 matters to the tests: a material that sets no cutoff gets 0.5 / 0.5 =
// 1 as its inverse cutoff, and one that sets no colour reads white.
const char kProperties[] = "Properties { _Color (\"Colour\", Color) = (1,1,1,1) _Cutoff (\"Cutoff\", float) = 0.5 "
                           "_HalfOverCutoff (\"Half\", float) = 0 } ";
// The programs are placeholder text, enough for a shader object with one pass. Tests that read
// pixels back use kFlatColourShader in its place.
const char kPass[] = "SubShader { Pass { Program \"vp\" { SubProgram { \"vertex\" } } Program \"fp\" { SubProgram { \"fragment\" } } } }";

// Trees on a flat 64 x 8 x 64 terrain, a name map with the tree shaders, and prefabs made as
// persistent assets.
class TreePrototypeTest : public TerrainRendererTest
{
protected:
    void SetUp() override
    {
        TerrainRendererTest::SetUp();
        // Drops what an earlier test logged. The hook goes in after the base set-up, so messages
        // from that set-up are not recorded.
        Logged().clear();
        SetPostLogHook(&RecordLog);
        mapper = Make<ScriptMapper>(ScriptMapper::kClassID);
        // The mapper has to be in its manager slot before the shaders below are registered and
        // looked up by name. TearDown empties the slot again so that it doesn't keep pointing at
        // an object of a finished test.
        SetGameManagerAt(kGameManagerSlotScriptMapper, mapper);
        billboardShader = Make<Shader>(Shader::kClassID);
        billboardShader->SetScriptText(std::string("Shader \"") + kBillboardShaderName + "\" { " + kProperties + kPass + " }\n");
        // Registering the shader under this name is what lets the tree shader's "BillboardShader"
        // dependency, which is only a name, lead to this object.
        mapper->AddShader(billboardShader, kBillboardShaderName);
        treeShader = Make<Shader>(Shader::kClassID);
        treeShader->SetScriptText(std::string("Shader \"Nature/Tree Soft Occlusion\" { ") + kProperties + kPass +
                                  " Dependency \"BillboardShader\" = \"" + kBillboardShaderName + "\" }\n");
        // This shader has neither properties nor a billboard dependency, so it shows what a record
        // falls back to when a material offers nothing to copy.
        plainShader = Make<Shader>(Shader::kClassID);
        plainShader->SetScriptText(std::string("Shader \"Plain\" { ") + kPass + " }\n");
        data = MakeData();
        // The ID is kept beside the pointer because a test may destroy the data before TearDown.
        // Looking up the ID then gives null, where testing the stale pointer would tell nothing.
        dataID = data->GetInstanceID();
        FillGrid(data->GetHeightmap(), 0, Vector3f(4, 8, 4), [](int, int) { return 0; });
        mesh = Make<Mesh>(Mesh::kClassID);
        // These corners alone would give a box centred at (0, 1, 0) with no depth. SetUp puts
        // other bounds in place after the indices, running from x -0.5 to 1.5, so the results show
        // that sizes come from the mesh's bounds and not from its vertices. The 1.5 in the
        // billboard width matches the bounds' farthest reach along x, and 1.9 x 1.5 = 2.85 returns
        // in many later expectations.
        const Vector3f corners[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
        mesh->ResizeVertices(3, 1u << kShaderChannelVertex);
        const StridedChannel<Vector3f> out = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        for (uint32_t i = 0; i < 3; ++i)
            out.At(i) = corners[i];
        const uint16_t triangle[3] = {0, 1, 2};
        mesh->SetIndices16(triangle, 3, 0, kPrimitiveTriangles);
        // Centre (0.5, 1, 0), extent (1, 1, 0.5): height 2, top 2, billboard width 1.9 x 1.5.
        mesh->SetBounds(AABB(Vector3f(0.5f, 1.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.5f)));
    }
    void TearDown() override
    {
        // A test that stopped its own device early has destroyed the data already.
        if (Object::IDToPointer(dataID, 0) != nullptr)
            data->GetTreeDatabase().Cleanup();
        // The hook goes before the base tear-down, so whatever is logged while the remaining
        // objects are destroyed stays out of the list.
        SetPostLogHook(nullptr);
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        TerrainRendererTest::TearDown();
    }

    // The database belongs to the terrain data, so the reference is good only while the data
    // lives. Many renderer tests declare a local also called trees, which hides this method from
    // that point on. They have to change the database directly before that declaration, or through
    // helpers such as AddTreeAt, which still see the method.
    TreeDatabase& trees() { return data->GetTreeDatabase(); }
    // A null colour or cutoff leaves the property unset, so the material reads the shader's
    // default: white and 0.5 for the tree shader. That is different from setting the same value,
    // and the copying test relies on both ways.
    Material* MakeTreeMaterial(Shader* shader, const ColorRGBA* color = nullptr, const float* cutoff = nullptr)
    {
        Material* material = MakeMaterial();
        material->SetShader(shader);
        if (color != nullptr)
            material->SetColor(FastPropertyName("_Color"), *color);
        if (cutoff != nullptr)
            material->SetFloat(FastPropertyName("_Cutoff"), *cutoff);
        return material;
    }
    // A persistent prefab with a mesh filter of the test mesh and a mesh renderer of materials.
    GameObject* MakeMeshTree(const std::vector<Material*>& materials, bool persistent = true, const char* name = "Oak")
    {
        GameObject* object = CreateGameObject(name, "Transform", "MeshRenderer", "MeshFilter", nullptr);
        Keep(object);
        auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentByType(kRendererClassID));
        // The slots are sized before they are filled by index. An empty list gives a renderer with
        // no materials, and a null entry gives a slot without one; the failure test needs both.
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
        static_cast<MeshFilter*>(object->QueryComponentByType(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
        // This flag decides whether the database takes the object for an asset. With false,
        // RefreshPrototypes refuses the prefab even though its mesh and materials are complete.
        object->SetIsPersistentFlag(persistent);
        return object;
    }
    // This only appends to the prototype list. The record that renderers and cells read appears at
    // the next RefreshPrototypes, and a tree's index counts positions in this list.
    void AddPrototype(GameObject* prefab, float bend = 1.0f)
    {
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(prefab);
        prototype.bendFactor = bend;
        trees().GetTreePrototypes().push_back(prototype);
    }
    // Positions are fractions of the terrain's size: (0.5, 0.25, 0.5) on the 64 x 8 x 64 terrain
    // is (32, 2, 32) in the world. The result refers into the growing instance list, so set
    // further fields on it before the next AddTree, which may move the element.
    TreeInstance& AddTree(const Vector3f& position, int index = 0, float scale = 1.0f)
    {
        TreeInstance& tree = trees().GetInstances().emplace_back();
        tree.position = position;
        tree.widthScale = tree.heightScale = scale;
        tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        tree.index = index;
        return tree;
    }
    // Stands in for the context a renderer would build, with the terrain at the origin. Without
    // atlas areas the tests look only at counts, order and cells. Cells drawn as a whole are
    // reported through drawn when it is given.
    TreeCellContext Context(std::vector<TreeCell*>* drawn = nullptr, const std::vector<Rectf>* areas = nullptr, bool linear = false)
    {
        TreeCellContext context;
        context.database = &trees();
        context.terrainSize = data->GetHeightmap().GetSize();
        context.terrainPosition = Vector3f(0, 0, 0);
        context.atlasAreas = areas;
        context.linearColorSpace = linear;
        context.drawnCells = drawn;
        return context;
    }
    // The tree database's messages of mode (the test shaders' own are left out).
    static std::vector<LoggedMessage> TreeMessages()
    {
        std::vector<LoggedMessage> messages;
        // Searching for "ree" accepts both "Tree" and "tree" in one test. It would also let
        // through a word like "three", so a new message from elsewhere with such a word would
        // upset the counts.
        for (const LoggedMessage& message : Logged())
            if (message.text.find("ree") != std::string::npos)
                messages.push_back(message);
        return messages;
    }
    // Gives the tree messages of one mode in the order they were logged, so comparing whole lists
    // checks the order and the absence of extra messages as well as the wording.
    static std::vector<std::string> Texts(int mode)
    {
        std::vector<std::string> texts;
        for (const LoggedMessage& message : TreeMessages())
            if (message.mode == mode)
                texts.push_back(message.text);
        return texts;
    }

    ScriptMapper* mapper = nullptr;
    Shader* billboardShader = nullptr;
    Shader* treeShader = nullptr;
    Shader* plainShader = nullptr;
    TerrainData* data = nullptr;
    // Still usable after the data object is gone, unlike the pointer above it.
    InstanceID dataID = 0;
    Mesh* mesh = nullptr;
};

std::vector<uint16_t> IndicesOf(Mesh& mesh)
{
    // The mesh hands its triangles out as 32-bit values. Narrowing them loses nothing here, since
    // the billboard meshes are limited to what 16-bit indices can reach.
    std::vector<int32_t> triangles;
    mesh.GetAllTriangles(triangles);
    return std::vector<uint16_t>(triangles.begin(), triangles.end());
}

// The tree (k) of each quad, in index order.
std::vector<int> QuadOrder(Mesh& mesh)
{
    // Each quad has four vertices and six indices, and its first index is the tree's first vertex.
    // Indices 12, 13, 14, 14, 13, 15 therefore belong to tree 12 / 4 = 3. The loop condition
    // leaves out an incomplete quad at the end.
    std::vector<int> order;
    const std::vector<uint16_t> indices = IndicesOf(mesh);
    for (size_t i = 0; i + 5 < indices.size(); i += 6)
        order.push_back(indices[i] / 4);
    return order;
}
} // namespace

// Each prefab fails for a different reason. The first two failures are errors logged against the
// terrain data, since there is no usable asset to point at, while the other three are warnings
// logged against the prefab itself.
TEST_F(TreePrototypeTest, EachFailureLogsItsTextWithItsContextAndLeavesKindZero)
{
    Material* good = MakeTreeMaterial(treeShader);
    GameObject* notAsset = MakeMeshTree({good}, false, "Loose");
    GameObject* noMaterial = MakeMeshTree({}, true, "Bare");
    // One good material isn't enough: a single empty slot rejects the whole prototype, not just
    // that part of the mesh.
    GameObject* missing = MakeMeshTree({good, nullptr}, true, "Half");
    GameObject* empty = CreateGameObject("Empty", "Transform", nullptr);
    Keep(empty);
    empty->SetIsPersistentFlag(true);
    struct Case
    {
        GameObject* prefab;
        int mode;
        int context;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, kLogModeError, data->GetInstanceID(), "A tree couldn't be loaded because the prefab is missing."},
        {notAsset, kLogModeError, data->GetInstanceID(), "Tree 'Loose' couldn't be selected because it is not an asset."},
        {noMaterial, kLogModeWarning, noMaterial->GetInstanceID(), "The tree Bare couldn't be instanced because it has no material."},
        {missing, kLogModeWarning, missing->GetInstanceID(), "The tree Half couldn't be instanced because one of the materials is missing."},
        {empty, kLogModeWarning, empty->GetInstanceID(),
         "The tree Empty couldn't be instanced because the prefab contains no valid mesh renderer."},
    };
    for (const Case& c : cases)
    {
        // Starting from an empty list puts the case's prototype at record 0. The log is cleared
        // once the prototype is in place, so what follows comes from the refresh alone.
        trees().GetTreePrototypes().clear();
        AddPrototype(c.prefab);
        Logged().clear();
        trees().RefreshPrototypes();
        const std::vector<LoggedMessage> messages = TreeMessages();
        ASSERT_EQ(1u, messages.size()) << c.text;
        EXPECT_EQ(c.text, messages[0].text);
        EXPECT_EQ(c.mode, messages[0].mode) << c.text;
        EXPECT_EQ(c.context, messages[0].context) << c.text;
        // A prototype that fails still gets a record, with kind zero. Records thus stay in step
        // with prototypes, and a tree's index can be used for both.
        ASSERT_EQ(1u, trees().GetPrototypeRecords().size());
        const TreePrototypeRecord& record = trees().GetPrototypeRecords()[0];
        EXPECT_EQ(kTreeInvalid, record.kind) << c.text;
        EXPECT_TRUE(record.materials.empty() && record.billboardMaterials.empty() && record.colors.empty()) << c.text;
        EXPECT_FALSE(trees().HasDrawnPrototypes());
    }
}

// Three materials cover a set colour with a set cutoff, a set cutoff alone, and neither, so values
// from the material and defaults from the shader appear side by side in one record.
TEST_F(TreePrototypeTest, AMeshTreeCopiesItsMaterialsWithColoursCutoffsAndSizes)
{
    const ColorRGBA red(1, 0, 0, 1);
    const float cutoff = 0.25f, half = 0.5f;
    Material* first = MakeTreeMaterial(treeShader, &red, &cutoff);
    Material* second = MakeTreeMaterial(treeShader, nullptr, &half);
    Material* third = MakeTreeMaterial(treeShader);
    AddPrototype(MakeMeshTree({first, second, third}), 0.75f);
    trees().RefreshPrototypes();
    EXPECT_TRUE(Texts(kLogModeWarning).empty());
    const TreePrototypeRecord& record = trees().GetPrototypeRecords()[0];
    ASSERT_EQ(kTreeMesh, record.kind);
    EXPECT_EQ(mesh->GetInstanceID(), record.mesh);
    // The stored value is 0.5 divided by the cutoff: 0.5 / 0.25 = 2 for the first material, 0.5 /
    // 0.5 = 1 for the second, and 1 again for the third, whose cutoff is the shader's default 0.5.
    EXPECT_EQ((std::vector<float>{2.0f, 1.0f, 1.0f}), record.inverseAlphaCutoff);
    ASSERT_EQ(3u, record.colors.size());
    EXPECT_EQ(red, record.colors[0]);
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), record.colors[2]);
    ASSERT_EQ(3u, record.materials.size());
    ASSERT_EQ(3u, record.billboardMaterials.size());
    for (size_t i = 0; i < 3; ++i)
    {
        // The record has to hold copies. Were these the prefab's own materials, changing them for
        // drawing would alter the asset, and Cleanup would destroy it.
        EXPECT_NE(first, record.materials[i]);
        EXPECT_EQ(Object::kHideAndDontSave, record.materials[i]->GetHideFlags());
        EXPECT_EQ(treeShader, record.materials[i]->GetShader());
        EXPECT_EQ(Object::kHideAndDontSave, record.billboardMaterials[i]->GetHideFlags());
        EXPECT_EQ(billboardShader, record.billboardMaterials[i]->GetShader());
        // The billboard shader receives the inverse cutoff as a property, so the value in the
        // record and the one on the material must agree.
        EXPECT_FLOAT_EQ(record.inverseAlphaCutoff[i], record.billboardMaterials[i]->GetFloat(FastPropertyName("_HalfOverCutoff")));
    }
    EXPECT_EQ(red, record.billboardMaterials[0]->GetColor(FastPropertyName("_Color")));
    // The mesh's bounds have centre y 1 and extent y 1: the height is 2 x 1 = 2 and the top is 1 +
    // 1 = 2. The width is 1.9 x 1.5 = 2.85, and the aspect is 2.85 / 2 = 1.425.
    EXPECT_FLOAT_EQ(2.0f, record.height);
    EXPECT_FLOAT_EQ(2.0f, record.top);
    EXPECT_FLOAT_EQ(1.9f * 1.5f, record.billboardWidth);
    EXPECT_FLOAT_EQ(1.9f * 1.5f / 2.0f, record.billboardAspect);
    EXPECT_FLOAT_EQ(0.75f, record.bendFactor);
    // Both IDs are read before Cleanup, because that call destroys the copies and also empties the
    // list that record refers into. Neither may be touched afterwards.
    const InstanceID copy = record.materials[0]->GetInstanceID(), billboard = record.billboardMaterials[0]->GetInstanceID();
    trees().Cleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(copy, 0));
    EXPECT_EQ(nullptr, Object::IDToPointer(billboard, 0));
}

// A missing billboard shader is a warning and not a failure: the prototype still becomes a mesh
// tree, and its billboard material simply stays on the material's own shader.
TEST_F(TreePrototypeTest, AShaderWithoutABillboardDependencyKeepsItsShaderAndWarns)
{
    AddPrototype(MakeMeshTree({MakeTreeMaterial(plainShader)}, true, "Pine"));
    trees().RefreshPrototypes();
    const TreePrototypeRecord& record = trees().GetPrototypeRecords()[0];
    EXPECT_EQ(kTreeMesh, record.kind);
    EXPECT_EQ(plainShader, record.billboardMaterials[0]->GetShader());
    EXPECT_FALSE(record.billboardMaterials[0]->HasProperty(FastPropertyName("_HalfOverCutoff")));
    // Without "_Color" or "_Cutoff" the defaults.
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), record.colors[0]);
    // With no cutoff to divide by, the factor is 1, the same as for a cutoff of 0.5.
    EXPECT_EQ(1.0f, record.inverseAlphaCutoff[0]);
    EXPECT_EQ((std::vector<std::string>{"The tree Pine must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work "
                                        "correctly."}),
              Texts(kLogModeWarning));
}

TEST_F(TreePrototypeTest, ABillboardRendererIsAllowedOnlyInTheLastLOD)
{
    // With three levels, 1 is the middle one and 2 the last. The same prefab layout is thus tried
    // once with the billboard where it is refused and once where it is accepted.
    for (int billboardLOD : {1, 2})
    {
        GameObject* prefab = CreateGameObject("Birch", "Transform", "LODGroup", nullptr);
        Keep(prefab);
        prefab->SetIsPersistentFlag(true);
        GameObject* meshPart = CreateGameObject("mesh", "Transform", "MeshRenderer", "MeshFilter", nullptr);
        Keep(meshPart);
        auto* meshRenderer = static_cast<MeshRenderer*>(meshPart->QueryComponentByType(kRendererClassID));
        meshRenderer->SetMaterialCount(1);
        meshRenderer->SetMaterial(PPtr<Material>(MakeTreeMaterial(treeShader)), 0);
        GameObject* billboardPart = CreateGameObject("billboard", "Transform", "BillboardRenderer", nullptr);
        Keep(billboardPart);
        std::vector<LOD> lods(3);
        for (int j = 0; j < 3; ++j)
        {
            LODRenderer entry;
            // The two levels that aren't the billboard's share one mesh renderer, so the position
            // of the billboard is the only thing that changes between the two rounds.
            entry.renderer = PPtr<Renderer>(j == billboardLOD ? static_cast<Renderer*>(billboardPart->QueryComponentByType(kBillboardRendererClassID))
                                                              : meshRenderer);
            lods[size_t(j)].renderers.push_back(entry);
        }
        static_cast<LODGroup*>(prefab->QueryComponentByType(kLODGroupClassID))->SetLODs(lods);
        trees().GetTreePrototypes().clear();
        AddPrototype(prefab);
        Logged().clear();
        trees().RefreshPrototypes();
        const TreePrototypeRecord& record = trees().GetPrototypeRecords()[0];
        if (billboardLOD == 1)
        {
            EXPECT_EQ(kTreeInvalid, record.kind);
            EXPECT_EQ((std::vector<std::string>{"The tree Birch couldn't be instanced because billboard can only appear as the last LOD."}),
                      Texts(kLogModeWarning));
        }
        else
        {
            EXPECT_TRUE(Texts(kLogModeWarning).empty());
            EXPECT_EQ(kTreeLOD, record.kind);
            // The record names the prefab's own components by ID instead of copying them, unlike
            // the materials of a mesh tree.
            EXPECT_EQ(prefab->QueryComponentByType(kLODGroupClassID)->GetInstanceID(), record.lodGroup);
            EXPECT_EQ(billboardPart->QueryComponentByType(kBillboardRendererClassID)->GetInstanceID(), record.billboardRenderer);
        }
    }
}

// Two prototypes exist, so indices 0 and 1 are valid and the trees with 5, 2, 5 and -1 have to go.
// RefreshPrototypes isn't called, so validation has to work from the prototype list alone.
TEST_F(TreePrototypeTest, ValidationClampsPositionsAndRemovesUnknownPrototypesReportingEachOnceInOrder)
{
    Material* material = MakeTreeMaterial(treeShader);
    AddPrototype(MakeMeshTree({material}));
    AddPrototype(MakeMeshTree({material}));
    AddTree(Vector3f(-0.2f, 0.5f, 1.3f), 0);
    AddTree(Vector3f(0, 0, 0), 5);
    AddTree(Vector3f(0, 0, 0), 2);
    AddTree(Vector3f(0.5f, 0, 0.5f), 1);
    AddTree(Vector3f(0, 0, 0), 5);
    AddTree(Vector3f(0, 0, 0), -1);
    trees().ValidateTrees();
    ASSERT_EQ(2u, trees().GetInstances().size());
    // The first tree was placed at (-0.2, 0.5, 1.3). Its x is raised to 0 and its z lowered to 1,
    // while 0.5 is already in range and stays.
    EXPECT_EQ(Vector3f(0, 0.5f, 1), trees().GetInstances()[0].position);
    EXPECT_EQ(1, trees().GetInstances()[1].index);
    // The bad indices are met in the order 5, 2, 5, -1 but reported in ascending order, and 5
    // appears once although two trees used it.
    EXPECT_EQ((std::vector<std::string>{"Tree removed: invalid prototype -1", "Tree removed: invalid prototype 2",
                                        "Tree removed: invalid prototype 5"}),
              Texts(kLogModeError));
    for (const LoggedMessage& message : TreeMessages())
        EXPECT_EQ(data->GetInstanceID(), message.context);
}

// Uses the terrain data's own load and clean-up calls instead of the database's. The data object
// itself survives CleanupBeforeDestroy, so TearDown cleans the database a second time and an empty
// one has to accept that.
TEST_F(TreePrototypeTest, LoadingRefreshesThePrototypesAndCleanUpDestroysTheirCopies)
{
    AddPrototype(MakeMeshTree({MakeTreeMaterial(treeShader)}));
    data->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(1u, trees().GetPrototypeRecords().size());
    const InstanceID copy = trees().GetPrototypeRecords()[0].materials[0]->GetInstanceID();
    data->CleanupBeforeDestroy();
    EXPECT_TRUE(trees().GetPrototypeRecords().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(copy, 0));
}

// The expected numbers treat a slice as 256 texels times the aspect, with the aspect held at 1,
// plus one texel per slice. The atlas width is then the nearest power of two to the sum.
TEST(ImposterLayout, SlicesByAspectWithThePowerOfTwoTieAndTheCap)
{
    std::vector<Rectf> areas;
    // 256 + 128 + 256 + 3 = 643: nearer 512 than 1024.
    EXPECT_EQ(512, ImposterRenderTexture::LayoutAtlas({2.0f, 0.5f, 1.0f}, areas));
    ASSERT_EQ(3u, areas.size());
    // The slices of aspect 2, 0.5 and 1 take 256, 128 and 256 texels. Dividing each by the sum of
    // 643 makes them fractions of the atlas whatever width was chosen.
    const float sum = 643.0f;
    EXPECT_FLOAT_EQ(1.0f / 512.0f, areas[0].x);
    // One texel is left free on both sides of a slice, hence 2 / 512 off the width and 1 / 512 on
    // x. That keeps filtering at the border from picking up the neighbouring slice. For the first
    // slice this is 256 / 643 - 2 / 512, about 0.394.
    EXPECT_FLOAT_EQ(256.0f / sum - 2.0f / 512.0f, areas[0].width);
    EXPECT_FLOAT_EQ(1.0f / 512.0f + 256.0f / sum, areas[1].x);
    EXPECT_FLOAT_EQ(128.0f / sum - 2.0f / 512.0f, areas[1].width);
    EXPECT_FLOAT_EQ(0.0f, areas[2].y);
    EXPECT_FLOAT_EQ(1.0f, areas[2].height);
    // 3 x 255 + 3 = 768: as far from 512 as from 1024, so 1024.
    EXPECT_EQ(1024, ImposterRenderTexture::LayoutAtlas({255.0f / 256.0f, 255.0f / 256.0f, 255.0f / 256.0f}, areas));
    // Twelve slices need 12 x 256 + 12 = 3084 texels. That is nearer to 4096 than to 2048, so the
    // result shows the upper limit and not the rounding.
    EXPECT_EQ(2048, ImposterRenderTexture::LayoutAtlas(std::vector<float>(12, 1.0f), areas));
    // A failed prototype takes no room.
    EXPECT_EQ(1, ImposterRenderTexture::LayoutAtlas({0.0f}, areas));
}

namespace
{
// The imposter over one mesh-tree prototype, on the ordinary test device. It serves checks of
// state and lifetime that need no pixels.
class ImposterTest : public TreePrototypeTest
{
protected:
    void SetUp() override
    {
        TreePrototypeTest::SetUp();
        AddPrototype(MakeMeshTree({MakeTreeMaterial(treeShader)}));
        trees().RefreshPrototypes();
    }
    // Sets the rotation outright instead of adding to it, so a test's angles are measured from the
    // unturned camera.
    void Turn(Camera& camera, float pitchDegrees, float yawDegrees)
    {
        camera.GetGameObject().GetTransform()->SetLocalEulerAngles(Vector3f(pitchDegrees, yawDegrees, 0.0f));
    }
};
} // namespace

namespace
{
// A flat colour from "_Color", for the imposter camera on Mesa.
const char kFlatColourShader[] = R"(Shader "Hidden/TerrainEngine/Soft Occlusion Rendertex" {
Properties { _Color ("Main Color", Color) = (1,1,1,1) }
SubShader { Pass { Cull Off
Program "vp" { SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() { gl_FragData[0] = vec4(_Color.rgb, 1.0); }
#endif
"
} SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main() { _glesFragData = vec4(_Color.rgb, 1.0); }
#endif
"
} }
Program "fp" { SubProgram "gles " { "!!GLES" } SubProgram "gles3 " { "!!GLES3" } }
} }
Fallback Off
})";

// The imposter on Mesa, over a prototype whose billboard material draws a flat green.
class ImposterMesaTest : public TreePrototypeTest
{
protected:
    // False (the test skipped or failed) without a device.
    bool Start()
    {
        // Callers leave the test when this returns false, before they build anything of their own.
        if (!mesa.Start())
            return false;
        Shader* flat = Make<Shader>(Shader::kClassID);
        flat->SetScriptText(kFlatColourShader);
        // This takes the name SetUp already gave to the placeholder billboard shader. The tree
        // shader below is made afterwards, so that its dependency finds the flat shader.
        mapper->AddShader(flat, kBillboardShaderName);
        Shader* tree = Make<Shader>(Shader::kClassID);
        tree->SetScriptText(std::string("Shader \"Nature/Tree Soft Occlusion\" { ") + kProperties + kPass +
                            " Dependency \"BillboardShader\" = \"" + kBillboardShaderName + "\" }\n");
        const ColorRGBA green(0, 1, 0, 1);
        AddPrototype(MakeMeshTree({MakeTreeMaterial(tree, &green)}));
        trees().RefreshPrototypes();
        // Confirms that the dependency led to the flat shader. Had the placeholder been found, the
        // colour read back later would say nothing about the imposter.
        return trees().GetPrototypeRecords()[0].billboardMaterials[0]->GetShader() == flat;
    }
    // Takes the material copies and the kept objects down while the Mesa device, a member of the
    // fixture, still exists. This also destroys the terrain data, which is why TearDown looks it
    // up by ID. Imposters and renderers must be gone by now, so the tests keep them in an inner
    // block that ends before this call.
    void Stop()
    {
        trees().Cleanup();
        DestroyKeptObjects();
    }
    void Turn(Camera& camera, float pitchDegrees, float yawDegrees)
    {
        camera.GetGameObject().GetTransform()->SetLocalEulerAngles(Vector3f(pitchDegrees, yawDegrees, 0.0f));
    }

    MesaTextureDevice mesa;
};
} // namespace

TEST_F(ImposterMesaTest, ASliceHoldsThePrototypesColourInsideAndTheBackgroundAtItsInsetTexel)
{
    if (!Start())
        return;
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, 0));
        ImposterRenderTexture imposter(trees());
        EXPECT_FALSE(imposter.GetPlainTexture()->HasMipMap());
        EXPECT_TRUE(imposter.GetMipmappedTexture()->HasMipMap());
        EXPECT_STREQ("Tree Imposter Texture", imposter.GetPlainTexture()->GetName());
        imposter.UpdateImposters(camera);
        RenderTexture* texture = imposter.GetTexture();
        ASSERT_TRUE(texture->IsCreated());
        // The imposter's texture is unbound as the render target before its contents are read
        // back.
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        const int width = imposter.GetWidth(), height = ImposterRenderTexture::kTextureHeight;
        const std::vector<uint8_t> rgba = mesa.ReadTexture(texture->GetTextureID(), width, height);
        // The read-back is a tightly packed array of four bytes per texel, row after row, so texel
        // (x, y) starts at (y x width + x) x 4.
        const auto texel = [&](int x, int y) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        // The triangle's middle, a third of its height up, and the first column, the inset texel.
        const int middle = int((imposter.GetArea(0).x + imposter.GetArea(0).width * 0.5f) * float(width));
        EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), texel(middle, height / 3));
        // The background is a dark grey, 51 / 255 = 0.2, with alpha 0. The alpha is what separates
        // empty parts of the slice from the tree, whose shader writes 1. Column 0 lies in the free
        // texel beside the slice, so the tree can't reach it.
        EXPECT_EQ((std::vector<int>{51, 51, 51, 0}), texel(0, height / 3));
    }
    Stop();
}

TEST_F(ImposterMesaTest, TheBillboardMaterialTakesTheTextureInUseAtEachSwitch)
{
    if (!Start())
        return;
    {
        Shader* billboardTree = Make<Shader>(Shader::kClassID);
        billboardTree->SetScriptText(std::string("Shader \"Hidden/TerrainEngine/BillboardTree\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } ") +
                                     kPass + " }\n");
        // Registered before the renderer is made, and with a "_MainTex" property, so that the
        // renderer's billboard material has a texture slot the test can read.
        mapper->AddShader(billboardTree, "Hidden/TerrainEngine/BillboardTree");
        // At 0.9 x 64 = 57.6 units along z the tree is well beyond the billboard distance of 10
        // used below, so each render involves the billboard path.
        AddTree(Vector3f(0.5f, 0.0f, 0.9f));
        Camera& camera = MakeCamera(Vector3f(32, 0, 0));
        TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
        const FastPropertyName mainTex("_MainTex");
        const std::vector<Light*> noLights;
        ImposterRenderTexture& imposter = *renderer.GetImposter();
        EXPECT_EQ(imposter.GetMipmappedTexture(), renderer.GetBillboardMaterial()->GetTexture(mainTex));
        renderer.Render(camera, noLights, 0, 1000.0f, 10.0f, 0.0f);
        // Two degrees is far more than the tenth of a degree that triggers a new imposter render,
        // so the next frame goes to the plain texture.
        camera.GetGameObject().GetTransform()->SetLocalEulerAngles(Vector3f(0, 2, 0));
        renderer.Render(camera, noLights, 0, 1000.0f, 10.0f, 0.0f);
        EXPECT_FALSE(imposter.IsUsingMipmapped());
        EXPECT_EQ(imposter.GetPlainTexture(), renderer.GetBillboardMaterial()->GetTexture(mainTex));
        // The frames up to the limit are only counted. The one after them makes the switch, hence
        // the + 1.
        for (int frame = 0; frame < ImposterRenderTexture::kStillFramesBeforeMipmaps + 1; ++frame)
            renderer.Render(camera, noLights, 0, 1000.0f, 10.0f, 0.0f);
        EXPECT_TRUE(imposter.IsUsingMipmapped());
        EXPECT_EQ(imposter.GetMipmappedTexture(), renderer.GetBillboardMaterial()->GetTexture(mainTex));
        // The billboards drawn above were queued on the camera. They are dropped while the
        // renderer that made them still exists.
        camera.GetIntermediateRenderers().Clear(0);
    }
    Stop();
}

// UpdateImposters returns true when the texture in use changes, not when it renders. That lets the
// caller re-point its billboard material only when needed, so the return value and the still-frame
// count are checked separately.
TEST_F(ImposterMesaTest, RendersOnlyAfterATenthOfADegreeFromTheLastRenderAndSwitchesTexturesOnce)
{
    if (!Start())
        return;
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, 0));
        ImposterRenderTexture imposter(trees());
        EXPECT_EQ(imposter.GetMipmappedTexture(), imposter.GetTexture());
        EXPECT_EQ(imposter.GetMipmappedTexture(), imposter.GetCamera()->GetTargetTexture());
        // The first update renders into the texture in use.
        EXPECT_FALSE(imposter.UpdateImposters(camera));
        ASSERT_TRUE(imposter.GetTexture()->IsCreated());
        // Still: counted, nothing drawn.
        EXPECT_FALSE(imposter.UpdateImposters(camera));
        EXPECT_EQ(1, imposter.GetStillFrames());
        // A turn renders into the plain texture.
        Turn(camera, 0.0f, 1.0f);
        // One degree from the last render is enough to draw, and leaving the mipmapped texture is
        // a change of texture, so this returns true.
        EXPECT_TRUE(imposter.UpdateImposters(camera));
        EXPECT_FALSE(imposter.IsUsingMipmapped());
        EXPECT_EQ(imposter.GetPlainTexture(), imposter.GetCamera()->GetTargetTexture());
        EXPECT_EQ(0, imposter.GetStillFrames());
        // 0.06 degree a frame: compared with the last render, every second frame renders.
        std::vector<int> still;
        for (int frame = 1; frame <= 4; ++frame)
        {
            // The last render was at 1.00 degree. Frame 1 at 1.06 is 0.06 away and counts as
            // still; frame 2 at 1.12 is 0.12 away and renders, resetting the count; frames 3 and 4
            // repeat this from 1.12. Comparing with the previous frame instead would never reach a
            // tenth of a degree, and a slow turn would leave the imposter out of date.
            Turn(camera, 0.0f, 1.0f + 0.06f * float(frame));
            EXPECT_FALSE(imposter.UpdateImposters(camera));
            still.push_back(imposter.GetStillFrames());
        }
        EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), still);
        // Sixteen still frames, then one switch to the mipmapped texture, true once.
        for (int frame = 0; frame < 16; ++frame)
            EXPECT_FALSE(imposter.UpdateImposters(camera));
        // The count was 0 after the last small turn, so sixteen still updates bring it to exactly
        // 16 with the plain texture still in use. The seventeenth update switches.
        EXPECT_EQ(16, imposter.GetStillFrames());
        EXPECT_TRUE(imposter.UpdateImposters(camera));
        EXPECT_TRUE(imposter.IsUsingMipmapped());
        EXPECT_EQ(imposter.GetMipmappedTexture(), imposter.GetCamera()->GetTargetTexture());
        EXPECT_FALSE(imposter.UpdateImposters(camera));
        // And back at the next turn.
        Turn(camera, 0.0f, 5.0f);
        EXPECT_TRUE(imposter.UpdateImposters(camera));
        EXPECT_FALSE(imposter.IsUsingMipmapped());
    }
    Stop();
}

// The first factor is 1 minus the cosine of the pitch: about 0.134 at 30 degrees and 0.577 at 65.
// The last case repeats 65 with the opposite sign and expects the same pair, so looking up and
// looking down fade alike.
TEST_F(ImposterTest, FadeFactorsFollowThePitchOfTheLastRender)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    ImposterRenderTexture imposter(trees());
    struct Case
    {
        float pitch;
        float a;
        float b;
    };
    for (const Case& c : {Case{89.99f, 1.0f, 1.0f}, Case{30.0f, 1.0f - std::cos(30.0f * float(M_PI) / 180.0f), 0.1f},
                          Case{65.0f, 1.0f - std::cos(65.0f * float(M_PI) / 180.0f), 0.5f}, Case{-65.0f, 1.0f - std::cos(65.0f * float(M_PI) / 180.0f), 0.5f}})
    {
        // The steps between the cases are far above a tenth of a degree, so the update renders for
        // each one and stores its pitch. The fade is read from that stored pitch, so asking
        // without an update would give the previous case's answer.
        Turn(camera, c.pitch, 0.0f);
        imposter.UpdateImposters(camera);
        float a = 0.0f, b = 0.0f;
        imposter.GetBillboardFade(a, b);
        EXPECT_NEAR(c.a, a, 0.001f) << c.pitch;
        EXPECT_NEAR(c.b, b, 0.001f) << c.pitch;
    }
}

TEST_F(ImposterTest, TheCameraAndTexturesAreHiddenAndDestroyedWithIt)
{
    // IDs are copied out because the pointers mean nothing once the imposter's block ends. A
    // lookup that gives null then proves the object was destroyed with it.
    InstanceID cameraObject = 0, plain = 0, mipmapped = 0;
    {
        ImposterRenderTexture imposter(trees());
        GameObject* object = imposter.GetCameraObject();
        ASSERT_NE(nullptr, object);
        EXPECT_STREQ("Imposter Camera", object->GetName());
        EXPECT_EQ(Object::kHideAndDontSave, object->GetHideFlags());
        // The camera is disabled and its culling mask is empty, so it draws nothing of the scene
        // on its own account. It is there for the imposter to render through.
        EXPECT_FALSE(imposter.GetCamera()->GetEnabled());
        EXPECT_TRUE(imposter.GetCamera()->GetOrthographic());
        EXPECT_EQ(0u, imposter.GetCamera()->GetCullingMask());
        EXPECT_EQ(ImposterRenderTexture::kTextureHeight, imposter.GetPlainTexture()->GetDataHeight());
        EXPECT_EQ(Object::kHideAndDontSave, imposter.GetMipmappedTexture()->GetHideFlags());
        cameraObject = object->GetInstanceID();
        plain = imposter.GetPlainTexture()->GetInstanceID();
        mipmapped = imposter.GetMipmappedTexture()->GetInstanceID();
    }
    EXPECT_EQ(nullptr, Object::IDToPointer(cameraObject, 0));
    EXPECT_EQ(nullptr, Object::IDToPointer(plain, 0));
    EXPECT_EQ(nullptr, Object::IDToPointer(mipmapped, 0));
}

namespace
{
class TreeCellTest : public TreePrototypeTest
{
protected:
    void SetUp() override
    {
        TreePrototypeTest::SetUp();
        AddPrototype(MakeMeshTree({MakeTreeMaterial(treeShader)}));
        trees().RefreshPrototypes();
    }
    void TearDown() override
    {
        // The cells own billboard meshes built from the database, so they go before the base
        // fixture cleans that up.
        cells.reset();
        TreePrototypeTest::TearDown();
    }
    // count trees along x (spread x) at z.
    void AddRow(int count, float spread, float z = 0.5f)
    {
        // With a count of 500 and a spread of 0.5 the trees run from x 0.25 to 0.749, which is 16
        // to about 47.9 units, with no two in the same place.
        for (int i = 0; i < count; ++i)
            AddTree(Vector3f(0.25f + spread * float(i) / float(count), 0.0f, z));
    }
    static int LeafCount(const TreeCell& cell)
    {
        return cell.IsLeaf() ? 1 : LeafCount(*cell.children[0]) + LeafCount(*cell.children[1]);
    }

    std::unique_ptr<TreeCell> cells;
};

// Everything within a million units has y + 1,000,000 above zero and so lies in front of all six
// planes. Culling by frustum is thereby switched off, and the distances alone decide. The array is
// static and refilled on each call, so a caller may hold on to the pointer.
Plane* WholeSpace()
{
    static Plane planes[6];
    for (Plane& plane : planes)
        plane = Plane(Vector3f(0, 1, 0), 1.0e6f);
    return planes;
}
} // namespace

// The limit is the number of trees a leaf may hold: 500 stay together and the 501st forces a
// split.
TEST_F(TreeCellTest, CellsSplitAtTheLimitAlongTheWiderAxisButNeverCoincidentTrees)
{
    AddRow(500, 0.5f);
    cells = BuildTreeCells(Context(), 500);
    ASSERT_NE(nullptr, cells);
    EXPECT_TRUE(cells->IsLeaf());
    AddTree(Vector3f(0.9f, 0.0f, 0.55f));
    cells = BuildTreeCells(Context(), 500);
    ASSERT_FALSE(cells->IsLeaf());
    // The trees span 16 to 57.6 units in x but only 32 to 35.2 in z, so the dividing plane faces
    // along x.
    EXPECT_EQ(Vector3f(1, 0, 0), cells->planeNormal);
    // A cell that was split hands its trees to its children and keeps none, so the two leaves must
    // add up to 501 with none lost or counted twice.
    EXPECT_TRUE(cells->trees.empty());
    EXPECT_EQ(501u, cells->children[0]->trees.size() + cells->children[1]->trees.size());
    for (int side = 0; side < 2; ++side)
        for (int tree : cells->children[side]->trees)
        {
            const float x = trees().GetInstances()[size_t(tree)].position.x * 64.0f;
            // Child 0 holds the trees in front of the plane and child 1 the rest. Trees exactly on
            // the plane belong to child 1, because the comparison is strict.
            EXPECT_EQ(side == 0, Dot(cells->planeNormal, Vector3f(x, 0, 0)) + cells->planeDistance > 0.0f);
        }
    trees().GetInstances().clear();
    // No plane can separate trees at one point, so the cell has to stay a leaf of 600 even though
    // the limit is 500. Splitting by count alone would never end.
    for (int i = 0; i < 600; ++i)
        AddTree(Vector3f(0.5f, 0.0f, 0.5f));
    cells = BuildTreeCells(Context(), 500);
    EXPECT_TRUE(cells->IsLeaf());
    EXPECT_EQ(600u, cells->trees.size());
    // Trees of a failed prototype never enter a cell.
    trees().GetInstances().clear();
    // The database has one prototype, so index 1 has no drawable record. With no tree left to
    // place, the builder returns null instead of an empty cell.
    AddTree(Vector3f(0.5f, 0.0f, 0.5f), 1);
    EXPECT_EQ(nullptr, BuildTreeCells(Context(), 500));
}

// The sector is column + 3 x row: columns go from low to high x and rows from high to low z, so
// the middle sector, over the cell itself, is 4. A camera at x 11, z 5 is right of the cell and
// level with it: 2 + 3 x 1 = 5. An x or z of 0 lies exactly on the cell's edge and counts as
// outside. The height of 100 shows that y is ignored.
TEST_F(TreeCellTest, TheNineSectorsAroundACell)
{
    const MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(10, 5, 10));
    const float xs[3] = {0.0f, 5.0f, 11.0f};
    const float zs[3] = {11.0f, 5.0f, 0.0f};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(column + 3 * row, TreeCellSector(bounds, Vector3f(xs[column], 100.0f, zs[row]))) << column << ", " << row;
}

TEST_F(TreeCellTest, IndicesAreRebuiltOnlyOnASectorChangeAndReverseBetweenOppositeSectors)
{
    // The trees stand at z 12.8, 19.2, 25.6 and 32 in index order, so sorting along z is the same
    // as counting their numbers up or down.
    for (int i = 0; i < 4; ++i)
        AddTree(Vector3f(0.5f, 0.0f, 0.2f + 0.1f * float(i)));
    std::vector<TreeCell*> drawn;
    cells = BuildTreeCells(Context(&drawn), 500);
    std::vector<int> loose, nearTrees;
    // Beyond the mesh distance, on the far side (sector 1): the nearest trees (largest z) last.
    CullTreeCells(Context(&drawn), *cells, Vector3f(32, 0, 100), WholeSpace(), 1.0f, 1.0e6f, loose, nearTrees);
    ASSERT_EQ(1u, drawn.size());
    ASSERT_EQ(1u, cells->meshes.size());
    // The camera is level with the cell in x and past its far z side: column 1, row 0. Billboards
    // blend, so the farthest tree has to be drawn first; from z 100 that is tree 0.
    EXPECT_EQ(1, cells->currentSector);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), QuadOrder(*cells->meshes[0]));
    // Moving within sector 1 keeps the indices.
    cells->meshes[0]->SetIndices16(IndicesOf(*cells->meshes[0]).data(), 6, 0, kPrimitiveTriangles);
    CullTreeCells(Context(&drawn), *cells, Vector3f(32.5f, 0, 90), WholeSpace(), 1.0f, 1.0e6f, loose, nearTrees);
    // Cutting the index list to one quad marks the mesh. A rebuild would bring it back to 24
    // indices, so finding 6 shows that the cull left it alone.
    EXPECT_EQ(6u, IndicesOf(*cells->meshes[0]).size());
    // Sector 7, the near side: the reverse order.
    CullTreeCells(Context(&drawn), *cells, Vector3f(32, 0, -50), WholeSpace(), 1.0f, 1.0e6f, loose, nearTrees);
    EXPECT_EQ(7, cells->currentSector);
    // From z -50 the camera is in row 2, sector 1 + 3 x 2 = 7, and tree 3 is now the farthest.
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), QuadOrder(*cells->meshes[0]));
    EXPECT_TRUE(loose.empty() && nearTrees.empty());
    const std::vector<uint16_t> quad = IndicesOf(*cells->meshes[0]);
    // The first quad belongs to tree 3 and uses vertices 12 to 15. The vertices keep the order of
    // the trees, so turning the drawing order round only needs new indices.
    EXPECT_EQ((std::vector<uint16_t>{12, 13, 14, 14, 13, 15}), std::vector<uint16_t>(quad.begin(), quad.begin() + 6));
}

TEST_F(TreeCellTest, NearCellsSplitTheirTreesIntoLooseAndNearLists)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.1f)); // 6.4 from the camera
    AddTree(Vector3f(0.5f, 0.0f, 0.5f)); // 32
    AddTree(Vector3f(0.5f, 0.0f, 0.95f)); // 60.8: beyond the tree distance
    AddTree(Vector3f(0.05f, 0.0f, 0.5f)); // beyond the mesh distance but behind a plane
    std::vector<TreeCell*> drawn;
    cells = BuildTreeCells(Context(&drawn), 500);
    Plane planes[6];
    // All six planes ask for x above 10. The trees at x 32 pass, and the one at 0.05 x 64 = 3.2
    // does not.
    for (Plane& plane : planes)
        plane = Plane(Vector3f(1, 0, 0), -10.0f);
    std::vector<int> loose, nearTrees;
    // The cull takes squared distances, so that it needs no square root per tree. The mesh
    // distance here is 20 and the tree distance 50.
    CullTreeCells(Context(&drawn), *cells, Vector3f(32, 0, 0), planes, 20.0f * 20.0f, 50.0f * 50.0f, loose, nearTrees);
    // The cell reaches from inside the mesh distance to beyond it, so it can't be drawn as one
    // block and its trees are sorted one by one.
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ((std::vector<int>{1}), loose);
    // Tree 3 is about 43 units away, between the two distances, but behind the planes. It goes
    // into the near list and not the loose one, so loose billboards are the visible ones only,
    // while the near list isn't limited to trees within the mesh distance.
    EXPECT_EQ((std::vector<int>{0, 3}), nearTrees);
    // The cull also writes the squared distance into the instance, where the later sorting and
    // fading can use it without working it out again.
    EXPECT_FLOAT_EQ(6.4f * 6.4f, trees().GetInstances()[0].distanceSquared);
    // Beyond the tree distance nothing is visited.
    loose.clear();
    nearTrees.clear();
    CullTreeCells(Context(&drawn), *cells, Vector3f(32, 0, -200), planes, 1.0f, 50.0f * 50.0f, loose, nearTrees);
    EXPECT_TRUE(loose.empty() && nearTrees.empty() && drawn.empty());
}

// One tree at scale 2 makes each factor visible in the numbers. The four vertices share the tree's
// position, and the offsets that spread them into a quad travel in the texture coordinates, so the
// quad can be turned to the camera later.
TEST_F(TreeCellTest, BillboardVerticesColoursInBothSpacesAndBounds)
{
    TreeInstance& tree = AddTree(Vector3f(0.5f, 0.25f, 0.5f), 0, 2.0f);
    tree.color = ColorRGBA32(255, 128, 0, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 128);
    const std::vector<Rectf> areas = {Rectf(0.25f, 0.0f, 0.5f, 1.0f)};
    for (bool linear : {false, true})
    {
        Mesh* billboard = Make<Mesh>(Mesh::kClassID);
        const int list[1] = {0};
        FillBillboardMesh(Context(nullptr, &areas, linear), *billboard, list, 1, true);
        ASSERT_EQ(4u, billboard->GetVertexCount());
        std::vector<Vector3f> positions(4);
        billboard->GetVertices(positions.data());
        for (const Vector3f& p : positions)
            EXPECT_EQ(Vector3f(32, 2, 32), p);
        const StridedChannel<const ColorRGBA32> colors =
            billboard->GetStridedChannelConst<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
        // The vertex colour is the tree's colour times its lightmap colour: the green 128 comes
        // from the first and the alpha 128 from the second. Only the colour channels are converted
        // in linear space; alpha stays 128 in both rounds.
        const ColorRGBA32 color = colors.At(0);
        // 128 / 255 is about 0.502: 0.216 in linear space.
        EXPECT_EQ(linear ? 55 : 128, int(color.g)) << linear;
        EXPECT_EQ(255, int(color.r));
        EXPECT_EQ(128, int(color.a));
        const StridedChannel<const Vector2f> uv0 = billboard->GetStridedChannelConst<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
        const StridedChannel<const Vector2f> uv1 = billboard->GetStridedChannelConst<Vector2f>(kShaderChannelTexCoord1, kChannelFormatFloat, 2);
        // Size max(2, 2.85) = 2.85; s = 0.5 x 2 x 2.85, b = 0.5 x 2.85 x 2, half = 0.425.
        const float s = 2.85f, b = 2.85f, half = 0.425f;
        // The horizontal texture coordinates are the edges of the prototype's atlas area, 0.25 and
        // 0.25 + 0.5 = 0.75.
        EXPECT_NEAR(0.25f, uv0.At(0).x, 1e-6f);
        EXPECT_NEAR(0.75f, uv0.At(1).x, 1e-6f);
        EXPECT_NEAR(-s, uv0.At(0).y, 1e-5f);
        EXPECT_NEAR(s, uv0.At(3).y, 1e-5f);
        EXPECT_NEAR(-b, uv1.At(0).x, 1e-5f);
        EXPECT_NEAR(b, uv1.At(3).x, 1e-5f);
        // The slice is square with side 2.85 and the tree is 2 high, so 0.425 is left above and
        // below. Scaled by 2, the quad runs from -0.85 to 4.85 relative to the tree's foot, which
        // is 5.7 or twice the side.
        EXPECT_NEAR(-2.0f * (2.0f - 2.0f + half), uv1.At(0).y, 1e-5f);
        EXPECT_NEAR(2.0f * (2.0f + half), uv1.At(2).y, 1e-5f);
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), IndicesOf(*billboard));
        const AABB& bounds = billboard->GetBounds();
        // The bounds follow the tree and not the quad: the foot is at y 2 and the scaled height is
        // 4, giving a centre at 4 with an extent of 2.
        EXPECT_EQ(Vector3f(32, 2 + 2 * (2 - 1), 32), bounds.m_Center);
        EXPECT_NEAR(2.85f, bounds.m_Extent.x, 1e-5f);
        EXPECT_NEAR(2.0f, bounds.m_Extent.y, 1e-5f);
    }
}

// A 16-bit index can't name more than 65536 vertices, and a tree uses four. Three trees over the
// limit must therefore go into a second mesh of 12 vertices whose own indices start again from 0.
TEST_F(TreeCellTest, MoreTreesThanSixteenBitIndicesReachAreDrawnAsSeveralMeshes)
{
    std::vector<int> list;
    for (int i = 0; i < int(kMaxTreesPerBillboardMesh) + 3; ++i)
    {
        AddTree(Vector3f(0.5f, 0.0f, 0.5f));
        list.push_back(i);
    }
    std::vector<Mesh*> meshes;
    FillBillboardMeshes(Context(), meshes, list, true, true);
    ASSERT_EQ(2u, meshes.size());
    EXPECT_EQ(4u * kMaxTreesPerBillboardMesh, meshes[0]->GetVertexCount());
    EXPECT_EQ(12u, meshes[1]->GetVertexCount());
    EXPECT_EQ(6u * kMaxTreesPerBillboardMesh, meshes[0]->GetIndexCount());
    const std::vector<uint16_t> last = IndicesOf(*meshes[0]);
    // The last index of the full mesh is its last vertex, which shows that the narrowing to 16
    // bits didn't wrap.
    EXPECT_EQ(uint16_t(4 * kMaxTreesPerBillboardMesh - 1), last.back());
    EXPECT_STREQ("tree billboard", meshes[1]->GetName());
    EXPECT_EQ(Object::kHideAndDontSave, meshes[1]->GetHideFlags());
    // Five trees fit one mesh, so the second has to be removed from the list. The vertex count of
    // 20 shows that the first was refilled, not added to.
    list.resize(5);
    FillBillboardMeshes(Context(), meshes, list, true, true);
    ASSERT_EQ(1u, meshes.size());
    EXPECT_EQ(20u, meshes[0]->GetVertexCount());
    // The caller owns the meshes this helper makes and has to destroy what is left in the list.
    for (Mesh* made : meshes)
        DestroySingleObject(made);
}

namespace
{
// A tree renderer over one mesh-tree prototype on the flat terrain, its camera at (32, 0, 0)
// looking along +z.
class TreeRendererTest : public TreePrototypeTest
{
protected:
    void SetUp() override
    {
        TreePrototypeTest::SetUp();
        // The renderer looks this shader up by name for its billboard material, so it is
        // registered before any test calls MakeRenderer.
        mapper->AddShader(Make<Shader>(Shader::kClassID), "Hidden/TerrainEngine/BillboardTree");
        AddPrototype(MakeMeshTree({MakeTreeMaterial(treeShader)}), 2.0f);
        trees().RefreshPrototypes();
    }
    void TearDown() override
    {
        // The renderer refers into the database, so it is destroyed before the base fixture cleans
        // the database and the data up.
        renderer.reset();
        TreePrototypeTest::TearDown();
    }
    TreeRenderer& MakeRenderer()
    {
        // Trees are normally added before this call. A tree added later stays unknown to the
        // renderer until InvalidateTrees and another Render.
        renderer = std::make_unique<TreeRenderer>(trees(), Vector3f(0, 0, 0));
        return *renderer;
    }
    // A tree at distance along z from the camera.
    TreeInstance& AddTreeAt(float distance, float scale = 1.0f) { return AddTree(Vector3f(0.5f, 0.0f, distance / 64.0f), 0, scale); }
    static std::vector<std::string> Names(const ShaderPropertyBlock& block)
    {
        // The entries store property names as indices, which are turned back into text here. The
        // block's order is kept, since one test compares it.
        std::vector<std::string> names;
        for (const ShaderPropertyBlockEntry& entry : block.GetEntries())
            names.push_back(FastPropertyName::FromIndex(entry.name).GetName());
        return names;
    }
    static Vector4f GlobalVector(const char* name)
    {
        const auto& vectors = GetShaderGlobalState().sheet.GetVectors();
        const auto found = vectors.find(FastPropertyName(name));
        // A vector that was never set comes back as -1 in each component, so a test can tell it
        // apart from one that was set to zero.
        return found != vectors.end() ? found->second : Vector4f(-1, -1, -1, -1);
    }

    std::unique_ptr<TreeRenderer> renderer;
    std::vector<Light*> noLights;
};
} // namespace

TEST_F(TreeRendererTest, DistancesAreClampedToTheTreeDistance)
{
    AddTreeAt(10.0f);
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    struct Case
    {
        float tree, billboard, crossFade, mesh, fade;
    };
    // The billboard distance is first limited to the tree distance, and the cross-fade to what
    // remains between them, never below 0. For {100, 50, 80} the fade becomes 100 - 50 = 50 and
    // the mesh distance 100. For {100, 150, 5} the billboard distance becomes 100, which leaves no
    // room to fade.
    for (const Case& c : {Case{100, 50, 5, 55, 5}, Case{100, 50, 80, 100, 50}, Case{100, 150, 5, 100, 0}, Case{100, 50, -3, 50, 0}})
    {
        trees.Render(camera, noLights, 0, c.tree, c.billboard, c.crossFade);
        EXPECT_FLOAT_EQ(c.mesh, trees.GetMeshDistance()) << c.billboard << " " << c.crossFade;
        EXPECT_FLOAT_EQ(c.fade, trees.GetCrossFade()) << c.billboard << " " << c.crossFade;
    }
}

TEST_F(TreeRendererTest, ATreeAtTheMeshDistanceIsABillboardAndNearTreesAreEntries)
{
    AddTreeAt(10.0f);
    AddTreeAt(20.0f);
    // A zero-scale tree is listed and fills vertices like any other, which keeps its index valid.
    // That is why two loose trees and 8 vertices are expected below.
    AddTreeAt(30.0f, 0.0f);
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    // The billboard distance is 20 with no cross-fade, so tree 1 stands exactly on the boundary
    // and counts as beyond it.
    trees.Render(camera, noLights, 3, 1000.0f, 20.0f, 0.0f);
    EXPECT_EQ((std::vector<int>{0}), trees.GetNearTrees());
    EXPECT_EQ((std::vector<int>{2, 1}), trees.GetLooseTrees()) << "farthest first";
    ASSERT_EQ(1u, trees.GetLooseMeshes().size());
    EXPECT_EQ(8u, trees.GetLooseMeshes()[0]->GetVertexCount());
    dynamic_array<SceneNode, kDefaultMemoryAlignment> nodes(kMemTerrain);
    dynamic_array<AABB> bounds(kMemTerrain);
    trees.CollectCullingEntries(nodes, bounds);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(trees.GetInstanceRenderer(0), nodes[0].renderer);
    EXPECT_EQ(3, nodes[0].layer);
    EXPECT_EQ(0, nodes[0].pendingRemoval);
    // The tree stands at (32, 0, 10) and the mesh's bounds have their centre at (0.5, 1, 0), which
    // adds up to this point.
    EXPECT_EQ(Vector3f(32.5f, 1.0f, 10.0f), bounds[0].m_Center);
    // Beyond the tree distance nothing is drawn.
    trees.Render(camera, noLights, 3, 15.0f, 20.0f, 0.0f);
    // The tree distance of 15 also pulls the mesh distance down from 20 to 15. Tree 0 at 10 is
    // still inside, and the trees at 20 and 30 are past both.
    EXPECT_EQ((std::vector<int>{0}), trees.GetNearTrees());
    EXPECT_TRUE(trees.GetLooseTrees().empty());
}

TEST_F(TreeRendererTest, AZeroScaleTreeKeepsItsRendererButItsEntryIsInvisible)
{
    AddTreeAt(10.0f, 0.0f);
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    trees.Render(camera, noLights, 0, 1000.0f, 50.0f, 0.0f);
    // The renderer exists even though nothing can be seen of the tree, so instance numbers and
    // renderers stay matched. The entry's pendingRemoval flag is what keeps it from being drawn.
    ASSERT_NE(nullptr, trees.GetInstanceRenderer(0));
    dynamic_array<SceneNode, kDefaultMemoryAlignment> nodes(kMemTerrain);
    dynamic_array<AABB> bounds(kMemTerrain);
    trees.CollectCullingEntries(nodes, bounds);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(1, nodes[0].pendingRemoval);
}

TEST_F(TreeRendererTest, NearTreesCarryTheirSixPropertiesInOrderWithShadowsOnlyAtFullFade)
{
    // The two trees lie on either side of the fade. Tree 0 at 25 is halfway through it, and tree 1
    // at 5 is well inside the billboard distance and therefore whole.
    TreeInstance& tree = AddTreeAt(25.0f, 2.0f);
    tree.color = ColorRGBA32(255, 128, 0, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 127, 255);
    AddTreeAt(5.0f);
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    // Mesh distance 30 with a cross-fade of 10: t = 0.5 at 25.
    trees.Render(camera, noLights, 0, 1000.0f, 20.0f, 10.0f);
    auto* faded = static_cast<LegacyTreeInstanceRenderer*>(trees.GetInstanceRenderer(0));
    const ShaderPropertyBlock& block = faded->GetProperties();
    // The order of the names is part of the check, not just their presence.
    EXPECT_EQ((std::vector<std::string>{"_TerrainEngineBendTree", "_TreeInstanceColor", "_TreeInstanceScale", "_SquashPlaneNormal",
                                        "_SquashAmount", "_Wind"}),
              Names(block));
    const float* color = block.GetVector(FastPropertyName("_TreeInstanceColor"));
    EXPECT_FLOAT_EQ(1.0f, color[0]);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, color[1]);
    EXPECT_FLOAT_EQ(0.0f, color[2]);
    const float* scale = block.GetVector(FastPropertyName("_TreeInstanceScale"));
    EXPECT_EQ((std::vector<float>{2, 2, 2, 1}), std::vector<float>(scale, scale + 4));
    // The amount runs from 0.04 at the mesh distance to 1 where the fade ends. With t = (30 - 25)
    // / 10 = 0.5 that is 0.5 x 1 + 0.5 x 0.04 = 0.52, a tree flattened about halfway towards its
    // billboard.
    EXPECT_FLOAT_EQ(0.5f + 0.5f * 0.04f, *block.GetFloat(FastPropertyName("_SquashAmount")));
    const float* squash = block.GetVector(FastPropertyName("_SquashPlaneNormal"));
    EXPECT_FLOAT_EQ(1.0f, squash[2]) << "the camera's forward";
    // The plane's offset is a tenth of half the billboard's scaled width: 2.85 x 2 x 0.5 x 0.1 =
    // 0.285.
    EXPECT_FLOAT_EQ(2.85f * 2.0f * 0.5f * 0.1f, squash[3]);
    // No wind zone: no wind, and no bend about a wind axis.
    const float* wind = block.GetVector(FastPropertyName("_Wind"));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(wind, wind + 4));
    const ShaderPropertyBlockEntry& bendEntry = block.GetEntries()[0];
    ASSERT_EQ(4, bendEntry.rows);
    ASSERT_EQ(4, bendEntry.cols);
    // A matrix sits in the block's value pool at the entry's offset as 16 consecutive floats, so
    // it is read in place.
    const float* bend = reinterpret_cast<const float*>(&block.GetValues()[size_t(bendEntry.offset)]);
    // Without wind the bend axis has no length, and dividing by that length would give NaN. The
    // matrix has to stay usable, and its first and last diagonal elements are 1.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(std::isnan(bend[i]));
    EXPECT_FLOAT_EQ(1.0f, bend[0]);
    EXPECT_FLOAT_EQ(1.0f, bend[15]);
    // A tree that is being squashed into its billboard neither casts nor receives shadows. Tree 1,
    // at full size, does both.
    EXPECT_EQ(0, faded->GetCastShadows());
    EXPECT_FALSE(faded->GetReceiveShadows());
    auto* full = static_cast<LegacyTreeInstanceRenderer*>(trees.GetInstanceRenderer(1));
    EXPECT_FLOAT_EQ(1.0f, *full->GetProperties().GetFloat(FastPropertyName("_SquashAmount")));
    EXPECT_EQ(1, full->GetCastShadows());
    EXPECT_TRUE(full->GetReceiveShadows());
}

// The lights' reds rise in steps of 0.1, so a value read from a shader slot tells which light it
// came from.
TEST_F(TreeRendererTest, AtMostFourLightsReachTheShadersAndMissingColoursAreZero)
{
    AddTreeAt(10.0f);
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
    {
        GameObject* object = CreateGameObject("light", "Transform", "Light", nullptr);
        Keep(object);
        auto* light = static_cast<Light*>(object->QueryComponentByType(kLightClassID));
        light->SetType(Light::kDirectional);
        light->SetColor(ColorRGBA(0.1f * float(i + 1), 0, 0, 1));
        // Turned 90 degrees about x, the light's forward axis points straight down. The shader is
        // given the direction towards the light, so y is expected to be +1.
        object->GetTransform()->SetLocalEulerAngles(Vector3f(90, 0, 0));
        lights.push_back(light);
    }
    trees.Render(camera, lights, 0, 1000.0f, 50.0f, 0.0f);
    // Slot 3 holds 0.1 x 4 = 0.4, the fourth light. A fifth one written over it would show 0.5.
    EXPECT_FLOAT_EQ(0.4f, GlobalVector("_TerrainTreeLightColors3").x) << "the fifth light is left out";
    const Vector4f direction = GlobalVector("_TerrainTreeLightDirections0");
    EXPECT_NEAR(1.0f, direction.y, 1e-5f) << "the light's forward axis, negated";
    lights.resize(2);
    trees.Render(camera, lights, 0, 1000.0f, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.2f, GlobalVector("_TerrainTreeLightColors1").x);
    // With two lights left, the colours of slots 2 and 3 have to be zeroed, because global values
    // survive from one render to the next and the dropped lights would go on shining. A direction
    // without a colour adds nothing, so those may keep their old values.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), GlobalVector("_TerrainTreeLightColors2"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), GlobalVector("_TerrainTreeLightColors3"));
    EXPECT_NEAR(1.0f, GlobalVector("_TerrainTreeLightDirections3").y, 1e-5f) << "directions keep their older values";
}

TEST_F(TreeRendererTest, InvalidatingRebuildsTheCellsAndRenderersAtTheNextRender)
{
    AddTreeAt(10.0f);
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    trees.Render(camera, noLights, 0, 1000.0f, 50.0f, 0.0f);
    // An index past the trees the renderer knows gives null, so this also shows that one tree was
    // built at first.
    EXPECT_EQ(nullptr, trees.GetInstanceRenderer(1));
    AddTreeAt(12.0f);
    trees.InvalidateTrees();
    // Invalidating empties the near list at once, since its indices may no longer fit the
    // instances. The cells and renderers themselves come back at the next Render.
    EXPECT_TRUE(trees.GetNearTrees().empty());
    trees.Render(camera, noLights, 0, 1000.0f, 50.0f, 0.0f);
    EXPECT_NE(nullptr, trees.GetInstanceRenderer(1));
    EXPECT_EQ((std::vector<int>{0, 1}), trees.GetNearTrees());
}

TEST_F(TreeRendererTest, FarCellsDrawTheirMeshesAndDropThemWhenUnused)
{
    // The trees stand at x 16, 32 and 48 and at z 57.6, all beyond the mesh distance of 20, so
    // their cell can be drawn as one block.
    for (int i = 0; i < 3; ++i)
        AddTree(Vector3f(0.25f + 0.25f * float(i), 0.0f, 0.9f));
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    trees.Render(camera, noLights, 0, 1000.0f, 20.0f, 0.0f);
    ASSERT_EQ(1u, trees.GetDrawnCells().size());
    ASSERT_EQ(1u, trees.GetCells()->meshes.size());
    // The ID is kept so the test can ask, after the mesh is dropped, whether it was destroyed and
    // not merely taken off the list.
    const InstanceID cellMesh = trees.GetCells()->meshes[0]->GetInstanceID();
    EXPECT_EQ(1u, camera.GetIntermediateRenderers().GetCount()) << "one billboard mesh drawn";
    // Turned away: the cell is not drawn and its mesh goes.
    camera.GetGameObject().GetTransform()->SetLocalEulerAngles(Vector3f(0, 180, 0));
    trees.Render(camera, noLights, 0, 1000.0f, 20.0f, 0.0f);
    EXPECT_TRUE(trees.GetDrawnCells().empty());
    EXPECT_TRUE(trees.GetCells()->meshes.empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(cellMesh, 0));
}

TEST_F(TreeRendererTest, WithoutDrawnPrototypesTheRendererDrawsNothing)
{
    // The set-up's prototype is removed first, so tree index 0 now means the prototype without a
    // prefab, whose record has kind zero.
    trees().GetTreePrototypes().clear();
    AddPrototype(nullptr);
    trees().RefreshPrototypes();
    AddTreeAt(10.0f);
    TreeRenderer& trees = MakeRenderer();
    EXPECT_TRUE(trees.IsEmpty());
    // With nothing to draw no imposter is made, so a user of GetImposter has to expect null.
    EXPECT_EQ(nullptr, trees.GetImposter());
    // Render has to return quietly without cells or an imposter, even though the database still
    // contains a tree.
    trees.Render(MakeCamera(Vector3f(32, 0, 0)), noLights, 0, 1000.0f, 50.0f, 0.0f);
    EXPECT_TRUE(trees.GetNearTrees().empty());
}

namespace
{
// A terrain of the flat data in the terrain manager, with a LOD-tree prototype whose one LOD is a
// crown mesh renderer carrying a Tree with a wind asset, and a current camera at (32, 1, 0).
class TreeManagerTest : public TreePrototypeTest
{
protected:
    void SetUp() override
    {
        TreePrototypeTest::SetUp();
        manager = std::make_unique<TerrainManager>();
        // The manager is installed before any terrain is made, since terrains find it through this
        // global.
        SetITerrainManager(manager.get());
        mapper->AddShader(Make<Shader>(Shader::kClassID), "Hidden/TerrainEngine/BillboardTree");
        Shader* windy = Make<Shader>(Shader::kClassID);
        windy->SetScriptText(std::string("Shader \"Windy\" { Properties { _WindQuality (\"Q\", Float) = 3 } ") + kPass + " }\n");
        GameObject* prefab = CreateGameObject("Spruce", "Transform", "LODGroup", nullptr);
        Keep(prefab);
        prefab->SetIsPersistentFlag(true);
        GameObject* crown = CreateGameObject("crown", "Transform", "MeshRenderer", "MeshFilter", "Tree", nullptr);
        Keep(crown);
        crown->GetTransform()->SetParent(prefab->GetTransform());
        // The crown sits one unit above the prefab's root, so a tree's matrix has to include the
        // part's own place within the prefab.
        crown->GetTransform()->SetLocalPosition(Vector3f(0, 1, 0));
        auto* crownRenderer = static_cast<MeshRenderer*>(crown->QueryComponentByType(kRendererClassID));
        crownRenderer->SetMaterialCount(1);
        crownRenderer->SetMaterial(PPtr<Material>(MakeTreeMaterial(windy)), 0);
        static_cast<MeshFilter*>(crown->QueryComponentByType(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
        static_cast<Tree*>(crown->QueryComponentByType(Tree::kClassID))
            ->SetWindAsset(PPtr<SpeedTreeWindAsset>(Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID)));
        // Both levels hold the same crown renderer. Each tree should then get a single entry with
        // both LOD bits set, not one entry per level.
        std::vector<LOD> lods(2);
        LODRenderer entry;
        entry.renderer = PPtr<Renderer>(crownRenderer);
        lods[0].screenRelativeHeight = 0.5f;
        lods[0].renderers.push_back(entry);
        lods[1].screenRelativeHeight = 0.1f;
        lods[1].renderers.push_back(entry);
        static_cast<LODGroup*>(prefab->QueryComponentByType(kLODGroupClassID))->SetLODs(lods);
        AddPrototype(prefab);
        trees().RefreshPrototypes();
        camera = &MakeCamera(Vector3f(32, 1, 0));
        // Collect gathers the trees of the current camera, so the camera has to be made known
        // here.
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
    }
    void TearDown() override
    {
        // The base goes first, because destroying its terrains still needs the manager. The global
        // is then cleared before the manager itself is destroyed, so it never points at a dead
        // object.
        TreePrototypeTest::TearDown();
        SetITerrainManager(nullptr);
        manager.reset();
    }
    void Collect()
    {
        // The lists are emptied first, so node numbers always refer to the latest collection.
        nodes.clear();
        bounds.clear();
        manager->CollectTreeRenderers(nodes, bounds);
    }

    std::unique_ptr<TerrainManager> manager;
    Camera* camera = nullptr;
    dynamic_array<SceneNode, kDefaultMemoryAlignment> nodes{kMemTerrain};
    dynamic_array<AABB> bounds{kMemTerrain};
};
} // namespace

TEST_F(TreeManagerTest, LODTreesAreEntriesOfTheRenderersOwnLODGroupsAtTheirTreesMatrix)
{
    TreeInstance& tree = AddTree(Vector3f(0.5f, 0.0f, 0.25f), 0, 2.0f);
    tree.rotation = float(M_PI) / 2.0f;
    AddTree(Vector3f(0.25f, 0.0f, 0.25f), 0, 0.0f);
    Terrain& terrain = MakeTerrain(data);
    // Terrain culling builds the camera's tree renderer and has to come before Collect, which only
    // gathers what is there.
    manager->CullAllTerrains(~0u);
    Collect();
    TreeRenderer& renderer = *terrain.GetCameraRenderers()[0].treeRenderer;
    // Two trees with one distinct mesh renderer each give two entries, the zero-scale tree
    // included.
    ASSERT_EQ(2u, nodes.size()) << "one renderer per distinct mesh renderer";
    LODGroupManager* groups = renderer.GetLODGroupManager();
    ASSERT_NE(nullptr, groups);
    EXPECT_EQ(groups->GetSystemIndex(), int(nodes[0].lodDataIndex));
    // Group numbers start at 1 in the renderer's own manager, in the order of the trees.
    EXPECT_EQ(1, int(nodes[0].lodGroupIndex));
    EXPECT_EQ(2, int(nodes[1].lodGroupIndex));
    // Bits 0 and 1 together make 3.
    EXPECT_EQ(3u, nodes[0].lodMask) << "the crown is in both LODs";
    EXPECT_EQ(0, nodes[0].pendingRemoval);
    EXPECT_EQ(1, nodes[1].pendingRemoval) << "a zero-scale tree's entry is invisible";
    EXPECT_EQ(Vector3f(32, 0, 16), groups->GetLODGroupData(1).worldReferencePoint);
    EXPECT_FLOAT_EQ(2.0f, groups->GetLODGroupData(1).worldSize);
    auto* lod = static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer);
    EXPECT_EQ(TreeIntermediateRenderer::kLOD, lod->GetKind());
    // The crown one unit up, scaled by the tree, turned a quarter about y.
    const Matrix4x4f& world = lod->GetWorldMatrix();
    // The tree stands at (32, 0, 16). The crown's offset of 1 is doubled by the scale to y 2, and
    // the quarter turn about y turns the x axis to -z, so element (2, 0) is -1 x 2 = -2.
    EXPECT_NEAR(32.0f, world.Get(0, 3), 1e-4f);
    EXPECT_NEAR(2.0f, world.Get(1, 3), 1e-4f);
    EXPECT_NEAR(16.0f, world.Get(2, 3), 1e-4f);
    EXPECT_NEAR(-2.0f, world.Get(2, 0), 1e-4f);
    EXPECT_EQ(2u, renderer.GetWindRecordCount()) << "a wind record per tree of a prototype with a wind asset";
    // The camera's LOD systems take the tree renderer's manager at its index.
    std::vector<LODGroupManager*> table(size_t(groups->GetSystemIndex()) + 1, nullptr);
    manager->CollectTreeLODGroupManagers(camera, table.data(), table.size());
    EXPECT_EQ(groups, table[size_t(groups->GetSystemIndex())]);
}

TEST_F(TreeManagerTest, TheSceneAndShadowCullsUpdateEachVisibleTreesWindOnce)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    MakeTerrain(data);
    manager->CullAllTerrains(~0u);
    Collect();
    ASSERT_EQ(1u, nodes.size());
    // One flag per collected node, reset by the collection, records whether the node's wind has
    // been updated for this frame.
    ASSERT_EQ(1u, manager->GetProcessedTreeNodes().size());
    EXPECT_EQ(0, manager->GetProcessedTreeNodes()[0]);
    auto* lod = static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer);
    // No property block exists until the tree is first reported visible, so trees that are never
    // seen cost no wind update.
    EXPECT_EQ(nullptr, lod->GetCustomProperties());
    int32_t visible[1] = {0};
    SceneCullResults results;
    // The visible list holds node indices; this one names node 0. Bounds and nodes are passed as
    // the same arrays Collect filled, because the callback uses the index to find both the
    // renderer and its flag.
    results.visibleLists[kTreeRenderers] = IndexList{visible, 1, 1};
    RendererCullLists lists;
    lists[kTreeRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
    GetGlobalCallbacks().afterSceneCull.Invoke(results, lists);
    EXPECT_EQ(1, manager->GetProcessedTreeNodes()[0]);
    ShaderPropertyBlock* block = lod->GetCustomProperties();
    ASSERT_NE(nullptr, block);
    EXPECT_NE(nullptr, block->GetFloat(FastPropertyName("_WindEnabled")));
    // The hash stands for the block's contents. If the second cull changed a value the hash would
    // differ, and a fresh block would show in the pointer comparison.
    const uint32_t hash = block->GetHash();
    // The shadow cull reports the node again: nothing more is asked of the wind system.
    GetGlobalCallbacks().afterSceneCull.Invoke(results, lists);
    EXPECT_EQ(hash, block->GetHash());
    EXPECT_EQ(block, lod->GetCustomProperties());
}

TEST_F(TreeManagerTest, TheTreeDistanceGatesTreesAndTheirEntries)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    Terrain& terrain = MakeTerrain(data);
    // The tree stands 16 units away, yet 0.002 is enough for an entry. The setting acts as a
    // switch here: at 0.001 trees are off altogether, and just above that they are collected
    // whatever their distance.
    terrain.SetTreeDistance(0.001f);
    manager->CullAllTerrains(~0u);
    Collect();
    EXPECT_TRUE(nodes.empty());
    terrain.SetTreeDistance(0.002f);
    manager->CullAllTerrains(~0u);
    Collect();
    EXPECT_EQ(1u, nodes.size());
    // The tree distance still allows trees at this point, so the missing render flag alone has to
    // remove the entry.
    terrain.SetRenderFlags(Terrain::kRenderHeightmap | Terrain::kRenderDetails);
    manager->CullAllTerrains(~0u);
    Collect();
    EXPECT_TRUE(nodes.empty()) << "render flags without trees";
}

TEST_F(TreeManagerTest, LightProbeRangesAreAppliedAndReapplied)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    AddTree(Vector3f(0.25f, 0.0f, 0.25f));
    const TreePrototypeRecord& record = trees().GetPrototypeRecords()[0];
    const LODGroup* group = PPtr<LODGroup>(record.lodGroup).Resolve();
    // The usage is set on the prefab's renderer before the tree renderer is made, since the tree
    // renderers take their starting value from it.
    group->GetLOD(0).renderers[0].renderer.Resolve()->SetLightProbeUsage(1);
    TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
    Collect();
    nodes.clear();
    bounds.clear();
    renderer.CollectCullingEntries(nodes, bounds);
    ASSERT_EQ(2u, nodes.size());
    // The lambda reads the renderers afresh on each call, so one set of nodes shows the state
    // before and after each range.
    const auto usage = [&](size_t i) {
        const BaseRenderer& r = *nodes[i].renderer;
        return std::pair<int, int>(r.GetLightProbeUsage(), r.GetLightProbeIndex());
    };
    // Without a range a tree has its prefab's usage 1 and the index -1, meaning no probe of its
    // own.
    EXPECT_EQ(std::make_pair(1, -1), usage(0));
    renderer.SetLightProbeRange(10, 1);
    // The range starts at probe 10 and covers one tree, so tree 0 gets index 10 + 0 with usage 2
    // and tree 1 keeps its defaults.
    EXPECT_EQ(std::make_pair(2, 10), usage(0));
    EXPECT_EQ(std::make_pair(1, -1), usage(1)) << "beyond the range's count";
    renderer.SetLightProbeRange(-1, 0);
    // A start of -1 withdraws the range, and the prefab's usage has to come back instead of the 2
    // that the range had written.
    EXPECT_EQ(std::make_pair(1, -1), usage(0));
}

TEST_F(TreeManagerTest, ClearingTheTreesReleasesTheLocalWindsTheyHeld)
{
    TreeWindSystem* system = GetTreeWindSystem();
    ASSERT_NE(nullptr, system);
    system->Update(system->GetFrameTime() + 10.0f);
    // This asset replaces the one from SetUp and goes through its load call, so that the wind
    // system can work with it. It is put on the prefab's Tree before the terrain is made and its
    // wind records are built.
    SpeedTreeWindAsset* asset = Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID);
    asset->AwakeAfterLoad(kDefaultAwakeFromLoad);
    const LODGroup* group = PPtr<LODGroup>(trees().GetPrototypeRecords()[0].lodGroup).Resolve();
    Renderer* crown = group->GetLOD(0).renderers[0].renderer.Resolve();
    static_cast<Tree*>(crown->GetGameObject().QueryComponentByType(Tree::kClassID))->SetWindAsset(PPtr<SpeedTreeWindAsset>(asset));
    for (int mode : {int(WindZone::kDirectional), int(WindZone::kSpherical)})
    {
        GameObject* object = CreateGameObject("zone", "Transform", "WindZone", nullptr);
        Keep(object);
        // Both zones sit exactly where the tree will stand, so the tree lies inside the spherical
        // zone's radius of 10.
        object->GetTransform()->SetPosition(Vector3f(32, 0, 16));
        auto* zone = static_cast<WindZone*>(object->QueryComponentExactType(WindZone::kClassID));
        zone->SetMode(mode);
        zone->SetWindMain(1.0f);
        zone->SetRadius(10.0f);
    }
    system->Update(system->GetFrameTime() + 0.25f);
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    Terrain& terrain = MakeTerrain(data);
    // Other holders may already have local winds, so the test compares with this count instead of
    // with zero.
    const size_t before = system->GetLocalWinds().size();
    manager->CullAllTerrains(~0u);
    Collect();
    ASSERT_EQ(1u, nodes.size());
    int32_t visible[1] = {0};
    SceneCullResults results;
    results.visibleLists[kTreeRenderers] = IndexList{visible, 1, 1};
    RendererCullLists lists;
    lists[kTreeRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
    // The local wind is taken here, when the tree is reported visible, and not when the renderer
    // is built.
    GetGlobalCallbacks().afterSceneCull.Invoke(results, lists);
    auto* lod = static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer);
    EXPECT_TRUE(lod->HasWind());
    EXPECT_EQ(before + 1, system->GetLocalWinds().size()) << "the tree inside the spherical zone holds a local wind";
    // Invalidated: the next render clears everything and builds again without the wind held.
    terrain.GetCameraRenderers()[0].treeRenderer->InvalidateTrees();
    manager->CullAllTerrains(~0u);
    // No scene cull follows the rebuild, so nothing asks for wind again, and the count shows just
    // what the clearing gave back.
    EXPECT_EQ(before, system->GetLocalWinds().size());
}

TEST_F(TreeManagerTest, AChangedWindAssetReachesTheWindRecordsWithoutARebuild)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    Terrain& terrain = MakeTerrain(data);
    manager->CullAllTerrains(~0u);
    Collect();
    TreeRenderer& renderer = *terrain.GetCameraRenderers()[0].treeRenderer;
    // The pointer is kept to show that the same renderer object is still in use. A rebuild would
    // have made a new one.
    const TreeIntermediateRenderer* built = static_cast<TreeIntermediateRenderer*>(nodes[0].renderer);
    const LODGroup* group = PPtr<LODGroup>(trees().GetPrototypeRecords()[0].lodGroup).Resolve();
    auto* tree = static_cast<Tree*>(group->GetLOD(0).renderers[0].renderer.Resolve()->GetGameObject().QueryComponentByType(Tree::kClassID));
    // Without an asset the record no longer asks the wind system.
    tree->SetWindAsset(PPtr<SpeedTreeWindAsset>());
    manager->CullAllTerrains(~0u);
    Collect();
    EXPECT_EQ(built, nodes[0].renderer) << "no rebuild";
    // The record stays although its asset is gone, so record numbers held by the renderers remain
    // valid. It merely stops asking for wind.
    EXPECT_EQ(1u, renderer.GetWindRecordCount());
    renderer.UpdateWind(*static_cast<TreeIntermediateRenderer*>(nodes[0].renderer));
    EXPECT_EQ(nullptr, static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer)->GetCustomProperties());
}

TEST_F(TreeRendererTest, AColourSpaceChangeRebuildsTheBillboardMeshes)
{
    for (int i = 0; i < 3; ++i)
        AddTree(Vector3f(0.25f + 0.25f * float(i), 0.0f, 0.9f));
    TreeRenderer& trees = MakeRenderer();
    Camera& camera = MakeCamera(Vector3f(32, 0, 0));
    // The test needs to begin without player settings, since going from none to some is the change
    // it observes.
    ASSERT_EQ(nullptr, GetGameManagerAt(kGameManagerSlotPlayerSettings));
    trees.Render(camera, noLights, 0, 1000.0f, 20.0f, 0.0f);
    ASSERT_EQ(1u, trees.GetCells()->meshes.size());
    const InstanceID cellMesh = trees.GetCells()->meshes[0]->GetInstanceID();
    trees.Render(camera, noLights, 0, 1000.0f, 20.0f, 0.0f);
    // An unchanged camera and colour space must keep the mesh. Without this check the later change
    // of ID could come from rebuilding on each render.
    EXPECT_EQ(cellMesh, trees.GetCells()->meshes[0]->GetInstanceID()) << "kept while the colour space stays";
    // Player settings appear: the colour space goes from none to gamma.
    Object* settings = Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Keep(settings);
    SetGameManagerAt(kGameManagerSlotPlayerSettings, settings);
    trees.Render(camera, noLights, 0, 1000.0f, 20.0f, 0.0f);
    // The slot is emptied before the checks, so an assertion that ends the test early can't leave
    // it pointing at an object that tear-down destroys.
    SetGameManagerAt(kGameManagerSlotPlayerSettings, nullptr);
    EXPECT_EQ(nullptr, Object::IDToPointer(cellMesh, 0));
    ASSERT_EQ(1u, trees.GetCells()->meshes.size());
    // Billboard colours are baked into the vertices in one colour space, so the old mesh can't be
    // adjusted and has to be replaced.
    EXPECT_NE(cellMesh, trees.GetCells()->meshes[0]->GetInstanceID());
}

namespace
{
// A LOD-tree prototype of two levels, a crown mesh renderer carrying a Tree with a wind asset and
// a billboard renderer of an asset whose material's shader has "_WindQuality" 3; a camera at
// (32, 1, 0).
class TreeBillboardTest : public TreePrototypeTest
{
protected:
    void SetUp() override
    {
        TreePrototypeTest::SetUp();
        mapper->AddShader(Make<Shader>(Shader::kClassID), "Hidden/TerrainEngine/BillboardTree");
        Shader* windy = Make<Shader>(Shader::kClassID);
        windy->SetScriptText(std::string("Shader \"Windy\" { Properties { _WindQuality (\"Q\", Float) = 3 } ") + kPass + " }\n");
        // The material comes before MakeAsset, which puts it on each asset it makes.
        assetMaterial = MakeTreeMaterial(windy);
        asset = MakeAsset(4, 6);
        prefab = CreateGameObject("Birch", "Transform", "LODGroup", nullptr);
        Keep(prefab);
        prefab->SetIsPersistentFlag(true);
        GameObject* crown = CreateGameObject("crown", "Transform", "MeshRenderer", "MeshFilter", "Tree", nullptr);
        Keep(crown);
        crown->GetTransform()->SetParent(prefab->GetTransform());
        auto* crownRenderer = static_cast<MeshRenderer*>(crown->QueryComponentByType(kRendererClassID));
        crownRenderer->SetMaterialCount(1);
        crownRenderer->SetMaterial(PPtr<Material>(MakeTreeMaterial(windy)), 0);
        static_cast<MeshFilter*>(crown->QueryComponentByType(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
        windAsset = Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID);
        static_cast<Tree*>(crown->QueryComponentByType(Tree::kClassID))->SetWindAsset(PPtr<SpeedTreeWindAsset>(windAsset));
        GameObject* picture = CreateGameObject("picture", "Transform", "BillboardRenderer", nullptr);
        Keep(picture);
        picture->GetTransform()->SetParent(prefab->GetTransform());
        billboardRenderer = static_cast<BillboardRenderer*>(picture->QueryComponentByType(kBillboardRendererClassID));
        billboardRenderer->SetBillboard(PPtr<BillboardAsset>(asset));
        // Level 0 is the crown and level 1 the billboard, the one place where a billboard is
        // accepted. The same entry is reused with its renderer replaced in between.
        std::vector<LOD> lods(2);
        LODRenderer entry;
        entry.renderer = PPtr<Renderer>(crownRenderer);
        lods[0].screenRelativeHeight = 0.5f;
        lods[0].renderers.push_back(entry);
        entry.renderer = PPtr<Renderer>(billboardRenderer);
        lods[1].screenRelativeHeight = 0.1f;
        lods[1].renderers.push_back(entry);
        static_cast<LODGroup*>(prefab->QueryComponentByType(kLODGroupClassID))->SetLODs(lods);
        AddPrototype(prefab);
        trees().RefreshPrototypes();
        camera = &MakeCamera(Vector3f(32, 1, 0));
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
        // The draws need only the position channel bound; the rest of a billboard's data isn't
        // described by these channels.
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }

    // Width 2, height 4 from the ground, one image; an outline of vertexCount points and
    // indexCount indices.
    BillboardAsset* MakeAsset(int vertexCount, int indexCount)
    {
        auto* made = Make<BillboardAsset>(kBillboardAssetClassID);
        made->SetWidth(2.0f);
        made->SetHeight(4.0f);
        const Vector4f image(0.0f, 0.0f, 1.0f, 1.0f);
        made->SetImages(&image, nullptr, 1);
        // The points all coincide and the indices are all zero. The tests count vertices and
        // indices, so only the sizes of these lists matter.
        std::vector<Vector2f> corners(size_t(vertexCount), Vector2f(0.0f, 0.0f));
        std::vector<uint16_t> indices(size_t(indexCount), 0);
        made->SetGeometry(corners.data(), vertexCount, indices.data(), indexCount);
        made->SetMaterial(PPtr<Material>(assetMaterial));
        return made;
    }
    // The culling entries of kind (LOD or billboard), in order.
    std::vector<SceneNode> Entries(TreeRenderer& renderer, TreeIntermediateRenderer::Kind kind)
    {
        dynamic_array<SceneNode, kDefaultMemoryAlignment> nodes{kMemTerrain};
        dynamic_array<AABB> bounds{kMemTerrain};
        renderer.CollectCullingEntries(nodes, bounds);
        std::vector<SceneNode> found;
        // One collection returns both the crowns and the billboards of the trees. Picking by kind
        // keeps the order of the trees, so entry i belongs to tree i in either list.
        for (const SceneNode& node : nodes)
            if (static_cast<TreeIntermediateRenderer*>(node.renderer)->GetKind() == kind)
                found.push_back(node);
        return found;
    }
    static BillboardTreeInstanceRenderer& BillboardOf(const SceneNode& node)
    {
        return *static_cast<BillboardTreeInstanceRenderer*>(node.renderer);
    }
    // Draws the entries' billboards as the batch renderer hands a batch over.
    void DrawBatch(const std::vector<SceneNode>& entries, bool allowDynamicBatching)
    {
        // Needs at least one entry, because the first entry's renderer is asked to draw the whole
        // batch, including instances that belong to other renderers.
        std::vector<BatchInstance> instances;
        for (const SceneNode& node : entries)
            instances.push_back(BatchInstance{node.renderer->GetWorldMatrix(), node.renderer->GetBatchRenderer(), 0, 0});
        const MeshBatch batch = {instances.data(), uint32_t(instances.size()), allowDynamicBatching ? 1u : 0u};
        entries[0].renderer->RenderDynamicBatch(batch, channels);
    }
    // Reads the ID from the live asset, so it must not be called once a test has destroyed that
    // asset.
    int32_t AssetID() const { return asset->GetInstanceID(); }
    static Matrix4x4f Identity()
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        return matrix;
    }

    Material* assetMaterial = nullptr;
    BillboardAsset* asset = nullptr;
    SpeedTreeWindAsset* windAsset = nullptr;
    GameObject* prefab = nullptr;
    BillboardRenderer* billboardRenderer = nullptr;
    Camera* camera = nullptr;
    ChannelAssigns channels;
    std::vector<Light*> noLights;
};
} // namespace

TEST_F(TreeBillboardTest, ALODTreesLastLevelIsABillboardOfTheBatchManagersMaterialAndMesh)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f), 0, 2.0f).rotation = 1.5f;
    AddTree(Vector3f(0.25f, 0.0f, 0.25f), 0, 0.0f);
    // Set before the renderer is built, so that the billboards can take it over.
    billboardRenderer->SetLightProbeUsage(1);
    TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
    BillboardBatchManager& batches = GetBillboardBatchManager();
    ASSERT_NE(nullptr, batches.FindEntry(AssetID()));
    // Two trees share the prototype, so a count of 2 would mean one registration per tree.
    EXPECT_EQ(1, batches.FindEntry(AssetID())->referenceCount) << "one registration per prototype";
    EXPECT_EQ(1u, renderer.GetBillboardBatchCount());
    const std::vector<SceneNode> billboards = Entries(renderer, TreeIntermediateRenderer::kBillboard);
    ASSERT_EQ(2u, billboards.size());
    // The billboard is in level 1 alone, which is bit 1 and so the value 2. The crown, in level 0
    // alone, has mask 1.
    EXPECT_EQ(2u, billboards[0].lodMask) << "the last of two LODs";
    EXPECT_EQ(1, int(billboards[0].lodGroupIndex));
    EXPECT_EQ(2, int(billboards[1].lodGroupIndex));
    EXPECT_EQ(0, billboards[0].pendingRemoval);
    EXPECT_EQ(1, billboards[1].pendingRemoval) << "a zero-scale tree's billboard is invisible";
    EXPECT_EQ(1u, Entries(renderer, TreeIntermediateRenderer::kLOD)[0].lodMask);
    BillboardTreeInstanceRenderer& billboard = BillboardOf(billboards[0]);
    EXPECT_EQ(batches.GetBatchMaterial(AssetID()), static_cast<Material*>(billboard.GetMaterial(0)));
    EXPECT_EQ(1, billboard.GetMaterialCount());
    EXPECT_EQ(batches.GetEntryMesh(AssetID()), billboard.GetMesh());
    EXPECT_TRUE(billboard.CanDynamicBatch());
    EXPECT_EQ(0, billboard.GetCastShadows());
    EXPECT_FALSE(billboard.GetReceiveShadows());
    EXPECT_EQ(1, billboard.GetLightProbeUsage());
    EXPECT_EQ(nullptr, billboard.GetCustomProperties()) << "the batch manager's block until wind gives one";
    // Placed at the tree, not turned; bounds of the prototype scaled by the tree.
    EXPECT_EQ(Vector3f(32, 0, 16), billboard.GetWorldMatrix().GetPosition());
    // Element (0, 0) would be 2 if the matrix carried the tree's scale. Size and rotation are kept
    // apart as instance values, because a batch merges many trees into one draw and has no matrix
    // for each.
    EXPECT_EQ(1.0f, billboard.GetWorldMatrix().Get(0, 0));
    EXPECT_EQ(2.0f, billboard.GetWidth());
    EXPECT_EQ(2.0f, billboard.GetHeight());
    EXPECT_EQ(1.5f, billboard.GetRotation());
    const AABB& prototypeBounds = trees().GetPrototypeRecords()[0].bounds;
    EXPECT_EQ(Scale(prototypeBounds.m_Extent, Vector3f(2, 2, 2)), billboard.GetLocalAABB().m_Extent);
}

TEST_F(TreeBillboardTest, ClearingEverythingLeavesNoBillboardAssetRegistered)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    BillboardBatchManager& batches = GetBillboardBatchManager();
    {
        TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
        // A rebuild unregisters before it registers again.
        renderer.InvalidateTrees();
        // The rebuild takes place in this render. Registering again without giving up the first
        // registration would leave a count of 2, and the entry would then outlive the renderer.
        renderer.Render(*camera, noLights, 0, 1000.0f, 50.0f, 0.0f);
        ASSERT_NE(nullptr, batches.FindEntry(AssetID()));
        EXPECT_EQ(1, batches.FindEntry(AssetID())->referenceCount);
        ASSERT_EQ(1u, Entries(renderer, TreeIntermediateRenderer::kBillboard).size());
    }
    // With its last user gone the asset's entry must disappear from the batch manager.
    EXPECT_EQ(nullptr, batches.FindEntry(AssetID()));
}

TEST_F(TreeBillboardTest, ABatchChangeReachesItsBillboardsAndALostBatchHidesThem)
{
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
    BillboardBatchManager& batches = GetBillboardBatchManager();
    // The reference stays good throughout the test, because a changed batch updates the existing
    // renderer instead of rebuilding it.
    BillboardTreeInstanceRenderer& billboard = BillboardOf(Entries(renderer, TreeIntermediateRenderer::kBillboard)[0]);
    const Mesh* before = billboard.GetMesh();
    ASSERT_NE(nullptr, before);
    // New geometry gives the asset a new entry mesh at the manager's next refresh.
    std::vector<Vector2f> corners(3, Vector2f(0.5f, 0.5f));
    const uint16_t triangle[3] = {0, 1, 2};
    asset->SetGeometry(corners.data(), 3, triangle, 3);
    batches.OnBeforeCameraRender(Identity(), ~0u);
    EXPECT_EQ(nullptr, billboard.GetMesh()) << "the old mesh is gone";
    // The renderer takes over the new mesh and material from the batch manager during Render, so
    // the manager has to be refreshed first, as above.
    renderer.Render(*camera, noLights, 0, 1000.0f, 50.0f, 0.0f);
    ASSERT_NE(nullptr, billboard.GetMesh());
    EXPECT_EQ(batches.GetEntryMesh(AssetID()), billboard.GetMesh());
    // Three vertices instead of the original four prove that this is the mesh of the new geometry.
    EXPECT_EQ(3u, billboard.GetMesh()->GetVertexCount());
    EXPECT_EQ(0, Entries(renderer, TreeIntermediateRenderer::kBillboard)[0].pendingRemoval);
    // The asset gone, it leaves its batch: no material, no mesh, an invisible entry.
    DestroySingleObject(asset);
    batches.OnBeforeCameraRender(Identity(), ~0u);
    renderer.Render(*camera, noLights, 0, 1000.0f, 50.0f, 0.0f);
    EXPECT_EQ(nullptr, billboard.GetMesh());
    EXPECT_EQ(nullptr, static_cast<Material*>(billboard.GetMaterial(0)));
    EXPECT_FALSE(billboard.CanDynamicBatch());
    // The entry stays in the list and is flagged invisible, so the numbering of the nodes doesn't
    // shift.
    EXPECT_EQ(1, Entries(renderer, TreeIntermediateRenderer::kBillboard)[0].pendingRemoval);
}

TEST_F(TreeBillboardTest, ARunOfBillboardsIsOneBatchOfTheirTreesAndALoneOneCarriesItsInstanceData)
{
    // Scale and rotation differ from tree to tree, so a vertex that carries another tree's data
    // would be noticed.
    for (int i = 0; i < 5; ++i)
        AddTree(Vector3f(0.1f + 0.15f * float(i), 0.0f, 0.5f), 0, 1.0f + float(i)).rotation = 0.25f * float(i);
    TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
    const std::vector<SceneNode> billboards = Entries(renderer, TreeIntermediateRenderer::kBillboard);
    ASSERT_EQ(5u, billboards.size());
    DrawBatch(billboards, true);
    ASSERT_EQ(1u, device.draws.size()) << "one draw for the five trees";
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    // Five trees of four outline points each make 20 vertices.
    ASSERT_EQ(20u, draw.range.vertexCount);
    ASSERT_EQ(size_t(BillboardBatchManager::kStride), size_t(draw.stream.stride));
    for (size_t i = 0; i < 5; ++i)
    {
        BillboardBatchVertex vertex;
        // The draw holds raw bytes, so the vertex is copied out instead of read through a cast
        // pointer. Tree i begins at vertex i x 4 after the draw's first vertex.
        std::memcpy(&vertex, draw.vertices.data() + (draw.range.firstVertex + i * 4) * sizeof(vertex), sizeof(vertex));
        const BillboardTreeInstanceRenderer& tree = BillboardOf(billboards[i]);
        EXPECT_EQ(tree.GetWorldMatrix().GetPosition(), vertex.position);
        // The four instance values are width, height, rotation and wind. Nothing has asked for
        // wind yet, so the last one is 0.
        EXPECT_EQ(1.0f + float(i), vertex.instance[0]);
        EXPECT_EQ(1.0f + float(i), vertex.instance[1]);
        EXPECT_EQ(0.25f * float(i), vertex.instance[2]);
        EXPECT_EQ(0.0f, vertex.instance[3]);
    }
    // Alone: the entry mesh under the tree's matrix.
    device.draws.clear();
    DrawBatch({billboards[3]}, true);
    ASSERT_EQ(1u, device.draws.size());
    // Six indices are a single copy of the asset's outline, so no other tree was drawn along with
    // it.
    EXPECT_EQ(6u, device.draws[0].indices.size());
    // Without dynamic batching each is drawn alone.
    device.draws.clear();
    DrawBatch(billboards, false);
    EXPECT_EQ(5u, device.draws.size());
}

// A run holds at most 32000 vertices and 65535 indices, and closes before a billboard that would
// pass either. The cases cover each limit from both sides: 4 x 8000 = 32000 just fits, while 4 x
// 8001 = 32004 does not; 3 x 21843 = 65529 fits, while 3 x 30000 = 90000 does not.
TEST_F(TreeBillboardTest, RunsEndBeforeTheyWouldReach32001VerticesOr65536Indices)
{
    struct Case
    {
        int vertices;
        int indices;
        int trees;
        // Per draw: the billboards it holds.
        std::vector<size_t> drawnTrees;
    };
    const Case cases[] = {
        {8000, 6, 5, {4, 1}}, // four fill the vertex limit exactly; the fifth is alone
        {8001, 6, 5, {3, 2}}, // three, then two
        {4, 30000, 3, {2, 1}}, // two reach 60000 indices; a third would pass 65535
        {4, 21843, 3, {3}}, // three stay within 65535 indices
    };
    for (const Case& test : cases)
    {
        trees().GetInstances().clear();
        asset->SetGeometry(std::vector<Vector2f>(size_t(test.vertices), Vector2f(0, 0)).data(), test.vertices,
                           std::vector<uint16_t>(size_t(test.indices), 0).data(), test.indices);
        // The batch manager has to take over the changed geometry before a renderer is built on
        // it.
        GetBillboardBatchManager().OnBeforeCameraRender(Identity(), ~0u);
        for (int i = 0; i < test.trees; ++i)
            AddTree(Vector3f(0.5f, 0.0f, 0.5f));
        TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
        device.draws.clear();
        DrawBatch(Entries(renderer, TreeIntermediateRenderer::kBillboard), true);
        std::vector<size_t> drawn;
        for (const MemoryGfxDevice::Draw& draw : device.draws)
            drawn.push_back(draw.indices.size() / size_t(test.indices));
        // Each billboard adds the same number of indices, so a draw's index count divided by it
        // gives the billboards in that draw.
        EXPECT_EQ(test.drawnTrees, drawn) << test.vertices << " vertices, " << test.indices << " indices";
    }
}

TEST_F(TreeBillboardTest, ABillboardTakesItsTreesBillboardWindAndNeverWithWindQualityZero)
{
    TreeWindSystem* system = GetTreeWindSystem();
    ASSERT_NE(nullptr, system);
    // Oscillators that move once a zone blows.
    TreeWind& wind = windAsset->GetWind();
    wind.m_sParams.m_fStrengthResponse = 0.5f;
    wind.m_sParams.m_fDirectionResponse = 0.5f;
    for (int k = 0; k < kTreeWindOscillators; ++k)
        for (int j = 0; j < kTreeWindSamples; ++j)
            wind.m_sParams.m_Oscillation[k][j] = float(k + 1);
    windAsset->AwakeAfterLoad(kDefaultAwakeFromLoad);
    system->Update(system->GetFrameTime() + 0.5f);
    AddTree(Vector3f(0.5f, 0.0f, 0.25f));
    AddTree(Vector3f(0.75f, 0.0f, 0.25f));
    {
        TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
        BillboardTreeInstanceRenderer& billboard = BillboardOf(Entries(renderer, TreeIntermediateRenderer::kBillboard)[0]);
        // Wind record 0 belongs to tree 0 and not to one renderer. Its crown and its billboard
        // both point at it.
        ASSERT_EQ(0, billboard.GetWindRecord());
        renderer.UpdateWind(billboard);
        const ShaderPropertyBlock* block = billboard.GetCustomProperties();
        ASSERT_NE(nullptr, block);
        EXPECT_NE(nullptr, block->GetFloat(FastPropertyName("_WindEnabled")));
        // The crown shares the record, asked of the wind system once this pass.
        LODTreeInstanceRenderer& crown = *static_cast<LODTreeInstanceRenderer*>(Entries(renderer, TreeIntermediateRenderer::kLOD)[0].renderer);
        renderer.UpdateWind(billboard);
        renderer.UpdateWind(crown);
        // The billboard and the mesh levels need different values from the same wind, so sharing
        // one block would let one overwrite the other.
        EXPECT_NE(block, crown.GetCustomProperties()) << "a block of its own for the mesh LODs";
        EXPECT_NE(nullptr, crown.GetCustomProperties());
        // A zone blows; a later pass gathers the steps of the record it advanced into each tree's
        // phases, and a batch carries each billboard's first phase as its fourth instance value.
        GameObject* object = CreateGameObject("zone", "Transform", "WindZone", nullptr);
        Keep(object);
        static_cast<WindZone*>(object->QueryComponentExactType(WindZone::kClassID))->SetWindMain(1.0f);
        for (int pass = 0; pass < 3; ++pass)
        {
            // Each pass needs a later frame time, since the oscillators move by the time between
            // passes and would stand still without it.
            system->Update(system->GetFrameTime() + 0.25f);
            for (const SceneNode& node : Entries(renderer, TreeIntermediateRenderer::kBillboard))
                renderer.UpdateWind(BillboardOf(node));
        }
        const std::vector<SceneNode> billboards = Entries(renderer, TreeIntermediateRenderer::kBillboard);
        // The value was 0 before the zone blew. Being above 0 shows that the steps were added up
        // in the tree.
        EXPECT_GT(BillboardOf(billboards[0]).GetWindValue(), 0.0f);
        DrawBatch(billboards, true);
        ASSERT_EQ(1u, device.draws.size());
        for (size_t i = 0; i < billboards.size(); ++i)
        {
            BillboardBatchVertex vertex;
            std::memcpy(&vertex, device.draws[0].vertices.data() + (device.draws[0].range.firstVertex + i * 4) * sizeof(vertex),
                        sizeof(vertex));
            // Both trees are in one draw, so each quad must carry the wind of its own tree.
            EXPECT_EQ(BillboardOf(billboards[i]).GetWindValue(), vertex.instance[3]);
        }
    }
    // "_WindQuality" 0 on the asset's material reaches the batch material: no wind is asked.
    assetMaterial->SetFloat(FastPropertyName("_WindQuality"), 0.0f);
    GetBillboardBatchManager().OnBeforeCameraRender(Identity(), ~0u);
    TreeRenderer renderer(trees(), Vector3f(0, 0, 0));
    BillboardTreeInstanceRenderer& billboard = BillboardOf(Entries(renderer, TreeIntermediateRenderer::kBillboard)[0]);
    // A record number of -1 means no wind, and UpdateWind has to accept such a renderer and leave
    // it without a block.
    EXPECT_EQ(-1, billboard.GetWindRecord());
    renderer.UpdateWind(billboard);
    EXPECT_EQ(nullptr, billboard.GetCustomProperties());
}

/*
 * Brings up enough of the engine to test canvases against a recording graphics device, and builds
 * the objects those tests use. StartUIClasses and StopUIClasses bracket a whole run, while the
 * fixtures' SetUp and TearDown bracket one test and undo their steps roughly in reverse. Fixtures
 * remember what they make by instance ID, so a test may destroy its objects early. Element quads
 * carry a tag in their vertex colours, which CanvasRecordingDevice reads back at draw time and
 * DrawnTags returns in draw order. The probe's callbacks share state with the tests through two
 * function-local statics.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include <cstddef>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"

namespace
{
void RecordCanvasGroupChanged(Object* receiver, int, MessageArgument&)
{
    // The cast holds because InitializeClass registers this callback for the probe's class ID, and
    // the probe is a Component.
    CanvasGroupChangedReceivers().push_back(static_cast<Component*>(receiver)->GetGameObject().GetName());
}

void DestroyVictimOnDimensionsChange(Object*, int, MessageArgument&)
{
    if (GameObject* victim = DimensionsChangeVictim())
    {
        // The slot is emptied before the destruction, so that a dimension change raised while the
        // victim is going finds no victim and does not destroy it a second time.
        DimensionsChangeVictim() = nullptr;
        DestroyObjectImmediately(victim, false);
    }
}
} // namespace

void CanvasGroupProbe::RegisterClass()
{
    Object::RegisterClass(kCanvasGroupProbeClassID, kComponentClassID, "CanvasGroupProbe", sizeof(CanvasGroupProbe),
                          &Object::ProduceHelper<CanvasGroupProbe>, false);
}

void CanvasGroupProbe::InitializeClass()
{
    RegisterMessageCallback(kCanvasGroupProbeClassID, kCanvasGroupChanged, &RecordCanvasGroupChanged,
                            kMessageParameterNone);
    RegisterMessageCallback(kCanvasGroupProbeClassID, kRectTransformDimensionsChange, &DestroyVictimOnDimensionsChange,
                            kMessageParameterNone);
}

std::vector<std::string>& CanvasGroupChangedReceivers()
{
    static std::vector<std::string> receivers;
    return receivers;
}

GameObject*& DimensionsChangeVictim()
{
    // The function returns the slot itself, so a test arms the probe by assigning to the call's
    // result and the callback disarms it the same way.
    static GameObject* victim = nullptr;
    return victim;
}

void StartUIClasses()
{
    InitializeThreadTempAllocator();
    // The classes go in with bases ahead of the classes built on them, such as Texture before
    // Texture2D and RenderTexture. The probe comes last and brings its own register and initialise
    // functions; its two remaining callbacks stay null.
    StartTestEngine([] {
        InstallSceneTestClasses();
        Behaviour::InstallClassCallbacks();
        RectTransform::InstallClassCallbacks();
        PlayerSettings::InstallClassCallbacks();
        Mesh::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        RenderTexture::InstallClassCallbacks();
        Shader::InstallClassCallbacks();
        Material::InstallClassCallbacks();
        Camera::InstallClassCallbacks();
        UIModule::RegisterClasses();
        Object::RegisterClassCallbacks(kCanvasGroupProbeClassID, &CanvasGroupProbe::RegisterClass,
                                       &CanvasGroupProbe::InitializeClass, nullptr, nullptr);
    });
    // These two steps follow the registration above, since they work on classes the test engine
    // has already set up. RenderManager is started by hand here, which is why StopUIClasses also
    // cleans it up by hand.
    Object::CallPostInitializeClass();
    RenderManager::InitializeClass();
}

// Lets the object describe itself to a type tree builder, then reads back the tree. Just the
// root's direct children are listed, so the inner fields of a structure do not appear. A child
// m_Size of type float gives "m_Size:float", or "m_Size:float:1" with meta flags when its flag is
// 1.
std::vector<std::string> SerializedFields(Object& object, bool withMetaFlags)
{
    TypeTree tree;
    {
        // The inner scope ends the builder's life before the tree is read. BeginTransfer and
        // EndTransfer must stay paired around the object's own transfer, which adds its fields
        // under the "Base" root.
        TypeTreeBuilder builder(0, tree, &object, 0);
        builder.BeginTransfer("Base", object.GetClassName(), &object, 0);
        object.TransferTypeTree(builder);
        builder.EndTransfer();
    }
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        std::string field = std::string(child.GetName()) + ":" + child.GetTypeName();
        if (withMetaFlags)
            field += ":" + std::to_string(child.GetNode()->m_MetaFlag);
        fields.push_back(field);
    }
    return fields;
}

void StartBuiltinErrorShader()
{
    // Made here under its built-in name, so that nothing is read from disk.
    CreatePathNamePersistentManager();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
    // The shader is produced under the instance ID that the built-in resources give this name, so
    // a later lookup of the name leads to this object.
    const InstanceID errorShader =
        GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-ErrorShader.shader");
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, errorShader, kMemShader, kCreateObjectDefault));
    shader->SetScriptText(CanvasTestShaderText("Hidden/InternalErrorShader", "Always", ""));
}

void StopBuiltinErrorShader()
{
    // Shader work still pending is finished and the shader state cleaned up while the shaders
    // exist. Then the resources go before their manager, and the persistent manager, which was
    // created first, goes last.
    Shader::ProcessDeferredChecks();
    Shader::CleanupShaders();
    GetBuiltinResourceManager().DestroyAllResources();
    DestroyBuiltinResourceManager();
    DestroyPersistentManager();
}

void StopUIClasses()
{
    // Undoes StartUIClasses from its end: the render manager was started last and is cleaned up
    // while the engine still runs.
    RenderManager::CleanupClass();
    StopTestEngine();
}

void UIObjectsTest::TearDown()
{
    // Objects go in reverse order of creation, so a child made after its parent goes first. The
    // list holds IDs rather than pointers because a test, a probe or a parent's destruction may
    // already have removed an object; its lookup then gives null and it is skipped.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it, 0))
            DestroyObjectImmediately(object, false);
    }
    m_GameObjects.clear();
    CanvasGroupChangedReceivers().clear();
}

GameObject& UIObjectsTest::MakeGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject = CreateGameObjectWithTransform(name);
    // The ID is recorded before the parent is set, so the object is already in the clean-up list
    // whatever follows.
    m_GameObjects.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform());
    return *gameObject;
}

Component* UIObjectsTest::AddComponent(GameObject& gameObject, int classID, std::string& error)
{
    // The leading :: is needed: the member of the same name hides the engine's free function.
    return ::AddComponent(gameObject, classID, nullptr, &error);
}

GpuProgram* CanvasRecordingDevice::CreateGpuProgram(const std::string&, CreateGpuProgramOutput&)
{
    // The program text is ignored, which is why the placeholder programs "vertex" and "fragment"
    // in CanvasTestShaderText are enough.
    return new FakeGpuProgram(true);
}

void CanvasRecordingDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

std::string CanvasTestShaderText(const char* name, const char* lightMode, const char* properties)
{
    // The properties text is pasted between the braces as it is, so an empty string gives an empty
    // Properties block.
    return std::string("Shader \"") + name + "\" {\nProperties {" + properties +
           "}\nSubShader {\n\tPass {\n\t\tTags { \"LightMode\" = \"" + lightMode +
           "\" }\n\t\tProgram \"vp\" { SubProgram { \"vertex\" } }\n"
           "\t\tProgram \"fp\" { SubProgram { \"fragment\" } }\n\t}\n}\n}\n";
}

void CanvasRecordingDevice::SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount,
                                                   const uint32_t*, size_t)
{
    // The count starts again with each block, so of two blocks set before a draw the later one
    // counts. Entries with texture dimensions 0, 2 and 2 give 2. The number waits here until
    // DrawBuffers records and clears it.
    m_PendingTextureEntries = 0;
    for (size_t i = 0; i < entryCount; ++i)
        m_PendingTextureEntries += entries[i].textureDimension != 0 ? 1 : 0;
}

void CanvasRecordingDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    ++projectionSets;
    MemoryGfxDevice::SetProjectionMatrix(matrix);
}

// Adds one record per range instead of drawing. It expects 16-bit indices and stream 0 laid out as
// UIVertex, and it looks at the first index of a range alone, which suffices because Quad gives
// its four vertices the same tag.
void CanvasRecordingDevice::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int,
                                        const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*,
                                        const ChannelAssigns&)
{
    // Read in place: the recording itself must not allocate (canvasDraws is reserved).
    const std::vector<uint8_t>& vertices = static_cast<MemoryVertexBuffer*>(streams[0].buffer)->data;
    const std::vector<uint8_t>& indices = static_cast<MemoryIndexBuffer*>(indexBuffer)->data;
    // The depth-test value is read from the global property sheet as it stands now; -1 is recorded
    // when the sheet has no such entry.
    const auto& floats = GetShaderGlobalState().sheet.GetFloats();
    const auto zTest = floats.find(FastPropertyName("zolva_GUIZTestMode"));
    for (int i = 0; i < rangeCount; ++i)
    {
        uint16_t first = 0;
        // The indices are held as bytes with no promise of 16-bit alignment, so the value is
        // copied out rather than read through a cast pointer.
        memcpy(&first, indices.data() + ranges[i].firstIndexByte, sizeof(first));
        // With first index 2 and base vertex 8 this reads vertex 10: 10 * sizeof(UIVertex) plus
        // the offset of the colour, whose first byte is red, the tag.
        const uint8_t tag = vertices[(size_t(first) + ranges[i].baseVertex) * sizeof(UIVertex) + offsetof(UIVertex, color)];
        canvasDraws.push_back({tag, zTest != floats.end() ? zTest->second : -1.0f, m_PendingTextureEntries});
    }
    // Ranges of one call share the texture count. Clearing it afterwards makes a draw without a
    // property block of its own record 0.
    m_PendingTextureEntries = 0;
    // The hook runs after the records are added, so it can see the draw that triggered it.
    if (onDraw)
        onDraw();
}

void CanvasObjectsTest::SetUp()
{
    UIObjectsTest::SetUp();
    SetGfxDevice(&device);
    // Room for 256 draws up front; within that number push_back does not allocate during a test.
    device.canvasDraws.reserve(256);
    StartBuiltinErrorShader();
}

void CanvasObjectsTest::TearDown()
{
    // Game objects go first because their renderers refer to the materials in m_Assets. The error
    // shader follows the assets that may fall back on it, and the device is unset last so that it
    // is current while graphics objects are destroyed.
    UIObjectsTest::TearDown();
    // MakeMaterial lists a shader before its material, so walking backwards destroys the material
    // before the shader it uses.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it, 0))
            DestroySingleObject(object);
    }
    m_Assets.clear();
    StopBuiltinErrorShader();
    SetGfxDevice(nullptr);
}

void CanvasScreenTest::SetUp()
{
    CanvasObjectsTest::SetUp();
    // SetScreen reaches for the screen manager, so the manager has to exist first. TearDown keeps
    // it until the canvases are gone.
    InitializeScreenManager();
    SetScreen(640, 1136);
}

void CanvasScreenTest::TearDown()
{
    CanvasObjectsTest::TearDown();
    CleanupScreenManager();
}

void CanvasScreenTest::SetScreen(int width, int height)
{
    GetScreenManager().SetCurrentSize(width, height);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
}

std::vector<int> CanvasObjectsTest::DrawnTags() const
{
    std::vector<int> tags;
    for (const CanvasRecordingDevice::CanvasDraw& draw : device.canvasDraws)
        tags.push_back(draw.tag);
    return tags;
}

Canvas& CanvasObjectsTest::MakeCanvas(const char* name, GameObject* parent, int renderMode)
{
    GameObject& gameObject = MakeGameObject(name, parent);
    Canvas& canvas = Add<Canvas>(gameObject, Canvas::kClassID);
    canvas.SetRenderMode(renderMode);
    // The mode decides the canvas's place in the manager's list: enter it again.
    canvas.SetEnabled(false);
    canvas.SetEnabled(true);
    return canvas;
}

// The corners run up the left side and back down the right. Quad(10, 20, 5, 7) gives (10,20),
// (10,25), (15,25) and (15,20), with red 7 in all four colours.
std::vector<UIVertex> CanvasObjectsTest::Quad(float x, float y, float size, uint8_t tag)
{
    std::vector<UIVertex> quad(4);
    const Vector3f corners[4] = {Vector3f(x, y, 0.0f), Vector3f(x, y + size, 0.0f), Vector3f(x + size, y + size, 0.0f),
                                 Vector3f(x + size, y, 0.0f)};
    for (int i = 0; i < 4; ++i)
    {
        quad[size_t(i)].position = corners[i];
        quad[size_t(i)].color = ColorRGBA32(tag, 255, 255, 255);
    }
    return quad;
}

CanvasRenderer& CanvasObjectsTest::MakeElement(const char* name, GameObject& parent, float x, float y, float size,
                                               uint8_t tag, Material* material)
{
    GameObject& gameObject = MakeGameObject(name, &parent);
    CanvasRenderer& renderer = Add<CanvasRenderer>(gameObject, CanvasRenderer::kClassID);
    const std::vector<UIVertex> quad = Quad(x, y, size, tag);
    renderer.SetVertices(quad.data(), int(quad.size()));
    renderer.SetMaterial(material, nullptr);
    return renderer;
}

Material& CanvasObjectsTest::MakeMaterial(const char* lightMode, const char* properties)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    m_Assets.push_back(shader->GetInstanceID());
    // A shader text that does not parse marks the test as failed but lets it go on to make the
    // material.
    EXPECT_TRUE(shader->SetScriptText(CanvasTestShaderText("Tests/Canvas", lightMode, properties)));
    Material* material = Material::CreateMaterialFromShader(shader, 0);
    m_Assets.push_back(material->GetInstanceID());
    return *material;
}

std::vector<std::string> CanvasObjectsTest::DescribeRecords(Canvas& canvas)
{
    std::vector<std::string> described;
    for (const CanvasElementRecord& record : canvas.GetElementList().records)
    {
        if (record.isNestedCanvas)
        {
            described.push_back("n");
            continue;
        }
        // maskKind indexes this table, so its values 0, 1 and 2 must keep meaning plain, mask and
        // unmask. Kind 1 with red 7 gives "m:7"; an element without vertices gives the tag -1.
        const char kinds[] = {'p', 'm', 'u'};
        const int tag = record.vertices != nullptr ? record.vertices[0].color.r : -1;
        described.push_back(std::string(1, kinds[record.maskKind]) + ":" + std::to_string(tag));
    }
    return described;
}

// The "vp" text holds both stages, split by the VERTEX and FRAGMENT macros, so "fp" carries just
// the language mark. With culling, depth writes and depth testing off, neither winding nor depth
// hides a quad.
const char* const kCanvasTexturedShaderText = R"(Shader "Tests/CanvasTextured" {
Properties { _MainTex ("Texture", 2D) = "white" {} }
SubShader {
	Pass {
		Cull Off ZWrite Off ZTest Always
		Program "vp" { SubProgram { "!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform sampler2D _MainTex;
in highp vec2 uv;
out vec4 color;
void main() { color = texture(_MainTex, uv); }
#endif
" } }
		Program "fp" { SubProgram { "!!GLES3" } }
	}
}
})";

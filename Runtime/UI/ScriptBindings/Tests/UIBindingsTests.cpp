/*
 * Checks that calls from managed code reach the canvas classes and that results come back
 * unchanged. The tests build native objects, call a static managed method through Call or CallOk,
 * and compare the unboxed result or the native state with what they expect. Arguments travel as a
 * vector of pointers: the wrapper itself for an object, the address of a local for a value, null
 * for an absent object. Locals passed that way must therefore outlive the call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/ScriptBindings/Tests/UIBindingsTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"

using namespace UIBindingsHost;

namespace
{
// Describe puts a colon and a space before the message, so an exception with an empty message ends
// in exactly this way.
const char kEmptyNullReference[] = "System.NullReferenceException: ";

// The log hook is a plain function and finds the current recorder's list through this pointer,
// which is null while no recorder is alive.
std::vector<std::string>* s_LoggedErrors = nullptr;

void RecordError(const char* text, int, const char*, int, int mode, int, int, void*)
{
    // Only messages whose lowest mode bit is set are kept as errors; warnings and plain output
    // without that bit are dropped.
    if (s_LoggedErrors != nullptr && (mode & 1) != 0)
        s_LoggedErrors->push_back(text);
}

int Quiet(int, const char*, va_list)
{
    return 0;
}

// The errors logged while alive, with the console silenced.
struct ErrorRecorder
{
    // Recorders must not overlap: there is one list pointer and one pair of hooks, and the first
    // recorder to end clears them for both. The list is set before the hook that fills it is
    // installed, and the destructor undoes the steps in reverse.
    ErrorRecorder()
    {
        s_LoggedErrors = &errors;
        SetPostLogHook(&RecordError);
        SetConsoleHook(&Quiet);
    }
    ~ErrorRecorder()
    {
        SetConsoleHook(nullptr);
        SetPostLogHook(nullptr);
        s_LoggedErrors = nullptr;
    }
    std::vector<std::string> errors;
};

std::string ReadShaderText(const char* file)
{
    std::string text;
    FILE* stream = fopen((std::string(ZOLVA_SHADERS_BUILTIN_DIR) + "/" + file).c_str(), "rb");
    // A file that cannot be opened gives an empty text rather than a failure here; the caller's
    // own checks have to notice it.
    if (stream == nullptr)
        return text;
    char buffer[4096];
    // Appending by the count read handles a short last block and needs no terminator in the
    // buffer.
    for (size_t read = 0; (read = fread(buffer, 1, sizeof(buffer), stream)) > 0;)
        text.append(buffer, read);
    fclose(stream);
    return text;
}

class UIBindingsTest : public CanvasScreenTest
{
protected:
    // Repeated calls for one object give the same wrapper, which lets the camera test compare
    // wrappers by pointer.
    static ScriptingObject* WrapperOf(Object& object) { return GetOrCreateScriptingWrapper(&object); }

    CanvasRenderer& MakeRenderer(Canvas& canvas, const char* name = "element")
    {
        // The renderer sits on a child of the canvas's game object, so that this canvas is the
        // nearest one above it.
        return Add<CanvasRenderer>(MakeGameObject(name, &canvas.GetGameObject()), CanvasRenderer::kClassID);
    }

    Camera& MakeCamera() { return Add<Camera>(MakeGameObject("camera"), Camera::kClassID); }
};

bool CallBool(const char* method, std::vector<void*> arguments)
{
    // Read as a byte and compared with 0, because a C++ bool holding anything but 0 or 1 would be
    // undefined behaviour.
    return Unbox<uint8_t>(CallOk(method, std::move(arguments))) != 0;
}

int CallInt(const char* method, std::vector<void*> arguments)
{
    return Unbox<int32_t>(CallOk(method, std::move(arguments)));
}
} // namespace

// A destroyed receiver reaches the engine, which raises with an empty message; a null one may
// already be refused by the managed call with the runtime's own text.
TEST_F(UIBindingsTest, NullOrDestroyedReceiversRaiseTheNullReferenceError)
{
    Canvas& canvas = MakeCanvas("canvas");
    CanvasRenderer& renderer = MakeRenderer(canvas);
    CanvasGroup& group = Add<CanvasGroup>(MakeGameObject("group"), CanvasGroup::kClassID);
    // The wrappers are taken while the objects still exist; afterwards they are the only handles
    // to the destroyed receivers.
    ScriptingObject* canvasWrapper = WrapperOf(canvas);
    ScriptingObject* rendererWrapper = WrapperOf(renderer);
    ScriptingObject* groupWrapper = WrapperOf(group);
    // The renderer goes before the canvas: its game object is a child of the canvas's and would be
    // destroyed along with it, leaving the reference used here dangling.
    DestroyObjectImmediately(&renderer.GetGameObject(), false);
    DestroyObjectImmediately(&canvas.GetGameObject(), false);
    DestroyObjectImmediately(&group.GetGameObject(), false);

    // The case table stores the addresses of these locals, so they are declared outside the loop
    // that uses them.
    float scale = 2.0f;
    ColorRGBA color(1.0f, 0.0f, 0.0f, 1.0f);
    int length = 4;
    const struct
    {
        const char* method;
        int receiverKind; // 0 canvas, 1 renderer, 2 group
        std::vector<void*> more;
    } cases[] = {
        {"RenderMode", 0, {}},
        {"SetScaleFactor", 0, {&scale}},
        {"SortingOrder", 0, {}},
        {"WorldCamera", 0, {}},
        {"Interactable", 2, {}},
        {"BlocksRaycasts", 2, {}},
        {"SetColor", 1, {&color}},
        {"GetColor", 1, {}},
        {"Clear", 1, {}},
        {"AbsoluteDepth", 1, {}},
        {"SetVerticesArray", 1, {&length, &length}},
    };
    // The order must match the numbers of receiverKind, which indexes this array.
    ScriptingObject* destroyed[] = {canvasWrapper, rendererWrapper, groupWrapper};
    for (const auto& c : cases)
    {
        for (bool isNull : {false, true})
        {
            // The receiver is the first argument of the static managed method, followed by the
            // case's own arguments.
            std::vector<void*> arguments{isNull ? nullptr : destroyed[c.receiverKind]};
            arguments.insert(arguments.end(), c.more.begin(), c.more.end());
            ScriptingException* exception = nullptr;
            // Call instead of CallOk, since here the exception is the expected outcome.
            Call(c.method, arguments, &exception);
            if (isNull)
                EXPECT_EQ(Describe(exception).rfind("System.NullReferenceException", 0), 0u) << c.method << " on null";
            else
                EXPECT_EQ(Describe(exception), kEmptyNullReference) << c.method << " on a destroyed object";
        }
    }
}

TEST_F(UIBindingsTest, ANestedCanvasWithoutOverrideIsOrderedAfterEveryListedCanvas)
{
    Canvas& first = MakeCanvas("first");
    Canvas& second = MakeCanvas("second");
    Canvas& nested = MakeCanvas("nested", &first.GetGameObject());
    ASSERT_FALSE(nested.GetOverrideSorting());
    const std::vector<Canvas*>& listed = GetCanvasManagerPtr()->GetCanvases();
    // The list's size is one more than its last index, so the nested canvas compares behind the
    // canvases in the list.
    EXPECT_EQ(CallInt("RenderOrder", {WrapperOf(nested)}), int(listed.size()));
    EXPECT_EQ(CallInt("RenderOrder", {WrapperOf(first)}), GetCanvasManagerPtr()->GetRenderOrder(first));
    EXPECT_EQ(CallInt("RenderOrder", {WrapperOf(second)}), GetCanvasManagerPtr()->GetRenderOrder(second));
    // Shows that the size is not simply returned for every canvas: a listed one stays below it.
    EXPECT_LT(CallInt("RenderOrder", {WrapperOf(first)}), int(listed.size()));
}

// The array form takes min(size, length); the list form the list's count, not its capacity.
TEST_F(UIBindingsTest, VerticesReachTheRendererUpToWhatTheCallerHolds)
{
    Canvas& canvas = MakeCanvas("canvas");
    CanvasRenderer& renderer = MakeRenderer(canvas);
    ScriptingObject* wrapper = WrapperOf(renderer);
    const struct
    {
        const char* what;
        const char* method;
        int length; // -1: no array or list
        int size;
        int expected;
    } cases[] = {
        {"size beyond the array", "SetVerticesArray", 4, 10, 4},
        {"size within the array", "SetVerticesArray", 8, 4, 4},
        {"size 0", "SetVerticesArray", 4, 0, 0},
        {"negative size", "SetVerticesArray", 4, -3, 0},
        {"no array", "SetVerticesArray", -1, 4, 0},
        {"list of 6", "SetVerticesList", 6, 0, 6},
        {"empty list", "SetVerticesList", 0, 0, 0},
        {"no list", "SetVerticesList", -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Each case begins with eight vertices, a count none of them expects, so a call that did
        // nothing would fail, including in the cases that expect 0.
        int eight = 8;
        CallOk("SetVerticesArray", {wrapper, &eight, &eight});
        ASSERT_EQ(renderer.GetVertexCount(), 8) << "the element starts with vertices";
        int length = c.length;
        int size = c.size;
        std::vector<void*> arguments{wrapper, &length};
        // The list method has no size parameter, and the lookup counts arguments, so adding one
        // would make it unfindable.
        if (std::string(c.method) == "SetVerticesArray")
            arguments.push_back(&size);
        // With length 4 and size 10 the smaller value, 4, arrives; a size of -3 has to end as 0
        // vertices, not as a negative count.
        CallOk(c.method, arguments);
        EXPECT_EQ(renderer.GetVertexCount(), c.expected) << c.what;
    }

    // The vertices themselves, in order, as the canvas reads them.
    int count = 6;
    CallOk("SetVerticesList", {wrapper, &count});
    // The update places the renderer and copies its vertices into the record, which is what the
    // checks below read.
    canvas.UpdateCanvas();
    // One renderer that is not a mask makes one record.
    ASSERT_EQ(canvas.GetElementList().records.size(), 1u);
    const CanvasElementRecord& record = canvas.GetElementList().records[0];
    ASSERT_EQ(record.vertexCount, 6);
    for (int i = 0; i < 6; ++i)
    {
        // x counts up with the index, so a vertex lost, repeated or out of order would show.
        EXPECT_EQ(record.vertices[i].position.x, float(i));
        EXPECT_EQ(record.vertices[i].normal.z, -1.0f);
        EXPECT_EQ(record.vertices[i].color.a, 255);
    }
}

TEST_F(UIBindingsTest, TheDefaultMaterialsAreMadeOnceOverTheirShaders)
{
    // The default materials look up their shaders through the global script mapper, so the test
    // puts its own in the slot and takes it out again at the end.
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotScriptMapper, mapper);
    const struct
    {
        const char* file;
        const char* shaderName;
        const char* method;
        const char* materialName;
    } materials[] = {
        {"UI-Default.shader", "UI/Default", "DefaultMaterial", "Default UI Material"},
        {"UI-DefaultFont.shader", "UI/Default Font", "DefaultTextMaterial", "Default Text Material"},
    };
    // Filled as shader, material, shader, material: indices 1 and 3 are the materials, and walking
    // it backwards destroys each material before the shader it uses.
    std::vector<Object*> made;
    for (const auto& m : materials)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        made.push_back(shader);
        ASSERT_TRUE(shader->SetScriptText(ReadShaderText(m.file))) << m.file;
        // The name comes from the shader's text and has to equal the one the native helper
        // searches for.
        EXPECT_EQ(std::string(shader->GetName()), m.shaderName);
        mapper->AddShader(shader, m.shaderName);
        // The GUI's depth test, and the stencil and colour mask that masks drive through properties.
        const Quorvel::RuntimeShader* runtime = shader->GetRuntimeShader();
        // Keeps the checks below from examining the error shader in place of the one just read.
        ASSERT_NE(runtime, Shader::GetErrorRuntimeShader()) << m.shaderName;
        // With exactly one subshader holding one pass, the state read below is the shader's whole
        // render state.
        ASSERT_EQ(runtime->subShaders.size(), 1u);
        ASSERT_EQ(runtime->subShaders[0]->passes.size(), 1u);
        const Quorvel::ShaderState& state = runtime->subShaders[0]->passes[0]->state;
        const struct
        {
            const char* property;
            int32_t bound;
        } bindings[] = {
            {"zolva_GUIZTestMode", state.zTest.property},
            {"_ColorMask", state.colorMask.property},
            {"_Stencil", state.stencilRef.property},
            {"_StencilReadMask", state.stencilReadMask.property},
            {"_StencilWriteMask", state.stencilWriteMask.property},
            {"_StencilComp", state.stencil.compare.property},
            {"_StencilOp", state.stencil.pass.property},
        };
        // A state bound to a property holds that property's index, so equality shows that the
        // shader takes the value from the material instead of a constant.
        for (const auto& b : bindings)
            EXPECT_EQ(b.bound, FastPropertyName(b.property).index) << m.shaderName << " " << b.property;

        ScriptingObject* first = CallOk(m.method);
        ScriptingObject* second = CallOk(m.method);
        ASSERT_NE(first, nullptr) << m.method;
        // The same wrapper twice means that the second call found the cached material and did not
        // create another.
        EXPECT_EQ(first, second) << m.method << " gives one wrapper";
        // The wrapper holds the native pointer, which gives access to the material itself for the
        // checks that follow.
        Material* material = static_cast<Material*>(ScriptingObjectGetCachedPtr(first));
        ASSERT_NE(material, nullptr);
        made.push_back(material);
        EXPECT_EQ(std::string(material->GetName()), m.materialName);
        EXPECT_EQ(material->GetHideFlags(), 61);
        EXPECT_EQ(material->GetShader(), shader);
        // The properties the canvas's stencil materials and the masks write.
        for (const char* property : {"_MainTex", "_Stencil", "_StencilComp", "_StencilOp", "_StencilReadMask",
                                     "_StencilWriteMask", "_ColorMask"})
            EXPECT_TRUE(material->HasProperty(FastPropertyName(property))) << m.shaderName << " " << property;
    }
    EXPECT_NE(made[1], made[3]) << "the text material is a material of its own";

    // Destroyed with the run's objects, the material is made again on the next call.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
    {
        // The scope ends the recorder, and with it the silenced console, before the mapper is
        // taken down.
        ErrorRecorder recorder;
        // The cached ID is still set but no live object answers to it, so the helper asks the
        // mapper again; with the shader destroyed it logs one error and returns null.
        EXPECT_EQ(CallOk("DefaultMaterial"), nullptr) << "its shader is gone";
        ASSERT_EQ(recorder.errors.size(), 1u);
        // Only the start is compared, leaving room for text after the message.
        EXPECT_EQ(recorder.errors[0].rfind("The shader \"UI/Default\" of the Default UI Material was not found", 0), 0u)
            << recorder.errors[0];
    }
    // The slot is emptied before the mapper is destroyed, so that nothing can fetch a dangling
    // pointer from it.
    SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
    DestroySingleObject(mapper);
}

TEST_F(UIBindingsTest, TheWorldCameraIsTheRootsCameraWhateverItsMode)
{
    Camera& camera = MakeCamera();
    Canvas& overlay = MakeCanvas("overlay");
    Canvas& nested = MakeCanvas("nested", &overlay.GetGameObject());
    // Before a camera is set, the managed side receives null and not a wrapper around nothing.
    EXPECT_EQ(CallOk("WorldCamera", {WrapperOf(overlay)}), nullptr);
    overlay.SetCamera(&camera);
    // Setting a camera must leave the mode at overlay; the camera is reported all the same.
    EXPECT_EQ(CallInt("RenderMode", {WrapperOf(overlay)}), Canvas::kRenderModeOverlay);
    EXPECT_EQ(CallOk("WorldCamera", {WrapperOf(overlay)}), WrapperOf(camera));
    // The nested canvas was never given a camera, so this answer has to come from its root.
    EXPECT_EQ(CallOk("WorldCamera", {WrapperOf(nested)}), WrapperOf(camera));

    // A second mode proves that the value is read from the canvas and is not constant.
    Canvas& world = MakeCanvas("world", nullptr, Canvas::kRenderModeWorld);
    EXPECT_EQ(CallInt("RenderMode", {WrapperOf(world)}), Canvas::kRenderModeWorld);
}

// Booleans cross as 0 or 1; the 16-bit sorting values come back sign-extended.
TEST_F(UIBindingsTest, BooleansAndSortingValuesKeepTheirRange)
{
    Canvas& root = MakeCanvas("root");
    Canvas& nested = MakeCanvas("nested", &root.GetGameObject());
    CanvasGroup& group = Add<CanvasGroup>(MakeGameObject("group"), CanvasGroup::kClassID);
    group.SetIgnoreParentGroups(true);
    // Set on the root alone: the case table asks the nested canvas and expects 1 from there.
    root.SetPixelPerfect(true);
    const struct
    {
        const char* method;
        Object* receiver;
        // Kept as a byte so that the comparison demands exactly 0 or 1, where a bool would accept
        // other non-zero values.
        uint8_t expected;
    } booleans[] = {
        {"IsRootCanvas", &root, 1},
        {"IsRootCanvas", &nested, 0},
        {"PixelPerfect", &nested, 1},
        {"Interactable", &group, 1},
        {"BlocksRaycasts", &group, 1},
        {"IgnoreParentGroups", &group, 1},
    };
    for (const auto& b : booleans)
        EXPECT_EQ(Unbox<uint8_t>(CallOk(b.method, {WrapperOf(*b.receiver)})), b.expected) << b.method;

    // Covers both ends of the 16-bit range. Without sign extension, -3 would come back as 65533.
    for (int16_t order : {int16_t(-3), int16_t(-32768), int16_t(32767), int16_t(0)})
    {
        nested.SetSortingOrder(order);
        EXPECT_EQ(CallInt("SortingOrder", {WrapperOf(nested)}), int(order));
    }
    EXPECT_EQ(CallInt("CachedSortingLayerValue", {WrapperOf(nested)}), 0);
}

TEST_F(UIBindingsTest, ScaleAndReferencePixelsApplyToTheRoot)
{
    Canvas& root = MakeCanvas("root");
    Canvas& nested = MakeCanvas("nested", &root.GetGameObject());
    float scale = 2.0f;
    float pixels = 50.0f;
    // Both values are written through the nested canvas and must land on the root, which is read
    // natively for the scale and through managed code for the pixels.
    CallOk("SetScaleFactor", {WrapperOf(nested), &scale});
    CallOk("SetReferencePixelsPerUnit", {WrapperOf(nested), &pixels});
    EXPECT_EQ(root.GetScaleFactor(), 2.0f);
    EXPECT_EQ(Unbox<float>(CallOk("ScaleFactor", {WrapperOf(nested)})), 2.0f);
    EXPECT_EQ(Unbox<float>(CallOk("ReferencePixelsPerUnit", {WrapperOf(root)})), 50.0f);
}

TEST_F(UIBindingsTest, RendererStateCrossesToTheEngine)
{
    Canvas& canvas = MakeCanvas("canvas");
    CanvasRenderer& renderer = MakeRenderer(canvas);
    ScriptingObject* wrapper = WrapperOf(renderer);
    // These fractions are exact in binary, so the colour can be compared without a tolerance.
    ColorRGBA color(0.25f, 0.5f, 0.75f, 0.5f);
    CallOk("SetColor", {wrapper, &color});
    EXPECT_EQ(renderer.GetColor(), color);
    EXPECT_EQ(Unbox<ColorRGBA>(CallOk("GetColor", {wrapper})), color);

    Material& material = MakeMaterial();
    ScriptingObject* noTexture = nullptr;
    CallOk("SetMaterial", {wrapper, WrapperOf(material), noTexture});
    EXPECT_EQ(renderer.GetMaterialID(), material.GetInstanceID());
    // A null texture is stored as instance ID 0.
    EXPECT_EQ(renderer.GetTextureID(), 0);
    bool isMask = true;
    CallOk("SetIsMask", {wrapper, &isMask});
    EXPECT_TRUE(renderer.GetIsMask());

    EXPECT_EQ(CallInt("AbsoluteDepth", {wrapper}), -1) << "before the canvas placed it";
    int length = 4;
    // The one local serves as both the array's length and the size to use.
    CallOk("SetVerticesArray", {wrapper, &length, &length});
    canvas.UpdateCanvas();
    // The renderer is a mask by now, but the depth reported is that of its primary record, which
    // comes before the unmask record and so takes the counter's first value, 0.
    EXPECT_EQ(CallInt("AbsoluteDepth", {wrapper}), 0);

    // Clearing has to undo the vertices, material and colour set above, with the colour returning
    // to white instead of zero.
    CallOk("Clear", {wrapper});
    EXPECT_EQ(renderer.GetVertexCount(), 0);
    EXPECT_EQ(renderer.GetMaterialID(), 0);
    EXPECT_EQ(renderer.GetColor(), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(UIBindingsTest, TheUtilityReachesTheGeometry)
{
    Canvas& canvas = MakeCanvas("canvas");
    // Over the 640 x 1136 screen, as every frame places it.
    canvas.UpdateCanvasRectTransform(false);
    GameObject& gameObject = MakeGameObject("element", &canvas.GetGameObject());
    RectTransform& element = Add<RectTransform>(gameObject, kRectTransformClassID);
    element.SetAnchorMin(Vector2f(0.0f, 0.0f));
    element.SetAnchorMax(Vector2f(0.0f, 0.0f));
    element.SetPivot(Vector2f(0.0f, 0.0f));
    element.SetSizeDelta(Vector2f(100.0f, 50.0f));
    // With anchors and pivot at the bottom left, this is the position of the element's lower left
    // corner on the screen: it covers x 10 to 110 and y 10.3 to 60.3.
    element.SetAnchoredPosition(Vector2f(10.0f, 10.3f));

    ScriptingObject* noCamera = nullptr;
    ScriptingObject* noRect = nullptr;
    Vector2f inside(60.0f, 35.0f);
    // Same x as the inside point, but 9.7 above the top edge at 60.3.
    Vector2f outside(60.0f, 70.0f);
    EXPECT_TRUE(CallBool("ContainsScreenPoint", {WrapperOf(element), &inside, noCamera}));
    EXPECT_FALSE(CallBool("ContainsScreenPoint", {WrapperOf(element), &outside, noCamera}));
    // The outside point is used on purpose: without a rect transform the answer is true wherever
    // the point lies.
    EXPECT_TRUE(CallBool("ContainsScreenPoint", {noRect, &outside, noCamera}));

    // Screen y 10.3 + 0.6 snaps to pixel 11: 0.7 above the element's origin.
    Vector2f point(0.0f, 0.6f);
    const Vector2f snapped = Unbox<Vector2f>(CallOk("PixelAdjustPoint", {&point, WrapperOf(element), WrapperOf(canvas)}));
    // A tolerance is needed because the point passes through a matrix and its inverse.
    EXPECT_NEAR(snapped.x, 0.0f, 1e-4f);
    EXPECT_NEAR(snapped.y, 0.7f, 1e-4f);
    const Rectf rect = Unbox<Rectf>(CallOk("PixelAdjustRect", {WrapperOf(element), WrapperOf(canvas)}));
    // The bottom edge at 10.3 snaps down to 10, which is -0.3 in element space; the top edge at
    // 60.3 snaps to 60, so the height stays 50.
    EXPECT_NEAR(rect.y, -0.3f, 1e-4f);
    EXPECT_NEAR(rect.height, 50.0f, 1e-4f);
    ScriptingObject* noCanvas = nullptr;
    // Without a canvas there is no grid, and the rectangle returns untouched, so exact equality
    // holds.
    EXPECT_EQ(Unbox<Rectf>(CallOk("PixelAdjustRect", {WrapperOf(element), noCanvas})), element.GetRect());
}

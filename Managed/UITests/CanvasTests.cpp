/*
 * Checks the managed canvas, vertex, canvas renderer and canvas group types against the native
 * objects and layouts they work with. The canvas tests count the calls a subscriber gets from a
 * direct native invocation, a forced update and ordinary frames. The vertex tests compare sizes,
 * offsets and raw bytes, and the renderer and group tests drive a native component through its
 * managed wrapper and read the outcome back. Call counts are compared with a value read
 * beforehand, and each subscription is undone before its test ends.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

using namespace UITest;

namespace
{
// As the canvas module calls it every frame: found by name, invoked without arguments.
void EngineSendsWillRender()
{
    ScriptingMethod* method = FindScriptingMethod("ZolvaEngine.dll", "ZolvaEngine", "Canvas", "SendWillRenderCanvases");
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_NE(method, nullptr);
    ScriptingInvocationNoArgs invocation(method);
    // A managed exception comes back through this pointer, so it has to be checked after the call.
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << Describe(exception);
}

// A running total that is not reset here, so callers compare it with an earlier reading.
int WillRenderCalls()
{
    return Unbox<int>(CallOk("CanvasScenarios", "WillRenderCalls"));
}

// The class ID and T must name the same class, since the cast is unchecked.
template<class T>
T& AddEngineComponent(GameObject& gameObject, int classID)
{
    std::string error;
    Component* component = AddComponent(gameObject, classID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<T*>(component);
}
} // namespace

TEST(Canvas, WillRenderReachesSubscribersAndIsQuietWithoutThem)
{
    LogRecorder recorder;
    // These first two sends have no subscriber from this test and must neither throw nor log; the
    // recorder is already listening.
    EngineSendsWillRender();
    CallOk("CanvasScenarios", "ForceUpdate");
    const int before = WillRenderCalls();

    CallOk("CanvasScenarios", "Subscribe");
    EngineSendsWillRender();
    CallOk("CanvasScenarios", "ForceUpdate");
    CallOk("CanvasScenarios", "Unsubscribe");
    // One call comes from the engine's send and one from the forced update. No frame is stepped in
    // between, as it would add a call of its own.
    EXPECT_EQ(WillRenderCalls(), before + 2);

    EngineSendsWillRender();
    EXPECT_EQ(WillRenderCalls(), before + 2);
    EXPECT_EQ(CallText("CanvasScenarios", "SubscriberOrder"), "first second");
    EXPECT_TRUE(recorder.entries.empty());
}

// The canvas module sends it from the player loop, once a frame.
TEST(Canvas, EveryFrameSendsWillRenderOnce)
{
    CallOk("CanvasScenarios", "Subscribe");
    const int before = WillRenderCalls();
    StepFrames(3);
    CallOk("CanvasScenarios", "Unsubscribe");
    EXPECT_EQ(WillRenderCalls(), before + 3);
}

// The canvas copies managed vertices by memory: the managed record must be the engine's.
TEST(UIVertex, TheManagedRecordHasTheEngineLayout)
{
    ScriptingClass* vertex = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "UIVertex");
    ASSERT_NE(vertex, nullptr);
    // The array element size is the stride from one vertex to the next without an object header,
    // which is what a block copy of vertices depends on.
    EXPECT_EQ(ScriptingClassGetArrayElementSize(ScriptingArrayClassOf(vertex, 1)), int(sizeof(UIVertex)));
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {
        {"position", offsetof(UIVertex, position)},
        {"normal", offsetof(UIVertex, normal)},
        {"color", offsetof(UIVertex, color)},
        {"uv0", offsetof(UIVertex, uv0)},
        {"uv1", offsetof(UIVertex, uv1)},
        {"tangent", offsetof(UIVertex, tangent)},
    };
    for (const auto& f : fields)
    {
        ScriptingField* field = ScriptingClassGetField(vertex, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        // The runtime counts field offsets from the start of a boxed object, even for a value
        // type. A field at native offset 0 is reported as the header size, so the header is taken
        // off first.
        EXPECT_EQ(ScriptingFieldGetOffset(field) - kScriptingObjectHeaderSize, int(f.offset)) << f.field;
    }
}

TEST(UIVertex, TheSimpleVertexIsTheEngineDefaultAndANewVertexIsZero)
{
    const UIVertex simple = Unbox<UIVertex>(CallOk("CanvasScenarios", "SimpleVertex"));
    const UIVertex expected;
    EXPECT_EQ(0, memcmp(&simple, &expected, sizeof(UIVertex)));
    // The byte comparison shows only that both sides agree; these values pin down the default
    // itself.
    EXPECT_EQ(simple.normal.z, -1.0f);
    EXPECT_EQ(simple.color.a, 255);
    EXPECT_EQ(simple.tangent.w, -1.0f);

    const UIVertex fresh = Unbox<UIVertex>(CallOk("CanvasScenarios", "DefaultVertex"));
    // A managed struct's default value runs no constructor, so every byte must be zero, unlike the
    // simple vertex above.
    const unsigned char zeros[sizeof(UIVertex)] = {};
    EXPECT_EQ(0, memcmp(&fresh, zeros, sizeof(UIVertex)));
}

// The canvas batches an element with 16-bit indices: 65535 vertices pass, one more is refused with
// a warning naming the renderer, and the caller's list is emptied.
TEST(CanvasRenderer, TheVertexLimitHoldsAtItsBoundaryInBothForms)
{
    SceneFixture scene;
    CanvasRenderer& renderer = AddEngineComponent<CanvasRenderer>(*scene.Make("renderer"), CanvasRenderer::kClassID);
    ScriptingObject* wrapper = Wrap(&renderer);
    const struct
    {
        const char* method;
        int count;
        int expected;
        // -1 marks the array form, for which the result is not read.
        int listAfter; // the caller's list afterwards (list form)
    } cases[] = {
        {"SendVertexList", 65535, 65535, 65535},
        {"SendVertexList", 65536, 0, 0},
        {"SendVertexArray", 65535, 65535, -1},
        {"SendVertexArray", 65536, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.method << " of " << c.count);
        int four = 4;
        // Gives the renderer four vertices first. A refused send must then take the count from 4
        // to 0, which shows that it clears the old geometry and does not merely leave it in place.
        CallOk("CanvasScenarios", "SendVertexArray", {wrapper, &four});
        ASSERT_EQ(renderer.GetVertexCount(), 4);

        // Starts after the seeding send, so the entries belong to the send under test.
        LogRecorder recorder;
        int count = c.count;
        ScriptingObject* result = CallOk("CanvasScenarios", c.method, {wrapper, &count});
        EXPECT_EQ(renderer.GetVertexCount(), c.expected);
        if (c.listAfter >= 0)
        {
            EXPECT_EQ(Unbox<int>(result), c.listAfter);
        }
        if (c.expected != 0)
        {
            EXPECT_TRUE(recorder.entries.empty());
            continue;
        }
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_NE(recorder.entries[0].text.find("65535"), std::string::npos) << recorder.entries[0].text;
        EXPECT_EQ(recorder.entries[0].mode & 0x200, 0x200) << "a warning";
        // The warning carries the renderer as its context object, so the log entry leads back to
        // it.
        EXPECT_EQ(recorder.entries[0].instanceID, renderer.GetInstanceID());
    }
}

// A group that does not block raycasts refuses every point, whatever the point and camera.
TEST(CanvasGroup, AGroupThatDoesNotBlockRaycastsRefusesEveryPoint)
{
    SceneFixture scene;
    CanvasGroup& group = AddEngineComponent<CanvasGroup>(*scene.Make("group"), CanvasGroup::kClassID);
    Camera& camera = AddEngineComponent<Camera>(*scene.Make("camera"), Camera::kClassID);
    // The null entry stands for an event without a camera. Two flag values, two cameras and three
    // points make twelve combinations.
    ScriptingObject* cameras[] = {nullptr, Wrap(&camera)};
    Vector2f points[] = {Vector2f(0.0f, 0.0f), Vector2f(160.0f, 240.0f), Vector2f(-1e6f, 1e6f)};
    // The accepting case runs over the same points, including one far off the screen, so a refusal
    // can only come from the flag.
    for (bool blocks : {true, false})
    {
        group.SetBlocksRaycasts(blocks);
        for (ScriptingObject* eventCamera : cameras)
        {
            for (Vector2f& point : points)
            {
                const bool accepted = Unbox<bool>(CallOk("CanvasScenarios", "GroupAcceptsPoint", {Wrap(&group), &point, eventCamera}));
                EXPECT_EQ(accepted, blocks) << point.x << "," << point.y << (eventCamera != nullptr ? " with a camera" : "");
            }
        }
    }
}

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Text/UIVertex.h"

using namespace UITest;

namespace
{
// As the canvas module calls it every frame: found by name, invoked without arguments.
void EngineSendsWillRender()
{
    ScriptingMethod* method = FindScriptingMethod("ZolvaEngine.dll", "ZolvaEngine", "Canvas", "SendWillRenderCanvases");
    ASSERT_NE(method, nullptr);
    ScriptingInvocationNoArgs invocation(method);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << Describe(exception);
}

int WillRenderCalls()
{
    return Unbox<int>(CallOk("CanvasScenarios", "WillRenderCalls"));
}
} // namespace

TEST(Canvas, WillRenderReachesSubscribersAndIsQuietWithoutThem)
{
    LogRecorder recorder;
    EngineSendsWillRender();
    CallOk("CanvasScenarios", "ForceUpdate");
    const int before = WillRenderCalls();

    CallOk("CanvasScenarios", "Subscribe");
    EngineSendsWillRender();
    CallOk("CanvasScenarios", "ForceUpdate");
    CallOk("CanvasScenarios", "Unsubscribe");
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
    EXPECT_EQ(ScriptingClassGetArrayElementSize(ScriptingArrayClassOf(vertex, 1)), int(sizeof(UIVertex)));
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {
        {"position", offsetof(UIVertex, position)}, {"normal", offsetof(UIVertex, normal)},
        {"color", offsetof(UIVertex, color)},       {"uv0", offsetof(UIVertex, uv0)},
        {"uv1", offsetof(UIVertex, uv1)},           {"tangent", offsetof(UIVertex, tangent)},
    };
    for (const auto& f : fields)
    {
        ScriptingField* field = ScriptingClassGetField(vertex, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        EXPECT_EQ(ScriptingFieldGetOffset(field) - kScriptingObjectHeaderSize, int(f.offset)) << f.field;
    }
}

TEST(UIVertex, TheSimpleVertexIsTheEngineDefaultAndANewVertexIsZero)
{
    const UIVertex simple = Unbox<UIVertex>(CallOk("CanvasScenarios", "SimpleVertex"));
    const UIVertex expected;
    EXPECT_EQ(0, memcmp(&simple, &expected, sizeof(UIVertex)));
    EXPECT_EQ(simple.normal.z, -1.0f);
    EXPECT_EQ(simple.color.a, 255);
    EXPECT_EQ(simple.tangent.w, -1.0f);

    const UIVertex fresh = Unbox<UIVertex>(CallOk("CanvasScenarios", "DefaultVertex"));
    const unsigned char zeros[sizeof(UIVertex)] = {};
    EXPECT_EQ(0, memcmp(&fresh, zeros, sizeof(UIVertex)));
}

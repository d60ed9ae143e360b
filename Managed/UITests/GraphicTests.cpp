/*
 * Checks how managed graphics mark themselves dirty, rebuild in the canvas update and answer
 * raycasts, by comparing event log text. A test builds a canvas and graphics, changes something,
 * then reads the log: Take shows what the change logged at once, while Frame steps the host and
 * updates the overlay canvases first, so it shows the rebuild as well. Both empty the log, and an
 * entry left unread turns up in the next comparison. An empty log reads as "-".
 */
#include <gtest/gtest.h>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/UI/CanvasGroup.h"

using namespace UITest;

namespace
{
// Arguments travel to managed code as void pointers, so a channel value has to be a variable with
// an address and cannot be a literal.
float g_One = 1.0f;
float g_Half = 0.5f;
float g_Quarter = 0.25f;

Transform* CanvasTransform(Canvas* canvas)
{
    return canvas->GetGameObject().GetTransform();
}
} // namespace

TEST_F(GraphicTest, AnUnchangedColourDirtiesNothingAndAChangeRebuildsOnlyTheVertices)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas));
    EXPECT_EQ(Frame(), "g.geometry g.updateMaterial");
    Do("LogDirtyCallbacks", {g.graphic});

    Do("SetColor", {g.graphic, &g_One, &g_One, &g_One, &g_One});
    EXPECT_EQ(Take(), "-");
    EXPECT_EQ(Frame(), "-");

    Do("SetColor", {g.graphic, &g_Half, &g_One, &g_One, &g_One});
    EXPECT_EQ(Take(), "g.vertices");
    EXPECT_EQ(Frame(), "g.geometry");
}

TEST_F(GraphicTest, TheBaseQuadGoesClockwiseFromTheLowerLeftWithItsUVsAndTheColourAsBytes)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas), "TestGraphic", {"RecordingVertexModifier"}, 100.0f, 50.0f);
    Do("SetColor", {g.graphic, &g_One, &g_Half, &g_Quarter, &g_One});
    // The 100x50 rect is centred, so x runs from -50 to 50 and y from -25 to 25. Colour channels
    // are cut down to bytes, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives
    // 63.
    EXPECT_EQ(Frame(), "g.geometry g.modify 4: -50,-25,0 0,0 -50,25,0 0,1 50,25,0 1,1 50,-25,0 1,0 colour RGBA(255, 127, 63, 255) "
                       "g.updateMaterial");
    EXPECT_EQ(g.renderer->GetVertexCount(), 4);
    EXPECT_EQ(Text("DefaultMaterialName", {g.graphic}), "Default UI Material True True");
}

TEST_F(GraphicTest, ANegativeWidthGivesNoQuadButTheModifiersRunAndTheRendererGetsTheirList)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas), "TestGraphic", {"RecordingVertexModifier"}, -10.0f, 50.0f);
    // The recorder is handed 0 vertices while the renderer ends with 4, so the four come from what
    // AppendQuad adds, which runs after the recorder. Without it, the renderer's count could not
    // show that the modifiers' list arrives.
    Do("AppendQuad", {Wrap(g.gameObject)});
    EXPECT_EQ(Frame(), "g.geometry g.modify 0: g.updateMaterial");
    EXPECT_EQ(g.renderer->GetVertexCount(), 4);
}

TEST_F(GraphicTest, TheDirtyCallbacksFireInTheirOrderOnlyWhileRegisteredAndActive)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas));
    Frame();
    Do("LogDirtyCallbacks", {g.graphic});
    Do("SetAllDirty", {g.graphic});
    EXPECT_EQ(Take(), "g.layout g.vertices g.material");

    // While disabled the graphic calls nobody, but the registrations stay: enabling marks
    // everything by itself, and all three callbacks fire without a new LogDirtyCallbacks.
    g.behaviour->SetEnabled(false);
    Do("SetAllDirty", {g.graphic});
    EXPECT_EQ(Take(), "-");
    g.behaviour->SetEnabled(true);
    EXPECT_EQ(Take(), "g.layout g.vertices g.material");

    Do("StopLoggingDirtyCallbacks", {g.graphic});
    Do("SetAllDirty", {g.graphic});
    EXPECT_EQ(Take(), "-");
}

TEST_F(GraphicTest, RebuildWorksOnlyAtPreRenderAndOncePerMark)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas));
    Frame();
    Do("SetAllDirty", {g.graphic});
    // Indexed by stage. Stages 0 to 2 must leave the marks alone, or stage 3 would find nothing to
    // do; stage 3 uses them up, so stage 4 is silent.
    const char* expected[] = {"-", "-", "-", "g.geometry g.updateMaterial", "-"};
    for (int stage = 0; stage <= 4; ++stage)
    {
        Do("Rebuild", {g.graphic, &stage});
        EXPECT_EQ(Take(), expected[stage]) << "stage " << stage;
    }
    int preRender = 3;
    Do("Rebuild", {g.graphic, &preRender});
    EXPECT_EQ(Take(), "-");
    EXPECT_EQ(Frame(), "-") << "the queued rebuild finds nothing dirty";
}

TEST_F(GraphicTest, EnablingRegistersAndDisablingUnregistersLeavesTheQueueAndClearsTheRenderer)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas));
    Frame();
    ScriptingObject* canvasWrapper = Wrap(canvas);
    EXPECT_EQ(Text("Registered", {canvasWrapper}), "g");
    EXPECT_EQ(g.renderer->GetVertexCount(), 4);

    // Queues a rebuild before the graphic is disabled; without it the queue would be empty anyway
    // and the silent frame below would prove nothing.
    Do("SetColor", {g.graphic, &g_Half, &g_One, &g_One, &g_One});
    g.behaviour->SetEnabled(false);
    EXPECT_EQ(Text("Registered", {canvasWrapper}), "-");
    EXPECT_EQ(g.renderer->GetVertexCount(), 0);
    EXPECT_EQ(Frame(), "-") << "disabling took it out of the rebuild queue";

    g.behaviour->SetEnabled(true);
    EXPECT_EQ(Text("Registered", {canvasWrapper}), "g");
    EXPECT_EQ(Frame(), "g.geometry g.updateMaterial");
    EXPECT_EQ(g.renderer->GetVertexCount(), 4);
}

TEST_F(GraphicTest, AParentChangeMovesTheGraphicBetweenCanvasesAndOutsideEveryCanvasItKeepsTheOldOne)
{
    Canvas* first = MakeCanvas("first");
    Canvas* second = MakeCanvas("second");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(first));
    EXPECT_EQ(Text("Registered", {Wrap(first)}), "g");
    EXPECT_EQ(Text("Registered", {Wrap(second)}), "-") << "a canvas that never had a graphic";

    g.rect->SetParent(CanvasTransform(second), kLocalPositionStays);
    EXPECT_EQ(Text("Registered", {Wrap(first)}), "-");
    EXPECT_EQ(Text("Registered", {Wrap(second)}), "g");
    EXPECT_EQ(Text("CanvasOf", {g.graphic}), "second");

    // With no canvas above it the graphic has nowhere to move to, so its registration and the
    // canvas it reports both stay with the second one.
    g.rect->SetParent(nullptr, kLocalPositionStays);
    EXPECT_EQ(Text("Registered", {Wrap(second)}), "g");
    EXPECT_EQ(Text("CanvasOf", {g.graphic}), "second");
}

// Inside the layout stages the size change only dirties the vertices; outside it the layout too.
TEST_F(GraphicTest, ADimensionsChangeDuringTheLayoutStagesDirtiesOnlyTheVertices)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas));
    ScriptingObject* element = AddScript(*m_Scene.Make("element"), "LayoutStageElement");
    Frame();
    Do("LogDirtyCallbacks", {g.graphic});

    float width = 80.0f, height = 40.0f;
    // The element carries out this resize during the next frame's layout stages. The geometry
    // follows in that same frame, so the new size is not drawn a frame late.
    Do("ResizeAtLayout", {element, Wrap(g.rect), &width, &height});
    EXPECT_EQ(Frame(), "g.vertices g.geometry");

    width = 60.0f;
    Do("Resize", {Wrap(g.rect), &width, &height});
    EXPECT_EQ(Take(), "g.vertices g.layout");
}

TEST_F(GraphicTest, MaterialModifiersRunInComponentOrderOnTheGraphicsMaterial)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas), "TestGraphic", {"RecordingMaterialModifier", "RecordingMaterialModifier"});
    // Before the bar stands the final material, after it what the modifiers were given. The first
    // gets the default material and hands on "first copy", which the second receives, so the
    // results chain.
    EXPECT_EQ(Text("MaterialModifiersInOrder", {g.graphic}), "second copy | g got Default UI Material g got first copy");
}

// Filters are asked from the graphic up to the root; a canvas group is skipped once a nearer
// group ignores its parents, other filters never are.
TEST_F(GraphicTest, TheRaycastFilterWalkAsksEveryFilterAndStopsAtGroupsAboveOneIgnoringItsParents)
{
    Canvas* canvas = MakeCanvas("canvas");
    RectTransform* outer = MakeRect("outer", CanvasTransform(canvas));
    RectTransform* inner = MakeRect("inner", outer);
    MadeGraphic g = MakeGraphic("g", inner);
    // Added before the group on the same object, so it is asked first. That is why it shows in the
    // log even when outer's group then refuses the ray.
    AddScript(outer->GetGameObject(), "RecordingRaycastFilter");
    std::string error;
    auto* outerGroup = static_cast<CanvasGroup*>(AddComponent(outer->GetGameObject(), CanvasGroup::kClassID, nullptr, &error));
    auto* innerGroup = static_cast<CanvasGroup*>(AddComponent(inner->GetGameObject(), CanvasGroup::kClassID, nullptr, &error));
    ASSERT_NE(outerGroup, nullptr) << error;
    ASSERT_NE(innerGroup, nullptr) << error;

    // A refusal ends the walk: in the fourth case inner does not block raycasts, so outer's filter
    // is not reached and the log is "-". In the third, inner ignores its parents, so outer's
    // refusing group is passed over and the ray hits.
    const struct
    {
        bool outerBlocks;
        bool innerBlocks;
        bool innerIgnoresParents;
        bool filterAccepts;
        bool hit;
        const char* asked;
    } cases[] = {
        {true, true, false, true, true, "outer.filter"},
        {false, true, false, true, false, "outer.filter"},
        {false, true, true, true, true, "outer.filter"},
        {true, false, true, true, false, "-"},
        {true, true, true, false, false, "outer.filter"},
    };
    float x = 160.0f, y = 240.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "outer blocks " << c.outerBlocks << ", inner blocks " << c.innerBlocks << ", inner ignores parents "
                                        << c.innerIgnoresParents << ", filter accepts " << c.filterAccepts);
        outerGroup->SetBlocksRaycasts(c.outerBlocks);
        innerGroup->SetBlocksRaycasts(c.innerBlocks);
        innerGroup->SetIgnoreParentGroups(c.innerIgnoresParents);
        bool accepts = c.filterAccepts;
        Do("SetFilter", {Wrap(&outer->GetGameObject()), &accepts});
        Take();
        EXPECT_EQ(Unbox<bool>(Do("Raycast", {g.graphic, &x, &y})), c.hit);
        EXPECT_EQ(Take(), c.asked);
    }
}

TEST_F(GraphicTest, AGraphicWithoutACanvasRendererFailsItsRebuildWhichIsLoggedAndTheOthersGoOn)
{
    Canvas* canvas = MakeCanvas("canvas");
    RectTransform* bare = MakeRect("bare", CanvasTransform(canvas));
    // Unlike MakeGraphic, this adds no CanvasRenderer, so the rebuild gets as far as logging
    // bare.geometry and fails on the missing renderer.
    AddScript(bare->GetGameObject(), "TestGraphic");
    MadeGraphic g = MakeGraphic("g", CanvasTransform(canvas));
    LogRecorder recorder;
    const std::string frame = Frame();
    EXPECT_NE(frame.find("bare.geometry"), std::string::npos) << frame;
    EXPECT_NE(frame.find("g.geometry g.updateMaterial"), std::string::npos) << frame;
    EXPECT_EQ(g.renderer->GetVertexCount(), 4);
    ASSERT_FALSE(recorder.entries.empty());
    EXPECT_NE(recorder.entries[0].text.find("NullReferenceException"), std::string::npos) << recorder.entries[0].text;
}

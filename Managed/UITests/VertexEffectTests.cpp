/*
 * Checks the vertices that shadow, outline and position-as-UV effects emit, and the rebuild
 * requests that changing a shadow raises. The first two tests run an effect directly through Apply
 * with a chosen vertex alpha. The last one puts the graphic on a canvas, logs its dirty callbacks
 * and reads them with Take after a change, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/GraphicTestFixture.h"

using namespace UITest;

namespace
{
class VertexEffectTest : public GraphicTest
{
protected:
    ScriptingObject* AddEffect(const MadeGraphic& graphic, const char* kind)
    {
        return CallOk("VertexEffectScenarios", "Add", {Wrap(graphic.gameObject), Str(kind)});
    }

    static std::string Apply(ScriptingObject* effect, int alpha)
    {
        return CallText("VertexEffectScenarios", "Apply", {effect, &alpha});
    }
};

// Each entry is a block of four: its first vertex's position and red/alpha. The shadows come
// first, the unchanged quad last.
TEST_F(VertexEffectTest, ShadowsAndOutlinesDrawTheirCopiesFirst)
{
    MadeGraphic g = MakeGraphic("g", nullptr);
    EXPECT_EQ(Apply(AddEffect(g, "Shadow"), 255), "8: 1,-1 0/127 0,0 255/255");
    // The graphic already carries the shadow, yet 20 is five blocks of four: four diagonal copies
    // and the quad. Apply therefore runs the given effect alone.
    EXPECT_EQ(Apply(AddEffect(g, "Outline"), 255), "20: 1,-1 0/127 1,1 0/127 -1,-1 0/127 -1,1 0/127 0,0 255/255");
    EXPECT_EQ(CallText("VertexEffectScenarios", "SecondUVs", {AddEffect(g, "PositionAsUV1")}), "3,-4");
}

TEST_F(VertexEffectTest, TheShadowTakesTheGraphicsAlphaWhenAsked)
{
    MadeGraphic g = MakeGraphic("g", nullptr);
    ScriptingObject* shadow = AddEffect(g, "Shadow");
    // Half-way row: 127 * 128 / 255 is 63.7, which truncates to 63.
    const struct
    {
        bool useGraphicAlpha;
        int vertexAlpha;
        const char* expected;
    } rows[] = {
        // The effect's alpha 0.5 is 127; scaled by the vertex's alpha over 255, truncated.
        {true, 255, "8: 1,-1 0/127 0,0 255/255"},
        {true, 128, "8: 1,-1 0/63 0,0 255/128"},
        {true, 0, "8: 1,-1 0/0 0,0 255/0"},
        {false, 0, "8: 1,-1 0/127 0,0 255/0"},
    };
    for (const auto& row : rows)
    {
        // Arguments travel as non-const void pointers, so the const row's flag needs a local copy.
        bool use = row.useGraphicAlpha;
        CallOk("VertexEffectScenarios", "SetUseGraphicAlpha", {shadow, &use});
        EXPECT_EQ(Apply(shadow, row.vertexAlpha), row.expected) << row.useGraphicAlpha << " " << row.vertexAlpha;
    }
}

TEST_F(VertexEffectTest, TheDistanceIsClampedAndEveryChangeDirtiesTheVertices)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic g = MakeGraphic("g", canvas->GetGameObject().GetTransform());
    ScriptingObject* shadow = AddEffect(g, "Shadow");
    // Runs a frame before logging starts, so work pending from the setup stays out of the log.
    Frame();
    CallOk("TextScenarios", "LogDirtyCallbacks", {g.graphic});

    bool off = false, on = true;
    CallOk("TextScenarios", "SetEnabled", {shadow, &off});
    EXPECT_EQ(Take(), "g.vertices");
    CallOk("TextScenarios", "SetEnabled", {shadow, &on});
    EXPECT_EQ(Take(), "g.vertices");

    float r = 1.0f, gr = 0.0f, b = 0.0f, a = 1.0f;
    CallOk("VertexEffectScenarios", "SetColor", {shadow, &r, &gr, &b, &a});
    EXPECT_EQ(Take(), "g.vertices");
    CallOk("VertexEffectScenarios", "SetUseGraphicAlpha", {shadow, &off});
    EXPECT_EQ(Take(), "g.vertices");

    float x = 1000.0f, y = -1000.0f;
    EXPECT_EQ(CallText("VertexEffectScenarios", "SetDistance", {shadow, &x, &y}), "600,-600");
    EXPECT_EQ(Take(), "g.vertices");
    // Clamped to what is stored already: no change.
    x = 700.0f;
    EXPECT_EQ(CallText("VertexEffectScenarios", "SetDistance", {shadow, &x, &y}), "600,-600");
    EXPECT_EQ(Take(), "-");
    // The five changes that dirtied the vertices end in one geometry rebuild.
    EXPECT_EQ(Frame(), "g.geometry");
}
} // namespace

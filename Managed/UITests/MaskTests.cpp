/*
 * Checks how masks change the material a graphic draws with: the stencil reference for its depth,
 * the sharing and release of the material copies, and which changes make a graphic recompute. The
 * fixture makes a canvas, Graphic() builds a tree of maskable graphics below it, and MaterialOf()
 * reads back the material in use, which also works without stepping a frame first. Releasing a
 * copy takes effect only in the next frame, so tests of object lifetime step one before they look.
 * The last test covers deferred destruction of a game object on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

using namespace UITest;

namespace
{
// Masks on graphics, with the maskable test graphics below them. Deferred destroys run in the
// next frame, as in the player.
class MaskTest : public GraphicTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the canvas, which becomes the parent of graphics made
        // with a null parent.
        GraphicTest::SetUp();
        m_Canvas = MakeCanvas("canvas");
    }

    // The copies released by the test go with the frame.
    void TearDown() override { StepFrames(1); }

    // A maskable graphic under parent, with a mask when asked.
    MadeGraphic Graphic(const char* name, Transform* parent, bool mask = false, bool show = true)
    {
        MadeGraphic made = MakeGraphic(name, parent != nullptr ? parent : m_Canvas->GetGameObject().GetTransform(), "TestMaskableGraphic");
        // The show flag matters only together with a mask.
        if (mask)
            CallOk("MaskScenarios", "AddMask", {Wrap(made.gameObject), &show});
        return made;
    }

    // The reader names the managed property to read. It comes back as an instance ID and is looked
    // up among the live objects, so the result is null for ID 0, for an object already gone and
    // for one that is not a material.
    static Material* MaterialOf(const MadeGraphic& g, const char* reader = "Material")
    {
        const int id = Unbox<int>(CallOk("MaskScenarios", reader, {g.graphic}));
        return id == 0 ? nullptr : dynamic_cast<Material*>(FindLiveObject(InstanceID(id)));
    }

    // The material is used unchecked and must not be null.
    static float Property(Material* material, const char* name) { return material->GetFloat(FastPropertyName(name)); }

    Canvas* m_Canvas = nullptr;
};
} // namespace

TEST_F(MaskTest, TheStencilReferenceCountsTheEnabledMasksAboveUpToEight)
{
    std::vector<MadeGraphic> masks;
    Transform* parent = nullptr;
    for (int i = 0; i < 9; ++i)
    {
        // The temporary name string lives until the end of this statement, which covers the call
        // that reads it.
        masks.push_back(Graphic(("mask" + std::to_string(i)).c_str(), parent, true));
        // Each mask becomes the parent of the next, so masks[i] has i masks above it and a graphic
        // below it has i + 1.
        parent = masks.back().rect;
    }
    const MadeGraphic underOne = Graphic("underOne", masks[0].rect);
    const MadeGraphic underTwo = Graphic("underTwo", masks[1].rect);
    const MadeGraphic underNine = Graphic("underNine", masks[8].rect);
    const struct
    {
        const MadeGraphic* graphic;
        // Each mask above adds one low bit, so n masks give 2^n - 1: 1 for one, 3 for two and 255
        // for eight. The ninth finds no bit left in an eight-bit stencil and the value stays at
        // 255.
        float reference;
    } cases[] = {{&underOne, 1.0f}, {&underTwo, 3.0f}, {&underNine, 255.0f}};
    for (const auto& c : cases)
    {
        Material* material = MaterialOf(*c.graphic);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(Property(material, "_Stencil"), c.reference);
        EXPECT_EQ(Property(material, "_StencilComp"), 3.0f) << "masked graphics pass where the stencil equals the reference";
        EXPECT_EQ(material->GetHideFlags(), 61);
    }
    EXPECT_EQ(std::string(MaterialOf(masks[0])->GetName()), "Default UI Material") << "a mask's own graphic is not below it";
}

TEST_F(MaskTest, GraphicsOfOneMaterialAndDepthShareOneCopyWhichDiesWithItsLastHolder)
{
    const MadeGraphic mask = Graphic("mask", nullptr, true);
    const MadeGraphic a = Graphic("a", mask.rect);
    const MadeGraphic b = Graphic("b", mask.rect);
    Frame();
    Material* shared = MaterialOf(a);
    ASSERT_NE(shared, nullptr);
    // The pointers are compared, not just the contents: one object serves both graphics.
    EXPECT_EQ(MaterialOf(b), shared);
    EXPECT_EQ(std::string(shared->GetName()), "Stencil Id:1, Default UI Material");
    // The ID is kept because the pointer must not be used once the copy has been destroyed, while
    // looking up an ID then just finds nothing.
    const InstanceID id = shared->GetInstanceID();

    a.behaviour->SetEnabled(false);
    Frame();
    EXPECT_NE(FindLiveObject(id), nullptr) << "b still holds it";
    EXPECT_EQ(MaterialOf(b), shared);
    b.behaviour->SetEnabled(false);
    // The last holder is gone, but the copy is destroyed only when the frame runs.
    Frame();
    EXPECT_EQ(FindLiveObject(id), nullptr);
}

TEST_F(MaskTest, AHiddenMaskGraphicDrawsACopyWithoutColourWritesAndStillMasks)
{
    const MadeGraphic mask = Graphic("mask", nullptr, true, false);
    Frame();
    EXPECT_TRUE(mask.renderer->GetIsMask());
    // The rendering material is read because a mask's own change shows there; the plain reader
    // gives the default material for a mask in the first test.
    Material* hidden = MaterialOf(mask, "MaterialForRendering");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(Property(hidden, "_ColorMask"), 0.0f);
    EXPECT_EQ(hidden->GetHideFlags(), 61);

    bool show = true;
    CallOk("MaskScenarios", "SetShowMaskGraphic", {Wrap(mask.gameObject), &show});
    Material* shown = MaterialOf(mask, "MaterialForRendering");
    ASSERT_NE(shown, nullptr);
    // The mask has one bit for each colour channel, so 15 writes all four and the 0 above writes
    // none.
    EXPECT_EQ(Property(shown, "_ColorMask"), 15.0f);
}

TEST_F(MaskTest, DisablingAMaskMakesTheGraphicsBelowRecomputeWithoutIt)
{
    const MadeGraphic outer = Graphic("outer", nullptr, true);
    const MadeGraphic inner = Graphic("inner", outer.rect, true);
    const MadeGraphic leaf = Graphic("leaf", inner.rect);
    EXPECT_EQ(Property(MaterialOf(leaf), "_Stencil"), 3.0f);

    bool enabled = false;
    CallOk("MaskScenarios", "SetMaskEnabled", {Wrap(inner.gameObject), &enabled});
    // The leaf still sits below the inner object, but only enabled masks count: two give 3, one
    // gives 1. No frame is stepped, so the change is already there at the next read.
    EXPECT_EQ(Property(MaterialOf(leaf), "_Stencil"), 1.0f);
    EXPECT_FALSE(inner.renderer->GetIsMask());
}

TEST_F(MaskTest, MaskableChangesNothingUntilTheMaskStateIsRecalculated)
{
    const MadeGraphic mask = Graphic("mask", nullptr, true);
    const MadeGraphic leaf = Graphic("leaf", mask.rect);
    EXPECT_EQ(std::string(MaterialOf(leaf)->GetName()), "Stencil Id:1, Default UI Material");

    bool maskable = false;
    CallOk("MaskScenarios", "SetMaskable", {leaf.graphic, &maskable});
    EXPECT_EQ(std::string(MaterialOf(leaf)->GetName()), "Stencil Id:1, Default UI Material");
    // Enabling the component anew recalculates its mask state, and only then does the changed flag
    // take effect.
    CallOk("MaskScenarios", "ReEnable", {leaf.graphic});
    EXPECT_EQ(std::string(MaterialOf(leaf)->GetName()), "Default UI Material");
}

TEST_F(MaskTest, ABaseMaterialWithoutAStencilReferenceWarnsAndDrawsUnmasked)
{
    const MadeGraphic mask = Graphic("mask", nullptr, true);
    const MadeGraphic leaf = Graphic("leaf", mask.rect);
    Shader* shader = GetScriptMapper()->FindShader("Sprites/Default");
    ASSERT_NE(shader, nullptr);
    Material* plain = Material::CreateMaterialFromShader(shader, 0);
    plain->SetName("plain");
    CallOk("MaskScenarios", "SetMaterial", {leaf.graphic, Wrap(plain)});
    {
        // The recorder lives only in this block, so it collects just what the two reads log.
        LogRecorder recorder;
        EXPECT_EQ(MaterialOf(leaf), plain);
        EXPECT_EQ(MaterialOf(leaf), plain);
        // Must stop the test on failure, since the lines below index the first entry.
        ASSERT_EQ(recorder.entries.size(), 2u) << "a warning each read";
        EXPECT_EQ(recorder.entries[0].mode & 0x200, 0x200);
        EXPECT_NE(recorder.entries[0].text.find("plain"), std::string::npos) << recorder.entries[0].text;
        EXPECT_EQ(recorder.entries[0].instanceID, plain->GetInstanceID());
    }
    // The graphic lets go of the material before it is destroyed, so it is not left pointing at a
    // dead object.
    CallOk("MaskScenarios", "SetMaterial", {leaf.graphic, nullptr});
    DestroyObjectImmediately(plain, false);
}

TEST_F(MaskTest, MiscDestroyDetachesAGameObjectAtOnceWhilePlayingAndDestroysItAtTheFrameEnd)
{
    GameObject* parent = m_Scene.Make("parent");
    GameObject* child = m_Scene.Make("child");
    child->GetTransform()->SetParent(parent->GetTransform(), kLocalPositionStays);
    const InstanceID id = child->GetInstanceID();
    CallOk("MaskScenarios", "Destroy", {Wrap(child)});
    // Read before any frame is stepped: the child has already left its parent although the object
    // itself is still alive.
    EXPECT_EQ(CallText("MaskScenarios", "ParentName", {Wrap(child)}), "none");
    EXPECT_NE(FindLiveObject(id), nullptr);
    Frame();
    EXPECT_EQ(FindLiveObject(id), nullptr);
}

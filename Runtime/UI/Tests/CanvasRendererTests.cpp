/*
 * Checks how a canvas renderer notes its changes as dirty bits and how the canvas's update copies
 * them into the element records it draws from. The tests place elements under a canvas, change a
 * renderer, call UpdateCanvas and read the record back through the renderer's handle. Masks add a
 * second record and two derived materials, which live as long as the renderer is a mask. The later
 * tests cover renderers that are inactive or whose canvas is destroyed, where a change has to wait
 * or find another canvas.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
class CanvasRendererTest : public CanvasObjectsTest
{
protected:
    // A mask element over the material, with its two derived materials (null when none).
    struct MaskMaterials
    {
        CanvasRenderer* renderer;
        Material* mask;
        Material* unmask;
    };
    // Turning the mask on makes both copies at once, with no canvas update needed, so their IDs
    // can be resolved here. The pointers are good until the mask is turned off, which destroys the
    // copies.
    MaskMaterials MakeMask(Canvas& canvas, Material& material)
    {
        CanvasRenderer& renderer = MakeElement("mask", canvas.GetGameObject(), 0, 0, 10, 1, &material);
        renderer.SetIsMask(true);
        return {&renderer, ResolveCanvasMaterial(renderer.GetMaskMaterialID()),
                ResolveCanvasMaterial(renderer.GetUnmaskMaterialID())};
    }

    // Brings the canvas up to date and returns the renderer's primary record.
    static const CanvasElementRecord& Synced(Canvas& canvas, const CanvasRenderer& renderer)
    {
        // The handle is read after the update, because the rebuild in it is what places the
        // record. The result refers to the canvas's own list, so read it before the next change to
        // the canvas.
        canvas.UpdateCanvas();
        return canvas.GetElementList().records[size_t(renderer.GetPrimaryHandle().recordIndex)];
    }
};

// Shader property declarations for a source material that supports stencilling. Their defaults
// differ from what the copies are expected to hold, except for the mask copy's _ColorMask, which
// stays at 15.
const char* const kStencilProperties = "_Stencil (\"S\", Float) = 0 _StencilOp (\"O\", Float) = 0 "
                                       "_StencilReadMask (\"R\", Float) = 255 _StencilWriteMask (\"W\", Float) = 255 "
                                       "_ColorMask (\"C\", Float) = 15";
} // namespace

TEST_F(CanvasRendererTest, StoresOnlyTheComponentFields)
{
    GameObject& gameObject = MakeGameObject("element");
    CanvasRenderer& renderer = Add<CanvasRenderer>(gameObject, CanvasRenderer::kClassID);
    EXPECT_STREQ("CanvasRenderer", Object::ClassIDToString(CanvasRenderer::kClassID));
    // The link to the game object is the one stored field; the colour, depth and dirty bits read
    // below exist at run time only.
    EXPECT_EQ(SerializedFields(renderer, false), std::vector<std::string>{"m_GameObject:PPtr<GameObject>"});

    EXPECT_EQ(renderer.GetColor(), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(renderer.GetAbsoluteDepth(), -1) << "no depth before the first rebuild";
    EXPECT_EQ(renderer.GetDirtyFlags(), 0);
}

// Each setter marks exactly what it changed; a repeated colour still marks, an unchanged material
// and texture do nothing.
TEST_F(CanvasRendererTest, SettersMarkWhatTheyChange)
{
    Canvas& canvas = MakeCanvas("canvas");
    Material& material = MakeMaterial();
    CanvasRenderer& renderer = MakeElement("element", canvas.GetGameObject(), 0, 0, 10, 1, &material);
    canvas.UpdateCanvas();
    // The rows compare whole flag values, so they have to start from zero: a bit left over from
    // building the element would fail the first one.
    ASSERT_EQ(renderer.GetDirtyFlags(), 0);

    struct Row
    {
        const char* step;
        std::function<void()> action;
        uint16_t expected;
    };
    // Twice as wide as the element's first quad of 10, so the bounds really change along with the
    // vertices.
    const std::vector<UIVertex> quad = Quad(0, 0, 20, 1);
    // The rows run in order on one renderer and build on each other: the unchanged material has to
    // be set again before the row that removes it. An extra bit fails a row just as a missing one
    // does.
    const Row rows[] = {
        {"same colour", [&] { renderer.SetColor(renderer.GetColor()); }, CanvasRenderer::kDirtyColor},
        {"same material and texture", [&] { renderer.SetMaterial(&material, nullptr); }, 0},
        {"no material", [&] { renderer.SetMaterial(nullptr, nullptr); }, CanvasRenderer::kDirtyMaterial},
        {"vertices", [&] { renderer.SetVertices(quad.data(), 4); },
         CanvasRenderer::kDirtyVertices | CanvasRenderer::kDirtyBounds | CanvasRenderer::kDirtyRect},
        {"clear", [&] { renderer.Clear(); }, 0x26d},
        {"moved", [&] { renderer.GetGameObject().GetTransform()->SetLocalPosition(Vector3f(1, 0, 0)); }, 0x193},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.step);
        row.action();
        EXPECT_EQ(renderer.GetDirtyFlags(), row.expected);
        // Syncing between rows clears the bits, so the next row sees nothing but its own.
        canvas.UpdateCanvas();
        EXPECT_EQ(renderer.GetDirtyFlags(), 0) << "a registered renderer is synced at the update";
    }
}

TEST_F(CanvasRendererTest, ASyncWritesTheRecordInDependencyOrder)
{
    Canvas& canvas = MakeCanvas("canvas");
    Material& material = MakeMaterial();
    CanvasRenderer& renderer = MakeElement("element", canvas.GetGameObject(), 2, 3, 10, 1, &material);
    // The quad's corner (2, 3) plus this offset gives the expected rect origin (102, 53). A rect
    // worked out before the new matrix was copied would miss the offset.
    renderer.GetGameObject().GetTransform()->SetLocalPosition(Vector3f(100, 50, 0));
    renderer.SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    const CanvasElementRecord& record = Synced(canvas, renderer);
    EXPECT_EQ(record.material, material.GetInstanceID());
    EXPECT_EQ(record.vertexCount, 4);
    EXPECT_EQ(record.color, ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    // A primary record sorts by its own index, while an unmask record carries the index of its
    // primary.
    EXPECT_EQ(record.orderIndex, renderer.GetPrimaryHandle().recordIndex);
    // The rect is the bounds under the matrix of the same sync.
    EXPECT_FLOAT_EQ(record.canvasRect.x, 102.0f);
    EXPECT_FLOAT_EQ(record.canvasRect.y, 53.0f);
    EXPECT_FLOAT_EQ(record.canvasRect.width, 10.0f);
    // The first element of the canvas gets depth 0, in place of the -1 it reports before a
    // rebuild.
    EXPECT_EQ(renderer.GetAbsoluteDepth(), 0);
}

TEST_F(CanvasRendererTest, StencilMaterialsDeriveFromTheSourceReference)
{
    Material& material = MakeMaterial("Always", kStencilProperties);
    Canvas& canvas = MakeCanvas("canvas");
    const auto [rendererPointer, mask, unmask] = MakeMask(canvas, material);
    CanvasRenderer& renderer = *rendererPointer;
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(unmask, nullptr);
    struct Row
    {
        Material* copy;
        const char* property;
        float expected;
    };
    // Both copies hold reference 1 and write mask 1, though the source's reference is 0. They
    // differ in the operation, the read mask and the colour mask, where the mask copy keeps the
    // source's 15 and the unmask copy has 0.
    const Row rows[] = {{mask, "_Stencil", 1}, {mask, "_StencilReadMask", 0}, {mask, "_StencilWriteMask", 1}, {mask, "_StencilOp", 2}, {mask, "_ColorMask", 15}, {unmask, "_Stencil", 1}, {unmask, "_StencilReadMask", 1}, {unmask, "_StencilWriteMask", 1}, {unmask, "_StencilOp", 1}, {unmask, "_ColorMask", 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.copy == mask ? "mask " : "unmask ") + row.property);
        EXPECT_EQ(row.copy->GetFloat(FastPropertyName(row.property)), row.expected);
    }
    EXPECT_EQ(material.GetFloat(FastPropertyName("_Stencil")), 0.0f) << "the source is left alone";

    // The records draw with the copies.
    canvas.UpdateCanvas();
    // One mask element takes two records, the mask first and the unmask after it, and neither uses
    // the source material's ID.
    EXPECT_EQ(canvas.GetElementList().records[0].material, renderer.GetMaskMaterialID());
    EXPECT_EQ(canvas.GetElementList().records[1].material, renderer.GetUnmaskMaterialID());

    // The ID is saved first because the getter returns 0 once the mask is off. The lookup goes
    // through the ID, as the pointer in mask no longer leads to a live object by then.
    const InstanceID maskID = renderer.GetMaskMaterialID();
    renderer.SetIsMask(false);
    EXPECT_EQ(Object::IDToPointer(maskID, 0), nullptr) << "turning the mask off destroys the copies";
    EXPECT_EQ(renderer.GetMaskMaterialID(), 0);
}

TEST_F(CanvasRendererTest, ASourceWithoutStencilPropertiesGainsOnlyTheUnmaskSwitches)
{
    const auto [renderer, mask, unmask] = MakeMask(MakeCanvas("canvas"), MakeMaterial());
    ASSERT_NE(mask, nullptr);
    // The source declares neither property. The mask copy is still made but does not gain them,
    // while the unmask copy is given its operation and colour mask all the same.
    EXPECT_FALSE(mask->HasProperty(FastPropertyName("_StencilOp")));
    EXPECT_FALSE(mask->HasProperty(FastPropertyName("_Stencil")));
    EXPECT_EQ(unmask->GetFloat(FastPropertyName("_StencilOp")), 1.0f);
    EXPECT_EQ(unmask->GetFloat(FastPropertyName("_ColorMask")), 0.0f);
}

TEST_F(CanvasRendererTest, AnUnresolvedMaterialGivesAMaskNothingToDrawWith)
{
    Canvas& canvas = MakeCanvas("canvas");
    CanvasRenderer& renderer = MakeElement("mask", canvas.GetGameObject(), 0, 0, 10, 1, nullptr);
    renderer.SetIsMask(true);
    // With no source material there is nothing to copy, so both IDs stay 0. The element still gets
    // a record, which then carries material 0.
    EXPECT_EQ(renderer.GetMaskMaterialID(), 0);
    EXPECT_EQ(renderer.GetUnmaskMaterialID(), 0);
    canvas.UpdateCanvas();
    EXPECT_EQ(canvas.GetElementList().records[0].material, 0);
}

TEST_F(CanvasRendererTest, MaskTogglingAddsAndRemovesTheUnmaskRecordAtTheNextRebuild)
{
    Canvas& canvas = MakeCanvas("canvas");
    Material& material = MakeMaterial();
    CanvasRenderer& renderer = MakeElement("mask", canvas.GetGameObject(), 0, 0, 10, 1, &material);
    canvas.UpdateCanvas();
    // Each string is a record's kind and the number given to MakeElement: p for a plain element, m
    // for a mask and u for its unmask record.
    EXPECT_EQ(DescribeRecords(canvas), (std::vector<std::string>{"p:1"}));
    renderer.SetIsMask(true);
    canvas.UpdateCanvas();
    EXPECT_EQ(DescribeRecords(canvas), (std::vector<std::string>{"m:1", "u:1"}));
    // The unmask record sits at index 1 but carries 0, the index of its primary.
    EXPECT_EQ(canvas.GetElementList().records[1].orderIndex, 0) << "the unmask record sorts with its primary";
    renderer.SetIsMask(false);
    canvas.UpdateCanvas();
    EXPECT_EQ(DescribeRecords(canvas), (std::vector<std::string>{"p:1"}));
    // The handle has to be released with the record, or it would still name an index that the
    // shorter list no longer has.
    EXPECT_FALSE(renderer.GetUnmaskHandle().IsPlaced());
}

// An inactive renderer keeps its bits and leaves the dirty set; it is copied after it registers
// again. Clear is copied even while inactive.
TEST_F(CanvasRendererTest, AnInactiveRendererKeepsItsBitsUntilItRegistersAgain)
{
    Canvas& canvas = MakeCanvas("canvas");
    Material& material = MakeMaterial();
    CanvasRenderer& renderer = MakeElement("element", canvas.GetGameObject(), 0, 0, 10, 1, &material);
    canvas.UpdateCanvas();
    renderer.GetGameObject().SetActive(false);
    renderer.SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    // The record outlives the deactivation and still shows the white of the last sync; the red
    // waits in the renderer behind its dirty bit.
    EXPECT_EQ(Synced(canvas, renderer).color, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(renderer.GetDirtyFlags(), CanvasRenderer::kDirtyColor);

    renderer.GetGameObject().SetActive(true);
    EXPECT_EQ(Synced(canvas, renderer).color, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f))
        << "activation alone does not register the renderer";
    // A setter that finds nothing changed returns without registering, so the pending red still
    // does not reach the record.
    renderer.SetMaterial(&material, nullptr);
    EXPECT_EQ(Synced(canvas, renderer).color, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)) << "an unchanged material registers nothing";
    // A real change registers the renderer again. The record goes from white straight to green,
    // since the sync copies the current colour and not each one set in between.
    renderer.SetColor(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Synced(canvas, renderer).color, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));

    renderer.GetGameObject().SetActive(false);
    // Clear gets through without the renderer being active: the vertices, material and colour are
    // all reset in the record, and no bit stays pending.
    renderer.Clear();
    const CanvasElementRecord& cleared = Synced(canvas, renderer);
    EXPECT_EQ(cleared.vertexCount, 0);
    EXPECT_EQ(cleared.material, 0);
    EXPECT_EQ(cleared.color, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(renderer.GetDirtyFlags(), 0);
}

// An inactive renderer's new vertices wait for it to register again, but its record never holds
// the array they replaced: the next batch rebuild reads the record.
TEST_F(CanvasRendererTest, AnInactiveRenderersRecordFollowsItsReallocatedVertices)
{
    Canvas& canvas = MakeCanvas("canvas");
    Material& material = MakeMaterial();
    CanvasRenderer& renderer = MakeElement("element", canvas.GetGameObject(), 0, 0, 10, 1, &material);
    CanvasRenderer& other = MakeElement("other", canvas.GetGameObject(), 20, 0, 10, 2, &material);
    canvas.UpdateCanvas();
    renderer.GetGameObject().SetActive(false);

    // Eight vertices in place of four, so the renderer's array has to grow and a record still
    // pointing at the old one would be left with replaced memory.
    std::vector<UIVertex> two = Quad(0, 0, 10, 3);
    const std::vector<UIVertex> second = Quad(10, 0, 10, 3);
    two.insert(two.end(), second.begin(), second.end());
    renderer.SetVertices(two.data(), int(two.size()));
    // The active neighbour's change gives the update work to do while the inactive renderer itself
    // is not registered.
    other.SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    const CanvasElementRecord& grown = Synced(canvas, renderer);
    ASSERT_EQ(grown.vertexCount, 8);
    // Index 7 is the last corner of the second quad, which the earlier array of four did not have.
    EXPECT_EQ(grown.vertices[7].position, two[7].position);

    // A null array with a count of 0 is a valid way to empty the renderer; the record must drop
    // its pointer as well as its count.
    renderer.SetVertices(nullptr, 0);
    other.SetColor(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    const CanvasElementRecord& emptied = Synced(canvas, renderer);
    EXPECT_EQ(emptied.vertexCount, 0);
    EXPECT_EQ(emptied.vertices, nullptr);
}

// A renderer never reaches a destroyed canvas: its reference reads as null, so moving it neither
// reads nor registers with the dead canvas, and it finds the next canvas it is moved under.
TEST_F(CanvasRendererTest, ARendererOfADestroyedCanvasForgetsIt)
{
    Canvas& doomed = MakeCanvas("doomed");
    Canvas& other = MakeCanvas("other");
    GameObject& loose = MakeGameObject("loose");
    Material& material = MakeMaterial();
    CanvasRenderer& renderer = MakeElement("element", doomed.GetGameObject(), 0, 0, 10, 1, &material);
    doomed.UpdateCanvas();
    ASSERT_EQ(renderer.GetCanvas(), &doomed);

    // Destroys the canvas component alone: its game object and the element below it stay, so the
    // renderer can be used further.
    DestroyObjectImmediately(&doomed, false);
    EXPECT_EQ(renderer.GetCanvas(), nullptr);
    EXPECT_FALSE(renderer.GetPrimaryHandle().IsPlaced()) << "the canvas released its records";

    renderer.GetGameObject().GetTransform()->SetParent(loose.GetTransform());
    // Set while the renderer has no canvas. The colour is kept in the renderer and shows up in the
    // record of the canvas it joins next.
    renderer.SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(renderer.GetCanvas(), nullptr);

    // The move alone makes the renderer find its new canvas; no setter has to be called on it.
    renderer.GetGameObject().GetTransform()->SetParent(other.GetGameObject().GetTransform());
    EXPECT_EQ(renderer.GetCanvas(), &other);
    other.UpdateCanvas();
    EXPECT_EQ(DescribeRecords(other), (std::vector<std::string>{"p:1"}));
    EXPECT_EQ(other.GetElementList().records[0].color, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
}

/*
 * Checks the record list that a canvas builds from its hierarchy, in which elements, masks and
 * nested canvases become entries in drawing order. Tests build a tree with Element, call
 * UpdateCanvas and compare DescribeRecords with strings of a kind and a tag, such as p:2 for the
 * plain element with tag 2. The update has to come between a change and the comparison, since the
 * list is brought up to date there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
using Records = std::vector<std::string>;

class CanvasElementListTest : public CanvasObjectsTest
{
protected:
    void SetUp() override
    {
        CanvasObjectsTest::SetUp();
        material = &MakeMaterial();
    }
    CanvasRenderer& Element(const char* name, GameObject& parent, uint8_t tag)
    {
        // The tag also fixes the place: 20 units per tag at size 10, so tag 1 is at 20 and tag 2
        // at 40, and elements with different tags do not overlap.
        return MakeElement(name, parent, float(tag) * 20.0f, 0.0f, 10.0f, tag, material);
    }

    Material* material = nullptr;
};
} // namespace

// The list follows the hierarchy; a mask's unmask record follows its last descendant, so a
// sibling after the mask comes after the unmask record.
TEST_F(CanvasElementListTest, UnmaskRecordsFollowTheMasksLastDescendant)
{
    struct Row
    {
        const char* hierarchy;
        Records expected;
    };
    // In the second row X is the last descendant of both masks, so both close after p:3, the inner
    // one first: u:2, then u:1, and Y follows. The string is just a label for the trace; the tree
    // is built by hand below.
    const Row rows[] = {{"Mask(A, B), C", {"m:1", "p:2", "p:3", "u:1", "p:4"}},
                        {"Outer(Inner(X)), Y", {"m:1", "m:2", "p:3", "u:2", "u:1", "p:4"}}};

    {
        SCOPED_TRACE(rows[0].hierarchy);
        Canvas& canvas = MakeCanvas("canvas");
        CanvasRenderer& mask = Element("mask", canvas.GetGameObject(), 1);
        mask.SetIsMask(true);
        Element("a", mask.GetGameObject(), 2);
        Element("b", mask.GetGameObject(), 3);
        Element("c", canvas.GetGameObject(), 4);
        canvas.UpdateCanvas();
        EXPECT_EQ(DescribeRecords(canvas), rows[0].expected);
    }
    {
        SCOPED_TRACE(rows[1].hierarchy);
        Canvas& canvas = MakeCanvas("canvas2");
        CanvasRenderer& outer = Element("outer", canvas.GetGameObject(), 1);
        CanvasRenderer& inner = Element("inner", outer.GetGameObject(), 2);
        outer.SetIsMask(true);
        inner.SetIsMask(true);
        Element("x", inner.GetGameObject(), 3);
        Element("y", canvas.GetGameObject(), 4);
        canvas.UpdateCanvas();
        EXPECT_EQ(DescribeRecords(canvas), rows[1].expected);
    }
}

// Renderers of a nested canvas make no records in the outer canvas: the nested canvas is one
// placeholder at the position of its first renderer. Depths run across the nested canvas.
TEST_F(CanvasElementListTest, ANestedCanvasIsOnePlaceholderAndDepthsRunAcrossIt)
{
    Canvas& outer = MakeCanvas("outer");
    CanvasRenderer& first = Element("first", outer.GetGameObject(), 1);
    Canvas& nested = MakeCanvas("nested", &outer.GetGameObject());
    CanvasRenderer& inner1 = Element("inner1", nested.GetGameObject(), 2);
    CanvasRenderer& inner2 = Element("inner2", nested.GetGameObject(), 3);
    CanvasRenderer& last = Element("last", outer.GetGameObject(), 4);
    ASSERT_EQ(nested.GetParentCanvas(), &outer);
    ASSERT_EQ(outer.GetNestedCanvases(), std::vector<Canvas*>{&nested});

    outer.UpdateCanvas();
    nested.UpdateCanvas();
    EXPECT_EQ(DescribeRecords(outer), (Records{"p:1", "n", "p:4"}));
    EXPECT_EQ(DescribeRecords(nested), (Records{"p:2", "p:3"}));
    EXPECT_EQ(nested.GetNestedOrder(), 0.0f);
    // The last element is the third record of the outer list yet has depth 3, not 2, because the
    // two nested elements behind the placeholder use depths 1 and 2.
    EXPECT_EQ(first.GetAbsoluteDepth(), 0);
    EXPECT_EQ(inner1.GetAbsoluteDepth(), 1);
    EXPECT_EQ(inner2.GetAbsoluteDepth(), 2);
    EXPECT_EQ(last.GetAbsoluteDepth(), 3);
    EXPECT_EQ(inner1.GetCanvas(), &nested);
}

TEST_F(CanvasElementListTest, ACanvasAtAlphaZeroKeepsItsListButHasNoBatches)
{
    Canvas& canvas = MakeCanvas("canvas");
    Element("a", canvas.GetGameObject(), 1);
    Element("b", canvas.GetGameObject(), 2);
    EXPECT_TRUE(canvas.UpdateCanvas());
    // The group sits on the canvas's own object and counts towards the canvas alpha. At 0 the
    // update returns false, but the records from the update before stay.
    CanvasGroup& group = Add<CanvasGroup>(canvas.GetGameObject(), CanvasGroup::kClassID);
    group.SetAlpha(0.0f);
    EXPECT_EQ(canvas.GetCanvasAlpha(), 0.0f);
    EXPECT_FALSE(canvas.UpdateCanvas());
    EXPECT_EQ(DescribeRecords(canvas), (Records{"p:1", "p:2"}));
    group.SetAlpha(0.5f);
    EXPECT_TRUE(canvas.UpdateCanvas()) << "the group change marks the elements, which rebuild the batches";
}

TEST_F(CanvasElementListTest, SiblingOrderChangesRebuildTheList)
{
    Canvas& canvas = MakeCanvas("canvas");
    Element("a", canvas.GetGameObject(), 1);
    CanvasRenderer& b = Element("b", canvas.GetGameObject(), 2);
    canvas.UpdateCanvas();
    EXPECT_EQ(DescribeRecords(canvas), (Records{"p:1", "p:2"}));
    // Moving b to index 0 puts it before a, so its depth falls from 1 to 0 once the next update
    // has run.
    b.GetGameObject().GetTransform()->SetSiblingIndex(0, true);
    canvas.UpdateCanvas();
    EXPECT_EQ(DescribeRecords(canvas), (Records{"p:2", "p:1"}));
    EXPECT_EQ(b.GetAbsoluteDepth(), 0);
}

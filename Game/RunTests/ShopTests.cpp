#include <gtest/gtest.h>

#include <string>

#include "Game/RunTests/PanelTestSupport.h"

using namespace PanelTest;

namespace
{
class ShopPanelTest : public PanelPartsTest
{
protected:
    void TearDown() override
    {
        CallOk("ShopCalls", "Destroy");
        PanelPartsTest::TearDown();
    }

    // The listener's log lines.
    UITest::LogRecorder m_Log;

    static bool LoadingShown() { return Unbox<bool>(CallOk("ShopCalls", "LoadingShown")); }
};

const char* const kStoreWaiting = "Button1 - off, Button2 - off, Button3 - off, Button4 - '-' off, Button5 off, status 'Waiting for the store...'";
} // namespace

// The panel with a product list, an empty one and none at all: prices by identifier (unknown
// identifiers and products the panel does not sell leave nothing), which buttons can be pressed,
// and the waiting text.
TEST_F(ShopPanelTest, PricesAndButtonsFollowTheProductList)
{
    struct Case
    {
        const char* products; // null: the listener never had a product text
        const char* panel;
    };
    const Case cases[] = {
        {"RADAnimal,$1.99,Animal_002,$0.99,Animal_009,$0.49,Animal_001,$0.29,",
         "Button1 $0.29 on, Button2 $0.99 on, Button3 - on, Button4 $1.99 'remove ads' on, Button5 on, no status"},
        {"Unknown,$5.00,", "Button1 - on, Button2 - on, Button3 - on, Button4 - 'remove ads' on, Button5 on, no status"},
        {"", kStoreWaiting},
        // No product text yet counts as an empty list rather than a null-reference error.
        {nullptr, kStoreWaiting},
    };
    for (const Case& c : cases)
    {
        CallOk("ShopCalls", "BuildShop", {c.products != nullptr ? Str(c.products) : nullptr});
        CallOk("ShopCalls", "OpenPanel");
        EXPECT_EQ(c.panel, CallText("ShopCalls", "Panel")) << (c.products != nullptr ? c.products : "(no product text)");
        CallOk("ShopCalls", "Destroy");
        CallOk("PanelParts", "DestroyAll");
    }
}

// With a list, button 5, element 6 and the product buttons pop in, in that order: from nothing to
// 1.3 over 0.3 s, then back to 1 over 0.2 s. Without one nothing moves.
TEST_F(ShopPanelTest, ThePanelsElementsPopInInOrder)
{
    CallOk("ShopCalls", "BuildShop", {Str("Animal_001,$0.99,")});
    CallOk("ShopCalls", "OpenPanel");
    EXPECT_EQ("Button5 Button5 Element6 Element6 Button1 Button1 Button2 Button2 Button3 Button3 Button4 Button4",
              CallText("ShopCalls", "PopIns"));
    EXPECT_EQ("0,0,0", CallText("ShopCalls", "Scale", {Str("Element6")}));
    StepFrames(1, 0.3);
    EXPECT_EQ("1.3,1.3,1", CallText("ShopCalls", "Scale", {Str("Button3")}));
    StepFrames(1, 0.2);
    EXPECT_EQ("1,1,1", CallText("ShopCalls", "Scale", {Str("Button3")}));
    EXPECT_EQ("1,1,1", CallText("ShopCalls", "Scale", {Str("Element6")}));
    EXPECT_EQ("", CallText("ShopCalls", "PopIns"));

    CallOk("PanelParts", "DestroyAll");
    CallOk("ShopCalls", "BuildShop", {Str("")});
    CallOk("ShopCalls", "OpenPanel");
    EXPECT_EQ("", CallText("ShopCalls", "PopIns"));
    EXPECT_EQ("1,1,1", CallText("ShopCalls", "Scale", {Str("Button1")}));
}

// Buy and restore show the loading indicator and go to the bridge; the panel's buy grants nothing
// by itself, even in test mode. Close hides the panel.
TEST_F(ShopPanelTest, BuyRestoreAndClose)
{
    CallOk("ShopCalls", "BuildShop", {Str("Animal_001,$0.99,")});
    CallOk("ShopCalls", "OpenPanel");
    ASSERT_FALSE(LoadingShown());
    CallOk("ShopCalls", "Buy", {Str("Animal_001")});
    EXPECT_TRUE(LoadingShown());
    int animal = 1;
    EXPECT_EQ(1, Unbox<int>(CallOk("ShopCalls", "Locked", {&animal})));

    CallOk("PanelParts", "DestroyAll");
    CallOk("ShopCalls", "BuildShop", {Str("Animal_001,$0.99,")});
    CallOk("ShopCalls", "OpenPanel");
    CallOk("ShopCalls", "Restore");
    EXPECT_TRUE(LoadingShown());
    CallOk("ShopCalls", "Close");
    EXPECT_FALSE(Unbox<bool>(CallOk("ShopCalls", "PanelShown")));
}

namespace
{
class PageViewTest : public PanelPartsTest
{
protected:
    void TearDown() override
    {
        CallOk("ShopCalls", "Destroy");
        PanelPartsTest::TearDown();
    }
};

// Swipe directions of the gesture kit.
enum : int
{
    kSwipeRight = 1,
    kSwipeLeft = 2,
    kSwipeUp = 4,
    kSwipeDown = 8,
    kSwipeUpperLeft = 16,
    kSwipeUpperRight = 32,
    kSwipeLowerRight = 64,
    kSwipeLowerLeft = 128,
};
} // namespace

// From a page, a drag (strip movement in local units, released without a swipe) or a swipe: the page
// and label it leads to, and the running move to that page's rest position (up and down swipes
// start none).
TEST_F(PageViewTest, DragsAndSwipesLeadToAPage)
{
    struct Case
    {
        const char* what;
        int page;
        float drag;
        int swipe;
        const char* state;
    };
    const Case cases[] = {
        {"a drag ending at rest", 3, 0.0f, 0, "2 '2/25' x=-300 tween MoveTo x=-150 time=0.5 delay=0 ease=4 loop=0 local"},
        {"a drag ending at rest on page 1", 1, 0.0f, 0, "1 '1/25' x=0 tween MoveTo x=0 time=0.5 delay=0 ease=4 loop=0 local"},
        {"less than a page to the left", 3, -100.0f, 0, "3 '3/25' x=-400 tween MoveTo x=-300 time=0.5 delay=0 ease=4 loop=0 local"},
        {"more than a page to the left", 3, -200.0f, 0, "4 '4/25' x=-500 tween MoveTo x=-450 time=0.5 delay=0 ease=4 loop=0 local"},
        {"to the right beyond the first page", 1, 200.0f, 0, "1 '1/25' x=200 tween MoveTo x=0 time=0.5 delay=0 ease=4 loop=0 local"},
        {"less than a page beyond the last page", 25, -100.0f, 0,
         "25 '25/25' x=-3700 tween MoveTo x=-3600 time=0.5 delay=0 ease=4 loop=0 local"},
        // The last page, not the one before it.
        {"more than a page beyond the last page", 25, -160.0f, 0,
         "25 '25/25' x=-3760 tween MoveTo x=-3600 time=0.5 delay=0 ease=4 loop=0 local"},
        {"a swipe during the drag sets the page alone", 3, -200.0f, kSwipeLeft,
         "4 '4/25' x=-500 tween MoveTo x=-450 time=0.5 delay=0 ease=4 loop=0 local"},
        {"left swipe", 3, 0.0f, kSwipeLeft, "4 '4/25' x=-300 tween MoveTo x=-450 time=0.5 delay=0 ease=4 loop=0 local"},
        {"upper-left swipe", 3, 0.0f, kSwipeUpperLeft, "4 '4/25' x=-300 tween MoveTo x=-450 time=0.5 delay=0 ease=4 loop=0 local"},
        {"lower-left swipe", 3, 0.0f, kSwipeLowerLeft, "4 '4/25' x=-300 tween MoveTo x=-450 time=0.5 delay=0 ease=4 loop=0 local"},
        {"right swipe", 3, 0.0f, kSwipeRight, "2 '2/25' x=-300 tween MoveTo x=-150 time=0.5 delay=0 ease=4 loop=0 local"},
        {"upper-right swipe", 3, 0.0f, kSwipeUpperRight, "2 '2/25' x=-300 tween MoveTo x=-150 time=0.5 delay=0 ease=4 loop=0 local"},
        {"lower-right swipe", 3, 0.0f, kSwipeLowerRight, "2 '2/25' x=-300 tween MoveTo x=-150 time=0.5 delay=0 ease=4 loop=0 local"},
        {"left swipe on the last page re-tweens to it", 25, 0.0f, kSwipeLeft,
         "25 '25/25' x=-3600 tween MoveTo x=-3600 time=0.5 delay=0 ease=4 loop=0 local"},
        {"right swipe on the first page", 1, 0.0f, kSwipeRight, "1 '1/25' x=0 tween MoveTo x=0 time=0.5 delay=0 ease=4 loop=0 local"},
        {"up swipe", 3, 0.0f, kSwipeUp, "3 '3/25' x=-300"},
        {"down swipe", 3, 0.0f, kSwipeDown, "3 '3/25' x=-300"},
    };
    for (const Case& c : cases)
    {
        int page = c.page;
        CallOk("ShopCalls", "BuildStrip", {&page});
        // The jump's own tween is done.
        StepFrames(3, 0.25);
        float drag = c.drag;
        int swipe = c.swipe;
        if (c.swipe == 0 || c.drag != 0.0f)
            CallOk("ShopCalls", "DragStrip", {&drag, &swipe});
        else
            CallOk("ShopCalls", "SwipeStrip", {&swipe});
        EXPECT_EQ(c.state, CallText("ShopCalls", "StripState")) << c.what;
        CallOk("PanelParts", "DestroyAll");
    }
}

// The strip's move keeps its other coordinates and ends at the page's rest position.
TEST_F(PageViewTest, TheStripMovesToThePageKeepingItsHeightAndDepth)
{
    int page = 1;
    CallOk("ShopCalls", "BuildStrip", {&page});
    int left = kSwipeLeft;
    CallOk("ShopCalls", "SwipeStrip", {&left});
    CallOk("ShopCalls", "SwipeStrip", {&left});
    StepFrames(1, 0.25);
    const std::string halfWay = CallText("ShopCalls", "StripPosition");
    EXPECT_NE("0,7,3", halfWay);
    EXPECT_NE("-300,7,3", halfWay);
    StepFrames(1, 0.25);
    EXPECT_EQ("-300,7,3", CallText("ShopCalls", "StripPosition"));
}

#include <gtest/gtest.h>

#include <string>

#include "Game/RunTests/PanelTestSupport.h"

using namespace PanelTest;

namespace
{
class PanelMotionTest : public PanelPartsTest
{
};
} // namespace

// Every motion's operations: per element (children by name, or the panel itself), its position just
// after the call (a start position set at once shows there; the elements start at 7,8,9), the
// tween's duration, delay and ease (6, the kit's default; 10, in-out cubic), and where it ends.
TEST_F(PanelMotionTest, EachOperationMovesItsElementsAsTheTableSays)
{
    struct Case
    {
        const char* component;
        const char* operation;
        const char* started;
        const char* ended;
    };
    const Case cases[] = {
        {"BottomMotion", "Show",
         "PlayButton 7,8,9 0.4s d0 e6; HomeButton 7,8,9 0.4s d0 e6; ShopButton 7,8,9 0.7s d0 e6; RankButton 7,8,9 0.7s d0 e6; "
         "CoinBar 7,8,9 0.5s d0 e6",
         "46,-240,0; -46,-240,0; -118,-240,0; 118,-240,0; -130,256,0"},
        {"BottomMotion", "Hide",
         "PlayButton 7,8,9 0.4s d0 e6; HomeButton 7,8,9 0.4s d0 e6; ShopButton 7,8,9 0.7s d0 e6; RankButton 7,8,9 0.7s d0 e6; "
         "CoinBar 7,8,9 0.5s d0 e6",
         "46,-340,0; -46,-340,0; -118,-340,0; 118,-340,0; -130,356,0"},
        {"HomeMotion", "Show", "Title 7,8,9 0.5s d0 e6; ShopButton 7,8,9 0.5s d0 e6; PlayButton 7,8,9 0.5s d0 e6; SettingsButton 7,8,9 0.5s d0 e6",
         "0,171,0; -100,-183,0; 0,-183,0; 100,-183,0"},
        {"HomeMotion", "Hide", "Title 7,8,9 0.5s d0 e6; ShopButton 7,8,9 0.5s d0 e6; PlayButton 7,8,9 0.5s d0 e6; SettingsButton 7,8,9 0.5s d0 e6",
         "0,342,0; -200,-366,0; 0,-366,0; 200,-366,0"},
        // The bar keeps its height and goes to depth 0, after the delay set on it (0.3 s here).
        {"GOBarMotion", "Show", "Panel 7,8,9 0.5s d0.3 e6", "0,8,0"},
        {"ScoreBGMotion", "Show", "Panel 500,8,9 0.5s d0 e6", "0,8,9"},
        {"ScoreBGMotion", "Hide", "Panel 7,8,9 0.5s d0 e6", "500,8,9"},
        // The settings panel starts from -500 even when it was on screen.
        {"SettingMotion", "Show", "Panel -500,0,0 0.5s d0 e10", "0,0,0"},
        {"SettingMotion", "Hide", "Panel 7,8,9 0.5s d0 e6", "-500,0,0"},
        {"StoreMotion", "Show", "Panel 500,0,0 0.5s d0 e10", "0,0,0"},
        {"StoreMotion", "Hide", "Panel 7,8,9 0.5s d0 e6", "500,0,0"},
    };
    for (const Case& c : cases)
    {
        CallOk("MotionCalls", "Build", {Str(c.component)});
        EXPECT_EQ(c.started, CallText("MotionCalls", "Run", {Str(c.component), Str(c.operation)})) << c.component << "::" << c.operation;
        StepFrames(12, 0.1);
        EXPECT_EQ(c.ended, CallText("MotionCalls", "Positions")) << c.component << "::" << c.operation;
        CallOk("PanelParts", "DestroyAll");
    }
}

// The gift text grows to 1.2 over a second and shrinks back over the next, again and again; the
// step after it became inactive starts nothing.
TEST_F(PanelMotionTest, TheGiftTextPulsesWhileActive)
{
    CallOk("MotionCalls", "BuildGift");
    StepFrames(1, 0.001);
    EXPECT_EQ("1,1,1 1s d0 e6", CallText("MotionCalls", "Gift")) << "the pulse starts with the component";
    StepFrames(4, 0.25);
    EXPECT_EQ("1.2,1.2,1.2 1s d0 e6", CallText("MotionCalls", "Gift"));
    StepFrames(4, 0.25);
    EXPECT_EQ("1,1,1 1s d0 e6", CallText("MotionCalls", "Gift"));
    bool active = false;
    CallOk("MotionCalls", "SetGiftActive", {&active});
    StepFrames(8, 0.25);
    EXPECT_EQ("1.2,1.2,1.2", CallText("MotionCalls", "Gift")) << "the running step ends; the next found it inactive and started nothing";
}

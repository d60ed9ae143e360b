#include <gtest/gtest.h>

#include <string>

#include "Game/RunTests/PanelTestSupport.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Textures/Sprites/Sprite.h"

using namespace PanelTest;

namespace
{
class SettingPanelTest : public PanelPartsTest
{
protected:
    void SetUp() override
    {
        Object* soundOff = MakeAsset(kSpriteClassID, "SoundOff");
        Object* soundOn = MakeAsset(kSpriteClassID, "SoundOn");
        CallOk("SettingCalls", "Build", {Wrap(soundOff), Wrap(soundOn)});
        TagObject("Music", "Sound");
    }

    // The sound switches, the icon and whether the tagged source is muted.
    static std::string Sound()
    {
        auto* music = static_cast<AudioSource*>(FindMade("Music")->QueryComponentByType(AudioSource::kClassID));
        return CallText("SettingCalls", "Sound") + (music->GetMute() ? " muted" : " playing");
    }

    void TearDown() override
    {
        CallOk("SettingCalls", "Destroy");
        PanelPartsTest::TearDown();
    }
};
} // namespace

// Each toggle flips both switches, mutes or unmutes the tagged sources and swaps the icon; two
// restore everything.
TEST_F(SettingPanelTest, TwoSoundTogglesRestoreBothFlagsAndTheSprite)
{
    ASSERT_EQ("off=False toggle=False icon=SoundOn playing", Sound());
    CallOk("SettingCalls", "ToggleSound");
    EXPECT_EQ("off=True toggle=True icon=SoundOff muted", Sound());
    CallOk("SettingCalls", "ToggleSound");
    EXPECT_EQ("off=False toggle=False icon=SoundOn playing", Sound());
}

// While advertisements are on the removal button is opaque and reacts; after the removal purchase
// it is drawn at half alpha and a click on it does nothing.
TEST_F(SettingPanelTest, TheRemovalButtonIsSpentAfterThePurchase)
{
    CallOk("SettingCalls", "RefreshAdsButton");
    EXPECT_EQ("1,1,1,1 enabled clicks=1", CallText("SettingCalls", "AdsButton"));
    {
        UITest::LogRecorder purchaseLines;
        CallOk("SettingCalls", "BuyAdsRemoval");
    }
    CallOk("SettingCalls", "RefreshAdsButton");
    EXPECT_EQ("1,1,1,0.5 disabled clicks=1", CallText("SettingCalls", "AdsButton"));
}

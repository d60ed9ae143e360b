#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/RunTests/ScreenTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"

using namespace ScreenTest;
using RunTest::CallOk;
using RunTest::StepFrames;
using RunTest::Str;

namespace
{
class BoxAndShopTest : public ScreenWorldTest
{
protected:
    // Long enough for every coin of a shower to pop, drift and reach the counter, and one frame
    // more for the counter to show the last coins' credit (the game-over screen reads it back).
    static void LetTheCoinsArrive()
    {
        for (int i = 0; i < 40 && Text("RewardCoins") != "0 worth 0"; ++i)
            StepFrames(10);
        ASSERT_EQ(Text("RewardCoins"), "0 worth 0");
        StepFrames(1);
    }

    // The unlock panel's bursts, while it is shown.
    static std::vector<ParticleSystem*> BurstSystems()
    {
        std::vector<ParticleSystem*> systems;
        for (const char* name : {"Burst0", "Burst1", "Burst2"})
        {
            GameObject* burst = Find(name);
            systems.push_back(burst != nullptr ? static_cast<ParticleSystem*>(burst->QueryComponentByType(kParticleSystemClassID)) : nullptr);
        }
        return systems;
    }

    // Whether each burst is playing.
    static std::string Bursts()
    {
        std::string playing;
        for (ParticleSystem* system : BurstSystems())
            playing += system == nullptr ? "?" : system->GetState().playing ? "1"
                                                                            : "0";
        return playing;
    }

    // The bursts made in code play as they wake, unlike the scene's: paused here until played.
    static void PauseBursts()
    {
        for (ParticleSystem* system : BurstSystems())
        {
            if (system != nullptr)
                system->Simulate(true, 0.0f);
        }
    }

    static void SetCoins(int coins) { CallOk("ScreenCalls", "SetCoins", {&coins}); }
    static void SetGift(int ready, bool videoReward) { CallOk("ScreenCalls", "SetGift", {&ready, &videoReward}); }
};
} // namespace

// The first tap opens the box and, a second later, gives its coins; the second tap goes back to
// the game-over screen and credits nothing more.
TEST_F(BoxAndShopTest, OpeningTheRewardBoxTwiceCreditsOnce)
{
    SetCoins(10);
    SetGift(1, false);
    Do("ShowRewardBox");
    EXPECT_EQ(Text("Panels"), "reward");
    EXPECT_EQ(Text("RewardBox"), "button=on:RewardBox box=0.1,-0.1,0x1 Amount=off: Total=on:");

    Do("OpenRewardBox");
    EXPECT_EQ(Text("RewardBox"), "button=off:Opened box=0.1,-0.1,0x1 Amount=off: Total=on:");
    EXPECT_TRUE(Flag("ShowGiftBarPending"));
    // The delay counts from the earlier of the frame and fixed-step clocks, and the fixed-step
    // clock trails by up to one step (0.02 s) depending on the frames stepped so far: the coins
    // come no earlier than the 59th frame and no later than the 61st.
    StepFrames(58);
    EXPECT_EQ(Text("RewardCoins"), "0 worth 0") << "nothing before the second is over";
    StepFrames(3);
    const std::string box = Text("RewardBox");
    ASSERT_EQ(box.substr(0, 20), "button=on:Opened box");
    const size_t at = box.find("Amount=on:+");
    ASSERT_NE(at, std::string::npos) << box;
    const int amount = std::stoi(box.substr(at + 11, 3));
    EXPECT_GE(amount, 200);
    EXPECT_LT(amount, 250);
    EXPECT_NE(box.find("Total=on:+" + std::to_string(amount)), std::string::npos) << box;
    EXPECT_NE(box.find("x0"), std::string::npos) << "the box has shrunk away: " << box;
    LetTheCoinsArrive();
    const int credited = amount + amount % 2;
    EXPECT_EQ(Number("Coins"), 10 + credited);

    Do("OpenRewardBox");
    EXPECT_EQ(Text("Panels"), "back,over,gameover");
    StepFrames(120);
    EXPECT_EQ(Text("RewardCoins"), "0 worth 0");
    EXPECT_EQ(Number("Coins"), 10 + credited);
}

// Coins worth two each: an odd reward credits one more.
TEST_F(BoxAndShopTest, TheRewardCreditsTheAmountRoundedUpToEven)
{
    struct Case
    {
        int amount;
        const char* coins;
        int credited;
    };
    const Case cases[] = {{201, "101 worth 202", 202}, {200, "100 worth 200", 200}, {249, "125 worth 250", 250}};
    for (const Case& c : cases)
    {
        SetCoins(0);
        SetGift(0, true);
        Do("ShowRewardBox");
        SeedForRange(200, 250, c.amount);
        Do("ClaimReward");
        EXPECT_EQ(Text("RewardCoins"), c.coins) << c.amount;
        LetTheCoinsArrive();
        EXPECT_EQ(Number("Coins"), c.credited) << c.amount;
    }
}

// The free gift starts its five-minute timer when claimed; a video reward leaves it alone.
TEST_F(BoxAndShopTest, TheFreeGiftStartsTheTimerAndAVideoRewardDoesNot)
{
    SetGift(1, false);
    Do("ShowRewardBox");
    Do("ClaimReward");
    EXPECT_EQ(Text("Gift"), "ready=0 due=set timer=1 video=0");
    EXPECT_EQ(Number("GiftDueMinutes"), 5);

    SetGift(1, false);
    Do("OnRewardedVideoDone");
    EXPECT_EQ(Text("Panels"), "reward");
    EXPECT_EQ(Text("Gift"), "ready=1 due=none timer=0 video=1");
    Do("ClaimReward");
    EXPECT_EQ(Text("Gift"), "ready=1 due=none timer=0 video=0");
    LetTheCoinsArrive();
    SetGift(1, false);
}

// 520 coins leave 20; the draw unlocks and selects one of the animals 1 to 24, even one already
// unlocked; a second later the bursts play and the button comes back.
TEST_F(BoxAndShopTest, UnlockingWith520CoinsLeaves20AndSelectsAnAnimal)
{
    struct Case
    {
        int animal;
        bool alreadyUnlocked;
    };
    for (const Case c : {Case{1, false}, Case{24, false}, Case{7, true}})
    {
        bool locked = true;
        CallOk("ScreenCalls", "SetLocks", {&locked});
        int open = 0;
        if (c.alreadyUnlocked)
        {
            int animal = c.animal;
            CallOk("ScreenCalls", "SetLock", {&animal, &open});
        }
        SetCoins(520);
        Do("ShowUnlockBox");
        PauseBursts();
        EXPECT_EQ(Text("Panels"), "back,unlock");
        EXPECT_EQ(Text("UnlockBox").substr(0, 52), "button=on:UnlockBox box=0.1,-0.1,0x1 Price=on:500 Na");

        SeedForRange(1, 25, c.animal);
        Do("OpenUnlockBox");
        const std::string name = std::to_string(c.animal);
        EXPECT_EQ(Text("Selection"), "animal=" + name + " lock=0 coins=20") << c.animal;
        EXPECT_EQ(Text("UnlockBox"), "button=off:Opened box=0.1,-0.1,0x1 Price=on: Name=on:animal " + name + " animal=Face" + name);
        EXPECT_EQ(Bursts(), "000");
        int animalField = 5, coinsField = 1;
        EXPECT_EQ(Text("SavedField", {&animalField}), name);
        EXPECT_EQ(Text("SavedField", {&coinsField}), "20");

        StepFrames(61);
        EXPECT_EQ(Text("UnlockBox"), "button=on:Opened box=0.1,-0.1,0x0.892 Price=on: Name=on:animal " + name + " animal=Face" + name)
            << "shrinking after the shake";
        EXPECT_EQ(Bursts(), "111") << "the three bursts play";
        StepFrames(18);
        EXPECT_EQ(Text("UnlockBox"), "button=on:Opened box=0.1,-0.1,0x0 Price=on: Name=on:animal " + name + " animal=Face" + name);
        Do("OpenUnlockBox");
        EXPECT_EQ(Text("Panels"), "back,over,gameover");
        EXPECT_EQ(Number("Coins"), 20);
    }
}

// Locked cards buy their products (the nineteenth animal is sold as "Animal_025"); the test-mode
// store answers at once, unlocking the card. An unlocked card selects its animal, saves and goes
// home with the new face.
TEST_F(BoxAndShopTest, LockedCardsBuyAndAnUnlockedCardSelects)
{
    bool locked = true;
    CallOk("ScreenCalls", "SetLocks", {&locked});
    Do("OpenShop");
    for (int card : {19, 7})
    {
        UITest::LogRecorder log;
        CallOk("ScreenCalls", "TapCard", {&card});
        std::string lines;
        for (const auto& entry : log.entries)
            lines += entry.text.substr(0, entry.text.find('\n')) + "|";
        const std::string product = card == 19 ? "025" : "007";
        EXPECT_NE(lines.find("GameUI: buying animal " + product + "|"), std::string::npos) << lines;
        EXPECT_NE(lines.find("ShopListener: transaction Animal_" + product + "|"), std::string::npos) << lines;
        EXPECT_EQ(Number("Lock", {&card}), 0);
        EXPECT_NE(Text("Card", {&card}).find("/ open / Opened /"), std::string::npos) << "the cards were refreshed: " << Text("Card", {&card});
    }

    int three = 3, open = 0;
    CallOk("ScreenCalls", "SetLock", {&three, &open});
    CallOk("ScreenCalls", "SelectFirstAnimal");
    ASSERT_EQ(Text("Face"), "Face0");
    CallOk("ScreenCalls", "TapCard", {&three});
    EXPECT_EQ(Text("Selection"), "animal=3 lock=0 coins=" + std::to_string(Number("Coins")));
    EXPECT_EQ(Text("Face"), "Face3");
    int animalField = 5;
    EXPECT_EQ(Text("SavedField", {&animalField}), "3");
    EXPECT_EQ(Text("Panels"), "home");

    ScriptingException* exception = nullptr;
    UITest::LogRecorder quiet;
    UITest::Call("ScreenCalls", "TapCardNamed", {Str("CardX")}, &exception);
    EXPECT_EQ(UITest::Describe(exception).substr(0, 23), "System.FormatException:") << "nothing bought or selected";
}

// Before the products arrive every locked card shows the placeholder; the 25 cards lie 150 apart
// from the template, and each opening puts the pages back to page 1 of 25.
TEST_F(BoxAndShopTest, TheShopLaysOutItsCardsAndResetsItsPages)
{
    bool locked = true;
    CallOk("ScreenCalls", "SetLocks", {&locked});
    CallOk("ScreenCalls", "SetProducts", {nullptr});
    int count = 25, page = 9;
    CallOk("ScreenCalls", "SetPages", {&count, &page});
    Do("OpenShop");
    EXPECT_EQ(Text("Panels"), "shop");
    EXPECT_EQ(Text("Pages"), "page 1 of 25");
    EXPECT_EQ(Number("CardCount"), 25);
    struct Case
    {
        int card;
        const char* text;
    };
    const Case before[] = {
        {0, "Card0: animal 0 /  / open / Opened / Face0 @-20,30,0 x0.5"},
        {1, "Card1: animal 1 / ... / locked / Buy / Face1 @130,30,0 x0.5"},
        {12, "Card12: animal 12 / ... / locked / Buy / Face12 @1780,30,0 x0.5"},
        {24, "Card24: animal 24 / ... / locked / Buy / Face24 @3580,30,0 x0.5"},
    };
    for (const Case& c : before)
    {
        int card = c.card;
        EXPECT_EQ(Text("Card", {&card}), c.text);
    }

    CallOk("ScreenCalls", "SetProducts", {Str("Animal_001,$1.49,Animal_002,$1.49,RADAnimal,$2.99,")});
    page = 4;
    CallOk("ScreenCalls", "SetPages", {&count, &page});
    Do("OpenShop");
    EXPECT_EQ(Text("Pages"), "page 1 of 25");
    EXPECT_EQ(Number("CardCount"), 25) << "the cards are made once";
    int twelve = 12;
    EXPECT_EQ(Text("Card", {&twelve}), "Card12: animal 12 / $1.49 / locked / Buy / Face12 @1780,30,0 x0.5");
    CallOk("ScreenCalls", "SetProducts", {Str("")});
    Do("BuildAnimalCards");
    EXPECT_EQ(Text("Card", {&twelve}), "Card12: animal 12 / ... / locked / Buy / Face12 @1780,30,0 x0.5") << "an empty list";
}

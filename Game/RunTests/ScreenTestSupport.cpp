/*
 * Prepares the run world for screen tests: it supplies named sprites, enables the screens and pins
 * the engine's random draws. SetUp builds on the base fixture, and TearDown resets the test clock
 * before the base destroys the world. SeedForValues and SeedForRange turn a wanted result into
 * conditions on raw draws, and SeedForDraws searches for a seed that meets them.
 */
#include "Game/RunTests/ScreenTestSupport.h"

#include <string>

#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace ScreenTest
{
namespace
{
std::vector<std::string> SpriteNames()
{
    std::vector<std::string> names = {"Buy", "Opened", "RewardBox", "UnlockBox", "SoundOff", "SoundOn"};
    for (int i = 0; i < 10; ++i)
        names.push_back("Digit" + std::to_string(i));
    for (int i = 0; i < 25; ++i)
        names.push_back("Face" + std::to_string(i));
    return names;
}

// Made once and kept for the process, as assets of a loaded scene would be.
void MakeSpritesOnce()
{
    if (RunTest::Unbox<int>(RunTest::CallOk("ScreenWorld", "SpriteCount")) > 0)
        return;
    for (const std::string& name : SpriteNames())
    {
        auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->SetName(name.c_str());
        RunTest::CallOk("ScreenWorld", "AddSprite", {UITest::Wrap(sprite)});
    }
}
} // namespace

void ScreenWorldTest::SetUp()
{
    RunWorldTest::SetUp();
    MakeSpritesOnce();
    RunTest::CallOk("ScreenWorld", "AssignSprites");
    RunTest::CallOk("ScreenWorld", "EnableScreens");
    RunTest::StepFrames(1);
}

void ScreenWorldTest::TearDown()
{
    RunTest::CallOk("ScreenCalls", "ResetClock");
    RunWorldTest::TearDown();
}

void ScreenWorldTest::SeedForDraws(const std::vector<std::function<bool(uint32_t)>>& wishes)
{
    for (uint32_t seed = 1; seed < 1000000; ++seed)
    {
        // The wishes are tried on a private generator, one draw each in order, so the shared one
        // is touched only when a seed fits. The code under test must then draw next, since a draw
        // in between shifts the sequence.
        Rand trial(seed);
        bool met = true;
        for (const auto& wish : wishes)
            met = met && wish(trial.Get());
        if (met)
        {
            GetGlobalRandom().SetSeed(seed);
            return;
        }
    }
    FAIL() << "no seed gives those draws";
}

void ScreenWorldTest::SeedForValues(const std::vector<bool>& above)
{
    std::vector<std::function<bool(uint32_t)>> wishes;
    // The low 23 bits are scaled to 0..1: raw 0x600000 gives about 0.75 and 0x200000 about 0.25.
    for (bool wanted : above)
        wishes.push_back([wanted](uint32_t raw) { return (float(raw & 0x7FFFFFu) * 1.1920930e-07f > 0.5f) == wanted; });
    SeedForDraws(wishes);
}

void ScreenWorldTest::SeedForRange(int min, int end, int value)
{
    // The end is exclusive and must be above min: for 2 to 5, raw 7 gives 2 + 7 % 3 = 3.
    SeedForDraws({[=](uint32_t raw) { return min + int(raw % uint32_t(end - min)) == value; }});
}

void ScreenWorldTest::TurnRunLoop(int turns)
{
    for (int i = 0; i < turns; ++i)
        UIApplication::shared().RunOneRefresh();
}
} // namespace ScreenTest

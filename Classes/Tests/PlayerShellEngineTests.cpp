/*
 * Checks how the shell engine translates between the platform and the player: SDL key codes to
 * engine key codes, and the target frame rate to the display link's rate. It also checks the
 * answers given without build settings.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "Classes/PlayerInterface/PlayerShellEngine.h"
#include "Platform/UIKit/WindowBackend.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

TEST(WindowKeys, SDLKeysMapToTheEngineKeyCodes)
{
    struct Row
    {
        int sdl;
        const char* name;
    };
    const Row rows[] = {{SDLK_a, "a"}, {SDLK_z, "z"}, {SDLK_0, "0"}, {SDLK_SPACE, "space"}, {SDLK_RETURN, "return"}, {SDLK_ESCAPE, "escape"}, {SDLK_LEFT, "left"}, {SDLK_RIGHT, "right"}, {SDLK_UP, "up"}, {SDLK_LCTRL, "left ctrl"}, {SDLK_RALT, "right alt"}, {SDLK_LSHIFT, "left shift"}, {SDLK_KP_0, "[0]"}, {SDLK_KP_ENTER, "enter"}, {SDLK_F15, "f15"}, {SDLK_PAGEDOWN, "page down"}, {SDLK_LGUI, "left cmd"}, {SDLK_DELETE, "delete"}};
    InputManager::InitializeClass();
    for (const Row& row : rows)
    {
        // 0 is the answer for an unmapped key, so without this check two zeros would pass the
        // comparison below.
        EXPECT_NE(0, EngineKeyCodeForSDLKey(row.sdl)) << row.name;
        EXPECT_EQ(StringToKey(row.name), EngineKeyCodeForSDLKey(row.sdl)) << row.name;
    }
    // SDL names letter keys by their lower-case character, so 'A' is no key code.
    for (int unmapped : {int(SDLK_PERCENT), int(SDLK_F24), int(SDLK_AUDIOPLAY), int('A')})
        EXPECT_EQ(0, EngineKeyCodeForSDLKey(unmapped)) << unmapped;
}

TEST(PlayerShellEngine, DisplayLinkRateAndRenderingAPIsWithoutSettings)
{
    PlayerShellEngine engine;
    struct Row
    {
        int target;
        int linkRate;
    };
    // Targets of 0 or below give 30, 45 passes through, and 120 is capped at 60.
    for (const Row& row : {Row{-1, 30}, Row{0, 30}, Row{45, 45}, Row{60, 60}, Row{120, 60}})
    {
        SetTargetFrameRate(row.target);
        EXPECT_EQ(row.linkRate, engine.TargetFrameRate()) << row.target;
    }
    // The target is set through a free function and would outlast this engine object.
    SetTargetFrameRate(-1);
    int32_t apis[3] = {};
    ASSERT_EQ(1, engine.CandidateRenderingAPIs(3, apis)) << "no build settings: OpenGL ES 2";
    EXPECT_EQ(2, apis[0]);
    EXPECT_FALSE(engine.PlayerIsPaused());
    EXPECT_EQ(0, engine.BackgroundBehaviorSetting());
}

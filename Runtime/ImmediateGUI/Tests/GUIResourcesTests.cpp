/*
 * Checks the resources the GUI makes or looks up for itself: the clip texture, the font a style
 * ends up with, the default skins and the clip materials. It also checks the hooks that start and
 * stop the GUI. Objects a test makes are gathered in the fixture and destroyed in TearDown, so
 * that a cached texture or a default font does not leak into the next test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"
#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/GUIResources.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct GUIResourcesTest : ::testing::Test
{
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override
    {
        // The list holds plain pointers, so a test must not put an object here that it destroys
        // itself. The objects go while the device is still installed.
        for (Object* object : objects)
            DestroySingleObject(object);
        // The default font is static state of GUIStyle and would otherwise name a font that was
        // just destroyed.
        GUIStyle::SetDefaultFont(0);
        RemoveTestGfxDevice();
    }

    TextRendering::Font* MakeFont()
    {
        Object* font = Object::Produce(TextRendering::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        objects.push_back(font);
        return static_cast<TextRendering::Font*>(font);
    }

    TestGfxDevice device;
    std::vector<Object*> objects;
};
} // namespace

TEST_F(GUIResourcesTest, TheClipTextureIsOpaqueInsideATransparentBorderAndBoundGlobally)
{
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(nullptr, texture);
    // The first call made the texture. Listing it once is enough, because the second call below
    // has to return the same object.
    objects.push_back(texture);
    EXPECT_EQ(texture, GetGUIClipTexture());
    EXPECT_STREQ("ZolvaGUIClip", texture->GetName());
    EXPECT_EQ(Object::kHideAndDontSave, texture->GetHideFlags());
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(16, texture->GetDataHeight());
    EXPECT_EQ(0, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);

    struct Texel
    {
        int x, y;
        uint8_t alpha;
    };
    // One texel on each of the four edges is transparent, while (1, 1) and (14, 14), the corners
    // just inside, are opaque. That fixes the border at one texel.
    const Texel texels[] = {{0, 5, 0}, {15, 5, 0}, {5, 0, 0}, {5, 15, 0}, {1, 1, 255}, {14, 14, 255}};
    const uint8_t* data = texture->GetTextureData()->GetData();
    for (const Texel& texel : texels)
        EXPECT_EQ(texel.alpha, data[texel.y * 16 + texel.x]) << texel.x << ", " << texel.y;

    const auto& globals = GetShaderGlobalState().sheet.GetTextures();
    const auto bound = globals.find(FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(globals.end(), bound);
    EXPECT_EQ(texture->GetTextureID(), bound->second.texEnv->texture);
}

TEST_F(GUIResourcesTest, ADestroyedClipTextureIsMadeAnew)
{
    const InstanceID first = GetGUIClipTexture()->GetInstanceID();
    DestroySingleObject(Object::IDToPointer(first, 0));
    Texture2D* second = GetGUIClipTexture();
    objects.push_back(second);
    // Compares IDs and not pointers, because a new object may be given the address of the
    // destroyed one.
    EXPECT_NE(first, second->GetInstanceID());
}

TEST_F(GUIResourcesTest, AStyleFallsBackFromItsFontToTheStylesDefaultToTheBuiltinOne)
{
    TextRendering::Font* own = MakeFont();
    TextRendering::Font* stylesDefault = MakeFont();
    GUIStyle style;
    style.m_Font.m_InstanceID = own->GetInstanceID();
    GUIStyle::SetDefaultFont(stylesDefault->GetInstanceID());
    EXPECT_EQ(own, GetGUIStyleFont(style));
    // An ID of 0 means that the style names no font, which moves the lookup on to the styles'
    // default.
    style.m_Font.m_InstanceID = 0;
    EXPECT_EQ(stylesDefault, GetGUIStyleFont(style));

    // Graphics start-up clears the default of styles; this table has no built-in "Arial.ttf".
    RegisterImmediateGUIPlayerHooks();
    GetPlayerSubsystemHooks().resetDefaultGUIFont();
    EXPECT_EQ(0, GUIStyle::GetDefaultFontID());
    LogCapture log;
    // Neither the style nor the default names a font now, and the built-in one is missing, so the
    // lookup ends in null and an error in the log.
    EXPECT_EQ(nullptr, GetGUIStyleFont(style));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Couldn't load default font or font material!"));
}

TEST_F(GUIResourcesTest, MissingBuiltinsGiveNoSkinAndNoMaterial)
{
    // None of the built-in skins and materials can be found here. The lookups answer null, for a
    // negative skin index too.
    EXPECT_EQ(nullptr, GetDefaultSkin(0));
    EXPECT_EQ(nullptr, GetDefaultSkin(3));
    EXPECT_EQ(nullptr, GetDefaultSkin(-1));
    EXPECT_EQ(nullptr, GetGUIClipMaterial());
    EXPECT_EQ(nullptr, GetGUIClipTextMaterial());
}

TEST(ImmediateGUIRegistration, EngineStartUpMakesTheStateAndShutDownFreesIt)
{
    RegisterImmediateGUIPlayerHooks();
    const PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    // Holds if the tests that ran before cleaned up after themselves; otherwise the checks after
    // start-up would prove nothing.
    ASSERT_EQ(nullptr, GetGUIStatePtr());
    ASSERT_EQ(nullptr, GUIDispatcher::Get());
    hooks.initializeImmediateGUI();
    ASSERT_NE(nullptr, GetGUIStatePtr());
    ASSERT_NE(nullptr, GUIDispatcher::Get());
    // Before any input has arrived, both the state and the dispatcher hold an event of type
    // ignore, and there is no current event of null to guard against.
    EXPECT_EQ(InputEvent::kIgnore, GetGUIState().GetCurrentEvent()->type);
    EXPECT_EQ(InputEvent::kIgnore, GUIDispatcher::Get()->GetLastEvent().type);
    EXPECT_EQ(0, GUIDispatcher::Get()->GetKeyboardControl());
    EXPECT_FALSE(hooks.guiUsedMouseEvent());
    hooks.cleanupImmediateGUI();
    EXPECT_EQ(nullptr, GetGUIStatePtr());
    EXPECT_EQ(nullptr, GUIDispatcher::Get());
    // Without the GUI the frame's steps have nothing to do.
    hooks.processGUIEvents();
    hooks.repaintGUI();
    EXPECT_FALSE(hooks.guiUsedMouseEvent());
}

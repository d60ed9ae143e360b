/*
 * Starts and stops the text module and checks what it leaves in shared state: the ITextRendering
 * pointer, the player-loop callback, the device and scene-load lists and the cache of generators.
 * The fixture loads a font and initializes the module before a test body runs, and cleans up
 * afterwards unless the body has already done so. Texts are made through Request with fixed
 * settings, which is why positions can be checked against plain sums of 5 pixels a character. The
 * hook tables are global, so whatever a test adds to them it must also take out.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/GraphicsDevice/GfxDeviceHookLists.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Text/ITextRendering.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Text/UTF16String.h"

using TextRendering::ITextRendering;
using TextRendering::TextMeshGenerator;

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

int FilledSlots(const CallbackArray<>& list)
{
    int count = 0;
    for (size_t i = 0; i < CallbackArray<>::kSlotCount; ++i)
        count += list.GetSlot(i) != nullptr ? 1 : 0;
    return count;
}

// Counts equal entries instead of looking for the first, so a hook registered twice shows as 2 and
// fails the tests that expect 1.
int CountHooks(const GfxDeviceHookLists::Hook (&list)[GfxDeviceHookLists::kEntryCount], GfxDeviceHookLists::Hook hook)
{
    int count = 0;
    for (GfxDeviceHookLists::Hook entry : list)
        count += entry == hook ? 1 : 0;
    return count;
}

// Starts the text module as the engine's start-up does and stops it after each test.
class TextRenderingModuleTest : public FontTest
{
protected:
    void SetUp() override
    {
        // The atlas environment gets the device before the font is loaded, and TearDown stops it
        // only after the base fixture has finished.
        m_Atlas.Start(m_Device);
        StoredFont source = FixedGlyphFontSource();
        m_Font = LoadFont(source);
        TextRenderingModule_Initialize(nullptr);
    }
    void TearDown() override
    {
        // Clean-up withdraws the interface, so a null pointer here means the test body has already
        // stopped the module and a second clean-up is skipped.
        if (GetITextRendering() != nullptr)
            TextRenderingModule_Cleanup(nullptr);
        FontTest::TearDown();
        m_Atlas.Stop();
    }

    TextMeshGenerator* Request(const char* text)
    {
        return GetITextRendering()->GetTextMeshGenerator(UTF16String(text), m_Font, 0, 0, false, true, kWhite, 0, 0.0f,
                                                         4.0f, 1.0f, 0);
    }

    TestGfxDevice m_Device;
    FontAtlasEnvironment m_Atlas;
    Font* m_Font = nullptr;
};

TEST_F(TextRenderingModuleTest, TheFiveOperationsForwardToTheCacheAndTheFont)
{
    ITextRendering* text = GetITextRendering();
    ASSERT_NE(text, nullptr);
    TextMeshGenerator* generator = Request("ab");
    EXPECT_EQ(TextMeshGenerator::GetCachedGenerators().size(), 1u);
    EXPECT_EQ(generator, TextMeshGenerator::GetCachedGenerators()[0]);
    const Rectf rect(10.0f, 20.0f, 100.0f, 100.0f);
    const Vector2f caret = text->GetCursorPosition(*generator, rect, 1);
    // The caret before character 1 stands one advance into the rectangle: 10 + 5 = 15. Its y is
    // the rectangle's own 20, as the text has a single line.
    EXPECT_FLOAT_EQ(caret.x, 15.0f);
    EXPECT_FLOAT_EQ(caret.y, 20.0f);
    // x = 18 is 8 pixels into the rectangle, nearer to the caret at 10 than to the one at 5, which
    // gives index 2.
    EXPECT_EQ(text->GetCursorIndexAtPosition(*generator, rect, Vector2f(18.0f, 25.0f)), 2);
    // 5 pixels a character: the third one passes 12.
    EXPECT_EQ(text->GetCharacterIndexAtWidth(*m_Font, UTF16String("abcd"), 0, 0, 12.0f), 2);
    text->ClearTextMeshGenerators();
    EXPECT_TRUE(TextMeshGenerator::GetCachedGenerators().empty());
}

TEST_F(TextRenderingModuleTest, StartUpFillsTheFrameSceneLoadAndDeviceHooksOnce)
{
    EXPECT_EQ(GetPlayerLoopCallbacks().textPreUpdate, &TextMeshGenerator::GarbageCollect);
    const GfxDeviceHookLists& device = GetGfxDeviceHookLists();
    EXPECT_EQ(CountHooks(device.first, &TextMeshGenerator::Flush), 1);
    EXPECT_EQ(CountHooks(device.second, &TextRendering::Font::RebuildAllDynamicFontTextures), 1);
    // A freshly built table holds the default hooks, so being different from it shows that
    // start-up has replaced this one.
    EXPECT_NE(TextRendering::GetFontHooks().refreshTextMeshes, HookTable<TextRendering::FontHooks>().Get().refreshTextMeshes);
}

TEST_F(TextRenderingModuleTest, LoadingASceneFlushesTheCacheOnce)
{
    // The module takes one entry of the scene-load list.
    TextRenderingModule_Cleanup(nullptr);
    // Counted with the module stopped, so entries registered by others do not disturb the
    // comparison.
    const int without = FilledSlots(GetGlobalCallbacks().levelIntegrate);
    TextRenderingModule_Initialize(nullptr);
    EXPECT_EQ(FilledSlots(GetGlobalCallbacks().levelIntegrate), without + 1);

    // Static, because a lambda that captures nothing can still use it and so converts to a plain
    // function pointer. It is reset by hand, as its value outlives the test body.
    static int s_Flushes;
    s_Flushes = 0;
    // A spy after the module's entry sees the cache as the scene-load list left it.
    const auto spy = [] { s_Flushes += TextMeshGenerator::GetCachedGenerators().empty() ? 1 : 0; };
    // Two texts fill the cache first; with an empty cache the spy would count 1 even if nothing
    // had been flushed.
    Request("ab");
    Request("cd");
    GetGlobalCallbacks().levelIntegrate.Register(spy);
    GetGlobalCallbacks().levelIntegrate.Invoke();
    GetGlobalCallbacks().levelIntegrate.Unregister(spy);
    EXPECT_EQ(s_Flushes, 1);
    EXPECT_TRUE(TextMeshGenerator::GetCachedGenerators().empty());
}

TEST_F(TextRenderingModuleTest, CleanUpWithdrawsTheInterfaceAndEmptiesTheCache)
{
    // Leaves one generator in the cache, so that finding it empty afterwards is the work of the
    // clean-up.
    Request("ab");
    TextRenderingModule_Cleanup(nullptr);
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_TRUE(TextMeshGenerator::GetCachedGenerators().empty());
    EXPECT_EQ(GetPlayerLoopCallbacks().textPreUpdate, HookTable<PlayerLoopCallbacks>().Get().textPreUpdate);
    EXPECT_EQ(CountHooks(GetGfxDeviceHookLists().first, &TextMeshGenerator::Flush), 0);
    // Started again, the module holds one entry in each list.
    TextRenderingModule_Initialize(nullptr);
    TextRenderingModule_Cleanup(nullptr);
    TextRenderingModule_Initialize(nullptr);
    EXPECT_EQ(CountHooks(GetGfxDeviceHookLists().first, &TextMeshGenerator::Flush), 1);
}
} // namespace

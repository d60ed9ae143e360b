/*
 * Ties the text mesh cache and the fonts into the engine. The interface object only forwards, so
 * the shared state lies in the cache and in the global hook lists. Initialize publishes that
 * object and adds the hooks that drop or age cached meshes; Cleanup takes them out again and
 * empties the cache last. The class installers and the camera and player hooks are registered
 * apart from the module and stay in place when it stops.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDeviceHookLists.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Components/GUILayer.h"
#include "Runtime/Text/Components/GUIText.h"
#include "Runtime/Text/Components/GUITexture.h"
#include "Runtime/Text/Components/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRendering
{
TextMeshGenerator* TextRenderingModule::GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor,
                                                             int alignment, bool richText, bool pixelCorrect,
                                                             ColorRGBA32 color, int fontSize, float wrapWidth,
                                                             float tabSize, float lineSpacing, int fontStyle)
{
    return TextMeshGenerator::Get(text, font, anchor, alignment, richText, pixelCorrect, color, fontSize, wrapWidth,
                                  tabSize, lineSpacing, fontStyle);
}

Vector2f TextRenderingModule::GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index)
{
    return TextMeshGenerator::GetCursorPosition(generator, rect, index);
}

int TextRenderingModule::GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    return TextMeshGenerator::GetCursorIndexAtPosition(generator, rect, point);
}

void TextRenderingModule::ClearTextMeshGenerators()
{
    TextMeshGenerator::Flush();
}

int TextRenderingModule::GetCharacterIndexAtWidth(Font& font, const UTF16String& text, int fontSize, int fontStyle,
                                                  float width)
{
    // The length goes along with the units because a UTF16String has no terminator.
    return font.GetCharacterIndexAtWidth(text.text, text.length, fontSize, fontStyle, width);
}
} // namespace TextRendering

namespace
{
void ClearTextMeshGeneratorsOfModule()
{
    // The player's clean-up hook is not removed with the module, so this can run when no interface
    // is published; it then does nothing, as Cleanup has already flushed the cache.
    if (TextRendering::ITextRendering* text = GetITextRendering())
        text->ClearTextMeshGenerators();
}

// A rebuilt atlas moved every glyph: the cached meshes are dropped and the text meshes rebuilt.
void RefreshTextMeshes()
{
    // The flush must come first: a text mesh rebuilt before it could be handed a cached record
    // whose texture coordinates still belong to the old atlas.
    TextRendering::TextMeshGenerator::Flush();
    TextRendering::TextMesh::ApplyToAllTextMeshes();
}
} // namespace

void RegisterModuleClasses_TextRendering()
{
    TextRendering::Font::InstallClassCallbacks();
    TextRendering::GUIText::InstallClassCallbacks();
    TextRendering::TextMesh::InstallClassCallbacks();
}

void RegisterTextClassInstallers()
{
    // Only the function's address is stored under the class ID here, whereas
    // RegisterModuleClasses_TextRendering runs its installers at once.
    SetClassInstaller(TextRendering::GUIElement::kClassID, &TextRendering::GUIElement::InstallClassCallbacks);
    SetClassInstaller(TextRendering::GUILayer::kClassID, &TextRendering::GUILayer::InstallClassCallbacks);
    SetClassInstaller(TextRendering::GUITexture::kClassID, &TextRendering::GUITexture::InstallClassCallbacks);
}

void RegisterTextPlayerHooks()
{
    SetCameraGUILayerHook(&TextRendering::GUILayer::RenderForCamera);
    // The cached meshes go before the player destroys every object.
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::cleanupTextRendering,
                                     &ClearTextMeshGeneratorsOfModule));
}

void RegisterModuleCallbacks_TextRendering()
{
    // Nothing of the module runs here; the engine gets three function pointers and calls them at
    // its own stages.
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_TextRendering;
    registration.initialize = &TextRenderingModule_Initialize;
    registration.cleanup = &TextRenderingModule_Cleanup;
    SetEngineModuleRegistration(kEngineModuleTextRendering, registration);
}

void* TextRenderingModule_Initialize(void* previous)
{
    using TextRendering::TextMeshGenerator;
    // Allocated as the concrete type under kMemFont; Cleanup has to delete it with the same type
    // and label.
    SetITextRendering(ZOLVA_NEW(TextRendering::TextRenderingModule, kMemFont)());
    // The callbacks are read, changed in one member and set again, which keeps what others have
    // put in the remaining slots.
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::textPreUpdate,
                                    &TextMeshGenerator::GarbageCollect));
    GetGlobalCallbacks().levelIntegrate.Register(&ClearTextMeshGeneratorsOfModule);
    GfxDeviceHookLists& device = GetGfxDeviceHookLists();
    // Each function goes into the list from which Cleanup removes it; moving one to the other list
    // means changing both places.
    AppendGfxDeviceHook(device.second, &TextRendering::Font::RebuildAllDynamicFontTextures);
    AppendGfxDeviceHook(device.first, &TextMeshGenerator::Flush);
    TextRendering::FontHooks fontHooks = TextRendering::GetFontHooks();
    // A single slot, not a list: the assignment replaces whatever function it held, while the
    // other font hooks are carried over by the copy.
    fontHooks.refreshTextMeshes = &RefreshTextMeshes;
    TextRendering::SetFontHooks(fontHooks);
    return previous;
}

void* TextRenderingModule_Cleanup(void* previous)
{
    using TextRendering::TextMeshGenerator;
    // The hooks go with the module, so that a module started again holds one entry in each list.
    if (TextRendering::GetFontHooks().refreshTextMeshes == &RefreshTextMeshes)
    {
        // Reached only while the slot still holds this module's function, so a hook set later by
        // someone else survives the clean-up.
        TextRendering::FontHooks fontHooks = TextRendering::GetFontHooks();
        fontHooks.refreshTextMeshes = nullptr;
        TextRendering::SetFontHooks(fontHooks);
    }
    GfxDeviceHookLists& device = GetGfxDeviceHookLists();
    RemoveGfxDeviceHook(device.first, &TextMeshGenerator::Flush);
    RemoveGfxDeviceHook(device.second, &TextRendering::Font::RebuildAllDynamicFontTextures);
    GetGlobalCallbacks().levelIntegrate.Unregister(&ClearTextMeshGeneratorsOfModule);
    // The same test as for the font hook: a replaced callback is left alone.
    if (GetPlayerLoopCallbacks().textPreUpdate == &TextMeshGenerator::GarbageCollect)
        SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::textPreUpdate, nullptr));
    TextRendering::ITextRendering* module = GetITextRendering();
    ZOLVA_DELETE(static_cast<TextRendering::TextRenderingModule*>(module), kMemFont);
    SetITextRendering(nullptr);
    // Calls the cache directly, because the interface is already null and
    // ClearTextMeshGeneratorsOfModule would skip the work.
    TextMeshGenerator::Flush();
    return previous;
}

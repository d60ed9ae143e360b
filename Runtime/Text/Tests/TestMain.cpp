#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZOLVA_ADDRESS_SANITIZER)
// The font memory test asks for an impossible size and expects null, not a sanitizer stop.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{
// The font class and the texture classes (a grid font is scaled to its texture) on top of the
// object model's named assets, as the engine's start-up registers and initialises them; the time
// manager counts the frames the atlas keeps glyphs for. The
// built-in resource table stays empty: no built-in font stands in.
void StartFontClass()
{
    RuntimeInitCallbacks::ExecuteInitializations();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    TextRendering::Font::InstallClassCallbacks();
    Object::InitializeAllClasses();
    MessageHandler::Create();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    CreateBuiltinResourceManager();
}

void StopFontClass()
{
    DestroyBuiltinResourceManager();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    StartFontClass();
    const int result = RUN_ALL_TESTS();
    StopFontClass();
    return result;
}

/*
 * Gives scripts their native entry points for application state, screen, displays, device and
 * stored preferences. Each entry is a small adapter: it turns managed arguments into native ones,
 * asks the player, and turns the answer back into a scripting type. AppendApplicationBindings ties
 * the adapters to the managed names that reach them. Display sizes and surfaces take another path,
 * through the hook table that SetDisplayBindingHooks fills, so the hooks have to be set before
 * scripts can read real values. Where a manager or settings pointer is tested and found null, the
 * entry answers with a neutral value or does nothing.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Player/ScriptBindings/DisplayBindingHooks.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include <string>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"

// The application's state and paths, the screen and its displays, the device and the stored
// preferences, for scripts.
namespace
{
// Constant-initialised, so the table is ready before any dynamic initialiser runs, and hooks set
// that early are not overwritten by a later constructor.
constinit HookTable<DisplayBindingHooks> s_DisplayHooks;

// Passes the length along instead of relying on a terminating zero, so a text of five bytes with a
// zero in the middle is still handed over as five bytes.
ScriptingString* NewString(const std::string& text)
{
    return ScriptingStringNewLength(text.data(), static_cast<int>(text.size()));
}

ScriptingBool Application_get_isPlaying()
{
    return ToScriptingBool(IsPlayMode());
}

// A constant: script branches that depend on running in the editor are not taken here.
ScriptingBool Application_get_isEditor()
{
    return 0;
}

int Application_get_platform()
{
    return GetRuntimePlatform();
}

ScriptingString* Application_get_persistentDataPath()
{
    return NewString(GetPersistentDataPath());
}

ScriptingString* Application_get_zolvaVersion()
{
    return ScriptingStringNew(GetEngineVersion());
}

// Without player settings the script receives an empty string, not null, so it can use the result
// without a null test.
ScriptingString* Application_get_cloudProjectId()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return NewString(settings != nullptr ? settings->cloudProjectId : std::string());
}

// The message is converted to a native string first, so the quit request does not depend on the
// managed string.
void Application_QuitWithError(ScriptingString* message)
{
    RequestFailedQuit(ScriptingStringArgToStdString(message));
}

// The rate is handed on as it comes; no range is checked here, so zero and negative values reach
// SetTargetFrameRate too.
void Application_set_targetFrameRate(int rate)
{
    SetTargetFrameRate(rate);
}

int Application_get_internetReachability()
{
    return GetInternetReachability();
}

// The screen manager is looked up on each call, so the answer follows the current one. Without it
// the width is 0, which a script computing an aspect ratio has to expect.
int Screen_get_width()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int Screen_get_height()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

// 0 stands for an unknown density when there is no screen manager; a script must not divide by it
// untested.
float Screen_get_dpi()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

// Shared by the system and rendering size entries. Both outputs are zeroed before the hook is
// called, so a hook that writes nothing leaves 0 x 0 and not whatever the caller's variables held.
// Both pointers must be valid.
void RenderingResolution(void* display, int* width, int* height)
{
    *width = 0;
    *height = 0;
    // The dereferenced pointers bind to the hook's reference parameters, so it writes straight
    // into the caller's integers.
    s_DisplayHooks.Get().renderingResolution(display, *width, *height);
}

// A display's system size is its surface's size, the same as its rendering size.
void Display_GetSystemExtImpl(void* display, int* width, int* height)
{
    RenderingResolution(display, width, height);
}

// Must keep giving the same answer as Display_GetSystemExtImpl, which is why both go through
// RenderingResolution.
void Display_GetRenderingExtImpl(void* display, int* width, int* height)
{
    RenderingResolution(display, width, height);
}

// ZolvaEngine.RenderBuffer: a render-texture instance ID, then the native buffer pointer.
struct RenderBufferLayout
{
    // Field order and types have to match the managed struct, since native code writes through a
    // pointer to it. With 8-byte pointers the ID takes bytes 0 to 3, four bytes of padding follow,
    // bufferPtr starts at 8 and the struct is 16 bytes long.
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};

// Fills in only bufferPtr of each buffer; renderTextureInstanceID keeps the value the caller put
// there.
void Display_GetRenderingBuffersImpl(void* display, RenderBufferLayout* color, RenderBufferLayout* depth)
{
    // Null to begin with, so a surface the hook does not set reaches the script as a null pointer.
    // The locals also let the hook work with plain pointers, without knowing RenderBufferLayout.
    void* colorSurface = nullptr;
    void* depthSurface = nullptr;
    s_DisplayHooks.Get().nativeSurfaces(display, colorSurface, depthSurface);
    color->bufferPtr = colorSurface;
    depth->bufferPtr = depthSurface;
}

// The one screen is the main screen, whose resolution the player changes; -1 keeps the full-screen
// flag and the refresh rate.
void Display_SetRenderingResolutionImpl(void*, int width, int height)
{
    // Without a screen manager the request is dropped, and the script gets no sign of it.
    if (ScreenManagerIPhone* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, -1, -1);
}

// One screen, always active, without parameters to set: nothing to do on this platform.
void Display_ActivateDisplayImpl(void*, int, int, int)
{
}

// Does nothing, yet it keeps its row in the table so that the managed call still finds a native
// function.
void Display_SetParamsImpl(void*, int, int, int, int)
{
}

// One screen: the position is never relative to another display; the answer is display 0.
int Display_RelativeMouseAtImpl(int, int, int* relativeX, int* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}

// The enum crosses as a bare number, so renumbering the native generations would change what
// existing scripts read.
int iOS_Device_get_generation()
{
    return static_cast<int>(GetDeviceGeneration());
}

// Null on a machine without an identifier.
ScriptingString* SystemInfo_get_deviceUniqueIdentifier()
{
    // Null is tested before a managed string is made, and the script then sees a null string,
    // unlike the cloud project ID, which falls back to an empty one.
    const char* identifier = GetDeviceUniqueIdentifier();
    return identifier != nullptr ? ScriptingStringNew(identifier) : nullptr;
}

// Failure is reported through the return value; nothing is raised here, so the managed caller has
// to look at the result.
ScriptingBool PlayerPrefs_TrySetInt(ScriptingString* key, int value)
{
    return ToScriptingBool(PlayerPrefs::SetInt(ScriptingStringArgToStdString(key), value));
}

// A result equal to defaultValue does not tell the script whether the key is stored.
int PlayerPrefs_GetInt(ScriptingString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringArgToStdString(key), defaultValue);
}

// Both strings are converted before the lookup and the result becomes a new managed string, so
// even when the default comes back it is not the same object as the one passed in.
ScriptingString* PlayerPrefs_GetString(ScriptingString* key, ScriptingString* defaultValue)
{
    return NewString(PlayerPrefs::GetString(ScriptingStringArgToStdString(key), ScriptingStringArgToStdString(defaultValue)));
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}

// Without build settings the answer is false; the && keeps the null pointer from being read.
ScriptingBool Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettings();
    return ToScriptingBool(settings != nullptr && settings->isDebugBuild);
}
}

// Replaces what the display entries read from then on; they fetch the table on each call and keep
// no copy of a hook.
void SetDisplayBindingHooks(const DisplayBindingHooks& hooks)
{
    s_DisplayHooks.Set(hooks);
}

// Appends to the end, so rows other families have added stay in place. Each name has to spell the
// managed type and method exactly, because the text is the only link between the two sides. A new
// entry needs both its function and a row here.
void AppendApplicationBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Application::get_isPlaying", ScriptingInternalCallEntry<&Application_get_isPlaying>()},
                                        {"ZolvaEngine.Application::get_isEditor", ScriptingInternalCallEntry<&Application_get_isEditor>()},
                                        {"ZolvaEngine.Application::get_platform", ScriptingInternalCallEntry<&Application_get_platform>()},
                                        {"ZolvaEngine.Application::get_persistentDataPath", ScriptingInternalCallEntry<&Application_get_persistentDataPath>()},
                                        {"ZolvaEngine.Application::get_zolvaVersion", ScriptingInternalCallEntry<&Application_get_zolvaVersion>()},
                                        {"ZolvaEngine.Application::get_cloudProjectId", ScriptingInternalCallEntry<&Application_get_cloudProjectId>()},
                                        {"ZolvaEngine.Application::set_targetFrameRate", ScriptingInternalCallEntry<&Application_set_targetFrameRate>()},
                                        {"ZolvaEngine.Application::QuitWithError", ScriptingInternalCallEntry<&Application_QuitWithError>()},
                                        {"ZolvaEngine.Application::get_internetReachability", ScriptingInternalCallEntry<&Application_get_internetReachability>()},
                                        {"ZolvaEngine.Debug::get_isDebugBuild", ScriptingInternalCallEntry<&Debug_get_isDebugBuild>()},
                                        {"ZolvaEngine.Display::GetSystemExtImpl", ScriptingInternalCallEntry<&Display_GetSystemExtImpl>()},
                                        {"ZolvaEngine.Display::GetRenderingExtImpl", ScriptingInternalCallEntry<&Display_GetRenderingExtImpl>()},
                                        {"ZolvaEngine.Display::GetRenderingBuffersImpl", ScriptingInternalCallEntry<&Display_GetRenderingBuffersImpl>()},
                                        {"ZolvaEngine.Display::SetRenderingResolutionImpl", ScriptingInternalCallEntry<&Display_SetRenderingResolutionImpl>()},
                                        {"ZolvaEngine.Display::ActivateDisplayImpl", ScriptingInternalCallEntry<&Display_ActivateDisplayImpl>()},
                                        {"ZolvaEngine.Display::SetParamsImpl", ScriptingInternalCallEntry<&Display_SetParamsImpl>()},
                                        {"ZolvaEngine.Display::RelativeMouseAtImpl", ScriptingInternalCallEntry<&Display_RelativeMouseAtImpl>()},
                                        {"ZolvaEngine.iOS.Device::get_generation", ScriptingInternalCallEntry<&iOS_Device_get_generation>()},
                                        {"ZolvaEngine.PlayerPrefs::TrySetInt", ScriptingInternalCallEntry<&PlayerPrefs_TrySetInt>()},
                                        {"ZolvaEngine.PlayerPrefs::GetInt", ScriptingInternalCallEntry<&PlayerPrefs_GetInt>()},
                                        {"ZolvaEngine.PlayerPrefs::GetString", ScriptingInternalCallEntry<&PlayerPrefs_GetString>()},
                                        {"ZolvaEngine.PlayerPrefs::Save", ScriptingInternalCallEntry<&PlayerPrefs_Save>()},
                                        {"ZolvaEngine.Screen::get_width", ScriptingInternalCallEntry<&Screen_get_width>()},
                                        {"ZolvaEngine.Screen::get_height", ScriptingInternalCallEntry<&Screen_get_height>()},
                                        {"ZolvaEngine.Screen::get_dpi", ScriptingInternalCallEntry<&Screen_get_dpi>()},
                                        {"ZolvaEngine.SystemInfo::get_deviceUniqueIdentifier", ScriptingInternalCallEntry<&SystemInfo_get_deviceUniqueIdentifier>()},
                                    });
}

/*
 * Holds the process-wide table of shell callbacks through which the device reaches the
 * application. The default table fills every entry with a function that does nothing or reports
 * none, so it can be called without null checks.
 */
#include "Runtime/GraphicsDevice/GfxShellInterface.h"

#include "Runtime/GraphicsDevice/GLES/EntryPointsGLES.h"

namespace
{
int NoRenderingAPI() { return 0; }
// Headless runs and tests make their context current before the device starts.
bool UseCurrentContext(int) { return GetDefaultPlatformFunctionsGLES().getCurrentContext() != nullptr; }
bool AlwaysValid() { return true; }
bool UsableWithoutReload(bool* reloadResources)
{
    *reloadResources = false;
    return true;
}
bool AcquireNothing() { return true; }
void ReleaseNothing() {}
void PresentNothing() {}
void NothingHeldBack() {}
void NoBlitShader(GfxDevice&) {}
std::shared_ptr<MTLDevice> NoMetalDevice() { return nullptr; }
MTLCommandQueue* NoCommandQueue() { return nullptr; }
RenderSurfaceBase* NoSurface() { return nullptr; }
void NoFrameStart() {}
void NoScreen(int* width, int* height) { *width = *height = 0; }

// Entries are matched by position, so their order must follow the struct's; NoSurface stands
// twice, for colour and for depth.
const GfxShellInterface kDefaultShell = {NoRenderingAPI, UseCurrentContext, AlwaysValid, UsableWithoutReload,
                                         AcquireNothing, ReleaseNothing, PresentNothing, NothingHeldBack,
                                         NoBlitShader, NoMetalDevice, NoCommandQueue, NoSurface,
                                         NoSurface, NoFrameStart, NoScreen};
GfxShellInterface s_Shell = kDefaultShell;
}

void SetGfxShellInterface(const GfxShellInterface* shell)
{
    s_Shell = shell != nullptr ? *shell : kDefaultShell;
}

const GfxShellInterface& GetGfxShellInterface()
{
    // The reference is to the live table, so a later SetGfxShellInterface changes what its holder
    // sees.
    return s_Shell;
}

/*
 * Builds a back end by its exact name and picks the default name from the environment.
 */
#include <cstdlib>

#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/UIKit/WindowBackend.h"

std::unique_ptr<UIKitBackend> CreateUIKitBackend(const std::string& name)
{
    if (name == "headless")
        return std::make_unique<HeadlessBackend>();
    if (name == "window")
        return std::make_unique<WindowBackend>();
    return nullptr;
}

const char* DefaultUIKitBackendName()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as no display.
    return (x11 && *x11) || (wayland && *wayland) ? "window" : "headless";
}

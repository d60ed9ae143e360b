#pragma once

// What the scripting API reads of the application shell's displays. The shell owns the display
// surfaces and sits above the engine, so it installs these when it registers its lists. This
// platform drives one screen, which every display handle names. Until they are installed a display
// reads as 0 x 0 without surfaces.
struct DisplayBindingHooks
{
    void (*renderingResolution)(void* display, int& width, int& height) = nullptr;
    void (*nativeSurfaces)(void* display, void*& colorSurface, void*& depthSurface) = nullptr;
};

void SetDisplayBindingHooks(const DisplayBindingHooks& hooks);

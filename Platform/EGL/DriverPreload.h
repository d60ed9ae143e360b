#pragma once

#include <string>

// Mesa's driver, with the LLVM it links, is the largest library a GL start maps, and loading it is
// most of what the first EGL display costs. StartDriverPreload loads it on a helper thread from the
// moment it is called, so the work is done or under way when EGL opens the driver, and EGL then
// finds it already loaded. The driver is Mesa's software one (one file with the hardware ones on
// distributions that link them together), from the folder beside Mesa's EGL library or the first
// folder of LIBGL_DRIVERS_PATH, MESA_LOADER_DRIVER_OVERRIDE naming another; nothing is loaded when
// none is there; both variables are read when the preload starts. The libraries' own start-up reads
// the environment on the helper thread, so the caller sets every variable it means to before the
// start and none until FinishDriverPreload. FinishDriverPreload waits for the helper and drops its
// references: the driver stays for as long as EGL holds it. A start before the last one finished
// does nothing.
void StartDriverPreload();
void FinishDriverPreload();

// The driver file the preload loaded (empty until FinishDriverPreload, or when it found none).
std::string PreloadedDriverPath();

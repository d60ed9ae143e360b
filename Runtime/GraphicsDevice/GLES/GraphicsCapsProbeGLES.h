#pragma once

#include <string>

class ApiGLES;
struct GraphicsCaps;

// The capability probe of the OpenGL ES back end. It runs once per device
// initialisation, on the thread whose GL context is current, after the entry
// points are loaded and the GL version is known.

// Fills GraphicsCaps and its GLES tail for `level` and points g_GraphicsCapsGLES at the tail.
void ProbeGraphicsCapsGLES(ApiGLES& api, GraphicsCaps& caps, int level);
// Fills the texture, render-texture and random-write format tables; reads the vendor flags.
void ProbeTextureFormatsGLES(ApiGLES& api, GraphicsCaps& caps);
// Whether a 16x16 texture of the render-texture format completes a framebuffer.
bool ProbeRenderTextureFormatGLES(ApiGLES& api, int renderTextureFormat);
// Clears every capability flag whose entry points the context did not provide,
// so that no caller reaches a null or stub entry point through a set flag.
void ClearCapsWithoutEntryPointsGLES(const ApiGLES& api, GraphicsCaps& caps);

bool HasTextureStorageGLES(const ApiGLES& api);
bool HasDepthStencilTexturesGLES(const ApiGLES& api, const GraphicsCaps& caps);
int ShaderLevelForGLLevel(int level);

// Parses a GL_VERSION string: esMajorVersion from "OpenGL ES <major>.<minor> [driver]"
// (0 otherwise), the fourth word as the driver version when present (else left as is),
// and the device version ("OpenGL ..." as given, else prefixed with "OpenGL ").
void ParseVersionStringGLES(const std::string& version, int& esMajorVersion, std::string& driverVersion,
                            std::string& deviceVersion);
// Physical memory in MB rounded up to a power of two, divided by 4.
float VideoMemoryMBFromSystemMemory(int systemMemoryMB);

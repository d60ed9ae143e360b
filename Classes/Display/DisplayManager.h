#pragma once

#include <cstdint>
#include <memory>

class UIView;
class UIWindow;
class GLESContext;

// Rendering API values of the shell.
enum
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The per-display surface record. Render plug-ins receive pointers to it, so field order and
// widths are fixed.
struct ZolvaDisplaySurfaceBase
{
    void* renderColorSurface;
    void* renderDepthSurface;
    void* systemColorBuffer;
    void* systemDepthBuffer;
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvPixelBuffer;
    uint32_t renderWidth;
    uint32_t renderHeight;
    uint32_t systemWidth;
    uint32_t systemHeight;
    int32_t msaaSamples;
    int32_t useCVTextureCache;
    int32_t srgb;
    int32_t noDepthStencil;
    int32_t screenshotSource;
    int32_t api;
};

// The request to (re)create a display surface.
struct RenderingSurfaceParams
{
    int32_t msaaSamples;
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t srgb;
    int32_t noDepthStencil;
    int32_t useCVTextureCache;
};

// The main screen's connection: its window, its view and its surface record. This platform has
// one screen, so the manager holds exactly one connection.
struct ZolvaDisplaySurfaceGLES;

class DisplayConnection
{
public:
    DisplayConnection();
    // Frees the surface record and its GL objects.
    ~DisplayConnection();

    // Stores both and takes the view's size in pixels as the screen size.
    void createWithWindow(UIWindow* window, UIView* view);
    // Creates the surface record when there is none (on the engine's main context).
    void initRendering();
    // Remakes what the request and the view's current size change. False, with an error logged,
    // when the framebuffer the engine renders into is not complete afterwards.
    bool recreateSurface(const RenderingSurfaceParams& params);
    // Prepares and presents the frame, then applies a pending rendering-resolution request.
    void present();
    // Takes effect at the end of the next present.
    void requestRenderingResolution(double width, double height);
    ZolvaDisplaySurfaceGLES* surfaceGLES() const;

    UIWindow* window() const { return m_Window; }
    UIView* view() const { return m_View; }
    ZolvaDisplaySurfaceBase* surface() const;
    double screenWidth() const { return m_ScreenWidth; }
    double screenHeight() const { return m_ScreenHeight; }
    uint64_t presentCount() const { return m_PresentCount; }

private:
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    double m_ScreenWidth = 0;
    double m_ScreenHeight = 0;
    std::unique_ptr<ZolvaDisplaySurfaceGLES> m_Surface;
    uint64_t m_PresentCount = 0;
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1;
    double m_RequestedHeight = -1;
};

class DisplayManager
{
public:
    // Creates the singleton; a second call is a programming error.
    static void Initialize();
    static DisplayManager& Instance();
    // Drops the singleton (a new launch in the same process, as tests do).
    static void Destroy();

    DisplayConnection* mainDisplay() { return &m_Main; }
    int displayCount() const { return 1; }
    void startFrameRendering() {}
    void endFrameRendering() {}
    void present();
    void updateDisplayListInZolva();

private:
    DisplayConnection m_Main;
};

// Multisampling is available on the main display's context (set by InitRenderingGLES).
bool IsMultisampleSupported();
// Sets the capability flags from the selected API and its extensions; the API must be OpenGL ES.
void InitRenderingGLES();
// Writes the frame last presented on the main display to a PNG file; false when there is no
// frame or the file could not be written.
bool ZolvaWriteLastFrame(const char* path);

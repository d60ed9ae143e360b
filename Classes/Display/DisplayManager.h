#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class UIScreen;
class UIView;
class UIWindow;
class GLESContext;
class LowerResBlitTexture;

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

struct ZolvaDisplaySurfaceGLES;
struct ZolvaDisplaySurfaceMTL;

// One screen's connection: its window, its view and its surface record. The main screen's is
// wired to the shell's main window and view at launch; another screen gets a window and a
// rendering view of its own the first time the engine asks for it. Main thread only.
class DisplayConnection
{
public:
    explicit DisplayConnection(UIScreen* screen);
    // Frees the surface record, its GPU objects and the engine's surfaces over them.
    ~DisplayConnection();

    // Stores both (borrowed) and takes the view's size in pixels as the screen size.
    void createWithWindow(UIWindow* window, UIView* view);
    // For a screen other than the main one: a window on the screen's bounds and a view (a
    // rendering view when asked) at the screen's scale, shown at once when asked. A connection
    // that has a view keeps it. The main screen's connection must use createWithWindow.
    void createView(bool useForRendering, bool show = true);
    // Shows or hides the connection's window.
    void shouldShowWindow(bool show);
    // Creates the surface record of the selected API when there is none: under OpenGL ES on the
    // engine's main context, under Metal with the view's layer, the Metal device and a new
    // command queue.
    void initRendering();
    // Remakes what the request and the view's current size change. False, with an error logged,
    // when the OpenGL ES framebuffer the engine renders into is not complete afterwards.
    bool recreateSurface(const RenderingSurfaceParams& params);
    // Prepares and presents the frame, then applies a pending rendering-resolution request.
    void present();
    // Takes effect at the end of the next present.
    void requestRenderingResolution(double width, double height);
    // The record typed for its API; null without one. Asking for the other API's is a
    // programming error that stops the process.
    ZolvaDisplaySurfaceGLES* surfaceGLES() const;
    ZolvaDisplaySurfaceMTL* surfaceMTL() const;

    UIScreen* screen() const { return m_Screen; }
    UIWindow* window() const { return m_Window; }
    UIView* view() const { return m_View; }
    ZolvaDisplaySurfaceBase* surface() const;
    double screenWidth() const { return m_ScreenWidth; }
    double screenHeight() const { return m_ScreenHeight; }
    uint64_t presentCount() const { return m_PresentCount; }
    double requestedWidth() const { return m_RequestedWidth; }
    double requestedHeight() const { return m_RequestedHeight; }

private:
    UIScreen* m_Screen;
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    // A secondary screen's own window and view.
    std::shared_ptr<UIWindow> m_OwnWindow;
    std::shared_ptr<UIView> m_OwnView;
    double m_ScreenWidth = 0;
    double m_ScreenHeight = 0;
    // At most one of the two exists.
    std::unique_ptr<ZolvaDisplaySurfaceGLES> m_SurfaceGLES;
    std::unique_ptr<ZolvaDisplaySurfaceMTL> m_SurfaceMTL;
    uint64_t m_PresentCount = 0;
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1;
    double m_RequestedHeight = -1;
};

// The connections of all screens, one per screen, kept from the screen's connection until it
// disconnects. Listens to the screens' connection notifications. Main thread only.
class DisplayManager
{
public:
    // Creates the singleton; a second call is a programming error.
    static void Initialize();
    static DisplayManager& Instance();
    // Drops the singleton (a new launch in the same process, as tests do).
    static void Destroy();

    // Registers every connected screen.
    DisplayManager();
    ~DisplayManager();

    // Creates the screen's connection, replacing an earlier one.
    void registerScreen(UIScreen* screen);
    int displayCount() const { return static_cast<int>(m_Displays.size()); }
    // The screen's connection; null when it has none.
    DisplayConnection* display(UIScreen* screen) const;
    bool displayAvailable(UIScreen* screen) const { return display(screen) != nullptr; }
    DisplayConnection* mainDisplay() const { return m_Main; }
    // Every connection that has a surface.
    void enumerateDisplays(const std::function<void(DisplayConnection*)>& block) const;
    // The per-display frame steps of every display with a surface: under Metal the frame's
    // drawable is taken, and released at the end; nothing is needed under OpenGL ES.
    void startFrameRendering();
    void endFrameRendering();
    // Presents every display that has a surface.
    void present();
    void updateDisplayListInZolva();
    void screenDidConnect(UIScreen* screen);
    // Cameras rendering into a going connection's surfaces are reset to the back buffer (under
    // OpenGL ES once the GPU is drained, so no frame still uses them) before it is removed.
    void screenDidDisconnect(UIScreen* screen);

private:
    std::map<UIScreen*, std::unique_ptr<DisplayConnection>> m_Displays;
    DisplayConnection* m_Main = nullptr;
};

// Multisampling is available on the main display's context (set by InitRenderingGLES).
bool IsMultisampleSupported();
// Sets the capability flags from the selected API and its extensions; the API must be OpenGL ES.
void InitRenderingGLES();
// Writes the frame last presented on the main display to a PNG file; false when there is no
// frame or the file could not be written.
bool ZolvaWriteLastFrame(const char* path);

// The engine's view of the displays. A screen without a connection makes these do nothing and
// leave their outputs untouched.
int ZolvaDisplayCount();
int ZolvaDisplayAvailable(UIScreen* screen);
// Gives the connection a view (shown at once) and a surface at the system size when it has
// none (or, under Metal, one without a layer), then, under OpenGL ES, makes the main display's
// context current again, and under Metal takes a drawable for the display.
void ZolvaEnsureDisplayInitialized(DisplayConnection* display);
void ZolvaDisplaySystemResolution(UIScreen* screen, int* width, int* height);
// Null out pointers are skipped.
void ZolvaDisplayRenderingSurfaces(UIScreen* screen, void** colorSurface, void** depthSurface);
// The main screen asks the engine's screen manager; another screen takes it at its next present.
void ZolvaSetDisplayRenderingResolution(UIScreen* screen, int width, int height);
// The OpenGL ES context of the main display's record (both answer the same); null without one.
// Only under OpenGL ES.
GLESContext* ZolvaMainDisplayContextGLES();
GLESContext* ZolvaContextForThreadGLES();
void ZolvaStartFrameRendering();
// Points the blit texture at a rendering surface's native texture before it is drawn: its size
// and texel size become the surface's (the vertical texel size negative under Metal), and its
// texture ID stands for `nativeTexture` in the device's texture-ID map (under OpenGL ES a
// texture record of the device, replacing any earlier value).
void ZolvaSetBlitTextureSource(LowerResBlitTexture* texture, int32_t api, void* nativeTexture, int width, int height);

#include <gtest/gtest.h>

// The engine's headers come before the X11 ones, whose macros (Status, None) clash with them.
#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/PlayerInterface/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard/KeyboardDelegate.h"
#include "Classes/UI/ZolvaViewControllerBase.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/WindowBackend.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Player/iOS/TouchTracking.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace
{
bool HasXServer()
{
    const char* display = getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Clears what an earlier test left in the shell's process-wide state.
void ResetShellState()
{
    ResetShellFlags();
    ComputeOSVersionFlags();
    ZolvaResetRenderingState();
    ZolvaViewControllerBase::ResetCachedAnswers();
    DisplayManager::Destroy();
}

// Launches the shell in the window and runs it until the game view is shown and the server had
// time to map the window; answers the window's X identifier, or "" (with a failure) when it
// could not launch.
std::string LaunchInWindow(WindowBackend& backend)
{
    ResetShellState();
    UIApplication& app = UIApplication::shared();
    if (!app.Launch(std::make_unique<ZolvaAppController>(), &backend))
    {
        ADD_FAILURE() << backend.GetFailureReason();
        return "";
    }
    for (int i = 0; i < 100 && !engineReady; ++i)
        app.RunOneRefresh();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!engineReady || !SDL_GetWindowWMInfo(backend.GetWindow(), &info))
    {
        ADD_FAILURE() << "the game view was not shown";
        app.Terminate();
        return "";
    }
    for (int i = 0; i < 30; ++i)
        app.RunOneRefresh();
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

// Runs xdotool with the arguments while the application refreshes, until the condition holds.
// A loaded machine may map the window late and the first attempt may come before it is viewable:
// the command is repeated a few times, each followed by up to ten seconds of refreshes. With
// --sync, xdotool waits for the pointer or the focus to change, which never happens while the
// window is not viewable: such an attempt is ended and the command made again.
template<class Condition>
bool RunXdotoolUntil(UIApplication& app, const char* const* argv, Condition condition)
{
    bool met = false;
    for (int attempt = 0; attempt < 3 && !met; ++attempt)
    {
        pid_t pid = 0;
        EXPECT_EQ(0, posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ)) << "xdotool is missing";
        if (pid == 0)
            return false;
        for (int i = 0; i < 600 && !met; ++i)
        {
            app.RunOneRefresh();
            met = condition();
        }
        int status = 0;
        // The condition may hold on a key's press while xdotool has its release still to send:
        // killed then, it would leave the key held on the server, repeating into the next test.
        for (int i = 0; i < 120 && met && waitpid(pid, &status, WNOHANG) == 0; ++i)
            app.RunOneRefresh();
        if (waitpid(pid, &status, WNOHANG) == 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
    return met;
}
}

// A real window under an X server: a click made by xdotool arrives in the engine as a touch.
// Skipped only when no X server is reachable (ctest runs this binary under xvfb-run).
TEST(ShellWindow, ClickArrivesAsATouchAtTheEnginePixel)
{
    if (!HasXServer())
        GTEST_SKIP() << "no X server";

    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    const std::string windowId = LaunchInWindow(backend);
    ASSERT_FALSE(windowId.empty());
    // The window is shown in landscape at 800x600 points, scale 1.
    EXPECT_EQ(800, GetShellEngine().GetScreenWidth());
    EXPECT_EQ(600, GetShellEngine().GetScreenHeight());

    // The pointer first leaves for the screen's far corner, outside the 800x600 window: a pointer an
    // earlier run left at the target point would not move, and the window would see no entry.
    const char* argv[] = {"xdotool", "mousemove", "--sync", "1023", "767", "mousemove", "--sync", "--window", windowId.c_str(),
                          "200", "150", "click", "1", nullptr};
    Touch touch{};
    const bool seen = RunXdotoolUntil(app, argv, [&touch] { return GetActiveTouchCount() > 0 && GetTouch(0, touch); });
    ASSERT_TRUE(seen) << "the click never arrived";
    EXPECT_EQ(0, touch.phase);
    EXPECT_FLOAT_EQ(200.0f, touch.position.x);
    EXPECT_FLOAT_EQ(450.0f, touch.position.y);

    app.Terminate();
}

namespace
{
// The engine's OpenGL ES device clearing its back buffer blue with a red top half each frame.
class DrawingEngine : public ShellEngine
{
public:
    GfxDeviceGLES* device = nullptr;
    LowerResBlitTexture* blitTexture = nullptr;

    void StartEngineGraphics() override
    {
        InstallGLESGlue();
        GfxShellInterface shell = GetGfxShellInterface();
        shell.createContextGLES = [](int) { return ZolvaGetMainGLESContext()->MakeCurrent(); };
        SetGfxShellInterface(&shell);
        GetGraphicsCaps() = GraphicsCaps();
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        SetGfxDevice(device);
        CreateTextureIdMap();
        ShellEngine::StartEngineGraphics();
    }
    void RunPlayerLoop() override
    {
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        device->BeginFrame();
        device->Clear(kGfxClearColor, blue, 1.0f, 0);
        const RenderSurfaceBase* target = device->GetBackBufferColorSurface();
        const int top[4] = {0, target->height / 2, target->width, target->height - target->height / 2};
        device->SetScissorRect(top);
        device->Clear(kGfxClearColor, red, 1.0f, 0);
        device->DisableScissor();
        device->EndFrame();
        device->PresentFrame();
    }
    LowerResBlitTexture* BlitTexture() override
    {
        if (blitTexture == nullptr)
            blitTexture = LowerResBlitTexture::Create(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
        return blitTexture;
    }
};

// The window's pixel as the X server shows it, top-left origin.
unsigned long WindowPixel(SDL_Window* window, int x, int y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return ~0ul;
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}
}

// The device renders into the display's buffers; at a lower rendering resolution its copy
// program draws the frame onto the system buffer, which the window shows.
TEST(ShellWindow, DeviceFramesReachTheWindowThroughTheCopyProgram)
{
    if (!HasXServer())
        GTEST_SKIP() << "no X server";

    ResetShellState();
    DrawingEngine engine;
    SetShellEngine(&engine);
    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    ASSERT_TRUE(app.Launch(std::make_unique<ZolvaAppController>(), &backend)) << backend.GetFailureReason();
    for (int i = 0; i < 100 && !engineReady; ++i)
        app.RunOneRefresh();
    ASSERT_TRUE(engineReady);
    // The window's OpenGL ES context comes from EGL, not GLX.
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    engine.SetRequestedRenderingSize(400, 300);
    const ZolvaDisplaySurfaceGLES* surface = GetAppController()->mainDisplay()->surfaceGLES();
    // The window may be mapped late on a loaded machine: its pixels are awaited.
    bool shown = false;
    for (int i = 0; i < 600 && !shown; ++i)
    {
        app.RunOneRefresh();
        shown = surface->targetColorRT != 0 && WindowPixel(backend.GetWindow(), 10, 590) == 0x0000FF;
    }
    EXPECT_TRUE(shown) << "the window never showed the frame";
    EXPECT_NE(0u, surface->targetColorRT);
    EXPECT_EQ(400u, surface->renderWidth);
    EXPECT_EQ(0xFF0000ul, WindowPixel(backend.GetWindow(), 10, 10));
    EXPECT_EQ(0xFF0000ul, WindowPixel(backend.GetWindow(), 790, 10));
    EXPECT_EQ(0x0000FFul, WindowPixel(backend.GetWindow(), 790, 590));

    app.Terminate();
    if (engine.blitTexture != nullptr)
        Object::DeleteObject(engine.blitTexture);
    SetGfxDevice(nullptr);
    ZOLVA_DELETE(engine.device, kMemGfxDevice);
    DestroyTextureIdMap();
    SetGfxShellInterface(nullptr);
    SetShellEngine(nullptr);
}

namespace
{
// The drawing engine's frames through the threaded device client: the render thread replays
// them on the OpenGL ES device and presents them.
class ThreadedDrawingEngine : public ShellEngine
{
public:
    GfxDevice* device = nullptr;
    int presented = 0;

    void StartEngineGraphics() override
    {
        InstallGLESGlue();
        GfxShellInterface shell = GetGfxShellInterface();
        shell.createContextGLES = [](int) { return ZolvaGetMainGLESContext()->MakeCurrent(); };
        SetGfxShellInterface(&shell);
        GetGraphicsCaps() = GraphicsCaps();
        device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kClientDeviceThreaded);
        SetGfxDevice(device);
        CreateTextureIdMap();
        ShellEngine::StartEngineGraphics();
    }
    void RunPlayerLoop() override
    {
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        device->BeginFrame();
        device->Clear(kGfxClearColor, blue, 1.0f, 0);
        const int top[4] = {0, 300, 800, 300};
        device->SetScissorRect(top);
        device->Clear(kGfxClearColor, red, 1.0f, 0);
        device->DisableScissor();
        device->EndFrame();
        device->PresentFrame();
        ++presented;
    }
};
}

// One run behind the threaded client: the frames the render thread presents reach the window.
TEST(ShellWindow, ThreadedClientFramesReachTheWindow)
{
    if (!HasXServer())
        GTEST_SKIP() << "no X server";

    ResetShellState();
    ThreadedDrawingEngine engine;
    SetShellEngine(&engine);
    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    ASSERT_TRUE(app.Launch(std::make_unique<ZolvaAppController>(), &backend)) << backend.GetFailureReason();
    for (int i = 0; i < 100 && !engineReady; ++i)
        app.RunOneRefresh();
    ASSERT_TRUE(engineReady);
    ASSERT_EQ(1, GetGfxThreadingMode());
    // The window may be mapped late on a loaded machine: its pixels are awaited.
    bool shown = false;
    for (int i = 0; i < 600 && !shown; ++i)
    {
        app.RunOneRefresh();
        shown = WindowPixel(backend.GetWindow(), 10, 590) == 0x0000FF && WindowPixel(backend.GetWindow(), 10, 10) == 0xFF0000;
    }
    EXPECT_TRUE(shown) << "the window never showed a frame of the render thread";
    EXPECT_GT(engine.presented, 0);

    // The client goes first: its render thread gives the context back before the app ends.
    SetGfxDevice(nullptr);
    ZOLVA_DELETE(engine.device, kMemGfxDevice);
    SetGfxThreadingMode(0);
    app.Terminate();
    DestroyTextureIdMap();
    SetGfxShellInterface(nullptr);
    SetShellEngine(nullptr);
}

namespace
{
// The device clearing its back buffer to the colour the test chose, one frame a refresh; while
// `drawing` is off a frame draws and presents nothing.
class FlatColourEngine : public DrawingEngine
{
public:
    float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    bool drawing = true;
    int presented = 0;

    void RunPlayerLoop() override
    {
        if (!drawing)
            return;
        device->BeginFrame();
        device->Clear(kGfxClearColor, colour, 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
        ++presented;
    }
    void Paint(float r, float g, float b)
    {
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
    }
};

// Runs refreshes until the engine presented one more frame; false when none came.
bool RunUntilPresented(UIApplication& app, FlatColourEngine& engine)
{
    const int before = engine.presented;
    for (int i = 0; i < 100 && engine.presented == before; ++i)
        app.RunOneRefresh();
    return engine.presented > before;
}

bool WindowViewable(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes attributes{};
    return SDL_GetWindowWMInfo(window, &info) && XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) &&
           attributes.map_state == IsViewable;
}
}

namespace
{
// Launches the app over a 600x800 window for a flat-colour engine that draws nothing yet, and
// waits for the engine and for the window to be mapped, which may come late on a loaded machine:
// the frames drawn after it reach a viewable window.
void StartFlatColourTest(UIApplication& app, WindowBackend& backend, FlatColourEngine& engine)
{
    engine.drawing = false;
    SetShellEngine(&engine);
    SetWindowScreenSettings({{600, 800}, false, false});
    ASSERT_TRUE(app.Launch(std::make_unique<ZolvaAppController>(), &backend)) << backend.GetFailureReason();
    for (int i = 0; i < 100 && !engineReady; ++i)
        app.RunOneRefresh();
    ASSERT_TRUE(engineReady);
    for (int i = 0; i < 600 && !WindowViewable(backend.GetWindow()); ++i)
        app.RunOneRefresh();
    ASSERT_TRUE(WindowViewable(backend.GetWindow()));
}

// Ends the app and puts back what StartFlatColourTest set up.
void EndFlatColourTest(UIApplication& app, FlatColourEngine& engine)
{
    app.Terminate();
    SetWindowScreenSettings({});
    if (engine.blitTexture != nullptr)
        Object::DeleteObject(engine.blitTexture);
    SetGfxDevice(nullptr);
    ZOLVA_DELETE(engine.device, kMemGfxDevice);
    DestroyTextureIdMap();
    SetGfxShellInterface(nullptr);
    SetShellEngine(nullptr);
}
}

// The window shows its first frame as soon as it is presented (the start-up is timed to it).
// Later presents are held back while the next frame is prepared: the window shows such a frame
// when the next one first draws, never that one's drawing in its place, and without a next
// frame within a refresh's time. The refreshes are not paced, as the anchors run them.
TEST(ShellWindow, AHeldBackFrameIsShownBeforeTheNextOneDraws)
{
    if (!HasXServer())
        GTEST_SKIP() << "no X server";

    ResetShellState();
    FlatColourEngine engine;
    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    ASSERT_NO_FATAL_FAILURE(StartFlatColourTest(app, backend, engine));

    engine.drawing = true;
    ASSERT_TRUE(RunUntilPresented(app, engine));
    EXPECT_EQ(0xFF0000ul, WindowPixel(backend.GetWindow(), 10, 10)) << "the first frame is shown at once";

    engine.Paint(0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(RunUntilPresented(app, engine));
    EXPECT_EQ(0xFF0000ul, WindowPixel(backend.GetWindow(), 10, 10)) << "the blue frame is held back";
    engine.Paint(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(RunUntilPresented(app, engine));
    EXPECT_EQ(0x0000FFul, WindowPixel(backend.GetWindow(), 10, 10)) << "the green frame's clear showed blue first";
    EXPECT_EQ(0x0000FFul, WindowPixel(backend.GetWindow(), 790, 590));

    engine.drawing = false;
    SDL_Delay(20);
    app.RunOneRefresh();
    EXPECT_EQ(0x00FF00ul, WindowPixel(backend.GetWindow(), 10, 10)) << "a refresh later the green frame is shown";

    EndFlatColourTest(app, engine);
}

namespace
{
// The device's frame in five colours: one in each corner, which tells the rows' order, the
// columns' and the channels' apart, and one between them.
class CornersEngine : public FlatColourEngine
{
public:
    void RunPlayerLoop() override
    {
        if (!drawing)
            return;
        const float middle[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        device->BeginFrame();
        device->Clear(kGfxClearColor, middle, 1.0f, 0);
        const RenderSurfaceBase* target = device->GetBackBufferColorSurface();
        const int w = target->width, h = target->height, side = 100;
        // Scissor rectangles count rows from the bottom.
        const struct
        {
            int rect[4];
            float colour[4];
        } corners[] = {
            {{0, h - side, side, side}, {1.0f, 0.0f, 0.0f, 1.0f}},
            {{w - side, h - side, side, side}, {0.0f, 1.0f, 0.0f, 1.0f}},
            {{0, 0, side, side}, {0.0f, 0.0f, 1.0f, 1.0f}},
            {{w - side, 0, side, side}, {32.0f / 255.0f, 64.0f / 255.0f, 128.0f / 255.0f, 1.0f}},
        };
        for (const auto& corner : corners)
        {
            device->SetScissorRect(corner.rect);
            device->Clear(kGfxClearColor, corner.colour, 1.0f, 0);
        }
        device->DisableScissor();
        device->EndFrame();
        device->PresentFrame();
        ++presented;
    }
};
}

// The window shows the frame's pixels as drawn, corners in place and colours exact: through a
// shared-memory image where the X server has them, through EGL's swap where it has not (ctest
// runs this test under a server without them too).
TEST(ShellWindow, AFrameIsShownWithItsCornersInPlace)
{
    if (!HasXServer())
        GTEST_SKIP() << "no X server";

    ResetShellState();
    CornersEngine engine;
    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    ASSERT_NO_FATAL_FAILURE(StartFlatColourTest(app, backend, engine));

    engine.drawing = true;
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(RunUntilPresented(app, engine));
    engine.drawing = false;
    SDL_Delay(20);
    app.RunOneRefresh();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(backend.GetWindow(), &info));
    EXPECT_EQ(XShmQueryExtension(info.info.x11.display) == True, backend.PresentsThroughSharedMemory());
    const struct
    {
        int x, y;
        unsigned long pixel;
    } expected[] = {{0, 0, 0xFF0000}, {99, 99, 0xFF0000}, {799, 0, 0x00FF00}, {700, 99, 0x00FF00}, {0, 599, 0x0000FF}, {99, 500, 0x0000FF}, {799, 599, 0x204080}, {700, 500, 0x204080}, {100, 100, 0xFFFF00}, {400, 300, 0xFFFF00}, {699, 499, 0xFFFF00}};
    for (const auto& point : expected)
        EXPECT_EQ(point.pixel, WindowPixel(backend.GetWindow(), point.x, point.y)) << "at " << point.x << "," << point.y;

    EndFlatColourTest(app, engine);
}

// A keyboard opened by the engine over a real window: text typed on the X server's keyboard goes
// into its field, and Return finishes the input with that text.
TEST(ShellWindow, TypedTextAndReturnFinishTheKeyboardsInput)
{
    if (!HasXServer())
        GTEST_SKIP() << "no X server";

    WindowBackend backend;
    UIApplication& app = UIApplication::shared();
    const std::string windowId = LaunchInWindow(backend);
    ASSERT_FALSE(windowId.empty());
    ZolvaConfigureKeyboard(0, 0, 0, 0, 0, "", "");
    ZolvaPresentKeyboard();
    EXPECT_EQ(1, ZolvaKeyboardActiveFlag());

    const char* argv[] = {"xdotool", "windowfocus", "--sync", windowId.c_str(), "key", "--delay", "20", "shift+z", "o", "l", "v", "a",
                          "space", "3", "d", "Return", nullptr};
    // The focus is waited for before typing, so an attempt ended for want of it typed nothing.
    const bool finished = RunXdotoolUntil(app, argv, [] { return ZolvaKeyboardDoneFlag() != 0; });
    // The application terminates whatever the outcome: a window left open at exit can hang it.
    EXPECT_TRUE(finished) << "Return never arrived";
    EXPECT_EQ("Zolva 3d", ZolvaCurrentKeyboardText());
    EXPECT_EQ(0, ZolvaKeyboardCanceledFlag());
    EXPECT_EQ(0, ZolvaKeyboardActiveFlag());

    app.Terminate();
}

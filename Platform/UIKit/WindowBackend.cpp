/*
 * Puts the application on an SDL window: it opens the window, paces refreshes, turns SDL events
 * into touches, keys and application events, and shows finished framebuffers. PresentFramebuffer
 * normally just records a frame and flushes; FinishPresent shows it later, called while waiting
 * for a refresh, by the next present, on Close or when the frame's context is destroyed. A frame
 * of the drawable's size is tried through shared memory first, and otherwise it is blitted and
 * swapped. Open has to succeed before events are delivered, contexts created or frames presented.
 */
#include "Platform/UIKit/WindowBackend.h"

#include "Platform/EGL/DriverModules.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Foundation/SessionBus.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UISystemOverlay.h"
#include "Platform/UIKit/SharedMemoryPresenter.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
const int kRefreshRate = 60;
// Open reads the size and orientation once, so they must be set before it. WaitForRefresh reads
// pacedRefresh on each call, so a change to that takes effect while running.
WindowScreenSettings s_ScreenSettings;
// The back end holding a frame back, told when a context goes (contexts outlive their window).
WindowBackend* s_HoldingBackend = nullptr;

// Owns the SDL context but only borrows the window, so MakeCurrent needs the window to be open
// still.
class WindowContext : public GLESContext
{
public:
    WindowContext(SDL_Window* window, SDL_GLContext context, int api) : m_Window(window),
                                                                        m_Context(context),
                                                                        m_API(api) {}
    ~WindowContext() override
    {
        // Must come before the deletion: a held frame lives in a framebuffer of its context, and
        // showing it makes that context current.
        if (s_HoldingBackend != nullptr)
            s_HoldingBackend->ForgetContext(m_Context);
        SDL_GL_DeleteContext(m_Context);
    }
    int GetAPI() const override { return m_API; }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_Window, m_Context) == 0; }
    // A null context releases whichever one is current on the calling thread.
    void ReleaseCurrent() override { SDL_GL_MakeCurrent(m_Window, nullptr); }
    void* GetNativeHandle() const override { return m_Context; }

private:
    SDL_Window* m_Window;
    SDL_GLContext m_Context;
    int m_API;
};

// Copies the framebuffer onto the window's own, scaled to the drawable, and swaps; the bindings
// and the scissor test are put back as found (the engine's graphics device caches them).
void CopyAndSwap(SDL_Window* window, uint32_t framebuffer, uint32_t width, uint32_t height)
{
    // OpenGL ES 2.0 has no framebuffer copy: its frames reach the window through shared memory.
    if (!CurrentContextHasReadFramebuffer())
    {
        // The frame is dropped each time, but the message is printed once per process rather than
        // once per frame.
        static bool reported = false;
        if (!reported)
            fprintf(stderr, "UIKit: an OpenGL ES 2.0 context shows frames only through shared-memory images "
                            "as large as the window\n");
        reported = true;
        return;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // OpenGL ES 3.0 binds the read and draw framebuffers separately, so both are saved.
    GLint savedRead = 0, savedDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw);
    // A held frame is copied while the next one is being set up, whose scissor may be on already.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor test also clips a blit, so leaving it on could update just a part of the window.
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Unscaled, the nearest texel is the one a linear filter would give, and the copy is a plain
    // one for the driver rather than a filtered draw.
    const bool unscaled = drawableWidth == static_cast<int>(width) && drawableHeight == static_cast<int>(height);
    // A 480x320 frame on a 960x640 drawable is stretched with the linear filter; on a 480x320
    // drawable it is copied texel for texel.
    glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, 0, drawableWidth, drawableHeight,
                      GL_COLOR_BUFFER_BIT, unscaled ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedDraw));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}
}

void SetWindowScreenSettings(const WindowScreenSettings& settings)
{
    s_ScreenSettings = settings;
}

bool WindowBackend::Open(UIApplication& app)
{
    // The contexts are OpenGL ES ones, which EGL makes natively. GLX would first match each of the
    // X server's frame-buffer configurations against the driver's (over a thousand of them on a
    // virtual server), the largest part of opening a window there. The environment may still ask
    // for GLX.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    bool started = false;
    {
        // The inner scope ends noBus as soon as SDL's video start has returned.
        const NoSessionBusLaunch noBus;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started)
        return Fail(std::string("no video: ") + SDL_GetError());
    // Set before the window is created, because SDL picks the window's pixel format and context
    // type from these attributes.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    const CGSize portraitSize = s_ScreenSettings.portraitSize;
    const int64_t orientation =
        s_ScreenSettings.portrait ? UIInterfaceOrientationPortrait : UIInterfaceOrientationLandscapeRight;
    // The configured size is the portrait one: 320x480 opens a 480x320 window in landscape.
    const CGSize shown = s_ScreenSettings.portrait ? portraitSize : CGSize{portraitSize.height, portraitSize.width};
    m_Window = SDL_CreateWindow("Zolva", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(shown.width),
                                static_cast<int>(shown.height), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!m_Window)
    {
        // Copied before the subsystem is shut down, since later SDL calls may replace the error
        // text. Unlike the failure above, video did start here and has to be stopped again.
        std::string reason = std::string("no window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(reason);
    }
    // The screen takes the portrait size in both cases, and boundsForOrientation answers for the
    // orientation asked about.
    UIScreen::mainScreen().Configure(portraitSize, 1.0);
    app.setStatusBarOrientation(orientation);
    // Device and interface start out equal, so UIWindow::attemptRotation finds nothing to turn
    // until the device orientation changes.
    UIDevice::current().setOrientation(orientation);
    // Refresh times count from here. The state below is reset so that a back end closed earlier
    // can be opened again.
    m_StartCounter = SDL_GetPerformanceCounter();
    m_Refresh = 0;
    m_Delivered = false;
    m_MouseDown = false;
    m_Fingers.clear();
    m_FrameHeld = false;
    m_Presents = 0;
    return true;
}

WindowBackend::WindowBackend() = default;

WindowBackend::~WindowBackend()
{
    // Contexts may be destroyed later than this back end, and their destructor calls through this
    // pointer when it is set.
    if (s_HoldingBackend == this)
        s_HoldingBackend = nullptr;
}

void WindowBackend::ShowFatalError(const char* title, const char* text)
{
    // SDL accepts a null window here and then shows the box without a parent.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, m_Window) != 0)
        fprintf(stderr, "WindowBackend: the error box could not be shown: %s\n", SDL_GetError());
}

void WindowBackend::Close()
{
    // Makes a second Close, or one after a failed Open, do nothing.
    if (!m_Window)
        return;
    // The held frame and the shared-memory presenter both work on the window, so they are dealt
    // with before it is destroyed.
    FinishPresent();
    m_SharedMemory.reset();
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

double WindowBackend::WaitForRefresh()
{
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Due times are counted from the start, not from the previous call, so small delays don't add
    // up: refresh 90 is due at 1.5 s. After a slow frame the next calls don't wait until the count
    // has caught up with the clock.
    const double due = static_cast<double>(++m_Refresh) / kRefreshRate;
    double now = static_cast<double>(SDL_GetPerformanceCounter() - m_StartCounter) / frequency;
    // A frame held back is shown before the refresh waits, and after a refresh's time at most.
    const bool waits = now < due && s_ScreenSettings.pacedRefresh;
    // The acquire load pairs with the release store in PresentFramebuffer, so m_HeldThread and
    // m_Held are visible once the flag is. Only the thread that presented shows the frame here,
    // because a context can be current on just one thread at a time. With pacing off nothing
    // waits, so the frame goes out once it has been held for a sixtieth of a second.
    if (m_FrameHeld.load(std::memory_order_acquire) && m_HeldThread.load() == std::this_thread::get_id() &&
        (waits || SDL_GetPerformanceCounter() - m_Held.since >= SDL_GetPerformanceFrequency() / kRefreshRate))
    {
        FinishPresent();
        // Showing the frame took time, so the clock is read again before the remaining delay is
        // worked out.
        now = static_cast<double>(SDL_GetPerformanceCounter() - m_StartCounter) / frequency;
    }
    if (now < due && s_ScreenSettings.pacedRefresh)
    {
        // The cast drops the fraction: with 12.5 ms left, the delay asked for is 12 ms.
        SDL_Delay(static_cast<Uint32>((due - now) * 1000.0));
        now = static_cast<double>(SDL_GetPerformanceCounter() - m_StartCounter) / frequency;
    }
    return now;
}

namespace
{
void (*s_KeyHandler)(int, bool) = nullptr;

struct KeyRow
{
    SDL_Keycode sdl;
    int engine;
};

// Maps SDL key codes outside the pass-through ranges of EngineKeyCodeForSDLKey to the engine's
// numbers; a key in neither place has no engine code.
const KeyRow kNamedKeys[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_CLEAR, 12}, {SDLK_RETURN, 13}, {SDLK_PAUSE, 19}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_DELETE, 127}, {SDLK_KP_0, 256}, {SDLK_KP_1, 257}, {SDLK_KP_2, 258}, {SDLK_KP_3, 259}, {SDLK_KP_4, 260}, {SDLK_KP_5, 261}, {SDLK_KP_6, 262}, {SDLK_KP_7, 263}, {SDLK_KP_8, 264}, {SDLK_KP_9, 265}, {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267}, {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269}, {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272}, {SDLK_UP, 273}, {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276}, {SDLK_INSERT, 277}, {SDLK_HOME, 278}, {SDLK_END, 279}, {SDLK_PAGEUP, 280}, {SDLK_PAGEDOWN, 281}, {SDLK_F1, 282}, {SDLK_F2, 283}, {SDLK_F3, 284}, {SDLK_F4, 285}, {SDLK_F5, 286}, {SDLK_F6, 287}, {SDLK_F7, 288}, {SDLK_F8, 289}, {SDLK_F9, 290}, {SDLK_F10, 291}, {SDLK_F11, 292}, {SDLK_F12, 293}, {SDLK_F13, 294}, {SDLK_F14, 295}, {SDLK_F15, 296}, {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303}, {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305}, {SDLK_LCTRL, 306}, {SDLK_RALT, 307}, {SDLK_LALT, 308}, {SDLK_RGUI, 309}, {SDLK_LGUI, 310}, {SDLK_MODE, 313}, {SDLK_HELP, 315}, {SDLK_PRINTSCREEN, 316}, {SDLK_SYSREQ, 317}, {SDLK_MENU, 319}, {SDLK_POWER, 320}, {SDLK_UNDO, 322}};
bool IsEditingKey(SDL_Keycode key)
{
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_BACKSPACE;
}
} // namespace

int EngineKeyCodeForSDLKey(int sdlKey)
{
    // SDL gives printable keys their ASCII value, with letters in lower case, so these ranges need
    // no table: SDLK_a is 97 and stays 97. Codes left out, such as 37 or 65 to 90, go on to the
    // table, find no row and yield 0.
    if ((sdlKey >= 33 && sdlKey <= 64 && sdlKey != 37) || (sdlKey >= 91 && sdlKey <= 122))
        return sdlKey;
    for (const KeyRow& row : kNamedKeys)
    {
        if (row.sdl == sdlKey)
            return row.engine;
    }
    // DeliverEvents takes 0 as "no key" and leaves the handler uncalled.
    return 0;
}

void SetWindowKeyHandler(void (*handler)(int keyCode, bool pressed))
{
    // Null turns key delivery off; DeliverEvents checks for it before calling.
    s_KeyHandler = handler;
}

void WindowBackend::DeliverEvents(UIApplication& app)
{
    // The platform activates an application right after its launch, focus or not.
    if (!m_Delivered)
    {
        // Set before the event is sent, so a delivery started from within its handling would not
        // send it a second time.
        m_Delivered = true;
        app.SendEvent(UIApplicationEvent::BecomeActive);
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(m_Window, &width, &height);
    // The keyboard types text only while a text input is the first responder.
    UISystemKeyboard& keyboard = UISystemKeyboard::shared();
    // Compared once per delivery, so a first responder that changes while events are handled
    // switches SDL's text input at the next call.
    const bool typing = keyboard.firstResponder() != nullptr;
    if (typing != (SDL_IsTextInputActive() == SDL_TRUE))
        typing ? SDL_StartTextInput() : SDL_StopTextInput();
    // Touches are gathered and sent as one batch after the loop, so keys, text and application
    // events from the same delivery are handled before them.
    std::vector<UITouchInput> touches;
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also reports fingers as a made-up mouse; those events are skipped because
                // the finger cases below already cover them.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                // A press while already down, or a release while up, is dropped, so began and
                // ended alternate for the mouse touch.
                if ((e.type == SDL_MOUSEBUTTONDOWN) == m_MouseDown)
                    break;
                m_MouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                touches.push_back({0, m_MouseDown ? UITouchPhaseBegan : UITouchPhaseEnded, {static_cast<double>(e.button.x), static_cast<double>(e.button.y)}});
                break;
            case SDL_MOUSEMOTION:
                // Movement without the button held is no touch.
                if (e.motion.which != SDL_TOUCH_MOUSEID && m_MouseDown)
                    touches.push_back({0, UITouchPhaseMoved, {static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)}});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
            {
                // SDL gives finger positions as fractions of the window: x 0.5 in a window 480
                // wide becomes 240.
                const CGPoint p{e.tfinger.x * width, e.tfinger.y * height};
                if (e.type == SDL_FINGERDOWN)
                {
                    // Each press gets a fresh number, even when SDL uses the same finger id again,
                    // so a new touch isn't taken for the continuation of an old one.
                    m_Fingers[e.tfinger.fingerId] = m_NextFingerId++;
                    touches.push_back({m_Fingers[e.tfinger.fingerId], UITouchPhaseBegan, p});
                    break;
                }
                auto it = m_Fingers.find(e.tfinger.fingerId);
                // A finger whose press was not seen, for instance one already down when Open
                // cleared the map, is ignored until it is pressed again.
                if (it == m_Fingers.end())
                    break;
                touches.push_back({it->second, e.type == SDL_FINGERUP ? UITouchPhaseEnded : UITouchPhaseMoved, p});
                // Erased last, because the touch above still reads its number through the
                // iterator.
                if (e.type == SDL_FINGERUP)
                    m_Fingers.erase(it);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event)
                {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        app.SendEvent(UIApplicationEvent::BecomeActive);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        app.SendEvent(UIApplicationEvent::ResignActive);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        app.SendEvent(UIApplicationEvent::EnterBackground);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        app.SendEvent(UIApplicationEvent::EnterForeground);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        app.SendEvent(UIApplicationEvent::Terminate);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_TEXTINPUT:
                keyboard.typeText(e.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                // Return and Backspace edit the first responder instead of reaching the game.
                if (keyboard.firstResponder() != nullptr && IsEditingKey(e.key.keysym.sym))
                {
                    // Only the press edits, but the release is swallowed too, so the key handler
                    // sees neither of them.
                    if (e.type == SDL_KEYDOWN)
                        e.key.keysym.sym == SDLK_BACKSPACE ? keyboard.pressBackspace() : keyboard.pressReturn();
                    break;
                }
                // Return answers the system's alert or sheet over the game.
                const bool isReturn = e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER;
                // PressReturn acts on the overlay, so it is tested last and reached only for a
                // Return press. A true answer means the key was used up.
                if (isReturn && e.type == SDL_KEYDOWN && UISystemOverlay::Shared().PressReturn())
                    break;
                // Auto-repeat becomes 0, so a key held down reaches the handler as a single press.
                const int code = e.key.repeat ? 0 : EngineKeyCodeForSDLKey(e.key.keysym.sym);
                if (code != 0 && s_KeyHandler != nullptr)
                    s_KeyHandler(code, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_QUIT:
                app.SendEvent(UIApplicationEvent::Terminate);
                break;
            default:
                break;
        }
    }
    if (!touches.empty())
        app.SendTouches(touches);
}

void WindowBackend::OnInterfaceOrientationChanged(int64_t orientation)
{
    if (!m_Window)
        return;
    // The window takes the shape of the new orientation: a 320x480 portrait screen gives 480x320
    // in landscape.
    const CGRect bounds = UIScreen::mainScreen().boundsForOrientation(orientation);
    SDL_SetWindowSize(m_Window, static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height));
}

void WindowBackend::OnIdleTimerChanged(bool disabled)
{
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

std::unique_ptr<GLESContext> WindowBackend::CreateGLESContext(int api)
{
    // SDL keeps attributes between calls, so the major version is set for each context; the minor
    // one stays 0 from Open. Any api other than 2 asks for version 3.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api == 2 ? 2 : 3);
    // On success SDL also makes the new context current on this thread.
    SDL_GLContext context = SDL_GL_CreateContext(m_Window);
    if (!context)
        return nullptr;
    PinDriverModulesForLeakCheck();
    return std::make_unique<WindowContext>(m_Window, context, api);
}

void WindowBackend::PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    // There is room for one held frame, so the previous one is shown before its record is
    // overwritten.
    FinishPresent();
    // The framebuffer is recorded by name and not copied, so its content has to stay untouched
    // until FinishPresent has read it.
    m_Held = {framebuffer, width, height, SDL_GL_GetCurrentContext(), SDL_GetPerformanceCounter()};
    m_HeldThread.store(std::this_thread::get_id());
    // Stored after the record and the thread id, so a thread that sees the flag also sees both.
    m_FrameHeld.store(true, std::memory_order_release);
    s_HoldingBackend = this;
    // The start-up is timed to the first frame on the screen.
    if (m_Presents++ == 0)
    {
        // m_Presents is 1 during this call, which is how PutThroughSharedMemory recognises the
        // first frame.
        FinishPresent();
        return;
    }
    // Hands the frame's commands to the driver now, so drawing can go on while the frame is held.
    glFlush();
}

void WindowBackend::FinishPresent()
{
    // The exchange claims the frame: of several calls only one sees true, and the rest return
    // without touching the window.
    if (!m_FrameHeld.exchange(false))
        return;
    s_HoldingBackend = nullptr;
    const SDL_GLContext current = SDL_GL_GetCurrentContext();
    // The framebuffer's name means something only in its own context, so that one is made current
    // if it isn't. When this fails, the frame is given up rather than retried, as its flag is
    // already cleared.
    if (current != m_Held.context && SDL_GL_MakeCurrent(m_Window, m_Held.context) != 0)
    {
        fprintf(stderr, "UIKit: a frame held back was not shown: %s\n", SDL_GetError());
        return;
    }
    if (!PutThroughSharedMemory())
        CopyAndSwap(m_Window, m_Held.framebuffer, m_Held.width, m_Held.height);
    // Gives the caller back the context it had; if there was none, the null releases the held
    // frame's context again.
    if (current != m_Held.context)
        SDL_GL_MakeCurrent(m_Window, current);
}

bool WindowBackend::PutThroughSharedMemory()
{
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_Window, &drawableWidth, &drawableHeight);
    // A frame the window scales is drawn onto it by the copy.
    if (drawableWidth != static_cast<int>(m_Held.width) || drawableHeight != static_cast<int>(m_Held.height))
        return false;
    // Made at the first frame of the drawable's size and kept until Close, so Start runs once per
    // opened window, whatever its outcome.
    if (!m_SharedMemory)
    {
        m_SharedMemory = std::make_unique<SharedMemoryPresenter>();
        m_SharedMemory->Start(m_Window);
    }
    // On false the caller falls back to the blit, so the frame still has a way to the window.
    if (!m_SharedMemory->Present(m_Held.framebuffer, m_Held.width, m_Held.height))
        return false;
    // The start-up is timed to the first frame on the screen.
    if (m_Presents == 1)
        m_SharedMemory->Sync();
    return true;
}

bool WindowBackend::PresentsThroughSharedMemory() const
{
    // False until a frame of the drawable's size has come by, since the presenter isn't created
    // before that.
    return m_SharedMemory && m_SharedMemory->Started();
}

void WindowBackend::ForgetContext(SDL_GLContext context)
{
    // Called while the context still exists, which FinishPresent relies on. A frame held from
    // another context stays held.
    if (m_FrameHeld && m_Held.context == context)
        FinishPresent();
}

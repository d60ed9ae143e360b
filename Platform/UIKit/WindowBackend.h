#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "Platform/UIKit/UIKitBackend.h"

struct SDL_Window;
typedef void* SDL_GLContext;
class SharedMemoryPresenter;

// The engine key code of an SDL key code: printable ASCII keys keep their code, the others take
// the engine's numbers (keypad 256-272, arrows and navigation 273-281, F1-F15 282-296, modifiers
// 300-313 and the rest); 0 for keys the engine has no code for.
int EngineKeyCodeForSDLKey(int sdlKey);
// Receives the window's key presses and releases as engine key codes (null: keys are dropped).
void SetWindowKeyHandler(void (*handler)(int keyCode, bool pressed));

// The screen a window opens with: its size in points held upright, whether it is shown upright
// (portrait) or turned right (landscape right), and whether refreshes are paced at 60 a second or
// come as fast as the frames do. Read when a window opens.
struct WindowScreenSettings
{
    CGSize portraitSize{600, 800};
    bool portrait = false;
    bool pacedRefresh = true;
};
void SetWindowScreenSettings(const WindowScreenSettings& settings);

// A real window (SDL2): the left mouse button and touch-screen fingers become touches, keys go
// to the key handler as engine key codes (repeats dropped) except that, while a text input is the
// first responder, typed text, Return and Backspace go to it (UISystemKeyboard), focus
// becomes activation and resignation, minimising and restoring the background and foreground
// transitions, and closing the window terminates. Refreshes are paced at 60 a second by the
// clock. The screen is the window: by default 600x800 points in portrait, shown in landscape
// right (800x600; see WindowScreenSettings); the window takes the swapped size when the
// interface turns.
class WindowBackend : public UIKitBackend
{
public:
    WindowBackend();
    ~WindowBackend() override;
    const char* GetName() const override { return "window"; }
    bool Open(UIApplication& app) override;
    void Close() override;
    double WaitForRefresh() override;
    void DeliverEvents(UIApplication& app) override;
    void OnInterfaceOrientationChanged(int64_t orientation) override;
    void OnIdleTimerChanged(bool disabled) override;
    // An error box over the window (or alone, before it opened); without a display it only logs.
    void ShowFatalError(const char* title, const char* text) override;
    std::unique_ptr<GLESContext> CreateGLESContext(int api) override;
    // Copies the framebuffer onto the window's own (scaled to the drawable) and swaps. Except for
    // the window's first frame, which is shown at once, both are held back: the frame's drawing is
    // flushed to the driver, whose rasteriser (Mesa's llvmpipe here) starts on a frame only then,
    // and the copy, which waits for the rasteriser, and the swap come at FinishPresent. The
    // player's loop finishes it when the next frame first draws (GfxShellInterface), so the
    // scripts and culling of that frame overlap the rasterising of this one. A refresh that is
    // paced and would wait finishes it first, and so does one that comes a refresh's time later.
    // On X11, a frame as large as the window is read back into a shared-memory image that the X
    // server copies onto the window (MIT-SHM), rather than copied and swapped: EGL's swap there
    // sends the whole frame through the server's socket. Without the extension the swap stays.
    void PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) override;
    void FinishPresent() override;
    // The context goes away: a frame held back on it is shown first.
    void ForgetContext(SDL_GLContext context);
    // Whether the window's frames went through a shared-memory image (false before the first).
    bool PresentsThroughSharedMemory() const;

    SDL_Window* GetWindow() const { return m_Window; }

private:
    SDL_Window* m_Window = nullptr;
    uint64_t m_StartCounter = 0;
    uint64_t m_Refresh = 0;
    bool m_Delivered = false;
    bool m_MouseDown = false;
    std::map<int64_t, int> m_Fingers;
    int m_NextFingerId = 1;
    // The frame held back: its framebuffer and size, the context it was drawn with, and when.
    struct HeldFrame
    {
        uint32_t framebuffer = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        SDL_GLContext context = nullptr;
        uint64_t since = 0;
    };
    HeldFrame m_Held;
    // The thread that presented the held frame owns its context: only that thread shows it (a
    // threaded device client presents on its render thread, whose next frame shows it).
    std::atomic<bool> m_FrameHeld{false};
    std::atomic<std::thread::id> m_HeldThread{};
    uint64_t m_Presents = 0;
    std::unique_ptr<SharedMemoryPresenter> m_SharedMemory;

    bool PutThroughSharedMemory();
};

#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

// Shows frames on an X11 window through a shared-memory image: the frame is read back into the
// segment, bottom row last, and the X server copies it from there. EGL's swap on X11 sends the
// whole frame through the socket instead, which costs the main thread several times as much.
// Used on the thread whose OpenGL ES context is current.
class SharedMemoryPresenter
{
public:
    SharedMemoryPresenter();
    ~SharedMemoryPresenter();
    SharedMemoryPresenter(const SharedMemoryPresenter&) = delete;
    SharedMemoryPresenter& operator=(const SharedMemoryPresenter&) = delete;

    // Whether the window is on a display with shared-memory images and a visual whose pixels are
    // read back as they are; logs why not, once.
    bool Start(SDL_Window* window);
    // Shows the framebuffer's pixels, which are as large as the window; false (logged once) when
    // the image could not be made, and the caller shows the frame otherwise.
    bool Present(uint32_t framebuffer, uint32_t width, uint32_t height);
    // Waits until the server shows what was put (the window's first frame is on the screen then).
    void Sync();
    bool Started() const { return m_Started; }
    // Gives the image and its segment back; Start is not needed again.
    void Release();
    void Stop();

private:
    struct Server;

    bool Refuse(const char* reason);
    bool Create(uint32_t width, uint32_t height);

    std::unique_ptr<Server> m_Server;
    bool m_Started = false;
    bool m_Refused = false;
};

// Whether the current context binds a read framebuffer apart from the draw one; OpenGL ES 2.0
// binds one framebuffer for both.
bool CurrentContextHasReadFramebuffer();

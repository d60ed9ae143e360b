/*
 * Copies a finished OpenGL ES frame to an X11 window by way of a memory segment shared with the X
 * server. Start() checks that the display and context suit the copy, Present() makes the image on
 * demand and fills it, and Release() or Stop() gives it back. A failed check or allocation goes
 * through Refuse(), which leaves the presenter stopped, so that Present() returns false until
 * Start() succeeds again. The image, its segment and its graphics context live and die together,
 * and a non-null image is the sign that all three exist.
 */
#include "Platform/UIKit/SharedMemoryPresenter.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <vector>

// Xlib's macros (None, Status, Bool) clash with the engine's names: its headers come last.
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

// What the X server side of the presenter holds.
struct SharedMemoryPresenter::Server
{
    // Borrowed from SDL with the window and never closed here; it must still be open whenever
    // Release() has an image to free.
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    // Pixels as OpenGL returns them, kept between frames so that a steady size needs no new
    // allocation.
    std::vector<unsigned char> rows;
};

namespace
{
// Static because an Xlib error handler gets no pointer of the caller's to report through.
bool s_AttachFailed = false;

int AttachError(Display*, XErrorEvent*)
{
    s_AttachFailed = true;
    return 0;
}
} // namespace

SharedMemoryPresenter::SharedMemoryPresenter() : m_Server(std::make_unique<Server>()) {}

SharedMemoryPresenter::~SharedMemoryPresenter()
{
    Release();
}

bool SharedMemoryPresenter::Start(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL compares this version with its own before it fills the structure in, so it must be set
    // first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Server& server = *m_Server;
    server.display = info.info.x11.display;
    server.window = info.info.x11.window;
    if (!XShmQueryExtension(server.display))
        return Refuse("the X server has no shared-memory images");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || strstr(extensions, "GL_EXT_read_format_bgra") == nullptr)
        return Refuse("the context reads no BGRA pixels");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(server.display, server.window, &attributes))
        return Refuse("the window's attributes were not answered");
    // With these masks a pixel stored low byte first lies in memory as blue, green, red and a
    // spare byte, just what a BGRA read delivers. Present() can therefore copy whole rows without
    // converting them.
    if (attributes.depth != 24 || attributes.visual->red_mask != 0xFF0000 || attributes.visual->green_mask != 0xFF00 ||
        attributes.visual->blue_mask != 0xFF)
        return Refuse("the window's visual is not 24-bit RGB");
    server.visual = attributes.visual;
    m_Started = true;
    return true;
}

bool SharedMemoryPresenter::Present(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    if (!m_Started)
        return false;
    Server& server = *m_Server;
    // The image is made at the first frame and again when the size changes, say from 640x480 to
    // 800x600.
    if ((server.image == nullptr || static_cast<uint32_t>(server.image->width) != width ||
         static_cast<uint32_t>(server.image->height) != height) &&
        !Create(width, height))
        return false;
    const bool readTarget = CurrentContextHasReadFramebuffer();
    const GLenum target = readTarget ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    // The caller's binding is saved here and put back after the read, so presenting does not
    // disturb its rendering state.
    GLint savedRead = 0;
    glGetIntegerv(readTarget ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &savedRead);
    glBindFramebuffer(target, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Four bytes a pixel: a 640x480 frame has rows of 2560 bytes and takes 1228800 bytes in all.
    // Rows are packed here, while the image's own stride is bytes_per_line.
    const size_t row = static_cast<size_t>(width) * 4;
    server.rows.resize(row * height);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                 server.rows.data());
    glBindFramebuffer(target, static_cast<GLuint>(savedRead));
    // The server is done with the segment once it answered the requests before this one, the
    // last frame's put among them.
    XSync(server.display, False);
    // The rows are read bottom-up; the image is top-down.
    for (uint32_t y = 0; y < height; ++y)
        memcpy(server.image->data + static_cast<size_t>(server.image->bytes_per_line) * y,
               server.rows.data() + row * (height - 1 - y), row);
    // The last argument asks for no completion event; the XSync of the next Present() is what
    // tells that the segment may be written again.
    XShmPutImage(server.display, server.window, server.gc, server.image, 0, 0, 0, 0, width, height, False);
    XFlush(server.display);
    return true;
}

void SharedMemoryPresenter::Sync()
{
    if (m_Server->image != nullptr)
        XSync(m_Server->display, False);
}

// Does nothing without an image, so it may be called repeatedly. m_Started stays as it is, and the
// next Present() makes a new image.
void SharedMemoryPresenter::Release()
{
    Server& server = *m_Server;
    if (server.image == nullptr)
        return;
    XShmDetach(server.display, &server.segment);
    // The server has handled the detach once this returns, before our own mapping goes.
    XSync(server.display, False);
    // For a shared-memory image this frees the structure but not the pixels, which shmdt unmaps
    // below.
    XDestroyImage(server.image);
    server.image = nullptr;
    shmdt(server.segment.shmaddr);
    XFreeGC(server.display, server.gc);
    server.gc = nullptr;
}

void SharedMemoryPresenter::Stop()
{
    Release();
    m_Started = false;
    m_Server->rows = {};
}

// Prints the first reason only, as m_Refused is never cleared, and returns false so that callers
// can return its result directly.
bool SharedMemoryPresenter::Refuse(const char* reason)
{
    if (!m_Refused)
        fprintf(stderr, "UIKit: frames go through EGL's swap: %s\n", reason);
    m_Refused = true;
    Stop();
    return false;
}

// On each failure the image is freed and nulled before Refuse(), whose Stop() calls Release():
// with an image still set, that would detach a segment the server never attached and free a
// missing graphics context.
bool SharedMemoryPresenter::Create(uint32_t width, uint32_t height)
{
    Release();
    Server& server = *m_Server;
    server.image = XShmCreateImage(server.display, server.visual, 24, ZPixmap, nullptr, &server.segment, width, height);
    if (server.image == nullptr)
        return Refuse("no shared-memory image was made");
    // The visual's depth of 24 does not fix the storage size: 24-bit pixels can also be packed in
    // three bytes, which would not match the four-byte rows.
    if (server.image->bits_per_pixel != 32 || server.image->byte_order != LSBFirst)
    {
        XDestroyImage(server.image);
        server.image = nullptr;
        return Refuse("the server's pixels are not 32-bit BGRA");
    }
    XShmSegmentInfo& segment = server.segment;
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(server.image->bytes_per_line) * height, IPC_CREAT | 0600);
    // A failed shmget takes the same -1 address that shmat returns on failure, so one test below
    // covers both.
    segment.shmaddr = segment.shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    if (segment.shmaddr == reinterpret_cast<char*>(-1))
    {
        // Marked for removal by hand, since a segment outlives the process that made it.
        if (segment.shmid >= 0)
            shmctl(segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(server.image);
        server.image = nullptr;
        return Refuse("no shared-memory segment was made");
    }
    server.image->data = segment.shmaddr;
    segment.readOnly = False;
    // A server that cannot attach (a remote one) answers with an error, caught here.
    s_AttachFailed = false;
    // Xlib's default handler would end the process on the error. XSync brings the server's answer
    // in while AttachError is still installed; restoring the old handler earlier would miss it.
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(AttachError);
    XShmAttach(server.display, &segment);
    XSync(server.display, False);
    XSetErrorHandler(previous);
    // The segment goes away once both sides detached.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (s_AttachFailed)
    {
        XDestroyImage(server.image);
        server.image = nullptr;
        shmdt(segment.shmaddr);
        return Refuse("the X server did not attach the shared-memory segment");
    }
    server.gc = XCreateGC(server.display, server.window, 0, nullptr);
    return true;
}

// Compares the 12 characters up to the major version's dot: "OpenGL ES 2.0" gives false and
// "OpenGL ES 3.2" true. With no version string the answer is true.
bool CurrentContextHasReadFramebuffer()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version == nullptr || strncmp(version, "OpenGL ES 2.", 12) != 0;
}

/*
 * Builds an OpenGL ES context in steps: check the client extensions, open and initialize the
 * display, choose a config, create the context. A step that fails in Create after the extension
 * check goes through Fail, which records the reason and tears down what exists. m_Display and
 * m_Context are null whenever there is nothing to release, and Destroy relies on that to be
 * callable at any point.
 */
#include "Platform/EGL/HeadlessGLESContext.h"

#include "Platform/EGL/DriverModules.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstring>

namespace
{
// Looks for the name as a whole word in the space-separated list. A plain strstr would also accept
// a longer name that merely contains it, so the search moves on until both ends of a match are a
// space or the string's edge.
bool HasClientExtension(const char* name)
{
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* p = strstr(extensions, name); p != nullptr; p = strstr(p + 1, name))
    {
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
}

HeadlessGLESContext::~HeadlessGLESContext()
{
    Destroy();
}

bool HeadlessGLESContext::Fail(const char* step)
{
    // The error is read before Destroy, whose own EGL calls would replace it.
    char text[128];
    snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", step, unsigned(eglGetError()));
    m_FailureReason = text;
    Destroy();
    return false;
}

bool HeadlessGLESContext::Create(int esMajorVersion)
{
    Destroy();
    m_FailureReason.clear();
    // Stays true until eglInitialize succeeds, so a failure up to there counts as an unavailable
    // display, while a failed config or context doesn't.
    m_DisplayUnavailable = true;
    if (!HasClientExtension("EGL_MESA_platform_surfaceless") || !HasClientExtension("EGL_EXT_platform_base"))
    {
        m_FailureReason = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return Fail("eglGetProcAddress(eglGetPlatformDisplayEXT)");

    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return Fail("eglGetPlatformDisplayEXT");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return Fail("eglInitialize");
    // Stored only once initialized: a Fail before this point finds m_Display null and terminates
    // nothing.
    m_Display = display;
    m_DisplayUnavailable = false;
    PinDriverModulesForLeakCheck();
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return Fail("eglBindAPI");

    // The surfaceless platform offers no window configs; pbuffer ones stand for "no surface".
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, esMajorVersion >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT,
                                       EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return Fail("eglChooseConfig");

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, esMajorVersion, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return Fail("eglCreateContext");
    m_Context = context;
    return true;
}

void HeadlessGLESContext::Destroy()
{
    if (m_Display == nullptr)
        return;
    if (m_Context != nullptr)
    {
        // EGL puts off destroying a context that is still current, so it is released first. This
        // sees only the calling thread's current context.
        if (eglGetCurrentContext() == m_Context)
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_Display, m_Context);
        m_Context = nullptr;
    }
    eglTerminate(m_Display);
    m_Display = nullptr;
}

bool HeadlessGLESContext::MakeCurrent()
{
    if (m_Context == nullptr)
        return false;
    if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
    {
        char text[96];
        // Unlike Fail, this keeps the display and context, so the call can be tried again.
        snprintf(text, sizeof(text), "eglMakeCurrent failed (EGL error 0x%04X)", unsigned(eglGetError()));
        m_FailureReason = text;
        return false;
    }
    return true;
}

void HeadlessGLESContext::ReleaseCurrent()
{
    if (m_Display != nullptr)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

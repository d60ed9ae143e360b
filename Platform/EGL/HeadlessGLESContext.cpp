#include "Platform/EGL/HeadlessGLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZOLVA_PIN_DRIVER_MODULES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_PIN_DRIVER_MODULES 1
#endif
#endif

namespace
{
#if ZOLVA_PIN_DRIVER_MODULES
// The leak check at exit runs after eglTerminate has unloaded Mesa's driver (and the LLVM it
// brought): what they keep for the life of the process would be reported from an unnamed module,
// which the suppression file cannot name. Sanitized builds keep the driver loaded to the end.
void PinDriverModules()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const char* name = info->dlpi_name;
            if (name != nullptr && (strstr(name, "/dri/") != nullptr || strstr(name, "libgallium") != nullptr))
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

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
    m_Display = display;
    m_DisplayUnavailable = false;
#if ZOLVA_PIN_DRIVER_MODULES
    PinDriverModules();
#endif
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

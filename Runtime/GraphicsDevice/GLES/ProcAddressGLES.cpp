/*
 * Resolves GL entry points and the current context through EGL, offering them as a plain function
 * and as one shared table built on first use.
 */
#include <EGL/egl.h>

#include "Runtime/GraphicsDevice/GLES/EntryPointsGLES.h"

namespace
{
void* EGLProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* EGLCurrentContext()
{
    return eglGetCurrentContext();
}
}

void* GetGLProcAddress(const char* name)
{
    return EGLProcAddress(name);
}

const PlatformFunctionsGLES& GetDefaultPlatformFunctionsGLES()
{
    static const PlatformFunctionsGLES s_Functions = {EGLProcAddress, EGLCurrentContext};
    return s_Functions;
}

#pragma once

#include <string>

// An OpenGL ES context without any surface, on Mesa's surfaceless EGL platform
// (EGL_MESA_platform_surfaceless). It serves headless runs and the GLES tests;
// a windowed shell creates its contexts elsewhere. It does not create surfaces,
// share lists or multiple contexts.
class HeadlessGLESContext
{
public:
    HeadlessGLESContext() = default;
    ~HeadlessGLESContext();
    HeadlessGLESContext(const HeadlessGLESContext&) = delete;
    HeadlessGLESContext& operator=(const HeadlessGLESContext&) = delete;

    // Opens the surfaceless display and creates an ES context of the major
    // version (2 or 3). False, with GetFailureReason set, when either fails.
    bool Create(int esMajorVersion);
    void Destroy();

    // Makes the context current on the calling thread (without surfaces).
    bool MakeCurrent();
    // Makes no context current on the calling thread.
    void ReleaseCurrent();

    bool IsCreated() const { return m_Context != nullptr; }
    // The EGL context handle (opaque), as eglGetCurrentContext reports it.
    void* GetNativeContext() const { return m_Context; }
    const std::string& GetFailureReason() const { return m_FailureReason; }
    // After a failed Create: whether it failed already at opening the display.
    bool IsDisplayUnavailable() const { return m_DisplayUnavailable; }

private:
    bool Fail(const char* step);

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    std::string m_FailureReason;
    bool m_DisplayUnavailable = false;
};

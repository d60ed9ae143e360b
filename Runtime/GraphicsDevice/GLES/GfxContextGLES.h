#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"

// Per-platform-context state of the GLES device: the objects GL does not share between
// contexts. Key 1 stands for the master context, the first one ever made current.
// Owned by the GLES device; used on the thread that owns the GL context.
class GfxContextGLES
{
public:
    enum : uintptr_t
    {
        kMasterContextKey = 1
    };

    struct ContextStateGLES
    {
        GLuint defaultVertexArray = 0; // 0 without vertex array objects
    };

    GfxContextGLES(ApiGLES& api, GfxDeviceLevelGL level, GfxDeviceLevelGL type);
    ~GfxContextGLES();
    GfxContextGLES(const GfxContextGLES&) = delete;
    GfxContextGLES& operator=(const GfxContextGLES&) = delete;

    // Selects (creating on first use) the state of `key` and rebuilds the GL cache for it:
    // the cache never survives a context switch.
    ContextStateGLES& MakeCurrent(uintptr_t key);
    // Deletes every context state with its GL objects; none is current afterwards.
    void ReleaseContexts();

    ContextStateGLES* GetCurrent() const { return m_Current; }
    uintptr_t GetCurrentKey() const { return m_CurrentKey; }
    size_t GetContextCount() const { return m_States.size(); }
    GfxDeviceLevelGL GetLevel() const { return m_Level; }
    GfxDeviceLevelGL GetType() const { return m_Type; }

private:
    ApiGLES& m_Api;
    std::map<uintptr_t, std::unique_ptr<ContextStateGLES>> m_States;
    uintptr_t m_CurrentKey;
    ContextStateGLES* m_Current;
    uintptr_t m_MasterKey;
    ContextStateGLES* m_Master;
    GfxDeviceLevelGL m_Level;
    GfxDeviceLevelGL m_Type;
};

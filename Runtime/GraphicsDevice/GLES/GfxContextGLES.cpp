/*
 * Keeps one default vertex array per platform context and switches the GL cache to the array of
 * the context made current. The first key ever seen also becomes the master, which key 1 then
 * selects whatever its own key was.
 */
#include "Runtime/GraphicsDevice/GLES/GfxContextGLES.h"

#include "Runtime/GraphicsDevice/GraphicsCaps.h"

GfxContextGLES::GfxContextGLES(ApiGLES& api, GfxDeviceLevelGL level, GfxDeviceLevelGL type)
    : m_Api(api),
      m_CurrentKey(0),
      m_Current(nullptr),
      m_MasterKey(0),
      m_Master(nullptr),
      m_Level(level),
      m_Type(type)
{
}

GfxContextGLES::~GfxContextGLES()
{
    ReleaseContexts();
}

GfxContextGLES::ContextStateGLES& GfxContextGLES::MakeCurrent(uintptr_t key)
{
    if (key == kMasterContextKey && m_Master != nullptr)
    {
        m_Current = m_Master;
        m_CurrentKey = m_MasterKey;
    }
    else if (m_Current == nullptr || key != m_CurrentKey)
    {
        auto it = m_States.find(key);
        if (it == m_States.end())
        {
            const bool first = m_States.empty();
            auto state = std::make_unique<ContextStateGLES>();
            if (GetGraphicsCaps().gles.hasVertexArrayObject)
                state->defaultVertexArray = m_Api.CreateVertexArray();
            it = m_States.emplace(key, std::move(state)).first;
            if (first)
            {
                m_Master = it->second.get();
                m_MasterKey = key;
            }
        }
        m_Current = it->second.get();
        m_CurrentKey = key;
    }
    // Runs even when the key has not changed, so a call with the current key still resets the GL
    // cache.
    m_Api.InitDefaultState(m_Current->defaultVertexArray);
    return *m_Current;
}

void GfxContextGLES::ReleaseContexts()
{
    // Goes before the map is emptied, as the names live in the states it owns.
    for (auto& entry : m_States)
        m_Api.DeleteVertexArray(entry.second->defaultVertexArray);
    m_States.clear();
    m_Current = nullptr;
    m_Master = nullptr;
    m_CurrentKey = 0;
    m_MasterKey = 0;
}

#include "Runtime/Terrain/Wind/TreeWindSystem.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
TreeWindSystem* s_System = nullptr;

void CreateSystem(void*)
{
    TreeWindSystem::Create();
}

void DestroySystem(void*)
{
    TreeWindSystem::Destroy();
}

RuntimeInitCallbacks::Registration s_TreeWindSystemInit(&CreateSystem, &DestroySystem, 0);
} // namespace

TreeWindSystem::TreeWindSystem() : m_Entries(kMemTerrain) {}

void TreeWindSystem::Create()
{
    if (s_System == nullptr)
        s_System = ZOLVA_NEW(TreeWindSystem, kMemTerrain)();
}

void TreeWindSystem::Destroy()
{
    ZOLVA_DELETE(s_System, kMemTerrain);
    s_System = nullptr;
}

TreeWindSystem* GetTreeWindSystem()
{
    return s_System;
}

void TreeWindSystem::RegisterWind(TreeWind& wind)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.wind == &wind; });
    if (found != m_Entries.end())
        return;
    wind.Advance(false, double(m_FrameTime));
    m_Entries.push_back({&wind, false});
}

void TreeWindSystem::UnregisterWind(TreeWind& wind)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.wind == &wind; });
    if (found != m_Entries.end())
        m_Entries.erase(found);
}

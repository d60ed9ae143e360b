/*
 * Looks declarations up by the bytes of their layout, so equal layouts share one pointer, which
 * the cache owns until Clear destroys it.
 */
#include "Runtime/GraphicsDevice/GfxBuffers.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    auto it = m_Declarations.find(layout);
    if (it != m_Declarations.end())
        return it->second;
    VertexDeclaration* declaration = CreateDeclaration(layout);
    m_Declarations.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (auto& entry : m_Declarations)
        DestroyDeclaration(entry.second);
    // Without this, later requests would return destroyed declarations.
    m_Declarations.clear();
}

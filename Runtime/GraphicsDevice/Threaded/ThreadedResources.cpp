/*
 * Creates and frees the client's declaration proxies and frees the combiners' stage copy, under
 * the same memory label; a new proxy has no real declaration yet.
 */
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

VertexDeclaration* ThreadedVertexDeclarationCache::CreateDeclaration(const VertexChannelsLayout& layout)
{
    return ZOLVA_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
}

void ThreadedVertexDeclarationCache::DestroyDeclaration(VertexDeclaration* declaration)
{
    ZOLVA_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

ClientTextureCombiners::~ClientTextureCombiners()
{
    if (stages != nullptr)
        ZOLVA_FREE(kMemGfxThread, stages);
}

#pragma once

#include <memory>

class MTLBuffer;
class MTLFunction;
class MTLRenderPipelineState;
class MTLVertexDescriptor;

// The record of the copy of a rendering surface onto a display's system surfaces under Metal, one
// for the process, owned by the shell. The graphics device fills it on its first copy and makes
// the pipeline state again when the destination's pixel format changes. The six objects are
// strong references, released in reverse order; the destination is only remembered, not owned.
struct FinalBlitStateMetal
{
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    std::shared_ptr<MTLBuffer> vertexBuffer;
    std::shared_ptr<MTLBuffer> indexBuffer;
    std::shared_ptr<MTLRenderPipelineState> pipelineState;
    std::shared_ptr<MTLVertexDescriptor> vertexDescriptor;
    void* lastDestination = nullptr;

    FinalBlitStateMetal() = default;
    FinalBlitStateMetal(const FinalBlitStateMetal&) = delete;
    FinalBlitStateMetal& operator=(const FinalBlitStateMetal&) = delete;
    ~FinalBlitStateMetal()
    {
        vertexDescriptor.reset();
        pipelineState.reset();
        indexBuffer.reset();
        vertexBuffer.reset();
        fragmentFunction.reset();
        vertexFunction.reset();
    }
};

#pragma once

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"

struct ShaderGlobalState;

// Runs the render manager's renderables of a loop's queue range in queue order, each once, as the
// loops' pass walks reach their queues. Lives on the stack of one loop call.
class RenderableCursor
{
public:
    RenderableCursor(const RenderLoop& loop, ShaderGlobalState& passState)
        : m_Renderables(GetRenderManager().GetRenderables()),
          m_Next(m_Renderables.lower_bound(loop.firstQueue)),
          m_CullData(*loop.cullResults),
          m_PassState(passState),
          m_LastQueue(loop.firstQueue)
    {
    }

    // Before a draw of the queue: when the queue is past the last one reached, flushes the batch
    // and runs the renderables up to it.
    void ReachQueue(int queue, BatchRenderer& batch)
    {
        if (queue <= m_LastQueue)
            return;
        batch.Flush();
        m_LastQueue = queue;
        RunThrough(queue);
    }

    // Every renderable not run yet whose queue is at most lastQueue.
    void RunThrough(int lastQueue)
    {
        for (; m_Next != m_Renderables.end() && m_Next->first <= lastQueue; ++m_Next)
            m_Next->second->RenderRenderable(m_CullData, m_PassState);
    }

private:
    const RenderManager::Renderables& m_Renderables;
    RenderManager::Renderables::const_iterator m_Next;
    const CameraCullData& m_CullData;
    ShaderGlobalState& m_PassState;
    int m_LastQueue;
};

// What a loop does before its first pass: the camera's view, the clear when asked, the scene's
// ambient light, then the camera's command buffers of the event before its opaque or transparent
// objects.
inline void BeginLoopRendering(const RenderLoop& loop, bool clearFirst, bool opaque, ShaderGlobalState& passState)
{
    GetGfxDevice().SetViewMatrix(loop.worldToCamera);
    if (clearFirst)
        loop.camera->Clear(false);
    const LightingHooks& lighting = GetLightingHooks();
    lighting.setupAmbient();
    loop.camera->GetCommandBuffers().Execute(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha,
                                             passState);
}

// After the last pass: the camera's view again and the command buffers of the event after them.
inline void EndLoopRendering(const RenderLoop& loop, bool opaque, ShaderGlobalState& passState)
{
    GetGfxDevice().SetViewMatrix(loop.worldToCamera);
    loop.camera->GetCommandBuffers().Execute(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha,
                                             passState);
}

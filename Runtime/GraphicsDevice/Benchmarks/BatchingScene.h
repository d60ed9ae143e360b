#pragma once

// One GLES device on Mesa llvmpipe (headless EGL) drawing into a 640 x 960 offscreen target, and
// 10,000 small quads scattered over it as the sprite workload places them: the frame the dynamic
// batching benchmarks measure, shared so that other batching paths compare against it in the
// same run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace batching_scene
{
const int kQuads = 10000;
const int kWidth = 640;
const int kHeight = 960;

struct QuadVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

// The places of the quads: 32 x 32 pixel sprites scattered over the target, as the sprite
// workload places them (device coordinates, unit quads scaled to their size).
inline std::vector<Matrix4x4f> MakeScatteredWorlds()
{
    std::vector<Matrix4x4f> worlds;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < kQuads; ++i)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, 0.0f));
        Matrix4x4f scale;
        scale.SetScale(Vector3f(64.0f / kWidth, 64.0f / kHeight, 1.0f));
        world *= scale;
        worlds.push_back(world);
    }
    return worlds;
}

// One GLES device drawing into a 640 x 960 offscreen target, kept for the whole run.
class BatchingScene
{
public:
    bool Create()
    {
        if (!m_Context.Create(3) || !m_Context.MakeCurrent())
        {
            fprintf(stderr, "no headless GLES context: %s\n", m_Context.GetFailureReason().c_str());
            return false;
        }
        SetGfxShellInterface(nullptr);
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        if (device == nullptr)
            return false;
        ApiGLES& api = device->GetApi();
        api.gl.glGenRenderbuffers(1, &m_Renderbuffer);
        api.gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        api.gl.glGenFramebuffers(1, &m_Framebuffer);
        api.BindFramebuffer(kFramebufferDraw, m_Framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        const int viewport[4] = {0, 0, kWidth, kHeight};
        device->SetViewport(viewport);
        GfxRasterState noCulling;
        noCulling.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(noCulling));
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        TextureCombiners* combiners = device->CreateTextureCombiners(0, nullptr);
        device->SetTextureCombinersThreadable(combiners, nullptr, nullptr, nullptr);
        device->DeleteTextureCombiners(combiners);

        const QuadVertex corners[4] = {{{0, 0, 0}, {255, 255, 255, 255}, {0, 0}},
                                       {{1, 0, 0}, {255, 255, 255, 255}, {1, 0}},
                                       {{1, 1, 0}, {255, 255, 255, 255}, {1, 1}},
                                       {{0, 1, 0}, {255, 255, 255, 255}, {0, 1}}};
        m_Quad.assign(corners, corners + 4);
        source.data = reinterpret_cast<const uint8_t*>(m_Quad.data());
        source.stride = sizeof(QuadVertex);
        source.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        source.layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        source.layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
        channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
        stride = GetBatchStride(source.layout, channelMask);
        declaration = device->GetVertexDeclaration(BuildBatchChannelLayout(source.layout, channelMask));
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);

        worlds = MakeScatteredWorlds();
        return true;
    }

    void Destroy()
    {
        if (device != nullptr)
        {
            device->GetApi().DeleteFramebuffer(m_Framebuffer);
            device->GetApi().gl.glDeleteRenderbuffers(1, &m_Renderbuffer);
            ZOLVA_DELETE(device, kMemGfxDevice);
            device = nullptr;
        }
        m_Context.Destroy();
    }

    // Starts a frame on the offscreen target, cleared to black.
    void BeginSceneFrame()
    {
        device->BeginFrame();
        // The end of a frame leaves the back buffer bound; this scene draws offscreen.
        device->GetApi().BindFramebuffer(kFramebufferDraw, m_Framebuffer);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
    }

    // The quads through one dynamic batch.
    void DrawFrame()
    {
        static const uint16_t kQuadIndices[4] = {0, 1, 2, 3};
        BeginSceneFrame();
        device->BeginDynamicBatching(channels, channelMask, stride, declaration, 4 * kQuads, 4 * kQuads,
                                     kPrimitiveQuads);
        for (const Matrix4x4f& world : worlds)
            device->DynamicBatchMesh(world, source, 0, 4, kQuadIndices, 4, 0);
        device->EndDynamicBatching(0);
        device->EndFrame();
    }

    // Whether the last frame drew anything (checked once, outside the timed loop).
    bool HasPixels()
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        device->GetApi().BindFramebuffer(kFramebufferRead, m_Framebuffer);
        device->GetApi().gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            if (pixels[i] != 0)
                return true;
        }
        return false;
    }

    GfxDeviceGLES* device = nullptr;
    BatchVertexSource source;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
    std::vector<Matrix4x4f> worlds;

private:
    HeadlessGLESContext m_Context;
    std::vector<QuadVertex> m_Quad;
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
};

// Draws a frame once and checks that it reached the target, then times draw frame after frame;
// with finish every frame also waits for the GPU. Skips when nothing was drawn.
template<class Draw>
void RunSceneFrames(benchmark::State& state, BatchingScene& scene, Draw draw, bool finish)
{
    draw();
    scene.device->FinishRendering();
    if (!scene.HasPixels())
    {
        state.SkipWithError("nothing reached the target");
        return;
    }
    for (auto _ : state)
    {
        draw();
        if (finish)
            scene.device->FinishRendering();
    }
    const GfxDeviceStats& stats = scene.device->GetFrameStats();
    state.counters["drawCallsPerFrame"] = double(stats.drawCalls) / double(state.iterations() + 1);
}
} // namespace batching_scene

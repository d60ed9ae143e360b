#pragma once

#include <gtest/gtest.h>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/Tests/MesaTestContext.h"

// A GLES device on Mesa (surfaceless EGL) drawing into an offscreen RGBA8 target of
// kSize x kSize, cleared to kClearColor, with identity matrices and no culling; the graphics
// capabilities are restored afterwards. Skips when the machine has no EGL display.
template<int Size>
class MesaTargetFixtureOf : public testing::Test
{
protected:
    enum
    {
        kSize = Size
    };
    static constexpr uint32_t kClearColor = 0x000000FFu; // opaque black, 0xRRGGBBAA

    void SetUp() override
    {
        if (!m_Mesa.Start())
            return;
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        ASSERT_NE(nullptr, device);

        ApiGLES& api = device->GetApi();
        api.gl.glGenRenderbuffers(1, &m_Renderbuffer);
        api.gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        api.gl.glGenFramebuffers(1, &m_Framebuffer);
        api.BindFramebuffer(kFramebufferDraw, m_Framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        ASSERT_TRUE(api.CheckFramebufferStatus(m_Framebuffer, kFramebufferReportIncomplete));

        const int viewport[4] = {0, 0, kSize, kSize};
        device->SetViewport(viewport);
        GfxRasterState noCulling;
        noCulling.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(noCulling));
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        ClearTarget();
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            ApiGLES& api = device->GetApi();
            api.DeleteFramebuffer(m_Framebuffer);
            if (m_Renderbuffer != 0)
                api.gl.glDeleteRenderbuffers(1, &m_Renderbuffer);
            ZOLVA_DELETE(device, kMemGfxDevice);
        }
        m_Mesa.Stop();
    }

    // Fixed-function mode without texture stages: draws show their vertex colours.
    void DrawVertexColours()
    {
        TextureCombiners* combiners = device->CreateTextureCombiners(0, nullptr);
        device->SetTextureCombinersThreadable(combiners, nullptr, nullptr, nullptr);
        device->DeleteTextureCombiners(combiners);
    }

    void ClearTarget()
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
    }

    // 0xRRGGBBAA of one pixel of the target.
    uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        PixelBytes(x, y, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }
    void PixelBytes(int x, int y, uint8_t rgba[4])
    {
        ApiGLES& api = device->GetApi();
        api.BindFramebuffer(kFramebufferRead, m_Framebuffer);
        api.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    std::vector<uint8_t> AllPixels()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        ApiGLES& api = device->GetApi();
        api.BindFramebuffer(kFramebufferRead, m_Framebuffer);
        api.gl.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The offscreen target's framebuffer, standing for the platform's back buffer.
    GLuint GetTargetFramebuffer() const { return m_Framebuffer; }

    GfxDeviceGLES* device = nullptr;

private:
    MesaDeviceTestContext m_Mesa;
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
};

using MesaTargetFixture = MesaTargetFixtureOf<32>;

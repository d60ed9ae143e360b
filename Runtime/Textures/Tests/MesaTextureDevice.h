#pragma once

#include <gtest/gtest.h>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/Tests/MesaTestContext.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Textures/TexturesRegistration.h"

// The OpenGL ES device on Mesa (surfaceless EGL) made the process device, with the texture format
// services installed and the program cache in a scratch folder; all undone on destruction,
// capabilities included. In a test body:
//     MesaTextureDevice mesa;
//     if (!mesa.Start())
//         return;  // skipped without an EGL display, failed otherwise
class MesaTextureDevice
{
public:
    MesaTextureDevice() = default;
    MesaTextureDevice(const MesaTextureDevice&) = delete;
    MesaTextureDevice& operator=(const MesaTextureDevice&) = delete;

    ~MesaTextureDevice()
    {
        if (device != nullptr)
        {
            SetGfxDevice(nullptr);
            ZOLVA_DELETE(device, kMemGfxDevice);
            SetTextureFormatServices(TextureFormatServices());
            SetRenderTextureFormatLookup(nullptr);
        }
        m_Mesa.Stop();
    }

    // Records a skip or a failure in the running test when there is no device.
    bool Start()
    {
        StartOrReport();
        return device != nullptr;
    }

    // The RGBA8 bytes of the width x height corner of the GL texture behind the engine's ID.
    std::vector<uint8_t> ReadTexture(TextureID texture, int width, int height)
    {
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        ApiGLES& api = device->GetApi();
        GLuint framebuffer = 0;
        api.gl.glGenFramebuffers(1, &framebuffer);
        api.BindFramebuffer(kFramebufferRead, framebuffer);
        api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      device->GetNativeTextureID(texture), 0);
        api.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        api.DeleteFramebuffer(framebuffer);
        return rgba;
    }

    GfxDeviceGLES* device = nullptr;

private:
    void StartOrReport()
    {
        if (!m_Mesa.Start())
            return;
        InstallTextureFormatServices();
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        ASSERT_NE(nullptr, device);
        SetGfxDevice(device);
    }

    MesaDeviceTestContext m_Mesa;
};

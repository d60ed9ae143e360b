#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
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
            SetTextureFormatServices(nullptr);
            SetRenderTextureFormatLookup(nullptr);
        }
        m_Context.Destroy();
        if (m_CapsSaved)
            GetGraphicsCaps() = m_SavedCaps;
        if (!m_Scratch.empty())
        {
            SetPlatformFolder(kPlatformFolderCaches, "");
            std::filesystem::remove_all(m_Scratch);
        }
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
        if (!m_Context.Create(3))
        {
            if (m_Context.IsDisplayUnavailable())
                GTEST_SKIP() << "no EGL display for a headless context: " << m_Context.GetFailureReason();
            FAIL() << m_Context.GetFailureReason();
        }
        ASSERT_TRUE(m_Context.MakeCurrent()) << m_Context.GetFailureReason();
        m_SavedCaps = GetGraphicsCaps();
        m_CapsSaved = true;
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES::SetPlatformFunctions(nullptr);
        SetGfxShellInterface(nullptr);
        char scratch[] = "/tmp/zolva-mesa-textures-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(scratch));
        m_Scratch = scratch;
        SetPlatformFolder(kPlatformFolderCaches, m_Scratch + "/caches");
        InstallTextureFormatServices();
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        ASSERT_NE(nullptr, device);
        SetGfxDevice(device);
    }

    HeadlessGLESContext m_Context;
    GraphicsCaps m_SavedCaps;
    bool m_CapsSaved = false;
    std::string m_Scratch;
};

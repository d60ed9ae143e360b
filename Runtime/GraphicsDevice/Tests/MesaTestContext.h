#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// Pixels as glReadPixels returns them (RGBA bytes, read as a big-endian word).
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;

// An ES 3 context on Mesa (surfaceless EGL), current on the calling thread.
class MesaTestContext
{
public:
    // Records a skip in the running test when the machine has no EGL display, a failure when
    // another step fails; true when the context is current.
    bool Start()
    {
        StartOrReport();
        return m_Current;
    }

    void Destroy()
    {
        m_Context.Destroy();
        m_Current = false;
    }

    HeadlessGLESContext& GetContext() { return m_Context; }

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
        m_Current = true;
    }

    HeadlessGLESContext m_Context;
    bool m_Current = false;
};

// A MesaTestContext made ready for a GLES device: fresh graphics capabilities, no platform
// functions or shell, and the caches folder (program binaries) in a scratch folder, never the
// user's. Stop, or destruction, destroys the context, restores the capabilities and removes the
// scratch folder; the caller deletes its device first.
class MesaDeviceTestContext
{
public:
    MesaDeviceTestContext() = default;
    MesaDeviceTestContext(const MesaDeviceTestContext&) = delete;
    MesaDeviceTestContext& operator=(const MesaDeviceTestContext&) = delete;
    ~MesaDeviceTestContext() { Stop(); }

    // Records a skip or a failure in the running test as MesaTestContext::Start does; true when
    // the context is current and prepared.
    bool Start()
    {
        StartOrReport();
        return m_Ready;
    }

    void Stop()
    {
        m_Context.Destroy();
        m_Ready = false;
        if (m_CapsSaved)
            GetGraphicsCaps() = m_SavedCaps;
        m_CapsSaved = false;
        if (!m_Scratch.empty())
        {
            SetPlatformFolder(kPlatformFolderCaches, "");
            std::filesystem::remove_all(m_Scratch);
            m_Scratch.clear();
        }
    }

    const std::string& GetScratchFolder() const { return m_Scratch; }
    HeadlessGLESContext& GetContext() { return m_Context.GetContext(); }

private:
    void StartOrReport()
    {
        if (!m_Context.Start())
            return;
        m_SavedCaps = GetGraphicsCaps();
        m_CapsSaved = true;
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES::SetPlatformFunctions(nullptr);
        SetGfxShellInterface(nullptr);
        std::string scratch = ScratchPath("zolva-mesa-XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(scratch.data()));
        m_Scratch = scratch;
        SetPlatformFolder(kPlatformFolderCaches, m_Scratch + "/caches");
        m_Ready = true;
    }

    MesaTestContext m_Context;
    GraphicsCaps m_SavedCaps;
    bool m_CapsSaved = false;
    bool m_Ready = false;
    std::string m_Scratch;
};

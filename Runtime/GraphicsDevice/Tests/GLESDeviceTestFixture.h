/*
 * Gives each derived test a fresh GLES device on the fake GL, and deletes it while the shell and
 * the fake are still in place.
 */
#pragma once

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

// The GLES device on the recording GL, behind a shell whose context creation always succeeds.
class GLESDeviceTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        FakeGLTest::SetUp();
        GfxShellInterface shell = GetGfxShellInterface();
        shell.createContextGLES = [](int) { return true; };
        SetGfxShellInterface(&shell);
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        ASSERT_NE(nullptr, device);
        // Drops whatever device creation recorded, so a test's call log holds only the calls it
        // causes itself.
        fake.ClearCalls();
    }

    void TearDown() override
    {
        ZOLVA_DELETE(device, kMemGfxDevice);
        SetGfxShellInterface(nullptr);
        FakeGLTest::TearDown();
    }

    GfxDeviceGLES* device = nullptr;
};

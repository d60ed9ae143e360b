#pragma once

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/RecordingGL.h"

// Runs the layer against the recording GL with a fresh capability record.
class FakeGLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fake.Reset();
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES::SetPlatformFunctions(&RecordingGL::Platform());
    }

    void TearDown() override
    {
        ApiGLES::SetPlatformFunctions(nullptr);
        SetupCommandLine(0, nullptr);
    }

    // Init and default state for `level`, then forget the calls made so far.
    void Start(ApiGLES& api, GfxDeviceLevelGL level = kGfxLevelESLast)
    {
        ASSERT_TRUE(api.Init(level, level));
        api.InitDefaultState(0);
        fake.ClearCalls();
    }

    RecordingGL& fake = RecordingGL::Get();
};

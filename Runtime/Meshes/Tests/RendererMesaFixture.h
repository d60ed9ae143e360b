#pragma once

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"

// The renderers' pixel tests: the Mesa target is the current device and draws positions and
// vertex colours through the fixed-function path. A fixture's SetUp returns early, after this
// one's, when there is no device.
class RendererMesaFixture : public MesaTargetFixture
{
protected:
    void SetUp() override
    {
        MesaTargetFixture::SetUp();
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        DrawVertexColours();
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        MesaTargetFixture::TearDown();
    }

    ChannelAssigns channels;
};

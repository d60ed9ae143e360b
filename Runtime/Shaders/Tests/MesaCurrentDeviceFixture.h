#pragma once

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"

// The Mesa device of a 16x16 target, made the current device for code that draws through it.
class MesaCurrentDeviceTest : public MesaTargetFixtureOf<16>
{
protected:
    void SetUp() override
    {
        MesaTargetFixtureOf<16>::SetUp();
        if (device != nullptr)
            SetGfxDevice(device);
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        MesaTargetFixtureOf<16>::TearDown();
    }

    // Draws one triangle over the whole target; the caller deletes the answered vertex buffer.
    VertexBuffer* DrawCoveringTriangle(const ChannelAssigns& channels)
    {
        const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
        VertexBuffer* vertices = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vertices, 0, 0, sizeof(triangle), triangle);
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        VertexStreamSource stream{vertices, 12};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
        return vertices;
    }
};

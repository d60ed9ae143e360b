#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Renderer;
struct ChannelAssigns;
struct MinMaxAABB;

// One vertex of a line strip: camera-space position, colour and one texture coordinate.
struct LineStripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineStripVertex) == 24, "line strips are drawn with a 24-byte stride");

// The stored look of a line (widths and end colours) and, during one draw, the strip builder's
// inputs: where the vertices and the bounds go, an optional five-colour table and the drawing
// camera's world-to-camera matrix.
struct LineParameters
{
    LineParameters() { cameraMatrix.SetIdentity(); }

    LineStripVertex* vertexOutput = nullptr;
    MinMaxAABB* boundsOutput = nullptr;
    const ColorRGBA32* colorTable = nullptr;
    ColorRGBA32 m_StartColor = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 m_EndColor = ColorRGBA32(0, 0, 0, 0);
    Matrix4x4f cameraMatrix;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enum : uint32_t
        {
            kFlags = 0x800
        };
        transfer.Transfer(startWidth, "startWidth", kFlags);
        transfer.Transfer(endWidth, "endWidth", kFlags);
        transfer.Transfer(m_StartColor, "m_StartColor", kFlags);
        transfer.Transfer(m_EndColor, "m_EndColor", kFlags);
    }
};

// Writes the camera-facing strip through count points (at least 2): two vertices per point, the
// width and colour running from the first point to the last, and grows the bounds output by every
// input point. Vertex output, bounds output and camera matrix must be set.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, size_t count);
// Strips build with wide vector code on processors that have it and with portable code
// elsewhere, to the same bits; off, every processor takes the portable code. Main thread.
void SetLineStripWideCode(bool enabled);

// The colour at a position along a five-colour table: entry k sits at k << 16, the fraction
// between entries is taken in 256ths. Exact 32-bit lane arithmetic, so the last entry is only
// approached.
ColorRGBA32 SampleColorTable(const ColorRGBA32* table, uint32_t position);

// Draws count world-space points as a strip for the current camera through the device's
// dynamic vertex buffer: the shared draw of line and trail renderers. parameters gets its
// vertex output, bounds output and camera matrix for the draw; bounds receives the points' box.
// False, with nothing drawn, without a current camera, fewer than 2 points or a buffer chunk.
bool DrawLineStrip(const Renderer& renderer, LineParameters& parameters, const Vector3f* points, size_t count,
                   MinMaxAABB& bounds, const ChannelAssigns& channels);

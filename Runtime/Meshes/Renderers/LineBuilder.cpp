#include "Runtime/Meshes/Renderers/LineBuilder.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"

namespace
{
// Position, colour and first texture coordinate.
constexpr uint32_t kLineStripChannels = 13;

// The colour at t between two colours, each channel blended in floats and packed back.
ColorRGBA32 BlendColors(ColorRGBA32 start, ColorRGBA32 end, float t)
{
    const float s = 1.0f - t;
    const ColorRGBA blended(s * start.r / 255.0f + t * end.r / 255.0f, s * start.g / 255.0f + t * end.g / 255.0f,
                            s * start.b / 255.0f + t * end.b / 255.0f, s * start.a / 255.0f + t * end.a / 255.0f);
    ColorRGBA32 packed;
    ColorRGBA32::FromFloat(packed, blended);
    return packed;
}
} // namespace

namespace
{
// The colour's word (red in the low byte): on a little-endian machine its four bytes as they lie,
// read and written whole.
uint32_t LoadColorWord(const ColorRGBA32& color)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        uint32_t word;
        std::memcpy(&word, &color, sizeof(word));
        return word;
    }
    else
        return color.AsWord();
}

ColorRGBA32 ColorFromWord(uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        ColorRGBA32 color;
        std::memcpy(&color, &word, sizeof(word));
        return color;
    }
    else
        return ColorRGBA32::FromWord(word);
}
} // namespace

ColorRGBA32 SampleColorTable(const ColorRGBA32* table, uint32_t position)
{
    const uint32_t k = position >> 16;
    const uint32_t f = (position >> 8) & 0xFFu;
    const uint32_t c0 = LoadColorWord(table[k]);
    const uint32_t c1 = LoadColorWord(table[k + 1]);
    const uint32_t low = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f + (c0 & 0xFF00FF00u)) & 0xFF00FF00u;
    return ColorFromWord(low | high);
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, size_t count)
{
    // The points go through in blocks, each step a plain loop over arrays that the compiler turns
    // into vector code; the arithmetic per point is the same as one point at a time, so the
    // results are too. Everything read per point is copied first: the vertex stores could
    // otherwise alias the parameters.
    constexpr size_t kBlock = 64;
    const Matrix4x4f toCamera = parameters.cameraMatrix;
    const float* const m = toCamera.m_Data;
    const ColorRGBA32* const colorTable = parameters.colorTable;
    const ColorRGBA32 startColor = parameters.m_StartColor, endColor = parameters.m_EndColor;
    const float startWidth = parameters.startWidth, endWidth = parameters.endWidth;
    MinMaxAABB& bounds = *parameters.boundsOutput;
    LineStripVertex* out = parameters.vertexOutput;
    const float last = float(count - 1);

    Vector3f low = bounds.m_Min, high = bounds.m_Max;
    float px[kBlock + 1], py[kBlock + 1], pz[kBlock + 1];
    float sideX[kBlock], sideY[kBlock], halfWidth[kBlock], t[kBlock];
    // The last point keeps the direction of the segment before it, which may lie in the block
    // before; a single point has none.
    float carriedX = 0.0f, carriedY = 0.0f, carriedZ = 0.0f;
    for (size_t begin = 0; begin < count; begin += kBlock)
    {
        const size_t n = count - begin < kBlock ? count - begin : kBlock;
        const bool hasNext = begin + n < count;
        const size_t transformed = n + (hasNext ? 1 : 0);
        // The bounds grow by the world points as they are read (the point after a block is read
        // twice, which changes nothing).
        for (size_t j = 0; j < transformed; ++j)
        {
            const Vector3f& v = points[begin + j];
            low = Min(low, v);
            high = Max(high, v);
            px[j] = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
            py[j] = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
            pz[j] = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        }
        // Directions towards each point's successor, across the camera's view: the x and y of
        // p x d.
        const size_t withSuccessor = transformed - 1;
        for (size_t j = 0; j < withSuccessor; ++j)
        {
            const float dx = px[j] - px[j + 1], dy = py[j] - py[j + 1], dz = pz[j] - pz[j + 1];
            sideX[j] = py[j] * dz - pz[j] * dy;
            sideY[j] = pz[j] * dx - px[j] * dz;
        }
        if (withSuccessor > 0)
        {
            const size_t j = withSuccessor - 1;
            carriedX = px[j] - px[j + 1];
            carriedY = py[j] - py[j + 1];
            carriedZ = pz[j] - pz[j + 1];
        }
        if (!hasNext)
        {
            const size_t j = n - 1;
            sideX[j] = py[j] * carriedZ - pz[j] * carriedY;
            sideY[j] = pz[j] * carriedX - px[j] * carriedZ;
        }
        for (size_t j = 0; j < n; ++j)
        {
            const float lengthSquared = sideX[j] * sideX[j] + sideY[j] * sideY[j];
            const float inverse = lengthSquared != 0.0f ? 1.0f / std::sqrt(lengthSquared) : 1.0f;
            sideX[j] *= inverse;
            sideY[j] *= inverse;
            t[j] = float(begin + j) / last;
            halfWidth[j] = ((1.0f - t[j]) * startWidth + t[j] * endWidth) * 0.5f;
        }
        for (size_t j = 0; j < n; ++j)
        {
            const ColorRGBA32 color = colorTable != nullptr ? SampleColorTable(colorTable, uint32_t(t[j] * 262143.0f))
                                                            : BlendColors(startColor, endColor, t[j]);
            const float dx = sideX[j] * halfWidth[j], dy = sideY[j] * halfWidth[j];
            out[0] = LineStripVertex{Vector3f(px[j] - dx, py[j] - dy, pz[j]), color, Vector2f(t[j], 1.0f)};
            out[1] = LineStripVertex{Vector3f(px[j] + dx, py[j] + dy, pz[j]), color, Vector2f(t[j], 0.0f)};
            out += 2;
        }
    }

    bounds.m_Min = low;
    bounds.m_Max = high;
}

bool DrawLineStrip(const Renderer& renderer, LineParameters& parameters, const Vector3f* points, size_t count,
                   MinMaxAABB& bounds, const ChannelAssigns& channels)
{
    const RendererServices* services = GetRendererServices();
    Matrix4x4f worldToCamera, cameraToWorld;
    if (count < 2 || services == nullptr || services->getCurrentCameraMatrices == nullptr ||
        !services->getCurrentCameraMatrices(worldToCamera, cameraToWorld))
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(2 * count);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(LineStripVertex), vertexCount, 0, kPrimitiveTriangleStrip, &vertices, &indices))
        return false;
    parameters.vertexOutput = static_cast<LineStripVertex*>(vertices);
    parameters.boundsOutput = &bounds;
    parameters.cameraMatrix = worldToCamera;
    BuildLineStrip(parameters, points, count);
    vbo->ReleaseChunk(vertexCount, 0);
    // The vertices are in camera space: placed back by the camera's own matrix.
    device.SetWorldMatrix(cameraToWorld);
    renderer.ApplyCustomProperties();
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    vbo->DrawChunk(channels, formats != nullptr ? formats->GetVertexFormat(kLineStripChannels)->GetVertexDeclaration(channels.sourceMap)
                                                : nullptr);
    return true;
}

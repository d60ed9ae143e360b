#include "Runtime/Meshes/Renderers/LineBuilder.h"

#include <cmath>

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

ColorRGBA32 SampleColorTable(const ColorRGBA32* table, uint32_t position)
{
    const uint32_t k = position >> 16;
    const uint32_t f = (position >> 8) & 0xFFu;
    const uint32_t c0 = table[k].AsWord();
    const uint32_t c1 = table[k + 1].AsWord();
    const uint32_t low = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f + (c0 & 0xFF00FF00u)) & 0xFF00FF00u;
    return ColorRGBA32::FromWord(low | high);
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, size_t count)
{
    const Matrix4x4f& toCamera = parameters.cameraMatrix;
    MinMaxAABB& bounds = *parameters.boundsOutput;
    LineStripVertex* out = parameters.vertexOutput;
    const float last = float(count - 1);
    Vector3f low = bounds.m_Min, high = bounds.m_Max;
    Vector3f next = toCamera.MultiplyPoint3(points[0]);
    Vector3f direction(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        // The last point keeps the direction of the segment before it.
        if (i + 1 < count)
        {
            next = toCamera.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        // The x and y of p x d: across the segment as the camera sees it.
        float sideX = p.y * direction.z - p.z * direction.y;
        float sideY = p.z * direction.x - p.x * direction.z;
        const float lengthSquared = sideX * sideX + sideY * sideY;
        if (lengthSquared != 0.0f)
        {
            const float inverse = 1.0f / std::sqrt(lengthSquared);
            sideX *= inverse;
            sideY *= inverse;
        }

        const float t = float(i) / last;
        const float halfWidth = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const ColorRGBA32 color = parameters.colorTable != nullptr
                                      ? SampleColorTable(parameters.colorTable, uint32_t(t * 262143.0f))
                                      : BlendColors(parameters.m_StartColor, parameters.m_EndColor, t);
        const float dx = sideX * halfWidth, dy = sideY * halfWidth;
        out[0] = LineStripVertex{Vector3f(p.x - dx, p.y - dy, p.z), color, Vector2f(t, 1.0f)};
        out[1] = LineStripVertex{Vector3f(p.x + dx, p.y + dy, p.z), color, Vector2f(t, 0.0f)};
        out += 2;
        low = Min(low, points[i]);
        high = Max(high, points[i]);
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

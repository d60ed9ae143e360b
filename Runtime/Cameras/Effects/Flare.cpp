/*
 * Turns a flare asset into textured quads in camera space. Render reserves four vertices per
 * element in the dynamic buffer, has BuildVertices fill them, then releases and draws the chunk.
 * BuildVertices takes each element's texture rectangle from GetFlareImageRect, inset by the cached
 * m_HalfTexel. Loading the asset or setting its texture makes that cache negative, and the next
 * build computes it again.
 */
#include "Runtime/Cameras/Effects/Flare.h"

#include <cmath>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Textures/Texture.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Flare)

namespace
{
// Position, colour and uv0.
StaticVertexFormat s_FlareVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                       (1u << kShaderChannelTexCoord0));

ColorRGBA Times(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBA Times(const ColorRGBA& a, float s)
{
    return ColorRGBA(a.r * s, a.g * s, a.b * s, a.a * s);
}
} // namespace

ColorRGBA32 DecodeSRGBBytes(const ColorRGBA32& color)
{
    auto decode = [](uint8_t byte) { return ColorRGBA32::ChannelFromFloat(GammaToLinearSpace(float(byte) / 255.0f)); };
    return ColorRGBA32(decode(color.r), decode(color.g), decode(color.b), color.a);
}

FlareImageRect GetFlareImageRect(int layout, uint32_t index, const Vector2f& halfTexel)
{
    const float hx = halfTexel.x, hy = halfTexel.y;
    if (layout == 0)
    {
        if (index == 0)
            return {hx, 1.0f - hx, hy, 0.5f - hy};
        // Image 0 has returned already, so the unsigned index - 1 cannot wrap. Index 4 gives
        // column 1, row 1: 0.5 to 1 across and 0.75 to 1 down, before the inset.
        const float c = float((index - 1) % 2), r = float((index - 1) / 2);
        return {0.5f * c + hx, 0.5f * (c + 1.0f) - hx, 0.5f + 0.25f * r + hy, 0.5f + 0.25f * (r + 1.0f) - hy};
    }
    if (layout == 1)
    {
        // The large and medium images lie on the texture's left and top edges: no inset there.
        switch (index)
        {
            case 0:
                return {0.0f, 1.0f - hx, 0.0f, 0.5f - hy};
            case 1:
                return {0.0f, 0.5f - hx, 0.5f, 0.75f - hy};
            case 2:
                return {0.0f, 0.5f - hx, 0.75f, 1.0f - hy};
            default:
            {
                // Small images start at index 3 and fill the lower right quarter in two columns of
                // four rows. Index 10 gives column 1, row 3: 0.75 to 1 across and 0.875 to 1 down.
                const float c = float((index - 3) % 2), r = float((index - 3) / 2);
                return {0.5f + 0.25f * c + hx, 0.5f + 0.25f * (c + 1.0f) - hx, 0.5f + 0.125f * r + hy,
                        0.5f + 0.125f * (r + 1.0f) - hy};
            }
        }
    }
    // Wide enough that no stored layout overflows.
    const int64_t n = int64_t(layout) - 1;
    // Images run row by row. Layout 4 has n = 3, so index 5 is column 2, row 1: 2/3 to 1 across
    // and 1/3 to 2/3 down. Layout 1, which would make n zero, was handled above.
    const int64_t c = int64_t(index) % n, r = int64_t(index) / n;
    const float size = float(n);
    return {float(c) / size + hx, float(c + 1) / size - hx, float(r) / size + hy, float(r + 1) / size - hy};
}

Flare::Flare(MemLabelId label) : NamedObject(label) {}

Flare::~Flare() = default;

void Flare::RegisterClass()
{
    // The base class must have its record before this class names it as its parent.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "Flare", sizeof(Flare), &Object::ProduceHelper<Flare>, false);
}

void Flare::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Flare::RegisterClass, nullptr, nullptr, nullptr);
}

void Flare::SetDefaults()
{
    FlareElement element;
    element.m_ImageIndex = 0;
    element.m_Position = 0.0f;
    element.m_Size = 0.5f;
    element.m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    element.m_UseLightColor = true;
    element.m_Rotate = false;
    element.m_Zoom = true;
    element.m_Fade = true;
    // Replaces the whole list, so a reset leaves exactly one element, placed at the light.
    m_Elements.assign(1, element);
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    // The loaded data may name another texture, so the cached inset is dropped.
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.GetInstanceID() != 0 ? m_FlareTexture.Resolve() : nullptr;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

void Flare::SetTextureLayout(int layout)
{
    m_TextureLayout = layout;
}

void Flare::ComputeHalfTexel()
{
    const Texture* texture = GetTexture();
    // A missing texture gives zero, not the negative marker, so the lookup is not repeated on each
    // build; the zero stays until the cache is next dropped.
    m_HalfTexel = texture != nullptr ? Vector2f(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f)
                                     : Vector2f(0.0f, 0.0f);
}

void Flare::BuildVertices(const Vector3f& p, const ColorRGBA& slotColor, float intensity, float fogFactor,
                          bool linearColorSpace, FlareVertex* out)
{
    if (m_HalfTexel.x < 0.0f)
        ComputeHalfTexel();
    // Close to the screen centre (within about 0.003 units) the direction is ill-defined, so the x
    // axis stands in and the division by a tiny length is avoided.
    Vector2f direction(1.0f, 0.0f);
    const float lengthSquared = p.x * p.x + p.y * p.y;
    if (lengthSquared > 1e-5f)
    {
        const float length = std::sqrt(lengthSquared);
        direction = Vector2f(p.x / length, p.y / length);
    }
    // Fog is applied before intensity is used below, so it both dims colours and shrinks elements
    // that zoom: intensity 1 with fog factor 0.25 leaves 0.75.
    if (m_UseFog)
        intensity *= 1.0f - fogFactor;
    const float gamma = LinearToGammaSpace(intensity);

    for (const FlareElement& element : m_Elements)
    {
        const float t = element.m_Position;
        // The screen centre is x = y = 0 in camera space. For p = (4, 2, 10), position 0.5 gives
        // (2, 1, 10) and position 2 gives (-4, -2, 10); depth stays the same.
        const Vector3f centre((1.0f - t) * p.x, (1.0f - t) * p.y, p.z);
        // Scaling by depth cancels perspective shrinking, so the size on screen does not depend on
        // distance. Size 50 at depth 10 gives 5; with zoom and intensity 0.5 it gives 2.5.
        const float s = element.m_Size * p.z * (element.m_Zoom ? intensity * 0.01f : 0.01f);
        float a = s, b = s;
        if (element.m_Rotate)
        {
            // Here (a, b) is half the quad's diagonal, hence 1.4, roughly the square root of two,
            // to keep the unrotated size. One corner then points from the screen centre towards
            // the light.
            a = 1.4f * s * direction.x;
            b = 1.4f * s * direction.y;
        }
        const FlareImageRect rect = GetFlareImageRect(m_TextureLayout, element.m_ImageIndex, m_HalfTexel);

        ColorRGBA color;
        // m_Fade matters only for elements that take the light's colour; without it their colour
        // ignores intensity. Elements with their own colour are scaled by intensity either way.
        if (element.m_UseLightColor)
        {
            color = Times(element.m_Color, slotColor);
            if (element.m_Fade)
                color = Times(color, gamma);
        }
        else
            color = Times(element.m_Color, gamma);
        ColorRGBA32 bytes;
        ColorRGBA32::FromFloat(bytes, color);
        // Decoding comes after the scaling because gamma, and so the scaled colour, is in sRGB
        // terms.
        if (linearColorSpace)
            bytes = DecodeSRGBBytes(bytes);

        // Each corner offset is the previous one turned by 90 degrees, so a = b = s gives an
        // upright square and other pairs a rotated one. Rectangles are measured from the texture's
        // top but v runs from the bottom, hence 1 - top and 1 - bottom.
        out[0] = FlareVertex{Vector3f(centre.x - a, centre.y - b, centre.z), bytes, Vector2f(rect.right, 1.0f - rect.top)};
        out[1] = FlareVertex{Vector3f(centre.x + b, centre.y - a, centre.z), bytes, Vector2f(rect.left, 1.0f - rect.top)};
        out[2] = FlareVertex{Vector3f(centre.x + a, centre.y + b, centre.z), bytes, Vector2f(rect.left, 1.0f - rect.bottom)};
        out[3] = FlareVertex{Vector3f(centre.x - b, centre.y + a, centre.z), bytes, Vector2f(rect.right, 1.0f - rect.bottom)};
        out += 4;
    }
}

void Flare::Render(const Vector3f& p, const FlareSlot& slot, const ChannelAssigns& channels, float intensity)
{
    // Without elements there is nothing to draw, and no empty chunk is requested.
    if (m_Elements.empty())
        return;
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    void* memory = nullptr;
    const uint32_t vertexCount = uint32_t(m_Elements.size() * 4);
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(FlareVertex), vertexCount, 0, kPrimitiveQuads, &memory, nullptr))
        return;
    const LightingHooks& hooks = GetLightingHooks();
    const float fog = m_UseFog ? hooks.computeFogFactorExp2(p.z)
                               : 0.0f;
    BuildVertices(p, slot.color, intensity, fog, GetActiveColorSpace() == 1, static_cast<FlareVertex*>(memory));
    // The vertices must be complete before the chunk is released, and the release must precede the
    // draw; the memory belongs to the buffer and is not touched afterwards.
    vbo->ReleaseChunk(vertexCount, 0);
    VertexFormat* format = s_FlareVertexFormat.Get();
    vbo->DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.sourceMap) : nullptr);
}

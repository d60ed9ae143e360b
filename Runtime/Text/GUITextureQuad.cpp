/*
 * Builds the vertices and indices of a GUI quad and draws them through the passes of a material. A
 * caller makes one set of edges for the columns and one for the rows, and DrawGUIQuad crosses the
 * two into a 4 by 4 grid of vertices or takes just its outer corners. The shared material is
 * remembered by instance ID instead of by pointer, so once the ID no longer resolves, the next
 * request makes another.
 */
#include "Runtime/Text/GUITextureQuad.h"

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace TextRendering
{
namespace
{
// 12 bytes of position, 4 of colour and 8 of texture coordinates, without padding; the chunk's
// vertex stride is the size of this type, so its layout has to agree with s_QuadFormat.
struct GUIQuadVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUIQuadVertex) == 24, "GUI quads draw 24-byte vertices");

// Position, colour and the first texture coordinates.
StaticVertexFormat s_QuadFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
InstanceID s_Material = 0;

void WriteVertex(GUIQuadVertex& vertex, const GUIQuadEdges& columns, int column, const GUIQuadEdges& rows, int row,
                 ColorRGBA32 color)
{
    vertex.position = Vector3f(columns.position[column], rows.position[row], 0.0f);
    vertex.color = color;
    vertex.uv = Vector2f(columns.uv[column], rows.uv[row]);
}
} // namespace

// From 10 to 110 with borders 4 and 6 over 64 texels, the positions are 10, 14, 104, 110 and the
// coordinates 0, 0.0625, 0.90625, 1. From 110 to 10 the borders still point inward, giving 110,
// 106, 16, 10 with the same coordinates. texels must not be zero.
GUIQuadEdges MakeGUIQuadEdges(float start, float end, int startBorder, int endBorder, float texels)
{
    const float direction = end < start ? -1.0f : 1.0f;
    return {{start, start + direction * float(startBorder), end - direction * float(endBorder), end},
            {0.0f, float(startBorder) / texels, 1.0f - float(endBorder) / texels, 1.0f}};
}

float RoundGUIPixel(float value)
{
    float shifted = value + 0.5f;
    // The cast truncates toward zero, so -1.7, shifted to -1.2, would end up as -1; taking off
    // almost one more makes it about -2.2 and the result -2.
    if (shifted < 0.0f)
        shifted -= 0.99999994f;
    return float(int32_t(shifted));
}

bool DrawGUIQuad(const GUIQuadEdges& columns, const GUIQuadEdges& rows, bool singleQuad, ColorRGBA32 color,
                 Texture& texture, Material& material)
{
    const uint32_t vertices = singleQuad ? 4 : 16;
    const uint32_t indices = singleQuad ? 6 : 54;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    // Leaves before the material is touched, so a failed request does not change its texture.
    if (vbo == nullptr || !vbo->GetChunk(sizeof(GUIQuadVertex), vertices, indices, kPrimitiveTriangles, &vertexMemory, &indexMemory))
        return false;
    auto* quad = static_cast<GUIQuadVertex*>(vertexMemory);
    if (singleQuad)
    {
        WriteVertex(quad[0], columns, 0, rows, 0, color);
        WriteVertex(quad[1], columns, 3, rows, 0, color);
        WriteVertex(quad[2], columns, 0, rows, 3, color);
        WriteVertex(quad[3], columns, 3, rows, 3, color);
        const uint16_t pattern[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            indexMemory[i] = pattern[i];
    }
    else
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                WriteVertex(quad[row * 4 + column], columns, column, rows, row, color);
        uint16_t* index = indexMemory;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                // a is the cell's first corner, and a + 4 lies one row further on. Row 1, column 2
                // gives a = 6 and the triangles 6, 10, 7 and 7, 10, 11, wound like those of the
                // single quad.
                const uint16_t a = uint16_t(row * 4 + column);
                const uint16_t cell[6] = {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 5)};
                for (uint16_t value : cell)
                    *index++ = value;
            }
        }
    }
    vbo->ReleaseChunk(vertices, indices);

    material.SetTexture(FastPropertyName("_MainTex"), &texture);
    const int subShader = material.GetActiveSubShaderIndex();
    VertexFormat* format = s_QuadFormat.Get();
    // Without an active subshader no pass runs, yet the result is still true, because the chunk
    // was obtained.
    const int passCount = subShader >= 0 ? material.GetPassCount() : 0;
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass that yields no channels is skipped; the vertex declaration is looked up per pass,
        // since it depends on that pass's source map.
        if (const ChannelAssigns* channels = material.SetPass(pass, GetShaderGlobalState(), subShader))
            vbo->DrawChunk(*channels, format != nullptr ? format->GetVertexDeclaration(channels->sourceMap) : nullptr);
    }
    return true;
}

Material* GetGUITextureMaterial()
{
    Material* material = PPtr<Material>(s_Material).Resolve();
    if (material != nullptr)
        return material;
    Shader* shader = static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, "Internal-GUITexture.shader"));
    material = shader != nullptr ? Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave) : nullptr;
    // Storing 0 after a failure makes the next call try the shader again.
    s_Material = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ForgetGUITextureMaterial()
{
    s_Material = 0;
}
} // namespace TextRendering

/*
 * Turns a fixed-function pipeline state into Metal shader text and keeps the compiled programs for
 * reuse. The device's inputs are first reduced to a compact key; the key is looked up in a vertex
 * cache and a fragment cache, and a miss generates text from the key, compiles it and stores the
 * program. The vertex and fragment generators must agree on the names and conditions of the values
 * passed between them, since the two halves may be compiled apart and paired later. The uniform
 * structs do not depend on the key, so one pair of parameter tables, built from the same member
 * lists as the shader text, serves all the programs.
 */
#include "Runtime/GraphicsDevice/Metal/FixedFunctionMetal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"

namespace
{
using Key = FixedFunctionStateMetal;

bool StagePairsLess(const Key& a, const Key& b)
{
    for (int stage = 0; stage < a.stageCount && stage < 4; ++stage)
    {
        const auto left = std::tie(a.colorCombiners[stage], a.alphaCombiners[stage]);
        const auto right = std::tie(b.colorCombiners[stage], b.alphaCombiners[stage]);
        if (left != right)
            return left < right;
    }
    return false;
}

// The same fields in the same order as the OpenGL ES program caches.
struct VertexKeyLess
{
    // Covers what the vertex text depends on. alphaTest is left out because WriteVertex never
    // reads it, so two keys that differ only there share one vertex program. The combiner words
    // count because they decide which texture coordinates are passed on. A new key field that
    // alters the vertex text has to be added here, or a program built for another state would be
    // returned.
    bool operator()(const Key& a, const Key& b) const
    {
        const auto left = std::tie(a.lightTypes, a.cubeMask, a.stageCount, a.lightCount, a.fogMode, a.flags);
        const auto right = std::tie(b.lightTypes, b.cubeMask, b.stageCount, b.lightCount, b.fogMode, b.flags);
        return left != right ? left < right : StagePairsLess(a, b);
    }
};

// Leaves out the light fields and the flags, which WriteFragment does not read: a lit and an unlit
// state with equal stages, fog and alpha test share one fragment program.
struct FragmentKeyLess
{
    bool operator()(const Key& a, const Key& b) const
    {
        const auto left = std::tie(a.cubeMask, a.stageCount, a.fogMode, a.alphaTest);
        const auto right = std::tie(b.cubeMask, b.stageCount, b.fogMode, b.alphaTest);
        return left != right ? left < right : StagePairsLess(a, b);
    }
};

// Holds raw program pointers that the maps do not delete themselves; ClearFixedFunctionCachesMetal
// does that. The two maps fill independently, because their comparators treat different keys as
// equal.
struct Caches
{
    std::map<Key, GpuProgramMetal*, VertexKeyLess> vertex;
    std::map<Key, GpuProgramMetal*, FragmentKeyLess> fragment;
};

Caches& GetCaches()
{
    static Caches caches;
    return caches;
}

// Tells whether a combiner word reads the stage's texture, looking only at the sources its
// operation really uses: one for operation 0, three for 5 and 8, two for 1, 2 and 4. A texture
// named in an unused source does not count. An unknown operation gives false, which fits
// WriteCombiner, where it becomes a constant with no arguments.
bool UsesTexture(uint32_t word)
{
    const UnpackedTextureCombiner c = UnpackTextureCombiner(word);
    const int op = c.operation;
    if (op != 0 && op != 1 && op != 2 && op != 4 && op != 5 && op != 8)
        return false;
    const int used = op == 5 || op == 8 ? 3 : op == 0 ? 1
                                                      : 2;
    for (int k = 0; k < used; ++k)
        if (c.sources[k] == 1)
            return true;
    return false;
}

const char* TexcoordType(const Key& key, int stage)
{
    return (key.cubeMask >> stage) & 1 ? "float3" : "float2";
}

// True when the vertex text needs its vertexColor variable, which may still come from the ff_color
// uniform if the mesh has no colours.
bool ColorFromVertex(const Key& key)
{
    // Lit without colour material, the vertex colour is not read.
    return !((key.flags & Key::kLighting) &&
             !(key.flags & (Key::kColorMaterialAmbientDiffuse | Key::kColorMaterialEmission)));
}

// One member of a uniform struct: its Metal type and name as written in the shader, and the name
// of the engine parameter that feeds it.
struct UniformMember
{
    const char* type;
    std::string name;
    std::string builtin;
};

// The order here fixes both the struct in the shader text and the byte offsets FillTable computes,
// so the two cannot drift apart. Three matrices take bytes 0 to 191, textureST0 starts at 192,
// fogColor at 256 and light0Diffuse at 400.
std::vector<UniformMember> VertexUniformMembers()
{
    std::vector<UniformMember> m = {{"float4x4", "mvp", "glstate_matrix_mvp"},
                                    {"float4x4", "mv", "glstate_matrix_modelview0"},
                                    {"float4x4", "normalMatrix", "_glesNormalMatrix"}};
    for (int i = 0; i < 4; ++i)
        m.push_back({"float4", "textureST" + std::to_string(i), "_glesTextureST" + std::to_string(i)});
    const char* const rest[][2] = {{"fogColor", "_glesFogColor"},
                                   {"fogParams", "_glesFogParams"},
                                   {"lightmodel_ambient", "glstate_lightmodel_ambient"},
                                   {"ff_color", "_glesFFColor"},
                                   {"mat_ambient", "_glesFrontMaterial.ambient"},
                                   {"mat_diffuse", "_glesFrontMaterial.diffuse"},
                                   {"mat_specular", "_glesFrontMaterial.specular"},
                                   {"mat_shininess", "_glesFrontMaterial.shininess"},
                                   {"mat_emission", "_glesFrontMaterial.emission"}};
    for (const auto& r : rest)
        m.push_back({"float4", r[0], r[1]});
    const char* const lights[][2] = {{"Diffuse", "_glesLightColor"},
                                     {"Position", "zolva_LightPosition"},
                                     {"SpotDirection", "zolva_SpotDirection"},
                                     {"Atten", "zolva_LightAtten"}};
    // The lights are grouped by property, not by light: all eight Diffuse values come first, then
    // all eight Position values, so light0Position lies 128 bytes after light0Diffuse.
    for (const auto& l : lights)
        for (int i = 0; i < 8; ++i)
            m.push_back({"float4", "light" + std::to_string(i) + l[0], l[1] + std::to_string(i)});
    return m;
}

std::vector<UniformMember> FragmentUniformMembers()
{
    std::vector<UniformMember> m;
    for (int i = 0; i < 4; ++i)
        m.push_back({"float4", "textureEnvColor" + std::to_string(i), "_glesTextureEnvColor" + std::to_string(i)});
    m.push_back({"float4", "alphaTestReference", "_glesAlphaTestReference"});
    return m;
}

void WriteUniformStruct(std::ostringstream& out, const char* name, const std::vector<UniformMember>& members)
{
    out << "struct " << name << "\n{\n";
    for (const UniformMember& m : members)
        out << "\t" << m.type << "\t" << m.name << ";\n";
    out << "};\n";
}

// Writes the vertex half: input and output structs, lighting helpers if lit, the uniform struct
// and the main function. An input may be used in the main function only under the condition that
// declared it, or the text would not compile.
void WriteVertex(std::ostringstream& out, const Key& key)
{
    const bool lighting = key.flags & Key::kLighting;
    out << "struct ffpMtlVProgInput\n{\n\tfloat4\tpos [[attribute(0)]];\n";
    // Attribute numbers are handed out without gaps, in the order colour, normal, texture
    // coordinates. With colour and normals present and only stage 1 textured, they are colour 1,
    // normal 2 and texcoord1 3. The vertex layout bound with this program has to count the same
    // way.
    int a = 1;
    if (!(key.flags & Key::kNoVertexColor) && ColorFromVertex(key))
        out << "\tfloat4 color [[attribute(" << a++ << ")]];\n";
    if (key.flags & Key::kNormals)
        out << "\tfloat3 normal [[attribute(" << a++ << ")]];\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (CombinerUsesTexture(key, i))
            out << "\t" << TexcoordType(key, i) << " texcoord" << i << " [[attribute(" << a++ << ")]];\n";
    out << "};\n";

    out << "struct ffpMtlVProgOutput\n{\n\tfloat4\tscreen_pos [[position]];\n\tfloat4\tv_color;\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (CombinerUsesTexture(key, i))
            out << "\t" << TexcoordType(key, i) << " texcoord" << i << ";\n";
    // WriteFragment declares these two under the same condition; a change on one side must be made
    // on the other.
    if (key.fogMode > 0)
        out << "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    out << "\tfloat\tpoint_sz [[point_size]];\n};\n\n";

    out << "struct LightSourceParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tposition;\n\tfloat4\tatten;\n\tfloat3\tspotDirection;\n};\n"
        << "struct MaterialParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tspecular;\n\tfloat\tshininess;\n};\n\n";

    if (lighting)
    {
        // Declarations and bodies are parallel arrays, joined by index when the definitions are
        // written. The prototypes come first, so the helpers can call each other whatever their
        // order.
        const char* const declarations[5] = {
            "float3 direction(float4 from, float4 to)",
            "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat)",
            "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)",
            "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)",
            "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)"};
        for (const char* d : declarations)
            out << d << ";\n";
        std::string lightingBody = "\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
                                   "\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;\n";
        // The half vector uses a fixed view direction of (0, 0, 1) in eye space, so the highlight
        // does not depend on where the vertex lies. The test on NdotL keeps highlights off
        // surfaces turned away from the light.
        if (key.flags & Key::kSeparateSpecular)
            lightingBody += "\tif (NdotL > 0.0)\n\t{\n\t\tfloat3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));\n"
                            "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
                            "\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;\n    }\n";
        lightingBody += "\treturn color;\n";
        // Shared opening of the point and spot bodies. The squared distance is taken before
        // dirToLight is scaled to unit length, as the attenuation needs it: with atten.z 0.25 and
        // a distance of 2, distSqr is 4 and att is 1 / (1 + 1) = 0.5.
        const std::string pointStart = "    float3 dirToLight = direction(eyePosition, light.position);\n"
                                       "    float distSqr = dot(dirToLight, dirToLight);\n"
                                       "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                       "    dirToLight *= rsqrt(distSqr);\n";
        // The first body subtracts homogeneous points: with both w values 1 it is to minus from,
        // and with to.w 0 and from.w 1 it is to.xyz alone. In the spot body atten.x is the cosine
        // at which light begins and atten.y the slope from there: with 0.5 and 4, a rho of 0.625
        // gives 0.5 and a rho of 0.75 or more gives full light.
        const std::string bodies[5] = {
            "\treturn (to.xyz * from.w - from.xyz * to.w);\n",
            lightingBody,
            "    float3 dirToLight = light.position.xyz;\n"
            "    return clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n",
            pointStart + "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n",
            pointStart + "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
                         "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
                         "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
                         "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n"};
        for (int i = 0; i < 5; ++i)
            out << declarations[i] << "\n{\n"
                << bodies[i] << (i < 4 ? "}\n\n" : "}\n");
    }

    WriteUniformStruct(out, "ffpMtlVProgUniform", VertexUniformMembers());
    out << "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& mtl_u "
           "[[buffer(0)]])\n{\n\tffpMtlVProgOutput mtl_o;\n\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n\tmtl_o.point_sz = 1.0f;\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        if (!CombinerUsesTexture(key, i))
            continue;
        out << "\tmtl_o.texcoord" << i << " = mtl_i.texcoord" << i;
        // A cube map's coordinate is a direction, so it is passed on without the scale (xy) and
        // offset (zw) applied to 2D coordinates.
        if ((key.cubeMask >> i) & 1)
            out << ";\n";
        else
            out << " * mtl_u.textureST" << i << ".xy + mtl_u.textureST" << i << ".zw;\n";
    }
    if (ColorFromVertex(key))
        out << ((key.flags & Key::kNoVertexColor) ? "\tfloat4 vertexColor = mtl_u.ff_color;\n"
                                                  : "\tfloat4 vertexColor = mtl_i.color;\n");
    if (lighting)
    {
        // Colour material swaps the vertex colour in for material uniforms. ColorFromVertex is
        // true whenever either flag is set, so vertexColor has been declared by then.
        const char* diffuse = key.flags & Key::kColorMaterialAmbientDiffuse ? "vertexColor" : "mtl_u.mat_diffuse";
        const char* emission = key.flags & Key::kColorMaterialEmission ? "vertexColor" : "mtl_u.mat_emission";
        const char* ambient = key.flags & Key::kColorMaterialAmbientDiffuse ? "vertexColor" : "mtl_u.mat_ambient";
        out << "\tfloat3 color = " << emission << ".rgb + " << ambient << ".rgb * mtl_u.lightmodel_ambient.rgb;\n";
        // Without lights or without normals, the lit colour stays at emission plus ambient.
        if (key.lightCount > 0 && (key.flags & Key::kNormals))
        {
            out << "\tMaterialParameters mat;\n\tmat.diffuse = " << diffuse << ";\n\tmat.specular = mtl_u.mat_specular;\n"
                << "\tmat.shininess = mtl_u.mat_shininess.x;\n"
                << "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n";
            // eyePosition is read only by the spot and point calls below. The flag is set only if
            // every light has type 1, and then those calls are not written.
            if (!(key.flags & Key::kAllLightsDirectional))
                out << "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n";
            for (int i = 0; i < key.lightCount; ++i)
            {
                out << "\tLightSourceParameters light" << i << ";\n"
                    << "\tlight" << i << ".diffuse = mtl_u.light" << i << "Diffuse;\n"
                    << "\tlight" << i << ".position = mtl_u.light" << i << "Position;\n"
                    << "\tlight" << i << ".spotDirection = mtl_u.light" << i << "SpotDirection.xyz;\n"
                    << "\tlight" << i << ".atten = mtl_u.light" << i << "Atten;\n";
                // Each light has four bits, light 0 lowest: a lightTypes of 0x10 means light 0 is
                // a spot light (0) and light 1 directional (1). Values other than 0 and 1 are
                // treated as point lights.
                const uint32_t type = (key.lightTypes >> (4 * i)) & 15;
                if (type == 1)
                    out << "\tcolor += computeDirLight(light" << i << ", eyeNormal, mat);\n";
                else if (type == 0)
                    out << "\tcolor += computeSpotLight(light" << i << ", eyePosition, eyeNormal, mat);\n";
                else
                    out << "\tcolor += computePointLight(light" << i << ", eyePosition, eyeNormal, mat);\n";
            }
        }
        // Alpha is taken from the diffuse source alone; lighting changes only rgb.
        out << "    float alpha = " << diffuse << ".a;\n    mtl_o.v_color = float4(color, alpha);\n";
    }
    else
        out << "    mtl_o.v_color = vertexColor;\n";
    if (key.fogMode == 3 || key.fogMode == 2)
    {
        // Mode 2 is exponential fog and mode 3 squares the exponent. The base is 2, so a product
        // of 1 leaves half of the surface colour in either mode; a product of 2 leaves a quarter
        // in mode 2 and a sixteenth in mode 3.
        out << "\tfloat _patchFog = mtl_u.fogParams." << (key.fogMode == 3 ? "x" : "y") << " * mtl_o.screen_pos.z;\n";
        if (key.fogMode == 3)
            out << "\t_patchFog = _patchFog * _patchFog;\n";
        out << "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
    }
    else if (key.fogMode == 1)
        out << "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n";
    // fogVar is the share of surface colour that remains. Its alpha must be set to 1 before the
    // premultiplied fog colour is computed: that makes the fog's alpha 0, so the blend in the
    // fragment shader leaves the surface alpha unchanged for the alpha test.
    if (key.fogMode >= 1 && key.fogMode <= 3)
        out << "\tmtl_o.fogVar.a = 1.0;\n\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n";
    out << "\treturn mtl_o;\n};\n";
}

// Writes one combiner argument in brackets, which lets the caller join arguments with any
// operator. part selects the width: 0 for all four components, 1 for rgb, 2 for alpha. Modifiers 2
// and 3 invert the value, and 1 and 3 read its alpha: source 1 with modifier 3 and part 1 gives
// "(float4(1.0) - texture).aaa".
void WriteArgument(std::ostringstream& out, int stage, int part, int source, int modifier)
{
    out << "(";
    if (modifier == 2 || modifier == 3)
        out << "float4(1.0) - ";
    switch (source)
    {
        case 0:
            out << "prev";
            break;
        case 1:
            out << "texture";
            break;
        case 2:
            out << "mtl_u.textureEnvColor" << stage;
            break;
        case 3:
            out << "mtl_i.v_color";
            break;
        default:
            ErrorStringMsg("Error: Unsupported combiner source %d\n", source);
            out << "float4(1.0)";
            break;
    }
    out << ")";
    if (modifier <= 3)
    {
        static const char* const alpha[3] = {".aaaa", ".aaa", ".a"};
        static const char* const colour[3] = {".rgba", ".rgb", ".a"};
        out << ((modifier == 1 || modifier == 3) ? alpha : colour)[part];
    }
}

// Writes the assignment for one combiner word, to the whole colour or to its rgb or alpha part.
// Sums and differences are bracketed so that the scale appended at the end multiplies the whole
// result.
void WriteCombiner(std::ostringstream& out, int stage, uint32_t word, int part)
{
    static const char* const suffix[3] = {"", ".rgb", ".a"};
    static const char* const type[3] = {"float4", "float3", "float"};
    const UnpackedTextureCombiner c = UnpackTextureCombiner(word);
    auto arg = [&](int k, int asPart) { WriteArgument(out, stage, asPart, c.sources[k], c.operands[k]); };
    out << "        color" << suffix[part] << " = ";
    switch (c.operation)
    {
        case 0:
            arg(0, part);
            break;
        case 1:
            arg(0, part);
            out << " * ";
            arg(1, part);
            break;
        case 2:
            out << "(";
            arg(0, part);
            out << " + ";
            arg(1, part);
            out << ")";
            break;
        case 4:
            out << "(";
            arg(0, part);
            out << " - ";
            arg(1, part);
            out << ")";
            break;
        case 5:
            out << "mix(";
            // The sources go in as 1, 0, 2 because mix returns its first argument at weight 0: a
            // weight of 0.25 gives three quarters of source 1 and one quarter of source 0. The
            // weight is always written as a single alpha component, whatever part is being
            // computed.
            arg(1, part);
            out << ", ";
            arg(0, part);
            out << ", ";
            arg(2, 2);
            out << ")";
            break;
        case 8:
            // Multiply-add takes its product from sources 0 and 2 and adds source 1.
            out << "(";
            arg(0, part);
            out << " * ";
            arg(2, part);
            out << " + ";
            arg(1, part);
            out << ")";
            break;
        default:
            ErrorStringMsg("Error: Unknown combiner operation %d\n", c.operation);
            out << type[part] << "(1.0)";
            break;
    }
    if (c.scale != 1)
        out << " * float(" << c.scale << ".0)";
    out << ";\n";
}

// Writes the fragment half: the stages run in order on one running colour, then fog, then the
// alpha test.
void WriteFragment(std::ostringstream& out, const Key& key)
{
    out << "struct ffpMtlFShaderInput\n{\n\tfloat4 v_color;\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (CombinerUsesTexture(key, i))
            out << "\t" << TexcoordType(key, i) << " texcoord" << i << ";\n";
    if (key.fogMode > 0)
        out << "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    out << "};\n";
    out << "struct ffpMtlFShaderOutput\n{\n\tfloat4 fragData0 [[color(0)]];\n};\n";
    WriteUniformStruct(out, "ffpMtlFShaderUniform", FragmentUniformMembers());
    out << "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n\tffpMtlFShaderInput mtl_i [[stage_in]],\n";
    // Each stage gets a texture and sampler slot equal to its index, even if its combiner samples
    // nothing, so slot numbers never shift with the combiners. The trailing comma is valid because
    // the uniform buffer always follows.
    for (int i = 0; i < key.stageCount; ++i)
        out << "\t" << ((key.cubeMask >> i) & 1 ? "texturecube<float>" : "texture2d<float>") << " tex" << i << " [[texture(" << i
            << ")]], sampler smp" << i << " [[sampler(" << i << ")]],\n";
    out << "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n)\n{\n\tffpMtlFShaderOutput mtl_o;\n"
        << "    float4 color = mtl_i.v_color;\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        out << "    {\n        /* Combiner " << i << " */\n";
        if (CombinerUsesTexture(key, i))
            out << "\t\tfloat4 texture = tex" << i << ".sample(smp" << i << ", mtl_i.texcoord" << i << ");\n";
        // prev is a copy, not a second name for color. When colour and alpha are combined
        // separately, the first line overwrites color.rgb, and the alpha line must still see the
        // value from before this stage. The braces around each stage let prev and texture be
        // declared again in the next.
        out << "\t\tfloat4 prev = " << (i == 0 ? "mtl_i.v_color" : "color") << ";\n\t\t(void)prev;\n";
        if (key.colorCombiners[i] == key.alphaCombiners[i])
            WriteCombiner(out, i, key.colorCombiners[i], 0);
        else
        {
            WriteCombiner(out, i, key.colorCombiners[i], 1);
            WriteCombiner(out, i, key.alphaCombiners[i], 2);
        }
        out << "    }\n";
    }
    if (key.fogMode > 0)
        out << "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n";
    // The table holds the opposite of each comparison, since it says when to discard: value 2
    // keeps alpha below the reference and so discards on ">=". Value 1 discards every fragment,
    // and 0 writes no test.
    static const char* const discardWhen[8] = {nullptr, nullptr, " >= ", " != ", " > ", " <= ", " == ", " < "};
    if (key.alphaTest == 1)
        out << "        discard_fragment();\n";
    else if (key.alphaTest >= 2 && key.alphaTest <= 7)
        out << "    if(color.a" << discardWhen[key.alphaTest] << "mtl_u.alphaTestReference.a)\n        discard_fragment();\n";
    out << "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n";
}

const char* const kPrologue = "#include <metal_stdlib>\nusing namespace metal;\n";

// Parameter tables for the two uniform structs, with the builtin index of each vector parameter
// beside them.
struct UniformTables
{
    GpuProgramParameters vertex;
    GpuProgramParameters fragment;
    std::vector<int> vertexBuiltins;
    std::vector<int> fragmentBuiltins;
};

// Lays the members out one after another, 64 bytes for a matrix and 16 for a vector, matching the
// struct WriteUniformStruct prints from the same list.
void FillTable(GpuProgramParameters& table, std::vector<int>& builtins, const char* name,
               const std::vector<UniformMember>& members)
{
    // 912 is the size of the vertex struct: 3 matrices of 64 bytes plus 45 vectors of 16. Adding a
    // vertex member means raising it.
    table.AddConstantBuffer(name, 912, -1);
    int offset = 0;
    for (const UniformMember& m : members)
    {
        if (std::string(m.type) == "float4x4")
        {
            table.AddMatrixParam(offset, 0, m.builtin.c_str(), 4, 4, 0, nullptr);
            offset += 64;
            continue;
        }
        table.AddVectorParam(offset, 0, 4, m.builtin.c_str(), 0, nullptr);
        // Matrices get no entry, so the list is indexed by vector parameter, not by member: entry
        // 0 of the vertex list belongs to textureST0. The -1 stays if the lookup does not set an
        // index.
        int index = -1;
        FindBuiltinVectorParam(m.builtin.c_str(), index);
        builtins.push_back(index);
        offset += 16;
    }
    table.MakeReady();
}

// Built on first use and not deleted, so pointers into the tables stay valid while the process
// runs.
UniformTables& GetUniformTables()
{
    static UniformTables* tables = [] {
        auto* t = new UniformTables();
        FillTable(t->vertex, t->vertexBuiltins, "ffpMtlVProgUniform", VertexUniformMembers());
        FillTable(t->fragment, t->fragmentBuiltins, "ffpMtlFShaderUniform", FragmentUniformMembers());
        return t;
    }();
    return *tables;
}
} // namespace

void BuildFixedFunctionStateMetal(const FixedFunctionInputsMetal& in, FixedFunctionStateMetal& key,
                                  const ChannelAssigns& channels)
{
    // Clearing the whole key leaves unused stages, and the light fields of an unlit state, at
    // zero. States that differ only in inputs that have no effect then produce equal keys and
    // share programs.
    memset(&key, 0, sizeof(key));
    if (in.lighting)
    {
        key.flags |= Key::kLighting;
        // Eight lights at four bits each fill the 32 bits of lightTypes, and the uniform struct
        // has members for eight; further lights are dropped.
        key.lightCount = uint8_t(std::clamp(in.lightCount, 0, 8));
        bool directional = true;
        for (int i = 0; i < key.lightCount; ++i)
        {
            key.lightTypes |= uint32_t(in.lightTypes[i] & 15) << (4 * i);
            directional = directional && in.lightTypes[i] == 1;
        }
        if (directional)
            key.flags |= Key::kAllLightsDirectional;
        if (in.separateSpecular)
            key.flags |= Key::kSeparateSpecular;
        if (in.colorMaterialMode == 1)
            key.flags |= Key::kColorMaterialEmission;
        else if (in.colorMaterialMode == 2)
            key.flags |= Key::kColorMaterialAmbientDiffuse;
        else if (in.colorMaterialMode != 0)
            ErrorString("Unsupported color material mode");
    }
    key.stageCount = uint8_t(std::clamp(in.stageCount, 0, 4));
    for (int i = 0; i < key.stageCount; ++i)
    {
        if (in.stageDimensions[i] == kTexDimCube)
            key.cubeMask |= uint8_t(1u << i);
        key.colorCombiners[i] = in.colorCombiners[i];
        key.alphaCombiners[i] = in.alphaCombiners[i];
    }
    key.fogMode = uint8_t(std::clamp(in.fogMode, 0, 3));
    // A test that always passes is stored as 0, the same as no test, so neither costs a separate
    // program nor writes a discard.
    key.alphaTest = in.alphaTest == kFuncDisabled || in.alphaTest == kFuncAlways || in.alphaTest == 255 ? 0
                                                                                                        : uint8_t(in.alphaTest);
    if (!in.vertexColorPresent)
        key.flags |= Key::kNoVertexColor;
    // The flag depends on whether any enabled input below kVertexCompAttrib0 is fed from the
    // normal channel, not on which input that is. It is set for unlit states too, and the vertex
    // input then still declares a normal.
    for (int input = 0; input < kVertexCompAttrib0; ++input)
        if ((channels.targetMap & (1u << input)) && channels.channelForTarget[input] == kShaderChannelNormal)
            key.flags |= Key::kNormals;
}

// Both generators use this one test to decide whether a stage has a texture coordinate, which
// keeps their structs matched. stage is not checked and must be a valid index into the combiner
// arrays.
bool CombinerUsesTexture(const FixedFunctionStateMetal& key, int stage)
{
    return UsesTexture(key.colorCombiners[stage]) || UsesTexture(key.alphaCombiners[stage]);
}

// Both halves can share one text because their struct names differ; the prologue is written once.
std::string GenerateFixedFunctionShaderMetal(const FixedFunctionStateMetal& key)
{
    std::ostringstream out;
    out << kPrologue << "\n\n/* Vertex Program */\n\n";
    WriteVertex(out, key);
    out << "\n\n/* Fragment Shader */\n\n";
    WriteFragment(out, key);
    return out.str();
}

std::string GenerateFixedFunctionVertexMetal(const FixedFunctionStateMetal& key)
{
    std::ostringstream out;
    out << kPrologue;
    WriteVertex(out, key);
    return out.str();
}

std::string GenerateFixedFunctionFragmentMetal(const FixedFunctionStateMetal& key)
{
    std::ostringstream out;
    out << kPrologue;
    WriteFragment(out, key);
    return out.str();
}

// Hands out pointers to the shared tables; callers do not own them.
void BuildFixedFunctionUniformParamsMetal(GpuProgramParameters*& vertex, GpuProgramParameters*& fragment)
{
    UniformTables& tables = GetUniformTables();
    vertex = &tables.vertex;
    fragment = &tables.fragment;
}

// Returns a bare array without its length, in the order of the table's vector parameters. Stage 1
// means vertex; any other value gives the fragment list.
const int* FixedFunctionUniformBuiltinsMetal(int stage)
{
    UniformTables& tables = GetUniformTables();
    return stage == 1 ? tables.vertexBuiltins.data() : tables.fragmentBuiltins.data();
}

// Finds or builds the program pair for a key. The caches can miss separately: a key that differs
// from an earlier one only in alphaTest finds its vertex program and compiles just the fragment
// half. Whatever pointer creation returns is stored, so an equal key is not compiled again until
// the caches are cleared. The programs stay owned by the caches.
void GetFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key, GpuProgramMetal*& vertex, GpuProgramMetal*& fragment)
{
    Caches& caches = GetCaches();
    auto v = caches.vertex.find(key);
    auto f = caches.fragment.find(key);
    std::shared_ptr<MTLDevice> device = GetGfxShellInterface().getMetalDevice ? GetGfxShellInterface().getMetalDevice() : nullptr;
    if (v == caches.vertex.end() && f == caches.fragment.end())
    {
        // Both at once: one text, compiled once.
        std::shared_ptr<MTLLibrary> library = CompileMetalLibrary(device, GenerateFixedFunctionShaderMetal(key));
        v = caches.vertex.emplace(key, GpuProgramMetal::CreateFromLibrary(1, library, "ffpMtlVProgMain")).first;
        f = caches.fragment.emplace(key, GpuProgramMetal::CreateFromLibrary(2, library, "ffpMtlFShaderMain")).first;
    }
    else if (v == caches.vertex.end())
        v = caches.vertex.emplace(key, GpuProgramMetal::CreateFromSource(device, 1, GenerateFixedFunctionVertexMetal(key), "ffpMtlVProgMain")).first;
    else if (f == caches.fragment.end())
        f = caches.fragment.emplace(key, GpuProgramMetal::CreateFromSource(device, 2, GenerateFixedFunctionFragmentMetal(key), "ffpMtlFShaderMain")).first;
    vertex = v->second;
    fragment = f->second;
}

size_t FixedFunctionCacheSizeMetal(int stage)
{
    return stage == 1 ? GetCaches().vertex.size() : GetCaches().fragment.size();
}

// Deletes the programs before dropping the map entries that point to them. Pointers obtained
// earlier from GetFixedFunctionProgramsMetal are invalid afterwards and must not be kept. The
// uniform tables are left alone.
void ClearFixedFunctionCachesMetal()
{
    Caches& caches = GetCaches();
    for (auto& entry : caches.vertex)
        ZOLVA_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : caches.fragment)
        ZOLVA_DELETE(entry.second, kMemGfxDevice);
    caches.vertex.clear();
    caches.fragment.clear();
}

/*
 * Writes the GLSL source of both shader stages as text, driven entirely by the key and a few
 * capabilities. The vertex text declares its inputs, adds light functions when lights are on, and
 * in main computes position, texture coordinates, fog factors and the lit colour. The fragment
 * text starts from that colour, runs one combiner block per texture unit, each fed by the result
 * of the one before, and then applies fog and the alpha test. The stages meet through varyings, so
 * names, types and the conditions that declare them must agree in both generators.
 */
#include "Runtime/GraphicsDevice/GLES/FixedFunctionShaderGLES.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"

namespace
{
// Names the constructor for the fallback constant of an unknown combiner operation, so that its
// type fits the swizzle being assigned.
const char* PartType(CombinerPartGLES part)
{
    switch (part)
    {
        case kCombinerRGB:
            return "vec3";
        case kCombinerAlpha:
            return "float";
        default:
            return "vec4";
    }
}

// A small text stream; `text` is open so that the combiner writers can append to the same string.
// A char argument would select the int overload and print its numeric code, so single characters
// must be passed as strings.
struct Writer
{
    std::string text;
    Writer& operator<<(const char* s)
    {
        text += s;
        return *this;
    }
    Writer& operator<<(const std::string& s)
    {
        text += s;
        return *this;
    }
    Writer& operator<<(int value)
    {
        text += std::to_string(value);
        return *this;
    }
};

// The emitted functions name LightSourceParameters and, depending on the flags,
// _glesFrontMaterial. GLSL needs declarations before use, so this text must follow both.
void WriteLightFunctions(Writer& w, const FixedFunctionStateGLES& key)
{
    const bool vertexDiffuse = key.HasFlag(FixedFunctionStateGLES::kFlagAmbientDiffuseFromVertex);
    const char* diffuse = vertexDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
    // The cross-multiplication by w handles positions and directions alike. From (0,0,-5,1), a
    // light at (2,0,0,1) gives (2,0,5), while one with w = 0, (2,0,0,0), gives (2,0,0),
    // independent of the vertex position.
    w << "vec3 direction(vec4 from, vec4 to)\n{\n    return (to.xyz * from.w - from.xyz * to.w);\n}\n";
    w << "vec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n{\n";
    w << "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
    w << "    vec3 color = NdotL * " << diffuse << ".rgb * light.diffuse.rgb;\n";
    // The half vector uses the fixed view direction (0,0,1), so highlights need no eye position.
    // The NdotL test keeps them off surfaces facing away from the light.
    if (key.HasFlag(FixedFunctionStateGLES::kFlagSpecular))
    {
        w << "    if (NdotL > 0.0)\n    {\n";
        w << "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n";
        w << "        float HdotN = max(dot(eyeNormal, h), 0.0);\n";
        w << "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
             "light.diffuse.rgb;\n";
        w << "    }\n";
    }
    w << "    return color;\n}\n";
    w << "vec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n{\n";
    // A directional light's position is used as the direction to the light as it stands, without
    // normalising, so the uniform has to be of unit length.
    w << "    vec3 dirToLight = light.position.xyz;\n";
    w << "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
    w << "vec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n{\n";
    w << "    vec3 dirToLight = direction(eyePosition, light.position);\n";
    w << "    float distSqr = dot(dirToLight, dirToLight);\n";
    // The squared distance is taken before the vector is normalised. With atten.z = 0.25 and a
    // distance of 2, distSqr is 4 and the light is halved: 1 / (1 + 1).
    w << "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n";
    w << "    dirToLight *= inversesqrt(distSqr);\n";
    w << "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
    w << "vec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n{\n";
    w << "    vec3 dirToLight = direction(eyePosition, light.position);\n";
    w << "    float distSqr = dot(dirToLight, dirToLight);\n";
    w << "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n";
    w << "    dirToLight *= inversesqrt(distSqr);\n";
    w << "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
    // atten.x is the cosine at which the cone starts to light up and atten.y the slope of the
    // ramp. With 0.5 and 4, a rho of 0.5 gives 0, 0.625 gives 0.5, and 0.75 or more gives 1.
    w << "    float spotAtt = clamp((rho - light.atten.x) * light.atten.y, 0.0, 1.0);\n";
    w << "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
}
}

std::string GenerateFixedFunctionVertexShaderGLES(const FixedFunctionStateGLES& key, int glslVersion)
{
    const bool modern = glslVersion > 299;
    const char* in = modern ? "in " : "attribute ";
    const char* out = modern ? "out " : "varying ";
    const bool eyePosition = key.NeedsEyePosition();
    const bool lighting = key.HasFlag(FixedFunctionStateGLES::kFlagLighting);
    // Lighting with no lights is a valid key: the colour is then emission plus ambient, and
    // neither normals nor light functions are used.
    const bool lights = lighting && key.lightCount > 0;
    const bool uniformColor = key.HasFlag(FixedFunctionStateGLES::kFlagUniformColor);
    Writer w;

    // The version directive must be the very first thing in the text, so nothing may be written
    // before it.
    if (modern)
        w << "#version " << glslVersion << " es\n";

    // The block has no instance name, so its members are visible under their plain names and main
    // reads the matrices the same way with or without a block.
    const bool blocks = GetGraphicsCaps().gles.useUniformBlocks;
    const char* matrixIndent = blocks ? "     " : "    uniform ";
    if (blocks)
        w << "uniform _ffTransform {\n";
    w << matrixIndent << "highp mat4 glstate_matrix_mvp;\n";
    if (eyePosition)
        w << matrixIndent << "highp mat4 glstate_matrix_modelview0;\n";
    if (blocks)
        w << "};\n";

    w << in << "highp vec4 _glesVertex;\n";
    w << in << "mediump vec3 _glesNormal;\n";
    if (uniformColor)
        w << "uniform lowp vec4 _glesFFColor;\n";
    else
        w << in << "lowp vec4 _glesColor;\n";
    w << out << "lowp vec4 v_color;\n";

    if (key.fogMode > 0)
    {
        w << "uniform highp vec4 _glesFogParams;\n";
        w << "uniform lowp vec4 _glesFogColor;\n";
        w << out << "lowp vec4 _glesFogColorPreMul;\n";
        w << out << "lowp vec4 _glesFogVar;\n";
    }

    for (int unit = 0; unit < key.textureUnitCount; ++unit)
    {
        w << in << "mediump vec4 _glesMultiTexCoord" << unit << ";\n";
        w << "uniform highp vec4 _glesTextureST" << unit << ";\n";
        // A cube map is sampled by a 3D direction, so its coordinate has three components. The
        // fragment generator makes the same choice, and the types must match for the link to
        // succeed.
        w << out << (key.IsCubeUnit(unit) ? "highp vec3 v_texCoord" : "mediump vec2 v_texCoord") << unit << ";\n";
    }

    if (lighting)
    {
        w << "struct LightModelParameters {\n    vec4 ambient;\n};\n";
        w << "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n"
             "    vec4 specular;\n    float shininess;\n};\n";
        w << "uniform LightModelParameters _glesLightModel;\n";
        w << "uniform MaterialParameters _glesFrontMaterial;\n";
        if (lights)
        {
            w << "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n"
                 "    vec4 atten;\n};\n";
            w << "uniform vec4 glstate_lightmodel_ambient;\n";
            // Every light slot is declared whatever the light count; main reads just the slots in
            // use.
            for (int i = 0; i < FixedFunctionStateGLES::kMaxLights; ++i)
            {
                w << "uniform vec4 _glesLightColor" << i << ";\n";
                w << "uniform vec4 zolva_LightPosition" << i << ";\n";
                w << "uniform vec4 zolva_SpotDirection" << i << ";\n";
                w << "uniform vec4 zolva_LightAtten" << i << ";\n";
            }
            w << "uniform mat3 _glesNormalMatrix;\n";
            WriteLightFunctions(w, key);
        }
    }

    w << "void main()\n{\n";
    w << "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    // Point primitives have an undefined size in GLSL ES unless the shader writes one.
    w << "    gl_PointSize = 1.0;\n";
    // Both sources end up in a local of the same name, which the lighting text below refers to.
    w << (uniformColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n");
    if (eyePosition)
        w << "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";

    for (int unit = 0; unit < key.textureUnitCount; ++unit)
    {
        // Cube directions pass through unscaled. A 2D coordinate is scaled by ST.xy and shifted by
        // ST.zw: (0.25, 0.5) with ST (2, 2, 0.5, 0) becomes (1, 1).
        if (key.IsCubeUnit(unit))
            w << "    v_texCoord" << unit << " = _glesMultiTexCoord" << unit << ".xyz;\n";
        else
            w << "    v_texCoord" << unit << " = _glesMultiTexCoord" << unit << ".xy * _glesTextureST" << unit
              << ".xy + _glesTextureST" << unit << ".zw;\n";
    }

    // Mode 3 squares the scaled depth and mode 2 uses it as it is. For a scaled depth of 2 the
    // factor exp2(-fog) is 0.0625 in mode 3 and 0.25 in mode 2; a factor of 1 means no fog.
    if (key.fogMode == 3)
    {
        w << "    float _patchFog = _glesFogParams.x * gl_Position.z;\n";
        w << "    _patchFog = _patchFog * _patchFog;\n";
    }
    else if (key.fogMode == 2)
        w << "    float _patchFog = _glesFogParams.y * gl_Position.z;\n";
    if (key.fogMode == 2 || key.fogMode == 3)
        w << "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    else if (key.fogMode == 1)
        w << "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
             "_glesFogVar.a = 1.0;\n";
    // Storing the fog colour already weighted leaves the fragment stage one multiply and one add.
    // The factor's alpha was set to 1 above, so the weighted alpha is 0 and fog leaves the
    // fragment's alpha unchanged.
    if (key.fogMode > 0)
        w << "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";

    if (lighting)
    {
        const char* emission = key.HasFlag(FixedFunctionStateGLES::kFlagEmissionFromVertex)
                                   ? "vertexColor"
                                   : "_glesFrontMaterial.emission";
        const bool vertexAmbientDiffuse = key.HasFlag(FixedFunctionStateGLES::kFlagAmbientDiffuseFromVertex);
        const char* ambient = vertexAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
        const char* diffuse = vertexAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
        w << "    vec3 color        = " << emission << ".rgb + " << ambient << ".rgb * _glesLightModel.ambient.rgb;\n";
        if (lights)
        {
            w << "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            // The limit keeps the light index within the uniforms declared above, even for a key
            // that was not built with a clamped count.
            const int count = std::min<int>(key.lightCount, FixedFunctionStateGLES::kMaxLights);
            for (int i = 0; i < count; ++i)
            {
                // The separate uniforms of a light are gathered into a local struct, the form the
                // light functions take.
                w << "    LightSourceParameters light" << i << ";\n";
                w << "    light" << i << ".diffuse = _glesLightColor" << i << ";\n";
                w << "    light" << i << ".position = zolva_LightPosition" << i << ";\n";
                w << "    light" << i << ".spotDirection = zolva_SpotDirection" << i << ".xyz;\n";
                w << "    light" << i << ".atten = zolva_LightAtten" << i << ";\n";
                const int type = key.LightType(i);
                // The spot and point calls name eyePosition, which exists only when
                // NeedsEyePosition is true. A light of either type clears the all-directional flag
                // when the key is built, so the flag and these type numbers must stay in step.
                if (type == 0)
                    w << "    color += computeSpotLight(light" << i << ", eyePosition, eyeNormal, vertexColor);\n";
                else if (type == 1)
                    w << "    color += computeDirLight(light" << i << ", eyeNormal, vertexColor);\n";
                else
                    w << "    color += computePointLight(light" << i << ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse source alone; lights add to the colour but not to the
        // opacity.
        w << "    float alpha = " << diffuse << ".a;\n";
        w << "    v_color = vec4(color, alpha);\n";
    }
    else
        w << "    v_color = vertexColor;\n";
    w << "}\n";
    return w.text;
}

// GLSL ES fragment shaders have no default float precision, so each float variable declared in
// this text must carry a precision qualifier.
std::string GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionStateGLES& key, int glslVersion)
{
    const bool modern = glslVersion > 299;
    const char* in = modern ? "in " : "varying ";
    const char* output = modern ? "_glesFragColor" : "gl_FragColor";
    // Functions 0 and 8 emit neither a test nor its reference uniform.
    const bool alphaTest = key.alphaTest != 0 && key.alphaTest != 8;
    Writer w;

    if (modern)
        w << "#version " << glslVersion << " es\n";
    w << in << "lowp vec4 v_color;\n";
    if (alphaTest)
        w << "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode > 0)
    {
        w << in << "lowp vec4 _glesFogColorPreMul;\n";
        w << in << "lowp vec4 _glesFogVar;\n";
    }
    for (int unit = 0; unit < key.textureUnitCount; ++unit)
    {
        if (key.IsCubeUnit(unit))
        {
            w << in << "highp vec3 v_texCoord" << unit << ";\n";
            w << "uniform samplerCube u_sampler" << unit << ";\n";
        }
        else
        {
            w << in << "mediump vec2 v_texCoord" << unit << ";\n";
            w << "uniform sampler2D u_sampler" << unit << ";\n";
        }
        w << "uniform lowp vec4 _glesTextureEnvColor" << unit << ";\n";
    }
    if (modern)
        w << "out lowp vec4 _glesFragColor;\n";

    w << "void main()\n{\n";
    // With no texture units this value goes straight to fog and output, so untextured draws show
    // the vertex colour.
    w << "    lowp vec4 color = v_color;\n";
    for (int unit = 0; unit < key.textureUnitCount; ++unit)
    {
        const char* sample = modern ? "texture" : (key.IsCubeUnit(unit) ? "textureCube" : "texture2D");
        // Each unit gets its own scope because the locals `texture` and `prev` are declared anew.
        // The variable also hides the built-in texture() once its initialiser ends; closing the
        // scope makes the function callable again for the next unit.
        w << "    {\n";
        w << "        /* Combiner " << unit << " */\n";
        w << "        lowp vec4 texture = " << sample << "(u_sampler" << unit << ", v_texCoord" << unit << ");\n";
        w << "        lowp vec4 prev = " << (unit == 0 ? "v_color" : "color") << ";\n";
        const uint32_t colorCombiner = uint32_t(key.colorCombiners[unit]);
        const uint32_t alphaCombiner = uint32_t(key.alphaCombiners[unit]);
        // Equal codes need one assignment to all four components. Otherwise colour and alpha are
        // written in turn, and both read `prev`, a copy, so the alpha line does not see the colour
        // just written.
        if (colorCombiner == alphaCombiner)
            WriteCombinerGLES(w.text, unit, colorCombiner, kCombinerRGBA);
        else
        {
            WriteCombinerGLES(w.text, unit, colorCombiner, kCombinerRGB);
            WriteCombinerGLES(w.text, unit, alphaCombiner, kCombinerAlpha);
        }
        w << "    }\n";
    }

    if (key.fogMode == 0)
        w << "    " << output << " = color;\n";
    else
        w << "    " << output << " = color * _glesFogVar + _glesFogColorPreMul;\n";

    // Testing after fog is equivalent to testing before it, since fog does not alter alpha, and
    // discard drops the output already written.
    if (alphaTest)
    {
        if (key.alphaTest == 1)
            w << "    discard;\n";
        else
        {
            // The table holds the opposite of each function, because the text says when to
            // discard. Function 5 (greater) writes "<=", so an alpha equal to the reference is
            // dropped. Entries 0 and 1 are handled before the lookup.
            static const char* const kNegated[] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
            const char* comparison = key.alphaTest < 8 ? kNegated[key.alphaTest] : "";
            w << "    if (color.a " << comparison << "_glesAlphaTestReference)\n";
            w << "        discard;\n";
        }
    }
    w << "}\n";
    return w.text;
}

void WriteCombinerGLES(std::string& out, int unit, uint32_t combiner, CombinerPartGLES part)
{
    const UnpackedTextureCombiner d = UnpackTextureCombiner(combiner);
    out += "        color";
    out += part == kCombinerRGB ? ".rgb" : (part == kCombinerAlpha ? ".a" : "");
    out += " = ";
    // The part is a parameter because the blend weight of operation 5 is read as alpha even when
    // colour is being written.
    auto source = [&](int argument, CombinerPartGLES at) {
        WriteCombinerSourceGLES(out, unit, at, d.operands[argument], d.sources[argument]);
    };
    switch (d.operation)
    {
        case 0:
            source(0, part);
            break;
        case 1:
            source(0, part);
            out += " * ";
            source(1, part);
            break;
        // Sums and differences bring their own parentheses so that the scale appended at the end
        // multiplies the whole result, not just the last term.
        case 2:
            out += "(";
            source(0, part);
            out += " + ";
            source(1, part);
            out += ")";
            break;
        case 4:
            out += "(";
            source(0, part);
            out += " - ";
            source(1, part);
            out += ")";
            break;
        // mix takes argument 1 first, so argument 2's alpha is the weight of argument 0: with
        // values 1 and 0 and a weight of 0.25 the result is 0.25.
        case 5:
            out += "mix(";
            source(1, part);
            out += ", ";
            source(0, part);
            out += ", ";
            source(2, kCombinerAlpha);
            out += ")";
            break;
        // Argument 2 is the multiplier and argument 1 the addend: 0.5 * 0.5 + 0.25 gives 0.5.
        case 8:
            out += "(";
            source(0, part);
            out += " * ";
            source(2, part);
            out += " + ";
            source(1, part);
            out += ")";
            break;
        default:
            ErrorStringMsg("Error: Unknown combiner operation %d\n", d.operation);
            out += PartType(part);
            out += "(1.0)";
            break;
    }
    // The scale is written as a float literal, 2 as "float(2.0)", since GLSL ES does not convert
    // an int implicitly.
    if (d.scale != 1)
        out += " * float(" + std::to_string(d.scale) + ".0)";
    out += ";\n";
}

void WriteCombinerSourceGLES(std::string& out, int unit, CombinerPartGLES part, int operand, int source)
{
    out += "(";
    // Operands 2 and 3 take the complement. The parentheses around it make the swizzle apply to
    // the difference: operand 3 on source 1 for colour gives "(vec4(1.0) - texture).aaa".
    if (operand == 2 || operand == 3)
        out += "vec4(1.0) - ";
    switch (source)
    {
        case 0:
            out += "prev";
            break;
        case 1:
            out += "texture";
            break;
        case 2:
            out += "_glesTextureEnvColor" + std::to_string(unit);
            break;
        // Source 3 is the interpolated vertex colour in every unit, whereas source 0 equals it in
        // unit 0 only.
        case 3:
            out += "v_color";
            break;
        default:
            ErrorStringMsg("Error: Unsupported combiner source %d\n", source);
            out += "vec4(1.0)";
            break;
    }
    out += ")";
    if (operand > 3)
        return;
    // Operands 1 and 3 replicate alpha across the part being written; 0 and 2 keep the components
    // in place.
    const bool alphaOperand = operand == 1 || operand == 3;
    switch (part)
    {
        case kCombinerRGBA:
            out += alphaOperand ? ".aaaa" : ".rgba";
            break;
        case kCombinerRGB:
            out += alphaOperand ? ".aaa" : ".rgb";
            break;
        // The alpha part reads a single component, so the colour and alpha operands come to the
        // same here.
        default:
            out += ".a";
            break;
    }
}

/*
 * Reduces the device's fixed-function state to a compact key and defines the orderings under which
 * the caches store generated code. The builder starts from neutral defaults and then adds lights,
 * texture units, fog and alpha test, folding settings that need no shader code into one value so
 * that they share a program. Each ordering compares scalar fields first and then the combiners of
 * the units in use, which relies on the unit counts being equal by then.
 */
#include "Runtime/GraphicsDevice/GLES/FixedFunctionStateGLES.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

void BuildFixedFunctionKeyGLES(const FixedFunctionSourceGLES& state, int fogMode, FixedFunctionStateGLES& key)
{
    // The clear also gives flags and cubeUnits the zero start that the |= steps below depend on.
    memset(&key, 0, sizeof(key));
    std::fill(std::begin(key.colorCombiners), std::end(key.colorCombiners), -1);
    std::fill(std::begin(key.alphaCombiners), std::end(key.alphaCombiners), -1);
    key.lightTypes = ~0u;

    if (state.lighting)
    {
        // Eight lights of four bits fill lightTypes exactly; a ninth would shift past its 32 bits.
        const int count = std::clamp(state.lightCount, 0, int(FixedFunctionStateGLES::kMaxLights));
        key.lightCount = uint8_t(count);
        bool allDirectional = true;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t type = uint32_t(state.lightTypes[i]) & 0xF;
            // The light's four bits are cleared before the type goes in, because they start as
            // ones. A directional light 0 and a spot light 1 turn 0xFFFFFFFF into 0xFFFFFFF1 and
            // then 0xFFFFFF01.
            key.lightTypes = (key.lightTypes & ~(0xFu << (4 * i))) | (type << (4 * i));
            allDirectional = allDirectional && type == kLightDirectional;
        }
        // This is a plain assignment, so flags that do not depend on lighting must be added after
        // this block.
        key.flags = FixedFunctionStateGLES::kFlagLighting;
        if (state.specular)
            key.flags |= FixedFunctionStateGLES::kFlagSpecular;
        if (allDirectional)
            key.flags |= FixedFunctionStateGLES::kFlagAllLightsDirectional;
        switch (state.colorMaterialMode)
        {
            case 0:
                break;
            case 1:
                key.flags |= FixedFunctionStateGLES::kFlagEmissionFromVertex;
                break;
            case 2:
                key.flags |= FixedFunctionStateGLES::kFlagAmbientDiffuseFromVertex;
                break;
            default:
                ErrorString("Unsupported color material mode");
                break;
        }
    }
    if (!state.vertexColor)
        key.flags |= FixedFunctionStateGLES::kFlagUniformColor;

    const int units = std::clamp(state.unitsInUse, 0, int(FixedFunctionStateGLES::kMaxUnits));
    key.textureUnitCount = uint8_t(units);
    // The arrays are read for the units in use only, so they may be null when there are none.
    for (int unit = 0; unit < units; ++unit)
    {
        if (state.unitDimensions[unit] == kTexDimCube)
            key.cubeUnits |= uint8_t(1u << unit);
        key.colorCombiners[unit] = state.colorCombiners[unit];
        key.alphaCombiners[unit] = state.alphaCombiners[unit];
    }

    key.fogMode = uint8_t(fogMode < 0 ? 0 : fogMode);

    const int alphaTest = state.alphaTest;
    // The range is checked on the int, before narrowing: 257 cut to a byte would become 1, the
    // function that discards every fragment.
    const bool noTest = GetGraphicsCaps().gles.hasAlphaTestQCOM || alphaTest == kFuncDisabled ||
                        alphaTest == kFuncAlways || alphaTest > 254 || alphaTest < 0;
    key.alphaTest = noTest ? 0 : uint8_t(alphaTest);
}

namespace
{
// Lexicographic comparison of the combiner pairs of the units both keys use; the unit counts
// were compared before, so they are equal here.
bool UnitPairsLess(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b)
{
    for (int unit = 0; unit < a.textureUnitCount; ++unit)
    {
        const auto left = std::tie(a.colorCombiners[unit], a.alphaCombiners[unit]);
        const auto right = std::tie(b.colorCombiners[unit], b.alphaCombiners[unit]);
        if (left != right)
            return left < right;
    }
    // Equal keys must compare as not less in both directions, or std::map could not find an
    // existing entry.
    return false;
}
}

bool FixedFunctionProgramKeyLess::operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
{
    const auto left = std::tie(a.lightTypes, a.cubeUnits, a.textureUnitCount, a.lightCount, a.fogMode, a.alphaTest,
                               a.flags);
    const auto right = std::tie(b.lightTypes, b.cubeUnits, b.textureUnitCount, b.lightCount, b.fogMode, b.alphaTest,
                                b.flags);
    if (left != right)
        return left < right;
    return UnitPairsLess(a, b);
}

// alphaTest is left out because the vertex text does not depend on it. A field the vertex
// generator starts to read must be added here, or keys with different texts would share one
// shader.
bool FixedFunctionVertexKeyLess::operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
{
    const auto left = std::tie(a.lightTypes, a.cubeUnits, a.textureUnitCount, a.lightCount, a.fogMode, a.flags);
    const auto right = std::tie(b.lightTypes, b.cubeUnits, b.textureUnitCount, b.lightCount, b.fogMode, b.flags);
    if (left != right)
        return left < right;
    return UnitPairsLess(a, b);
}

// Light fields and flags are absent because lighting reaches the fragment stage already computed,
// in v_color.
bool FixedFunctionFragmentKeyLess::operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
{
    const auto left = std::tie(a.cubeUnits, a.textureUnitCount, a.fogMode, a.alphaTest);
    const auto right = std::tie(b.cubeUnits, b.textureUnitCount, b.fogMode, b.alphaTest);
    if (left != right)
        return left < right;
    return UnitPairsLess(a, b);
}

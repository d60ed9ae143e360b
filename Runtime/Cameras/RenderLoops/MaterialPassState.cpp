/*
 * Builds the key of a render record's pass and compares two such keys. Cheap exact fields are
 * tested first; the LOD fade then goes through a coarser test than equality, so small fade
 * differences between neighbouring objects need not break a batch.
 */
#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"

#include <cmath>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
int Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

bool LODFadesDiffer(float a, float b)
{
    if (Sign(a) != Sign(b))
        return true;
    if (a < 0.0f)
        return std::fabs(a - b) > 1e-6f;
    // Sixteenth steps: 0.50 and 0.55 both floor to 8 and share a pass, while 0.57 gives 9.12,
    // floors to 9 and needs a new one.
    return std::floor(a * 16.0f) != std::floor(b * 16.0f);
}
} // namespace

MaterialPassState MaterialPassState::FromRenderObject(const RenderObjectData& record)
{
    MaterialPassState state;
    state.material = record.material;
    state.shader = record.shader;
    const ShaderPropertyBlock* block = record.visibleNode->renderer->GetCustomProperties();
    state.propertyBlockID = block != nullptr && !block->GetEntries().empty() ? block->GetHash() : 0;
    // The negative-scale bit lives in the same field, so it is masked off before the comparison
    // with the unresolved marker; otherwise a mirrored unresolved record would not match it.
    const int subShader = record.subShaderIndex & kSubShaderIndexMask;
    state.subShaderIndex = subShader == kSubShaderUnresolved ? -1 : subShader;
    state.oddNegativeScale = (record.subShaderIndex & kSubShaderOddNegativeScaleBit) != 0;
    state.lodFade = record.visibleNode->lodFade;
    state.lightmapIndices = record.lightmapIndices;
    return state;
}

bool MaterialPassStatesDiffer(const MaterialPassState& a, const MaterialPassState& b)
{
    if (a.material != b.material || a.shader != b.shader || a.subShaderIndex != b.subShaderIndex ||
        a.propertyBlockID != b.propertyBlockID || a.oddNegativeScale != b.oddNegativeScale)
        return true;
    if (LODFadesDiffer(a.lodFade, b.lodFade))
        return true;
    return a.lightmapIndices != b.lightmapIndices;
}

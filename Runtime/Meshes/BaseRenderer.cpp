#include "Runtime/Meshes/BaseRenderer.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

void BaseRenderer::GetWorldAABB(AABB& result)
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        ClearTransformInfoDirty();
    }
    result = m_WorldAABB;
}

int BaseRenderer::GetLightmapIndexInt(int index) const
{
    const uint16_t stored = m_LightmapIndex[index & 1];
    return stored == 0xFFFF ? -1 : int(stored);
}

void BaseRenderer::SetLightmapIndexInt(int value, int index)
{
    uint16_t& stored = m_LightmapIndex[index & 1];
    if (value == -1)
        stored = 0xFFFF;
    else if (uint32_t(value) < 65536u)
        stored = uint16_t(value);
    else
    {
        stored = 0xFFFF;
        ErrorStringMsg("Lightmap index must be less than %d", 65535);
    }
}

void BaseRenderer::ApplyCustomProperties() const
{
    if (m_CustomProperties == nullptr)
        return;
    const ShaderPropertyBlock& block = *m_CustomProperties;
    GetGfxDevice().SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(), block.GetValues().data(),
                                          block.GetValues().size());
}

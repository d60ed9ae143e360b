#pragma once

#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"
#include "Runtime/Shaders/PropertySheet.h"

// The device's view of a material's sheet (may be null) backed by the global state, for the
// duration of one call into the device.
class SheetPropertyLookup : public GfxPropertyLookup
{
public:
    SheetPropertyLookup(const Quorvel::PropertySheet* local, const ShaderGlobalState& global)
        : m_Local(local),
          m_Global(global)
    {
    }

    const float* FindFloat(int32_t name, GfxPropertySource& source) const override;
    const Vector4f* FindVector(int32_t name, GfxPropertySource& source) const override;
    const Matrix4x4f* FindMatrix(int32_t name, GfxPropertySource& source) const override;
    TexEnv* FindTexEnv(int32_t name, int dimension, GfxPropertySource& source) const override;
    void* const* FindBuffer(int32_t name, GfxPropertySource& source) const override;
    void ResolveDefaultTexture(TexEnv& texEnv) const override;

private:
    const Quorvel::PropertySheet* m_Local;
    const ShaderGlobalState& m_Global;
};

/*
 * Serves shader property lookups from plain maps that a test fills in directly. Each typed lookup
 * goes through one shared search, which returns a pointer into the map, or to a fallback member,
 * and reports the source. Those pointers belong to this object and last until the entry is erased
 * or the object dies.
 */
#pragma once

#include <map>
#include <utility>

#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"

// Property values by name index, each with the source a lookup reports. Names absent from a map
// are not found: they give the type's default and kGfxPropertySourceNotFound.
class FakePropertyLookup : public GfxPropertyLookup
{
public:
    template<class T>
    using Values = std::map<int32_t, std::pair<T, GfxPropertySource>>;

    const float* FindFloat(int32_t name, GfxPropertySource& source) const override
    {
        return Find(floats, name, source, &m_ZeroFloat);
    }
    const Vector4f* FindVector(int32_t name, GfxPropertySource& source) const override
    {
        return Find(vectors, name, source, &m_ZeroVector);
    }
    const Matrix4x4f* FindMatrix(int32_t name, GfxPropertySource& source) const override
    {
        return Find(matrices, name, source, &m_Identity);
    }
    TexEnv* FindTexEnv(int32_t name, int dimension, GfxPropertySource& source) const override
    {
        // The cast is allowed because the map and the fallback are both mutable: callers may write
        // to the result, as ResolveDefaultTexture does. Absent names share one fallback, so a
        // write to it shows in later misses.
        return const_cast<TexEnv*>(Find(textures, name, source, &m_DefaultTexEnv));
    }
    void* const* FindBuffer(int32_t name, GfxPropertySource& source) const override
    {
        return Find(buffers, name, source, &m_NullBuffer);
    }
    void ResolveDefaultTexture(TexEnv& texEnv) const override
    {
        // A texture that is already resolved keeps its dimension too; otherwise dimensions 0 and 5
        // become 2.
        if (texEnv.resolvedTexture != 0)
            return;
        texEnv.resolvedTexture = defaultTexture;
        if (texEnv.textureDimension == 0 || texEnv.textureDimension == 5)
            texEnv.textureDimension = 2;
    }

    Values<float> floats;
    Values<Vector4f> vectors;
    Values<Matrix4x4f> matrices;
    mutable Values<TexEnv> textures;
    Values<void*> buffers;
    TextureID defaultTexture = 0;

private:
    template<class T>
    static const T* Find(const Values<T>& values, int32_t name, GfxPropertySource& source, const T* fallback)
    {
        const auto it = values.find(name);
        if (it == values.end())
        {
            source = kGfxPropertySourceNotFound;
            return fallback;
        }
        source = it->second.second;
        return &it->second.first;
    }

    float m_ZeroFloat = 0.0f;
    Vector4f m_ZeroVector = Vector4f(0, 0, 0, 0);
    Matrix4x4f m_Identity = [] {
        Matrix4x4f identity;
        identity.SetIdentity();
        return identity;
    }();
    mutable TexEnv m_DefaultTexEnv;
    void* m_NullBuffer = nullptr;
};

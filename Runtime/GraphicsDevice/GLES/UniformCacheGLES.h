#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

class ApiGLES;
class GpuProgramParameters;
struct BuiltinShaderParamValues;

// Value kinds of a uniform, as program discovery registers them.
enum UniformTypeGLES
{
    kUniformFloat = 0,
    kUniformInt = 1,
    kUniformBool = 2,
    kUniformUInt = 5
};

// The last value sent to each vector uniform location of one program, so that an unchanged
// value costs no GL call. Values compare bit for bit. Owned by its program; uniform values
// are per program in GL, so nothing else can change them behind the cache.
class UniformCacheGLES
{
public:
    // One entry per location up to the highest single-row, non-array value parameter.
    void Init(const GpuProgramParameters& params, int minimum1, int minimum2);
    void Free() { m_Entries.clear(); }

    // Sends the first `columns` (1-4) words of value when they differ from the cached ones.
    // Non-float types are converted to integers (toward zero); unsigned uniforms use the
    // unsigned calls.
    void Set(ApiGLES& api, int type, int location, const float value[4], int columns);

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        uint32_t words[4];
    };
    std::vector<Entry> m_Entries;
};

// Sends the value parameters of `params`: from the packed per-draw stream when given, else
// from the device's built-in values (built-in names only).
void ApplyUniformValuesGLES(ApiGLES& api, UniformCacheGLES& cache, GpuProgramParameters& params,
                            const BuiltinShaderParamValues& builtins, const uint8_t* stream);

/*
 * Sends a program's uniform values to GL and leaves out vector values that have not changed.
 * ApplyUniformValuesGLES walks the value parameters in order and takes each value from the packed
 * stream or the built-in tables; matrices go straight to GL, vectors go through
 * UniformCacheGLES::Set. The glUniform calls act on the program in use, so the cache passed in
 * must belong to that program. Init sizes the cache beforehand; locations beyond its entries are
 * still sent, just without caching.
 */
#include "Runtime/GraphicsDevice/GLES/UniformCacheGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"

void UniformCacheGLES::Init(const GpuProgramParameters& params, int minimum1, int minimum2)
{
    // The minimums reserve entries even when no parameter reaches them: minimums -1 and 3 with a
    // highest parameter index of 5 give 6 entries, and -1 twice with no parameters gives none.
    int highest = std::max(minimum1, minimum2);
    auto consider = [&highest](const std::vector<GpuProgramParameters::ValueParameter>& values) {
        for (const GpuProgramParameters::ValueParameter& value : values)
        {
            if (value.rowCount == 1 && value.arraySize == 1)
                highest = std::max(highest, value.index);
        }
    };
    consider(params.GetValueParams());
    Entry unset;
    // All-ones words are a NaN pattern that ordinary values do not have, so the first Set reaches
    // GL even when the value is 0.
    memset(&unset, 0xFF, sizeof(unset));
    m_Entries.assign(size_t(highest + 1), unset);
}

void UniformCacheGLES::Set(ApiGLES& api, int type, int location, const float value[4], int columns)
{
    // GL uses location -1 for a uniform that is not active, so such a value is dropped here.
    if (columns < 1 || columns > 4 || location < 0)
        return;
    uint32_t words[4];
    // All four floats are read whatever columns says, so value must point to four.
    memcpy(words, value, sizeof(words));
    if (size_t(location) < m_Entries.size())
    {
        Entry& entry = m_Entries[size_t(location)];
        // Bits are compared, so 0.0 and -0.0 differ while a repeated NaN counts as unchanged. The
        // cache holds the floats before conversion: an integer uniform going from 1.2 to 1.4 is
        // sent again, though both become 1.
        if (memcmp(entry.words, words, sizeof(uint32_t) * size_t(columns)) == 0)
            return;
        memcpy(entry.words, words, sizeof(uint32_t) * size_t(columns));
    }

    if (type == kUniformFloat)
    {
        switch (columns)
        {
            case 1:
                api.gl.glUniform1fv(location, 1, value);
                break;
            case 2:
                api.gl.glUniform2fv(location, 1, value);
                break;
            case 3:
                api.gl.glUniform3fv(location, 1, value);
                break;
            default:
                api.gl.glUniform4fv(location, 1, value);
                break;
        }
        return;
    }
    // Without the unsigned entry points, an unsigned uniform falls through to the signed calls
    // below.
    if (type == kUniformUInt && api.gl.glUniform1uiv != nullptr)
    {
        // A negative value has no unsigned meaning; it is sent as 0.
        GLuint integers[4];
        // 2.7 becomes 2, while -1 and NaN both fail the comparison and become 0.
        for (int i = 0; i < 4; ++i)
            integers[i] = value[i] > 0.0f ? GLuint(value[i]) : 0u;
        switch (columns)
        {
            case 1:
                api.gl.glUniform1uiv(location, 1, integers);
                break;
            case 2:
                api.gl.glUniform2uiv(location, 1, integers);
                break;
            case 3:
                api.gl.glUniform3uiv(location, 1, integers);
                break;
            default:
                api.gl.glUniform4uiv(location, 1, integers);
                break;
        }
        return;
    }
    GLint integers[4];
    for (int i = 0; i < 4; ++i)
        integers[i] = GLint(value[i]);
    switch (columns)
    {
        case 1:
            api.gl.glUniform1iv(location, 1, integers);
            break;
        case 2:
            api.gl.glUniform2iv(location, 1, integers);
            break;
        case 3:
            api.gl.glUniform3iv(location, 1, integers);
            break;
        default:
            api.gl.glUniform4iv(location, 1, integers);
            break;
    }
}

namespace
{
void SendMatrix(ApiGLES& api, const GpuProgramParameters::ValueParameter& param, const float* matrix)
{
    if (param.rowCount == 3 && param.columnCount == 3)
    {
        // Takes the upper 3x3 of a matrix stored as four columns of four floats, skipping elements
        // 3, 7 and 11 and the whole last column.
        const float upper[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                                matrix[6], matrix[8], matrix[9], matrix[10]};
        api.gl.glUniformMatrix3fv(param.index, 1, GL_FALSE, upper);
    }
    else
        api.gl.glUniformMatrix4fv(param.index, 1, GL_FALSE, matrix);
}
}

void ApplyUniformValuesGLES(ApiGLES& api, UniformCacheGLES& cache, GpuProgramParameters& params,
                            const BuiltinShaderParamValues& builtins, const uint8_t* stream)
{
    // The parameter list is walked only after it has been made ready.
    if (params.GetStatus() != GpuProgramParameters::kStatusReady)
        params.MakeReady();
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        const uint32_t name = uint32_t(param.nameIndex);
        const uint32_t kind = name & kBuiltinTexEnvBits;
        const int builtinIndex = int(name & kBuiltinIndexMask);
        if (param.isMatrix || param.arraySize != 1)
        {
            // A record is a word count followed by that many floats. Records carry no names, so
            // the stream must have been packed in the order of this parameter list.
            if (stream != nullptr)
            {
                uint32_t count = 0;
                memcpy(&count, stream, sizeof(count));
                float matrix[16] = {};
                // At most 16 floats are kept and missing ones stay 0, but the stream moves on by
                // the full count: 16 floats advance it by 68 bytes, 20 by 84.
                memcpy(matrix, stream + 4, sizeof(float) * std::min<uint32_t>(count, 16));
                stream += 4 + 4 * size_t(count);
                SendMatrix(api, param, matrix);
            }
            else if (param.nameIndex != -1 && kind == kBuiltinMatrixBit && builtinIndex < kBuiltinMatrixCount)
                SendMatrix(api, param, builtins.matrices[builtinIndex].m_Data);
            continue;
        }
        float value[4];
        if (stream != nullptr)
        {
            memcpy(value, stream, sizeof(value));
            // A vector takes four floats in the stream even when columnCount is smaller.
            stream += 16;
        }
        else if (param.nameIndex != -1 && kind == kBuiltinVectorBit && builtinIndex < kBuiltinVectorCount)
            memcpy(value, &builtins.vectors[builtinIndex], sizeof(value));
        else
            continue;
        // Only this path is cached; matrices are sent on every call.
        cache.Set(api, param.type, param.index, value, param.columnCount);
    }
}

/*
 * Asks GL what a linked program declares and turns the answers into lists keyed by interned names.
 * Small helpers wrap the program interface queries, and type tables decide whether a uniform is a
 * plain value, a texture or an image. The compute reader collects uniform blocks first, then sorts
 * each uniform into its block or into a list of its own, and finally takes the storage blocks from
 * ReadStorageBlocksGLES. That function can also be used alone and pairs each storage block with
 * its atomic counter by name. An indirect draw call closes the code.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GLES/ComputeGLES.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"

namespace
{
// Includes the terminating zero, so GL cuts names longer than 1023 characters.
enum
{
    kNameBufferSize = 1024
};

// Base type (0 float, 1 int, 2 unsigned), columns and rows of a value type; false for others.
bool ValueShape(GLenum type, int& base, int& columns, int& rows)
{
    struct Shape
    {
        GLenum type;
        int base, columns, rows;
    };
    // A vector counts as one column with as many rows as components, and GL_FLOAT_MAT2x3 is 2
    // columns of 3 rows. Booleans share base type 1 with the integers.
    static const Shape kShapes[] = {
        {GL_FLOAT, 0, 1, 1},
        {GL_FLOAT_VEC2, 0, 1, 2},
        {GL_FLOAT_VEC3, 0, 1, 3},
        {GL_FLOAT_VEC4, 0, 1, 4},
        {GL_INT, 1, 1, 1},
        {GL_INT_VEC2, 1, 1, 2},
        {GL_INT_VEC3, 1, 1, 3},
        {GL_INT_VEC4, 1, 1, 4},
        {GL_BOOL, 1, 1, 1},
        {GL_BOOL_VEC2, 1, 1, 2},
        {GL_BOOL_VEC3, 1, 1, 3},
        {GL_BOOL_VEC4, 1, 1, 4},
        {GL_UNSIGNED_INT, 2, 1, 1},
        {GL_UNSIGNED_INT_VEC2, 2, 1, 2},
        {GL_UNSIGNED_INT_VEC3, 2, 1, 3},
        {GL_UNSIGNED_INT_VEC4, 2, 1, 4},
        {GL_FLOAT_MAT2, 0, 2, 2},
        {GL_FLOAT_MAT3, 0, 3, 3},
        {GL_FLOAT_MAT4, 0, 4, 4},
        {GL_FLOAT_MAT2x3, 0, 2, 3},
        {GL_FLOAT_MAT2x4, 0, 2, 4},
        {GL_FLOAT_MAT3x2, 0, 3, 2},
        {GL_FLOAT_MAT3x4, 0, 3, 4},
        {GL_FLOAT_MAT4x2, 0, 4, 2},
        {GL_FLOAT_MAT4x3, 0, 4, 3},
    };
    for (const Shape& shape : kShapes)
    {
        if (shape.type == type)
        {
            base = shape.base;
            columns = shape.columns;
            rows = shape.rows;
            return true;
        }
    }
    // The outputs are untouched on failure, so a caller must not use them without checking the
    // result.
    return false;
}

// Decides between the texture list and the other kinds of uniform. A sampler type left out here is
// found by neither IsImageType nor ValueShape, so such a uniform would be dropped silently.
bool IsSamplerType(GLenum type)
{
    switch (type)
    {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_INT_SAMPLER_3D:
        case GL_INT_SAMPLER_CUBE:
        case GL_INT_SAMPLER_2D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
            return true;
        default:
            return false;
    }
}

bool IsImageType(GLenum type)
{
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
            return true;
        default:
            return false;
    }
}

// Reads a resource's name and by default cuts one trailing "[0]": "lights[0]" becomes "lights",
// while "lights[0].color" stays whole because the index is not at the end.
std::string ResourceName(ApiGLES& api, GLuint program, GLenum interface, GLuint index, bool firstElementNames = true)
{
    char name[kNameBufferSize] = {};
    GLsizei length = 0;
    api.gl.glGetProgramResourceName(program, interface, index, kNameBufferSize, &length, name);
    std::string text(name, size_t(std::max<GLsizei>(length, 0)));
    // Arrays are named after their first element.
    if (firstElementNames && text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
        text.resize(text.size() - 3);
    return text;
}

// Fetches a single integer property. The value stays 0 if GL rejects the query and writes nothing.
GLint ResourceProperty(ApiGLES& api, GLuint program, GLenum interface, GLuint index, GLenum property)
{
    GLint value = 0;
    api.gl.glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
    return value;
}

GLint ActiveResources(ApiGLES& api, GLuint program, GLenum interface)
{
    GLint count = 0;
    api.gl.glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
    return count;
}
}

// Appends to the lists without clearing them. GL block indices are used directly as positions in
// uniformBlocks, so the caller has to pass an empty result.
void ReadComputeProgramResourcesGLES(ApiGLES& api, GLuint program, ComputeProgramResourcesGLES& resources)
{
    const GLint blockCount = ActiveResources(api, program, GL_UNIFORM_BLOCK);
    // Each block is pushed, in GL order and with none skipped; leaving one out would attach later
    // members to the wrong block.
    for (GLint i = 0; i < blockCount; ++i)
    {
        ComputeProgramResourcesGLES::Block block;
        block.nameIndex = InternShaderPropertyName(ResourceName(api, program, GL_UNIFORM_BLOCK, GLuint(i)).c_str());
        block.size = ResourceProperty(api, program, GL_UNIFORM_BLOCK, GLuint(i), GL_BUFFER_DATA_SIZE);
        block.binding = ResourceProperty(api, program, GL_UNIFORM_BLOCK, GLuint(i), GL_BUFFER_BINDING);
        resources.uniformBlocks.push_back(block);
    }

    const GLint uniformCount = ActiveResources(api, program, GL_UNIFORM);
    for (GLint i = 0; i < uniformCount; ++i)
    {
        const GLuint index = GLuint(i);
        const std::string name = ResourceName(api, program, GL_UNIFORM, index);
        // Built-in uniforms are set by GL itself and have no place in the lists.
        if (name.compare(0, 3, "gl_") == 0)
            continue;
        const GLenum type = GLenum(ResourceProperty(api, program, GL_UNIFORM, index, GL_TYPE));
        const GLint arraySize = ResourceProperty(api, program, GL_UNIFORM, index, GL_ARRAY_SIZE);
        const GLint blockIndex = ResourceProperty(api, program, GL_UNIFORM, index, GL_BLOCK_INDEX);
        const GLint location = ResourceProperty(api, program, GL_UNIFORM, index, GL_LOCATION);
        int base = 0, columns = 0, rows = 0;
        // GL reports block index -1 for uniforms outside a block; those fall through to the
        // sampler, image and plain value cases.
        if (blockIndex >= 0 && blockIndex < GLint(resources.uniformBlocks.size()))
        {
            if (!ValueShape(type, base, columns, rows))
                continue;
            ComputeConstantBufferParam param;
            param.nameIndex = InternShaderPropertyName(name.c_str());
            param.type = base;
            // The byte offset counts from the start of the block, which is where a value must be
            // written in the buffer that backs it.
            param.offset = ResourceProperty(api, program, GL_UNIFORM, index, GL_OFFSET);
            param.arraySize = arraySize;
            param.rowCount = rows;
            param.colCount = columns;
            resources.uniformBlocks[size_t(blockIndex)].members.push_back(param);
        }
        else if (IsSamplerType(type) || IsImageType(type))
        {
            // A sampler or image uniform holds its unit number as its value, so the unit is read
            // back from the program. The -1 in the binding means no counter.
            GLint unit = 0;
            api.gl.glGetUniformiv(program, location, &unit);
            ComputeProgramResourcesGLES::Binding binding{InternShaderPropertyName(name.c_str()), unit, -1};
            (IsSamplerType(type) ? resources.textures : resources.images).push_back(binding);
        }
        else if (ValueShape(type, base, columns, rows) && location >= 0)
        {
            // Only uniforms with a real location get here, since a location of -1 could not be set
            // later.
            ComputeUniformInfo uniform;
            uniform.nameIndex = InternShaderPropertyName(name.c_str());
            uniform.location = location;
            uniform.columns = columns;
            uniform.rows = rows;
            uniform.arraySize = arraySize;
            uniform.type = base;
            resources.uniforms.push_back(uniform);
        }
    }

    for (ComputeProgramResourcesGLES::Block& block : resources.uniformBlocks)
    {
        // Members arrive in GL's resource order, which need not follow the layout; sorting gives
        // ascending offsets. Equal offsets keep their order.
        std::stable_sort(block.members.begin(), block.members.end(),
                         [](const ComputeConstantBufferParam& a, const ComputeConstantBufferParam& b) {
                             return a.offset < b.offset;
                         });
    }

    std::vector<StorageBlockGLES> storageBlocks;
    ReadStorageBlocksGLES(api, program, true, storageBlocks);
    for (const StorageBlockGLES& block : storageBlocks)
        resources.storageBuffers.push_back({block.nameIndex, block.binding, block.counterBinding});
}

// Works in two passes: the first maps interned block names to counter bindings, the second lists
// the blocks and looks each one up. New entries are appended to those already in the vector.
void ReadStorageBlocksGLES(ApiGLES& api, GLuint program, bool firstElementNames, std::vector<StorageBlockGLES>& blocks)
{
    // Counters are matched to their storage block by name: "<block>_counter".
    std::map<int32_t, GLint> counterBindings;
    const GLint counterBufferCount = ActiveResources(api, program, GL_ATOMIC_COUNTER_BUFFER);
    const GLint uniformCount = ActiveResources(api, program, GL_UNIFORM);
    for (GLint i = 0; i < uniformCount; ++i)
    {
        const GLuint index = GLuint(i);
        // Atomic counters are listed among the ordinary uniforms, so they are picked out by type.
        if (GLenum(ResourceProperty(api, program, GL_UNIFORM, index, GL_TYPE)) != GL_UNSIGNED_INT_ATOMIC_COUNTER)
            continue;
        // Without firstElementNames an array keeps its "[0]", so a counter array then fails the
        // suffix test below.
        std::string name = ResourceName(api, program, GL_UNIFORM, index, firstElementNames);
        const char kSuffix[] = "_counter";
        const size_t suffixLength = sizeof(kSuffix) - 1;
        // The suffix has 8 characters, so 9 is the shortest name that leaves something for the
        // block. "particles_counter" has 17 and is cut to "particles". The length test also comes
        // first to keep the subtraction from wrapping around.
        if (name.size() < 9 || name.compare(name.size() - suffixLength, suffixLength, kSuffix) != 0)
            continue;
        name.resize(name.size() - suffixLength);
        // This is the index of the counter buffer among the program's resources, not its binding
        // point; the binding takes a second query on that buffer.
        const GLint buffer = ResourceProperty(api, program, GL_UNIFORM, index, GL_ATOMIC_COUNTER_BUFFER_INDEX);
        if (buffer < 0 || buffer >= counterBufferCount)
            continue;
        counterBindings[InternShaderPropertyName(name.c_str())] =
            ResourceProperty(api, program, GL_ATOMIC_COUNTER_BUFFER, GLuint(buffer), GL_BUFFER_BINDING);
    }

    const GLint storageCount = ActiveResources(api, program, GL_SHADER_STORAGE_BLOCK);
    for (GLint i = 0; i < storageCount; ++i)
    {
        StorageBlockGLES block;
        block.name = ResourceName(api, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), firstElementNames);
        block.nameIndex = InternShaderPropertyName(block.name.c_str());
        block.binding = ResourceProperty(api, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GL_BUFFER_BINDING);
        // Both sides were interned by the same function, so comparing ids stands in for comparing
        // names. A block without an entry gets -1.
        auto counter = counterBindings.find(block.nameIndex);
        block.counterBinding = counter != counterBindings.end() ? counter->second : -1;
        blocks.push_back(block);
    }
}

// GL takes the offset in the form of a pointer: it counts bytes into the buffer bound for indirect
// draws, so that buffer must be bound beforehand.
void ApiGLES::DrawIndirect(int topology, uintptr_t byteOffset)
{
    gl.glDrawArraysIndirect(TranslateGLES::Topology(topology), reinterpret_cast<const void*>(byteOffset));
}

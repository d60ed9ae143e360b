/*
 * Appends hand-made commands to a command buffer's byte stream, so that tests can feed the
 * executor a known layout. A command method writes the aligned ID through Begin, appends its
 * fields with Put in stream order, which is not always parameter order, and returns the offset of
 * its ID. Draws that take a property block add two counts and then, if there is data, the block
 * itself. Nothing is validated, so unknown IDs, bad counts and unresolvable names can be recorded
 * too.
 */
#pragma once

#include <cstring>

#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// A texture as commands name it: an object's instance ID, a built-in type or a temporary name.
struct RecordedTexture
{
    // Copied into the stream as 12 raw bytes, so the order of the three fields is part of the
    // format. An unused name is -1, while the other two are 0 when unused.
    int32_t instanceID = 0;
    int32_t builtinType = 0;
    int32_t temporaryName = -1;
};

// Writes commands into a buffer's stream exactly as the executor reads them: each command at the
// next 4-byte-aligned position, its ID, then its fields in order, a property block's entries and
// words after a draw's fields when it has both. Tests only; the engine records no buffers itself.
class CommandBufferRecorder
{
public:
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Stream(buffer.GetStream()) {}

    // The offset of the next command's ID.
    size_t Begin(int32_t command)
    {
        // Padding goes before the ID, so the returned offset excludes it: a 34-byte Blit starting
        // at 540 ends at 574, two zero bytes follow, and the next command starts at 576.
        Align(4);
        const size_t start = m_Stream.size();
        Put(command);
        return start;
    }
    size_t DrawRenderer(int32_t renderer, int32_t material, int16_t subMesh, int16_t pass)
    {
        const size_t start = Begin(kRenderCommandDrawRenderer);
        Put(renderer), Put(material), Put(subMesh), Put(pass);
        return start;
    }
    size_t DrawMesh(const Matrix4x4f& matrix, int32_t mesh, int32_t material, int16_t subMesh, int16_t pass,
                    const ShaderPropertyBlock* block)
    {
        const size_t start = Begin(kRenderCommandDrawMesh);
        Put(matrix), Put(mesh), Put(material), Put(subMesh), Put(pass);
        PutBlock(block);
        return start;
    }
    size_t DrawProcedural(const Matrix4x4f& matrix, int32_t material, int32_t pass, int32_t topology, int32_t vertexCount,
                          int32_t instanceCount, const ShaderPropertyBlock* block)
    {
        const size_t start = Begin(kRenderCommandDrawProcedural);
        Put(matrix), Put(material), Put(pass), Put(topology), Put(vertexCount), Put(instanceCount);
        PutBlock(block);
        return start;
    }
    size_t DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int32_t pass, int32_t topology,
                                  uint64_t argsBuffer, uint32_t argsOffset, const ShaderPropertyBlock* block)
    {
        const size_t start = Begin(kRenderCommandDrawProceduralIndirect);
        // An ID at 240 ends at 244, so the matrix starts at 248.
        Align(8);
        // The zero after topology places the 64-bit argsBuffer 80 bytes into the fields, a
        // multiple of 8: 64 for the matrix, 12 for three integers and 4 for the zero.
        Put(matrix), Put(material), Put(pass), Put(topology), Put(int32_t(0)), Put(argsBuffer), Put(argsOffset);
        PutCounts(block);
        // Brings the fields from 100 to 104 bytes, again a multiple of 8, before the block's data.
        Put(int32_t(0));
        PutBlockData(block);
        return start;
    }
    size_t SetRenderTarget(const RecordedTexture& target)
    {
        const size_t start = Begin(kRenderCommandSetRenderTarget);
        Put(target);
        return start;
    }
    size_t SetRenderTargets(uint32_t count, const RecordedTexture* colors, const RecordedTexture& depth)
    {
        const size_t start = Begin(kRenderCommandSetRenderTargets);
        Put(count);
        // Stored field by field, not target by target: eight instance IDs, eight types, then eight
        // names, 96 bytes whatever the count. The count is written as given, so 9 can be recorded
        // while at most 8 colors are read.
        for (int field = 0; field < 3; ++field)
        {
            for (uint32_t i = 0; i < 8; ++i)
            {
                const RecordedTexture color = i < count && i < 8 ? colors[i] : RecordedTexture();
                Put(field == 0 ? color.instanceID : field == 1 ? color.builtinType
                                                               : color.temporaryName);
            }
        }
        Put(depth);
        return start;
    }
    size_t Blit(const RecordedTexture& source, const RecordedTexture& destination, int32_t material, int16_t pass)
    {
        const size_t start = Begin(kRenderCommandBlit);
        Put(source), Put(destination), Put(material), Put(pass);
        return start;
    }
    size_t ClearRenderTarget(int32_t flags, const float color[4], float depth, uint32_t stencil)
    {
        const size_t start = Begin(kRenderCommandClearRenderTarget);
        // The colour comes first in the stream although flags is the first parameter; flags lies
        // 20 bytes after the command's start.
        for (int i = 0; i < 4; ++i)
            Put(color[i]);
        Put(flags), Put(depth), Put(stencil);
        return start;
    }
    size_t GetTemporaryRT(int32_t name, int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat,
                          int32_t filterMode, int32_t readWrite, int32_t antiAliasing)
    {
        const size_t start = Begin(kRenderCommandGetTemporaryRT);
        Put(name), Put(width), Put(height), Put(colorFormat), Put(depthFormat), Put(filterMode), Put(readWrite),
            Put(antiAliasing);
        return start;
    }
    size_t ReleaseTemporaryRT(int32_t name)
    {
        const size_t start = Begin(kRenderCommandReleaseTemporaryRT);
        Put(name);
        return start;
    }
    size_t SetGlobalFloat(int32_t name, float value)
    {
        const size_t start = Begin(kRenderCommandSetGlobalFloat);
        Put(name), Put(value);
        return start;
    }
    size_t SetGlobalVector(int32_t name, const Vector4f& value)
    {
        const size_t start = Begin(kRenderCommandSetGlobalVector);
        Put(name), Put(value);
        return start;
    }
    size_t SetGlobalMatrix(int32_t name, const Matrix4x4f& value)
    {
        const size_t start = Begin(kRenderCommandSetGlobalMatrix);
        Put(name), Put(value);
        return start;
    }
    size_t SetGlobalTexture(int32_t name, const RecordedTexture& texture)
    {
        const size_t start = Begin(kRenderCommandSetGlobalTexture);
        Put(name), Put(texture);
        return start;
    }

    template<class T>
    void Put(const T& value)
    {
        // The old size is where the value goes. data() is read after growing, since growing may
        // move the storage, and memcpy copes with a position that does not suit T's alignment.
        const size_t at = m_Stream.size();
        m_Stream.resize(at + sizeof(T));
        std::memcpy(m_Stream.data() + at, &value, sizeof(T));
    }
    void Align(size_t alignment)
    {
        while (m_Stream.size() % alignment != 0)
            m_Stream.push_back(0);
    }

private:
    void PutCounts(const ShaderPropertyBlock* block)
    {
        Put(uint32_t(block != nullptr ? block->GetEntries().size() : 0));
        Put(uint32_t(block != nullptr ? block->GetValues().size() : 0));
    }
    void PutBlockData(const ShaderPropertyBlock* block)
    {
        // The counts are already written by now, so a block with entries but no words leaves
        // nonzero counts with no data behind them.
        if (block == nullptr || block->GetEntries().empty() || block->GetValues().empty())
            return;
        Align(4);
        for (const ShaderPropertyBlockEntry& entry : block->GetEntries())
            Put(entry);
        for (const uint32_t word : block->GetValues())
            Put(word);
    }
    void PutBlock(const ShaderPropertyBlock* block)
    {
        PutCounts(block);
        PutBlockData(block);
    }

    dynamic_array<uint8_t>& m_Stream;
};

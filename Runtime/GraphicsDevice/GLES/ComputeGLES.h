#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

class ApiGLES;
class DataBufferGLES;

// Kinds of memory barrier, in the order of the GL barrier bits (TranslateGLES::MemoryBarrierBit).
enum MemoryBarrierKindGLES
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

// GL does not order shader writes against later reads, so every written resource carries the
// epoch of its last shader write and each barrier kind the epoch of its last barrier. A use
// that needs a write to be visible marks its kind pending; pending kinds are issued together
// at the next draw or dispatch, limited to the bits that kind of work can need.
class MemoryBarriersGLES
{
public:
    // GL bits a draw may wait for, those of a dispatch, and those of an indirect draw.
    static constexpr GLbitfield kDefaultMask = 0x3C2F;
    static constexpr GLbitfield kDispatchMask = 0x382C;
    static constexpr GLbitfield kIndirectDrawMask = 0x3C6F;

    void Reset();
    uint64_t GetEpoch() const { return m_Epoch; }
    uint64_t GetLastBarrier(int kind) const { return m_LastBarrier[kind]; }
    GLbitfield GetPending() const { return m_Pending; }

    // A resource written at writeEpoch is about to be used in a way that needs the kind's
    // barrier: the kind becomes pending unless a barrier followed the write.
    void Require(uint64_t writeEpoch, int kind);
    // Issues the kind's barrier at once when one has not followed the write.
    void IssueIfNeeded(ApiGLES& api, uint64_t writeEpoch, int kind);
    void SetIssueMask(GLbitfield mask) { m_IssueMask = mask; }
    // Issues the pending kinds the mask allows; the mask returns to the default.
    void IssuePending(ApiGLES& api);

private:
    uint64_t m_Epoch = 1;
    uint64_t m_LastBarrier[kBarrierKindCount] = {};
    GLbitfield m_Pending = 0;
    GLbitfield m_IssueMask = kDefaultMask;
};

// The device's record of a compute buffer.
struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    // 4 bytes, only for append and counter buffers.
    DataBufferGLES* counter = nullptr;
    int count = 0;
    int stride = 0;
    uint32_t flags = 0;
    uint64_t writeEpoch = 0;
};

// The source is kept so that a reload after a lost context can build the program again.
class ComputeProgramGLES : public ComputeProgram
{
public:
    ComputeProgramGLES(GLuint name, std::string code) : program(name),
                                                        source(std::move(code)) {}
    // kDeletedNameGLES after a failed link.
    GLuint program;
    std::string source;
};

class ComputeConstantBufferGLES : public ComputeConstantBuffer
{
public:
    ComputeConstantBufferGLES(DataBufferGLES* buffer, int bytes) : data(buffer),
                                                                   size(bytes) {}
    DataBufferGLES* data;
    int size;
    // Set when a reload gave the buffer fresh storage: the next update uploads it whole, dirty
    // or not.
    bool needsUpload = false;
};

// What the GLES device keeps for compute: barriers, buffers and the random-write targets that
// are bound at every draw.
struct ComputeStateGLES
{
    enum
    {
        kRandomWriteTargetCount = 8
    };

    MemoryBarriersGLES barriers;
    std::map<ComputeBufferID, ComputeBufferGLES> buffers;
    // Programs and constant buffers are owned by their compute shaders; the device lists the
    // live ones so that a reload can make their GL objects again.
    std::set<ComputeProgramGLES*> programs;
    std::set<ComputeConstantBufferGLES*> constantBuffers;
    TextureID randomWriteTextures[kRandomWriteTargetCount] = {};
    ComputeBufferID randomWriteBuffers[kRandomWriteTargetCount] = {};
    int randomWriteHighest = -1;

    ComputeBufferGLES* FindBuffer(ComputeBufferID id)
    {
        auto it = buffers.find(id);
        return it != buffers.end() ? &it->second : nullptr;
    }
};

// What a compute program declares, read from GL (ES 3.1 program interface queries).
struct ComputeProgramResourcesGLES
{
    struct Block
    {
        int32_t nameIndex;
        int32_t size;
        int32_t binding;
        std::vector<ComputeConstantBufferParam> members;
    };
    struct Binding
    {
        int32_t nameIndex;
        int32_t binding;
        int32_t counterBinding;
    };
    std::vector<ComputeUniformInfo> uniforms;
    std::vector<Block> uniformBlocks;
    std::vector<Binding> storageBuffers;
    std::vector<Binding> textures;
    std::vector<Binding> images;
};

// Introspects a linked compute program (made current by the caller).
void ReadComputeProgramResourcesGLES(ApiGLES& api, GLuint program, ComputeProgramResourcesGLES& resources);

// A storage block of a linked program, with the binding of its "<block>_counter" atomic counter (-1 for none).
struct StorageBlockGLES
{
    std::string name;
    int32_t nameIndex;
    GLint binding;
    GLint counterBinding;
};

// Lists the program's storage blocks in resource order (ES 3.1 program interface queries). With
// firstElementNames, arrays are named after their first element ("[0]" cut) as compute programs bind them.
void ReadStorageBlocksGLES(ApiGLES& api, GLuint program, bool firstElementNames, std::vector<StorageBlockGLES>& blocks);

/*
 * Replays recorded rendering commands against the graphics device and keeps, per event, the lists
 * of buffers to replay. Execute walks a buffer's byte stream through a StreamReader and hands each
 * command word to a RenderingCommandReplay function, which reads its fields, looks objects up by
 * instance ID and draws, binds targets or sets shader globals. Render targets resolve through the
 * current camera, the buffer's own named temporaries or an instance ID. Temporaries outlive the
 * run that took them, until a release command, ReleaseTemporaryRTs or the destructor hands them
 * back to the pool. The event lists hold one reference per entry.
 */
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"

#include <cstring>
#include <string>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    // Also fixes the stream layout: SetRenderTargets reads three arrays of this length whatever
    // the count says, so the code that writes the command has to agree, and the error text there
    // spells the number out.
    kMaxColorTargets = 8
};

// The stream holds instance IDs and not pointers, so an object destroyed between recording and
// replay is found missing here instead of being dereferenced. An ID that now belongs to an object
// of another type also gives null, through the dynamic_cast.
template<class T>
T* FindLive(int32_t instanceID)
{
    Object* object = FindLiveObject(instanceID);
    return object != nullptr ? dynamic_cast<T*>(object) : nullptr;
}

// Reads a buffer's stream within its used bytes; a read past them fails and keeps failing.
class StreamReader
{
public:
    StreamReader(const uint8_t* data, size_t used) : m_Data(data),
                                                     m_Used(used) {}

    bool AtEnd() const { return m_Position >= m_Used; }
    // Rounds the position up to a multiple of alignment, which must be a power of two for the mask
    // to work: position 34 with alignment 4 gives (34 + 3) & ~3 = 36, so 2 bytes are skipped.
    // Fails when the padding would reach past the used bytes.
    bool Align(size_t alignment)
    {
        const size_t aligned = (m_Position + alignment - 1) & ~(alignment - 1);
        return Skip(aligned - m_Position);
    }
    bool Skip(size_t bytes)
    {
        // Comparing with the bytes left, instead of adding to the position, cannot overflow on a
        // huge count. The position never passes m_Used, so the subtraction cannot wrap either. A
        // failure leaves the position where it was.
        if (!m_Good || bytes > m_Used - m_Position)
            return m_Good = false;
        m_Position += bytes;
        return true;
    }
    template<class T>
    bool Read(T& value)
    {
        const size_t at = m_Position;
        if (!Skip(sizeof(T)))
            return false;
        // Copied out bytewise, so a value may sit at any offset; only View needs an aligned
        // position.
        std::memcpy(&value, m_Data + at, sizeof(T));
        return true;
    }
    // A view of count values at the current position, which must be aligned for them.
    template<class T>
    T* View(size_t count)
    {
        const size_t at = m_Position;
        // Dividing the bytes left by the element size keeps count * sizeof(T) from overflowing:
        // with 40 bytes left and 12-byte elements, at most 3 pass.
        if (count > (m_Used - std::min(m_Used, m_Position)) / sizeof(T) || !Skip(count * sizeof(T)))
            return m_Good = false, nullptr;
        // The pointer goes straight into the stream's storage, so it is good only as long as the
        // buffer's stream is neither changed nor freed.
        return reinterpret_cast<T*>(const_cast<uint8_t*>(m_Data) + at);
    }
    bool IsGood() const { return m_Good; }

private:
    const uint8_t* m_Data;
    size_t m_Used;
    size_t m_Position = 0;
    bool m_Good = true;
};

// Read from the stream as one 12-byte value, so the field order is part of the format. A built-in
// type takes precedence over a temporary name, and that over the instance ID; a temporaryName of
// -1 means there is none.
struct TextureReference
{
    int32_t instanceID;
    int32_t builtinType;
    int32_t temporaryName;
};

// The property block a draw command carries, as views of the stream; empty without data.
bool ReadPropertyBlock(StreamReader& reader, uint32_t entryCount, uint32_t wordCount, ShaderPropertyBlock& block)
{
    // With either count at zero nothing further is read, not even padding, and the block stays as
    // the caller made it.
    if (entryCount == 0 || wordCount == 0)
        return true;
    if (!reader.Align(4))
        return false;
    ShaderPropertyBlockEntry* entries = reader.View<ShaderPropertyBlockEntry>(entryCount);
    uint32_t* words = reader.View<uint32_t>(wordCount);
    if (entries == nullptr || words == nullptr)
        return false;
    // The device reads each entry's words without checking them.
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const ShaderPropertyBlockEntry& entry = entries[i];
        // Worked out in 64 bits so that large dimensions do not wrap before the check. A 4 by 4
        // entry with arraySize 1 at offset 12 takes 16 words and needs a block of at least 28.
        const int64_t size = int64_t(entry.rows) * entry.cols * entry.arraySize;
        if (entry.offset < 0 || entry.arraySize < 0 || int64_t(entry.offset) + size > int64_t(wordCount))
        {
            const std::string message = "RenderingCommandBuffer: a property block entry reaches past the block's " +
                                        std::to_string(wordCount) + " words";
            LogMessageOnce(message.c_str(), kLogModeError, 0);
            // The caller folds this into its "complete" result, so a bad entry ends the whole
            // replay and not just this draw.
            return false;
        }
    }
    block = ShaderPropertyBlock(entries, entryCount, words, wordCount);
    return true;
}

// Called inside the draw callbacks, so the block is set again after each applied pass and right
// before its draw.
void ApplyPropertyBlock(const ShaderPropertyBlock& block)
{
    GetGfxDevice().SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(),
                                          block.GetValues().data(), block.GetValues().size());
}

// Counts the passes of the active subshader; zero when the material has no shader, no runtime
// shader or no subshaders.
int PassCount(Material& material)
{
    Shader* shader = material.GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return 0;
    const int active = shader->GetActiveSubShaderIndex();
    return runtime->subShaders[size_t(active)]->passCount;
}

// Applies every pass (pass -1) or the one pass and runs draw after each applied one; a pass out
// of range logs the command's message once.
template<class Draw>
void ForEachPass(Material& material, int pass, ShaderGlobalState& passState, const char* command, Draw draw)
{
    // The shader must not be null here: the commands check it before calling. With no passes, pass
    // -1 is accepted and draws nothing, while pass 0 is reported as invalid.
    const int passCount = PassCount(material);
    if (pass >= passCount || pass < -1)
    {
        const std::string message = "RenderingCommandBuffer: invalid pass index " + std::to_string(pass) + " in " + command;
        LogMessageOnce(message.c_str(), kLogModeError, 0);
        return;
    }
    // The same subshader PassCount measured, so the indices checked above match the passes
    // applied.
    const int subShader = material.GetShader()->GetActiveSubShaderIndex();
    // With 3 passes, pass -1 runs 0, 1 and 2, while pass 1 runs from 1 up to but not including 2.
    // A pass for which SetPass answers null is passed over without a draw.
    for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? passCount : pass + 1); ++p)
    {
        if (const ChannelAssigns* channels = material.SetPass(p, passState, subShader))
            draw(*channels);
    }
}

// The active targets a command buffer restores when one of its commands changed them.
struct SavedTargets
{
    SavedTargets()
    {
        GfxDevice& device = GetGfxDevice();
        texture = RenderTexture::GetActive();
        // Kept within 1 to 8: the upper end protects the colors array, the lower end keeps at
        // least one colour surface to restore even if the device reports none.
        count = std::max(1, std::min(int(kMaxColorTargets), device.GetActiveRenderTargetCount()));
        for (int i = 0; i < count; ++i)
            colors[i] = device.GetActiveRenderColorSurface(i);
        depth = device.GetActiveRenderDepthSurface();
        cubeFace = device.GetActiveCubeFace();
    }
    void Restore() const { RenderTexture::SetActiveTargets(count, colors, depth, texture, 0, cubeFace, 0); }

    RenderTexture* texture;
    RenderSurfaceBase* colors[kMaxColorTargets] = {};
    RenderSurfaceBase* depth;
    int count;
    int cubeFace;
};

// The surfaces a set-render-targets entry names: a render texture's (made when missing), else the
// back buffer's.
RenderSurfaceBase* TargetColorSurface(RenderTexture* texture)
{
    if (texture == nullptr)
        return GetGfxDevice().GetBackBufferColorSurface();
    // The surface is asked for only after creation succeeded; a texture that cannot be created
    // gives null, which the caller passes on as that target.
    return texture->EnsureCreated() != nullptr ? texture->GetColorSurface() : nullptr;
}
RenderSurfaceBase* TargetDepthSurface(RenderTexture* texture)
{
    if (texture == nullptr)
        return GetGfxDevice().GetBackBufferDepthSurface();
    return texture->EnsureCreated() != nullptr ? texture->GetDepthSurface() : nullptr;
}
} // namespace

// The count starts at 1 for the creator, who gives that reference up with Release.
RenderingCommandBuffer::RenderingCommandBuffer(const std::string& name)
    : m_Stream(kMemRenderer),
      m_Temporaries(kMemRenderer),
      m_Name(name),
      m_ReferenceCount(1)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseTemporaryRTs();
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub answers the count before the subtraction, so 1 means this call dropped the last
    // reference. The acquire-release order makes writes done by other threads before their own
    // Release visible to the destructor. The memory label must match the one the buffer was
    // allocated with.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZOLVA_DELETE(this, kMemRenderer);
}

// Replaces texture when the reference names a built-in target or a temporary, and otherwise leaves
// the caller's value alone, which is how a texture found by instance ID gets through. False means
// the reference could not be resolved and the command should be skipped; a null texture with true
// is a valid answer.
bool RenderingCommandBuffer::ResolveRenderTexture(int builtinType, int temporaryName, const char* context,
                                                  RenderTexture*& texture)
{
    if (builtinType > kBuiltinTargetNone && builtinType <= kBuiltinTargetLast)
    {
        Camera* camera = GetRenderManager().GetCurrentCamera();
        // Without a current camera just the active texture can be looked up; the camera's target
        // then comes out as null, meaning the back buffer, and the other types fail with the
        // warning below.
        texture = camera != nullptr ? camera->GetBuiltinRenderTexture(builtinType)
                                    : (builtinType == kBuiltinTargetCurrentActive ? RenderTexture::GetActive() : nullptr);
        // None stands for the back buffer for the active texture and the camera's target.
        if (texture != nullptr || builtinType == kBuiltinTargetCurrentActive || builtinType == kBuiltinTargetCameraTarget)
            return true;
        const std::string message = "CommandBuffer: built-in render texture type " + std::to_string(builtinType) +
                                    " not found while executing " + m_Name + " (" + context + ")";
        LogMessageOnce(message.c_str(), kLogModeWarning, 0);
        return false;
    }
    if (temporaryName == -1)
        return true;
    for (const TemporaryRT& temporary : m_Temporaries)
    {
        if (temporary.name != temporaryName)
            continue;
        texture = temporary.texture;
        if (texture != nullptr)
            return true;
        // An entry without a texture records a temporary the pool could not supply; it is reported
        // in the same way as a name that was never taken.
        break;
    }
    texture = nullptr;
    const std::string message = std::string("CommandBuffer: temporary render texture ") +
                                FastPropertyName::FromIndex(temporaryName).GetName() + " not found while executing " +
                                m_Name + " (" + context + ")";
    LogMessageOnce(message.c_str(), kLogModeWarning, 0);
    return false;
}

void RenderingCommandBuffer::GetTemporaryRT(int32_t name, int width, int height, int colorFormat, int depthFormat,
                                            int filterMode, int readWrite, int antiAliasing, ShaderGlobalState& passState)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    // The pool takes the depth format before the colour format, the reverse of this function's
    // parameters. Both are integers, so the compiler would not notice a swap.
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, colorFormat, 0, readWrite, antiAliasing) : nullptr;
    if (texture != nullptr)
        texture->SetFilterMode(filterMode);
    // Binds the texture under its own name as well, so shaders can sample it without a separate
    // SetGlobalTexture command.
    passState.sheet.SetTexture(FastPropertyName::FromIndex(name), texture);
    // Recorded even when the texture is null, so that a later lookup finds the name and warns
    // instead of using something else.
    m_Temporaries.push_back(TemporaryRT{name, texture});
}

void RenderingCommandBuffer::ReleaseTemporaryRT(int32_t name)
{
    for (size_t i = 0; i < m_Temporaries.size(); ++i)
    {
        if (m_Temporaries[i].name != name)
            continue;
        if (m_Temporaries[i].texture != nullptr && GetTempRenderTextureManager() != nullptr)
            GetTempRenderTextureManager()->ReleaseTempBuffer(m_Temporaries[i].texture);
        // Fills the gap with the last entry, so the order of the list is not kept: releasing A
        // from A, B, C leaves C, B. Only the first entry of the name goes, and an unknown name
        // does nothing.
        m_Temporaries[i] = m_Temporaries.back();
        m_Temporaries.pop_back();
        return;
    }
}

void RenderingCommandBuffer::ReleaseTemporaryRTs()
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    for (const TemporaryRT& temporary : m_Temporaries)
    {
        if (temporary.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(temporary.texture);
    }
    // Cleared even when there is no pool, so no entry can be handed back twice. This makes
    // repeated calls harmless, including the one from the destructor.
    m_Temporaries.clear();
}

// Replays a buffer's stream: one function per command, each reading its fields and answering
// whether they were all there. A command whose objects are gone, or whose texture cannot be
// resolved, is skipped: only a command cut short ends the run.
struct RenderingCommandReplay
{
    // Inside these functions "complete" tells whether the fields were all read. Returning it after
    // an early exit skips the command but lets the run go on, because the reader already stands at
    // the next one.
    bool DrawRenderer();
    bool DrawMesh();
    bool DrawProcedural();
    bool DrawProceduralIndirect();
    bool SetRenderTarget();
    bool SetRenderTargets();
    bool Blit();
    bool ClearRenderTarget();
    bool GetTemporaryRT();
    bool ReleaseTemporaryRT();
    bool SetGlobalFloat();
    bool SetGlobalVector();
    bool SetGlobalMatrix();
    bool SetGlobalTexture();

    // Execute fills these four by position in an aggregate initialiser, so their order matters.
    // They refer to objects of that one call, and the replay must not outlive it.
    RenderingCommandBuffer& buffer;
    StreamReader& reader;
    ShaderGlobalState& passState;
    GfxDevice& device;
    // Set by the commands that change the render targets, which the run restores at its end.
    bool targetChanged = false;
};

bool RenderingCommandReplay::DrawRenderer()
{
    int32_t rendererID, materialID;
    int16_t subMesh, pass;
    // The chain stops at the first failed read and leaves later fields uninitialised, which is why
    // the lookups below run only when it is complete.
    const bool complete = reader.Read(rendererID) && reader.Read(materialID) && reader.Read(subMesh) && reader.Read(pass);
    Renderer* renderer = complete ? FindLive<Renderer>(rendererID) : nullptr;
    Material* material = complete ? FindLive<Material>(materialID) : nullptr;
    if (renderer == nullptr || material == nullptr || material->GetShader() == nullptr)
        return complete;
    // Must come before the world matrix is read, or a renderer moved since its last update would
    // be drawn at its old place.
    if (renderer->IsTransformDirty())
        renderer->UpdateTransformInfo();
    device.SetWorldMatrixAndType(renderer->GetWorldMatrix(), uint32_t(renderer->GetTransformType()));
    ForEachPass(*material, pass, passState, "DrawRenderer", [&](const ChannelAssigns& channels) {
        // The stream stores a sub-mesh number, which the renderer maps to its own subset index.
        renderer->Render(renderer->GetSubsetIndex(subMesh), channels);
    });
    return complete;
}

bool RenderingCommandReplay::DrawMesh()
{
    Matrix4x4f matrix;
    int32_t meshID, materialID;
    int16_t subMesh, pass;
    uint32_t entryCount, wordCount;
    ShaderPropertyBlock block;
    const bool complete = reader.Read(matrix) && reader.Read(meshID) && reader.Read(materialID) && reader.Read(subMesh) &&
                          reader.Read(pass) && reader.Read(entryCount) && reader.Read(wordCount) &&
                          ReadPropertyBlock(reader, entryCount, wordCount, block);
    Mesh* mesh = complete ? FindLive<Mesh>(meshID) : nullptr;
    Material* material = complete ? FindLive<Material>(materialID) : nullptr;
    if (mesh == nullptr || material == nullptr || material->GetShader() == nullptr)
        return complete;
    device.SetWorldMatrixAndType(matrix, 1);
    ForEachPass(*material, pass, passState, "DrawMesh", [&](const ChannelAssigns& channels) {
        ApplyPropertyBlock(block);
        DrawMeshRaw(channels, *mesh, subMesh, nullptr);
    });
    return complete;
}

bool RenderingCommandReplay::DrawProcedural()
{
    Matrix4x4f matrix;
    int32_t materialID, pass, topology, vertexCount, instanceCount;
    uint32_t entryCount, wordCount;
    ShaderPropertyBlock block;
    const bool complete = reader.Read(matrix) && reader.Read(materialID) && reader.Read(pass) && reader.Read(topology) &&
                          reader.Read(vertexCount) && reader.Read(instanceCount) && reader.Read(entryCount) &&
                          reader.Read(wordCount) && ReadPropertyBlock(reader, entryCount, wordCount, block);
    Material* material = complete ? FindLive<Material>(materialID) : nullptr;
    if (material == nullptr || material->GetShader() == nullptr)
        return complete;
    device.SetWorldMatrixAndType(matrix, 0);
    // The leading :: on the draw call picks the free function; without it the name would find this
    // member function, which takes no arguments.
    ForEachPass(*material, pass, passState, "DrawProcedural", [&](const ChannelAssigns&) {
        ApplyPropertyBlock(block);
        ::DrawProcedural(GfxPrimitiveType(topology), vertexCount, instanceCount);
    });
    return complete;
}

bool RenderingCommandReplay::DrawProceduralIndirect()
{
    Matrix4x4f matrix;
    int32_t materialID, pass, topology, padding;
    uint64_t argsBuffer;
    uint32_t argsOffset, entryCount, wordCount, tailPadding;
    ShaderPropertyBlock block;
    // This command holds a 64-bit value, so its fields start on an 8-byte boundary: with the
    // command word at offset 0, they begin at 8 and not 4. The two padding fields are read only to
    // step over them, and leaving one out would shift what follows.
    const bool complete = reader.Align(8) && reader.Read(matrix) && reader.Read(materialID) && reader.Read(pass) &&
                          reader.Read(topology) && reader.Read(padding) && reader.Read(argsBuffer) &&
                          reader.Read(argsOffset) && reader.Read(entryCount) && reader.Read(wordCount) &&
                          reader.Read(tailPadding) && ReadPropertyBlock(reader, entryCount, wordCount, block);
    Material* material = complete ? FindLive<Material>(materialID) : nullptr;
    if (material == nullptr || material->GetShader() == nullptr)
        return complete;
    device.SetWorldMatrixAndType(matrix, 0);
    ForEachPass(*material, pass, passState, "DrawProceduralIndirect", [&](const ChannelAssigns&) {
        ApplyPropertyBlock(block);
        ::DrawProceduralIndirect(GfxPrimitiveType(topology), uint32_t(argsBuffer), int(argsOffset));
    });
    return complete;
}

bool RenderingCommandReplay::SetRenderTarget()
{
    TextureReference target;
    const bool complete = reader.Read(target);
    // The instance ID gives the starting value, which the resolve call keeps, or replaces when the
    // reference names a built-in target or a temporary.
    RenderTexture* texture = complete ? FindLive<RenderTexture>(target.instanceID) : nullptr;
    if (complete && buffer.ResolveRenderTexture(target.builtinType, target.temporaryName, "SetRenderTarget", texture))
    {
        RenderTexture::SetActive(texture, 0, -1, 0);
        targetChanged = true;
    }
    return complete;
}

bool RenderingCommandReplay::SetRenderTargets()
{
    uint32_t count;
    int32_t colorIDs[kMaxColorTargets], colorTypes[kMaxColorTargets], colorNames[kMaxColorTargets];
    TextureReference depth;
    // The arrays are read at full length, so the command takes the same room for one target as for
    // eight: 4 + 3 * 32 + 12 = 112 bytes.
    bool complete = reader.Read(count) && reader.Read(colorIDs) && reader.Read(colorTypes) &&
                    reader.Read(colorNames) && reader.Read(depth);
    // The count indexes arrays of eight below, so a larger one is refused before use. It is
    // handled like a command cut short and ends the run.
    if (complete && count > kMaxColorTargets)
    {
        const std::string message = "RenderingCommandBuffer: " + std::to_string(count) +
                                    " colour targets in SetRenderTarget of " + buffer.m_Name + ", at most 8";
        LogMessageOnce(message.c_str(), kLogModeError, 0);
        complete = false;
    }
    if (!complete)
        return false;
    RenderSurfaceBase* colors[kMaxColorTargets] = {};
    RenderTexture* first = nullptr;
    bool resolved = true;
    // Stops at the first colour that cannot be resolved. Nothing is bound in that case, so the
    // targets change as a set or not at all.
    for (uint32_t i = 0; i < count && resolved; ++i)
    {
        RenderTexture* texture = FindLive<RenderTexture>(colorIDs[i]);
        resolved = buffer.ResolveRenderTexture(colorTypes[i], colorNames[i], "SetRenderTarget color buffer", texture);
        colors[i] = resolved ? TargetColorSurface(texture) : nullptr;
        // The first colour's texture is the one handed over as the active render texture for the
        // whole set.
        if (i == 0)
            first = texture;
    }
    RenderTexture* depthTexture = FindLive<RenderTexture>(depth.instanceID);
    if (resolved &&
        buffer.ResolveRenderTexture(depth.builtinType, depth.temporaryName, "SetRenderTarget depth buffer", depthTexture))
    {
        RenderTexture::SetActiveTargets(int(count), colors, TargetDepthSurface(depthTexture), first, 0, -1, 0);
        targetChanged = true;
    }
    return complete;
}

bool RenderingCommandReplay::Blit()
{
    TextureReference source, destination;
    int32_t materialID;
    int16_t pass;
    const bool complete = reader.Read(source) && reader.Read(destination) && reader.Read(materialID) && reader.Read(pass);
    if (!complete)
        return false;
    // A source may be any texture, while the resolve call works on render textures alone, so the
    // two are looked up apart and a resolved render texture wins.
    Texture* sourceTexture = FindLive<Texture>(source.instanceID);
    RenderTexture* sourceRT = nullptr;
    if (!buffer.ResolveRenderTexture(source.builtinType, source.temporaryName, "Blit source", sourceRT))
        return complete;
    if (sourceRT != nullptr)
        sourceTexture = sourceRT;
    RenderTexture* destinationTexture = FindLive<RenderTexture>(destination.instanceID);
    if (!buffer.ResolveRenderTexture(destination.builtinType, destination.temporaryName, "Blit destination",
                                     destinationTexture))
        return complete;
    // A material ID with no live material falls back to a plain copy, so the blit still takes
    // place.
    if (Material* material = FindLive<Material>(materialID))
        BlitWithMaterial(sourceTexture, destinationTexture, *material, pass, true, -1, passState);
    else
        BlitCopy(sourceTexture, destinationTexture, passState);
    // Set for both kinds of blit, so that Execute puts back the targets that were active before
    // the run.
    targetChanged = true;
    return complete;
}

bool RenderingCommandReplay::ClearRenderTarget()
{
    float color[4];
    int32_t flags;
    float depth;
    uint32_t stencil;
    const bool complete = reader.Read(color) && reader.Read(flags) && reader.Read(depth) && reader.Read(stencil);
    // Clears whatever targets are bound at this point of the stream, so its effect depends on the
    // target commands before it.
    if (complete)
        device.Clear(flags, color, depth, stencil);
    return complete;
}

bool RenderingCommandReplay::GetTemporaryRT()
{
    // In stream order: name, width, height, colour format, depth format, filter mode, read-write
    // mode and anti-aliasing.
    int32_t fields[8];
    const bool complete = reader.Read(fields);
    if (complete)
        buffer.GetTemporaryRT(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7],
                              passState);
    return complete;
}

bool RenderingCommandReplay::ReleaseTemporaryRT()
{
    int32_t name;
    const bool complete = reader.Read(name);
    if (complete)
        buffer.ReleaseTemporaryRT(name);
    return complete;
}

bool RenderingCommandReplay::SetGlobalFloat()
{
    int32_t name;
    float value;
    const bool complete = reader.Read(name) && reader.Read(value);
    // Writes to the caller's sheet, as the other global setters do. Execute does not undo these
    // values, so they remain for later buffers and draws that use the same state.
    if (complete)
        passState.sheet.SetFloat(FastPropertyName::FromIndex(name), value);
    return complete;
}

bool RenderingCommandReplay::SetGlobalVector()
{
    int32_t name;
    Vector4f value;
    const bool complete = reader.Read(name) && reader.Read(value);
    if (complete)
        passState.sheet.SetVector(FastPropertyName::FromIndex(name), value);
    return complete;
}

bool RenderingCommandReplay::SetGlobalMatrix()
{
    int32_t name;
    Matrix4x4f value;
    const bool complete = reader.Read(name) && reader.Read(value);
    if (complete)
        passState.sheet.SetMatrix(FastPropertyName::FromIndex(name), value);
    return complete;
}

bool RenderingCommandReplay::SetGlobalTexture()
{
    int32_t name;
    TextureReference reference;
    const bool complete = reader.Read(name) && reader.Read(reference);
    if (!complete)
        return false;
    Texture* texture = FindLive<Texture>(reference.instanceID);
    RenderTexture* renderTexture = nullptr;
    if (!buffer.ResolveRenderTexture(reference.builtinType, reference.temporaryName, "SetGlobalTexture", renderTexture))
        return complete;
    if (renderTexture != nullptr)
        texture = renderTexture;
    passState.sheet.SetTexture(FastPropertyName::FromIndex(name), texture);
    return complete;
}

void RenderingCommandBuffer::Execute(ShaderGlobalState& passState)
{
    // Leaves before any device state is read or changed, so an empty buffer costs next to nothing.
    if (m_Stream.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState matrices(device);
    // Taken before the first command, while the caller's targets are still the active ones.
    const SavedTargets targets;
    const bool stencilWasEnabled = IsPassStencilEnabled();
    SetPassStencilEnabled(true);

    StreamReader reader(m_Stream.data(), m_Stream.size());
    RenderingCommandReplay replay{*this, reader, passState, device};
    // The command count is no valid command, so in the unknown-command message it shows that
    // nothing ran before.
    int32_t previous = kRenderCommandCount;
    while (!reader.AtEnd())
    {
        int32_t command = -1;
        // Commands start on 4-byte boundaries, while some end off them: a Blit at offset 0 ends at
        // 34, and the next command word is at 36. Leftover bytes too few for a command word end
        // the run without a message.
        if (!reader.Align(4) || !reader.Read(command))
            break;
        bool complete = true;
        switch (command)
        {
            case kRenderCommandDrawRenderer:
                complete = replay.DrawRenderer();
                break;
            case kRenderCommandDrawMesh:
                complete = replay.DrawMesh();
                break;
            case kRenderCommandDrawProcedural:
                complete = replay.DrawProcedural();
                break;
            case kRenderCommandDrawProceduralIndirect:
                complete = replay.DrawProceduralIndirect();
                break;
            case kRenderCommandSetRenderTarget:
                complete = replay.SetRenderTarget();
                break;
            case kRenderCommandSetRenderTargets:
                complete = replay.SetRenderTargets();
                break;
            case kRenderCommandBlit:
                complete = replay.Blit();
                break;
            case kRenderCommandClearRenderTarget:
                complete = replay.ClearRenderTarget();
                break;
            case kRenderCommandGetTemporaryRT:
                complete = replay.GetTemporaryRT();
                break;
            case kRenderCommandReleaseTemporaryRT:
                complete = replay.ReleaseTemporaryRT();
                break;
            case kRenderCommandSetGlobalFloat:
                complete = replay.SetGlobalFloat();
                break;
            case kRenderCommandSetGlobalVector:
                complete = replay.SetGlobalVector();
                break;
            case kRenderCommandSetGlobalMatrix:
                complete = replay.SetGlobalMatrix();
                break;
            case kRenderCommandSetGlobalTexture:
                complete = replay.SetGlobalTexture();
                break;
            default:
            {
                const std::string message = "Unknown RenderingCommandBuffer command: " + std::to_string(command) +
                                            " (previous command: " + std::to_string(previous) + ") in " + m_Name;
                LogMessageOnce(message.c_str(), kLogModeError, 0);
                complete = false;
                break;
            }
        }
        if (!complete)
        {
            // An unknown command has logged its own message above; this test keeps it from being
            // reported a second time as cut short.
            if (command >= 0 && command < kRenderCommandCount)
            {
                const std::string message = "RenderingCommandBuffer: command " + std::to_string(command) + " of " +
                                            m_Name + " runs past the end of its commands";
                LogMessageOnce(message.c_str(), kLogModeError, 0);
            }
            // Where the next command starts is not known after a failed one, so the rest is
            // dropped. Leaving the loop instead of returning lets the targets and the stencil
            // setting below still be restored.
            break;
        }
        previous = command;
    }
    if (replay.targetChanged)
        targets.Restore();
    SetPassStencilEnabled(stencilWasEnabled);
}

CommandBufferEventLists::CommandBufferEventLists(int eventCount)
    : m_Lists(size_t(eventCount), dynamic_array<RenderingCommandBuffer*>(kMemRenderer))
{
}

CommandBufferEventLists::~CommandBufferEventLists() = default;

void CommandBufferEventLists::AddCommandBuffer(int event, RenderingCommandBuffer& buffer)
{
    if (event < 0 || event >= GetEventCount())
    {
        ErrorString(("Invalid command buffer event " + std::to_string(event)).c_str());
        return;
    }
    // Each entry owns a reference of its own. Adding a buffer twice to an event gives two entries,
    // and the buffer then runs twice.
    buffer.Retain();
    m_Lists[size_t(event)].push_back(&buffer);
}

void CommandBufferEventLists::RemoveCommandBuffer(int event, RenderingCommandBuffer& buffer)
{
    if (event < 0 || event >= GetEventCount())
        return;
    dynamic_array<RenderingCommandBuffer*>& list = m_Lists[size_t(event)];
    // Removes every entry of the buffer in one pass while keeping the others in order: taking A
    // out of A, B, A leaves B and drops two references. kept never gets ahead of i, so no entry is
    // overwritten before it is read. If those were the last references the buffer is gone
    // afterwards, so the caller needs its own to go on using it.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == &buffer)
            buffer.Release();
        else
            list[kept++] = list[i];
    }
    list.resize(kept);
}

// Gives back the references the entries hold. The destructor does not do this, so it has to be
// called before the lists are destroyed.
void CommandBufferEventLists::RemoveAll()
{
    for (dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
    {
        for (RenderingCommandBuffer* buffer : list)
            buffer->Release();
        list.clear();
    }
}

void CommandBufferEventLists::Execute(int event, ShaderGlobalState& passState) const
{
    if (event < 0 || event >= GetEventCount())
        return;
    // Buffers run in the order they were added and share passState, so a global set by one is seen
    // by the next. The list must not change while it is being walked.
    for (RenderingCommandBuffer* buffer : m_Lists[size_t(event)])
        buffer->Execute(passState);
}

// Reaches the buffers of all events, since a temporary may still be held after the event that took
// it. A buffer listed more than once is emptied the first time and has nothing left the next.
void CommandBufferEventLists::ReleaseTemporaryRTs() const
{
    for (const dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
    {
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTemporaryRTs();
    }
}

size_t CommandBufferEventLists::GetCount(int event) const
{
    return event >= 0 && event < GetEventCount() ? m_Lists[size_t(event)].size() : 0;
}

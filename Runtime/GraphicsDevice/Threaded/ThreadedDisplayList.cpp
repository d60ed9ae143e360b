/*
 * Keeps a recorded stretch of device commands as raw bytes with a list of patches, and puts
 * current property values into the patched places at every call. A queued call carries its values
 * through the stream, from WritePatchValues to ReadPatchValues; a direct call resolves them into
 * the body with ApplyPatches and replays at once. After either, the client brings its cached fog,
 * shader stages and stencil bits up to date from its own small copy of the data, so it never has
 * to read the body that the worker patches.
 */
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"

namespace
{
// Overwrites bytes in place and drops a value that would run past the end, so a patch never grows
// the body. In a 100-byte body a 16-byte vector fits at offset 84 and is dropped at 88.
template<class T>
void StoreAt(dynamic_array<uint8_t>& body, uint64_t offset, const T& value, size_t size = sizeof(T))
{
    if (offset + size <= body.size())
        memcpy(body.data() + offset, &value, size);
}

// A texture binding copies its first 13 bytes: the texture, the mip bias and the dimension byte.
constexpr size_t kTextureBindingBytes = 13;
}

void GfxPatchLists::Clear()
{
    floats.clear();
    vectors.clear();
    matrices.clear();
    buffers.clear();
    textures.clear();
}

bool GfxPatchLists::Empty() const
{
    return floats.empty() && vectors.empty() && matrices.empty() && buffers.empty() && textures.empty();
}

// The lookup reports through source whether there is a value, and the pointer is read only if
// there is. The vector, matrix and buffer versions work the same way.
float PatchableData::ResolveFloat(int32_t name, const GfxPropertyLookup& properties)
{
    GfxPropertySource source = kGfxPropertySourceNotFound;
    const float* value = properties.FindFloat(name, source);
    return source == kGfxPropertySourceNotFound || source == kGfxPropertySourceUnset ? 0.0f : *value;
}

Vector4f PatchableData::ResolveVector(int32_t name, const GfxPropertyLookup& properties)
{
    GfxPropertySource source = kGfxPropertySourceNotFound;
    const Vector4f* value = properties.FindVector(name, source);
    return source == kGfxPropertySourceNotFound || source == kGfxPropertySourceUnset ? Vector4f(0, 0, 0, 0) : *value;
}

Matrix4x4f PatchableData::ResolveMatrix(int32_t name, const GfxPropertyLookup& properties)
{
    GfxPropertySource source = kGfxPropertySourceNotFound;
    const Matrix4x4f* value = properties.FindMatrix(name, source);
    if (source == kGfxPropertySourceNotFound || source == kGfxPropertySourceUnset)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        return identity;
    }
    return *value;
}

void* PatchableData::ResolveBuffer(int32_t name, const GfxPropertyLookup& properties)
{
    GfxPropertySource source = kGfxPropertySourceNotFound;
    void* const* value = properties.FindBuffer(name, source);
    return source == kGfxPropertySourceNotFound || source == kGfxPropertySourceUnset ? nullptr : *value;
}

GfxCmdTextureBinding PatchableData::ResolveTexture(const GfxTexturePatch& patch, const GfxPropertyLookup& properties)
{
    GfxPropertySource source = kGfxPropertySourceNotFound;
    TexEnv* texEnv = properties.FindTexEnv(patch.name, patch.dimension, source);
    // Has to come before resolvedTexture is read below, since the binding takes its texture from
    // there.
    properties.ResolveDefaultTexture(*texEnv);
    GfxCmdTextureBinding binding{};
    binding.texture = texEnv->resolvedTexture;
    binding.mipBias = texEnv->mipBias;
    binding.dimension = uint8_t(texEnv->textureDimension & 0xF);
    return binding;
}

// Passes on only values, without names or offsets. ReadPatchValues can place them only by walking
// the same lists in the same order, so a change to the loops here needs the same change there.
void PatchableData::WritePatchValues(ThreadedStreamBuffer& stream, const GfxPropertyLookup& properties) const
{
    for (const GfxValuePatch& patch : patches.floats)
        WriteGfxRecord(stream, GfxCmdFloat{ResolveFloat(patch.name, properties)});
    for (const GfxValuePatch& patch : patches.vectors)
    {
        const Vector4f value = ResolveVector(patch.name, properties);
        WriteGfxRecord(stream, GfxCmdColor{{value.x, value.y, value.z, value.w}});
    }
    for (const GfxValuePatch& patch : patches.matrices)
        WriteGfxRecord(stream, GfxCmdMatrix{ResolveMatrix(patch.name, properties)});
    for (const GfxTexturePatch& patch : patches.textures)
        WriteGfxRecord(stream, ResolveTexture(patch, properties));
    for (const GfxValuePatch& patch : patches.buffers)
        WriteGfxRecord(stream, GfxCmdPointer{ResolveBuffer(patch.name, properties)});
}

// Each record is read before StoreAt checks its range, so a value that does not fit is still taken
// from the stream and the next patch gets its own record.
void PatchableData::ReadPatchValues(ThreadedStreamBuffer& stream)
{
    for (const GfxValuePatch& patch : patches.floats)
        StoreAt(body, patch.offset, ReadGfxRecord<GfxCmdFloat>(stream));
    for (const GfxValuePatch& patch : patches.vectors)
        StoreAt(body, patch.offset, ReadGfxRecord<GfxCmdColor>(stream));
    for (const GfxValuePatch& patch : patches.matrices)
        StoreAt(body, patch.offset, ReadGfxRecord<GfxCmdMatrix>(stream));
    for (const GfxTexturePatch& patch : patches.textures)
        StoreAt(body, patch.offset, ReadGfxRecord<GfxCmdTextureBinding>(stream), kTextureBindingBytes);
    for (const GfxValuePatch& patch : patches.buffers)
        StoreAt(body, patch.offset, ReadGfxRecord<GfxCmdPointer>(stream));
}

// Stores the bare float, vector, matrix and pointer where ReadPatchValues stores command records.
// Both must have the same bytes, or a direct replay would differ from a queued one.
void PatchableData::ApplyPatches(const GfxPropertyLookup& properties)
{
    for (const GfxValuePatch& patch : patches.floats)
        StoreAt(body, patch.offset, ResolveFloat(patch.name, properties));
    for (const GfxValuePatch& patch : patches.vectors)
        StoreAt(body, patch.offset, ResolveVector(patch.name, properties));
    for (const GfxValuePatch& patch : patches.matrices)
        StoreAt(body, patch.offset, ResolveMatrix(patch.name, properties));
    for (const GfxTexturePatch& patch : patches.textures)
        StoreAt(body, patch.offset, ResolveTexture(patch, properties), kTextureBindingBytes);
    for (const GfxValuePatch& patch : patches.buffers)
        StoreAt(body, patch.offset, ResolveBuffer(patch.name, properties));
}

RecordingLevel::RecordingLevel() : stream(ZOLVA_NEW(ThreadedStreamBuffer, kMemGfxThread)()) {}

RecordingLevel::~RecordingLevel()
{
    ZOLVA_DELETE(stream, kMemGfxThread);
}

void RecordingLevel::Reset()
{
    stream->ResetGrowable();
    patches.Clear();
    failed = false;
    stagesKnown = false;
    for (bool& stage : activeStages)
        stage = false;
    fogOffset = -1;
    stencilRefBits = 0;
    // Only the pointers are dropped. A list built from this level has copied them without a Retain
    // and releases them in its destructor, so a Release here would give back the same reference
    // twice.
    nestedLists.clear();
}

// Copies everything it needs from the level, which can then be reset for the next recording. The
// nested lists come with the reference each already carries.
ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* body, uint32_t size,
                                         const RecordingLevel& level)
    : m_Client(client),
      m_StagesKnown(level.stagesKnown),
      m_FogOffset(level.fogOffset),
      m_StencilRefBits(level.stencilRefBits)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(body);
    m_CommandData.body.assign(bytes, bytes + size);
    m_CommandData.patches.floats = level.patches.floats;
    m_CommandData.patches.vectors = level.patches.vectors;
    m_CommandData.patches.matrices = level.patches.matrices;
    m_CommandData.patches.buffers = level.patches.buffers;
    m_CommandData.patches.textures = level.patches.textures;
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        m_ActiveStages[i] = level.activeStages[i];
    // Reads from m_CommandData, so the body and patches must be in place by now. From here on
    // m_FogOffset counts from the start of the client data, not of the command body; the markers
    // -1 and -2 pass through unchanged.
    if (m_FogOffset >= 0)
        m_FogOffset = int32_t(AddClientData(uint32_t(m_FogOffset), sizeof(GfxFogParams)));
    m_NestedLists = level.nestedLists;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* nested : m_NestedLists)
        nested->Release();
}

// Patches are moved along with their bytes. With offset 64, length 32 and empty client data, a
// patch at 72 is kept at 8, while one at 96 lies outside and is left out. A range beyond the body
// copies nothing; the position returned then has no bytes behind it, which the size check in
// UpdateClientDevice catches.
uint32_t ThreadedDisplayList::AddClientData(uint32_t offset, uint32_t length)
{
    const uint32_t position = uint32_t(m_ClientData.body.size());
    if (uint64_t(offset) + length > m_CommandData.body.size())
        return position;
    m_ClientData.body.insert(m_ClientData.body.end(), m_CommandData.body.data() + offset,
                             m_CommandData.body.data() + offset + length);
    auto copyInside = [&](const dynamic_array<GfxValuePatch>& from, dynamic_array<GfxValuePatch>& to) {
        for (const GfxValuePatch& patch : from)
        {
            if (patch.offset >= offset && patch.offset < uint64_t(offset) + length)
                to.push_back(GfxValuePatch{patch.name, patch.offset - offset + position});
        }
    };
    copyInside(m_CommandData.patches.floats, m_ClientData.patches.floats);
    copyInside(m_CommandData.patches.vectors, m_ClientData.patches.vectors);
    copyInside(m_CommandData.patches.matrices, m_ClientData.patches.matrices);
    copyInside(m_CommandData.patches.buffers, m_ClientData.patches.buffers);
    return position;
}

void ThreadedDisplayList::Call(const GfxPropertyLookup& properties)
{
    if (m_Client.IsSerializing())
    {
        // The queued call's reference keeps the list until the worker has replayed it; a call
        // recorded into another list is kept by that list instead.
        Retain();
        if (m_Client.IsRecording())
            m_Client.KeepNestedList(this);
        m_Client.Post<kGfxCmd_CallDisplayList>(GfxCallDisplayListCall{this, &properties});
    }
    else
    {
        // Nothing goes through the stream on this path, so the values must be in the body before
        // the replay reads it.
        m_CommandData.ApplyPatches(properties);
        m_Client.GetWorker()->ReplayDisplayListNow(this);
    }
    // Needed on both paths: the replay happens on the worker's side, and the client's cached state
    // would otherwise still describe the device as it was before the call.
    UpdateClientDevice(properties);
}

void ThreadedDisplayList::UpdateClientDevice(const GfxPropertyLookup& properties)
{
    // Comes first because the fog record read below may itself contain patched values.
    if (!m_ClientData.patches.Empty())
        m_ClientData.ApplyPatches(properties);
    // With -1 neither branch is taken and the cached fog stays, as the recording did not touch it.
    if (m_FogOffset == -2)
        m_Client.ClearCachedFog();
    else if (m_FogOffset >= 0 && size_t(m_FogOffset) + sizeof(GfxFogParams) <= m_ClientData.body.size())
    {
        GfxFogParams fog;
        // Copied out because a byte offset into the body need not be aligned for GfxFogParams.
        memcpy(&fog, m_ClientData.body.data() + m_FogOffset, sizeof(fog));
        m_Client.SetCachedFog(fog);
    }
    // If the recording set no shader programs, the stages cached before the call still hold.
    if (m_StagesKnown)
        m_Client.SetCachedShaderStages(m_ActiveStages);
    m_Client.SetStencilRefBits(m_StencilRefBits);
}

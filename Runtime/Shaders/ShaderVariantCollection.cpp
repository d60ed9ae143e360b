/*
 * Readies GPU programs by applying the pass each stored variant selects and drawing a degenerate
 * triangle with it. WarmUp prepares the frame, the vertices and the matrices, then
 * ForEachVariantPass resolves shaders and passes and calls back for each match. The callback works
 * through the global keyword set, which is saved before the walk and put back after it. The vertex
 * declaration comes from an installed function pointer shared by all collections.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <cstring>

#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceFrameScope.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace
{
// The warm-up triangle's vertex: position, normal, colour, texture coordinates 0 and 1 and
// tangent, 60 bytes.
const uint32_t kWarmUpChannelMask = 159;
const uint32_t kWarmUpVertexStride = 60;
const uint32_t kWarmUpVertexCount = 3;
const int kLightModeCount = 12;

WarmUpVertexDeclarationFunction s_VertexDeclarationFunction = nullptr;

Shader* ResolveShader(const PPtr<Shader>& reference)
{
    return InstanceIDToObjectOfClass<Shader>(reference.GetInstanceID(), Shader::kClassID);
}
}

void SetWarmUpVertexDeclarationFunction(WarmUpVertexDeclarationFunction function)
{
    s_VertexDeclarationFunction = function;
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label) : NamedObject(label),
                                                                     m_WarmedUp(false)
{
}

ShaderVariantCollection::~ShaderVariantCollection() = default;

ZOLVA_DEFINE_TRANSFER_SLOTS(ShaderVariantCollection)

template<class Function>
void ShaderVariantCollection::ForEachVariantPass(Function&& draw)
{
    const int lodLimit = GetGlobalShaderMaximumLOD();
    for (const auto& entry : m_Shaders)
    {
        Shader* shader = ResolveShader(entry.first);
        Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        // A reference that no longer resolves, or a shader without a runtime form, skips its whole
        // variant list and the walk goes on.
        if (runtime == nullptr)
            continue;
        for (const VariantInfo& variant : entry.second.variants)
        {
            // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which
            // is not below 12.
            if (uint32_t(variant.passType) >= uint32_t(kLightModeCount))
                continue;
            Quorvel::Pass* found = nullptr;
            // The first subshader within the LOD limit that has a pass of this type wins; one
            // without such a pass is passed over, so this need not be the subshader the shader
            // would draw with.
            for (Quorvel::SubShader* subShader : runtime->subShaders)
            {
                if (subShader->lod > lodLimit)
                    continue;
                for (Quorvel::Pass* pass : subShader->passes)
                {
                    if (pass->state.lightMode == variant.passType)
                    {
                        found = pass;
                        break;
                    }
                }
                if (found != nullptr)
                    break;
            }
            // The kind is tested after the search, so a first match of another kind drops the
            // variant instead of trying a later pass.
            if (found != nullptr && found->kind == Quorvel::Pass::kKindNormal)
                draw(*shader, *runtime, *found, variant.keywords);
        }
    }
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before any work, so the early returns below use up the one attempt too.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    GfxDeviceFrameScope frame(device);
    // The device state is checked just when this call began the frame; inside a frame that was
    // already open the warm-up goes ahead.
    if (frame.Began() && !device.IsValidState())
        return;

    DynamicVBO* vbo = device.GetRenderer() != kGfxRendererNull ? device.GetDynamicVBO() : nullptr;
    void* vertices = nullptr;
    if (vbo != nullptr &&
        vbo->GetChunk(kWarmUpVertexStride, kWarmUpVertexCount, 0, kPrimitiveTriangleStrip, &vertices, nullptr))
    {
        // Zeroing all 180 bytes puts the three vertices at the same point, so the triangle has no
        // area.
        memset(vertices, 0, kWarmUpVertexStride * kWarmUpVertexCount);
        // The chunk is filled and released once; every DrawChunk below reuses these vertices.
        vbo->ReleaseChunk(kWarmUpVertexCount, 0);

        DeviceMatrixState matrices(device);
        LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
        ShaderGlobalState& globalState = GetShaderGlobalState();
        // This has to be a copy, because the callback overwrites the global set for each variant.
        const ShaderKeywordSet savedKeywords = globalState.keywords;
        ForEachVariantPass([&](Shader& shader, Quorvel::RuntimeShader& runtime, Quorvel::Pass& pass,
                               const ShaderKeywordSet& keywords) {
            // The keywords must be in place before ApplyPass, which is handed the global state.
            globalState.keywords = keywords;
            const ChannelAssigns* channels = pass.ApplyPass(0, runtime.defaultProperties, globalState, &shader, 0);
            if (channels == nullptr || s_VertexDeclarationFunction == nullptr)
                return;
            // The declaration depends on the channels the applied pass returned, so it is looked
            // up per pass.
            VertexDeclaration* declaration = s_VertexDeclarationFunction(kWarmUpChannelMask, *channels);
            vbo->DrawChunk(*channels, declaration);
        });
        globalState.keywords = savedKeywords;
    }
}

void ShaderVariantCollection::RegisterClass()
{
    // The parent's class record has to exist before the derived class names it; the test avoids
    // registering the parent twice.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "ShaderVariantCollection", sizeof(ShaderVariantCollection),
                          &Object::ProduceHelper<ShaderVariantCollection>, false);
}

void ShaderVariantCollection::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &ShaderVariantCollection::RegisterClass, nullptr, nullptr, nullptr);
}

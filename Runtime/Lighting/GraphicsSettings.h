#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/ObjectModel/TransferSlots.h"

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

class Material;

enum
{
    kGraphicsSettingsClassID = 30
};

// A custom light-pass shader of a deferred path. Only the shader decides anything; the mode is
// kept and stored.
struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

// The project-wide shader choices: the deferred paths' custom light-pass shaders, the shaders
// every build keeps and the variant collections warmed up when graphics start. Game-manager
// slot 6, loaded from "mainData". Main thread only.
class GraphicsSettings : public GlobalGameManager
{
public:
    template<class T>
    using RendererVector = std::vector<T, stl_allocator<T, kMemRendererId>>;

    // The factory's manager: modes 1, no shaders, empty arrays.
    explicit GraphicsSettings(MemLabelId label);
    ~GraphicsSettings() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override {}
    // Sets both modes to 1; the shaders and arrays stay.
    void Reset() override;
    int GetClassIDVirtual() const override { return kGraphicsSettingsClassID; }

    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "GraphicsSettings"; }
    // Version 3.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_LegacyDeferred;
    RendererVector<PPtr<Shader>> m_AlwaysIncludedShaders;
    RendererVector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;

    // Points a render loop's material slot at a hidden material of the custom shader when the
    // shader's active subshader has at least minimumPasses passes; a missing shader leaves the
    // slot alone, too few passes are logged and leave it alone too. The slot's material belongs
    // to the caller.
    static void ValidateRenderPathShader(const BuiltinShaderSettings& settings, Material*& material, int minimumPasses);
    // Warms up every preloaded collection that resolves; each only once.
    void WarmUpPreloadedShaders();

    static void RegisterClass();
    // The class start-up creates the render manager and its clean-up destroys it.
    static void InstallClassCallbacks();
};

// The manager of slot 6; callers rely on it being loaded.
GraphicsSettings& GetGraphicsSettings();
// The same slot, null while no manager is loaded.
GraphicsSettings* GetGraphicsSettingsPtr();

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}

/*
 * Keeps a render loop's material in step with a project's custom light-pass shader and warms up
 * the preloaded shader variant collections. Shaders and collections are held as references and
 * resolved by instance ID at each use, so one that does not resolve is passed over. Registering
 * the class callbacks also ties the render manager's creation and destruction to this class. The
 * two getters at the end reach the loaded instance through its game-manager slot.
 */
#include "Runtime/Lighting/GraphicsSettings.h"

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

GraphicsSettings::GraphicsSettings(MemLabelId label) : GlobalGameManager(label)
{
}

GraphicsSettings::~GraphicsSettings() = default;

void GraphicsSettings::Reset()
{
    m_Deferred.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

ZOLVA_DEFINE_TRANSFER_SLOTS(GraphicsSettings)

void GraphicsSettings::ValidateRenderPathShader(const BuiltinShaderSettings& settings, Material*& material,
                                                int minimumPasses)
{
    Shader* shader = InstanceIDToObjectOfClass<Shader>(settings.m_Shader.GetInstanceID(), Shader::kClassID);
    if (shader == nullptr)
        return;
    const Quorvel::RuntimeShader* runtime = shader->GetRuntimeShader();
    const int active = runtime != nullptr ? runtime->activeSubShader : -1;
    // The order of the tests matters: a missing runtime shader yields -1, and the index is proven
    // in range before it is used on subShaders. With two subshaders an active index of 2 stops at
    // the size test. Exactly minimumPasses passes are enough.
    if (runtime == nullptr || active < 0 || active >= int(runtime->subShaders.size()) ||
        runtime->subShaders[size_t(active)]->passCount < minimumPasses)
    {
        ErrorStringObjectMsg(shader->GetInstanceID(), "This custom render path shader needs to have at least %i passes.",
                             minimumPasses);
        // The slot keeps what it had, so a material made from an earlier shader stays there.
        return;
    }
    // Hidden and never saved: the render loop owns it.
    if (material == nullptr)
        material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    else if (material->GetShader() != shader)
        material->SetShader(shader);
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
    {
        if (auto* collection = InstanceIDToObjectOfClass<ShaderVariantCollection>(reference.GetInstanceID(),
                                                                                  ShaderVariantCollection::kClassID))
            collection->WarmUp();
    }
}

void GraphicsSettings::RegisterClass()
{
    // The parent's record has to exist before this class names it as its base; the test avoids
    // registering it a second time.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kGraphicsSettingsClassID, kGlobalGameManagerClassID, "GraphicsSettings", sizeof(GraphicsSettings),
                          &Object::ProduceHelper<GraphicsSettings>, false);
}

void GraphicsSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kGraphicsSettingsClassID, &GraphicsSettings::RegisterClass,
                                   &RenderManager::InitializeClass, nullptr, &RenderManager::CleanupClass);
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    // An unchecked downcast, which relies on the slot holding either a GraphicsSettings or null.
    return static_cast<GraphicsSettings*>(GetGameManagerAt(kGameManagerSlotGraphicsSettings));
}

GraphicsSettings& GetGraphicsSettings()
{
    return *GetGraphicsSettingsPtr();
}

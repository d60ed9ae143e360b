/*
 * Turns stored occlusion bytes into data through the occlusion module, keeps that data and lends
 * it to the renderer scene. Replacement and destruction both go through ReleaseOcclusionData,
 * which unbinds the data from the scene before the module frees it. On loading, Transfer reads the
 * bytes and then the object tables, and AwakeAfterLoad marks the scene for a rebuild that looks
 * them up through GetSceneSettingsPtr.
 */
#include "Runtime/Cameras/SceneSettings.h"

#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferSlots.h"

// Portals are stored by class name; the class itself lives in the occlusion module.
template<>
struct SerializedClassName<OcclusionPortal>
{
    static const char* Get() { return "OcclusionPortal"; }
};

namespace
{
// The renderer scene must never hold data that is about to be freed.
void UnbindFromRendererScene(const OcclusionData* data)
{
    // A scene that is bound to other data, or to none, keeps its static range.
    RendererScene* scene = GetRendererScenePtr();
    if (data != nullptr && scene != nullptr && scene->GetOcclusionData() == data)
        scene->InvalidateOcclusionData();
}
} // namespace

SceneSettings::SceneSettings(MemLabelId label) : LevelGameManager(label)
{
}

SceneSettings::~SceneSettings() = default;

void SceneSettings::CleanupBeforeDestroy()
{
    // The destructor does not release the data, so this has to run before it.
    ReleaseOcclusionData();
    LevelGameManager::CleanupBeforeDestroy();
}

void SceneSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    if (RendererScene* scene = GetRendererScenePtr())
        scene->InvalidateOcclusionData();
}

void SceneSettings::ReleaseOcclusionData()
{
    if (m_OcclusionData == nullptr)
        return;
    UnbindFromRendererScene(m_OcclusionData);
    if (IUmbra* umbra = GetIUmbra())
        umbra->ReleaseOcclusionData(m_OcclusionData);
    m_OcclusionData = nullptr;
}

void SceneSettings::SetOcclusionDataBytes(const uint8_t* bytes, size_t size)
{
    ReleaseOcclusionData();
    IUmbra* umbra = GetIUmbra();
    if (size != 0 && umbra != nullptr)
        m_OcclusionData = umbra->LoadOcclusionData(bytes, size);
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    // References are all the remap pass visits.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if constexpr (TransferFunction::IsWriting())
        {
            IUmbra* umbra = GetIUmbra();
            if (m_OcclusionData != nullptr && umbra != nullptr)
            {
                // The loaded data is stored exactly as it lies in memory, as one block. Without
                // data or module the array stays empty, and an empty array is written.
                const uint8_t* data = reinterpret_cast<const uint8_t*>(m_OcclusionData);
                bytes.assign(data, data + umbra->GetOcclusionDataSize(m_OcclusionData));
            }
        }
        transfer.Transfer(bytes, "m_PVSData");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // Stays true for readers that cannot report a missing property. For the others, a
            // missing "m_PVSData" leaves the current data loaded instead of replacing it with
            // nothing.
            bool found = true;
            if constexpr (requires { transfer.DidReadLastProperty(); })
                found = transfer.DidReadLastProperty();
            if (found)
                SetOcclusionDataBytes(bytes.data(), bytes.size());
        }
    }
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(SceneSettings)

void SceneSettings::RegisterClass()
{
    if (Object::GetClassRecord(kLevelGameManagerClassID) == nullptr)
        LevelGameManager::RegisterClass();
    Object::RegisterClass(kSceneSettingsClassID, kLevelGameManagerClassID, "SceneSettings", sizeof(SceneSettings),
                          &Object::ProduceHelper<SceneSettings>, false);
}

void SceneSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kSceneSettingsClassID, &SceneSettings::RegisterClass, nullptr, nullptr, nullptr);
}

SceneSettings* GetSceneSettingsPtr()
{
    // The slot can be empty or hold a manager of another class, so the class is checked before the
    // cast.
    Object* manager = GetGameManagerAt(kGameManagerSlotSceneSettings);
    return manager != nullptr && manager->IsDerivedFrom(kSceneSettingsClassID) ? static_cast<SceneSettings*>(manager)
                                                                               : nullptr;
}

#include "Runtime/Lighting/GraphicsSettings.h"

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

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

void GraphicsSettings::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kGraphicsSettingsClassID, kGlobalGameManagerClassID, "GraphicsSettings", sizeof(GraphicsSettings),
                          &Object::ProduceHelper<GraphicsSettings>, false);
}

void GraphicsSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kGraphicsSettingsClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetGameManagerAt(kGameManagerSlotGraphicsSettings));
}

GraphicsSettings& GetGraphicsSettings()
{
    return *GetGraphicsSettingsPtr();
}

#include "Runtime/Lighting/GraphicsSettings.h"

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

GraphicsSettings::GraphicsSettings(MemLabelId label) : GlobalGameManager(label)
{
}

GraphicsSettings::~GraphicsSettings() = default;

void GraphicsSettings::Reset()
{
    m_Deferred.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

void GraphicsSettings::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void GraphicsSettings::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void GraphicsSettings::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void GraphicsSettings::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void GraphicsSettings::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void GraphicsSettings::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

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

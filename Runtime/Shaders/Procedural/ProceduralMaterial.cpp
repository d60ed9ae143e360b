#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Shader.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ProceduralMaterial)

int GetProceduralComponentCount(int internalType)
{
    static const int kComponentCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    if (internalType < 0 || internalType > 10)
        return 0;
    return kComponentCounts[internalType];
}

void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_LinkedData != nullptr && --m_LinkedData->referenceCount <= 0)
    {
        if (m_LinkedData->handle != nullptr)
            ProceduralKit::RenderHandleRelease(m_LinkedData->handle);
        if ((m_Flags & kFlagLinkedDataBorrowed) == 0)
            ZOLVA_FREE(kMemProcedural, m_LinkedData->data);
        ZOLVA_FREE(kMemProcedural, m_LinkedData);
    }
    m_LinkedData = nullptr;
    for (SubstanceInput& input : m_Inputs)
        input.flags |= SubstanceInput::kMustBePushed;
}

void ProceduralMaterial::RegisterClass()
{
    if (Object::GetClassRecord(Material::kClassID) == nullptr)
        Material::RegisterClass();
    Object::RegisterClass(kProceduralMaterialClassID, Material::kClassID, "ProceduralMaterial", sizeof(ProceduralMaterial),
                          &Object::ProduceHelper<ProceduralMaterial>, false);
}

void ProceduralMaterial::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kProceduralMaterialClassID, &ProceduralMaterial::RegisterClass, nullptr, nullptr, nullptr);
}

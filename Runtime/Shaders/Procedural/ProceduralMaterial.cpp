#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"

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

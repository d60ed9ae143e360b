/*
 * Takes the blit texture's ID out of the device's map on clean-up and builds the object from code,
 * with the screen version adding hide flags to what Create returns.
 */
#include "Runtime/Textures/LowerResBlitTexture.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // Before the base forgets the ID: the entry must not outlive this object.
    if (m_TextureID != 0 && IsGfxDevice())
        GetUncheckedRealGfxDevice().UnregisterNativeTexture(m_TextureID);
    Texture::CleanupBeforeDestroy();
}

LowerResBlitTexture* LowerResBlitTexture::Create(AwakeFromLoadMode awakeMode, MemLabelId label)
{
    auto* texture = static_cast<LowerResBlitTexture*>(ProduceHelper<LowerResBlitTexture>(label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // The ID is assigned before SetDefaults and AwakeAfterLoad, so both run on an object that
    // already has its identity.
    AssignNewInstanceID(texture);
    texture->SetDefaults();
    texture->AwakeAfterLoad(awakeMode);
    return texture;
}

LowerResBlitTexture* CreateScreenBlitTexture()
{
    LowerResBlitTexture* texture = LowerResBlitTexture::Create(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
    if (texture != nullptr)
        texture->SetHideFlags(Object::kHideAndDontSave);
    return texture;
}

/*
 * Implements what textures have in common: their device ID, sampling settings, attached users and
 * the process-wide limits on mip levels and anisotropy. Setters store a value and send the
 * settings to the device, while mip bias and UV scale travel through the attached TexEnv objects.
 * Changing a global limit walks over the existing textures and applies or uploads them again.
 * Uploads with a mip limit drop the largest levels until the rest suits both the limit and the
 * device. A map from device ID to texture exists between the class's start-up and shutdown
 * callbacks.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
int s_MasterTextureLimit = 0;
int s_AnisotropicMode = 1;
const int kForcedMinimumAniso = 9;
const int kMaximumAniso = 16;
int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;
TexturesByIDMap* s_TexturesByID = nullptr;

// Shown in place of a texture no mip level of which fits the device.
const uint8_t kTooLargePlaceholder[4] = {255, 128, 128, 255};

// Falls back to loading the object when it is not in memory, and can still return null. The cast
// is unchecked, so the ID must belong to a texture.
Texture* ResolveTextureInstanceID(InstanceID instanceID)
{
    Object* object = Object::IDToPointer(instanceID, 0);
    if (object == nullptr)
        object = Object::LoadObjectByInstanceID(instanceID);
    return static_cast<Texture*>(object);
}

void CreateTexturesByID()
{
    s_TexturesByID = ZOLVA_NEW(TexturesByIDMap, kMemTexture)();
}

// Runs at graphics start-up, after the device was created; a player started without graphics
// (batch tools) has no device to upload them to.
void CreateBuiltinTextures()
{
    if (IsGfxDevice())
        BuiltinTextures::Create();
}

void DestroyTexturesByID()
{
    ZOLVA_DELETE(s_TexturesByID, kMemTexture);
    s_TexturesByID = nullptr;
}
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

// Anisotropy stays 1 when the texture asks for 0 or uses filter mode 0, even if a minimum is
// forced. Otherwise the level is brought within the limits: with 9 and 16, a level of 4 becomes 9.
void GLTextureSettings::Apply(GfxDevice& device, TextureID textureID, int dimension, bool hasMipMaps, int colorSpace) const
{
    int aniso = 1;
    if (m_Aniso != 0 && m_FilterMode != 0)
        aniso = std::min(std::max(m_Aniso, s_UserMinAniso), s_UserMaxAniso);
    device.SetTextureParams(textureID, dimension, m_FilterMode, m_WrapMode, aniso, hasMipMaps, colorSpace);
}

// Without a device the ID is 0, and FreeDeviceTextureID skips 0, so such a texture can be created
// and destroyed without touching a device.
TextureID Texture::CreateDeviceTextureID()
{
    return IsGfxDevice() ? GetUncheckedRealGfxDevice().CreateTextureID() : 0;
}

void Texture::FreeDeviceTextureID(TextureID textureID)
{
    if (textureID != 0)
        GetUncheckedRealGfxDevice().FreeTextureID(textureID);
}

Texture::Texture(MemLabelId label) : NamedObject(label),
                                     m_TextureID(CreateDeviceTextureID()),
                                     m_Users(kMemDynamicArray)
{
}

Texture::~Texture() = default;

void Texture::CleanupBeforeDestroy()
{
    // The map entry goes while the ID is still known. Were it to stay, FindTextureByID would
    // return a pointer to a destroyed texture.
    RemoveTextureByID(m_TextureID);
    FreeDeviceTextureID(m_TextureID);
    m_TextureID = 0;
    DetachAllUsers();
    NamedObject::CleanupBeforeDestroy();
}

// The stored colour space counts only while the active one is 1; in other cases the device is told
// 0.
int Texture::GetColorSpaceForDevice() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySamplingSettings(const GLTextureSettings& settings, TextureID textureID, int dimension, bool hasMipMaps,
                                    int colorSpace) const
{
    settings.Apply(GetUncheckedGfxDevice(), textureID, dimension, hasMipMaps, colorSpace);
}

// Mip bias is not among the sampler parameters sent to the device, so it is passed on to the users
// separately.
void Texture::ApplySettings()
{
    ApplySamplingSettings(m_TextureSettings, m_TextureID, GetDimension(), HasMipMap(), GetColorSpaceForDevice());
    NotifyMipBiasChanged();
}

// An unchanged value returns early because ApplySettings sends all parameters again and visits
// each user. The setters below do the same.
void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

// The user remembers its slot so that it can be detached without a search. It must not be attached
// to a texture already, or the older list would keep its pointer.
void Texture::AttachUser(TexEnv* user)
{
    user->owner = this;
    user->userIndex = int32_t(m_Users.size());
    m_Users.push_back(user);
}

// Fills the gap with the last user, so order is not kept: detaching A from A, B, C leaves C, B,
// with C now at index 0. The index must be the user's current slot.
void Texture::DetachUser(TexEnv* user, int index)
{
    TexEnv* last = m_Users.back();
    m_Users[size_t(index)] = last;
    last->userIndex = index;
    m_Users.pop_back();
    // Cleared last, because the user may itself be the last entry, whose index was just written
    // above.
    user->owner = nullptr;
    user->userIndex = -1;
}

void Texture::DetachAllUsers()
{
    // Clears the links directly, as DetachUser would change the list during the loop.
    for (TexEnv* user : m_Users)
    {
        user->owner = nullptr;
        user->userIndex = -1;
    }
    m_Users = dynamic_array<TexEnv*>(kMemDynamicArray);
}

void Texture::NotifyTexelSizeChanged()
{
    for (TexEnv* user : m_Users)
        user->SetUVScale(m_UVScaleX, m_UVScaleY);
}

// Affects devices without OpenGL conventions only. The sign is set from the absolute value, so
// repeated calls do not flip it back and forth: 0.25 becomes -0.25 when not flipped and stays
// there.
void Texture::CorrectVerticalTexelSize(bool flipped)
{
    if (!IsGfxDevice() || GetGfxDevice().UsesOpenGLConventions())
        return;
    m_TexelSizeY = flipped ? std::fabs(m_TexelSizeY) : -std::fabs(m_TexelSizeY);
    NotifyTexelSizeChanged();
}

void Texture::NotifyMipBiasChanged()
{
    for (TexEnv* user : m_Users)
        user->SetMipBias(m_TextureSettings.m_MipBias);
}

namespace
{
void (*s_ReloadProcedural)(bool unload, bool load) = nullptr;
}

void Texture::SetProceduralReload(void (*reload)(bool unload, bool load))
{
    s_ReloadProcedural = reload;
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reupload)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the textures are uploaded again, so that GetMasterTextureLimit already returns
    // the new limit to them.
    s_MasterTextureLimit = limit;
    if (!reupload)
        return;
    std::vector<InstanceID> ids;
    Object::FindInstanceIDsOfType(kTextureClassID, &ids, false);
    // IDs are resolved one at a time, and those that no longer give an object are skipped.
    // Procedural textures are left to the reload callback after the loop.
    for (InstanceID id : ids)
    {
        Texture* texture = ResolveTextureInstanceID(id);
        if (texture == nullptr || texture->GetClassID() == kProceduralTextureClassID)
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    if (s_ReloadProcedural != nullptr)
        s_ReloadProcedural(true, true);
    Sprite::MarkAllUVsDirty();
}

int Texture::GetAnisotropicMode()
{
    return s_AnisotropicMode;
}

void Texture::SetAnisotropicModeImpl(int mode, bool force)
{
    if (mode == s_AnisotropicMode && !force)
        return;
    s_AnisotropicMode = mode;
    // Mode 0 pins every level to 1, mode 1 leaves each texture its own level up to 16, and other
    // modes raise the minimum to 9. The limits must be set before the loop, since ApplySettings
    // reads them.
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 1)
        SetAnisoLimits(1, kMaximumAniso);
    else
        SetAnisoLimits(kForcedMinimumAniso, kMaximumAniso);
    std::vector<Object*> textures;
    Object::FindObjectsOfType(kTextureClassID, &textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

void Texture::UploadWithMipLimit(TextureID textureID, const uint8_t* data, int dataSize, int width, int height, int mipCount,
                                 int format, uint32_t uploadFlags, int usageMode, int colorSpace, int masterTextureLimit)
{
    // Taken before data moves forward, so that end - data is the size of the levels left.
    const uint8_t* const end = data + dataSize;
    const int last = mipCount - 1;
    int skip = std::min(masterTextureLimit, last);
    // The limit may not bring a side below 8 pixels. For 64x16 with seven levels and a limit of 3,
    // skips of 3 and 2 would leave heights of 2 and 4, so one level is skipped and 32x8 is
    // uploaded.
    while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    int skipped = 0;
    auto skipLevel = [&]() {
        // Levels lie one after another, largest first, so the current size must be added before
        // width and height are halved.
        data += CalculateImageSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++skipped;
    };
    while (skipped < skip)
        skipLevel();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // The device maximum overrides the 8-pixel rule, but the last level is kept. A single
    // 8192x8192 level on a device limited to 4096 therefore ends in the placeholder.
    while (skipped < last && (width > maxSize || height > maxSize))
        skipLevel();
    GfxDevice& device = GetUncheckedGfxDevice();
    if (width > maxSize || height > maxSize)
    {
        device.UploadTexture2D(textureID, kTexDim2D, kTooLargePlaceholder, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags, usageMode,
                               colorSpace);
        return;
    }
    device.UploadTexture2D(textureID, kTexDim2D, data, int(end - data), width, height, format, mipCount - skipped, uploadFlags,
                           usageMode, colorSpace);
}

void Texture::ReloadAllToGfxDevice(bool unload, bool reload, bool argument, bool keepUsers)
{
    std::vector<InstanceID> ids;
    Object::FindInstanceIDsOfType(kTextureClassID, &ids, true);
    for (InstanceID id : ids)
    {
        Texture* texture = ResolveTextureInstanceID(id);
        if (texture == nullptr || texture->GetClassID() == kProceduralTextureClassID)
            continue;
        if (unload)
        {
            texture->UnloadFromGfxDevice(argument);
            // Users are detached only together with an unload; keepUsers has no effect on a plain
            // reload.
            if (!keepUsers)
                texture->DetachAllUsers();
        }
        if (reload)
            texture->UploadToGfxDevice();
    }
    if (s_ReloadProcedural != nullptr)
        s_ReloadProcedural(unload, reload);
    Sprite::MarkAllUVsDirty();
}

void Texture::RegisterClass()
{
    // The parent class has to be registered before a class that names it.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kTextureClassID, kNamedObjectClassID, "Texture", sizeof(Texture), nullptr, true);
}

void Texture::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTextureClassID, &Texture::RegisterClass, &CreateTexturesByID, &CreateBuiltinTextures,
                                   &DestroyTexturesByID);
}

// Support level 2 allows such sizes with or without mip levels, level 1 only without them, and
// other values not at all.
bool IsNPOTTextureAllowed(bool hasMipMaps)
{
    const int npot = GetGraphicsCaps().npotSupport;
    return npot == 2 || (!hasMipMaps && npot == 1);
}

void SetAnisoLimits(int minimum, int maximum)
{
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}

// Does nothing before the map is created or after it is destroyed; an existing entry for the ID is
// replaced. The map does not own the textures.
void InsertTextureByID(TextureID textureID, Texture* texture)
{
    if (s_TexturesByID != nullptr)
        (*s_TexturesByID)[textureID] = texture;
}

void RemoveTextureByID(TextureID textureID)
{
    if (s_TexturesByID != nullptr)
        s_TexturesByID->erase(textureID);
}

Texture* FindTextureByID(TextureID textureID)
{
    if (s_TexturesByID == nullptr)
        return nullptr;
    auto it = s_TexturesByID->find(textureID);
    return it != s_TexturesByID->end() ? it->second : nullptr;
}

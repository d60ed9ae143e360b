#pragma once

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/TexEnv.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Serialization/SerializeTraits.h"

class GfxDevice;
class ImageReference;

enum TextureClassID : int
{
    kTextureClassID = 27,
    kTexture2DClassID = 28,
    kCubemapClassID = 89,
    kTexture3DClassID = 117,
    kSparseTextureClassID = 171,
    kProceduralTextureClassID = 186
};

// The sampling settings of a texture, serialized as one unit.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1; // 0 turns anisotropy off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    void Reset() { *this = GLTextureSettings(); }
    // Clamps the filter mode into 0..2 and the wrap mode into 0..1.
    void CheckConsistency();
    // Sends the settings to device; the anisotropy is clamped to the process-wide user limits
    // and is 1 for point filtering or m_Aniso 0. The mip bias reaches the GPU through users.
    void Apply(GfxDevice& device, TextureID textureID, int dimension, bool hasMipMaps, int colorSpace) const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// True for zero as well.
inline bool IsPowerOfTwo(int value)
{
    return (value & (value - 1)) == 0;
}

// Abstract base of every texture asset. Owns the device texture ID (taken at construction and
// freed at destruction), the sampling settings and the list of material texture slots that show
// it; process-wide it keeps the master texture limit, the anisotropy mode and the map from
// texture ID to texture. Main thread only, except the ID counter in the device.
class Texture : public NamedObject
{
public:
    explicit Texture(MemLabelId label);
    ~Texture() override;

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void SetDefaults() override { m_TextureSettings.Reset(); }
    bool IsBulkDataObject() const override { return true; }
    int GetClassIDVirtual() const override { return kTextureClassID; }

    // TextureDimension of the GPU texture.
    virtual int GetDimension() const = 0;
    // Fills destination from one frame of the pixels; false when there are none.
    virtual bool ExtractImage(const ImageReference& destination, int frame) const = 0;
    virtual TextureID GetSecondaryTextureID() const { return m_TextureID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool IsNPOTAllowed() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return m_HasMipMap != 0; }
    virtual int CountMipmaps() const = 0;
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;

    TextureID GetTextureID() const { return m_TextureID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // Each stores the value and re-applies the settings only when it changed.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetMipMapBias(float bias);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    // Before the first upload: stores without applying.
    void SetStoredColorSpaceNoDirty(int colorSpace) { m_ColorSpace = colorSpace; }
    void SetAnisoLevel(int level);

    // The user's back-pointer and index follow the list; a detached user has neither.
    void AttachUser(TexEnv* user);
    void DetachUser(TexEnv* user, int index);
    void DetachAllUsers();
    int GetUserCount() const { return int(m_Users.size()); }
    void NotifyTexelSizeChanged();
    void NotifyMipBiasChanged();
    // Gives the vertical texel size the sign the device samples with: positive when flipped,
    // negative otherwise. A device with OpenGL conventions (or none) leaves it as it is.
    void CorrectVerticalTexelSize(bool flipped);

    // The colour space handed to the device: the stored one in a linear project, else 0.
    int GetColorSpaceForDevice() const;
    void ApplySamplingSettings(const GLTextureSettings& settings, TextureID textureID, int dimension, bool hasMipMaps,
                               int colorSpace) const;

    static int GetMasterTextureLimit();
    // With reupload every texture (procedural ones aside) is unloaded and uploaded again.
    static void SetMasterTextureLimit(int limit, bool reupload);
    static int GetAnisotropicMode();
    static void SetAnisotropicMode(int mode) { SetAnisotropicModeImpl(mode, false); }
    static void SetAnisotropicModeImpl(int mode, bool force);
    // The 2D upload shared by every texture: skips the top levels the master limit asks for (never
    // below 8 pixels a side) and those above the device's maximum size; when no level fits, a
    // one-pixel placeholder is uploaded instead.
    static void UploadWithMipLimit(TextureID textureID, const uint8_t* data, int dataSize, int width, int height, int mipCount,
                                   int format, uint32_t uploadFlags, int usageMode, int colorSpace, int masterTextureLimit);
    // Around a device reset; instance IDs in ascending order.
    static void ReloadAllToGfxDevice(bool unload, bool reload, bool argument, bool keepUsers);
    // Procedural textures are generated again by their materials, after the other textures
    // (set by the library that owns them).
    static void SetProceduralReload(void (*reload)(bool unload, bool load));

    static void RegisterClass();
    static void InstallClassCallbacks();

    // Texture has no field of its own: its transfer is the name.
    static const char* GetTypeString() { return "Texture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

protected:
    // IDs come from the device. A texture made without one (the bundle builder stores textures
    // and draws none) gets ID 0, and freeing ID 0 does nothing.
    static TextureID CreateDeviceTextureID();
    static void FreeDeviceTextureID(TextureID textureID);

    GLTextureSettings m_TextureSettings;
    TextureID m_TextureID;
    void* m_TexData = nullptr; // Texture2D keeps its SharedTextureData here
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_Reserved = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    dynamic_array<TexEnv*> m_Users;
    int32_t m_HasMipMap = 0;
};

// Whether the device samples a texture of non-power-of-two size (with or without mip maps).
bool IsNPOTTextureAllowed(bool hasMipMaps);

// The limits applied to every texture's anisotropy. Both are stored, then an error is logged
// for a minimum below 1 and a maximum above 16; the values are kept as given.
void SetAnisoLimits(int minimum, int maximum);
void GetAnisoLimits(int& minimum, int& maximum);

// The map from texture ID to texture; live between the class's initialise and clean-up.
using TexturesByIDMap = std::map<TextureID, Texture*>;
void InsertTextureByID(TextureID textureID, Texture* texture);
void RemoveTextureByID(TextureID textureID);
Texture* FindTextureByID(TextureID textureID);

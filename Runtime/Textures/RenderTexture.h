#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureTransfer.h"

enum
{
    kRenderTextureClassID = 84
};

// Flags of RenderTexture::SetActive and SetActiveTargets.
enum RenderTextureActivateFlags : uint32_t
{
    kActivateKeepViewport = 1,
    kActivateDeviceFlag = 2, // handed to the device as set-up flag bit 3
    kActivateDontLoadColor = 4,
    kActivateDontLoadDepth = 8
};

// A texture the GPU renders into: a colour and a depth surface made on the device on first use
// and sampled afterwards like any other texture. Settings can change only while no surface
// exists. Every awake render texture is in one process-wide list. Main thread only.
class RenderTexture : public Texture
{
public:
    explicit RenderTexture(MemLabelId label);
    ~RenderTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // antiAliasing times the estimate of its own size.
    int GetRuntimeMemorySize() const override;
    int GetClassIDVirtual() const override { return kRenderTextureClassID; }
    ZOLVA_TRANSFER_SLOTS

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(const ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Each refuses (with an error) to change a created texture.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int antiAliasing);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    // Set by the temporary pool.
    void SetTransient(bool transient) { m_Transient = transient; }
    void SetDepthOption(bool depthOption) { m_DepthOption = depthOption; }

    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool IsTransient() const { return m_Transient; }
    bool GetDepthOption() const { return m_DepthOption; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool IsDepthTextureInUse() const { return m_DepthTextureInUse; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    int GetRegisteredBytes() const { return m_RegisteredBytes; }

    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // Creates the surfaces; true when the texture is or becomes created. Failures are logged.
    bool Create();
    // This texture when it is or can be created, else null.
    RenderTexture* EnsureCreated();
    void Release();
    void DestroySurfaces();
    // Marks the surfaces' contents as not needed (only while created).
    void DiscardContents(bool color, bool depth);
    void DiscardAllContents() { DiscardContents(true, true); }
    // The same for the back buffer's colour and depth surfaces.
    static void DiscardTargetContents(bool color, bool depth);
    // Binds the texture as the global shader texture of the property, with unit scale and zero
    // offset. Nothing happens without the shader system (see SetGlobalTexturePropertySetter).
    void SetGlobalProperty(int32_t propertyName);
    // Copies a rectangle of the current render target into this texture.
    void GrabPixels(int x, int y, int width, int height);
    void ResolveAntiAliasedSurface();
    void UpdateTexelSize();
    // A negative vertical texel size tells shaders the rows run top down (pixels grabbed from a
    // bottom-left-origin target); UpdateTexelSize makes it positive again.
    void SetVerticalTexelSizeFlipped(bool flipped);

    // The shader system, which lies above the textures, installs the setter of global texture
    // properties (name index, texture, scale and offset); null removes it.
    using GlobalTexturePropertySetter = void (*)(int32_t propertyName, Texture* texture, float scaleX, float scaleY,
                                                 float offsetX, float offsetY);
    static void SetGlobalTexturePropertySetter(GlobalTexturePropertySetter setter);

    // The active render texture; null is the back buffer.
    static RenderTexture* GetActive();
    // A texture that cannot be created falls back to the back buffer. False for a volume texture.
    static bool SetActive(RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags);
    // Null colour entries and a null depth stand for the back buffer's surfaces. False for a
    // volume texture and for a colour count outside 1..8.
    static bool SetActiveTargets(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                 RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags);
    // The back buffer becomes the target and every render texture is released.
    static void ReleaseAll();
    // Bytes of a render texture of this description, at most INT32_MAX.
    static int EstimateMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                  int dimension, bool mipMap);
    static int CountRenderTextures();
    // The colour format (0-21, defaults resolved as on creation) of the render texture whose
    // colour texture ID this is, or -1 for any other ID (depth IDs and other textures included).
    // Answered from the texture-ID registry, which holds a render texture from its first
    // creation until it is destroyed.
    static int GetColorFormatOfTextureID(TextureID textureID);
    // The device's format for the two default formats (7 and 9, HDR); other formats as given.
    static int ResolveDefaultFormat(int format);

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "RenderTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Link();
    void Unlink();
    bool FailCreate(const char* message);

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_Transient = false;
    bool m_DepthOption = false;
    TextureID m_DepthTextureID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int32_t m_RegisteredBytes = 0;
    RenderTexture* m_Previous = nullptr;
    RenderTexture* m_Next = nullptr;
    bool m_Linked = false;
    bool m_DepthTextureInUse = false;
};

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

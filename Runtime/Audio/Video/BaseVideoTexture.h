#pragma once

#include <cstdint>

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureTransfer.h"

enum VideoTextureClassID : int
{
    kWebCamTextureClassID = 158,
    kBaseVideoTextureClassID = 237
};

// A texture whose pixels change over time. The optional CPU frame buffer holds the image plus a
// copied edge row and column (the padded area) so that bilinear sampling at the image border
// never reads the fill value; its allocation keeps one spare row in front of the image. Every
// instance is listed for the audio module, which updates, pauses and stops them all. Main thread
// only.
class BaseVideoTexture : public Texture
{
public:
    explicit BaseVideoTexture(MemLabelId label);
    ~BaseVideoTexture() override;

    void CleanupBeforeDestroy() override;
    int GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }
    int GetClassIDVirtual() const override { return kBaseVideoTextureClassID; }
    ZOLVA_TRANSFER_SLOTS

    int GetDimension() const override { return kTexDim2D; }
    // An exact copy (converted as needed) of the frame buffer's image; false without one.
    bool ExtractImage(const ImageReference& destination, int frame) const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Sizes the GPU texture for a width × height image (a power of two a side unless the device
    // takes any size) and uploads it filled with 255. With a frame buffer, a padded size whose
    // element count overflows int32 is logged and nothing is allocated or uploaded.
    virtual void AllocateFrameBuffer(int width, int height);
    virtual void ReleaseFrameBuffer();
    virtual uint32_t* GetFrameBuffer() { return m_FrameBuffer; }
    virtual void UpdateFrame() {}
    virtual void Play() { m_Playing = true; }
    virtual void Pause() { m_Playing = false; }
    virtual void Stop() { m_Playing = false; }
    virtual bool IsPlaying() const { return m_Playing; }
    virtual int GetRotationAngle() const { return 0; }
    virtual bool IsVerticallyFlipped() const { return false; }
    virtual int GetFrameFormat() const;

    // Uploads the padded area of a frame written into the frame buffer, edge row and column
    // copied from the image first.
    void UploadFrameBuffer();

    int GetVideoWidth() const { return m_VideoWidth; }
    int GetVideoHeight() const { return m_VideoHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    bool IsUpdatedThisFrame() const { return m_UpdatedThisFrame; }
    void SetUpdatedThisFrame(bool updated) { m_UpdatedThisFrame = updated; }
    bool UsesFrameBuffer() const { return m_UsesFrameBuffer; }
    void SetUsesFrameBuffer(bool uses) { m_UsesFrameBuffer = uses; }

    // The audio module's per-frame, level-load and quit passes over every listed texture.
    static void UpdateAllVideoTextures();
    static void PauseAllVideoTextures();
    static void StopAllVideoTextures();
    static int GetVideoTextureCount();

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "BaseVideoTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Texture::Transfer(transfer);
    }

protected:
    void CreateTextureAndUpload();
    void UploadWholeTexture(const uint8_t* pixels);
    // Frees the frame buffer and takes allocation as the new one, the image starting offset
    // pixels into it; the allocation's own start is what is freed later.
    void AdoptFrameBuffer(uint32_t* allocation, int offset);

    uint32_t* m_FrameBuffer = nullptr;
    int32_t m_VideoWidth = 16;
    int32_t m_VideoHeight = 16;
    int32_t m_TextureWidth = 16;
    int32_t m_TextureHeight = 16;
    int32_t m_PaddedWidth = 0;
    int32_t m_PaddedHeight = 0;
    bool m_Playing = false;
    bool m_UpdatedThisFrame = false;
    bool m_UsesFrameBuffer = true;

private:
    uint32_t* m_FrameBufferAllocation = nullptr;
};

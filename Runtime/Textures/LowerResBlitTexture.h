#pragma once

#include "Runtime/Textures/Texture.h"

// The texture the present path draws a lower-resolution rendering with onto the display's own
// buffer. It has no pixels of its own: its texture ID is pointed at the native texture of the
// rendering's colour target just before each copy, with that target's size and texel size.
// Created once by the screen manager from code and kept for the life of the process.
class LowerResBlitTexture : public Texture
{
public:
    explicit LowerResBlitTexture(MemLabelId label) : Texture(label) {}

    // The native texture registered under the ID is borrowed: the ID leaves the device's map, the
    // GPU texture stays its owner's.
    void CleanupBeforeDestroy() override;

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(const ImageReference& destination, int frame) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice(bool force) override {}
    void UploadToGfxDevice() override {}

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    // Allocated under the label, given a run-time instance ID, defaulted and awakened with the mode.
    static LowerResBlitTexture* Create(AwakeFromLoadMode awakeMode, MemLabelId label);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The screen manager's blit texture as it makes it: created from code, hidden and never saved.
LowerResBlitTexture* CreateScreenBlitTexture();

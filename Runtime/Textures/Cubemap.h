#pragma once

#include <vector>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// A texture of six square power-of-two faces, kept as six images of the Texture2D storage in the
// order the device receives them. Uploads send all faces at the data's own size (no master
// texture limit) and always clamp.
class Cubemap : public Texture2D
{
public:
    explicit Cubemap(MemLabelId label);
    ~Cubemap() override;

    int GetClassIDVirtual() const override { return kCubemapClassID; }
    int GetDimension() const override { return kTexDimCube; }
    ZOLVA_TRANSFER_SLOTS

    // Refuses non-power-of-two and non-square faces; the image count is always 6.
    bool InitTexture(int width, int height, int format, int flags, int imageCount, void* nativeTexture = nullptr) override;
    void UploadTexture(bool forceRecreate) override;
    void RebuildMipMap() override;

    const std::vector<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "Cubemap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Texture2D::Transfer(transfer);
        transfer.Transfer(m_SourceTextures, "m_SourceTextures");
        transfer.Align();
    }

private:
    // As authored; kept only for the serialized form.
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

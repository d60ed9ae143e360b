#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"

class Material;

enum
{
    kBillboardAssetClassID = 226
};

// The flat stand-in of a tree seen from afar: one atlas rectangle per viewing angle, a small
// outline mesh in billboard space, the billboard's size and the material that draws it. The
// asset owns its arrays; the material is referenced.
class BillboardAsset : public NamedObject
{
public:
    explicit BillboardAsset(MemLabelId label);
    ~BillboardAsset() override;

    int GetClassIDVirtual() const override { return kBillboardAssetClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Reports stored arrays that disagree (see FindDamage), naming the asset and its file.
    void CheckConsistency() override;

    float GetWidth() const { return m_Width; }
    float GetBottom() const { return m_Bottom; }
    float GetHeight() const { return m_Height; }
    void SetWidth(float width) { m_Width = width; }
    void SetBottom(float bottom) { m_Bottom = bottom; }
    void SetHeight(float height) { m_Height = height; }
    int GetImageCount() const { return int(m_ImageTexCoords.size()); }
    const dynamic_array<Vector4f>& GetImageTexCoords() const { return m_ImageTexCoords; }
    // Non-zero where the image is stored rotated in the atlas; one per image.
    const dynamic_array<uint8_t>& GetRotated() const { return m_Rotated; }
    const dynamic_array<Vector2f>& GetVertices() const { return m_Vertices; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_Indices; }
    // Replaces the images; rotated has count entries, or is null for none rotated.
    void SetImages(const Vector4f* rectangles, const uint8_t* rotated, int count);
    void SetGeometry(const Vector2f* vertices, int vertexCount, const uint16_t* indices, int indexCount);
    // What makes the arrays unsafe to draw from, or null when they agree: fewer rotation flags
    // than images, or an index past the vertices. Stored data is not trusted to agree.
    const char* FindDamage() const;
    PPtr<Material> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }

    static const char* GetTypeString() { return "BillboardAsset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    float m_Width = 0.0f;
    float m_Bottom = 0.0f;
    float m_Height = 0.0f;
    dynamic_array<Vector4f> m_ImageTexCoords;
    dynamic_array<uint8_t> m_Rotated;
    dynamic_array<Vector2f> m_Vertices;
    dynamic_array<uint16_t> m_Indices;
    PPtr<Material> m_Material;
};

template<class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Width, "width");
    transfer.Transfer(m_Bottom, "bottom");
    transfer.Transfer(m_Height, "height");
    transfer.Transfer(m_ImageTexCoords, "imageTexCoords");
    transfer.Transfer(m_Rotated, "rotated");
    transfer.Align();
    transfer.Transfer(m_Vertices, "vertices");
    transfer.Align();
    transfer.Transfer(m_Indices, "indices");
    transfer.Align();
    transfer.Transfer(m_Material, "material");
}

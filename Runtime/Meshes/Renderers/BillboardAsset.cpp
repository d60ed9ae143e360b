/*
 * Holds a billboard's size, images, outline and material, and checks that its arrays fit together.
 * SetImages and SetGeometry copy the caller's arrays, while stored arrays come in through Transfer
 * and may disagree. FindDamage does the checking and CheckConsistency turns its answer into an
 * error message.
 */
#include "Runtime/Meshes/Renderers/BillboardAsset.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(BillboardAsset)

BillboardAsset::BillboardAsset(MemLabelId label)
    : NamedObject(label),
      m_ImageTexCoords(label),
      m_Rotated(label),
      m_Vertices(label),
      m_Indices(label)
{
}

BillboardAsset::~BillboardAsset() = default;

void BillboardAsset::SetImages(const Vector4f* rectangles, const uint8_t* rotated, int count)
{
    m_ImageTexCoords.assign(rectangles, rectangles + count);
    // Each image gets a flag even when rotated is null, which keeps both arrays at the same
    // length, as FindDamage requires.
    m_Rotated.resize(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        m_Rotated[size_t(i)] = rotated != nullptr ? rotated[i] : 0;
}

void BillboardAsset::SetGeometry(const Vector2f* vertices, int vertexCount, const uint16_t* indices, int indexCount)
{
    m_Vertices.assign(vertices, vertices + vertexCount);
    m_Indices.assign(indices, indices + indexCount);
}

const char* BillboardAsset::FindDamage() const
{
    if (m_Rotated.size() < m_ImageTexCoords.size())
        return "fewer rotation flags than images";
    // For an empty array max_element gives end(), so having no indices is no damage. With 4
    // vertices the largest index allowed is 3.
    const auto largest = std::max_element(m_Indices.begin(), m_Indices.end());
    if (largest != m_Indices.end() && *largest >= m_Vertices.size())
        return "an index past its vertices";
    return nullptr;
}

// Reports without changing the arrays, so code that draws from them has to ask FindDamage itself.
void BillboardAsset::CheckConsistency()
{
    NamedObject::CheckConsistency();
    const char* damage = FindDamage();
    if (damage == nullptr)
        return;
    PersistentManager* persistent = GetPersistentManagerPtr();
    FileIdentifier location;
    // The file is named when the persistent manager exists and can place this object.
    if (persistent != nullptr && persistent->GetFileIdentifier(GetInstanceID(), location))
        ErrorStringObjectMsg(GetInstanceID(), "BillboardAsset '%s' in '%s' is damaged (%s) and is not drawn", GetName(),
                             persistent->PathIndexToPathName(location.fileIndex).c_str(), damage);
    else
        ErrorStringObjectMsg(GetInstanceID(), "BillboardAsset '%s' is damaged (%s) and is not drawn", GetName(), damage);
}

void BillboardAsset::RegisterClass()
{
    // The parent is registered first if it has no record yet, as the call below refers to it by
    // ID.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kBillboardAssetClassID, kNamedObjectClassID, "BillboardAsset", sizeof(BillboardAsset),
                          &Object::ProduceHelper<BillboardAsset>, false);
}

void BillboardAsset::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kBillboardAssetClassID, &BillboardAsset::RegisterClass, nullptr, nullptr, nullptr);
}

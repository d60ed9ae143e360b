#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureTransfer.h"

// One vertex of a sprite mesh: the position in local units relative to the pivot, and the texture
// coordinate computed from it at run time. Files store only the position (older files also the
// texture coordinate, which is read and later recomputed).
struct SpriteVertex
{
    Vector3f pos = Vector3f(0.0f, 0.0f, 0.0f);
    Vector2f uv = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsOldVersion(1))
            transfer.Transfer(uv, "uv");
    }
};

static_assert(sizeof(SpriteVertex) == 20, "resource images store sprite vertices at their in-memory size");

// settingsRaw bits.
enum SpritePackingBits : uint32_t
{
    kSpritePacked = 0x1,
    kSpritePackedAsRectangle = 0x2
};

// What a sprite draws: the texture (its source or the atlas it was packed into), the mesh, the
// sprite's rectangle inside that texture and the packing settings.
struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    dynamic_array<SpriteVertex> vertices = dynamic_array<SpriteVertex>(kMemGeometry);
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemGeometry);
    Rectf textureRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f textureRectOffset = Vector2f(0.0f, 0.0f);
    uint32_t settingsRaw = 0;
    // pixel x = pos.x * x + y, pixel y = pos.y * z + w
    Vector4f uvTransform = Vector4f(1.0f, 0.0f, 1.0f, 0.0f);
    bool uvDirty = true; // memory only

    // Recomputes every vertex uv from the texture's GPU size when dirty (or forced). Without a
    // loadable texture nothing changes and the flag stays set, so a later call tries again.
    void UpdateUVs(bool force);
    bool IsDrawable() const { return !vertices.empty() && !indices.empty(); }
    // Packed into an atlas along its outline rather than as a rectangle: textureRect does not
    // describe its pixels then.
    bool IsPackedTightly() const { return (settingsRaw & 3u) == kSpritePacked; }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferVertices(TransferFunction& transfer);
    // The vertices of an array stored in the pending resource image: the count and the byte offset
    // of 20-byte vertices (position and uv). Vertices reaching past the image leave the array as it
    // was.
    void ReadResourceImageVertices(BlockCacheReader& cache, bool swapped, MemLabelId label);
};

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    // References are all the remap pass visits.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return;
    TransferVertices(transfer);
    transfer.Transfer(indices, "indices");
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
}

template<class TransferFunction>
void SpriteRenderData::TransferVertices(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, NativeStreamReader> || std::is_same_v<TransferFunction, SwappedStreamReader>)
    {
        if (transfer.GetCacheReader().GetPendingResourceImage() != nullptr)
        {
            ReadResourceImageVertices(transfer.GetCacheReader(), std::is_same_v<TransferFunction, SwappedStreamReader>,
                                      transfer.GetMemLabel());
            return;
        }
    }
    transfer.Transfer(vertices, "vertices");
}

// The vertex channels a sprite draw supplies for a shader asking for channelMask: position, colour
// and texture coordinate 0 always, normal and tangent when asked.
inline uint32_t GetSpriteVertexChannels(uint32_t channelMask)
{
    return (channelMask & 0x82u) | 0x0Du;
}

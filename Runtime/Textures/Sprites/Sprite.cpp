/*
 * Turns a sprite's pixel rectangle, pivot offset and border into local bounds, padding and texture
 * coordinates, and looks after the mesh it is drawn with. Reading a sprite through Transfer checks
 * the mesh indices, and AwakeAfterLoad then fills in vertex UVs that are marked dirty. Destruction
 * goes the other way: the pending draw fence is waited on, the renderers are told, and the base
 * class cleans up last.
 */
#include "Runtime/Textures/Sprites/Sprite.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Serialization/ByteSwap.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Sprite)

namespace
{
// The texture a sprite draws from, when it is loadable and really a texture.
const Texture* ResolveTexture(const PPtr<Texture2D>& texture)
{
    Object* object = InstanceIDToObject(texture.GetInstanceID());
    // The class check guards the cast, because an instance ID may name an object of another type.
    return object != nullptr && object->IsDerivedFrom(kTextureClassID) ? static_cast<const Texture*>(object) : nullptr;
}
} // namespace

void SpriteRenderData::UpdateUVs(bool force)
{
    if (!uvDirty && !force)
        return;
    const Texture* source = ResolveTexture(texture);
    // uvDirty keeps its value here, so a sprite still marked dirty is tried again at a later
    // awake.
    if (source == nullptr)
        return;
    const float width = float(source->GetGLWidth());
    const float height = float(source->GetGLHeight());
    for (SpriteVertex& vertex : vertices)
    {
        // uvTransform holds scale and pivot pixel for x, then for y. With scale 100 and pivot 50,
        // a local x of 0.5 is pixel 100, which is u = 0.39 in a texture 256 wide.
        vertex.uv.x = (vertex.pos.x * uvTransform.x + uvTransform.y) / width;
        vertex.uv.y = (vertex.pos.y * uvTransform.z + uvTransform.w) / height;
    }
    uvDirty = false;
}

void SpriteRenderData::ReadResourceImageVertices(BlockCacheReader& cache, bool swapped, MemLabelId label)
{
    const bool available = cache.CheckAvailable(8);
    uint32_t count = 0, offset = 0;
    cache.Read(count);
    cache.Read(offset);
    if (swapped)
    {
        count = SwapEndianBytes(count);
        offset = SwapEndianBytes(offset);
    }
    // The count is widened to 64 bits before the multiplication, so a large count cannot wrap
    // around to a small size.
    const uint8_t* bytes = available ? cache.FetchResourceImageData(offset, uint64_t(count) * sizeof(SpriteVertex)) : nullptr;
    // Reset ahead of the null test, so that the failing path drops the pending image too.
    cache.SetPendingResourceImage(nullptr);
    if (bytes == nullptr)
        return;
    PrepareDynamicArrayForRead(vertices, label);
    vertices.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        float values[5];
        // Copied out because the image bytes need not be aligned for floats. Swapping then works
        // on each float by itself.
        memcpy(values, bytes + size_t(i) * sizeof(SpriteVertex), sizeof(values));
        if (swapped)
        {
            for (float& value : values)
                value = SwapEndianBytes(value);
        }
        vertices[i].pos = Vector3f(values[0], values[1], values[2]);
        vertices[i].uv = Vector2f(values[3], values[4]);
    }
}

Sprite::Sprite(MemLabelId label) : NamedObject(label)
{
}

Sprite::~Sprite() = default;

void Sprite::CleanupBeforeDestroy()
{
    if (m_DrawFencePending)
    {
        // Without a device there is nothing to wait on, but the pending flag is cleared all the
        // same.
        if (IsGfxDevice())
            GetGfxDevice().WaitOnCPUFence(uint32_t(m_DrawFence));
        m_DrawFencePending = false;
    }
    m_DependentRenderers.Clear(0);
    NamedObject::CleanupBeforeDestroy();
}

void Sprite::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    m_RD.UpdateUVs(false);
}

void Sprite::ValidateLoadedMesh()
{
    const size_t vertexCount = m_RD.vertices.size();
    const bool wholeTriangles = m_RD.indices.size() % 3 == 0;
    // Holds for an empty index array as well, so a sprite without triangles passes and logs
    // nothing.
    const bool inRange = std::all_of(m_RD.indices.begin(), m_RD.indices.end(), [&](uint16_t index) { return index < vertexCount; });
    if (wholeTriangles && inRange)
        return;
    ErrorStringObjectMsg(GetInstanceID(), "Sprite '%s' has invalid mesh indices in its file and will not be drawn", GetName());
    m_RD.indices.clear();
}

// The offset runs from the rectangle's centre to the pivot, in pixels. A 200 x 100 rectangle at
// 100 pixels per unit with offset (50, 0) spans x from -1.5 to 0.5 and y from -0.5 to 0.5.
AABB Sprite::CalculateBounds(float offsetX, float offsetY) const
{
    const float p = m_PixelsToUnits;
    const float halfWidth = (m_Rect.width / p) / 2.0f;
    const float halfHeight = (m_Rect.height / p) / 2.0f;
    const float x0 = -halfWidth - m_Offset.x / p + offsetX;
    const float x1 = halfWidth - m_Offset.x / p + offsetX;
    const float y0 = -halfHeight - m_Offset.y / p + offsetY;
    const float y1 = halfHeight - m_Offset.y / p + offsetY;
    // Sorting the edges keeps the extents from going negative when the size or the scale is
    // negative.
    const float minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const float minY = std::min(y0, y1), maxY = std::max(y0, y1);
    return AABB(Vector3f((minX + maxX) / 2.0f, (minY + maxY) / 2.0f, 0.0f),
                Vector3f((maxX - minX) / 2.0f, (maxY - minY) / 2.0f, 0.1f));
}

Vector4f Sprite::GetPadding() const
{
    // For a rectangle 64 wide whose texture part starts at 4 and is 50 wide, the left padding is 4
    // and the right one 10.
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    return Vector4f(to.x, to.y, m_Rect.width - (to.x + tr.width), m_Rect.height - (to.y + tr.height));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture* source = ResolveTexture(m_RD.texture);
    if (source == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float inverseWidth = 1.0f / float(source->GetGLWidth());
    const float inverseHeight = 1.0f / float(source->GetGLHeight());
    const Rectf& tr = m_RD.textureRect;
    return Vector4f(tr.x * inverseWidth, tr.y * inverseHeight, (tr.x + tr.width) * inverseWidth, (tr.y + tr.height) * inverseHeight);
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture* source = ResolveTexture(m_RD.texture);
    if (source == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    // A left border of 10 with 4 trimmed pixels on that side moves the inner edge 6 pixels into
    // the texture rectangle.
    const float width = float(source->GetGLWidth());
    const float height = float(source->GetGLHeight());
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    const Rectf& r = m_Rect;
    // Each border shrinks by the transparent margin trimmed on its side before it applies.
    return Vector4f((tr.x + b.x - to.x) / width, (tr.y + b.y - to.y) / height,
                    (tr.x + tr.width - (b.z - (r.width - (to.x + tr.width)))) / width,
                    (tr.y + tr.height - (b.w - (r.height - (to.y + tr.height)))) / height);
}

void Sprite::GenerateOutline(int alphaTolerance, int holeDetection, SpriteOutlinePaths& paths, int extrude, float detail) const
{
    const int spriteExtrude = extrude < 0 ? int(m_Extrude) : extrude;
    // Mode 1 moves the outline only outwards. The null outputs skip the mesh, the tight rectangle
    // and the UV transform.
    GenerateSpriteShape(m_RD.texture, m_Rect, m_Offset, alphaTolerance, holeDetection, spriteExtrude, 1, &paths, m_PixelsToUnits,
                        detail, nullptr, nullptr, nullptr, nullptr);
}

void Sprite::MarkAllUVsDirty()
{
    std::vector<Object*> sprites;
    Object::FindObjectsOfType(kSpriteClassID, &sprites, false);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.uvDirty = true;
}

void Sprite::RegisterClass()
{
    // The base class has to be on record before it is named as the parent below; the test avoids
    // registering it twice.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kSpriteClassID, kNamedObjectClassID, "Sprite", sizeof(Sprite), &Object::ProduceHelper<Sprite>, false);
}

void Sprite::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kSpriteClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
}

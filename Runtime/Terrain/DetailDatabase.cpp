/*
 * Turns the detail counts stored per terrain patch into meshes of grass and small objects, and
 * keeps the one atlas texture that all of them sample. Each prototype is read into vertex data,
 * its texture is packed into the atlas, and its texture coordinates are then moved into its atlas
 * rectangle, so the atlas must be up to date before a patch mesh is built. Packing can start on
 * the loading thread, which leaves an atlas without an instance ID and its rectangles for the main
 * thread to finish. A patch mesh takes two passes, one that counts and one that writes in place;
 * they must visit the cells in the same order and round in the same way, or the buffers would not
 * fit.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureFormat.h"

// Keeps the patches only if their arrays have exactly the sizes that the later index arithmetic
// assumes: one patch per grid square, and in each patch one count per sample for every layer. With
// 16 samples a side and 2 layers, a patch must hold 2 x 256 = 512 counts. One bad patch drops them
// all.
void DetailDatabase::DropInconsistentPatches()
{
    // Negative sizes are refused first, and the products are formed in 64 bits, so that a huge
    // count cannot wrap around to a matching size.
    bool consistent = m_PatchCount >= 0 && m_PatchSamples >= 0 &&
                      uint64_t(m_Patches.size()) == uint64_t(m_PatchCount) * uint64_t(m_PatchCount);
    const uint64_t samples = uint64_t(m_PatchSamples) * uint64_t(m_PatchSamples);
    for (size_t i = 0; consistent && i < m_Patches.size(); ++i)
        consistent = uint64_t(m_Patches[i].numberOfObjects.size()) == uint64_t(m_Patches[i].layerIndices.size()) * samples;
    if (consistent)
        return;
    ErrorStringObjectMsg(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0,
                         "The detail patches of terrain data '%s' do not match its %d x %d patch grid of %d samples; "
                         "they are dropped",
                         m_Owner != nullptr ? m_Owner->GetName() : "", int(m_PatchCount), int(m_PatchCount),
                         int(m_PatchSamples));
    m_Patches.clear();
    m_Patches.shrink_to_fit();
    // With a grid of zero, FindPatch returns null for every position, so the rest of the class
    // sees a terrain without details.
    m_PatchCount = 0;
}

namespace
{
// The atlas's format and wrap mode.
constexpr int kAtlasFormat = kTexFormatARGB32;
constexpr int kWrapClamp = 1;

// Ordered-dither thresholds B[x & 7][y & 7] that decide each cell's fractional instance.
constexpr uint8_t kDitherThresholds[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64}, {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56}, {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62}, {35, 19, 47, 31, 34, 18, 46, 30}, {11, 59, 7, 55, 10, 58, 6, 54}, {43, 27, 39, 23, 42, 26, 38, 22}};

// How many of a cell's instances are placed, raised and coloured together.
constexpr int kInstanceChunk = 64;

// Scales a cell's count by the density and lets the cell's dither threshold decide about the
// fraction, so that the average over 8 x 8 cells comes out right. A count of 3 at density 0.5 is
// 1.5: thresholds 1 to 32 give 1 instance and 33 to 64 give 2. The added part stays below 1, so a
// whole product is unchanged. The density must lie between 0 and 1: only then is the result at
// most the count, which the vertex limit relies on.
int CellInstances(float count, float density, int x, int y)
{
    return int(count * density + (float(kDitherThresholds[x & 7][y & 7]) - 0.5f) / 64.0f);
}

// The cell's xorshift generator, seeded from the patch, the layer slot and the cell.
struct CellRandom
{
    uint32_t s[4];

    // The same seed gives the same sequence, so a rebuilt patch gets its instances back in the
    // same places. The added 1 keeps the four words from all being zero, a state xorshift could
    // not leave: seed 0 gives s[1] = 1.
    explicit CellRandom(uint32_t seed)
    {
        s[0] = seed;
        s[1] = s[0] * 1812433253u + 1u;
        s[2] = s[1] * 1812433253u + 1u;
        s[3] = s[2] * 1812433253u + 1u;
    }
    // One xorshift step over 128 bits of state. The low 23 bits are divided by 2^23, so the result
    // is at least 0 and always below 1, and an offset made from it stays inside its cell.
    float Next()
    {
        const uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return float(s[3] & 0x7FFFFF) * (1.0f / 8388608.0f);
    }
};

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Short4 = uint16_t __attribute__((vector_size(8)));
using Byte4 = uint8_t __attribute__((vector_size(4)));

// The tint of noise t between the healthy and the dry colour, each channel converted as
// ColorRGBA32::FromFloat converts it, plus one: the factor that scales the vertex colours.
Short4 TintPlusOne(const Float4& healthy, const Float4& dry, float t)
{
    // t = 1 gives the healthy colour and t = 0 the dry one.
    const Float4 colour = healthy * t + dry * (1.0f - t);
    Int4 channels = __builtin_convertvector(colour * 255.0f + 0.5f, Int4);
    // Each channel is clamped by its unconverted value, since t may lie a little outside 0 to 1
    // and push the blend past either colour. A channel of 0.5 becomes int(128.0) = 128.
    channels = colour > 1.0f ? 255 : channels;
    channels = colour >= 0.0f ? channels : 0;
    // The added 1 makes a full channel 256, so that the shift by 8 in Tinted returns the vertex
    // colour unchanged; with 255, a white vertex under a white tint would come out as 254.
    return __builtin_convertvector(channels, Short4) + 1;
}

// A vertex colour's channels scaled by a tint plus one, in 256ths.
ColorRGBA32 Tinted(const Short4& tintPlusOne, const Short4& vertex)
{
    // The product fits 16 bits, as the largest is 256 x 255 = 65,280. A tint of 128 on a vertex
    // channel of 160 gives 129 x 160 >> 8 = 80.
    const Byte4 bytes = __builtin_convertvector((tintPlusOne * vertex) >> 8, Byte4);
    ColorRGBA32 colour;
    // Copies the four bytes as they lie, so both inputs must hold their channels in the order r,
    // g, b, a, as BuildPatchMesh fills them.
    std::memcpy(&colour, &bytes, sizeof(colour));
    return colour;
}

// A patch mesh's vertex as its one stream holds it: the channels in channel order, packed.
struct MeshVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    Vector2f terrainUV;
};
// The vertex of a camera-facing quad. All corners of an instance share one position, and the
// tangent carries the corner's own offset, from which the shader spreads the quad.
struct BillboardVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    Vector2f terrainUV;
    Vector4f tangent;
};
// The writers cast the mesh's bytes to these structs, so padding or a changed field would shift
// every vertex after the first. The sums are 12 + 12 + 4 + 8 + 8 = 44, and 16 more for the
// tangent.
static_assert(sizeof(MeshVertex) == 44 && sizeof(BillboardVertex) == 60, "patch vertices are packed");

// The channels of each vertex type and their offsets.
constexpr std::pair<int, size_t> kMeshVertexChannels[] = {
    {kShaderChannelVertex, offsetof(MeshVertex, position)},
    {kShaderChannelNormal, offsetof(MeshVertex, normal)},
    {kShaderChannelColor, offsetof(MeshVertex, color)},
    {kShaderChannelTexCoord0, offsetof(MeshVertex, uv)},
    {kShaderChannelTexCoord1, offsetof(MeshVertex, terrainUV)},
};
constexpr std::pair<int, size_t> kBillboardVertexChannels[] = {
    {kShaderChannelVertex, offsetof(BillboardVertex, position)},
    {kShaderChannelNormal, offsetof(BillboardVertex, normal)},
    {kShaderChannelColor, offsetof(BillboardVertex, color)},
    {kShaderChannelTexCoord0, offsetof(BillboardVertex, uv)},
    {kShaderChannelTexCoord1, offsetof(BillboardVertex, terrainUV)},
    {kShaderChannelTangent, offsetof(BillboardVertex, tangent)},
};

// Whether each (channel, offset) starts at first + offset in a stream of stride.
template<size_t count>
bool ChannelsAt(const VertexData& data, const uint8_t* first, size_t stride, const std::pair<int, size_t> (&channels)[count])
{
    // Compares addresses and stride rather than trusting a layout: a channel in another stream, in
    // another order or in another format size shows up as a different pointer or stride.
    return first != nullptr && std::all_of(std::begin(channels), std::end(channels), [&](const std::pair<int, size_t>& channel) {
               const VertexData::StridedPointer at = data.GetStridedChannelAt(channel.first, 0);
               return at.data == first + channel.second && at.stride == stride;
           });
}

// The mesh data of a prototype's game object: its one material's texture, its mesh's vertices,
// colours (white without), normals (up without), texture coordinates and every sub-mesh's
// triangles; false when a piece is missing.
bool ReadPrototypeMesh(GameObject& object, DetailMeshData& data, Texture2D*& texture)
{
    const auto* renderer = dynamic_cast<const Renderer*>(object.QueryComponentByType(kRendererClassID));
    const auto* filter = static_cast<const MeshFilter*>(object.QueryComponentByType(kMeshFilterClassID));
    // Exactly one material is accepted, since the atlas has one rectangle per prototype.
    if (renderer == nullptr || filter == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Material* material = renderer->GetMaterial(0).Resolve();
    Mesh* mesh = filter->GetSharedMesh().Resolve();
    if (material == nullptr || mesh == nullptr)
        return false;
    const uint32_t count = mesh->GetVertexCount(), channels = mesh->GetChannelMask();
    // Texture coordinates are required, because without them nothing could be mapped into the
    // atlas. The test for zero vertices also covers the access to the first element further down.
    if (count == 0 || (channels & (1u << kShaderChannelTexCoord0)) == 0)
        return false;
    std::vector<int32_t> triangles;
    mesh->GetAllTriangles(triangles);
    if (triangles.empty())
        return false;
    data.vertices.resize(count);
    mesh->GetVertices(data.vertices.data());
    // The defaults are written first and replaced only if the mesh has the channel, so the arrays
    // always have one entry per vertex and the writers need no test per channel.
    data.colors.assign(count, ColorRGBA32(255, 255, 255, 255));
    if (channels & (1u << kShaderChannelColor))
        mesh->GetColors32(data.colors.data());
    data.normals.assign(count, Vector3f(0.0f, 1.0f, 0.0f));
    if (channels & (1u << kShaderChannelNormal))
    {
        const StridedChannel<const Vector3f> normals = mesh->GetStridedChannelConst<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
        for (uint32_t i = 0; i < count; ++i)
            data.normals[i] = normals.At(i);
    }
    data.uvs.resize(count);
    // Writes two floats per vertex straight into the array of vectors.
    mesh->GetUVs(0, &data.uvs[0].x, 2);
    data.triangles.assign(triangles.begin(), triangles.end());
    static const FastPropertyName mainTex("_MainTex");
    // Null when the material has no such texture or it is not a Texture2D. The mesh is still
    // accepted then, so callers must expect a null texture.
    texture = dynamic_cast<Texture2D*>(material->GetTexture(mainTex));
    return true;
}

// A unit quad standing on the ground, faded towards its foot.
void MakeBillboardQuad(DetailMeshData& data)
{
    // Left foot, left top, right top, right foot. BuildPatchMesh lists its corner offsets in the
    // same order and pairs them by index, so neither may be reordered alone.
    data.vertices = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f)};
    data.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                   ColorRGBA32(160, 160, 160, 0)};
    data.uvs = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
    // Up, so that a quad drawn as a lit mesh rotates a normal of its own.
    data.normals.assign(4, Vector3f(0.0f, 1.0f, 0.0f));
    data.triangles = {0, 1, 2, 2, 3, 0};
}
} // namespace

DetailDatabase::~DetailDatabase()
{
    DestroyAtlas();
}

// Fills two lists that run parallel to m_DetailPrototypes. A prototype that cannot be read keeps
// its place with empty data, so that the patches' layer indices still fit, and CountPatchMesh
// passes over it. The coordinates come out relative to each prototype's own texture, so every call
// must be followed by one RemapPrototypeUVs.
void DetailDatabase::RefreshPrototypes(std::vector<Texture2D*>& textures)
{
    m_PrototypeMeshes.assign(m_DetailPrototypes.size(), DetailMeshData());
    textures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const DetailPrototype& prototype = m_DetailPrototypes[i];
        DetailMeshData& data = m_PrototypeMeshes[i];
        if (prototype.usePrototypeMesh != 0)
        {
            GameObject* object = prototype.prototype.Resolve();
            // Clears whatever was read, so that a failed prototype is recognised by its empty
            // vertex list.
            if (object == nullptr || !ReadPrototypeMesh(*object, data, textures[i]))
                data = DetailMeshData();
        }
        else if (Texture2D* texture = prototype.prototypeTexture.Resolve())
        {
            MakeBillboardQuad(data);
            textures[i] = texture;
        }
    }
}

// Packs the textures into m_Atlas, which must exist, and returns one rectangle per texture in the
// same order. Without textures there is nothing to pack, and that counts as success.
bool DetailDatabase::PackAtlas(const std::vector<Texture2D*>& textures, bool upload, std::vector<Rectf>& rects)
{
    // One atlas has one colour space, so a single sRGB texture makes the whole atlas sRGB. This is
    // set before the pixels are packed.
    const bool srgb = std::any_of(textures.begin(), textures.end(),
                                  [](const Texture2D* texture) { return texture != nullptr && texture->GetStoredColorSpace() == 1; });
    m_Atlas->SetStoredColorSpaceNoDirty(srgb ? 1 : 0);
    rects.assign(textures.size(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    if (textures.empty())
        return true;
    // The loading thread passes false, as the upload to the graphics device is left to
    // AwakeAfterLoad.
    if (upload)
        return m_Atlas->PackTextures(kMaxAtlasSize, int(textures.size()), textures.data(), rects.data(), 0, true, false);
    return m_Atlas->PackTexturesImpl(kMaxAtlasSize, int(textures.size()), textures.data(), rects.data(), 0, true);
}

// Moves each prototype's coordinates from its own texture into its atlas rectangle. In a rectangle
// at (0.5, 0) of size 0.5 x 0.5, the coordinate (1, 1) becomes (1.0, 0.5). The change is made in
// place, so a second call without RefreshPrototypes in between would map them twice.
void DetailDatabase::RemapPrototypeUVs(const std::vector<Rectf>& rects)
{
    for (size_t i = 0; i < m_PrototypeMeshes.size() && i < rects.size(); ++i)
    {
        for (Vector2f& uv : m_PrototypeMeshes[i].uvs)
            uv = Vector2f(rects[i].x + rects[i].width * uv.x, rects[i].y + rects[i].height * uv.y);
    }
    m_AtlasDirty = false;
}

// Does the costly packing off the main thread where it can. The flag is set first, so that on
// every early return the atlas still counts as out of date and the main thread does the work. The
// rectangles are later matched to prototypes by index, so the preload list must be in prototype
// order.
void DetailDatabase::AwakeOnLoadingThread()
{
    m_AtlasDirty = true;
    if (m_PreloadTextureAtlasData.empty() || m_Atlas != nullptr)
        return;
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        // Looks the texture up by its ID instead of resolving the reference. If one is missing, no
        // atlas is made here at all, since a partial one would have rectangles at the wrong
        // indices.
        Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(reference.GetInstanceID(), 0));
        if (texture == nullptr)
            return;
        textures.push_back(texture);
    }
    const ClassRecord* record = Object::GetClassRecord(kTexture2DClassID);
    if (record == nullptr || record->factory == nullptr)
        return;
    // Made through the class's factory and not Object::Produce, so the atlas has no instance ID
    // yet. AwakeAfterLoad recognises it by that.
    m_Atlas = static_cast<Texture2D*>(record->factory(kMemTexture, kCreateObjectFromNonMainThread));
    if (m_Atlas == nullptr)
        return;
    m_Atlas->SetHideFlags(Object::kHideAndDontSave);
    if (!m_Atlas->InitTexture(2, 2, kAtlasFormat, kTexInitMipMaps, 1) || !PackAtlas(textures, false, m_LoadingThreadRects))
        m_LoadingThreadRects.clear();
}

// Reads the prototypes anew and brings the atlas in line with them, in one of three ways: it
// finishes an atlas from the loading thread, makes a new one, or packs again into the one it has.
void DetailDatabase::AwakeAfterLoad()
{
    std::vector<Texture2D*> textures;
    RefreshPrototypes(textures);
    if (m_Atlas != nullptr && m_Atlas->GetInstanceID() == 0)
    {
        // Packed on the loading thread: registered and finished here.
        Object::AssignNewInstanceID(m_Atlas);
        m_Atlas->SetWrapMode(kWrapClamp);
        std::vector<Rectf> rects;
        // The swap leaves the member empty, so these rectangles are used for this atlas once and
        // not for a later one.
        rects.swap(m_LoadingThreadRects);
        RemapPrototypeUVs(rects);
        // The mip levels and the upload that the loading thread left out.
        m_Atlas->RebuildMipMapAndUpload(false);
        return;
    }
    if (m_Atlas == nullptr)
    {
        m_Atlas = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemTexture, kCreateObjectDefault));
        if (m_Atlas == nullptr)
            return;
        m_Atlas->SetHideFlags(Object::kHideAndDontSave);
        m_Atlas->SetWrapMode(kWrapClamp);
        if (!m_Atlas->InitTexture(2, 2, kAtlasFormat, kTexInitMipMaps, 1))
            return;
    }
    std::vector<Rectf> rects;
    PackAtlas(textures, true, rects);
    RemapPrototypeUVs(rects);
}

// To be called before patch meshes are built. It costs only a test while the atlas is up to date.
void DetailDatabase::UpdateAtlasIfDirty()
{
    if (m_AtlasDirty)
        AwakeAfterLoad();
}

// The atlas is owned by this object. Clearing the pointer makes a second call do nothing and lets
// the next AwakeAfterLoad start with a new texture.
void DetailDatabase::DestroyAtlas()
{
    if (m_Atlas == nullptr)
        return;
    DestroySingleObject(m_Atlas);
    m_Atlas = nullptr;
    m_LoadingThreadRects.clear();
}

// Removes the layers whose prototype no longer exists, together with their counts, so that slot n
// of the indices still belongs to the nth block of counts. With 256 samples and slot 1 of 3
// invalid, counts 256 to 511 go and the former slot 2 becomes slot 1.
void DetailDatabase::RemoveInvalidLayers()
{
    const size_t samples = size_t(m_PatchSamples) * size_t(m_PatchSamples);
    // A set, so that an index found in many patches is reported once.
    std::set<int> removed;
    for (DetailPatch& patch : m_Patches)
    {
        // From the last slot to the first: erasing one moves only slots that were already visited.
        for (size_t slot = patch.layerIndices.size(); slot-- > 0;)
        {
            if (patch.layerIndices[slot] < m_DetailPrototypes.size())
                continue;
            removed.insert(patch.layerIndices[slot]);
            patch.layerIndices.erase(patch.layerIndices.begin() + std::ptrdiff_t(slot));
            // Both ends are limited to the array's size, so a patch with too few counts loses what
            // it has and nothing is erased past the end.
            const size_t first = std::min(slot * samples, patch.numberOfObjects.size());
            patch.numberOfObjects.erase(patch.numberOfObjects.begin() + std::ptrdiff_t(first),
                                        patch.numberOfObjects.begin() + std::ptrdiff_t(std::min(first + samples, patch.numberOfObjects.size())));
        }
    }
    for (int index : removed)
        ErrorStringObjectMsg(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, "Detail removed: invalid detail layer %d", index);
}

// Patches lie row by row along x: in a grid of 32, patch (3, 2) has index 3 + 2 x 32 = 67.
// Positions outside the grid give null, which callers treat as a patch without details.
const DetailPatch* DetailDatabase::FindPatch(int x, int z) const
{
    if (x < 0 || z < 0 || x >= m_PatchCount || z >= m_PatchCount)
        return nullptr;
    const size_t index = size_t(x) + size_t(z) * size_t(m_PatchCount);
    // Checked against the real size as well, as the grid size and the array are separate members.
    return index < m_Patches.size() ? &m_Patches[index] : nullptr;
}

bool DetailDatabase::IsPatchEmpty(int x, int z) const
{
    const DetailPatch* patch = FindPatch(x, z);
    return patch == nullptr || patch->layerIndices.empty();
}

bool DetailDatabase::IsPatchDirty(int x, int z) const
{
    const DetailPatch* patch = FindPatch(x, z);
    return patch != nullptr && patch->dirty != 0;
}

namespace
{
// A new mesh of the mode's channels for vertexCount vertices, and the start of its one packed
// vertex stream; null when none can be made, or (logged) when the stream is not packed as the
// writers need.
Mesh* CreatePatchMesh(int mode, size_t vertexCount, uint8_t*& vertexBytes)
{
    // The caller owns the returned mesh. vertexBytes points into it and is valid only as long as
    // the mesh exists and its vertices are not resized.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemTerrain, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(Object::kHideAndDontSave);
    uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                        (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    if (mode == kDetailBillboard)
        channels |= 1u << kShaderChannelTangent;
    mesh->ResizeVertices(uint32_t(vertexCount), channels);
    // A new mesh holds its channels in one stream, packed in channel order: the vertices are
    // written whole.
    vertexBytes = mesh->GetStridedChannel<uint8_t>(kShaderChannelVertex, kChannelFormatFloat, 3).data;
    const VertexData& vertexData = mesh->GetVertexData();
    // BuildPatchMesh writes whole structs through a cast pointer, so each channel's place is
    // verified first. A mesh with another layout would be filled with scrambled data.
    const bool packed = mode == kDetailBillboard ? ChannelsAt(vertexData, vertexBytes, sizeof(BillboardVertex), kBillboardVertexChannels)
                                                 : ChannelsAt(vertexData, vertexBytes, sizeof(MeshVertex), kMeshVertexChannels);
    if (!packed)
    {
        ErrorString("A detail patch mesh's vertices are not in one packed stream; the patch is not built");
        DestroySingleObject(mesh);
        return nullptr;
    }
    return mesh;
}

// The mesh's indices and bounds.
void FinishPatchMesh(Mesh* mesh, const std::vector<uint16_t>& indices, int mode, float largestHalfWidth, float largestHeight)
{
    mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
    // Taken from the vertex positions, so those must all be written before this call.
    mesh->RecalculateBounds();
    if (mode == kDetailBillboard)
    {
        // The quads spread from their positions in the shader: the bounds take their largest size.
        AABB bounds = mesh->GetBounds();
        // Sideways the larger of half width and height is used, which leaves room for quads that
        // lean over. With a half width of 0.5 and a height of 2, the half sizes grow by 2, 1 and 2
        // and the centre rises by 1: the top moves up by 2 and the bottom stays.
        const float grow = std::max(largestHalfWidth, largestHeight);
        bounds.m_Extent += Vector3f(grow, largestHeight * 0.5f, grow);
        bounds.m_Center.y += largestHeight * 0.5f;
        mesh->SetBounds(bounds);
    }
}
} // namespace

// The slots of the patch that draw in this mode, and exactly how many vertices and indices they
// add: each cell's instances are limited by the vertices left when the cell is reached, so the
// mesh can be sized first and written in place.
void DetailDatabase::CountPatchMesh(const DetailPatch& patch, int mode, float density, std::vector<size_t>& slots, size_t& vertexCount,
                                    size_t& indexCount) const
{
    const int res = m_PatchSamples;
    const size_t cells = size_t(res) * size_t(res);
    // The counts are stored by slot, then row, then column: with 16 samples, slot 1 at x 3, y 2 is
    // entry 256 + 32 + 3 = 291. BuildPatchMesh reads them the same way.
    auto cellCount = [&](size_t slot, int x, int y) {
        return patch.numberOfObjects[slot * cells + size_t(y) * size_t(res) + size_t(x)];
    };
    for (size_t slot = 0; slot < patch.layerIndices.size(); ++slot)
    {
        const size_t prototype = patch.layerIndices[slot];
        // Passes over layers without a prototype, of another mode or without mesh data. The last
        // test also keeps the number of vertices per instance above zero, which the division below
        // needs.
        if (prototype >= m_DetailPrototypes.size() || prototype >= m_PrototypeMeshes.size() ||
            m_DetailPrototypes[prototype].renderMode != mode || m_PrototypeMeshes[prototype].vertices.empty())
            continue;
        const DetailMeshData& data = m_PrototypeMeshes[prototype];
        const size_t perInstance = data.vertices.size();
        for (int y = 0; y < res; ++y)
            for (int x = 0; x < res; ++x)
            {
                const uint8_t count = cellCount(slot, x, y);
                if (count == 0)
                    continue;
                // The count is cut to the instances that still fit: with 100 vertices left and
                // quads of 4, a count of 30 becomes 25. The totals are running sums, so the caller
                // must pass them in as zero, and the subtraction relies on the sum never passing
                // the limit.
                const float budget = float(std::min<size_t>(count, (kMaxPatchVertices - vertexCount) / perInstance));
                const int instances = CellInstances(budget, density, x, y);
                if (instances <= 0)
                    continue;
                vertexCount += size_t(instances) * perInstance;
                indexCount += size_t(instances) * data.triangles.size();
            }
        slots.push_back(slot);
    }
}

// Builds the mesh of one patch for one render mode, or returns null when the patch has nothing to
// draw in that mode. px and pz are patch coordinates, sizeX and sizeZ scale terrain fractions to
// units. The caller owns the mesh.
Mesh* DetailDatabase::BuildPatchMesh(int px, int pz, int mode, float sizeX, float sizeZ, float density)
{
    const DetailPatch* patch = FindPatch(px, pz);
    if (patch == nullptr || m_PatchSamples <= 0)
        return nullptr;
    const int res = m_PatchSamples;
    const size_t cells = size_t(res) * size_t(res);
    auto cellCount = [&](size_t slot, int x, int y) {
        return patch->numberOfObjects[slot * cells + size_t(y) * size_t(res) + size_t(x)];
    };
    std::vector<size_t> slots;
    size_t vertexCount = 0, indexCount = 0;
    // Checks the slots too, so the loops below can use each listed slot's prototype without
    // testing it again.
    CountPatchMesh(*patch, mode, density, slots, vertexCount, indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;

    uint8_t* vertexBytes = nullptr;
    Mesh* mesh = CreatePatchMesh(mode, vertexCount, vertexBytes);
    if (mesh == nullptr)
        return nullptr;
    // Two views of the same bytes. Only the one that matches the mode is written, as
    // CreatePatchMesh verified the layout for that mode alone.
    auto* const billboardVertices = reinterpret_cast<BillboardVertex*>(vertexBytes);
    auto* const meshVertices = reinterpret_cast<MeshVertex*>(vertexBytes);
    // Sized exactly and filled by position. Indices have 16 bits, so kMaxPatchVertices must not go
    // above 65,536.
    std::vector<uint16_t> indices(indexCount);

    const Heightmap& heightmap = m_Owner->GetHeightmap();
    // A cell's side as a fraction of the terrain: 32 patches of 16 samples give 1/512.
    const float patches = float(m_PatchCount), cellSize = 1.0f / (float(res) * patches);
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
    size_t written = 0, indicesWritten = 0;
    for (size_t slot : slots)
    {
        const DetailPrototype& prototype = m_DetailPrototypes[patch->layerIndices[slot]];
        const DetailMeshData& data = m_PrototypeMeshes[patch->layerIndices[slot]];
        const size_t perInstance = data.vertices.size();
        const Float4 healthy = {prototype.healthyColor.r, prototype.healthyColor.g, prototype.healthyColor.b, prototype.healthyColor.a};
        const Float4 dry = {prototype.dryColor.r, prototype.dryColor.g, prototype.dryColor.b, prototype.dryColor.a};
        std::vector<Short4> vertexColours(perInstance);
        // Widened to 16 bits once per layer, so that Tinted can multiply without converting for
        // every instance.
        for (size_t k = 0; k < perInstance; ++k)
            vertexColours[k] = Short4{data.colors[k].r, data.colors[k].g, data.colors[k].b, data.colors[k].a};
        for (int y = 0; y < res; ++y)
            for (int x = 0; x < res; ++x)
            {
                const uint8_t count = cellCount(slot, x, y);
                if (count == 0)
                    continue;
                // Every cell has its own generator, so its instances do not depend on other cells,
                // and a lower density keeps the first ones where they were. The patch number here
                // is pz + count * px, unlike FindPatch's index; changing it, or a layer's slot,
                // scatters the instances anew.
                CellRandom random(uint32_t(pz + m_PatchCount * px) * 1013u + uint32_t(slot * cells + size_t(y) * size_t(res) + size_t(x)));
                // The same expression as in CountPatchMesh, with written in place of the running
                // vertex count. The two are equal at each cell, and if either formula changes
                // alone, the writes no longer match the buffers.
                const float budget = float(std::min<size_t>(count, (kMaxPatchVertices - written) / perInstance));
                const int instances = CellInstances(budget, density, x, y);
                // The instances land at scattered points of the cell: fetch its heights at once
                // rather than waiting for each of them in turn.
                if (instances > 0)
                {
                    const float u0 = float(px) / patches + float(x) * cellSize, v0 = float(pz) / patches + float(y) * cellSize;
                    heightmap.PrefetchArea(u0, v0, u0 + cellSize, v0 + cellSize);
                }
                for (int chunk = 0; chunk < instances; chunk += kInstanceChunk)
                {
                    // A chunk's draws in the order the instances take them, then its heights and
                    // normals, then its noise (each point's steps are independent of the others',
                    // so consecutive points overlap), then its vertices.
                    const int chunkCount = std::min(kInstanceChunk, instances - chunk);
                    float us[kInstanceChunk], vs[kInstanceChunk], turns[kInstanceChunk], heights[kInstanceChunk];
                    Vector3f groundNormals[kInstanceChunk];
                    for (int i = 0; i < chunkCount; ++i)
                    {
                        // The order of the draws is part of the result: two for the place, then
                        // one for the turn in the modes that rotate. The chunks do not affect it.
                        const float r1 = random.Next(), r2 = random.Next();
                        // Patch, cell and offset within the cell, all as fractions of the terrain.
                        // Patch 2 of 32 and cell 5 of 16 give 0.0625 + 5/512, about 0.0723, plus
                        // up to 1/512.
                        us[i] = float(px) / patches + float(x) * cellSize + r1 * cellSize;
                        vs[i] = float(pz) / patches + float(y) * cellSize + r2 * cellSize;
                        if (mode != kDetailBillboard)
                            turns[i] = random.Next();
                    }
                    // The ground normal is wanted by every mode but the prototype meshes' own normals.
                    if (mode == kDetailMeshLit)
                        for (int i = 0; i < chunkCount; ++i)
                            heights[i] = heightmap.InterpolateHeight(us[i], vs[i]);
                    else
                        heightmap.InterpolateHeightsAndNormals(us, vs, size_t(chunkCount), heights, groundNormals);
                    float noiseXs[kInstanceChunk], noiseZs[kInstanceChunk], noises[kInstanceChunk];
                    for (int i = 0; i < chunkCount; ++i)
                    {
                        // Sampled by place on the whole terrain, not within the patch, so tint and
                        // size run on smoothly across patch borders.
                        noiseXs[i] = prototype.noiseSpread * (us[i] * sizeX);
                        noiseZs[i] = prototype.noiseSpread * (vs[i] * sizeZ);
                    }
                    PerlinNoise2D(noiseXs, noiseZs, size_t(chunkCount), noises);
                    // Maps noise from -0.69 to 0.793 onto 0 to 1, so a noise of 0 gives about
                    // 0.465.
                    for (int i = 0; i < chunkCount; ++i)
                        noises[i] = (noises[i] + 0.69f) / 1.483f;
                    for (int i = 0; i < chunkCount; ++i)
                    {
                        const float u = us[i], v = vs[i], t = noises[i];
                        const Vector3f position(u * sizeX, heights[i], v * sizeZ);
                        const Vector2f terrainUV(u, v);
                        const Short4 tint = TintPlusOne(healthy, dry, t);
                        const size_t first = written;
                        if (mode == kDetailBillboard)
                        {
                            // Half of the width blended by t: widths 1 to 2 at t = 0.5 give 0.5 +
                            // 0.25 = 0.75, which is half of 1.5.
                            const float halfWidth = prototype.minWidth * 0.5f + (prototype.maxWidth - prototype.minWidth) * 0.5f * t;
                            const float height = prototype.minHeight + (prototype.maxHeight - prototype.minHeight) * t;
                            // The largest sizes are kept for FinishPatchMesh, because the vertex
                            // positions alone do not show how far the quads reach.
                            largestHalfWidth = std::max(largestHalfWidth, halfWidth);
                            largestHeight = std::max(largestHeight, height);
                            // Four corner offsets; a mesh of more vertices repeats them.
                            const Float4 corners[4] = {Float4{-halfWidth, 0.0f, 0.0f, 0.0f}, Float4{-halfWidth, height, 0.0f, 0.0f},
                                                       Float4{halfWidth, height, 0.0f, 0.0f}, Float4{halfWidth, 0.0f, 0.0f, 0.0f}};
                            BillboardVertex* out = billboardVertices + first;
                            for (size_t k = 0; k < perInstance; ++k)
                            {
                                out[k].position = position;
                                out[k].normal = groundNormals[i];
                                out[k].color = Tinted(tint, vertexColours[k]);
                                out[k].uv = data.uvs[k];
                                out[k].terrainUV = terrainUV;
                                std::memcpy(&out[k].tangent, &corners[k & 3], sizeof(out[k].tangent));
                            }
                        }
                        else
                        {
                            const float r3 = turns[i];
                            // A turn about the vertical axis. A quaternion holds the half angle,
                            // so r3 times pi gives a full circle over 0 to 1; r3 = 0.25 is a
                            // quarter turn.
                            const Quaternionf rotation(0.0f, std::sin(r3 * float(M_PI)), 0.0f, std::cos(r3 * float(M_PI)));
                            const float width = prototype.minWidth * (1.0f - t) + prototype.maxWidth * t;
                            const float height = prototype.minHeight * (1.0f - t) + prototype.maxHeight * t;
                            Matrix4x4f matrix;
                            // The width scales both horizontal axes, so an object keeps its
                            // proportions seen from above.
                            matrix.SetTRS(position, rotation, Vector3f(width, height, width));
                            MeshVertex* out = meshVertices + first;
                            for (size_t k = 0; k < perInstance; ++k)
                            {
                                out[k].position = matrix.MultiplyPoint3(data.vertices[k]);
                                // Grass takes the ground's normal, so that it is shaded like the
                                // terrain under it. The other mode rotates the mesh's normal
                                // without the scale, which keeps its length.
                                out[k].normal = mode == kDetailMeshGrass ? groundNormals[i] : RotateVectorByQuat(rotation, data.normals[k]);
                                out[k].color = Tinted(tint, vertexColours[k]);
                                out[k].uv = data.uvs[k];
                                out[k].terrainUV = terrainUV;
                            }
                        }
                        written += perInstance;
                        // The prototype's indices are moved to this instance's vertices: for the
                        // third quad first is 8, and 0, 1, 2, 2, 3, 0 become 8, 9, 10, 10, 11, 8.
                        for (uint16_t index : data.triangles)
                            indices[indicesWritten++] = uint16_t(first + index);
                    }
                }
            }
    }

    FinishPatchMesh(mesh, indices, mode, largestHalfWidth, largestHeight);
    return mesh;
}

/*
 * Bakes a terrain's texture layers into two textures: a base map of blended colours and a smaller
 * companion map of metallic or specular values. RecalculateBasemap does the work: it reads the
 * layer weights from the alphamaps, steps through a fitting mip level of each layer, blends, and
 * rebuilds the mips. On the loading thread it uses only textures that are in memory and leaves the
 * results with instance ID 0, and AwakeAfterLoad registers them later. Changes elsewhere just set
 * a dirty flag, which UpdateBasemapIfDirty acts on.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr int kFormatRGBA32 = 4;
constexpr int kFormatARGB32 = 5;
constexpr int kWrapClamp = 1;

bool IsTextureSize(int size)
{
    return size >= 1 && size <= SplatDatabase::kLargestTextureSize;
}

// A Texture2D made with no instance ID; RegisterBaseMaps gives it one.
Texture2D* CreateUnregisteredTexture()
{
    const ClassRecord* record = Object::GetClassRecord(kTexture2DClassID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    // Calls the class's factory directly instead of Object::Produce, so the texture keeps instance
    // ID 0, which the code below reads as baked but not yet registered.
    return static_cast<Texture2D*>(record->factory(kMemTexture, kCreateObjectFromNonMainThread));
}

// A resolved texture, or on the loading thread one that is in memory already.
Texture2D* FindTexture(const PPtr<Texture2D>& texture, bool withoutLoading)
{
    if (!withoutLoading)
        return texture.Resolve();
    // A lookup that does not load; the cast also gives null if the ID belongs to an object of
    // another type.
    return dynamic_cast<Texture2D*>(Object::IDToPointer(texture.GetInstanceID(), 0));
}

// One layer's pixels and its 16.16 sampling state across the base map.
struct LayerSampler
{
    std::vector<ColorRGBA32> pixels;
    // The defaults describe a single texel that is never left: with steps of 0 both coordinates
    // stay 0. A layer whose texture is missing needs nothing but one pixel.
    int width = 1;
    int height = 1;
    // The size times 65536, less one. A value ANDed with it cannot exceed it, so x >> 16 stays
    // below the width. For a width of 4, 3.5 + 1 wraps to 0.5.
    uint32_t maskX = 65535;
    uint32_t maskY = 65535;
    uint32_t stepX = 0;
    uint32_t stepY = 0;
    uint32_t startX = 0;
    uint32_t x = 0;
    uint32_t y = 0;

    // Starts half a step in, so that the sample lies in the middle of the base-map texel.
    void StartRow() { x = (startX + stepX / 2) & maskX; }
    const ColorRGBA32& Next()
    {
        const ColorRGBA32& texel = pixels[size_t(y >> 16) * size_t(width) + size_t(x >> 16)];
        // Moves on with each read, so a layer must be read exactly once per column, even where its
        // weight is 0, to stay in step with the others.
        x = (x + stepX) & maskX;
        return texel;
    }
    void EndRow() { y = (y + stepY) & maskY; }
};

// A 16.16 step or start that fits 32 bits, or false.
bool FixedPoint(double value, uint32_t& result)
{
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!(std::fabs(value) < 2147483648.0))
        return false;
    // Goes through a signed integer so that negative values wrap properly under the mask: -0.5
    // becomes 0xFFFF8000, and with the mask of a width of 4, 0x3FFFF, that is 0x38000, or 3.5.
    result = uint32_t(int32_t(value));
    return true;
}
} // namespace

SplatDatabase::~SplatDatabase()
{
    DestroyBaseMaps();
}

InstanceID SplatDatabase::GetOwnerID() const
{
    return m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
}

void SplatDatabase::AwakeOnLoadingThread()
{
    RecalculateBasemap(true);
}

void SplatDatabase::AwakeAfterLoad()
{
    CreateMissingAlphamaps();
    // Instance ID 0 means that the loading thread has baked the maps and they only need
    // registering. No map means that bake did not happen, and a registered one is left from an
    // earlier load; both are baked here.
    if (m_BaseMap == nullptr || m_BaseMap->GetInstanceID() != 0)
        RecalculateBasemap(false);
    else
        RegisterBaseMaps();
}

Texture2D* SplatDatabase::CreateAlphamapTexture(const ColorRGBA32& colour)
{
    const int resolution = m_AlphamapResolution;
    if (!IsTextureSize(resolution))
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(resolution, resolution, kFormatARGB32, kTexInitMipMaps, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetWrapMode(kWrapClamp);
    const std::vector<ColorRGBA32> texels(size_t(resolution) * size_t(resolution), colour);
    texture->SetPixels32(0, texels.data(), int64_t(texels.size()));
    texture->UpdateImageData();
    // The caller extends the list only after this returns, so for an added texture the count is
    // still its own index.
    texture->SetName(Format("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
    return texture;
}

void SplatDatabase::CreateMissingAlphamaps()
{
    // One texture holds the weights of four layers, one per channel, rounded up: 4 layers need 1
    // texture, 5 need 2 and none need none.
    const size_t needed = (m_Splats.size() + 3) / 4;
    for (size_t i = 0; i < needed; ++i)
    {
        if (i < m_AlphaTextures.size() && m_AlphaTextures[i].Resolve() != nullptr)
            continue;
        // Full red in the first texture gives layer 0 the whole terrain; the later ones start at
        // zero, so that their layers do not show until painted.
        Texture2D* texture = CreateAlphamapTexture(i == 0 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0));
        // A resolution no texture can have makes none; the bake reports it.
        if (texture == nullptr)
            return;
        if (i >= m_AlphaTextures.size())
            m_AlphaTextures.resize(i + 1);
        m_AlphaTextures[i] = PPtr<Texture2D>(texture);
        m_BaseMapDirty = true;
    }
}

Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[size_t(index)].Resolve();
}

// Fills weights with one byte per layer for each alphamap texel, the layers of a texel side by
// side. It can also change m_AlphamapResolution, so callers must read that afterwards.
void SplatDatabase::GetAlphamaps(dynamic_array<uint8_t>& weights)
{
    const InstanceID owner = GetOwnerID();
    std::vector<Texture2D*> maps(m_AlphaTextures.size());
    for (size_t i = 0; i < maps.size(); ++i)
    {
        maps[i] = m_AlphaTextures[i].Resolve();
        if (maps[i] == nullptr)
        {
            ErrorStringObjectMsg(owner, "splatdatabase alphamap %d is null", int(i));
            continue;
        }
        if (maps[i]->GetDataWidth() == m_AlphamapResolution)
            continue;
        if (i == 0)
        {
            LogMessageFormat(kLogModeWarning, owner, __LINE__,
                             "splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: please "
                             "resave the terrain asset.",
                             int(i));
            // The first map decides: the stored setting gives way to its real width, and the later
            // maps are measured against that.
            m_AlphamapResolution = maps[i]->GetDataWidth();
        }
        else
            ErrorStringObjectMsg(owner, "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", int(i));
    }
    // A negative resolution from a file would turn into a huge size when made unsigned.
    const size_t resolution = size_t(std::max(m_AlphamapResolution, 0));
    const size_t layers = m_Splats.size();
    const size_t texels = resolution * resolution;
    weights.resize(layers * texels);
    // Maps that are skipped below leave their layers at weight 0.
    std::fill(weights.begin(), weights.end(), uint8_t(0));
    std::vector<ColorRGBA32> pixels;
    // Stops at the last map that has a layer to serve; with 4 layers, a second map is not read.
    for (size_t i = 0; i < maps.size() && 4 * i < layers; ++i)
    {
        Texture2D* map = maps[i];
        if (map == nullptr || size_t(map->GetDataWidth()) != resolution || size_t(map->GetDataHeight()) != resolution)
        {
            ErrorStringObjectMsg(owner, "splatdatabase alphamap %d is invalid", int(i));
            continue;
        }
        pixels.assign(texels, ColorRGBA32(0, 0, 0, 0));
        if (!map->GetPixels32(0, pixels.data(), int64_t(texels)))
            continue;
        // The last map may be partly used: with 6 layers, map 1 supplies min(4, 6 - 4) = 2
        // channels, red and green.
        const size_t channels = std::min<size_t>(4, layers - 4 * i);
        for (size_t t = 0; t < texels; ++t)
        {
            const uint8_t values[4] = {pixels[t].r, pixels[t].g, pixels[t].b, pixels[t].a};
            // With 6 layers, the green of map 1 at texel 10 lands at 10 * 6 + 4 + 1 = 65.
            for (size_t c = 0; c < channels; ++c)
                weights[t * layers + 4 * i + c] = values[c];
        }
    }
}

bool SplatDatabase::EnsureBaseTexture(Texture2D*& texture, int size)
{
    if (texture != nullptr && texture->GetDataWidth() == size && texture->GetDataHeight() == size &&
        texture->GetTextureFormat() == kFormatRGBA32 && texture->HasMipMap())
        return true;
    // A texture of the wrong size or format is changed in place, so pointers already handed out
    // stay good.
    if (texture != nullptr)
        return texture->Resize(size, size, kFormatRGBA32, true);
    texture = CreateUnregisteredTexture();
    return texture != nullptr && texture->InitTexture(size, size, kFormatRGBA32, kTexInitMipMaps, 1);
}

namespace
{
// A layer's sampler: the mip level of its texture nearest one texel per base-map texel of a tile,
// stepped through in 16.16 fixed point. A layer that cannot step (a tile size of 0, a step past 32
// bits) samples its first texel.
void PrepareLayerSampler(const SplatPrototype& splat, Texture2D* texture, int size, const Vector3f& terrainSize, bool requiresSmoothness,
                         InstanceID owner, LayerSampler& layer)
{
    // How often the layer repeats across the terrain: a terrain 1000 wide with tiles of 10 gives
    // 100. A divisor of 0 gives an infinity or no number here, which the test below catches.
    const double tilesX = double(terrainSize.x) / double(splat.tileSize.x);
    const double tilesZ = double(terrainSize.z) / double(splat.tileSize.y);
    const int format = texture->GetTextureFormat();
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // A tile size of 0 or one that is not finite leaves nothing to step by: the layer bakes
    // from its first texel.
    const bool tiled = std::isfinite(tilesX) && std::isfinite(tilesZ) && splat.tileSize.x != 0.0f && splat.tileSize.y != 0.0f;
    int mip = 0;
    if (tiled)
    {
        // Base-map texels that one tile covers, at least 1: a map of 1024 over 100 tiles gives 10.
        const double perTileX = std::max(1.0, std::trunc(double(size) / tilesX));
        const double perTileZ = std::max(1.0, std::trunc(double(size) / tilesZ));
        const double texelsPerTile = perTileX * perTileZ;
        // A texture smaller than a tile's texels is sampled at its full size.
        const double ratio = std::trunc(double(width) * double(height) / texelsPerTile);
        // Half the logarithm turns a ratio of areas into mip levels. A 512 x 512 texture over 10 x
        // 10 texels has a ratio of 2621, and half of log2 of that is 5.7, cut to mip 5, which is
        // 16 x 16.
        if (ratio >= 1.0)
            mip = int(0.5 * std::log2(ratio));
        // Keeps to the levels the texture really has data for.
        mip = std::clamp(mip, 0, std::max(texture->CountDataMipmaps() - 1, 0));
    }
    // Shifting by the mip can go below the smallest size the format stores, even to 0, so the size
    // is raised to that minimum.
    const int minimum = GetMinimumTextureSizeForFormat(format);
    layer.width = std::max(width >> mip, minimum);
    layer.height = std::max(height >> mip, minimum);
    layer.pixels.assign(size_t(layer.width) * size_t(layer.height), ColorRGBA32(0, 0, 0, 0));
    if (!texture->GetPixels32(mip, layer.pixels.data(), int64_t(layer.pixels.size())))
    {
        ErrorStringObject("Failed to get pixels of splat texture", owner);
        // An unreadable texture takes part as black, and the bake goes on.
        std::fill(layer.pixels.begin(), layer.pixels.end(), ColorRGBA32(0, 0, 0, 0));
    }
    if (requiresSmoothness && !HasAlphaTextureFormat(format))
    {
        // A format without alpha has no smoothness of its own, so the layer's setting fills in:
        // 0.5 becomes 127.
        const uint8_t alpha = uint8_t(int(splat.smoothness * 255.0f));
        for (ColorRGBA32& texel : layer.pixels)
            texel.a = alpha;
    }
    layer.maskX = uint32_t(layer.width) * 65536u - 1u;
    layer.maskY = uint32_t(layer.height) * 65536u - 1u;
    uint32_t startY = 0;
    // A step is the layer texels per base-map texel: 100 tiles of 16 texels over 1024 is 1.5625,
    // stored as 102400. The start is the offset in tiles times the layer's size: an offset of 5
    // with tiles of 10 is half a tile, 8 texels.
    const bool stepped = tiled && FixedPoint(tilesX * layer.width / size * 65536.0, layer.stepX) &&
                         FixedPoint(tilesZ * layer.height / size * 65536.0, layer.stepY) &&
                         FixedPoint(tilesX * splat.tileOffset.x / terrainSize.x * layer.width * 65536.0, layer.startX) &&
                         FixedPoint(tilesZ * splat.tileOffset.y / terrainSize.z * layer.height * 65536.0, startY);
    if (!stepped)
    {
        // The chain stops at its first failure and may have set some values by then, so all of
        // them go back to the one-texel state.
        layer.stepX = layer.stepY = layer.startX = startY = 0;
        layer.width = layer.height = 1;
        layer.pixels.resize(1);
        layer.maskX = layer.maskY = 65535;
    }
    layer.startX &= layer.maskX;
    // Set once for the whole map, whereas x is set again for each row; a prepared sampler
    // therefore serves a single pass.
    layer.y = (startY + layer.stepY / 2) & layer.maskY;
}

// Each base-map texel: the layers' texels summed by their alphamap weights, in linear space when a
// layer's texture is sRGB and the project is linear, in gamma space otherwise.
void BlendBaseMap(std::vector<LayerSampler>& layers, const uint8_t* weights, uint32_t resolution, int size, bool linear,
                  std::vector<ColorRGBA32>& base)
{
    const size_t layerCount = layers.size();
    // Alphamap texels per base-map texel, rounded down so that the last index stays inside: 512
    // over 1024 is 32768, and two neighbouring texels share one weight.
    const uint32_t weightStep = uint32_t(uint64_t(resolution) * 65536u / uint32_t(size));
    uint32_t weightY = 0;
    std::vector<float> sums(4);
    for (int row = 0; row < size; ++row, weightY += weightStep)
    {
        for (LayerSampler& layer : layers)
            layer.StartRow();
        uint32_t weightX = 0;
        for (int column = 0; column < size; ++column, weightX += weightStep)
        {
            const uint8_t* texelWeights =
                weights + (size_t(weightY >> 16) * resolution + size_t(weightX >> 16)) * layerCount;
            // The integer path divides by 256 with a shift, so a value of 255 at the full weight
            // of 255 comes to 254.
            int gamma[4] = {0, 0, 0, 0};
            std::fill(sums.begin(), sums.end(), 0.0f);
            for (size_t k = 0; k < layerCount; ++k)
            {
                const ColorRGBA32& texel = layers[k].Next();
                const uint8_t values[4] = {texel.r, texel.g, texel.b, texel.a};
                for (int c = 0; c < 4; ++c)
                {
                    if (linear)
                    {
                        // Squaring stands in for the sRGB curve and the square root below undoes
                        // it. Alpha takes the same route as the colours.
                        const float value = float(values[c]) / 255.0f;
                        sums[size_t(c)] += value * value * (float(texelWeights[k]) / 255.0f);
                    }
                    else
                        gamma[c] += (int(values[c]) * int(texelWeights[k])) >> 8;
                }
            }
            uint8_t out[4];
            // Weights are not normalised and may add up to more than 255. Two white layers at full
            // weight give sqrt(2) * 255 = 360, which has to be cut to 255 before it is narrowed to
            // a byte.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(std::min(linear ? int(std::sqrt(sums[size_t(c)]) * 255.0f) : gamma[c], 255));
            base[size_t(row) * size_t(size) + size_t(column)] = ColorRGBA32(out[0], out[1], out[2], out[3]);
        }
        for (LayerSampler& layer : layers)
            layer.EndRow();
    }
}

// Each layer's colour in the companion map: its metallic value as grey when the material wants
// metallic, its specular colour otherwise.
std::vector<ColorRGBA32> CompanionColours(const std::vector<SplatPrototype>& splats, bool requiresMetallic)
{
    const size_t layerCount = splats.size();
    std::vector<ColorRGBA32> layerColours(layerCount);
    for (size_t k = 0; k < layerCount; ++k)
    {
        const Vector4f& value = splats[k].specularMetallic;
        // The first three components hold the specular colour and the fourth the metallic value.
        const ColorRGBA colour =
            requiresMetallic ? ColorRGBA(value.w, value.w, value.w, 1.0f) : ColorRGBA(value.x, value.y, value.z, value.w);
        ColorRGBA32::FromFloat(layerColours[k], colour);
        // A fixed alpha makes the alpha summed in the companion map depend on the weights alone.
        layerColours[k].a = 255;
    }
    return layerColours;
}

// The companion map at its own, lower resolution: the layers' colours summed by their weights.
void BlendCompanionMap(const std::vector<ColorRGBA32>& layerColours, const uint8_t* weights, uint32_t resolution, int companionSize,
                       std::vector<ColorRGBA32>& companion)
{
    const size_t layerCount = layerColours.size();
    for (int row = 0; row < companionSize; ++row)
    {
        for (int column = 0; column < companionSize; ++column)
        {
            // Takes the nearest weight without filtering. Multiplying before dividing keeps the
            // position: row 100 of 256 over a resolution of 512 is row 200.
            const size_t weightIndex = size_t(row * int(resolution) / companionSize) * resolution +
                                       size_t(column * int(resolution) / companionSize);
            int sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < layerCount; ++k)
            {
                const ColorRGBA32& colour = layerColours[k];
                const int weight = weights[weightIndex * layerCount + k];
                sum[0] += (colour.r * weight) >> 8;
                sum[1] += (colour.g * weight) >> 8;
                sum[2] += (colour.b * weight) >> 8;
                sum[3] += (colour.a * weight) >> 8;
            }
            companion[size_t(row) * size_t(companionSize) + size_t(column)] =
                ColorRGBA32(uint8_t(std::min(sum[0], 255)), uint8_t(std::min(sum[1], 255)), uint8_t(std::min(sum[2], 255)),
                            uint8_t(std::min(sum[3], 255)));
        }
    }
}
} // namespace

void SplatDatabase::RecalculateBasemap(bool onLoadingThread)
{
    // Textures must not be loaded here, so if one is not in memory the bake is dropped without a
    // message; AwakeAfterLoad then finds no base map and bakes it.
    if (onLoadingThread)
    {
        for (const SplatPrototype& splat : m_Splats)
            if (FindTexture(splat.texture, true) == nullptr)
                return;
        for (const PPtr<Texture2D>& map : m_AlphaTextures)
            if (FindTexture(map, true) == nullptr)
                return;
    }
    const InstanceID owner = GetOwnerID();
    const int size = m_BaseMapResolution;
    // A quarter of the base map, but no finer than the alphamaps: 1024 with alphamaps of 512 gives
    // 256. A base map smaller than 4 gives 0, which the size test refuses.
    const int companionSize = std::min(m_AlphamapResolution, size / 4);
    // Sizes from a file that no texture can have fail the bake instead of asking for one.
    if (!IsTextureSize(size) || !IsTextureSize(companionSize) || !IsTextureSize(m_AlphamapResolution) ||
        !EnsureBaseTexture(m_BaseMap, size) || !EnsureBaseTexture(m_BaseMetallicMap, companionSize))
    {
        ErrorStringObject("Unable to create base map", owner);
        // Leaves before the dirty flag is cleared, so a bake that was due is tried again at the
        // next update.
        return;
    }

    const Vector3f terrainSize = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    const size_t layerCount = m_Splats.size();
    std::vector<LayerSampler> layers(layerCount);
    bool anySRGB = false;
    for (size_t k = 0; k < layerCount; ++k)
    {
        const SplatPrototype& splat = m_Splats[k];
        LayerSampler& layer = layers[k];
        Texture2D* texture = FindTexture(splat.texture, onLoadingThread);
        if (texture == nullptr)
        {
            ErrorStringObjectMsg(owner, "TerrainData is missing splat texture %d.", int(k));
            // White at the layer's weight, so the missing texture shows up in the result.
            layer.pixels.assign(1, ColorRGBA32(255, 255, 255, 255));
            continue;
        }
        // One sRGB layer is enough to mark the whole base map as sRGB.
        anySRGB = anySRGB || texture->GetStoredColorSpace() == 1;
        PrepareLayerSampler(splat, texture, size, terrainSize, m_MaterialRequiresSmoothness, owner, layer);
    }
    // Blending in linear space needs both an sRGB layer and a linear project.
    const bool linear = anySRGB && GetActiveColorSpace() == 1;
    m_BaseMap->SetStoredColorSpaceNoDirty(anySRGB ? 1 : 0);

    dynamic_array<uint8_t> weights(kMemTempAlloc);
    GetAlphamaps(weights);
    // Read only now, because GetAlphamaps may have corrected it; the weights are laid out by the
    // corrected value.
    const uint32_t resolution = uint32_t(m_AlphamapResolution);
    // Without layers nothing is blended and the base map stays opaque white.
    std::vector<ColorRGBA32> base(size_t(size) * size_t(size), ColorRGBA32(255, 255, 255, 255));
    if (layerCount > 0)
        BlendBaseMap(layers, weights.data(), resolution, size, linear, base);
    m_BaseMap->SetPixels32(0, base.data(), int64_t(base.size()));

    const std::vector<ColorRGBA32> layerColours = CompanionColours(m_Splats, m_MaterialRequiresMetallic);
    std::vector<ColorRGBA32> companion(size_t(companionSize) * size_t(companionSize), ColorRGBA32(0, 0, 0, 0));
    BlendCompanionMap(layerColours, weights.data(), resolution, companionSize, companion);
    m_BaseMetallicMap->SetPixels32(0, companion.data(), int64_t(companion.size()));
    // Only level 0 has been written so far; the smaller levels are derived from it.
    m_BaseMap->RebuildMipMap();
    m_BaseMetallicMap->RebuildMipMap();
    if (!onLoadingThread)
        RegisterBaseMaps();
    // Remembered so that GetBasemap notices when the project's colour space has changed since the
    // bake.
    m_ColorSpace = GetActiveColorSpace();
    m_BaseMapDirty = false;
}

void SplatDatabase::UpdateBasemapIfDirty()
{
    if (m_BaseMapDirty)
        RecalculateBasemap(false);
}

Texture2D* SplatDatabase::GetBasemap()
{
    // Looks at the colour space and not at the dirty flag; other changes wait for
    // UpdateBasemapIfDirty.
    if (m_ColorSpace != GetActiveColorSpace())
        RecalculateBasemap(false);
    // A map that is not registered yet is reported as null, so callers see no texture without an
    // instance ID.
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() != 0 ? m_BaseMap : nullptr;
}

Texture2D* SplatDatabase::GetBaseMetallicTexture() const
{
    return m_BaseMetallicMap != nullptr && m_BaseMetallicMap->GetInstanceID() != 0 ? m_BaseMetallicMap : nullptr;
}

void SplatDatabase::SetBaseMetallic(bool metallic)
{
    // Only a real change asks for a new bake, so setting the same value again costs nothing.
    if (m_MaterialRequiresMetallic != metallic)
        m_BaseMapDirty = true;
    m_MaterialRequiresMetallic = metallic;
}

void SplatDatabase::SetSmoothnessInAlpha(bool smoothnessInAlpha)
{
    if (m_MaterialRequiresSmoothness != smoothnessInAlpha)
        m_BaseMapDirty = true;
    m_MaterialRequiresSmoothness = smoothnessInAlpha;
}

void SplatDatabase::RegisterBaseMaps()
{
    if (m_BaseMap == nullptr || m_BaseMetallicMap == nullptr)
        return;
    // The two maps are registered together, so the ID of the first speaks for both. A later bake
    // finds it set and keeps the IDs.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        for (Texture2D* texture : {m_BaseMap, m_BaseMetallicMap})
        {
            Object::AssignNewInstanceID(texture);
            texture->SetHideFlags(Object::kHideAndDontSave);
            texture->SetWrapMode(kWrapClamp);
        }
    }
    // Runs after main-thread bakes too, not just at the first registration.
    m_BaseMap->AwakeAfterLoad(kDefaultAwakeFromLoad);
    m_BaseMetallicMap->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

void SplatDatabase::DestroyBaseMaps()
{
    // Goes through the members' addresses so that both pointers end up null, which makes a second
    // call harmless.
    for (Texture2D** texture : {&m_BaseMap, &m_BaseMetallicMap})
    {
        if (*texture != nullptr)
            DestroySingleObject(*texture);
        *texture = nullptr;
    }
}

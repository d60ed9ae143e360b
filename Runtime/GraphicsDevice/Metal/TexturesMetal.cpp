/*
 * Keeps the textures and render surfaces behind the engine's ids, and moves pixels into and out of
 * them. Each id maps to a heap record with a shared texture and an eight-byte sampler key. Uploads
 * convert the pixels where needed and create and register the texture on first use. Binding looks
 * up the record, takes the sampler for its key from a cache and sets both on the open encoder.
 * Render surfaces register their main texture under their id, so they can be bound in the same
 * way. Read-backs finish pending GPU work, copy the rows in flipped order and resume.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"

namespace
{
// The id map holds these as raw pointers. RegisterNativeTextureMetal creates them and
// UnregisterTextureMetal deletes them, so a pointer from FindRecord is good until its id is
// unregistered.
struct TextureRecordMetal
{
    std::shared_ptr<MTLTexture> texture;
    // Bytes 0-3 zero, 4 filter, 5 wrap, 6 anisotropy, 7 flags (bit 0 mips).
    uint8_t samplerKey[8] = {};
};

TextureRecordMetal* FindRecord(TextureID id)
{
    TextureIdMap* map = GetTextureIdMap();
    TextureIdMap::Bucket* bucket = map ? map->Find(id) : nullptr;
    // A missing map, a null bucket and the end bucket all come out as null, so callers have one
    // case to test.
    return bucket && bucket != map->End() ? static_cast<TextureRecordMetal*>(bucket->value) : nullptr;
}

// When uploadFormat differs from the format asked for, the pixels have to be converted before they
// go up.
struct FormatMetal
{
    uint32_t pixelFormat;
    int uploadFormat;
};

// A texture format and its sRGB flag as the pixel format and the format the pixels go up in.
FormatMetal GetMetalTextureFormat(int format, bool srgb)
{
    // The sRGB flag changes the result just for the cases that test it; the others return the same
    // pixel format either way.
    switch (format)
    {
        case 1:
            return {MTLPixelFormatA8Unorm, 1};
        case 2:
        case 13:
            return {MTLPixelFormatABGR4Unorm, 13};
        case 3:
        case 4:
        case 5:
        case 8:
            // Four source formats share this result. Format 4 goes up as it is, while 3, 5 and 8
            // are converted to 4 first.
            return {srgb ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm, 4};
        case 6:
            return {MTLPixelFormatRGBA32Float, 6};
        case 7:
            return {MTLPixelFormatB5G6R5Unorm, 7};
        case 9:
            return {MTLPixelFormatR16Unorm, 9};
        case 14:
            return {srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm, 14};
        case 15:
            return {MTLPixelFormatR16Float, 15};
        case 16:
            return {MTLPixelFormatRG16Float, 16};
        case 17:
            return {MTLPixelFormatRGBA16Float, 17};
        case 18:
            return {MTLPixelFormatR32Float, 18};
        case 19:
            return {MTLPixelFormatRG32Float, 19};
        case 20:
            return {MTLPixelFormatRGBA32Float, 20};
        case 30:
            return {srgb ? 161u : 160u, 30};
        case 31:
            return {srgb ? 165u : 164u, 31};
        case 32:
            return {srgb ? 163u : 162u, 32};
        case 33:
            return {srgb ? 167u : 166u, 33};
        case 41:
            return {MTLPixelFormatEAC_R11Unorm, 41};
        case 42:
            return {MTLPixelFormatEAC_R11Snorm, 42};
        case 43:
            return {MTLPixelFormatEAC_RG11Unorm, 43};
        case 44:
            return {MTLPixelFormatEAC_RG11Snorm, 44};
        case 45:
            return {srgb ? 181u : 180u, 45};
        case 46:
            return {srgb ? 183u : 182u, 46};
        case 47:
            return {srgb ? 179u : 178u, 47};
        default:
            // The invalid pixel format makes UploadTextureMetal create no texture and unregister
            // the id.
            return {MTLPixelFormatInvalid, format};
    }
}

int ImageSize(int width, int height, int format)
{
    const TextureFormatServices& services = GetTextureFormatServices();
    // Without the size service each size is 0, which the full upload takes as a reason to refuse.
    return services.calculateImageSize ? services.calculateImageSize(width, height, format) : 0;
}

// Drops the levels smaller than the minimum size, on the basis of a complete chain. A minimum of 4
// drops two, so 9 levels become 7 (256 down to 4); a minimum of 1 drops none. At least one level
// is kept.
uint32_t LevelsKept(int mipCount, int minimumSize)
{
    int n = 1;
    for (int size = minimumSize; size > 1; size >>= 1)
        ++n;
    return mipCount > n - 1 ? uint32_t(mipCount - (n - 1)) : 1u;
}

// The texture format a read-back of a pixel format comes as.
int GetTextureFormatFromMetal(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
            return 4;
        case MTLPixelFormatRGBA16Float:
            return 17;
        case MTLPixelFormatRGBA32Float:
            return 20;
        default:
            // Pixel formats not listed above are read back as format 14, at four bytes a pixel.
            return 14;
    }
}

// The render-texture formats' pixel formats, plain and sRGB.
uint32_t GetMetalRenderTextureFormat(int format, bool srgb)
{
    // The tables differ at formats 0, 7, 16 and 20; elsewhere the sRGB flag has no effect. A
    // format outside 0 to 21 gives 0.
    static const uint32_t kPlain[22] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125, 105, 65, 55, 25, 10, 123, 103, 53, 80, 0};
    static const uint32_t kSRGB[22] = {81, 0, 115, 0, 40, 42, 41, 71, 90, 92, 0, 125, 105, 65, 55, 25, 11, 123, 103, 53, 81, 0};
    return format >= 0 && format < 22 ? (srgb ? kSRGB : kPlain)[format] : 0u;
}

RenderSurfaceMetal* Metal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Shared by the 2D, cube (dimension 4) and 3D (dimension 3) uploads. Level sizes are measured in
// the given format to walk the source, and in the upload format to describe the bytes passed to
// Metal.
void UploadTextureMetal(TextureID id, int dimension, int format, const uint8_t* data, int dataSize, int faceDataSize,
                        int width, int height, int depth, int mipCount, int colorSpace)
{
    const FormatMetal f = GetMetalTextureFormat(format, colorSpace == 1);
    const TextureFormatServices& services = GetTextureFormatServices();
    // Cube textures going up as format 32 or 33 use a minimum of 16; other uploads ask the
    // service, or take 1 when there is none.
    const int minimum = dimension == 4 && (f.uploadFormat == 32 || f.uploadFormat == 33) ? 16
                        : services.getMinimumTextureSize                                 ? services.getMinimumTextureSize(f.uploadFormat)
                                                                                         : 1;
    const uint32_t levels = LevelsKept(mipCount, minimum);
    const int slices = dimension == 4 ? 6 : 1;
    // Uploads read at most the data given: data too short for its levels is refused whole.
    int needed = 0;
    // Sums the kept levels in the source format. Each side halves but stays at least 1, so 8x2 is
    // followed by 4x1, 2x1 and 1x1.
    for (uint32_t j = 0; j < levels; ++j)
        needed += ImageSize(std::max(width >> j, 1), std::max(height >> j, 1), format) * std::max(depth >> j, 1);
    // Five faces count at their full stride and the last one just for the levels read. With 100
    // bytes needed and faces 120 apart, 700 bytes must be there.
    const int total = dimension == 4 ? std::max(faceDataSize, needed) * 5 + needed : needed;
    if (!data || total > dataSize || needed == 0)
    {
        ErrorStringMsg("Metal: texture %u upload refused: %d bytes given, %d needed\n", id, dataSize, total);
        return;
    }
    // A texture already registered under the id is written into as it stands; its size and format
    // are not changed here.
    std::shared_ptr<MTLTexture> texture = GfxDeviceMetal::GetTextureMetal(id);
    if (!texture)
    {
        MTLTextureDescriptor d;
        d.width = uint32_t(width);
        d.height = uint32_t(height);
        d.depth = uint32_t(dimension == 3 ? depth : 1);
        d.pixelFormat = f.pixelFormat;
        d.mipmapLevelCount = levels;
        d.textureType = dimension == 3 ? MTLTextureType3D : dimension == 4 ? MTLTextureTypeCube
                                                                           : MTLTextureType2D;
        std::shared_ptr<MTLDevice> device = GetGfxShellInterface().getMetalDevice();
        // An invalid pixel format or a missing device leaves the pointer null, and the id is then
        // unregistered so that no record remains for it.
        texture = f.pixelFormat != MTLPixelFormatInvalid && device ? device->newTextureWithDescriptor(d) : nullptr;
        if (!texture)
        {
            GfxDeviceMetal::UnregisterTextureMetal(id);
            return;
        }
        GfxDeviceMetal::RegisterNativeTextureMetal(id, texture);
    }
    const bool convert = f.uploadFormat != format;
    // Metal takes 0 for both strides when it is given PVRTC data.
    const bool pvrtc = f.uploadFormat >= 30 && f.uploadFormat <= 33;
    for (int slice = 0; slice < slices; ++slice)
    {
        // Each face starts from its own offset, not from where the last one ended, because levels
        // that were not kept may lie between them. Other textures have one slice, at offset 0.
        const uint8_t* source = data + slice * faceDataSize;
        // Sized for one depth slice of the largest level, so the smaller levels can reuse it.
        std::vector<uint8_t> converted(convert ? size_t(ImageSize(width, height, f.uploadFormat)) : 0);
        for (uint32_t j = 0; j < levels; ++j)
        {
            const int w = std::max(width >> j, 1), h = std::max(height >> j, 1), d = std::max(depth >> j, 1);
            // The row stride is measured as an image one pixel high.
            const int rowBytes = ImageSize(w, 1, f.uploadFormat), imageBytes = ImageSize(w, h, f.uploadFormat);
            // A 3D level goes up one depth slice at a time, with z as the region's origin; for the
            // others the depth is 1 and the loop runs once.
            for (int z = 0; z < d; ++z)
            {
                const uint8_t* bytes = source;
                if (convert && services.convertImage && services.convertImage(w, h, format, source, f.uploadFormat, converted.data()))
                    bytes = converted.data();
                texture->replaceRegion({{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}}, j, uint32_t(slice), bytes,
                                       pvrtc ? 0 : size_t(rowBytes), pvrtc ? 0 : size_t(imageBytes));
                // Moves on by the size in the given format, since the source is in that format
                // even when converted bytes were uploaded.
                source += ImageSize(w, h, format);
            }
        }
    }
}

// The bytes of a surface's region, rows from the top; y counts from the bottom.
std::vector<uint8_t> ReadPixelsMetal(RenderSurfaceMetal* surface, int x, int y, int width, int height, int& format, int& rowBytes)
{
    std::vector<uint8_t> bytes;
    // A multisampled colour surface cannot be read directly, so its single-sample secondary
    // texture is preferred when there is one.
    const std::shared_ptr<MTLTexture>& texture = surface->secondaryTexture ? surface->secondaryTexture : surface->texture;
    // The empty result tells the callers that there is nothing to read; format and rowBytes are
    // then left unset.
    if (!texture)
        return bytes;
    format = GetTextureFormatFromMetal(texture->pixelFormat());
    // A row of 10 pixels takes 40 bytes, or 80 for format 17 and 160 for format 20.
    rowBytes = width * 4 * (format == 17 ? 2 : format == 20 ? 4
                                                            : 1);
    bytes.resize(size_t(rowBytes) * size_t(height));
    // Metal counts rows from the top. On a surface 100 high, 20 rows from y = 10 start at row 70.
    texture->getBytes(bytes.data(), size_t(rowBytes), MTLRegionMake2D(uint32_t(x), uint32_t(surface->height - y - height), uint32_t(width), uint32_t(height)), 0);
    return bytes;
}
} // namespace

void GfxDeviceMetal::RegisterNativeTextureMetal(TextureID id, const std::shared_ptr<MTLTexture>& texture)
{
    if (TextureRecordMetal* record = FindRecord(id))
    {
        // Replaces the texture and keeps the sampler key, so parameters set earlier for this id
        // still hold.
        record->texture = texture;
        return;
    }
    TextureIdMap* map = GetTextureIdMap();
    if (!map)
        return;
    // A new record's key is all zero, which GetSamplerStateMetal reads as nearest filtering with
    // repeat wrapping until SetTextureParams runs.
    auto* record = new TextureRecordMetal();
    record->texture = texture;
    // Makes room before the insert.
    map->Resize(1, TextureIdMap::kMinimumBuckets);
    const std::pair<TextureIdMap::Bucket*, bool> inserted = map->Insert(id, record);
    // If the id turns out to be present, its record takes the texture and the new one is deleted,
    // so one id does not get two records.
    if (!inserted.second)
    {
        static_cast<TextureRecordMetal*>(inserted.first->value)->texture = texture;
        delete record;
    }
}

void GfxDeviceMetal::UnregisterTextureMetal(TextureID id)
{
    // The record goes before the bucket, because the bucket holds the sole pointer to it. The
    // texture itself lives on while a surface or another holder shares it.
    if (TextureRecordMetal* record = FindRecord(id))
        delete record;
    if (TextureIdMap* map = GetTextureIdMap())
        map->Remove(id);
}

void GfxDeviceMetal::ReleaseTextureRecordsMetal()
{
    TextureIdMap* map = GetTextureIdMap();
    if (!map)
        return;
    // The ids are collected first because unregistering removes buckets, which must not happen
    // while the map is being walked.
    std::vector<uint64_t> ids;
    for (TextureIdMap::Bucket* it = map->Begin(); it != map->End(); it = map->Next(it))
        ids.push_back(it->key);
    for (uint64_t id : ids)
        UnregisterTextureMetal(TextureID(id));
}

std::shared_ptr<MTLTexture> GfxDeviceMetal::GetTextureMetal(TextureID id)
{
    TextureRecordMetal* record = FindRecord(id);
    // Null stands both for an unknown id and for a record without a texture.
    return record ? record->texture : nullptr;
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                     int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    // A texture with a zero side is skipped without an error. The face size of 0 is not used, as a
    // 2D texture has one slice.
    if (width != 0 && height != 0)
        UploadTextureMetal(texture, dimension, format, data, dataSize, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                       int format, int mipCount, uint32_t, int colorSpace)
{
    UploadTextureMetal(texture, 4, format, data, dataSize, faceDataSize, size, size, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                                     int format, int mipCount, uint32_t)
{
    // The colour space is fixed at 0, so 3D textures get the plain pixel formats.
    UploadTextureMetal(texture, 3, format, data, dataSize, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x, int y,
                                            int width, int height, int format, int colorSpace)
{
    // Updates an existing texture and does not create one; an unknown id is ignored.
    std::shared_ptr<MTLTexture> metal = GetTextureMetal(texture);
    if (!metal)
        return;
    // Converted as the full upload is, into the level asked for.
    const FormatMetal f = GetMetalTextureFormat(format, colorSpace == 1);
    if (!data || ImageSize(width, height, format) > dataSize)
    {
        ErrorStringMsg("Metal: texture %u sub-upload refused: %d bytes given\n", texture, dataSize);
        return;
    }
    std::vector<uint8_t> converted;
    const uint8_t* bytes = data;
    const TextureFormatServices& services = GetTextureFormatServices();
    if (f.uploadFormat != format && services.convertImage)
    {
        converted.resize(size_t(ImageSize(width, height, f.uploadFormat)));
        if (services.convertImage(width, height, format, data, f.uploadFormat, converted.data()))
            bytes = converted.data();
    }
    // While bytes still equals data nothing was converted, so the stride is measured in the format
    // the bytes are really in. A negative mip is treated as level 0.
    metal->replaceRegion(MTLRegionMake2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)), uint32_t(std::max(mip, 0)),
                         bytes, size_t(ImageSize(width, 1, bytes == data ? format : f.uploadFormat)));
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    UnregisterTextureMetal(texture);
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (std::shared_ptr<MTLTexture> metal = GetTextureMetal(texture))
        metal->label = name ? name : "";
}

// The pointer is the address of a shared_ptr, not of the texture itself; copying it gives the
// record its own share.
void GfxDeviceMetal::RegisterNativeTexture(TextureID id, void* nativeTexture)
{
    // The shell hands its textures in as records of shared references.
    if (nativeTexture)
        RegisterNativeTextureMetal(id, *static_cast<const std::shared_ptr<MTLTexture>*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID id)
{
    UnregisterTextureMetal(id);
}

// Returns the texture object itself, unlike the shared reference RegisterNativeTexture takes. The
// caller gets no share, so the pointer is good while something else holds the texture.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID id)
{
    TextureRecordMetal* record = FindRecord(id);
    return record && record->texture ? record->texture.get() : nullptr;
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int, int filter, int wrap, int anisoLevel, bool hasMips, int)
{
    // Changes just the record's key; the sampler is picked from it the next time SetTextureMetal
    // binds the texture. An id without a record is ignored, so the texture must be registered
    // first.
    if (TextureRecordMetal* record = FindRecord(texture))
    {
        // The sampler tables have three filters and two wraps.
        record->samplerKey[4] = uint8_t(std::clamp(filter, 0, 2));
        record->samplerKey[5] = uint8_t(std::clamp(wrap, 0, 1));
        // Clamped to what one byte can hold; the sampler itself limits it to 16.
        record->samplerKey[6] = uint8_t(std::clamp(anisoLevel, 0, 255));
        record->samplerKey[7] = hasMips ? 1 : 0;
    }
}

std::shared_ptr<MTLSamplerState> GfxDeviceMetal::GetSamplerStateMetal(uint64_t key)
{
    // A reference into the cache, so the assignment below fills the entry. If no sampler can be
    // made the entry stays empty and the next call tries again.
    std::shared_ptr<MTLSamplerState>& cached = m_SamplerCache[key];
    if (cached)
        return cached;
    uint8_t bytes[8];
    // Copied back the way SetTextureMetal packed it, so byte positions match on either byte order.
    memcpy(bytes, &key, 8);
    const int filter = bytes[4], wrap = bytes[5], aniso = bytes[6];
    MTLSamplerDescriptor d;
    // Filter 0 is nearest throughout, 1 is linear within a level with the nearest mip, and 2 is
    // linear between mips too.
    d.minFilter = d.magFilter = filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    d.mipFilter = filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // Zero leaves the descriptor's default in place; larger values are capped at 16, the most
    // Metal accepts.
    if (aniso != 0)
        d.maxAnisotropy = uint32_t(std::min(aniso, 16));
    d.sAddressMode = d.tAddressMode = d.rAddressMode = wrap == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    char label[48];
    snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", filter, wrap);
    d.label = label;
    if (std::shared_ptr<MTLDevice> device = GetGfxShellInterface().getMetalDevice())
        cached = device->newSamplerStateWithDescriptor(d);
    return cached;
}

// The result says whether the id has a record, not whether anything was bound: it is true with no
// encoder open and for stages other than 1 and 2.
bool GfxDeviceMetal::SetTextureMetal(int stage, int unit, int samplerUnit, TextureID id)
{
    TextureRecordMetal* record = FindRecord(id);
    if (!record)
        return false;
    uint64_t key = 0;
    memcpy(&key, record->samplerKey, 8);
    std::shared_ptr<MTLSamplerState> sampler = GetSamplerStateMetal(key);
    // Without an open pass the binding is lost; the next pass binds it again (texturesDirty).
    MTLRenderCommandEncoder* encoder = CurrentEncoderMetal();
    if (encoder && stage == 2)
    {
        encoder->setFragmentTexture(record->texture, uint32_t(unit));
        encoder->setFragmentSamplerState(sampler, uint32_t(samplerUnit));
    }
    else if (encoder && stage == 1)
    {
        encoder->setVertexTexture(record->texture, uint32_t(unit));
        encoder->setVertexSamplerState(sampler, uint32_t(samplerUnit));
    }
    return true;
}

// Skips a texture the slot already holds, and indexes outside the 6 by 32 table. The last two
// parameters have no effect here, since filtering comes from the texture's record.
void GfxDeviceMetal::SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int, float)
{
    if (stage < 0 || stage >= 6 || unit < 0 || unit >= 32 || m_BoundTextures[stage][unit] == texture)
        return;
    // The slot is recorded on success alone, so an id that is not registered yet is tried again at
    // the next call.
    if (SetTextureMetal(stage, unit, samplerUnit, texture))
        m_BoundTextures[stage][unit] = texture;
}

// Render surfaces ----------------------------------------------------------------------------

RenderSurfaceBase* GfxDeviceMetal::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int,
                                                            int dimension, int format, uint32_t flags)
{
    auto* surface = new RenderSurfaceMetal();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    // Held to 1 to 4 samples; a request for 0 or 8 becomes 1 or 4.
    surface->samples = std::clamp(samples, 1, 4);
    surface->flags = flags;
    surface->colorSurface = true;
    // A surface without storage keeps its size and flags but has no textures. A missing device
    // gives the same result.
    if (flags & kSurfaceNoStorage)
        return surface;
    std::shared_ptr<MTLDevice> device = GetGfxShellInterface().getMetalDevice();
    if (!device)
        return surface;
    MTLTextureDescriptor d;
    // A cube takes precedence over the sample count when the type is chosen.
    d.textureType = dimension == 4 ? MTLTextureTypeCube : surface->samples < 2 ? MTLTextureType2D
                                                                               : MTLTextureType2DMultisample;
    d.width = uint32_t(width);
    d.height = uint32_t(height);
    d.pixelFormat = GetMetalRenderTextureFormat(format, (flags & kSurfaceSRGB) != 0);
    uint32_t levels = 1;
    // Counts halvings of the longer side down to 1: 256x64 gives 9 levels. Without the mip flag
    // the loop does not run and one level remains.
    for (int size = std::max(width, height); (flags & kSurfaceMipMaps) && size > 1; size >>= 1)
        ++levels;
    d.mipmapLevelCount = levels;
    d.sampleCount = uint32_t(surface->samples);
    surface->texture = device->newTextureWithDescriptor(d);
    // Id 0 means no texture id, so it is not registered; the surface then holds the texture alone.
    if (surface->texture && texture != 0)
        RegisterNativeTextureMetal(texture, surface->texture);
    // The descriptor is reused with one sample to make a matching plain texture, which
    // ReadPixelsMetal reads instead of the multisampled one.
    if (surface->samples > 1)
    {
        d.sampleCount = 1;
        d.textureType = MTLTextureType2D;
        surface->secondaryTexture = device->newTextureWithDescriptor(d);
    }
    return surface;
}

RenderSurfaceBase* GfxDeviceMetal::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int,
                                                            int depthFormat, uint32_t flags)
{
    auto* surface = new RenderSurfaceMetal();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    surface->samples = std::clamp(samples, 1, 4);
    surface->flags = flags;
    std::shared_ptr<MTLDevice> device = GetGfxShellInterface().getMetalDevice();
    // A depth format of 0 also means a surface without textures.
    if ((flags & kSurfaceNoStorage) || depthFormat == 0 || !device)
        return surface;
    MTLTextureDescriptor d;
    d.textureType = surface->samples < 2 ? MTLTextureType2D : MTLTextureType2DMultisample;
    d.width = uint32_t(width);
    d.height = uint32_t(height);
    // Each nonzero depth format gets the same 32-bit float depth; the format just decides below
    // whether there is a stencil.
    d.pixelFormat = MTLPixelFormatDepth32Float;
    d.sampleCount = uint32_t(surface->samples);
    surface->texture = device->newTextureWithDescriptor(d);
    if (surface->texture && texture != 0)
        RegisterNativeTextureMetal(texture, surface->texture);
    // Stencil lives in a texture of its own, with the depth's size and sample count. So
    // secondaryTexture means stencil on a depth surface but the single-sample copy on a colour
    // surface.
    if (depthFormat == 2)
    {
        d.pixelFormat = MTLPixelFormatStencil8;
        surface->secondaryTexture = device->newTextureWithDescriptor(d);
    }
    return surface;
}

void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    // A back buffer is left alone, and the caller's pointer to it is not cleared.
    if (!surface || surface->backBuffer)
        return;
    if (surface->textureID != 0)
        UnregisterTextureMetal(TextureID(surface->textureID));
    // Two shares can hold the main texture, the id's record and the surface. The record went
    // above, and this delete lets go of the surface's.
    delete Metal(surface);
    surface = nullptr;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!surface || (surface->flags & kSurfaceNoStorage) || !name)
        return;
    if (Metal(surface)->texture)
        Metal(surface)->texture->label = name;
    if (Metal(surface)->secondaryTexture)
        Metal(surface)->secondaryTexture->label = name;
}

// Read-back ----------------------------------------------------------------------------------

bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    RenderSurfaceMetal* surface = Metal(GetBackBufferColorSurface());
    if (!surface || !rgba32 || width <= 0 || height <= 0)
        return false;
    // Reading a texture from the CPU does not wait for the GPU, so drawing has to finish before
    // the pixels are copied.
    FinishPendingWorkMetal();
    int format = 0, rowBytes = 0;
    std::vector<uint8_t> bytes = ReadPixelsMetal(surface, left, bottom, width, height, format, rowBytes);
    if (bytes.empty())
        return false;
    // Rows bottom first, as RGBA bytes.
    for (int y = 0; y < height; ++y)
    {
        // The rows come top first and are written bottom first: with a height of 3, output row 0
        // takes row 2.
        const uint8_t* row = bytes.data() + size_t(height - 1 - y) * size_t(rowBytes);
        uint8_t* out = rgba32 + size_t(y) * size_t(width) * 4;
        if (format == 14)
            for (int x = 0; x < width; ++x)
            {
                // Format 14 has blue first, so bytes 0 and 2 trade places.
                out[x * 4] = row[x * 4 + 2];
                out[x * 4 + 1] = row[x * 4 + 1];
                out[x * 4 + 2] = row[x * 4];
                out[x * 4 + 3] = row[x * 4 + 3];
            }
        else if (format == 4)
            memcpy(out, row, size_t(width) * 4);
        else if (const TextureFormatServices& services = GetTextureFormatServices(); services.convertImage)
            services.convertImage(width, 1, format, row, 4, out);
    }
    // Pairs with FinishPendingWorkMetal above, once the pixels have been copied.
    ResumeAfterReadbackMetal();
    return true;
}

bool GfxDeviceMetal::ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height,
                                   int destinationX, int destinationY)
{
    RenderSurfaceMetal* surface = Metal(GetActiveRenderColorSurface(0));
    if (!surface || !image.data || width <= 0 || height <= 0)
        return false;
    FinishPendingWorkMetal();
    int format = 0, rowBytes = 0;
    std::vector<uint8_t> bytes = ReadPixelsMetal(surface, left, bottom, width, height, format, rowBytes);
    if (bytes.empty())
        return false;
    const TextureFormatServices& services = GetTextureFormatServices();
    // The byte offset of the destination column, measured as a one-row image that many pixels
    // wide.
    const int offset = ImageSize(destinationX, 1, image.format);
    // Rows that would fall past the image's height are left out: 10 rows placed at y = 60 in an
    // image 64 high write 4, the lowest four of the region.
    for (int y = 0; y < height && destinationY + y < image.height; ++y)
    {
        const uint8_t* row = bytes.data() + size_t(height - 1 - y) * size_t(rowBytes);
        uint8_t* out = image.data + size_t(destinationY + y) * size_t(image.rowBytes) + size_t(offset);
        // With equal formats the row is copied whole, but cut at the end of the image's row. Other
        // formats are converted one row at a time.
        if (format == image.format)
            memcpy(out, row, size_t(std::min(rowBytes, image.rowBytes - offset)));
        else if (services.convertImage)
            services.convertImage(width, 1, format, row, image.format, out);
    }
    ResumeAfterReadbackMetal();
    return true;
}

// GfxDeviceGLES: textures, samplers and texture uploads.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureFormatsGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"

namespace
{
// Keeps a TextureGLES record per texture ID and fills the GL textures behind those records. An
// upload makes sure of a GL name, binds it to unit 0 through BindTexture, picks the GL format,
// decodes or converts on the CPU where needed and then sends the pixels level by level. Storage is
// settled before the first level, because immutable storage takes sub-image updates only.
// BindTexture mirrors GL's bindings in m_TextureUnits, m_ActiveUnit and m_UnitsUsed to skip
// repeated calls, so these must stay in step with GL.
GLenum FaceTarget(int dimension, int face)
{
    if (dimension == kTexDimCube)
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face);
    return dimension == kTexDim3D ? GL_TEXTURE_3D : GL_TEXTURE_2D;
}

bool IsAlphaLuminance(GLenum internalFormat)
{
    return internalFormat == GL_ALPHA || internalFormat == GL_ALPHA8_EXT || internalFormat == GL_LUMINANCE_ALPHA ||
           internalFormat == GL_LUMINANCE8_ALPHA8_EXT;
}

// Whether immutable storage is used for the internal format.
bool UsesStorage(GLenum internalFormat)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // glTexStorage takes sized formats only, so alpha and luminance-alpha textures stay on the
    // glTexImage path where their unsized forms are in use.
    return gles.hasTextureStorage && !(IsAlphaLuminance(internalFormat) && !gles.useSizedAlphaLuminanceFormats);
}

// Counts the levels from the largest side down to 1, rounding down: 256x64 gives 9, and 100x100
// gives 7 (100, 50, 25, 12, 6, 3, 1). Sizes of zero count as 1.
int MipCountOf(int width, int height, int depth)
{
    int largest = std::max({width, height, depth, 1});
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}
}

// UploadLevel makes this same test. The two must agree, or a level would be sent with glTexImage
// to immutable storage, or with a sub-image call to a level that does not exist.
bool UsesTextureStorageGLES(ApiGLES& api, GLenum internalFormat)
{
    return UsesStorage(internalFormat) && api.gl.glTexStorage2D != nullptr;
}

int MipCountGLES(int width, int height, int depth)
{
    return MipCountOf(width, height, depth);
}

// Works on the texture bound to the active unit for this dimension, so the caller must bind it
// first. The result is the number of levels the caller may fill, which can be below mipCount.
int AllocateTextureStorageGLES(ApiGLES& api, int dimension, GLenum internalFormat, int width, int height, int depth,
                               int mipCount)
{
    if (!UsesTextureStorageGLES(api, internalFormat))
        return mipCount;
    const GLenum target = api.GetTranslate().TextureTarget(dimension);
    GLint immutable = 0;
    api.gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    // GL rejects a second glTexStorage call on an immutable texture, so existing storage is kept
    // and filled again.
    if (immutable != 0)
        return mipCount;
    int levels = mipCount;
    if (mipCount >= 2)
    {
        // Levels below the format's smallest block are not worth storage of their own.
        const int minimum = MinStorageMipSizeGLES(dimension, internalFormat);
        // With a minimum size of 4 and depth 1, smallest is 3 (4, 2, 1). A 256x256 texture with 9
        // levels then gets 9 - 3 + 1 = 7, the last being 4x4; with just 2 levels asked for, it
        // gets 1.
        const int smallest = MipCountOf(minimum, minimum, depth);
        levels = mipCount < smallest ? 1 : mipCount - smallest + 1;
    }
    if (dimension == kTexDim3D && api.gl.glTexStorage3D != nullptr)
        api.gl.glTexStorage3D(target, levels, internalFormat, width, height, depth);
    else
        api.gl.glTexStorage2D(target, levels, internalFormat, width, height);
    // Levels count from 0, so 7 levels set the maximum to 6. This keeps sampling within the levels
    // that have storage.
    if (GetGraphicsCaps().hasMipMaxLevel)
        api.gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return levels;
}

namespace
{
// Overwrites part of a level that already exists. imageSize matters to compressed formats alone,
// so callers with plain pixels may pass 0. For 3D textures the update starts at slice 0.
void UploadSubLevel(ApiGLES& api, int dimension, GLenum target, GLenum internalFormat, int level, int x, int y,
                    int width, int height, int depth, const void* data, int imageSize)
{
    if (IsCompressedFormatGLES(internalFormat))
        api.gl.glCompressedTexSubImage2D(target, level, x, y, width, height, internalFormat, imageSize, data);
    else if (dimension == kTexDim3D)
        api.gl.glTexSubImage3D(target, level, x, y, 0, width, height, depth, ExternalFormatGLES(internalFormat),
                               ComponentTypeGLES(internalFormat), data);
    else
        api.gl.glTexSubImage2D(target, level, x, y, width, height, ExternalFormatGLES(internalFormat),
                               ComponentTypeGLES(internalFormat), data);
}

// Fills a whole level, defining it first when the texture has no immutable storage. The choice of
// path must match the one made in AllocateTextureStorageGLES.
void UploadLevel(ApiGLES& api, int dimension, GLenum target, GLenum internalFormat, int level, int width, int height,
                 int depth, const void* data, int imageSize)
{
    if (UsesStorage(internalFormat) && api.gl.glTexStorage2D != nullptr)
        UploadSubLevel(api, dimension, target, internalFormat, level, 0, 0, width, height, depth, data, imageSize);
    else if (IsCompressedFormatGLES(internalFormat))
        api.gl.glCompressedTexImage2D(target, level, internalFormat, width, height, 0, imageSize, data);
    else if (dimension == kTexDim3D)
    {
        // On a device without 3D textures the level is dropped without a message.
        if (GetGraphicsCaps().has3DTextures)
            api.gl.glTexImage3D(target, level, ImageInternalFormatGLES(internalFormat), width, height, depth, 0,
                                ExternalFormatGLES(internalFormat), ComponentTypeGLES(internalFormat), data);
    }
    else
        api.gl.glTexImage2D(target, level, ImageInternalFormatGLES(internalFormat), width, height, 0,
                            ExternalFormatGLES(internalFormat), ComponentTypeGLES(internalFormat), data);
}

const TextureFormatServices* RequireServices()
{
    // The table is checked before the services are fetched, so callers get null and a logged
    // error, and must then give up the upload.
    if (GetTextureFormatServicesTable().IsEmpty())
    {
        ErrorString("Texture upload: no texture format services are installed; the upload is skipped");
        return nullptr;
    }
    return &GetTextureFormatServices();
}

bool IsSRGB(int colorSpace)
{
    // Values 1 and 2 both select the sRGB form of the internal format; UploadTexture3D passes 0
    // and so gets the other form.
    return colorSpace == 1 || colorSpace == 2;
}

// Decodes one slice to RGBA32; a format the texture subsystem cannot decode leaves the slice
// transparent black, so the texture is still complete and samples as blank.
bool DecompressSlice(const TextureFormatServices& services, int width, int height, int format, const uint8_t* source,
                     int sourceSize, uint8_t* destination)
{
    if (services.decompressImage(width, height, format, source, sourceSize, destination))
        return true;
    // Four bytes per pixel, so a 16x16 slice clears 1024 bytes. The destination must be that large
    // whatever the source format.
    memset(destination, 0, size_t(width) * size_t(height) * 4);
    return false;
}
}

void GfxDeviceGLES::ResetTextureUnits()
{
    for (TextureUnitGLES& unit : m_TextureUnits)
        unit = TextureUnitGLES();
    // No unit has the number -1, so the next BindTexture call activates its unit afresh.
    m_ActiveUnit = -1;
    m_UnitsUsed = 0;
}

// Returns null both when the ID map does not exist yet and when the ID has no entry.
TextureGLES* GfxDeviceGLES::FindTexture(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return nullptr;
    TextureIdMap::Bucket* it = map->Find(texture);
    return it != map->End() ? static_cast<TextureGLES*>(it->value) : nullptr;
}

// The new record goes into the ID map for lookup and into m_TextureRecords for ownership, and the
// two must be updated together. The reference stays valid until the record is deleted,
// unregistered or released.
TextureGLES& GfxDeviceGLES::GetOrCreateTexture(TextureID texture)
{
    if (TextureGLES* found = FindTexture(texture))
        return *found;
    // The lookup may have failed because there was no map at all, so one is made sure of before
    // the insert.
    CreateTextureIdMap();
    TextureGLES* record = ZOLVA_NEW(TextureGLES, kMemGfxDevice)();
    GetTextureIdMap()->Insert(texture, record);
    m_TextureRecords.insert(record);
    return *record;
}

// Frees the records this device created and their map entries. No GL texture is deleted here.
void GfxDeviceGLES::ReleaseTextureRecords()
{
    if (TextureIdMap* map = GetTextureIdMap())
    {
        // Keys are collected first so that the map is not changed while it is being walked.
        std::vector<uint64_t> keys;
        for (TextureIdMap::Bucket* it = map->Begin(); it != map->End(); it = map->Next(it))
        {
            // Entries whose record is not in m_TextureRecords are left in the map, since this
            // device does not own them.
            if (m_TextureRecords.count(static_cast<TextureGLES*>(it->value)) != 0)
                keys.push_back(it->key);
        }
        for (uint64_t key : keys)
            map->Remove(key);
    }
    for (TextureGLES* record : m_TextureRecords)
        ZOLVA_DELETE(record, kMemGfxDevice);
    m_TextureRecords.clear();
}

// Brings a unit to the wanted texture and sampler with as few GL calls as possible. The unit must
// be active before the texture call, which acts on the active unit. A unit outside the range is
// ignored.
void GfxDeviceGLES::BindTexture(GLuint texture, int dimension, int unit, int samplerKind)
{
    if (unit < 0 || unit >= ApiGLES::kTextureUnitCount)
        return;
    if (m_ActiveUnit != unit)
    {
        m_Api.ActivateTextureUnit(unit);
        m_ActiveUnit = unit;
    }
    TextureUnitGLES& record = m_TextureUnits[unit];
    if (GetGraphicsCaps().hasCompute && record.samplerKind != samplerKind)
    {
        GLuint sampler = 0;
        // Kinds 0 to 3 use sampler objects created on first use; kind 1, for example, passes 1 and
        // 1, and kind 2 passes 0 and 0. Other kinds, such as the 4 used by the callers here, bind
        // sampler 0, so the texture's own parameters apply.
        if (samplerKind >= 0 && samplerKind < 4)
        {
            if (m_Samplers[samplerKind] == 0)
                m_Samplers[samplerKind] = m_Api.CreateSampler(samplerKind & 1, samplerKind < 2 ? 1 : 0, 0);
            sampler = m_Samplers[samplerKind];
        }
        m_Api.BindSampler(unit, sampler);
        record.samplerKind = samplerKind;
    }
    // A unit at or above the mark is bound even if its record already shows this texture. Below
    // the mark the record is trusted to match GL, and a repeated bind is skipped.
    if (unit >= m_UnitsUsed)
        m_UnitsUsed = unit + 1;
    else if (record.texture == texture)
        return;
    m_Api.BindTextureToActiveUnit(texture, dimension);
    record.texture = texture;
    record.dimension = dimension;
}

void GfxDeviceGLES::SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias)
{
    const TextureGLES* record = FindTexture(texture);
    // Sampling a texture a shader wrote needs the writes to land first.
    if (record != nullptr)
        m_Compute.barriers.Require(record->writeEpoch, kBarrierTextureFetch);
    // An ID without a record binds texture 0, which clears the unit.
    BindTexture(record != nullptr ? record->name : 0, dimension, unit, 4);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                     bool hasMips, int colorSpace)
{
    TextureGLES& record = GetOrCreateTexture(texture);
    if (record.name == 0)
        record.name = m_Api.GenTexture(dimension);
    BindTexture(record.name, dimension, 0, 4);
    // Filter 2 is lowered to 1 for a texture without mips; other filter values pass through
    // unchanged.
    m_Api.SetTextureSampling(dimension, !hasMips && filter == 2 ? 1 : filter, wrap, anisoLevel, hasMips);
}

// Uploads a complete texture of one of three dimensions. The data holds one mip chain per face,
// largest level first, with the faces faceStride bytes apart; within a level the slices follow one
// another.
void GfxDeviceGLES::UploadFull(TextureID texture, int dimension, const uint8_t* data, int dataSize, int faceStride,
                               int width, int height, int depth, int format, int mipCount, int colorSpace)
{
    const TextureFormatServices* services = RequireServices();
    if (services == nullptr || data == nullptr || width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0)
        return;
    if (dimension != kTexDim2D && dimension != kTexDim3D && dimension != kTexDimCube)
        return;
    const int faces = dimension == kTexDimCube ? 6 : 1;
    // Refuse data shorter than the chain it claims, so no level is read past its end.
    int64_t chainBytes = 0;
    // The sum is kept in 64 bits so that large sizes cannot wrap and slip past the check.
    for (int level = 0; level < mipCount; ++level)
        chainBytes += int64_t(std::max(1, depth >> level)) *
                      services->calculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
    // The last face needs its chain but no padding after it. A 4x4 cube with 4 bytes per pixel and
    // 3 levels has chains of 64 + 16 + 4 = 84 bytes; with a stride of 100 it needs 5 * 100 + 84 =
    // 584.
    if (int64_t(faces - 1) * faceStride + chainBytes > dataSize)
    {
        ErrorStringMsg("Texture upload: %d bytes of data for a %dx%dx%d texture of format %d with %d mip levels; "
                       "the upload is skipped",
                       dataSize, width, height, depth, format, mipCount);
        return;
    }

    TextureGLES& record = GetOrCreateTexture(texture);
    if (record.name == 0)
        record.name = m_Api.GenTexture(dimension);
    BindTexture(record.name, dimension, 0, 4);
    const bool decompress = NeedsDecompressionGLES(format);
    const int uploadFormat = UploadFormatGLES(format);
    const GLenum internalFormat = InternalFormatGLES(uploadFormat, IsSRGB(colorSpace));
    if (internalFormat == 0)
    {
        ErrorStringMsg("Texture upload: format %d has no OpenGL ES format; the upload is skipped", format);
        return;
    }
    // Allocation can grant fewer levels than the data holds; the smaller levels are then left out.
    const int levels = std::min(mipCount, AllocateTextureStorageGLES(m_Api, dimension, internalFormat, width, height,
                                                                     depth, mipCount));
    std::vector<uint8_t> converted;
    bool undecoded = false;
    for (int face = 0; face < faces; ++face)
    {
        // Each face starts from its own stride, so padding between faces does no harm.
        const uint8_t* source = data + int64_t(face) * faceStride;
        for (int level = 0; level < levels; ++level)
        {
            // Sides halve down to 1 separately: an 8x2 texture is 2x1 at level 2.
            const int w = std::max(1, width >> level), h = std::max(1, height >> level), d = std::max(1, depth >> level);
            const int sourceSlice = services->calculateImageSize(w, h, format);
            const uint8_t* levelData = source;
            int imageSize = sourceSlice * d;
            if (decompress)
            {
                const size_t slice = size_t(w) * size_t(h) * 4;
                converted.resize(slice * size_t(d));
                for (int z = 0; z < d; ++z)
                {
                    const uint8_t* blocks = source + int64_t(z) * sourceSlice;
                    // The decoder is told how many bytes remain from this slice to the end of the
                    // data, not the size of the slice.
                    if (!DecompressSlice(*services, w, h, format, blocks, int(dataSize - (blocks - data)),
                                         converted.data() + slice * size_t(z)))
                        undecoded = true;
                }
                levelData = converted.data();
                imageSize = int(slice) * d;
            }
            else if (uploadFormat != format)
            {
                // The target format has its own slice size, so the buffer is sized and stepped by
                // it while the source still steps by sourceSlice.
                const int slice = services->calculateImageSize(w, h, uploadFormat);
                converted.resize(size_t(slice) * size_t(d));
                for (int z = 0; z < d; ++z)
                    services->convertImage(w, h, format, source + int64_t(z) * sourceSlice, uploadFormat,
                                           converted.data() + int64_t(z) * slice);
                levelData = converted.data();
                imageSize = slice * d;
            }
            UploadLevel(m_Api, dimension, FaceTarget(dimension, face), internalFormat, level, w, h, d, levelData,
                        imageSize);
            // Advances by the size in the source format; imageSize may describe the converted
            // pixels and would land in the wrong place.
            source += int64_t(sourceSlice) * d;
        }
    }
    // Reported once after the loops, so a texture with many slices does not repeat the message.
    if (undecoded)
        ErrorStringMsg("Texture upload: format %d cannot be decoded on the CPU; the texture is uploaded blank", format);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                    int height, int format, int mipCount, uint32_t flags, int usage, int colorSpace)
{
    // A single face makes the stride irrelevant, so 0 is passed.
    UploadFull(texture, kTexDim2D, data, dataSize, 0, width, height, 1, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                      int format, int mipCount, uint32_t flags, int colorSpace)
{
    UploadFull(texture, kTexDimCube, data, dataSize, faceDataSize, size, size, 1, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t flags)
{
    UploadFull(texture, kTexDim3D, data, dataSize, 0, width, height, depth, format, mipCount, 0);
}

// Replaces a rectangle of one level. No storage is allocated here, so the level must exist from an
// earlier upload. The data must hold the whole rectangle in the source format, or the call is
// refused.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x, int y,
                                           int width, int height, int format, int colorSpace)
{
    const TextureFormatServices* services = RequireServices();
    if (services == nullptr || data == nullptr || width <= 0 || height <= 0)
        return;
    if (services->calculateImageSize(width, height, format) > dataSize)
    {
        ErrorStringMsg("Texture upload: %d bytes of data for a %dx%d rectangle of format %d; the upload is skipped",
                       dataSize, width, height, format);
        return;
    }
    TextureGLES& record = GetOrCreateTexture(texture);
    if (record.name == 0)
        record.name = m_Api.GenTexture(kTexDim2D);
    BindTexture(record.name, kTexDim2D, 0, 4);
    const bool decompress = NeedsDecompressionGLES(format);
    const int uploadFormat = UploadFormatGLES(format);
    const GLenum internalFormat = InternalFormatGLES(uploadFormat, IsSRGB(colorSpace));
    if (decompress)
    {
        // Decoded pixels take four bytes each, so an 8x4 rectangle needs 128 bytes.
        std::vector<uint8_t> decoded(size_t(width) * size_t(height) * 4);
        if (!DecompressSlice(*services, width, height, format, data, dataSize, decoded.data()))
            ErrorStringMsg("Texture upload: format %d cannot be decoded on the CPU; the rectangle is uploaded blank",
                           format);
        UploadSubLevel(m_Api, kTexDim2D, GL_TEXTURE_2D, internalFormat, mip, x, y, width, height, 1, decoded.data(), 0);
        return;
    }
    if (uploadFormat == format)
    {
        // Data already in the upload format goes to GL without a copy; a byte count is worked out
        // just for compressed formats, which need it.
        UploadSubLevel(m_Api, kTexDim2D, GL_TEXTURE_2D, internalFormat, mip, x, y, width, height, 1, data,
                       IsCompressedFormatGLES(internalFormat) ? services->calculateImageSize(width, height, format) : 0);
        return;
    }
    std::vector<uint8_t> converted(size_t(services->calculateImageSize(width, height, uploadFormat)));
    services->convertImage(width, height, format, data, uploadFormat, converted.data());
    UploadSubLevel(m_Api, kTexDim2D, GL_TEXTURE_2D, internalFormat, mip, x, y, width, height, 1, converted.data(), 0);
}

// Removes the GL texture, its record and the traces of both. An unknown ID is ignored.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr)
        return;
    const int units = std::min<int>(GetGraphicsCaps().maxTextureImageUnits, ApiGLES::kTextureUnitCount);
    for (int unit = 0; unit < units; ++unit)
    {
        // GL may hand the deleted name out again. A unit still recording it would make BindTexture
        // skip the bind for the new texture.
        if (m_TextureUnits[unit].texture == record->name)
            m_TextureUnits[unit] = TextureUnitGLES();
    }
    // The map entry has to go before the record is freed, or a lookup would return a dangling
    // pointer.
    GetTextureIdMap()->Remove(texture);
    m_Api.DeleteTexture(record->name);
    m_TextureRecords.erase(record);
    ZOLVA_DELETE(record, kMemGfxDevice);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (const TextureGLES* record = FindTexture(texture); record != nullptr && IsValidNameGLES(record->name))
        m_Api.ObjectLabel(kObjectLabelTexture, record->name, name);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    // The pointer's value is itself the GL name and is not dereferenced. The record is created if
    // the ID is new.
    GetOrCreateTexture(texture).name = GLuint(reinterpret_cast<uintptr_t>(nativeTexture));
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr)
        return;
    // The GL texture belongs to whoever registered it.
    GetTextureIdMap()->Remove(texture);
    // Ownership is dropped before the delete, so ReleaseTextureRecords cannot free the record a
    // second time.
    m_TextureRecords.erase(record);
    ZOLVA_DELETE(record, kMemGfxDevice);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureGLES* record = FindTexture(texture);
    // An unknown ID yields a null pointer, which GetNativeTextureID turns into the name 0.
    return reinterpret_cast<void*>(uintptr_t(record != nullptr ? record->name : 0));
}

uint32_t GfxDeviceGLES::GetNativeTextureID(TextureID texture)
{
    return uint32_t(reinterpret_cast<uintptr_t>(GetNativeTexturePointer(texture)));
}

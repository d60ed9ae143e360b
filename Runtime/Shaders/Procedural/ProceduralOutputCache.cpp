/*
 * Stores a material's generated texture outputs as files in the download cache and reads them
 * back. A load finds the material's entry folder, checks each texture's file against its header,
 * and hands the pixels over in the outputs map. A save takes that map with the set of UIDs that
 * were loaded and writes only the rest. On both paths a file that fails is deleted and dropped
 * from the folder's list, and a folder whose list ends up empty is deleted. Loaded pixels come
 * from the kit's allocator, so the holder of the map has to release them with
 * FreeForProceduralKit.
 */
#include "Runtime/Shaders/Procedural/ProceduralOutputCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// 16 bytes of output record plus the 4-byte pixel size. ReadCachedOutput relies on it for the
// exact file length.
const uint64_t kHeaderSize = 20;
// The kit renders at most 2^12 pixels a side.
const int kLargestSide = 4096;

// Gates both directions: a material flagged as changed neither loads old outputs nor stores its
// new ones under the same hash.
bool UsesCache(const ProceduralMaterial& material)
{
    const int behavior = material.GetLoadingBehavior();
    return (behavior == 4 || behavior == 5) && (material.GetFlags() & ProceduralMaterial::kFlagChangedSinceCached) == 0;
}

uint32_t PackageUID(const ProceduralTexture& texture)
{
    // The upper half of the 64-bit UID: 0x0000000700000003 gives 7. The lower half is the one
    // compared with the kit's own output UIDs in ProceduralSystem.
    return uint32_t(texture.GetSubstanceTextureUID() >> 32);
}

std::string CachedOutputPath(const std::string& folder, const ProceduralTexture& texture)
{
    // Needs at most 17 bytes: ten digits, ".cache" and the terminator.
    char name[32];
    snprintf(name, sizeof(name), "%u.cache", PackageUID(texture));
    return folder + "/" + name;
}

bool IsPowerOfTwoSide(int side)
{
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 384 & 383 is
    // 256. Zero would pass that test, hence the check for a positive side.
    return side > 0 && side <= kLargestSide && (side & (side - 1)) == 0;
}

int MipCountOf(const ProceduralOutputRecord& record)
{
    // A stored count of 0 stands for the full mip chain of that size.
    return record.mipCount != 0 ? record.mipCount : CalculateMipMapCount3D(record.width, record.height, 1);
}

// The pixel bytes an output record describes in the texture's format; 0 when it describes no
// output the kit can make.
uint64_t ExpectedPixelSize(const ProceduralOutputRecord& record, const ProceduralTexture& texture)
{
    if (!IsPowerOfTwoSide(record.width) || !IsPowerOfTwoSide(record.height) ||
        MipCountOf(record) > CalculateMipMapCount3D(record.width, record.height, 1))
        return 0;
    // A negative size becomes 0 before the cast, which would otherwise turn it into a huge number.
    // Both callers treat 0 as a failure.
    return uint64_t(std::max(0, CalculateImageMipMapSize(record.width, record.height, texture.GetTextureFormat(), MipCountOf(record))));
}

// The cached output of the texture, when the file holds exactly what its header and the texture
// say; nothing is allocated for a file that does not.
bool ReadCachedOutput(const std::string& path, const ProceduralTexture& texture, ProceduralOutputRecord& record)
{
    File file;
    if (!OpenCacheFile(file, path, kFilePermissionRead))
        return false;
    uint32_t size = 0;
    ProceduralOutputRecord header{};
    bool ok = file.Read(&header, sizeof(header)) == sizeof(header) && file.Read(&size, 4) == 4;
    const uint64_t expected = ok ? ExpectedPixelSize(header, texture) : 0;
    // The size read from the file is used only after it matches the size computed from the header.
    // With 65536 expected bytes the file must be exactly 65556 long, so truncated and overlong
    // files both fail.
    ok = ok && expected != 0 && size == expected && GetFileLength(path.c_str()) == kHeaderSize + size;
    uint8_t* pixels = ok ? static_cast<uint8_t*>(AllocateForProceduralKit(size, 16)) : nullptr;
    ok = pixels != nullptr && file.Read(pixels, size) == size;
    file.Close();
    if (!ok)
    {
        // Reached with pixels when the allocation worked but the read fell short.
        if (pixels != nullptr)
            FreeForProceduralKit(pixels);
        return false;
    }
    // The caller's record changes only on success. The pointer field that came from the file is
    // replaced at once by the new allocation, which the caller now owns.
    record = header;
    record.pixels = pixels;
    return true;
}

bool WriteCachedOutput(const std::string& path, const ProceduralTexture& texture, const ProceduralOutputRecord& record)
{
    const int state = texture.GetUploadState();
    // For these two upload states an existing file is kept as it is and counts as written; in
    // other states it is written again.
    if (IsFileCreated(path.c_str()) && (state == ProceduralTexture::kUploadStateBaked || state == ProceduralTexture::kUploadStateGenerated))
        return true;
    const uint64_t size = ExpectedPixelSize(record, texture);
    DownloadCache* cache = GetDownloadCacheManager()->GetCurrentCache();
    // Space is requested for header and pixels together, before the file is opened.
    if (size == 0 || record.pixels == nullptr || cache == nullptr || !cache->RequestSpace(size + kHeaderSize))
        return false;
    File file;
    if (!OpenCacheFile(file, path, kFilePermissionWrite))
        return false;
    // The record is written as raw bytes, so the pointer is cleared in a copy to keep a memory
    // address out of the file.
    ProceduralOutputRecord header = record;
    header.pixels = nullptr;
    const uint32_t length = uint32_t(size);
    // A failed write can leave a partial file behind; SaveOutputsToCache then removes it through
    // Forget.
    const bool ok = file.Write(&header, sizeof(header)) && file.Write(&length, 4) && file.Write(record.pixels, size);
    file.Close();
    SetNoBackupFlag(path.c_str(), true);
    return ok;
}

std::string EntryFolder(const ProceduralMaterial& material, bool create)
{
    // Without a current cache the path is empty, which both callers take as nothing to do.
    DownloadCache* cache = GetDownloadCacheManager()->GetCurrentCache();
    return cache != nullptr ? cache->GetEntryPath(GetProceduralCacheKey(material.GetHash()), create) : std::string();
}

void Forget(std::vector<std::string>& files, const std::string& path)
{
    DeleteFileOrDirectory(path.c_str());
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}
} // namespace

std::string GetProceduralCacheKey(const Hash128& hash)
{
    std::string key;
    // Bytes 0, 10 and 255 add "010255"; there is no padding or separator.
    for (uint8_t byte : hash.bytes)
        key += std::to_string(unsigned(byte));
    return key;
}

bool LoadOutputsFromCache(ProceduralMaterial& material, std::set<uint32_t>& loaded, ProceduralOutputs& outputs)
{
    if (!UsesCache(material))
        return false;
    const std::string folder = EntryFolder(material, false);
    std::vector<std::string> files;
    if (folder.empty() || !ReadCacheFolderInfo(folder, nullptr, &files) || files.empty())
        return false;
    bool complete = true;
    for (ProceduralTexture* texture : material.GetTextures())
    {
        if (texture == nullptr)
            continue;
        const std::string path = CachedOutputPath(folder, *texture);
        ProceduralOutputRecord record{};
        if (ReadCachedOutput(path, *texture, record))
        {
            // emplace leaves an existing entry untouched, so its old pixels must be freed before
            // the new record overwrites the only pointer to them.
            auto [entry, inserted] = outputs.emplace(texture, record);
            if (!inserted)
            {
                FreeForProceduralKit(entry->second.pixels);
                entry->second = record;
            }
            loaded.insert(PackageUID(*texture));
        }
        else
        {
            // One miss makes the result false, but the outputs already read stay in outputs and
            // loaded, so only the others remain to be generated.
            Forget(files, path);
            complete = false;
        }
    }
    if (files.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return false;
    }
    const uint64_t now = GetCurrentTimeSeconds();
    WriteCacheFolderInfo(folder, files, now);
    // The cache pointer needs no check here, because EntryFolder returns a non-empty folder only
    // when there is a current cache.
    GetDownloadCacheManager()->GetCurrentCache()->TouchEntry(folder, now);
    return complete;
}

void SaveOutputsToCache(ProceduralMaterial& material, const ProceduralOutputs& outputs, const std::set<uint32_t>& loaded)
{
    if (!UsesCache(material) || (material.GetFlags() & ProceduralMaterial::kFlagOutputsCached) != 0)
        return;
    const std::string folder = EntryFolder(material, true);
    if (folder.empty())
        return;
    std::vector<std::string> files;
    // Starts from the files already listed, so those of loaded outputs, which the loop skips,
    // remain in the list.
    ReadCacheFolderInfo(folder, nullptr, &files);
    for (const auto& [texture, record] : outputs)
    {
        if (loaded.count(PackageUID(*texture)) != 0)
            continue;
        const std::string path = CachedOutputPath(folder, *texture);
        if (!WriteCachedOutput(path, *texture, record))
            Forget(files, path);
        else if (std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    if (files.empty())
    {
        // The outputs-cached flag stays clear on this path, so a later call tries again.
        DeleteFileOrDirectory(folder.c_str());
        return;
    }
    WriteCacheFolderInfo(folder, files, GetCurrentTimeSeconds());
    material.SetFlags(material.GetFlags() | ProceduralMaterial::kFlagOutputsCached);
}

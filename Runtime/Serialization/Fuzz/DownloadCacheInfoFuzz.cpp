// Feeds arbitrary bytes to the download cache's readers of what it finds on disk: the cache
// folder's "__info" and the entry folders' "__info" files, read alone and by the index the cache
// builds at start-up, whose scan also deletes the entries it finds expired; then the index serves
// a space request.
//
// Input: the cache folder's "__info", then the "__info" of up to three entry folders, separated by
// zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Fuzz/FuzzFiles.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzRuntimeOnce();
    const std::filesystem::path root = FuzzScratchFolder() / "cache";
    std::error_code error;
    std::filesystem::remove_all(root, error);

    std::vector<std::string> folders;
    size_t begin = 0;
    for (int part = 0; part < 4 && begin <= size; ++part)
    {
        size_t end = begin;
        while (end < size && data[end] != 0)
            ++end;
        // Entry folders carry a version after "@", as the cache names them.
        const std::filesystem::path folder = part == 0 ? root : root / ("entry" + std::to_string(part) + "@" + std::to_string(part));
        WriteFuzzFile(folder / "__info", data + begin, end - begin);
        if (part > 0)
            folders.push_back(folder.string());
        begin = end + 1;
    }

    uint64_t expiry = 0, oldest = 0, time = 0;
    ReadCacheRootInfo(root.string(), &expiry, &oldest);
    std::vector<std::string> names;
    for (const std::string& folder : folders)
        ReadCacheFolderInfo(folder, &time, &names);

    DownloadCache cache;
    cache.SetMaximumBytes(1);
    cache.ReadIndex(root.string(), true);
    while (!cache.IsIndexComplete())
        std::this_thread::yield();
    cache.GetEntries();
    cache.GetExpiryTime();
    cache.RequestSpace(1);
    return 0;
}

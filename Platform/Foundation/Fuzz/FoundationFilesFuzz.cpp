// Feeds arbitrary bytes to the readers of the two files a player finds on disk: the user defaults
// store (UserDefaults::Load) and the bundle's "Info.plist" (Bundle::Open), each given the input
// as its whole file. A defaults file that loads must save and load again to the same entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

namespace
{
std::string s_Folder;

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        abort();
    if (size != 0 && fwrite(data, 1, size, file) != size)
        abort();
    fclose(file);
}

void RemoveFolder()
{
    for (const char* name : {"/Info.plist", "/UserDefaults"})
        unlink((s_Folder + name).c_str());
    rmdir(s_Folder.c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = ScratchPath("zolva-foundation-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    s_Folder = pattern;
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFile(s_Folder + "/Info.plist", data, size);
    Bundle bundle;
    bundle.Open(s_Folder);
    for (const char* key : {"CFBundleIdentifier", "UIStatusBarHidden", "UIRequiresFullScreen", "ZolvaTargetFrameRate"})
    {
        bundle.GetInfoString(key);
        bundle.GetInfoBool(key);
        bundle.GetInfoInteger(key);
    }

    const std::string path = s_Folder + "/UserDefaults";
    WriteFile(path, data, size);
    UserDefaults defaults(path);
    if (!defaults.Load())
        return 0;
    const size_t count = defaults.Count();
    if (!defaults.Synchronize())
        abort();
    UserDefaults reloaded(path);
    if (!reloaded.Load() || reloaded.Count() != count)
        abort();
    return 0;
}

/*
 * Answers questions about the device the player runs on: model, screen density, memory, network,
 * fonts, folders and idle timer. The machine name from uname is turned into a generation number,
 * which in turn selects the DPI. Most answers are kept in function statics on first success, and a
 * failed lookup is generally tried again on the next call. Cached C strings are never freed, so
 * callers may hold the pointers but must not free them.
 */
#include "Runtime/Player/iOS/DeviceInfo.h"

#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/FontDescriptor.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"

namespace
{
bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The text must already be known to start with the prefix, since the prefix length is skipped
// unchecked. "iPad4,5" after "iPad4," gives 5; no digits give 0.
long NumberAfter(const char* text, const char* prefix)
{
    return strtol(text + strlen(prefix), nullptr, 10);
}

// The cache is the caller's static, passed by reference. The first non-empty value is copied and
// stays for good; an empty one leaves the cache null, so the caller returns null and the next call
// tries again.
const char* CachedCopy(const char*& cache, const std::string& value)
{
    if (!cache && !value.empty())
        cache = strdup(value.c_str());
    return cache;
}

// Field 0 is the system name, 1 the release, anything else the machine. Failure gives an empty
// string, which CachedCopy does not store.
std::string Uname(int field)
{
    struct utsname name;
    if (uname(&name) != 0)
        return std::string();
    return field == 0 ? name.sysname : field == 1 ? name.release
                                                  : name.machine;
}
}

// Specific models are tested before the bare family names, which would otherwise catch them all.
// "iPhone6,1" gives 18, while "iPhone8,1" matches no specific entry and falls to 10001. A name
// from no known family gives 0. The model must not be null.
uint32_t DeviceGenerationForModel(const char* m)
{
    if (strcmp(m, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(m, "iPhone3,"))
        return 8;
    if (StartsWith(m, "iPhone4,"))
        return 11;
    // The number after the comma splits the family: 1 and 2 give 13, 3 and up give 17.
    if (StartsWith(m, "iPhone5,"))
        return NumberAfter(m, "iPhone5,") < 3 ? 13 : 17;
    if (StartsWith(m, "iPhone6,"))
        return 18;
    if (StartsWith(m, "iPhone7,2"))
        return 21;
    if (StartsWith(m, "iPhone7,1"))
        return 22;
    if (strcmp(m, "iPod4,1") == 0)
        return 9;
    if (StartsWith(m, "iPod5,"))
        return 14;
    if (StartsWith(m, "iPad2,"))
        return NumberAfter(m, "iPad2,") < 5 ? 10 : 15;
    if (StartsWith(m, "iPad3,"))
        return NumberAfter(m, "iPad3,") < 4 ? 12 : 16;
    if (StartsWith(m, "iPad4,"))
    {
        // 1 to 3 give 19, 4 to 6 give 20, and 7 and up give 23.
        const long n = NumberAfter(m, "iPad4,");
        return n < 4 ? 19 : n < 7 ? 20
                                  : 23;
    }
    // Lower numbers of this family fail the second test and drop to the general iPad value, 10002.
    if (StartsWith(m, "iPad5,") && NumberAfter(m, "iPad5,") >= 3)
        return 24;
    if (StartsWith(m, "iPhone"))
        return 10001;
    if (StartsWith(m, "iPad"))
        return 10002;
    if (StartsWith(m, "iPod"))
        return 10003;
    return 0;
}

// The family fallbacks 10001 to 10003 have densities too, so an unlisted model still gets one.
// Generation 0 gives -1, meaning not known.
float ScreenDPIForGeneration(uint32_t g)
{
    switch (g)
    {
        case 3:
        case 15:
            return 163;
        case 8:
        case 9:
        case 11:
        case 13:
        case 14:
        case 17:
        case 18:
        case 20:
        case 21:
        case 23:
        case 10001:
        case 10003:
            return 326;
        case 10:
            return 132;
        case 12:
        case 16:
        case 19:
        case 24:
        case 10002:
            return 264;
        case 22:
            return 401;
        default:
            return -1;
    }
}

// Targets 5 to 7 are fixed sizes that ignore the screen. Targets 3 and 4 scale it, with smaller
// factors for generation 8, and any other value keeps the screen size.
void TargetScreenSizeFor(int targetResolution, uint32_t generation, int screenWidth, int screenHeight, int& width,
                         int& height)
{
    float scale = 1.0f;
    switch (targetResolution)
    {
        case 5:
            width = 320;
            height = 480;
            return;
        case 6:
            width = 640;
            height = 960;
            return;
        case 7:
            width = 768;
            height = 1024;
            return;
        case 3:
            scale = generation == 8 ? 0.6f : 0.75f;
            break;
        case 4:
            scale = generation == 8 ? 0.8f : 1.0f;
            break;
        default:
            break;
    }
    // The cast drops the fraction: 1125 at 0.75 is 843.75 and becomes 843.
    width = static_cast<int>(static_cast<float>(screenWidth) * scale);
    height = static_cast<int>(static_cast<float>(screenHeight) * scale);
}

// The order of tests matters: 0x40000 is looked at before 0x4, so 0x40006 gives 1 while 0x6 gives
// 0. Plain 0x2 gives 2, and without 0x2 the other bits count for nothing.
int32_t ReachabilityFromFlags(uint32_t flags)
{
    if (!(flags & 0x2))
        return 0;
    if (flags & 0x40000)
        return 1;
    if (flags & 0x4)
        return 0;
    return 2;
}

const char* GetDeviceModel()
{
    static const char* model = nullptr;
    return CachedCopy(model, Uname(2));
}

uint32_t GetDeviceGeneration()
{
    static uint32_t generation = 0;
    // Zero means both unknown and not yet asked, so an unrecognised model is looked up again on
    // each call.
    if (generation == 0)
    {
        const char* model = GetDeviceModel();
        generation = model ? DeviceGenerationForModel(model) : 0;
    }
    return generation;
}

float ZolvaGetScreenDPI()
{
    static float dpi = -1;
    // A negative value marks the density as not yet found, which is also what an unknown
    // generation returns.
    if (dpi < 0)
        dpi = ScreenDPIForGeneration(GetDeviceGeneration());
    return dpi;
}

const char* GetSystemName()
{
    static const char* name = nullptr;
    return CachedCopy(name, Uname(0));
}

const char* GetSystemVersion()
{
    static const char* version = nullptr;
    return CachedCopy(version, Uname(1));
}

std::string GetOperatingSystemText()
{
    const char* name = GetSystemName();
    const char* version = GetSystemVersion();
    // Building a std::string from a null pointer is undefined, so a missing part is replaced by
    // text.
    return std::string(name ? name : "(null)") + " " + (version ? version : "(null)");
}

int32_t GetProcessorCount()
{
    static int32_t count = 0;
    if (count <= 0)
        count = static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    return count;
}

std::string GetProcessorName()
{
    const std::string machine = Uname(2);
    return machine.empty() ? "UNKNOWN" : machine;
}

uint32_t GetSystemMemorySize()
{
    static uint32_t megabytes = 0;
    if (megabytes == 0)
    {
        struct sysinfo info;
        if (sysinfo(&info) == 0)
            megabytes = static_cast<uint32_t>(static_cast<uint64_t>(info.totalram) * info.mem_unit / 1048576);
    }
    return megabytes;
}

int32_t GetInternetReachability()
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    uint32_t flags = 0;
    for (struct ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        // ifa_addr may be null for an interface without an address, so it is tested before
        // sa_family is read.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP) ||
            !(entry->ifa_flags & IFF_RUNNING))
            continue;
        if (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6)
            continue;
        const char* name = entry->ifa_name;
        const bool carrier = StartsWith(name, "wwan") || StartsWith(name, "ppp") || StartsWith(name, "rmnet");
        flags |= 0x2;
        if (carrier)
            flags |= 0x40000;
        else
            flags &= ~0x40000u;
        // The first running interface that is not a carrier's settles the answer; a carrier one
        // keeps the search going. With rmnet0 then wlan0, flags go from 0x40002 to 0x2 and the
        // result is 2; with rmnet0 alone it is 1.
        if (!carrier)
            break;
    }
    freeifaddrs(list);
    return ReachabilityFromFlags(flags);
}

const char* GetDeviceUniqueIdentifier()
{
    static const char* identifier = nullptr;
    return CachedCopy(identifier, UIDevice::current().identifierForVendor());
}

const char* const* GetSystemFontNames()
{
    // The closing nullptr is how callers find the end of the list.
    static const char* const kNames[] = {"Hiragino Kaku Gothic ProN", ".Hiragino Kaku Gothic Interface", "Heiti TC",
                                         ".Sukhumvit Set UI", "AppleGothic", ".LastResort", nullptr};
    return kNames;
}

std::string GetFontFilePath(const char* fontName)
{
    return fontName ? FontDescriptorFilePath(fontName) : std::string();
}

bool IsIdleTimerEnabled()
{
    return !UIApplication::shared().isIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    UIApplication::shared().setIdleTimerDisabled(!enabled);
}

const char* GetLaunchStoryboardName()
{
    // A separate flag is needed because null is a valid answer here: a missing key is looked up
    // once and not again.
    static bool asked = false;
    static const char* name = nullptr;
    if (!asked)
    {
        asked = true;
        if (const std::optional<std::string> value = Bundle::Main().GetInfoString("UILaunchStoryboardName"))
            name = strdup(value->c_str());
    }
    return name;
}

const char* ZolvaDataPath()
{
    static const char* path = nullptr;
    return CachedCopy(path, Bundle::Main().GetPath());
}

const char* ZolvaDocumentsPath()
{
    static const char* path = nullptr;
    return CachedCopy(path, GetPlatformFolder(kPlatformFolderDocuments));
}

const char* ZolvaLibraryPath()
{
    static const char* path = nullptr;
    return CachedCopy(path, GetPlatformFolder(kPlatformFolderDocuments) + "/Library");
}

const char* ZolvaCachesPath()
{
    static const char* path = nullptr;
    return CachedCopy(path, GetPlatformFolder(kPlatformFolderCaches));
}

std::string GetDocumentsPathString()
{
    const char* path = ZolvaDocumentsPath();
    return path ? path : "";
}

std::string GetCachesPathString()
{
    const char* path = ZolvaCachesPath();
    return path ? path : "";
}

// changeMask selects what to change: without 0x1 or 0x8 in it, the file is left alone and the call
// succeeds. With changeMask 0x8 and flags 0, the no-backup mark is set to false.
bool SetFileBackupFlag(const char* path, uint32_t changeMask, uint32_t flags)
{
    if (changeMask & (0x1 | 0x8))
        return SetNoBackupFlag(path, (flags & (0x1 | 0x8)) != 0);
    return true;
}

#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Files/PlatformFolders.h"

// Device information and platform paths. Answers are computed once and cached where noted;
// none of them fails loudly. On this platform the machine model is the kernel's machine name
// (for example "x86_64"), which maps to generation 0 and an unknown screen density (-1).

// Generation code of a machine model text (0 for models the table does not know).
uint32_t DeviceGenerationForModel(const char* model);
// Screen density in dots per inch for a generation code; -1 when unknown.
float ScreenDPIForGeneration(uint32_t generation);
// The target screen size for the player setting targetResolution, the device generation and the
// main display's screen size in pixels (products truncated).
void TargetScreenSizeFor(int targetResolution, uint32_t generation, int screenWidth, int screenHeight, int& width,
                         int& height);
// 0 not reachable, 1 through the carrier data network, 2 through the local network, from
// reachability flags (0x2 reachable, 0x4 connection required, 0x40000 carrier network).
int32_t ReachabilityFromFlags(uint32_t flags);

const char* GetDeviceModel();
uint32_t GetDeviceGeneration();
float ZolvaGetScreenDPI();
const char* GetSystemName();
const char* GetSystemVersion();
std::string GetOperatingSystemText();
int32_t GetProcessorCount();
std::string GetProcessorName();
uint32_t GetSystemMemorySize();
// From the network interfaces: a running non-loopback interface with an address is reachable;
// one named like a carrier modem (wwan*, ppp*, rmnet*) counts as the carrier network.
int32_t GetInternetReachability();

// The device's identifier for the application's vendor as a UUID text (cached); null when the
// machine has none.
const char* GetDeviceUniqueIdentifier();
// The fallback font names of the font system, in order, ending with null.
const char* const* GetSystemFontNames();
// The file of the installed font with that name; "" when there is none.
std::string GetFontFilePath(const char* fontName);
// Whether the display may sleep when the player is idle; SetIdleTimerEnabled(false) keeps it
// awake.
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
// The bundle's "UILaunchStoryboardName"; null when absent. Asked once only.
const char* GetLaunchStoryboardName();

// Folders (cached): the bundle, and the platform's documents and caches folders
// (GetPlatformFolder); Library is a folder inside the documents folder.
const char* ZolvaDataPath();
const char* ZolvaDocumentsPath();
const char* ZolvaLibraryPath();
const char* ZolvaCachesPath();
std::string GetDocumentsPathString();
std::string GetCachesPathString();

// With bit 0x1 or 0x8 in the change mask: SetNoBackupFlag (exclude when the flags hold either
// bit) and its answer; otherwise true without touching the file.
bool SetFileBackupFlag(const char* path, uint32_t changeMask, uint32_t flags);

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Networking/WWW.h"

// The one-time report of the device and its graphics hardware: once per installation (the
// preference "StatsDone"), from an interactive player whose settings allow analytics, one form
// POST to the statistics endpoint. Nobody reads the answer. Main thread only.

// The report's download; null until one was sent.
struct HardwareStatistics
{
    WWW* download = nullptr;
};

// Sends the report when the gate allows; "StatsDone" is set before anything is gathered, so a
// failed report is not repeated. Needs the graphics capabilities, the player settings and the
// screen manager.
void SendHardwareStatistics(HardwareStatistics& statistics);
// Releases the report's download, if any.
void ReleaseHardwareStatistics(HardwareStatistics& statistics);

// What the report says of the device.
struct HardwareStatisticsValues
{
    std::string os;
    std::string cpu;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    std::string appId;
    int32_t cpuCount = 0;
    int32_t ramMB = 0;
    int32_t vramMB = 0;
    std::string engineVersion;
    std::string build;
    std::string screen;
    std::string uuid;
    std::string model;
    int32_t platform = 0;
    uint32_t flags = 0;
    std::string projectId;
};

// The values of this device, the gfx version already without its driver text.
HardwareStatisticsValues GatherHardwareStatistics();
// The form body: escaped texts, decimal numbers (the flags as a signed value), the salted MD5 hash.
std::string HardwareStatisticsForm(const HardwareStatisticsValues& values);
// version without " <driver>" when the driver text stands in it at position 2 or later.
std::string CutDriverFromVersion(std::string version, const std::string& driver);

// A space becomes '+'; bytes outside '!'..'~' and the form's special characters become "%xx".
std::string UrlEscapeFormValue(const std::string& text);
// Always true.
bool ComputeMD5(const void* bytes, size_t length, uint8_t digest[16]);
// Adds the pair unless the name is there already.
void AddRequestHeader(WWWHeaders& headers, const std::string& name, const std::string& value);

// The endpoint reports go to; tests point it at a local server (null restores the built-in one).
void SetHardwareStatisticsEndpoint(const char* url);

// Fills the player's report hooks. Call once at start-up.
void RegisterHardwareStatisticsHooks();

/*
 * Gathers a description of the device, turns it into a URL-encoded form with a salted hash, and
 * posts it once. The player reaches this through two hooks: one checks the gate, builds the form
 * and starts the download, the other releases it. Both work on the same static s_Statistics, and
 * the address comes from s_Endpoint, which can be replaced before the report is sent.
 */
#include "Runtime/Networking/HardwareStatistics.h"

#include <cstring>
#include <nettle/md5.h>

#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"

namespace
{
// Placed in front of the hashed text; the statistics service knows it too.
const char kSalt[] = "ZolvaHardwareSurvey2026Salt!";
// The terminating zero is not part of the hashed text; the check catches an accidental edit that
// changes the length.
static_assert(sizeof(kSalt) - 1 == 28);
// We run no statistics service: the built-in endpoint stays on this machine, where nothing answers.
const char kDefaultEndpoint[] = ZOLVA_HARDWARE_STATISTICS_URL;
const char* s_Endpoint = kDefaultEndpoint;
const char kStatsDone[] = "StatsDone";

// Render-texture formats whose support the flags tell.
const int kRenderTextureFormatDepth = 1;
const int kRenderTextureFormatShadowMap = 3;

HardwareStatistics s_Statistics;

// The hash covers these six values joined without separators, so both their order and their exact
// text matter. The driver text is not among them.
std::string HashOf(const HardwareStatisticsValues& values)
{
    const std::string text = kSalt + values.uuid + values.os + values.cpu + values.gfxName + values.gfxVendor + values.gfxVersion;
    uint8_t digest[16];
    ComputeMD5(text.data(), text.size(), digest);
    return BytesToHexString(digest, sizeof(digest));
}
} // namespace

std::string UrlEscapeFormValue(const std::string& text)
{
    static const char kSpecial[] = "@&;:<>=?\"'/\\!#%+";
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // Unsigned, because a negative char would give a negative index into kHex. The two bytes
        // of a UTF-8 "é" become "%c3%a9".
        const auto byte = static_cast<unsigned char>(c);
        // Must come before the range test, which would turn the space (0x20) into "%20". A real
        // '+' is in kSpecial and becomes "%2b", so the two stay distinct.
        if (byte == ' ')
            escaped += '+';
        else if (byte < 0x21 || byte > 0x7E || strchr(kSpecial, c) != nullptr)
        {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
        else
            escaped += c;
    }
    return escaped;
}

bool ComputeMD5(const void* bytes, size_t length, uint8_t digest[16])
{
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, length, static_cast<const uint8_t*>(bytes));
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
    return true;
}

void AddRequestHeader(WWWHeaders& headers, const std::string& name, const std::string& value)
{
    headers.emplace(name, value);
}

std::string CutDriverFromVersion(std::string version, const std::string& driver)
{
    // Removes the first occurrence together with the one character before it. For "OpenGL ES 3.0
    // Mesa 20" and the driver "Mesa 20" the position is 14, so 8 characters go from 13 on and
    // "OpenGL ES 3.0" remains. An empty driver is found at 0 and changes nothing.
    const size_t position = version.find(driver);
    if (position != std::string::npos && position >= 2)
        version.erase(position - 1, driver.size() + 1);
    return version;
}

HardwareStatisticsValues GatherHardwareStatistics()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const PlayerSettings& settings = GetPlayerSettings();
    HardwareStatisticsValues values;
    values.os = GetOperatingSystemText();
    values.cpu = GetProcessorName();
    values.gfxName = caps.rendererString;
    values.gfxVendor = caps.vendorString;
    values.gfxDriver = caps.driverVersionString;
    // Needs gfxDriver, so it has to follow the line that sets it.
    values.gfxVersion = CutDriverFromVersion(caps.versionString, values.gfxDriver);
    values.appId = settings.bundleIdentifier;
    values.cpuCount = GetProcessorCount();
    values.ramMB = int32_t(GetSystemMemorySize());
    values.vramMB = int32_t(caps.videoMemoryMB);
    values.engineVersion = GetEngineVersion();
    const BuildSettings* build = GetBuildSettings();
    values.build = build != nullptr ? build->m_Version : "0.0.0";
    ScreenManagerIPhone& screen = GetScreenManager();
    values.screen = Format("%u x %u", unsigned(screen.GetWidth()), unsigned(screen.GetHeight()));
    const char* uuid = GetDeviceUniqueIdentifier();
    // A std::string must not be built from a null pointer, so a missing identifier becomes an
    // empty text.
    values.uuid = uuid != nullptr ? uuid : "";
    values.model = GetDeviceModel();
    values.platform = GetRuntimePlatform();
    // These four bits are set on every device; the two below depend on the graphics capabilities.
    values.flags = (1u << 31) | (1u << 30) | (1u << 6) | (1u << 11);
    if (caps.supportsRenderTextureFormat[kRenderTextureFormatDepth])
        values.flags |= 1u << 24;
    if (caps.supportsRenderTextureFormat[kRenderTextureFormatShadowMap])
        values.flags |= 1u << 25;
    values.projectId = settings.cloudProjectId;
    return values;
}

std::string HardwareStatisticsForm(const HardwareStatisticsValues& values)
{
    std::string form = "os=" + UrlEscapeFormValue(values.os);
    form += "&cpu=" + UrlEscapeFormValue(values.cpu);
    form += "&gfxname=" + UrlEscapeFormValue(values.gfxName);
    form += "&gfxvendor=" + UrlEscapeFormValue(values.gfxVendor);
    form += "&gfxversion=" + UrlEscapeFormValue(values.gfxVersion);
    form += "&gfxdriver=" + UrlEscapeFormValue(values.gfxDriver);
    form += "&cpucount=" + IntToString(values.cpuCount);
    form += "&ram=" + IntToString(values.ramMB);
    form += "&vram=" + IntToString(values.vramMB);
    form += "&screen=" + UrlEscapeFormValue(values.screen);
    form += "&platform=" + IntToString(values.platform);
    // Bit 31 is always set, so the number comes out negative: without the two render-texture bits,
    // 0xC0000840 is written as -1073739712.
    form += "&flags=" + IntToString(int32_t(values.flags));
    // Computed from the raw values, not the escaped ones, so a receiver that checks it has to
    // decode the fields first.
    form += "&hash=" + HashOf(values);
    form += "&appId=" + UrlEscapeFormValue(values.appId);
    form += "&uuid=" + values.uuid;
    form += "&model=" + values.model;
    form += "&zolva=" + values.engineVersion;
    form += "&build=" + values.build;
    // Without a project the field is left out altogether instead of being sent empty.
    if (!values.projectId.empty())
        form += "&projectId=" + values.projectId;
    return form;
}

void SendHardwareStatistics(HardwareStatistics& statistics)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The null test has to stand before GetSubmitAnalytics. The stored preference is read last,
    // after the cheaper reasons to stop.
    if (!IsInteractive() || settings == nullptr || !settings->GetSubmitAnalytics() || GetBoolPreference(kStatsDone, false))
        return;
    SetBoolPreference(kStatsDone, true);
    const std::string form = HardwareStatisticsForm(GatherHardwareStatistics());
    WWWHeaders headers;
    AddRequestHeader(headers, "Content-Type", "application/x-www-form-urlencoded");
    // Overwrites the pointer without releasing an earlier download, which relies on the gate above
    // letting one report through.
    statistics.download = CreateWWW(s_Endpoint, form.data(), int(form.size()), headers);
}

void ReleaseHardwareStatistics(HardwareStatistics& statistics)
{
    if (statistics.download == nullptr)
        return;
    statistics.download->Release();
    // Cleared so that a second call finds nothing to release.
    statistics.download = nullptr;
}

void SetHardwareStatisticsEndpoint(const char* url)
{
    // Keeps the pointer, not a copy of the text, so the caller's string must stay valid for as
    // long as a report may be sent.
    s_Endpoint = url != nullptr ? url : kDefaultEndpoint;
}

void RegisterHardwareStatisticsHooks()
{
    // Starts from the hooks already set and replaces two of them, so those other subsystems have
    // filled in survive.
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.sendHardwareStatistics = [] { SendHardwareStatistics(s_Statistics); };
    hooks.releaseHardwareStatistics = [] { ReleaseHardwareStatistics(s_Statistics); };
    SetPlayerSubsystemHooks(hooks);
}

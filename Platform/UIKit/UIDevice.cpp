/*
 * Derives a vendor identifier from the machine's id and passes on orientation changes. The
 * identifier is computed afresh on each call and stored nowhere, so it stays the same as long as
 * the machine id and the vendor part do. An orientation change is stored first, then posted, then
 * offered to the key window.
 */
#include "Platform/UIKit/UIDevice.h"

#include <cstdio>
#include <fstream>
#include <nettle/sha2.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"

UIDevice& UIDevice::current()
{
    static UIDevice device;
    return device;
}

namespace
{
std::string ReadMachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        std::ifstream file(path);
        std::string id;
        if (file && std::getline(file, id) && !id.empty())
            return id;
    }
    return std::string();
}
}

std::string UIDevice::IdentifierForVendor(const std::string& machineId, const std::string& vendor)
{
    if (machineId.empty())
        return std::string();
    const std::string input = machineId + "\n" + vendor;
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, input.size(), reinterpret_cast<const uint8_t*>(input.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof(digest), digest);
    // A name-based UUID: version 8 (hash of our own choosing), RFC variant.
    digest[6] = uint8_t((digest[6] & 0x0F) | 0x80);
    // Byte 8 keeps its low six bits under the top bits 10, so 0xFF becomes 0xBF and the fourth
    // group starts with 8, 9, A or B.
    digest[8] = uint8_t((digest[8] & 0x3F) | 0x80);
    char text[37];
    char* out = text;
    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        out += snprintf(out, 3, "%02X", digest[i]);
    }
    return std::string(text, 36);
}

std::string UIDevice::identifierForVendor() const
{
    const std::string bundleId = Bundle::Main().GetInfoString("CFBundleIdentifier").value_or("");
    // "com.example.game" gives the vendor "com.example"; an identifier without a dot is used
    // whole.
    const size_t dot = bundleId.find_last_of('.');
    return IdentifierForVendor(ReadMachineId(), dot == std::string::npos ? bundleId : bundleId.substr(0, dot));
}

void UIDevice::setOrientation(int64_t orientation)
{
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    // The value is already stored here, so repeating it after generation begins posts nothing.
    if (!isGeneratingDeviceOrientationNotifications())
        return;
    NotificationCenter::Default().Post("UIDeviceOrientationDidChangeNotification", this);
    if (UIWindow* window = UIApplication::shared().keyWindow())
        window->attemptRotation(orientation);
}

#pragma once

#include <cstdint>
#include <string>

enum : int64_t
{
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

// The device: its system version, kind (phone unless set) and physical orientation. This platform reports version
// "12.0" unless a back end or a test sets another, so code gated on newer systems takes its
// newer paths. Orientation changes are posted as "UIDeviceOrientationDidChangeNotification"
// while notifications are being generated, and the key window then tries to follow them.
class UIDevice
{
public:
    static UIDevice& current();

    const std::string& systemVersion() const { return m_SystemVersion; }
    void setSystemVersion(std::string version) { m_SystemVersion = std::move(version); }

    // The device's identifier for the application's vendor (the bundle identifier without its
    // last component) as an upper-case UUID text; empty when the machine has no identifier.
    // It is derived from the machine's identifier with a one-way hash, so vendors get different
    // identifiers and the machine's own never leaves this call.
    std::string identifierForVendor() const;
    // The derivation, for a machine identifier and a vendor.
    static std::string IdentifierForVendor(const std::string& machineId, const std::string& vendor);

    int64_t userInterfaceIdiom() const { return m_Idiom; }
    void setUserInterfaceIdiom(int64_t idiom) { m_Idiom = idiom; }

    int64_t orientation() const { return m_Orientation; }
    void setOrientation(int64_t orientation);

    bool isGeneratingDeviceOrientationNotifications() const { return m_Generating > 0; }
    void beginGeneratingDeviceOrientationNotifications() { ++m_Generating; }
    void endGeneratingDeviceOrientationNotifications()
    {
        if (m_Generating > 0)
            --m_Generating;
    }

private:
    std::string m_SystemVersion = "12.0";
    int64_t m_Idiom = UIUserInterfaceIdiomPhone;
    int64_t m_Orientation = 1;
    int m_Generating = 0;
};

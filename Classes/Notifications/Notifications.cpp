/*
 * Keeps one process-wide set of stores, which the free functions below fill, read and empty,
 * together with two lookup tables between calendar codes and identifiers. A remote payload is
 * parsed once, when it is added, so readers get finished fields. The calendar tables are built
 * during static initialisation and can be rebuilt for another system version.
 */
#include "Classes/Notifications/Notifications.h"

#include <iterator>
#include <map>

#include "Platform/Foundation/SystemLog.h"
#include "Platform/UIKit/UIDevice.h"

namespace
{
// The position in this array is the calendar code, so reordering or inserting an entry changes the
// codes callers see.
const char* const kCalendarIdentifiers[] = {"gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
                                            "japanese", "roc", "persian", "indian", "iso8601"};
// Codes from here on are known from system version 4.0 on.
const int kFirstLaterCalendar = 7;

struct Stores
{
    std::vector<UILocalNotification> local;
    std::vector<RemoteNotification> remote;
    FoundationValue::Data deviceToken;
    std::string error;
    std::map<int, const char*> identifierByCode;
    std::map<std::string, int> codeByIdentifier;
};

Stores& GetStores()
{
    // Created on first use, because the table build below already needs it during static
    // initialisation.
    static Stores stores;
    return stores;
}

const bool s_CalendarTablesBuilt = [] {
    BuildCalendarTables(UIDevice::current().systemVersion());
    return true;
}();
} // namespace

RemoteNotification::RemoteNotification(const FoundationValue::Dictionary& payload)
{
    for (const auto& [key, value] : payload)
    {
        if (key != "aps")
        {
            // Stays unset when "aps" is the sole key, so test it before reading.
            if (!userInfo)
                userInfo.emplace();
            userInfo->emplace_back(key, value);
            continue;
        }
        if (const FoundationValue* alert = value.objectForKey("alert"))
        {
            // An alert is either a dictionary with a body or a plain value whose description
            // becomes the text. Absent keys leave the member defaults.
            if (alert->dictionary() != nullptr)
            {
                if (const FoundationValue* body = alert->objectForKey("body"))
                    alertBody = body->description();
                if (const FoundationValue* show = alert->objectForKey("show-view"))
                    showView = show->boolValue();
            }
            else
                alertBody = alert->description();
        }
        if (const FoundationValue* badgeValue = value.objectForKey("badge"))
            badge = badgeValue->intValue();
        if (const FoundationValue* sound = value.objectForKey("sound"))
            soundName = sound->description();
    }
}

void AddLocalNotification(const UILocalNotification& notification)
{
    GetStores().local.push_back(notification);
}

void AddRemoteNotification(const FoundationValue::Dictionary& payload)
{
    GetStores().remote.emplace_back(payload);
}

void SetRemoteNotificationDeviceToken(const FoundationValue::Data& token)
{
    GetStores().deviceToken = token;
}

void SetRemoteNotificationError(const PlatformError& error)
{
    GetStores().error = error.localizedDescription.empty() ? "unknown error" : error.localizedDescription;
}

const std::vector<UILocalNotification>& GetLocalNotifications()
{
    // This is the live list: a later add may move its elements, and clearing empties it.
    return GetStores().local;
}

const std::vector<RemoteNotification>& GetRemoteNotifications()
{
    return GetStores().remote;
}

const FoundationValue::Data& GetRemoteNotificationDeviceToken()
{
    return GetStores().deviceToken;
}

const std::string& GetRemoteNotificationError()
{
    return GetStores().error;
}

void ClearNotifications()
{
    // The calendar tables stay, since they depend on the system version and not on what was
    // received.
    Stores& stores = GetStores();
    stores.local.clear();
    stores.remote.clear();
    stores.deviceToken.clear();
    stores.error.clear();
}

void BuildCalendarTables(const std::string& systemVersion)
{
    Stores& stores = GetStores();
    // Clearing first lets a rebuild for an older version drop the later codes.
    stores.identifierByCode.clear();
    stores.codeByIdentifier.clear();
    // "4.0" itself gives all 11 entries, codes 0 to 10; "3.2" stops at code 6, so "roc" then looks
    // up as -1.
    const int count = CompareVersionStrings(systemVersion.c_str(), "4.0") >= 0 ? int(std::size(kCalendarIdentifiers)) : kFirstLaterCalendar;
    for (int code = 0; code < count; ++code)
    {
        stores.identifierByCode[code] = kCalendarIdentifiers[code];
        stores.codeByIdentifier[kCalendarIdentifiers[code]] = code;
    }
}

const char* CalendarIdentifierByCode(int code)
{
    const auto found = GetStores().identifierByCode.find(code);
    // The pointer refers to a string literal, so it outlives a rebuild of the tables.
    return found != GetStores().identifierByCode.end() ? found->second : nullptr;
}

int CalendarCodeByIdentifier(const std::string& identifier)
{
    const auto found = GetStores().codeByIdentifier.find(identifier);
    return found != GetStores().codeByIdentifier.end() ? found->second : -1;
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/FoundationValue.h"
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/UILocalNotification.h"

// The notifications the application received, in arrival order, with the remote-notification
// device token and registration error; and the tables between calendar identifiers and codes.
// Process-wide stores, filled by the shell's application-delegate callbacks. Main thread only.

// A remote notification's payload: the "aps" entry's alert, badge and sound; every other
// top-level key in userInfo (made on the first such key).
class RemoteNotification
{
public:
    explicit RemoteNotification(const FoundationValue::Dictionary& payload);

    std::string alertBody;
    bool showView = true;
    int32_t badge = 0;
    std::string soundName;
    std::optional<FoundationValue::Dictionary> userInfo;
};

void AddLocalNotification(const UILocalNotification& notification);
void AddRemoteNotification(const FoundationValue::Dictionary& payload);
// Keeps a copy, replacing the previous token.
void SetRemoteNotificationDeviceToken(const FoundationValue::Data& token);
// Keeps the error's description, or "unknown error" when it has none.
void SetRemoteNotificationError(const PlatformError& error);

const std::vector<UILocalNotification>& GetLocalNotifications();
const std::vector<RemoteNotification>& GetRemoteNotifications();
const FoundationValue::Data& GetRemoteNotificationDeviceToken();
const std::string& GetRemoteNotificationError();
// Empties the stores (a new launch in the same process, as tests make).
void ClearNotifications();

// Calendar codes: 0 Gregorian, 1 Buddhist, 2 Chinese, 3 Hebrew, 4 Islamic, 5 Islamic civil,
// 6 Japanese, 7 Republic of China, 8 Persian, 9 Indian, 10 ISO 8601; codes 7 to 10 only on a
// system version of at least 4.0. Built at load for the device's version; rebuilt by this call.
void BuildCalendarTables(const std::string& systemVersion);
// Null for a code the tables lack.
const char* CalendarIdentifierByCode(int code);
// -1 for an identifier the tables lack.
int CalendarCodeByIdentifier(const std::string& identifier);

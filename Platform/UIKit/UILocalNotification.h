#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/FoundationValue.h"

// A notification the application scheduled for itself: when it fires (seconds since the epoch)
// and what it shows. A value type.
struct UILocalNotification
{
    double fireDate = 0;
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int64_t applicationIconBadgeNumber = 0;
    FoundationValue::Dictionary userInfo;
};

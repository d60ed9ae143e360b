/*
 * Checks the stores behind the notification functions and the calendar code tables. The payload
 * tests pass a dictionary through Receive and read the record it added; the others set an error, a
 * token or a local notification and read it back. This state belongs to the process rather than to
 * a test object, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "Classes/Notifications/Notifications.h"
#include "Platform/UIKit/UIDevice.h"

namespace
{
class NotificationStoresTest : public testing::Test
{
protected:
    void TearDown() override
    {
        ClearNotifications();
        // The calendar test leaves the tables built for its last row's version, so they are
        // rebuilt here for the current device.
        BuildCalendarTables(UIDevice::current().systemVersion());
    }

    // Relies on a new record going to the back of the store. Callers finish with one record before
    // receiving the next, so no reference is read after another addition.
    static const RemoteNotification& Receive(const FoundationValue::Dictionary& payload)
    {
        AddRemoteNotification(payload);
        return GetRemoteNotifications().back();
    }
};
} // namespace

// A plain-text alert is the body and leaves the view shown; a dictionary alert gives both.
TEST_F(NotificationStoresTest, AlertsBadgesAndSounds)
{
    const RemoteNotification& plain = Receive({{"aps", FoundationValue::Dictionary{{"alert", "Come back!"}, {"badge", 3}, {"sound", "ping.caf"}}}});
    EXPECT_EQ(plain.alertBody, "Come back!");
    EXPECT_TRUE(plain.showView);
    EXPECT_EQ(plain.badge, 3);
    EXPECT_EQ(plain.soundName, "ping.caf");
    // The payload held nothing but "aps", so userInfo stays unset rather than becoming an empty
    // dictionary.
    EXPECT_FALSE(plain.userInfo.has_value());

    const FoundationValue::Dictionary alert = {{"body", "New record"}, {"show-view", false}};
    const RemoteNotification& full = Receive({{"aps", FoundationValue::Dictionary{{"alert", alert}}}, {"level", 7}});
    EXPECT_EQ(full.alertBody, "New record");
    EXPECT_FALSE(full.showView);
    ASSERT_TRUE(full.userInfo.has_value());
    // Two keys came in and one is left: "aps" is not repeated in userInfo.
    ASSERT_EQ(full.userInfo->size(), 1u);
    EXPECT_EQ((*full.userInfo)[0].first, "level");
    EXPECT_EQ((*full.userInfo)[0].second.intValue(), 7);
    EXPECT_EQ(GetRemoteNotifications().size(), 2u);
}

// Without "aps" the record keeps its defaults and every key goes to userInfo.
TEST_F(NotificationStoresTest, APayloadWithoutAps)
{
    const RemoteNotification& record = Receive({{"from", "server"}, {"ids", FoundationValue::Array{1, 2}}});
    EXPECT_EQ(record.alertBody, "");
    EXPECT_EQ(record.soundName, "");
    EXPECT_EQ(record.badge, 0);
    EXPECT_TRUE(record.showView);
    ASSERT_TRUE(record.userInfo.has_value());
    ASSERT_EQ(record.userInfo->size(), 2u);
    EXPECT_EQ(*(*record.userInfo)[0].second.string(), "server");
    EXPECT_EQ((*record.userInfo)[1].second.array()->size(), 2u);
}

TEST_F(NotificationStoresTest, TokenErrorAndLocalNotifications)
{
    SetRemoteNotificationError(PlatformError{"APNs", 3010, ""});
    EXPECT_EQ(GetRemoteNotificationError(), "unknown error");
    SetRemoteNotificationError(PlatformError{"APNs", 3000, "no entitlement"});
    EXPECT_EQ(GetRemoteNotificationError(), "no entitlement");

    SetRemoteNotificationDeviceToken({1, 2, 3});
    // A later token replaces the earlier one whole; the three bytes do not stay in front of the 9.
    SetRemoteNotificationDeviceToken({9});
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), FoundationValue::Data{9});

    UILocalNotification reminder;
    reminder.alertBody = "Play again";
    AddLocalNotification(reminder);
    // Changing the local object after adding it shows whether the store kept its own copy.
    reminder.alertBody = "changed";
    ASSERT_EQ(GetLocalNotifications().size(), 1u);
    EXPECT_EQ(GetLocalNotifications()[0].alertBody, "Play again");
}

// Codes 7 to 10 exist only from system version 4.0 on (compared numerically).
TEST_F(NotificationStoresTest, CalendarTablesBySystemVersion)
{
    struct Row
    {
        const char* version;
        int codes;
    };
    // "10.3" sorts before "4.0" as text, so that row fails if versions are compared as strings.
    for (const Row& row : {Row{"3.2", 7}, Row{"4.0", 11}, Row{"10.3", 11}})
    {
        BuildCalendarTables(row.version);
        for (int code = 0; code <= 11; ++code)
        {
            const char* identifier = CalendarIdentifierByCode(code);
            EXPECT_EQ(identifier != nullptr, code < row.codes) << row.version << " code " << code;
            if (identifier != nullptr)
                EXPECT_EQ(CalendarCodeByIdentifier(identifier), code) << row.version;
        }
    }
    // The tables are still those of the last row, 10.3, so code 7 exists here.
    EXPECT_EQ(CalendarCodeByIdentifier("roc"), 7);
    EXPECT_EQ(CalendarCodeByIdentifier("martian"), -1);
}

/*
 * Checks that NoSessionBusLaunch puts a placeholder bus address into the environment when none is
 * set, removes it at the end of its scope, and leaves an existing address untouched. Each case
 * sets up its own starting value, and the fixture restores the process's value afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Platform/Foundation/SessionBus.h"

namespace
{
const char kBus[] = "DBUS_SESSION_BUS_ADDRESS";

// Returns a copy, which later setenv calls can't change, and keeps unset (nullopt) apart from
// empty.
std::optional<std::string> BusAddress()
{
    const char* value = getenv(kBus);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The test process's own address, put back whatever a case did.
class SessionBusTest : public testing::Test
{
protected:
    void SetUp() override { m_Saved = BusAddress(); }
    void TearDown() override { m_Saved ? setenv(kBus, m_Saved->c_str(), 1) : unsetenv(kBus); }

private:
    std::optional<std::string> m_Saved;
};
} // namespace

TEST_F(SessionBusTest, WithoutASessionTheAddressIsUnservedWhileAliveAndGoneAfter)
{
    unsetenv(kBus);
    {
        const NoSessionBusLaunch noBus;
        EXPECT_EQ(BusAddress(), std::optional<std::string>("disabled:"));
    }
    EXPECT_EQ(BusAddress(), std::nullopt);
}

TEST_F(SessionBusTest, ASessionsOwnAddressIsLeftAlone)
{
    setenv(kBus, "unix:path=/run/user/1000/bus", 1);
    {
        const NoSessionBusLaunch noBus;
        EXPECT_EQ(BusAddress(), std::optional<std::string>("unix:path=/run/user/1000/bus"));
    }
    EXPECT_EQ(BusAddress(), std::optional<std::string>("unix:path=/run/user/1000/bus"));
}

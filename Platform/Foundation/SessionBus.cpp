/*
 * Supplies a bus address when the variable is absent and, through m_Set, removes it again only if
 * it was set here.
 */
#include "Platform/Foundation/SessionBus.h"

#include <cstdlib>

namespace
{
const char kBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";
} // namespace

NoSessionBusLaunch::NoSessionBusLaunch()
{
    if (getenv(kBusVariable) == nullptr)
        m_Set = setenv(kBusVariable, "disabled:", 1) == 0;
}

NoSessionBusLaunch::~NoSessionBusLaunch()
{
    if (m_Set)
        unsetenv(kBusVariable);
}

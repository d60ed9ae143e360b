#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Shaders/FastPropertyName.h"

// Names requested by static objects of the test binary, and what they held just before
// and just after start-up (later tests restart the registry, which invalidates them).
extern FastPropertyName g_StaticFirstName;
extern FastPropertyName g_StaticSecondName;
extern int32_t g_StaticFirstBeforeStartup;
extern int32_t g_StaticSecondBeforeStartup;
extern int32_t g_StaticFirstAfterStartup;
extern int32_t g_StaticSecondAfterStartup;
extern std::string g_StaticFirstNameAfterStartup;

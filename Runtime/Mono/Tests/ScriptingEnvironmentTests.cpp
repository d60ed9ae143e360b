#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

#include "Runtime/Mono/ScriptBindings/ScriptingCulture.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The environment's array and every entry in it: what a thread reading the environment holds.
std::vector<const char*> EnvironmentEntries()
{
    std::vector<const char*> entries{reinterpret_cast<const char*>(environ)};
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.push_back(*entry);
    return entries;
}
} // namespace

// The player sets the runtime's environment before its driver's libraries load on another thread
// and read it; the settings made again by the runtime's start and the bindings' registration (the
// test process has run both) must leave it untouched.
TEST(ScriptingEnvironment, SettingItAgainLeavesTheEnvironmentAsItIs)
{
    const std::vector<const char*> settled = EnvironmentEntries();
    SetScriptingRuntimeEnvironment();
    UseInvariantCultureForScripts();
    EXPECT_EQ(EnvironmentEntries(), settled);
}

#pragma once

#include <cstdint>
#include <string>

class UserDefaults;

// Player preferences: small named values that outlive the process, kept in the user-defaults
// store (integers and strings; the engine keeps no copy). Keys are stored with every '@'
// replaced by '_'. Main thread only.
class PlayerPrefs
{
public:
    static bool SetInt(const std::string& key, int32_t value);
    static bool SetString(const std::string& key, const std::string& value);
    // The stored integer (truncated to 32 bits); the default for a missing, string or
    // floating-point entry.
    static int32_t GetInt(const std::string& key, int32_t defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    // Writes pending changes to disk; false when the store could not be written.
    static bool Sync();

    static std::string ConvertKey(const std::string& key);
    // The store used (not owned); null restores the process's standard store.
    static void SetStore(UserDefaults* store);
};

// A yes/no preference, stored as the string "yes" or "no"; any other stored value reads as "no",
// a missing one as the default.
bool GetBoolPreference(const std::string& key, bool defaultValue);
void SetBoolPreference(const std::string& key, bool value);

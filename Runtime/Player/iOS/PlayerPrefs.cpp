/*
 * Forwards named preferences to one UserDefaults store, either the one given to SetStore or the
 * standard one, looked up on each call. Every read and write passes its key through ConvertKey,
 * and booleans are built on the string functions.
 */
#include "Runtime/Player/iOS/PlayerPrefs.h"

#include <algorithm>

#include "Platform/Foundation/UserDefaults.h"

namespace
{
UserDefaults* s_Store = nullptr;

UserDefaults& Store()
{
    return s_Store ? *s_Store : UserDefaults::Standard();
}
}

void PlayerPrefs::SetStore(UserDefaults* store)
{
    s_Store = store;
}

std::string PlayerPrefs::ConvertKey(const std::string& key)
{
    std::string converted = key;
    // "a@b" and "a_b" therefore name the same entry.
    std::replace(converted.begin(), converted.end(), '@', '_');
    return converted;
}

bool PlayerPrefs::SetInt(const std::string& key, int32_t value)
{
    Store().SetInteger(ConvertKey(key), value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    Store().SetString(ConvertKey(key), value);
    return true;
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue)
{
    const UserDefaults::Value* value = Store().Find(ConvertKey(key));
    // Null for an entry of another type, so a string such as "5" is not converted but yields the
    // default.
    const int64_t* number = value ? std::get_if<int64_t>(value) : nullptr;
    // Keeps the low 32 bits: a stored 4294967297 reads as 1.
    return number ? static_cast<int32_t>(*number) : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    const UserDefaults::Value* value = Store().Find(ConvertKey(key));
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : defaultValue;
}

bool PlayerPrefs::Sync()
{
    return Store().Synchronize();
}

bool GetBoolPreference(const std::string& key, bool defaultValue)
{
    // The default goes in as text, so a missing entry takes the same comparison as a stored one.
    return PlayerPrefs::GetString(key, defaultValue ? "yes" : "no") == "yes";
}

void SetBoolPreference(const std::string& key, bool value)
{
    PlayerPrefs::SetString(key, value ? "yes" : "no");
}

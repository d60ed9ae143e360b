#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The application bundle: its folder and the key/value pairs of its "Info.plist".
// On this platform "Info.plist" is a text file of "Key = Value" lines; blank lines and lines
// starting with '#' are skipped, and surrounding blanks are trimmed. Values stay text; the typed
// readers convert them as the shell needs. A missing file is an empty dictionary.
class Bundle
{
public:
    static Bundle& Main();

    // Sets the bundle folder and (re)reads its "Info.plist". False, with an error logged, when the
    // file exists but cannot be read; the dictionary is then empty.
    bool Open(const std::string& path);
    const std::string& GetPath() const { return m_Path; }

    // The text for key in the strings table (empty: "Localizable") of the user's preferred
    // languages: "<language>.lproj/<table>.strings" in the bundle folder, "Key = Value" lines as in
    // "Info.plist", tried per preferred language and then its language without region. Not found:
    // value, or the key itself when value is empty.
    std::string localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const;

    void SetInfoValue(const std::string& key, const std::string& value) { m_Info[key] = value; }
    void RemoveInfoValue(const std::string& key) { m_Info.erase(key); }
    void ClearInfo() { m_Info.clear(); }
    std::optional<std::string> GetInfoString(const std::string& key) const;
    // "YES", "true" and non-zero numbers are true; anything else false. Empty when absent.
    std::optional<bool> GetInfoBool(const std::string& key) const;
    // Empty when absent or not an integer.
    std::optional<long> GetInfoInteger(const std::string& key) const;
    // A list value: its comma-separated items, blanks around them trimmed, empty items left out.
    // Empty when absent.
    std::vector<std::string> GetInfoList(const std::string& key) const;
    // The bundle folder's file "name.type"; empty when there is none.
    std::string pathForResource(const std::string& name, const std::string& type) const;

private:
    std::string m_Path;
    std::map<std::string, std::string> m_Info;
};

/*
 * Reads a bundle folder's text files: Open loads Info.plist into m_Info, which the GetInfo methods
 * interpret on request as text, flag, number or list. Localized strings and resource paths are
 * instead looked up on disk at each call, under the path Open stored. That path remains set even
 * when Open answers false.
 */
#include "Platform/Foundation/Bundle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "Platform/Foundation/Locale.h"

namespace
{
// Carriage returns are stripped too, so files with CRLF line ends give the same keys and values.
std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Reads the "Key = Value" lines of a bundle file into entries. A missing file has none; false,
// with an error printed, when the file exists but cannot be read.
bool ReadKeyValueFile(const std::string& file, std::map<std::string, std::string>& entries)
{
    std::ifstream in(file);
    if (!in)
    {
        // Relies on errno as the failed open left it, so nothing may come between the open and
        // this test.
        if (errno == ENOENT)
            return true;
        fprintf(stderr, "Bundle: cannot read %s: %s\n", file.c_str(), strerror(errno));
        return false;
    }
    std::string line;
    while (std::getline(in, line))
    {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // Only the first '=' splits: "Query = a=b" gives the key "Query" and the value "a=b". A
        // key that appears again replaces the earlier value.
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos)
            continue;
        entries[Trim(trimmed.substr(0, eq))] = Trim(trimmed.substr(eq + 1));
    }
    return true;
}
}

Bundle& Bundle::Main()
{
    static Bundle bundle;
    return bundle;
}

bool Bundle::Open(const std::string& path)
{
    m_Path = path;
    m_Info.clear();
    if (ReadKeyValueFile(path + "/Info.plist", m_Info))
        return true;
    m_Info.clear();
    return false;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const
{
    const std::string tableFile = (table.empty() ? std::string("Localizable") : table) + ".strings";
    // Languages are tried in order of preference: for "en-GB" then "fr", the folders are
    // en-GB.lproj, en.lproj, fr.lproj. An unreadable table counts as one without the key, and the
    // search goes on.
    for (const std::string& language : Locale::preferredLanguages())
    {
        // A regional language ("en-GB") falls back to its language ("en").
        for (const std::string& folder : {language, language.substr(0, language.find('-'))})
        {
            std::map<std::string, std::string> strings;
            ReadKeyValueFile(m_Path + "/" + folder + ".lproj/" + tableFile, strings);
            auto it = strings.find(key);
            if (it != strings.end())
                return it->second;
        }
    }
    return value.empty() ? key : value;
}

std::optional<std::string> Bundle::GetInfoString(const std::string& key) const
{
    auto it = m_Info.find(key);
    if (it == m_Info.end())
        return std::nullopt;
    return it->second;
}

std::optional<bool> Bundle::GetInfoBool(const std::string& key) const
{
    auto value = GetInfoString(key);
    if (!value)
        return std::nullopt;
    if (*value == "YES" || *value == "true")
        return true;
    // Other values count by their leading number: "1" and "2" are true, "0" and "NO" false. Case
    // matters, so "yes" is false as well.
    return strtol(value->c_str(), nullptr, 10) != 0;
}

std::optional<long> Bundle::GetInfoInteger(const std::string& key) const
{
    auto value = GetInfoString(key);
    if (!value || value->empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number. Text after the digits, as in "12px", answers nothing.
    errno = 0;
    const long number = strtol(value->c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return number;
}

std::vector<std::string> Bundle::GetInfoList(const std::string& key) const
{
    std::vector<std::string> items;
    const std::optional<std::string> value = GetInfoString(key);
    if (!value)
        return items;
    size_t begin = 0;
    // For "a,,b" the pieces start at 0, 2 and 3; the empty middle one is dropped, and begin
    // becomes 5, past the size of 4, which ends the loop. After a trailing comma begin equals the
    // size, where substr still validly gives an empty piece.
    while (begin <= value->size())
    {
        const size_t end = std::min(value->find(',', begin), value->size());
        if (std::string item = Trim(value->substr(begin, end - begin)); !item.empty())
            items.push_back(std::move(item));
        begin = end + 1;
    }
    return items;
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    const std::string path = m_Path + "/" + name + "." + type;
    struct stat info;
    // A directory of that name answers empty, just like a missing file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

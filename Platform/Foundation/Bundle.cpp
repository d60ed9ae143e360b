#include "Platform/Foundation/Bundle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{
std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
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
    const std::string file = path + "/Info.plist";
    std::ifstream in(file);
    if (!in)
    {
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
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos)
            continue;
        m_Info[Trim(trimmed.substr(0, eq))] = Trim(trimmed.substr(eq + 1));
    }
    return true;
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
    return strtol(value->c_str(), nullptr, 10) != 0;
}

std::optional<long> Bundle::GetInfoInteger(const std::string& key) const
{
    auto value = GetInfoString(key);
    if (!value || value->empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long number = strtol(value->c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return number;
}

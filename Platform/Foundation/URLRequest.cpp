#include "Platform/Foundation/URLRequest.h"

#include <strings.h>

void MutableURLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    for (auto& [name, existing] : m_Headers)
    {
        if (strcasecmp(name.c_str(), field.c_str()) == 0)
        {
            existing = value;
            return;
        }
    }
    m_Headers.emplace_back(field, value);
}

const std::string* MutableURLRequest::valueForHTTPHeaderField(const std::string& field) const
{
    for (const auto& [name, value] : m_Headers)
    {
        if (strcasecmp(name.c_str(), field.c_str()) == 0)
            return &value;
    }
    return nullptr;
}

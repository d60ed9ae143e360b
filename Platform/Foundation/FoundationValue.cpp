/*
 * Reads a variant value in the form the caller asks for: each reader tests the kinds it can
 * convert and gives a fixed result for the rest, so a mismatched kind raises no error.
 */
#include "Platform/Foundation/FoundationValue.h"

#include <cstdio>
#include <cstdlib>

const FoundationValue* FoundationValue::objectForKey(const std::string& key) const
{
    if (const Dictionary* entries = dictionary())
    {
        // Entries are a plain list, so the first of two equal keys wins. The pointer returned
        // refers into this value and lasts only while the dictionary is unchanged.
        for (const auto& [name, value] : *entries)
        {
            if (name == key)
                return &value;
        }
    }
    return nullptr;
}

int32_t FoundationValue::intValue() const
{
    if (const double* number = std::get_if<double>(&m_Value))
        return int32_t(*number);
    if (const bool* boolean = std::get_if<bool>(&m_Value))
        return *boolean ? 1 : 0;
    if (const std::string* text = string())
        return int32_t(strtol(text->c_str(), nullptr, 10));
    return 0;
}

bool FoundationValue::boolValue() const
{
    if (const std::string* text = string())
    {
        const size_t first = text->find_first_not_of(" \t");
        if (first == std::string::npos)
            return false;
        const char c = (*text)[first];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    // Tested before intValue, which would truncate 0.5 to 0 and make it false.
    if (const double* number = std::get_if<double>(&m_Value))
        return *number != 0;
    return intValue() != 0;
}

std::string FoundationValue::description() const
{
    if (const std::string* text = string())
        return *text;
    if (const double* number = std::get_if<double>(&m_Value))
    {
        // The shortest text that reads back the same.
        char text[32];
        // Seventeen significant digits restore any finite double, so the loop needs no more: 0.25
        // fails as "0.2" and stops at "0.25".
        for (int precision = 1; precision <= 17; ++precision)
        {
            snprintf(text, sizeof(text), "%.*g", precision, *number);
            if (strtod(text, nullptr) == *number)
                break;
        }
        return text;
    }
    if (const bool* boolean = std::get_if<bool>(&m_Value))
        return *boolean ? "1" : "0";
    return dictionary() ? "<dictionary>" : array() ? "<array>"
                                                   : "<data>";
}

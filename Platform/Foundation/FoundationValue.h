#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A property-list value as platform services hand them out: a dictionary (keys in insertion
// order), an array, a string, a number, a boolean or data. A value type; copies share nothing.
class FoundationValue
{
public:
    using Dictionary = std::vector<std::pair<std::string, FoundationValue>>;
    using Array = std::vector<FoundationValue>;
    using Data = std::vector<uint8_t>;

    // An empty dictionary.
    FoundationValue() = default;
    FoundationValue(Dictionary dictionary) : m_Value(std::move(dictionary)) {}
    FoundationValue(Array array) : m_Value(std::move(array)) {}
    FoundationValue(std::string text) : m_Value(std::move(text)) {}
    FoundationValue(const char* text) : m_Value(std::string(text)) {}
    FoundationValue(double number) : m_Value(number) {}
    FoundationValue(int number) : m_Value(double(number)) {}
    FoundationValue(bool boolean) : m_Value(boolean) {}
    FoundationValue(Data data) : m_Value(std::move(data)) {}

    // Null when the value is of another kind.
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&m_Value); }
    const Array* array() const { return std::get_if<Array>(&m_Value); }
    const std::string* string() const { return std::get_if<std::string>(&m_Value); }
    const Data* data() const { return std::get_if<Data>(&m_Value); }
    bool isNumber() const { return std::holds_alternative<double>(m_Value); }
    bool isBoolean() const { return std::holds_alternative<bool>(m_Value); }

    // A dictionary's entry for key; null when there is none or this is no dictionary.
    const FoundationValue* objectForKey(const std::string& key) const;
    // Numbers truncated, booleans 0 or 1, strings by their leading decimal integer; 0 otherwise.
    int32_t intValue() const;
    // Non-zero numbers, true, and strings starting with Y, y, T, t or a non-zero digit are true.
    bool boolValue() const;
    // Strings as they are, numbers in their shortest decimal form, booleans "1" or "0"; the
    // other kinds as "<dictionary>", "<array>" or "<data>".
    std::string description() const;

private:
    std::variant<Dictionary, Array, std::string, double, bool, Data> m_Value;
};

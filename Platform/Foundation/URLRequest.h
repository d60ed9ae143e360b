#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/URL.h"

// A request a URL connection loads: method, header fields in the order set, body. A value type.
class MutableURLRequest
{
public:
    explicit MutableURLRequest(URL url) : m_Url(std::move(url)) {}

    const URL& url() const { return m_Url; }
    const std::string& HTTPMethod() const { return m_Method; }
    void setHTTPMethod(std::string method) { m_Method = std::move(method); }
    const std::vector<uint8_t>& HTTPBody() const { return m_Body; }
    void setHTTPBody(std::vector<uint8_t> body) { m_Body = std::move(body); }
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return m_Headers; }
    // Replaces a field of the same name (names compare ignoring ASCII case), else adds one.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    // The field's value; null when it is not set.
    const std::string* valueForHTTPHeaderField(const std::string& field) const;

private:
    URL m_Url;
    std::string m_Method = "GET";
    std::vector<uint8_t> m_Body;
    std::vector<std::pair<std::string, std::string>> m_Headers;
};

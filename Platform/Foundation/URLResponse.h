#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/URL.h"

// A URL connection's response: the URL it came from and the body length it announced (-1 when
// unknown). HTTP answers are HTTPURLResponse.
class URLResponse
{
public:
    URLResponse(URL url, int64_t expectedContentLength) : m_Url(std::move(url)),
                                                          m_ExpectedContentLength(expectedContentLength) {}
    virtual ~URLResponse() = default;

    const URL& url() const { return m_Url; }
    int64_t expectedContentLength() const { return m_ExpectedContentLength; }

private:
    URL m_Url;
    int64_t m_ExpectedContentLength;
};

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

class HTTPURLResponse : public URLResponse
{
public:
    HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headers, int64_t expectedContentLength)
        : URLResponse(std::move(url), expectedContentLength),
          m_StatusCode(statusCode),
          m_Headers(std::move(headers))
    {
    }

    int statusCode() const { return m_StatusCode; }
    // In arrival order; a repeated field appears once per line it came in.
    const HTTPHeaderFields& allHeaderFields() const { return m_Headers; }

    // The status's text for people ("Not Found" for 404); codes without their own text get their
    // class's ("Client Error" for 499).
    static std::string localizedStringForStatusCode(int statusCode);

private:
    int m_StatusCode;
    HTTPHeaderFields m_Headers;
};

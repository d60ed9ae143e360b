/*
 * Splits an absolute URL into its parts by searching for delimiters, first cutting out the
 * authority and then dividing it into user info, host and port. A broken rule returns nullopt, so
 * callers don't see a half-filled URL. Parts stay as written, without percent-decoding or a change
 * of case.
 */
#include "Platform/Foundation/URL.h"

#include <cctype>

namespace
{
bool IsSchemeCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}
} // namespace

std::optional<URL> URL::Parse(const std::string& text)
{
    URL url;
    url.m_Text = text;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    url.m_Scheme = text.substr(0, schemeEnd);
    for (char c : url.m_Scheme)
    {
        if (!IsSchemeCharacter(c))
            return std::nullopt;
    }
    const size_t authorityBegin = schemeEnd + 3;
    // The minimum turns npos into the text's length when nothing follows the authority.
    const size_t authorityEnd = std::min(text.find_first_of("/?#", authorityBegin), text.size());
    std::string authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
    {
        const std::string userInfo = authority.substr(0, at);
        const size_t colon = userInfo.find(':');
        // Without a colon, npos makes substr take the whole text and the password stays absent;
        // "u:" gives an empty password instead.
        url.m_User = userInfo.substr(0, colon);
        if (colon != std::string::npos)
            url.m_Password = userInfo.substr(colon + 1);
        authority.erase(0, at + 1);
    }
    // The port follows the last colon, outside an IPv6 host's brackets.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // In "[::1]:81" the last colon lies behind the bracket and starts the port; in "[::1]" it
    // belongs to the host.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
    {
        const std::string port = authority.substr(colon + 1);
        // Five digits at most keep std::stoi below within the range of int.
        if (port.empty() || port.size() > 5)
            return std::nullopt;
        for (char c : port)
        {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
        }
        url.m_Port = std::stoi(port);
        authority.erase(colon);
    }
    if (authority.empty())
        return std::nullopt;
    url.m_Host = authority;
    const size_t queryMark = text.find('?', authorityEnd);
    const size_t fragmentMark = text.find('#', authorityEnd);
    const size_t pathEnd = std::min(std::min(queryMark, fragmentMark), text.size());
    url.m_Path = text.substr(authorityEnd, pathEnd - authorityEnd);
    if (queryMark != std::string::npos && queryMark < fragmentMark)
        url.m_Query = text.substr(queryMark + 1, std::min(fragmentMark, text.size()) - queryMark - 1);
    if (fragmentMark != std::string::npos)
        url.m_Fragment = text.substr(fragmentMark + 1);
    return url;
}

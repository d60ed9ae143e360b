#pragma once

#include <optional>
#include <string>

// An absolute URL, "scheme://[user[:password]@]host[:port][path][?query][#fragment]", with its
// parts kept as written (no percent decoding). A value type; copies share nothing.
class URL
{
public:
    // The URL of text; none when it lacks "scheme://", a host, or has a port that is not a number.
    static std::optional<URL> Parse(const std::string& text);

    const std::string& absoluteString() const { return m_Text; }
    const std::string& scheme() const { return m_Scheme; }
    const std::optional<std::string>& user() const { return m_User; }
    const std::optional<std::string>& password() const { return m_Password; }
    // IPv6 hosts keep their brackets.
    const std::string& host() const { return m_Host; }
    const std::optional<int>& port() const { return m_Port; }
    const std::string& path() const { return m_Path; }
    const std::optional<std::string>& query() const { return m_Query; }
    const std::optional<std::string>& fragment() const { return m_Fragment; }

private:
    std::string m_Text;
    std::string m_Scheme;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    std::string m_Host;
    std::optional<int> m_Port;
    std::string m_Path;
    std::optional<std::string> m_Query;
    std::optional<std::string> m_Fragment;
};

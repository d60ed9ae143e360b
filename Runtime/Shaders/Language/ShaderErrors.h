#pragma once

#include <cstdint>
#include <set>
#include <string>

// One message of a shader build. The two further strings and the int are kept for the
// record's layout; this system leaves them empty and -1.
struct ShaderError
{
    std::string message;
    std::string messageDetails;
    std::string file;
    int32_t platform = -1;
    int32_t line = -1;
    bool warning = false;
    bool persistent = false;

    // Errors first, then file, line, platform and message; equal records collapse.
    friend bool operator<(const ShaderError& a, const ShaderError& b);
};

class ShaderErrors
{
public:
    using ErrorSet = std::set<ShaderError>;

    void Add(const std::string& message, int line, bool warning, bool persistent = false);
    void ClearTransient();
    bool HasErrors() const;
    bool IsEmpty() const { return m_Errors.empty(); }
    const ErrorSet& GetErrors() const { return m_Errors; }

private:
    ErrorSet m_Errors;
};

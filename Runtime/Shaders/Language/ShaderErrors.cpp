/*
 * Collects build messages in an ordered set, where operator< alone decides both the iteration
 * order and what counts as a duplicate.
 */
#include "Runtime/Shaders/Language/ShaderErrors.h"

#include <tuple>

bool operator<(const ShaderError& a, const ShaderError& b)
{
    // persistent and messageDetails take no part, so adding a message again keeps the first record
    // and its persistent flag.
    return std::tie(a.warning, a.file, a.line, a.platform, a.message) <
           std::tie(b.warning, b.file, b.line, b.platform, b.message);
}

void ShaderErrors::Add(const std::string& message, int line, bool warning, bool persistent)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.persistent = persistent;
    m_Errors.insert(error);
}

void ShaderErrors::ClearTransient()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (it->persistent)
            ++it;
        else
            it = m_Errors.erase(it);
    }
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}

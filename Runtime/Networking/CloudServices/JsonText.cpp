/*
 * Checks JSON syntax by recursive descent over a borrowed view, building no values. Each grammar
 * method consumes its part of the text at the shared position m_At and returns false at the first
 * mismatch. That false passes straight up through the callers to IsJsonText, so nothing rewinds
 * the position or restores the depth after a failure. Value picks the rule from the next
 * character, and Container calls Value again for nested content while m_DepthLeft bounds the
 * recursion.
 */
#include "Runtime/Networking/CloudServices/JsonText.h"

namespace ZolvaEngine::CloudWebService
{
namespace
{
class JsonChecker
{
public:
    JsonChecker(std::string_view text, int maxDepth) : m_Text(text),
                                                       m_DepthLeft(maxDepth) {}

    bool Check()
    {
        SkipWhitespace();
        if (!Value())
            return false;
        SkipWhitespace();
        // Anything left after the value makes the text invalid, so "1 2" fails here although "1"
        // parsed.
        return m_At == m_Text.size();
    }

private:
    bool AtEnd() const { return m_At >= m_Text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_Text[m_At]; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipWhitespace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_At;
    }

    bool Take(char c)
    {
        // Peek gives '\0' both at the end and for a real zero byte, so AtEnd tells the two apart
        // and keeps m_At from moving past the end.
        if (Peek() != c || AtEnd())
            return false;
        ++m_At;
        return true;
    }

    bool Literal(std::string_view word)
    {
        if (m_Text.substr(m_At, word.size()) != word)
            return false;
        m_At += word.size();
        return true;
    }

    bool Value()
    {
        switch (Peek())
        {
            case '{':
                return Container('{', '}', true);
            case '[':
                return Container('[', ']', false);
            case '"':
                return String();
            case 't':
                return Literal("true");
            case 'f':
                return Literal("false");
            case 'n':
                return Literal("null");
            default:
                return Number();
        }
    }

    bool Container(char open, char close, bool members)
    {
        // Counts the levels still allowed: with maxDepth 1, "[]" brings it to 0 and passes, while
        // the inner array of "[[]]" brings it to -1 and fails. A maxDepth of 0 leaves only plain
        // values.
        if (--m_DepthLeft < 0)
            return false;
        Take(open);
        SkipWhitespace();
        if (!Take(close))
        {
            for (;;)
            {
                SkipWhitespace();
                if (members)
                {
                    if (!String())
                        return false;
                    SkipWhitespace();
                    if (!Take(':'))
                        return false;
                    SkipWhitespace();
                }
                if (!Value())
                    return false;
                SkipWhitespace();
                if (Take(close))
                    break;
                // A comma leads back to the top of the loop, where another member or value is
                // required. "[1,]" therefore fails, because ']' reaches Number and has no digits.
                if (!Take(','))
                    return false;
            }
        }
        ++m_DepthLeft;
        return true;
    }

    bool String()
    {
        if (!Take('"'))
            return false;
        while (!AtEnd())
        {
            // Unsigned, so that bytes from 0x80 up (UTF-8 text) are not negative and mistaken for
            // control characters below.
            const unsigned char c = static_cast<unsigned char>(m_Text[m_At++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            // A backslash as the last character yields '\0' here, which is no valid escape, so the
            // check fails before the position, now past the end, is used again.
            const char escape = Peek();
            ++m_At;
            if (escape == 'u')
            {
                for (int i = 0; i < 4; ++i, ++m_At)
                {
                    const char h = Peek();
                    if (!(IsDigit(h) || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
                        return false;
                }
            }
            else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos)
                return false;
        }
        return false;
    }

    bool Digits()
    {
        const size_t start = m_At;
        while (IsDigit(Peek()))
            ++m_At;
        return m_At > start;
    }

    bool Number()
    {
        Take('-');
        // A leading zero stands alone: "01" stops after the 0, and the caller then rejects the 1
        // that is left over. A lone "-" fails in Digits.
        if (!Take('0') && !Digits())
            return false;
        if (Take('.') && !Digits())
            return false;
        if (Peek() == 'e' || Peek() == 'E')
        {
            ++m_At;
            if (!Take('+'))
                Take('-');
            return Digits();
        }
        return true;
    }

    std::string_view m_Text;
    size_t m_At = 0;
    int m_DepthLeft;
};
} // namespace

bool IsJsonText(std::string_view text, int maxDepth)
{
    return JsonChecker(text, maxDepth).Check();
}
} // namespace ZolvaEngine::CloudWebService

/*
 * Turns the text of a source file into a SourceDocument, a list of blocks that hold fields and
 * nested blocks. The text is first cut into tokens as a whole, then read by recursive descent with
 * one method per grammar rule, all sharing one position in the token list. The first error stops
 * the parse and comes back as a message with path and line. Values stay as text with a kind;
 * turning them into numbers or looking up the objects they refer to is not done here.
 */
#include "Tools/BundleBuilder/BundleSource.h"

#include <cctype>
#include <cstdio>

namespace
{
// A piece of the source with the line it starts on, for error messages. The text of a string is
// its content, with the quotes gone and the escapes resolved, so the kind alone tells the string
// "end" from the word end.
struct Token
{
    enum Kind
    {
        kIdentifier,
        kNumber,
        kString,
        kSymbol,
        kNewline,
        kEnd
    };
    Kind kind = kEnd;
    std::string text;
    int line = 0;
};

bool IsIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// The dot belongs to a word, so Quad.fbx is one identifier and can follow '@' without quotes.
bool IsIdentifierPart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Good for one document: neither the position, the tokens nor the error is reset, so each text
// needs a parser of its own.
class Parser
{
public:
    Parser(const std::string& path, const std::string& text) : m_Path(path),
                                                               m_Text(text) {}

    // Blocks are appended as they are completed. After a failure the document still holds those
    // before the bad one, so its content counts only when this returns true.
    bool Parse(SourceDocument& document, std::string& error)
    {
        document.path = m_Path;
        if (!Tokenize())
        {
            error = m_Error;
            return false;
        }
        while (true)
        {
            SkipNewlines();
            if (Peek().kind == Token::kEnd)
                break;
            SourceBlock block;
            if (!ParseBlock(block))
            {
                error = m_Error;
                return false;
            }
            document.blocks.push_back(std::move(block));
        }
        return true;
    }

private:
    // Keeps the first message, the one nearest the cause, and returns false so that callers can
    // fail and return in one statement.
    bool Fail(int line, const std::string& message)
    {
        if (m_Error.empty())
            m_Error = SourceError(m_Path, line, message);
        return false;
    }

    // Newlines inside brackets do not end a field, so values may span lines.
    bool Tokenize()
    {
        int line = 1;
        int depth = 0;
        // Line and character of each open bracket.
        std::vector<std::pair<int, char>> open;
        size_t i = 0;
        while (i < m_Text.size())
        {
            const char c = m_Text[i];
            if (c == '\n')
            {
                // The line count goes on inside brackets even though no token is made there, so
                // later errors still name the right line.
                if (depth == 0)
                    m_Tokens.push_back(Token{Token::kNewline, "", line});
                ++line;
                ++i;
            }
            else if (c == ' ' || c == '\t' || c == '\r')
                ++i;
            else if (c == '#')
            {
                // Stops in front of the line break, which then still ends the field and counts as
                // a line. A '#' within quotes does not get here, as the string branch takes it.
                while (i < m_Text.size() && m_Text[i] != '\n')
                    ++i;
            }
            else if (IsIdentifierStart(c))
            {
                size_t start = i;
                while (i < m_Text.size() && IsIdentifierPart(m_Text[i]))
                    ++i;
                m_Tokens.push_back(Token{Token::kIdentifier, m_Text.substr(start, i - start), line});
            }
            else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
                     (c == '.' && i + 1 < m_Text.size() && std::isdigit(static_cast<unsigned char>(m_Text[i + 1]))))
            {
                size_t start = i;
                ++i;
                // A sign continues the number only right after an e or E: -1.5e-3 is one token,
                // while 1-2 gives the two tokens 1 and -2. Letters are taken as well, so 0x1F
                // stays whole. The text is not converted or checked here.
                while (i < m_Text.size() &&
                       (std::isalnum(static_cast<unsigned char>(m_Text[i])) || m_Text[i] == '.' ||
                        ((m_Text[i] == '-' || m_Text[i] == '+') && (m_Text[i - 1] == 'e' || m_Text[i - 1] == 'E'))))
                    ++i;
                m_Tokens.push_back(Token{Token::kNumber, m_Text.substr(start, i - start), line});
            }
            else if (c == '"')
            {
                std::string value;
                const int startLine = line;
                ++i;
                while (true)
                {
                    // A string has to close on its own line, even inside brackets where other line
                    // breaks are ignored. A line break in the content is written as \n.
                    if (i >= m_Text.size() || m_Text[i] == '\n')
                        return Fail(startLine, "unterminated string");
                    char d = m_Text[i++];
                    if (d == '"')
                        break;
                    if (d == '\\')
                    {
                        if (i >= m_Text.size())
                            return Fail(startLine, "unterminated string");
                        const char e = m_Text[i++];
                        if (e == 'n')
                            d = '\n';
                        else if (e == 't')
                            d = '\t';
                        else if (e == '"' || e == '\\')
                            d = e;
                        else
                            return Fail(line, std::string("unknown escape \\") + e + " in a string");
                    }
                    value += d;
                }
                m_Tokens.push_back(Token{Token::kString, value, startLine});
            }
            else if (c == '(' || c == '[' || c == '{')
            {
                ++depth;
                open.emplace_back(line, c);
                m_Tokens.push_back(Token{Token::kSymbol, std::string(1, c), line});
                ++i;
            }
            else if (c == ')' || c == ']' || c == '}')
            {
                // Only the nesting depth is kept here, not the kind of bracket. A mismatch such as
                // (1, 2] passes this loop and is refused by ParseItems, which finds ']' where it
                // wants ')' or ','.
                if (depth == 0)
                    return Fail(line, std::string("unexpected '") + c + "'");
                --depth;
                open.pop_back();
                m_Tokens.push_back(Token{Token::kSymbol, std::string(1, c), line});
                ++i;
            }
            else if (c == '=' || c == ',' || c == '@' || c == ':')
            {
                m_Tokens.push_back(Token{Token::kSymbol, std::string(1, c), line});
                ++i;
            }
            else
                return Fail(line, std::string("unexpected character '") + c + "'");
        }
        // The last entry is the innermost bracket still open, and the message names the line where
        // it was opened.
        if (!open.empty())
            return Fail(open.back().first, std::string("the '") + open.back().second + "' opened here is never closed");
        // The added line end lets a file whose last line has no line break pass ExpectNewline. The
        // end token after it stops the parsing loops, and as it is last, looking one token past
        // any other token stays within the list.
        m_Tokens.push_back(Token{Token::kNewline, "", line});
        m_Tokens.push_back(Token{Token::kEnd, "", line});
        return true;
    }

    // Peek leaves the position alone and Next moves past the token. Both return references into
    // m_Tokens, which stay valid because the list no longer grows once parsing starts.
    const Token& Peek() const { return m_Tokens[m_Position]; }
    const Token& Next() { return m_Tokens[m_Position++]; }
    bool PeekSymbol(const char* symbol) const { return Peek().kind == Token::kSymbol && Peek().text == symbol; }

    void SkipNewlines()
    {
        while (Peek().kind == Token::kNewline)
            ++m_Position;
    }

    bool ExpectSymbol(const char* symbol)
    {
        if (!PeekSymbol(symbol))
            return Fail(Peek().line, std::string("expected '") + symbol + "'" + Found());
        ++m_Position;
        return true;
    }

    bool ExpectNewline()
    {
        if (Peek().kind != Token::kNewline)
            return Fail(Peek().line, "expected the end of the line" + Found());
        ++m_Position;
        return true;
    }

    // Describes the token at the current position, to be put after an "expected ..." message. A
    // caller that has already taken the offending token with Next must step back first, or the
    // message would name the one after it.
    std::string Found() const
    {
        const Token& token = Peek();
        switch (token.kind)
        {
            case Token::kNewline:
                return ", found the end of the line";
            case Token::kEnd:
                return ", found the end of the file";
            case Token::kString:
                return ", found \"" + token.text + "\"";
            default:
                return ", found '" + token.text + "'";
        }
    }

    // keyword [ClassName] ["name"] NL { field | block } end NL
    bool ParseBlock(SourceBlock& block)
    {
        const Token& keyword = Next();
        if (keyword.kind != Token::kIdentifier)
            return Fail(keyword.line, "expected a block keyword such as gameobject, component or manager");
        block.keyword = keyword.text;
        block.line = keyword.line;
        // Class and name are both optional, but the class comes first. Which keywords take which
        // is not decided here; Builder::CheckBlockShape holds those rules.
        if (Peek().kind == Token::kIdentifier)
            block.className = Next().text;
        if (Peek().kind == Token::kString)
        {
            block.name = Next().text;
            block.hasName = true;
        }
        if (!ExpectNewline())
            return false;
        while (true)
        {
            SkipNewlines();
            const Token& token = Peek();
            if (token.kind == Token::kEnd)
                return Fail(block.line, "the block '" + block.keyword + "' has no matching 'end'");
            // Field names with spaces are written in double quotes.
            if (token.kind != Token::kIdentifier && token.kind != Token::kString)
                return Fail(token.line, "expected a field name, a block or 'end'" + Found());
            // Only the bare word closes a block. A field of that name has to be quoted, as in
            // "end" = 1.
            if (token.kind == Token::kIdentifier && token.text == "end")
            {
                ++m_Position;
                return ExpectNewline();
            }
            if (token.kind == Token::kString && !(m_Tokens[m_Position + 1].kind == Token::kSymbol && m_Tokens[m_Position + 1].text == "="))
                return Fail(token.line, "expected '=' after the field name \"" + token.text + "\"");
            // One token of lookahead tells a field from a nested block: m_Size = 3 has the '='
            // second, component Camera does not. A quoted word cannot start a block, which is why
            // the check above insists on '=' after it.
            if (m_Tokens[m_Position + 1].kind == Token::kSymbol && m_Tokens[m_Position + 1].text == "=")
            {
                SourceField field;
                field.name = token.text;
                field.line = token.line;
                m_Position += 2;
                // Refusing repeats means that the first match in SourceBlock::FindField is the
                // sole one for a parsed block.
                for (const SourceField& existing : block.fields)
                {
                    if (existing.name == field.name)
                        return Fail(field.line, "the field '" + field.name + "' is given twice");
                }
                // The line end is required after the value, so two fields cannot share a line,
                // while a bracketed value may still run over several.
                if (!ParseValue(field.value) || !ExpectNewline())
                    return false;
                block.fields.push_back(std::move(field));
            }
            else
            {
                // The token has not been taken yet, so the nested call reads it again as its
                // keyword. Nesting is accepted here under any keyword and to any depth.
                SourceBlock child;
                if (!ParseBlock(child))
                    return false;
                block.children.push_back(std::move(child));
            }
        }
    }

    // Reads one value, calling itself through ParseItems and ParseStruct for bracketed ones. For
    // example [(1, 2), @Player] becomes a list of two items: a tuple of two numbers and a
    // reference.
    bool ParseValue(SourceValue& value)
    {
        const Token& token = Next();
        value.line = token.line;
        switch (token.kind)
        {
            case Token::kNumber:
                value.kind = SourceValue::kNumber;
                value.text = token.text;
                return true;
            case Token::kString:
                value.kind = SourceValue::kString;
                value.text = token.text;
                return true;
            case Token::kIdentifier:
                // These words are special only without quotes; "true" in quotes is a string. Other
                // bare words are refused rather than taken as strings, so a forgotten pair of
                // quotes shows up as an error.
                if (token.text == "true" || token.text == "false")
                {
                    value.kind = SourceValue::kBool;
                    value.text = token.text;
                    return true;
                }
                if (token.text == "null")
                {
                    value.kind = SourceValue::kNull;
                    return true;
                }
                return Fail(token.line, "expected a value, found '" + token.text + "' (strings are written in double quotes)");
            case Token::kSymbol:
                if (token.text == "@")
                    return ParseReference(value);
                if (token.text == "(")
                {
                    value.kind = SourceValue::kTuple;
                    return ParseItems(value, ")");
                }
                if (token.text == "[")
                {
                    value.kind = SourceValue::kList;
                    return ParseItems(value, "]");
                }
                if (token.text == "{")
                    return ParseStruct(value);
                return Fail(token.line, "expected a value, found '" + token.text + "'");
            default:
                // Steps back so that Found describes the token just taken.
                --m_Position;
                return Fail(token.line, "expected a value" + Found());
        }
    }

    // Called with the '@' already taken. @Player:Camera gives the text Player and the member
    // Camera; without a colon the member is left as it was. A name with spaces needs quotes, but
    // the part after the colon must be a bare word.
    bool ParseReference(SourceValue& value)
    {
        value.kind = SourceValue::kReference;
        const Token& name = Next();
        if (name.kind != Token::kString && name.kind != Token::kIdentifier)
        {
            --m_Position;
            return Fail(name.line, "expected a name after '@'" + Found());
        }
        value.text = name.text;
        if (PeekSymbol(":"))
        {
            ++m_Position;
            const Token& member = Next();
            if (member.kind != Token::kIdentifier)
            {
                --m_Position;
                return Fail(member.line, "expected a class name after ':'" + Found());
            }
            value.member = member.text;
        }
        return true;
    }

    // Called after the opening bracket and takes the closing one. Empty brackets are valid, but a
    // trailing comma is not: in (1, ) the comma makes ParseValue expect a value, and it fails on
    // the ')'.
    bool ParseItems(SourceValue& value, const char* close)
    {
        if (PeekSymbol(close))
        {
            ++m_Position;
            return true;
        }
        while (true)
        {
            SourceValue item;
            if (!ParseValue(item))
                return false;
            value.items.push_back(std::move(item));
            if (PeekSymbol(close))
            {
                ++m_Position;
                return true;
            }
            if (!ExpectSymbol(","))
                return false;
        }
    }

    // Reads {x = 1, y = 2} into name and value pairs, kept in source order. As with lists, empty
    // braces are valid and a trailing comma is refused, here for want of a member name.
    bool ParseStruct(SourceValue& value)
    {
        value.kind = SourceValue::kStruct;
        if (PeekSymbol("}"))
        {
            ++m_Position;
            return true;
        }
        while (true)
        {
            const Token& name = Next();
            if (name.kind != Token::kIdentifier && name.kind != Token::kString)
            {
                --m_Position;
                return Fail(name.line, "expected a member name" + Found());
            }
            for (const std::pair<std::string, SourceValue>& existing : value.fields)
            {
                if (existing.first == name.text)
                    return Fail(name.line, "the member '" + name.text + "' is given twice");
            }
            SourceValue member;
            if (!ExpectSymbol("=") || !ParseValue(member))
                return false;
            value.fields.emplace_back(name.text, std::move(member));
            if (PeekSymbol("}"))
            {
                ++m_Position;
                return true;
            }
            if (!ExpectSymbol(","))
                return false;
        }
    }

    std::string m_Path;
    // A reference, so the caller's text must outlive the parser.
    const std::string& m_Text;
    std::vector<Token> m_Tokens;
    size_t m_Position = 0;
    std::string m_Error;
};
} // namespace

// A SourceValue holds further SourceValues in its items and in the pairs of its fields, so these
// members are defaulted here, where the type is complete.
SourceValue::SourceValue() = default;
SourceValue::SourceValue(const SourceValue& other) = default;
// Being noexcept lets a growing vector move its values; otherwise it would copy whole trees of
// nested items.
SourceValue::SourceValue(SourceValue&& other) noexcept = default;
SourceValue& SourceValue::operator=(const SourceValue& other) = default;
SourceValue& SourceValue::operator=(SourceValue&& other) noexcept = default;
SourceValue::~SourceValue() = default;

// Null when the block has no such field. The pointer leads into the block's own list and is good
// only until that list changes.
const SourceField* SourceBlock::FindField(const char* fieldName) const
{
    for (const SourceField& field : fields)
    {
        if (field.name == fieldName)
            return &field;
    }
    return nullptr;
}

// SourceError("a.scene", 12, "bad") gives "a.scene:12: bad".
std::string SourceError(const std::string& path, int line, const std::string& message)
{
    return path + ":" + std::to_string(line) + ": " + message;
}

bool ParseSourceDocument(const std::string& path, const std::string& text, SourceDocument& document, std::string& error)
{
    Parser parser(path, text);
    return parser.Parse(document, error);
}

// Reads the file whole and in binary; carriage returns need no care here because the tokenizer
// skips them like spaces.
bool ReadSourceDocument(const std::string& path, SourceDocument& document, std::string& error)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = path + ": cannot be read";
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    // fread returns 0 both at the end of the file and on an error, so the stream has to be asked
    // which it was, and before it is closed. Without this a partly read file would be parsed as if
    // complete.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
    {
        error = path + ": cannot be read";
        return false;
    }
    return ParseSourceDocument(path, text, document, error);
}

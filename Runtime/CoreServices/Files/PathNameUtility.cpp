/*
 * Works on path texts alone, without looking at the disk. NormalizePath is the widest path through
 * the code: it first lets NormalizePathPrefixes cut foreign prefixes, then collapses slashes, cuts
 * the text with SplitString and resolves the pieces on a stack. The smaller functions join, split
 * or trim around the last slash and share no state.
 */
#include "Runtime/CoreServices/Files/PathNameUtility.h"

#include <cstring>

void AppendPathNameTo(std::string& path, const std::string& b)
{
    if (b.empty())
        return;
    if (path.empty())
    {
        path = b;
        return;
    }
    path.reserve(path.size() + b.size() + 1);
    if (path.back() == '/')
    {
        // One of the two slashes is dropped, so "a/" and "/b" give "a/b".
        if (b[0] == '/')
            path.append(b, 1, std::string::npos);
        else
            path += b;
        return;
    }
    if (b[0] != '/')
        path += '/';
    path += b;
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    std::string result = a;
    AppendPathNameTo(result, b);
    return result;
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

static size_t LastSlash(const std::string& path)
{
    return path.rfind('/');
}

std::string GetPathNameExtension(const std::string& path)
{
    size_t slash = LastSlash(path);
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: "v1.2/readme" has no extension. A dot that starts
    // the name counts, so ".cfg" gives "cfg".
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    return path.substr(dot + 1);
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t slash = LastSlash(path);
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    size_t slash = LastSlash(path);
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = LastSlash(path);
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string StripLeadingSlash(const std::string& path)
{
    // A lone "/" and a text starting with "//" stay as they are.
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

void ConvertSeparatorsToSlash(char* path)
{
    for (; *path != 0; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The loop runs one step past the last character so that the final piece is closed too; the
    // length test comes first, so text[length] is not read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

const char* SkipPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* after = text;
    if (anchored)
    {
        if (strncmp(text, prefix, prefixLength) == 0)
            after = text + prefixLength;
    }
    else
    {
        // The copy ends the prefix after prefixLength characters, since strstr needs a terminated
        // text.
        std::string needle(prefix, prefixLength);
        const char* found = strstr(text, needle.c_str());
        if (found != nullptr)
            after = found + prefixLength;
    }
    // Without a match the text returns untouched, so its own leading slashes are kept.
    if (after == text)
        return text;
    while (*after == '/')
        ++after;
    return after;
}

size_t FindNthSlash(const std::string& path, size_t start, int n)
{
    size_t position = start;
    size_t search = start;
    for (int i = 0; i < n; ++i)
    {
        size_t slash = path.find('/', search);
        // With too few slashes the last position reached stands, or start itself when there was
        // none.
        if (slash == std::string::npos)
            break;
        position = slash + 1;
        search = slash + 1;
    }
    return position;
}

static bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string NormalizePathPrefixes(const std::string& path)
{
    std::string result = path;
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    if (BeginsWith(result, "//?/"))
    {
        bool unc = result.compare(4, 4, "UNC/") == 0;
        bool drive = result.find(':', 4) != std::string::npos;
        // Both starts lie one character into the first name. "//?/C:/a" gives p = 7, and erasing p
        // - 1 = 6 characters keeps the slash: "/a". "//?/UNC/server/share/x" drops two names and
        // leaves "/x".
        size_t p = FindNthSlash(result, unc ? 9 : 5, drive ? 1 : 2);
        result.erase(0, p - 1);
    }
    if (BeginsWith(result, "//./"))
    {
        size_t p = FindNthSlash(result, 5, 1);
        result.erase(0, p - 1);
    }
    if (BeginsWith(result, "//"))
    {
        // Server and share both go: "//server/share/x" gives p = 15 and becomes "/x". Because the
        // search starts at 3, p - 1 cannot wrap below zero.
        size_t p = FindNthSlash(result, 3, 2);
        result.erase(0, p - 1);
    }
    // A drive letter goes with its colon, so "C:/a" becomes "/a" and "C:a" becomes "a".
    size_t colon = result.find(':');
    if (colon != std::string::npos)
        result.erase(0, colon + 1);
    return result;
}

std::string NormalizePath(const std::string& path, bool relative)
{
    // Runs of "/" collapse in one pass: names come from downloads too, and a long run must not
    // cost its length squared.
    std::string text;
    for (char c : NormalizePathPrefixes(path))
    {
        if (c != '/' || text.empty() || text.back() != '/')
            text += c;
    }
    // front() and back() below need at least one character.
    if (text.empty())
        return text;
    bool leadingSlash = text.front() == '/';
    bool trailingSlash = text.back() == '/';

    // Used as a stack: "a/./b/../c" pushes a and b, pops b at "..", then pushes c, giving "a/c".
    std::vector<std::string> components;
    for (std::string& component : SplitString(text.data(), text.size(), '/'))
    {
        if (component == ".")
            continue;
        if (component == "..")
        {
            // A ".." never cancels another "..": "../.." must keep climbing.
            if (!components.empty() && components.back() != "..")
            {
                components.pop_back();
                continue;
            }
            // In relative mode a ".." with nothing to cancel is dropped, so no ".." ever enters
            // the stack and "../a" becomes "a". Otherwise it is kept.
            if (components.empty() && relative)
                continue;
        }
        components.push_back(std::move(component));
    }

    std::string result;
    // Nothing left gives an empty text, even for "/" or "a/..".
    if (components.empty())
        return result;
    if (leadingSlash && !relative)
        result += '/';
    for (const std::string& component : components)
    {
        result += component;
        result += '/';
    }
    // Every component was written with a slash after it; the last one stays only if the input
    // ended in one.
    if (!trailingSlash)
        result.pop_back();
    return result;
}

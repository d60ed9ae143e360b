#pragma once

#include <string>
#include <utility>
#include <vector>

// The readable source format of the game's scenes and project settings (see SourceFormat.md):
// blocks of named fields, each remembering the line it came from so every later error can name
// its file and line.

// One value: a number, a string, a boolean, a tuple "(a, b)", a list "[a, b]", a structure
// "{ x = a, y = b }" or a reference "@Name" / "@Name:Class".
struct SourceValue
{
    enum Kind
    {
        kNumber,
        kString,
        kBool,
        kTuple,
        kList,
        kStruct,
        kReference,
        kNull,
        // An object the builder made itself (text holds its instance ID); never parsed.
        kObject
    };

    // Defined where the type is complete: the members hold vectors of the type itself, which not
    // every standard library accepts while the class is still being defined.
    SourceValue();
    SourceValue(const SourceValue& other);
    SourceValue(SourceValue&& other) noexcept;
    SourceValue& operator=(const SourceValue& other);
    SourceValue& operator=(SourceValue&& other) noexcept;
    ~SourceValue();

    Kind kind = kNull;
    int line = 0;
    // The number as written, the string, "true"/"false", or the referenced name.
    std::string text;
    // A reference's component class after the colon; empty when not given.
    std::string member;
    // Tuple and list elements.
    std::vector<SourceValue> items;
    // Structure members, in the order written.
    std::vector<std::pair<std::string, SourceValue>> fields;
};

struct SourceField
{
    std::string name;
    SourceValue value;
    int line = 0;
};

// "keyword [ClassName] ["name"]", its fields and nested blocks, closed by "end".
struct SourceBlock
{
    std::string keyword;
    std::string className;
    std::string name;
    bool hasName = false;
    int line = 0;
    std::vector<SourceField> fields;
    std::vector<SourceBlock> children;

    // The field of that name, null when absent.
    const SourceField* FindField(const char* fieldName) const;
};

struct SourceDocument
{
    // The path errors name, as given to the parser.
    std::string path;
    std::vector<SourceBlock> blocks;
};

// An error in a source: "path:line: message".
std::string SourceError(const std::string& path, int line, const std::string& message);

// Parses text as the document at path. False with the first error ("path:line: message") in
// error; document is then incomplete.
bool ParseSourceDocument(const std::string& path, const std::string& text, SourceDocument& document, std::string& error);
// Reads and parses a file; a file that cannot be read is an error naming it.
bool ReadSourceDocument(const std::string& path, SourceDocument& document, std::string& error);

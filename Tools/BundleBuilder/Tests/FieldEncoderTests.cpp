/*
 * Encodes parsed source fields against the type tree of a real class and checks the stored tree,
 * the bytes and the error messages. The helpers supply the inputs: fields parsed from short text,
 * a tree generated from a temporary object, and a resolver that the encoder calls to turn a
 * reference into an instance ID. A failed encode reports a message and a line, and that line
 * counts the block header added by the parsing helper.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tools/BundleBuilder/FieldEncoder.h"

namespace
{
// Wraps the lines in a block, since fields are read from inside one, which moves each of them down
// by one line. The fields are returned as a copy because the document is local. A failed parse is
// recorded with EXPECT, as ASSERT cannot be used in a function that returns a value.
std::vector<SourceField> ParseFields(const std::string& lines)
{
    SourceDocument document;
    std::string error;
    EXPECT_TRUE(ParseSourceDocument("t.txt", "block\n" + lines + "end\n", document, error)) << error;
    return document.blocks.empty() ? std::vector<SourceField>() : document.blocks[0].fields;
}

// The object exists only long enough for its type tree to be generated and is destroyed before the
// tree is returned.
TypeTree ClassTree(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTreeForObject(*object, tree, 0);
    DestroySingleObject(object);
    return tree;
}

// Resolver for tests that should not resolve anything. Its message comes back from the encoder
// unchanged, which the table of refused values relies on.
bool NoReferences(const SourceValue&, const std::string&, int32_t&, std::string& message)
{
    message = "unexpected reference";
    return false;
}

std::vector<std::string> FieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    return names;
}

TEST(FieldEncoder, StoresOnlyTheGivenFieldsInClassOrderWithTheirBytes)
{
    const TypeTree classTree = ClassTree(kTransformClassID);
    FieldEncoder encoder([](const SourceValue& reference, const std::string& targetClass, int32_t& instanceID, std::string&) {
        EXPECT_EQ(reference.text, "Parent");
        EXPECT_EQ(targetClass, "Transform");
        instanceID = -42;
        return true;
    });
    TypeTree stored;
    std::vector<uint8_t> bytes;
    std::string message;
    int line = 0;
    // The fields are given in the opposite order to the class, so a result in source order would
    // fail the checks below.
    ASSERT_TRUE(encoder.EncodeObject(classTree, ParseFields("m_Father = @\"Parent\"\nm_LocalPosition = (1, 2.5, -3)\n"), stored,
                                     bytes, message, line))
        << message;
    EXPECT_EQ(FieldNames(stored), (std::vector<std::string>{"m_LocalPosition", "m_Father"}));
    EXPECT_EQ(stored.Root().FindChildByPath("m_LocalPosition").GetNode()->m_ByteSize, 12);
    EXPECT_STREQ(stored.Root().GetTypeName(), "Transform");

    // The position fills bytes 0 to 11, bytes 12 to 15 stay zero, and the ID returned by the
    // resolver is stored as 64 bits from byte 16, so -42 has to be sign-extended.
    std::vector<uint8_t> expected(24, 0);
    const float position[3] = {1.0f, 2.5f, -3.0f};
    memcpy(expected.data(), position, 12);
    const int64_t pathID = -42;
    memcpy(expected.data() + 16, &pathID, 8);
    EXPECT_EQ(bytes, expected);
}

TEST(FieldEncoder, StringsAlignAndListElementsAreWhole)
{
    const TypeTree classTree = ClassTree(kInputManagerClassID);
    FieldEncoder encoder(&NoReferences);
    TypeTree stored;
    std::vector<uint8_t> bytes;
    std::string message;
    int line = 0;
    const TypeTreeIterator axis = classTree.Root().FindChildByPath("m_Axes.Array.data");
    ASSERT_FALSE(axis.IsNull());
    // Builds an element with a value for every member found in the class tree, so the test need
    // not list them itself. Names are quoted so that one with a space still parses.
    std::string members;
    for (TypeTreeIterator child = axis.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const std::string type = child.GetTypeName();
        members += std::string(members.empty() ? "" : ", ") + "\"" + child.GetName() + "\" = " +
                   (type == "string" ? "\"Jump\"" : type == "bool" ? "true"
                                                                   : "1");
    }
    ASSERT_TRUE(encoder.EncodeObject(classTree, ParseFields("m_Axes = [{ " + members + " }]\n"), stored, bytes, message, line))
        << message;
    // Count, then the first string's length, its four characters and no padding after them.
    int32_t count = 0;
    int32_t length = 0;
    memcpy(&count, bytes.data(), 4);
    memcpy(&length, bytes.data() + 4, 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 8), 4), "Jump");
    EXPECT_EQ(bytes.size() % 4, 0u);

    // Fields of the object may be left out, but a list element must give all its members, because
    // elements are stored whole.
    const std::vector<SourceField> partial = ParseFields("m_Axes = [\n  { m_Name = \"Jump\" }\n]\n");
    EXPECT_FALSE(encoder.EncodeObject(classTree, partial, stored, bytes, message, line));
    // The element's own line (the fixture's block header is line 1).
    EXPECT_EQ(line, 3);
    EXPECT_NE(message.find("needs its member 'descriptiveName'"), std::string::npos) << message;
}

TEST(FieldEncoder, RefusesValuesThatDoNotFitTheirField)
{
    struct Case
    {
        const char* fields;
        int line;
        const char* message;
    };
    // Several values sit just outside a range or type: 4294967296 is one more than 32 unsigned
    // bits can hold, and 70000 is above the UInt16 limit of 65535. The pair cases cover both ways
    // to write one, by position in a tuple and by member name in braces.
    const Case cases[] = {
        {"m_Layer = \"five\"\n", 1, "'m_Layer' takes a number (unsigned int), not a string"},
        {"m_Layer = -1\n", 1, "-1 does not fit 'm_Layer' (unsigned int)"},
        {"m_Layer = 4294967296\n", 1, "4294967296 does not fit 'm_Layer' (unsigned int)"},
        {"m_Layer = 1.5\n", 1, "'1.5' is not a whole number"},
        {"m_Tag = 70000\n", 1, "70000 does not fit 'm_Tag' (UInt16)"},
        {"m_IsActive = 2\n", 1, "'m_IsActive' takes true or false, not a number"},
        {"m_Name = [1]\n", 1, "'m_Name' takes a string, not a list"},
        {"m_Layer = 1\nm_Colour = 2\n", 2, "the class GameObject has no field 'm_Colour'"},
        {"m_Component = [(4, null, 3)]\n", 1, "'data' of type pair takes 2 values, not 3"},
        {"m_Component = [{ first = 4, third = 1 }]\n", 1, "'data' of type pair has no member 'third'"},
        {"m_Component = [(4, 5)]\n", 1, "'second' takes a reference (@Name) or null, not a number"},
        {"m_Component = [(4, @X)]\n", 1, "unexpected reference"},
    };
    const TypeTree classTree = ClassTree(kGameObjectClassID);
    FieldEncoder encoder(&NoReferences);
    for (const Case& c : cases)
    {
        TypeTree stored;
        std::vector<uint8_t> bytes;
        std::string message;
        int line = 0;
        EXPECT_FALSE(encoder.EncodeObject(classTree, ParseFields(c.fields), stored, bytes, message, line)) << c.fields;
        EXPECT_EQ(message, c.message) << c.fields;
        // The table counts lines within its own text; the added block header accounts for the
        // extra one.
        EXPECT_EQ(line, c.line + 1) << c.fields;
    }
}
} // namespace

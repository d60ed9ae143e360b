/*
 * Pins down how source text becomes a SourceDocument and how failures are worded. One full scene
 * text is parsed and its nested blocks, fields and values are checked, then a table of broken
 * texts is compared with exact error strings, and last a path that cannot be read. Both entry
 * points return a bool and fill a document and an error string owned by the caller.
 */
#include <gtest/gtest.h>

#include "Tools/BundleBuilder/BundleSource.h"

namespace
{
TEST(BundleSource, ParsesBlocksFieldsAndEveryValueKind)
{
    const char* text =
        "# comment\n"
        "gameobject \"Player One\"\n"
        "  m_Layer = 5\n"
        "  component Transform\n"
        "    m_LocalPosition = (1, -2.5, 3e2)\n"
        "    m_Father = @\"World\"\n"
        "  end\n"
        "  component MonoBehaviour   # trailing comment\n"
        "    m_Script = @Logger:MonoScript\n"
        "    list = [\n"
        "      { a = 1, \"b c\" = \"x\\\"y\" },\n"
        "      { a = 2, \"b c\" = \"\" }\n"
        "    ]\n"
        "    flag = true\n"
        "    none = null\n"
        "  end\n"
        "end\n";
    // The references taken below point into this document, so it has to stay alive and unchanged
    // until the last check. Counts are asserted before anything is indexed, since an EXPECT would
    // carry on past a short vector.
    SourceDocument document;
    std::string error;
    ASSERT_TRUE(ParseSourceDocument("scene.scene", text, document, error)) << error;
    ASSERT_EQ(document.blocks.size(), 1u);
    const SourceBlock& gameObject = document.blocks[0];
    EXPECT_EQ(gameObject.keyword, "gameobject");
    EXPECT_EQ(gameObject.name, "Player One");
    EXPECT_TRUE(gameObject.hasName);
    EXPECT_EQ(gameObject.line, 2);
    ASSERT_EQ(gameObject.fields.size(), 1u);
    EXPECT_EQ(gameObject.fields[0].value.text, "5");
    ASSERT_EQ(gameObject.children.size(), 2u);

    const SourceBlock& transform = gameObject.children[0];
    EXPECT_EQ(transform.className, "Transform");
    const SourceValue& position = transform.FindField("m_LocalPosition")->value;
    ASSERT_EQ(position.kind, SourceValue::kTuple);
    ASSERT_EQ(position.items.size(), 3u);
    // Numbers keep their spelling from the source: 3e2 stays 3e2 and is not turned into 300 here.
    EXPECT_EQ(position.items[1].text, "-2.5");
    EXPECT_EQ(position.items[2].text, "3e2");
    EXPECT_EQ(transform.FindField("m_Father")->value.kind, SourceValue::kReference);
    EXPECT_EQ(transform.FindField("m_Father")->value.text, "World");

    const SourceBlock& behaviour = gameObject.children[1];
    const SourceValue& script = behaviour.FindField("m_Script")->value;
    // The colon splits a reference, so @Logger:MonoScript gives the text Logger and the member
    // MonoScript.
    EXPECT_EQ(script.text, "Logger");
    EXPECT_EQ(script.member, "MonoScript");
    const SourceField* list = behaviour.FindField("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->line, 10);
    ASSERT_EQ(list->value.items.size(), 2u);
    // Members are name and value pairs in written order; index 1 is the quoted name with a space
    // in it.
    EXPECT_EQ(list->value.items[0].fields[1].first, "b c");
    EXPECT_EQ(list->value.items[0].fields[1].second.text, "x\"y");
    EXPECT_EQ(list->value.items[1].line, 12);
    EXPECT_EQ(behaviour.FindField("flag")->value.kind, SourceValue::kBool);
    EXPECT_EQ(behaviour.FindField("none")->value.kind, SourceValue::kNull);
    EXPECT_EQ(behaviour.FindField("absent"), nullptr);
}

TEST(BundleSource, ErrorsNameTheFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"gameobject \"A\"\n  m_Layer = \n end\n", "a.scene:2: expected a value, found the end of the line"},
        {"gameobject \"A\"\n  m_Layer = 1\n", "a.scene:1: the block 'gameobject' has no matching 'end'"},
        {"gameobject \"A\n", "a.scene:1: unterminated string"},
        {"gameobject \"A\"\n  x = (1, 2\n\n", "a.scene:2: the '(' opened here is never closed"},
        {"gameobject \"A\"\n  x = 1\n  x = 2\nend\n", "a.scene:3: the field 'x' is given twice"},
        {"gameobject \"A\"\n  x = { a = 1, a = 2 }\nend\n", "a.scene:2: the member 'a' is given twice"},
        {"gameobject \"A\"\n  x = word\nend\n", "a.scene:2: expected a value, found 'word' (strings are written in double quotes)"},
        {"gameobject \"A\"\n  x = 1 2\nend\n", "a.scene:2: expected the end of the line, found '2'"},
        {"gameobject \"A\"\n  x = \"a\\q\"\nend\n", "a.scene:2: unknown escape \\q in a string"},
        {"gameobject \"A\"\n  x = @\nend\n", "a.scene:2: expected a name after '@', found the end of the line"},
        {"gameobject \"A\"\n  \"a b\" 1\nend\n", "a.scene:2: expected '=' after the field name \"a b\""},
        {"end\n)\n", "a.scene:2: unexpected ')'"},
        {"gameobject \"A\"\n  x = $\nend\n", "a.scene:2: unexpected character '$'"},
    };
    for (const Case& c : cases)
    {
        SourceDocument document;
        std::string error;
        EXPECT_FALSE(ParseSourceDocument("a.scene", c.text, document, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(BundleSource, MissingFileIsNamed)
{
    SourceDocument document;
    std::string error;
    EXPECT_FALSE(ReadSourceDocument("/nonexistent/level9.scene", document, error));
    EXPECT_EQ(error, "/nonexistent/level9.scene: cannot be read");
}
} // namespace

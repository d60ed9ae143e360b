/*
 * Pins the path helpers with literal inputs and literal results. The larger groups of cases sit in
 * tables that one loop walks, streaming the inputs into the failure message so that a broken row
 * names itself. The tests share only the constant normalising table, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Files/PathNameUtility.h"

namespace
{
struct NormalizeCase
{
    const char* input;
    // When set, a ".." with nothing left to cancel is dropped and the result has no leading slash:
    // "/../../etc/x" becomes "etc/x", while "../x" with this flag clear keeps its climb.
    bool relative;
    const char* expected;
};

const NormalizeCase kNormalizeCases[] = {
    {"/a/./b/../c", false, "/a/c"},
    {"a//b/", false, "a/b/"},
    {"../x", false, "../x"},
    {"../x", true, "x"},
    {"/../../etc/x", true, "etc/x"},
    {"/", false, ""},
    {"a/..", false, ""},
    {"C:\\dir\\file", false, "/dir/file"},
    // ".." never cancels a previous "..": the path must keep climbing.
    {"../../x", false, "../../x"},
    {"a/../../x", false, "../x"},
    {"a/../../../x", false, "../../x"},
    {"a/../../x", true, "x"},
    {"//?/C:/x", false, "/x"},
    {"//?/UNC/server/share/x", false, "/x"},
    {"//./name/x", false, "/x"},
    {"//server/share/x", false, "/x"},
};

TEST(PathNameTests, NormalizePathTable)
{
    for (const NormalizeCase& row : kNormalizeCases)
        EXPECT_EQ(NormalizePath(row.input, row.relative), row.expected) << row.input << " relative=" << row.relative;
}

// A streamed file's entry name may be a long run of separators: it collapses like a short one.
TEST(PathNameTests, NormalizePathCollapsesALongRunOfSeparators)
{
    const std::string name = "a" + std::string(1 << 20, '/') + "b";
    EXPECT_EQ(NormalizePath(name, true), "a/b");
    EXPECT_EQ(NormalizePath(std::string(1 << 20, '/'), false), "");
}

struct AppendCase
{
    const char* a;
    const char* b;
    const char* expected;
};

TEST(PathNameTests, AppendPathNameSeams)
{
    // At most one slash is taken away or added at the seam: "a//" and "//b" bring four and three
    // remain. An empty side adds none.
    const AppendCase cases[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a//", "//b", "a///b"},
        {"", "/b", "/b"},
        {"a", "", "a"},
    };
    for (const AppendCase& row : cases)
        EXPECT_EQ(AppendPathName(row.a, row.b), row.expected) << row.a << " + " << row.b;
    std::string in = "x/";
    AppendPathNameTo(in, "/y");
    EXPECT_EQ(in, "x/y");
}

TEST(PathNameTests, ComponentsAndExtensions)
{
    EXPECT_EQ(GetPathNameExtension("dir.d/file"), "");
    // A leading dot counts as the start of an extension, but a dot in a folder name does not.
    EXPECT_EQ(GetPathNameExtension(".profile"), "profile");
    EXPECT_EQ(GetPathNameExtension("a/b.tar.gz"), "gz");
    EXPECT_EQ(DeletePathNameExtension("dir.d/file"), "dir.d/file");
    EXPECT_EQ(DeletePathNameExtension("dir/file.txt"), "dir/file");
    EXPECT_EQ(AppendPathNameExtension("a", ""), "a");
    EXPECT_EQ(AppendPathNameExtension("a", "b"), "a.b");
    EXPECT_EQ(GetLastPathNameComponent("a/b/c"), "c");
    EXPECT_EQ(GetLastPathNameComponent("abc"), "abc");
    EXPECT_EQ(DeleteLastPathNameComponent("a/b/c"), "a/b");
    EXPECT_EQ(DeleteLastPathNameComponent("abc"), "");
    EXPECT_EQ(StripLeadingSlash("/a"), "a");
    // The slash goes only when something other than a slash follows it.
    EXPECT_EQ(StripLeadingSlash("/"), "/");
    EXPECT_EQ(StripLeadingSlash("//a"), "//a");
}

TEST(PathNameTests, SplitSkipAndSeparators)
{
    const char* text = "/a//b/";
    std::vector<std::string> pieces = SplitString(text, strlen(text), '/');
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "b");

    const char* path = "x/mem://a";
    // With the last argument false the prefix may sit anywhere, and the slashes after it are
    // skipped too. With true it must come first, otherwise the same pointer comes back.
    EXPECT_STREQ(SkipPrefix(path, "mem:", 4, false), "a");
    EXPECT_EQ(SkipPrefix(path, "mem:", 4, true), path);
    EXPECT_STREQ(SkipPrefix("mem:/b", "mem:", 4, true), "b");

    char buffer[] = "a\\b\\c";
    ConvertSeparatorsToSlash(buffer);
    EXPECT_STREQ(buffer, "a/b/c");
    // The slashes are at 1 and 3; the result is the index just past the second.
    EXPECT_EQ(FindNthSlash("a/b/c", 0, 2), 4u);
    EXPECT_EQ(FindNthSlash("abc", 1, 1), 1u);
}
}

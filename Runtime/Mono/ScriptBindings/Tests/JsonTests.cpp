/*
 * Runs the managed JSON reader and writer on tables of texts and compares what comes back as
 * strings. JsonCall is the common way in, and any exception there fails the test, so malformed
 * input must be answered by a result and not by a throw. The reader tests look at the parsed tree,
 * the writer tests at the written text, and the round trips at both in turn.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"

using namespace BindingsTest;

namespace
{
std::string JsonCall(const char* method, std::vector<void*> arguments)
{
    return ToString(CallOk("JsonCalls", method, std::move(arguments)));
}

std::string JsonRead(const char* text)
{
    return JsonCall("Read", {Str(text)});
}
} // namespace

// What the reader makes of each text: the tree (see JsonCalls.Read) or "fail"; none throws.
TEST(SimpleJsonReader, Cases)
{
    struct Row
    {
        const char* text;
        const char* expected;
    };
    // In the expected trees L marks an integer, D a floating-point number, S a string, T and F the
    // booleans. Commas are optional and may repeat, but a colon is required. A repeated key keeps
    // its first place and takes the last value: a = 1, b = 2, a = 3 reads as {a:L3,b:L2}. Text
    // after a complete value is not always refused, as "truex" shows.
    const Row rows[] = {
        {nullptr, "null"},
        {"", "fail"},
        {" \t\r\n ", "fail"},
        {"[1,,2,]", "[L1,L2]"},
        {"[1 2]", "[L1,L2]"},
        {"{\"a\":1,}", "{a:L1}"},
        {"{,\"a\":1,,\"b\":true}", "{a:L1,b:T}"},
        {"{\"b\":1,\"a\":2,\"c\":[]}", "{b:L1,a:L2,c:[]}"},
        {"{\"a\":1,\"b\":2,\"a\":3}", "{a:L3,b:L2}"},
        {"12", "L12"},
        {"1.5", "D1.5"},
        {"1e3", "D1000"},
        {"1E3", "D1000"},
        {"-0", "L0"},
        {"-12.5e-1 ", "D-1.25"},
        {"99999999999999999999", "fail"},
        {"1.2.3", "fail"},
        {"-", "fail"},
        {"truex", "T"},
        {"false", "F"},
        {"null", "null"},
        {"fals", "fail"},
        {"nul", "fail"},
        {"x", "fail"},
        {"[", "fail"},
        {"]", "fail"},
        {"{\"a\" 1}", "fail"},
        {"{\"a\":}", "fail"},
        {"\"a\\qb\"", "S\"ab\""},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "S\"\"\\/\\u0008\\u000C\\u000A\\u000D\\u0009\""},
        {"\"\\u00e9\\u0041\"", "S\"\\u00E9A\""},
        {"\"\\ud83d\\ude00\"", "S\"\\uD83D\\uDE00\""},
        {"\"\\ud83d x\"", "fail"},
        {"\"\\ud83d\\u0041\"", "fail"},
        {"\"\\ude00\"", "fail"},
        {"\"\\uzzzz\"", "fail"},
        {"\"\\u12\"", "fail"},
        {"\"abc", "fail"},
        {"\"ab\\", "fail"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(JsonRead(row.text), row.expected) << (row.text != nullptr ? row.text : "(null)");
}

// Nesting up to the limit reads; one level more, or a hostile depth, fails without exhausting the stack.
TEST(SimpleJsonReader, DepthLimit)
{
    const int limit = 128;
    int depths[] = {limit, limit + 1, 200000};
    // The innermost array holds the number 1, so 128 brackets open and close around L1.
    EXPECT_EQ(JsonCall("ReadNested", {&depths[0]}), std::string(limit, '[') + "L1" + std::string(limit, ']'));
    EXPECT_EQ(JsonCall("ReadNested", {&depths[1]}), "fail");
    EXPECT_EQ(JsonCall("ReadNested", {&depths[2]}), "fail");
}

TEST(SimpleJsonWriter, Cases)
{
    // One row per line of the script's answer, in the same order. Line breaks inside values are
    // written as \n escapes and so do not split a row. The control character 1 and the non-ASCII
    // letter are expected unescaped.
    const std::vector<std::string> expected = {
        R"(["a\tb/c"])",
        "true",
        "false",
        "null",
        std::string(R"("q\"\\\b\f\n\r)") + "\x01\xc3\xa9\"",
        "[42,42,-5,18446744073709551615,7,-3,1.5,0.1,2.25]",
        R"({"z":"later","a":[true,false,null]})",
        R"({"k":"v"})",
        "7",
        R"("2024-05-06T07:08:09Z")",
        R"({"empty":false,"count":3,"name":"box","kind":7})",
        R"("0f8fad5b-d9cb-469f-a165-70867728950e")",
        R"("http://127.0.0.1:8080/a/b")",
    };
    std::istringstream lines(JsonCall("WriteCases", {}));
    std::string line;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Stops at a missing row; otherwise the old content of line would be compared again.
        ASSERT_TRUE(std::getline(lines, line)) << "row " << i;
        EXPECT_EQ(line, expected[i]) << "row " << i;
    }
    // Fails if the script writes more rows than the table has.
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(SimpleJsonWriter, NestedRoundTrips)
{
    struct Row
    {
        const char* text;
        const char* written;
    };
    const Row rows[] = {
        {R"({"b":[1,2.5,{"c":null}],"a":"x\ny","d":{"e":[[]]}})", R"({"b":[1,2.5,{"c":null}],"a":"x\ny","d":{"e":[[]]}})"},
        {" { \"a\" : [ true , false ] , \"s\" : \"\\u00e9\\/\" } ", "{\"a\":[true,false],\"s\":\"\xc3\xa9/\"}"},
        {"[-0.5,1e3,-7]", "[-0.5,1000,-7]"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(JsonCall("RoundTrip", {Str(row.text)}), row.written) << row.text;
}

TEST(SimpleJsonWriter, ContainersAndRefusedValues)
{
    EXPECT_EQ(JsonCall("Containers", {}), R"(refused|True|False|ba|{"a":"x"}|1|argument-null|[1,"s"]|null)");
}

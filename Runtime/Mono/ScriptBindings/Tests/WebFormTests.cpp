#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"

using namespace BindingsTest;

namespace
{
std::string FormCall(const char* method, std::vector<void*> arguments = {})
{
    return ToString(CallOk("WebFormCalls", method, std::move(arguments)));
}
} // namespace

TEST(WWWForm, ExampleBodyByteForByte)
{
    EXPECT_EQ(FormCall("ExampleBody"), "a=1&b+c=x%26y");
}

TEST(WWWForm, NamesAreUtf8AndValuesKeepTheirEncoding)
{
    EXPECT_EQ(FormCall("OtherBodies"), "n%c3%a9=%c3%a9%3d%2b%25&l=%e9|0|application/x-www-form-urlencoded|1");
}

// Bytes 0x7F and above and control bytes are escaped with lower-case digits; a space becomes "+".
TEST(WWWTranscoder, EscapesHighAndControlBytesAndReplacesSpaces)
{
    // 0x7F 0x80 0xFF, space, 'A', 0x00 0x1F, "%&=+~-_."
    EXPECT_EQ(FormCall("Encode", {Str("7f80ff2041001f25263d2b7e2d5f2e")}), "%7f%80%ff+A%00%1f%25%26%3d%2b~-_.");
}

// Each form draws exactly 40 numbers from the shared generator for its boundary.
TEST(WWWForm, TwoFormsDrawEightyNumbers)
{
    const uint32_t seed = 20261218;
    GetGlobalRandom().SetSeed(seed);
    const std::string boundary = FormCall("TwoForms");

    Rand expected(seed);
    std::string expectedBoundary;
    for (int i = 0; i < 80; ++i)
    {
        const int r = 48 + int(expected.Get() % 62);
        const int a = r < 58 ? r : r + 7;
        if (i < 40)
            expectedBoundary += char(a <= 90 ? a : a + 6);
    }
    EXPECT_EQ(boundary, expectedBoundary);
    EXPECT_EQ(GetGlobalRandom().x, expected.x);
    EXPECT_EQ(GetGlobalRandom().w, expected.w);
}

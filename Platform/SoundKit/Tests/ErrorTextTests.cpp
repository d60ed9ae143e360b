/*
 * Checks that result codes below kResultCount have distinct, non-empty texts and that codes
 * outside the range share the unknown text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/SoundKit/SoundKit.h"

using namespace SoundKit;

TEST(SoundKitErrorText, EveryCodeHasItsOwnTextAndOthersAreUnknown)
{
    std::set<std::string> texts;
    for (int code = 0; code < kResultCount; ++code)
    {
        std::string text = ErrorText(Result(code));
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, "Unknown error.") << code;
        texts.insert(text);
    }
    // The set drops duplicates, so two codes sharing a text would make it smaller.
    EXPECT_EQ(texts.size(), size_t(kResultCount));
    EXPECT_STREQ(ErrorText(Result(96)), "Unknown error.");
    EXPECT_STREQ(ErrorText(Result(-1)), "Unknown error.");
}

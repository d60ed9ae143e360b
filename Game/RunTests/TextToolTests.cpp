#include <gtest/gtest.h>

#include <string>

#include "Game/RunTests/PanelTestSupport.h"
#include "Runtime/Text/Font.h"

using namespace PanelTest;

namespace
{
class TextToolTest : public PanelPartsTest
{
protected:
    void Build(bool primary)
    {
        Object* defaultFont = MakeAsset(TextRendering::Font::kClassID, "Default");
        Object* otherFont = MakeAsset(TextRendering::Font::kClassID, "Other");
        CallOk("TextToolCalls", "Build", {Wrap(defaultFont), Wrap(otherFont), &primary});
        TagObject("Play", "Translate");
        TagObject("Best", "Translate");
    }

    void TearDown() override
    {
        CallOk("TextToolCalls", "Destroy");
        PanelPartsTest::TearDown();
    }
};
} // namespace

// Each language's font (the other one with its size) on every tagged text, and the entry under the
// object's name in upper case; untagged texts and tagged ones without an entry keep their text.
TEST_F(TextToolTest, TaggedTextsTakeTheLanguagesFontAndTheirEntryInUpperCase)
{
    struct Case
    {
        bool primary;
        const char* texts;
    };
    const Case cases[] = {
        {true, "Play:Default:20:TAP TO PLAY | Best:Default:20:Best in the scene | Plain:none:20:Plain in the scene"},
        {false, "Play:Other:28:TIPPEN UND GRÜN SPIELEN | Best:Other:28:Best in the scene | Plain:none:20:Plain in the scene"},
    };
    for (const Case& c : cases)
    {
        Build(c.primary);
        CallOk("TextToolCalls", "Apply");
        EXPECT_EQ(c.texts, CallText("TextToolCalls", "Texts")) << (c.primary ? "default language" : "other language");
        CallOk("TextToolCalls", "Destroy");
    }
}

// The language is applied once, when the tool starts.
TEST_F(TextToolTest, TheToolAppliesTheLanguageWhenItStarts)
{
    Build(true);
    StepFrames(1);
    EXPECT_EQ("Play:Default:20:TAP TO PLAY | Best:Default:20:Best in the scene | Plain:none:20:Plain in the scene",
              CallText("TextToolCalls", "Texts"));
}

TEST_F(TextToolTest, ATaggedObjectWithoutATextStopsWithTheNullReferenceError)
{
    Build(true);
    CallOk("TextToolCalls", "MakeBare", {Str("Bare")});
    TagObject("Bare", "Translate");
    ScriptingException* exception = nullptr;
    Call("TextToolCalls", "Apply", {}, &exception);
    EXPECT_EQ("System.NullReferenceException", UITest::Describe(exception).substr(0, 29));
}

/*
 * Drives the managed number display and its popups through NumberCalls and compares text
 * descriptions of the sprites they show. The fixture fills a resource manager with named sprites
 * and creates a fresh display at x = 1 for each test. Calls that may throw go through Numbers,
 * which turns the outcome into a class name, while the reading helpers fail the test on an
 * exception. Popup lifetimes are measured by stepping frames at a fixed rate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Tests/GameTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/RenderingTestClasses.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/ResourceManager.h"

using namespace GameTest;

namespace
{
// A number display whose digit sprites are named "d0" to "d9" and popup sprites "p0" to "p9".
class NumberToolTest : public testing::Test
{
protected:
    // The manager is in its slot and filled before Create runs, so a sprite lookup made from there
    // on can find its path.
    void SetUp() override
    {
        m_Resources = static_cast<ResourceManager*>(Object::Produce(ResourceManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotResourceManager, m_Resources);
        for (int d = 0; d < 10; ++d)
        {
            // For d = 3 the path digits/3 holds the sprite d3 and popup/3 holds p3, so the
            // expected texts tell the two sets apart.
            AddSprite("digits/" + std::to_string(d), "d" + std::to_string(d));
            AddSprite("popup/" + std::to_string(d), "p" + std::to_string(d));
        }
        // Value arguments travel as pointers, so the local has to live until the call returns.
        float originX = 1.0f;
        CallOkIn("NumberCalls", "Create", {&originX});
    }

    // The managed display goes first, while its sprites still exist. The slot is emptied before
    // the manager is destroyed, so that it does not point at a dead object.
    void TearDown() override
    {
        CallOkIn("NumberCalls", "Destroy");
        SetGameManagerAt(kGameManagerSlotResourceManager, nullptr);
        DestroySingleObject(m_Resources);
        for (Sprite* sprite : m_Sprites)
            DestroySingleObject(sprite);
    }

    void AddSprite(const std::string& path, const std::string& name)
    {
        auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->SetName(name.c_str());
        // Kept as a plain pointer for TearDown, which destroys each sprite itself after the
        // manager.
        m_Sprites.push_back(sprite);
        m_Resources->m_Container.insert({path, PPtr<Object>(sprite)});
    }

    std::string Numbers(const char* method, std::vector<void*> arguments = {})
    {
        ScriptingException* exception = nullptr;
        CallIn("NumberCalls", method, std::move(arguments), &exception);
        return ExceptionClass(exception);
    }

    std::string Digits() { return CallTextIn("NumberCalls", "Digits"); }

    // The tint of every digit child, in child order.
    std::vector<ColorRGBA> Tints()
    {
        auto* container = static_cast<Transform*>(ScriptingObjectGetCachedPtr(CallOkIn("NumberCalls", "Container")));
        std::vector<ColorRGBA> tints;
        // A null container yields an empty list.
        for (int i = 0; container != nullptr && i < container->GetChildrenCount(); ++i)
        {
            auto* renderer = static_cast<SpriteRenderer*>(container->GetChild(i).GetGameObject().QueryComponentByType(kSpriteRendererClassID));
            tints.push_back(renderer->GetColor());
        }
        return tints;
    }

    ResourceManager* m_Resources = nullptr;
    std::vector<Sprite*> m_Sprites;
};
}

TEST_F(NumberToolTest, SlotsShowTheLowestDigitsPaddedWithZeros)
{
    struct Case
    {
        int slots;
        int value;
        const char* digits;
    };
    // Slots lie 0.38 apart, centred on the origin 1: three stand at 0.62, 1 and 1.38. A value too
    // long for them loses its leading digits, so 1234 shows 234.
    const Case cases[] = {
        {3, 7, "Digit0:d0@0.62,0.5 Digit1:d0@1,0.5 Digit2:d7@1.38,0.5"},
        {3, 1234, "Digit0:d2@0.62,0.5 Digit1:d3@1,0.5 Digit2:d4@1.38,0.5"},
        {1, 0, "Digit0:d0@1,0.5"},
    };
    for (const Case& c : cases)
    {
        // Removes the display left by SetUp or by the previous case, so that no old digit children
        // show up in the text.
        CallOkIn("NumberCalls", "Destroy");
        float originX = 1.0f;
        CallOkIn("NumberCalls", "Create", {&originX});
        int slots = c.slots, value = c.value;
        Numbers("SetSlots", {&slots});
        EXPECT_EQ("<none>", Numbers("ShowPadded", {&value}));
        EXPECT_EQ(c.digits, Digits()) << c.slots << " slots showing " << c.value;
    }
}

TEST_F(NumberToolTest, ReLayingFewerSlotsMovesOnlyThoseChildren)
{
    int four = 4, two = 2, value = 5678;
    Numbers("SetSlots", {&four});
    Numbers("ShowPadded", {&value});
    ASSERT_EQ("Digit0:d5@0.43,0.5 Digit1:d6@0.81,0.5 Digit2:d7@1.19,0.5 Digit3:d8@1.57,0.5", Digits());
    Numbers("SetSlots", {&two});
    // Two slots centred on 1 stand at 0.81 and 1.19 and restart at zero. Digit2 and Digit3 keep
    // their old sprites and places, so Digit2 now shares 1.19 with Digit1.
    EXPECT_EQ("Digit0:d0@0.81,0.5 Digit1:d0@1.19,0.5 Digit2:d7@1.19,0.5 Digit3:d8@1.57,0.5", Digits());
}

TEST_F(NumberToolTest, AlphaRecoloursTheSlots)
{
    int three = 3;
    Numbers("SetSlots", {&three});
    for (const ColorRGBA& tint : Tints())
        EXPECT_EQ(ColorRGBA(1, 1, 1, 0.3f), tint);
    float alpha = 0.8f;
    Numbers("SetAlpha", {&alpha});
    const std::vector<ColorRGBA> tints = Tints();
    // The count is asserted because the loop below would check nothing on an empty list.
    ASSERT_EQ(3u, tints.size());
    for (const ColorRGBA& tint : tints)
        EXPECT_EQ(ColorRGBA(1, 1, 1, 0.8f), tint);
}

TEST_F(NumberToolTest, APopupIsNamedByItsCounterAndRemovedAfterItsFade)
{
    int value = 42;
    float x = 1.0f, y = 2.0f;
    Numbers("ShowPopup", {&value, &x, &y});
    // Two popup digits stand 0.2 apart around the popup's centre, hence -0.1 and 0.1; a single
    // digit stands at 0.
    EXPECT_EQ("1,2 p4@-0.1 p2@0.1", CallTextIn("NumberCalls", "Popup", {Str("NumberPopup1")}));
    // Five frames at 10 per second make 0.5 seconds, and the two further ones make 0.7, so the
    // removal falls between those times.
    StepFrames(5, 10);
    EXPECT_EQ("1,2 p4@-0.1 p2@0.1", CallTextIn("NumberCalls", "Popup", {Str("NumberPopup1")})) << "still fading";
    StepFrames(2, 10);
    EXPECT_EQ("absent", CallTextIn("NumberCalls", "Popup", {Str("NumberPopup1")}));

    value = 7;
    Numbers("ShowPopup", {&value, &x, &y});
    // The counter goes on after the first popup is gone, so the second one gets the number 2.
    EXPECT_EQ("1,2 p7@0", CallTextIn("NumberCalls", "Popup", {Str("NumberPopup2")}));
}

TEST_F(NumberToolTest, ANegativeValueStopsAtTheMinusSignWithTheFormatError)
{
    int three = 3, value = -5;
    Numbers("SetSlots", {&three});
    EXPECT_EQ("System.FormatException", Numbers("ShowPadded", {&value}));
    // Digits are placed from the right: the 5 lands in Digit2, then the sign throws, and the other
    // two slots keep the zeros that SetSlots gave them.
    EXPECT_EQ("Digit0:d0@0.62,0.5 Digit1:d0@1,0.5 Digit2:d5@1.38,0.5", Digits()) << "the digits before the sign are shown";
}

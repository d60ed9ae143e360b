/*
 * Drives the input manager as a frame would: key, mouse and joystick state is set first,
 * ProcessInput turns it into axis values, and ResetThisFrame then forgets the presses and releases
 * of the frame. Key codes and names are checked first, because the other tests look codes up by
 * name. The axis tests use the default axes by index, so they depend on the order that
 * DefaultAxesAreTheEighteenKnownOnes pins down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Player/InputManager.h"

namespace
{
// Produces a new manager for each test, so held keys and changed axis settings do not carry over.
// It is used directly, without being put in a game manager slot.
class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration lasts for the process, and another test may have done it already.
        if (Object::GetClassRecord(kInputManagerClassID) == nullptr)
            InputManager::RegisterClass();
        InputManager::InitializeClass();
        input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, input);
    }
    void TearDown() override { DestroySingleObject(input); }

    InputAxis& AxisAt(size_t index) { return input->GetAxes()[index]; }
    // Keeps the order of a real frame: axes are processed before the presses are forgotten.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            input->ProcessInput(1.0f / 60.0f);
            input->ResetThisFrame();
        }
    }

    InputManager* input = nullptr;
};
} // namespace

TEST(KeyNames, NameAndCodeAgreeBothWays)
{
    InputManager::InitializeClass();
    struct Row
    {
        int code;
        const char* name;
    };
    // Codes run in blocks. Joystick buttons start at 330 with 20 per joystick, the first block
    // having no joystick number: "joystick 2 button 3" is 330 + 2 x 20 + 3 = 373. Mouse buttons
    // count from 323, and "world" keys from 160.
    const Row rows[] = {
        {8, "backspace"},
        {13, "return"},
        {32, "space"},
        {33, "!"},
        {48, "0"},
        {64, "@"},
        {91, "["},
        {97, "a"},
        {122, "z"},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {265, "[9]"},
        {266, "[.]"},
        {271, "enter"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {300, "numlock"},
        {306, "left ctrl"},
        {313, "alt gr"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {373, "joystick 2 button 3"},
        {569, "joystick 11 button 19"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.name, KeyToString(row.code)) << row.code;
        EXPECT_EQ(row.code, StringToKey(row.name)) << row.name;
    }
}

TEST(KeyNames, UnnamedCodesAndUnknownNames)
{
    InputManager::InitializeClass();
    // Gaps within the range and codes outside it, negative ones included, give the same empty
    // name. Capital letters have no codes of their own: 65 and 90 are unnamed, while 97 is "a".
    for (int code : {0, 1, 7, 10, 37, 65, 90, 123, 159, 297, 299, -1, 570, 100000})
        EXPECT_EQ("", KeyToString(code)) << code;
    // Matching is case-sensitive, and 0 is the answer for an unknown name, which is unambiguous
    // because code 0 has no name.
    for (const char* name : {"", "Left Ctrl", "A", "joystick 12 button 0", "mouse 7", "%"})
        EXPECT_EQ(0, StringToKey(name)) << name;

    int named = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
        named += KeyToString(code).empty() ? 0 : 1;
    // 240 is the joystick part, 12 blocks of 20 buttons (330 to 569); the other 238 lie below it.
    // The total catches a name gained or lost that the sample rows miss.
    EXPECT_EQ(238 + 240, named);
}

TEST_F(InputManagerTest, PressAndReleaseWithinOneFrame)
{
    const int key = StringToKey("space");
    input->SetKeyState(key, true);
    input->SetKeyState(key, true);
    input->SetKeyState(key, false);
    // The key is already up, yet it reads as held until the frame ends, so a tap shorter than a
    // frame is not lost to code that polls GetKey.
    EXPECT_TRUE(input->GetKey(key));
    EXPECT_TRUE(input->GetKeyDown(key));
    EXPECT_TRUE(input->GetKeyUp(key));
    input->ResetThisFrame();
    EXPECT_FALSE(input->GetKey(key));
    EXPECT_FALSE(input->GetKeyDown(key));
    EXPECT_FALSE(input->GetKeyUp(key));
}

TEST_F(InputManagerTest, HeldKeyGoesDownOnceAndResetForgetsIt)
{
    input->SetKeyState(323, true);
    input->ResetThisFrame();
    // Key repeat sends the press again while the key is held; that must not count as a new one.
    input->SetKeyState(323, true);
    EXPECT_TRUE(input->GetMouseButton(0));
    EXPECT_FALSE(input->GetMouseButtonDown(0));
    input->ResetInputAxes();
    EXPECT_FALSE(input->GetMouseButton(0));
    // The reset dropped the held state, so the same call now counts as a first press.
    input->SetKeyState(323, true);
    EXPECT_TRUE(input->GetMouseButtonDown(0));
}

// Bad indices are ignored on writing and read as false or 0, so callers need no range check.
TEST_F(InputManagerTest, OutOfRangeCodesAndJoysticksAreRefused)
{
    input->SetKeyState(kKeyCodeCount, true);
    input->SetKeyState(-1, true);
    EXPECT_FALSE(input->GetKey(kKeyCodeCount));
    EXPECT_FALSE(input->GetKeyDown(-1));
    // Mouse buttons are offset from 323, so 400 would land at 723, beyond the key table.
    EXPECT_FALSE(input->GetMouseButtonUp(400));
    input->SetJoystickAxis(12, 0, 1);
    input->SetJoystickAxis(0, 20, 1);
    EXPECT_EQ(0, input->GetJoystickAxis(12, 0));
    EXPECT_EQ(0, input->GetJoystickAxis(-1, 0));
}

TEST_F(InputManagerTest, DefaultAxesAreTheEighteenKnownOnes)
{
    // Names repeat on purpose: one name can have a key axis and a joystick axis. Index 0 is the
    // keyboard "Horizontal", 6 to 8 belong to the mouse, and 9 and 10 are the joystick pair.
    const auto& axes = input->GetAxes();
    ASSERT_EQ(18u, axes.size());
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                           "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                           "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < axes.size(); ++i)
    {
        EXPECT_EQ(names[i], axes[i].m_Name) << i;
        // The stored hash must stay in step with the name.
        EXPECT_EQ(HashString(names[i]), axes[i].nameHash) << i;
    }
    EXPECT_EQ(StringToKey("left ctrl"), axes[2].positiveButton);
    EXPECT_EQ(323, axes[2].altPositiveButton);
    // The vertical joystick axis is inverted, which is why the signs differ in the dead zone test.
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(StringToKey("joystick button 1"), axes[17].altPositiveButton);
}

// One frame moves the value by 3 x 1/60 = 0.05, so 20 frames reach 1. After release it falls at
// the same speed: 10 frames leave 0.5. The raw value skips the ramp and is 1 or 0 at once.
TEST_F(InputManagerTest, KeyAxisRampsToOneAndFallsBackToZero)
{
    input->SetKeyState(StringToKey("right"), true);
    float previous = 0;
    for (int frame = 1; frame <= 20; ++frame)
    {
        input->ProcessInput(1.0f / 60.0f);
        input->ResetThisFrame();
        EXPECT_NEAR(std::min(1.0f, 0.05f * frame), AxisAt(0).value, 1e-4f) << frame;
        EXPECT_GT(AxisAt(0).value, previous);
        previous = AxisAt(0).value;
        EXPECT_EQ(1, AxisAt(0).rawValue);
    }
    EXPECT_EQ(1, input->GetAxis("Horizontal"));
    input->SetKeyState(StringToKey("right"), false);
    RunFrames(10);
    EXPECT_NEAR(0.5f, AxisAt(0).value, 1e-4f);
    EXPECT_EQ(0, input->GetAxisRaw("Horizontal"));
    // Fifteen frames could take off 0.75 but only 0.5 is left, so the fall must stop at zero and
    // not swing negative.
    RunFrames(15);
    EXPECT_EQ(0, AxisAt(0).value);
}

TEST_F(InputManagerTest, SnapJumpsToZeroWhenPressedAgainstTheValue)
{
    struct Row
    {
        bool snap;
        float expected;
    };
    // Without snap the value falls by dt x (sensitivity + gravity) while it is still positive.
    for (Row row : {Row{true, 0.0f}, Row{false, 0.6f - 0.1f}})
    {
        AxisAt(0).snap = row.snap;
        AxisAt(0).value = 0.6f;
        input->SetKeyState(StringToKey("left"), true);
        input->ProcessInput(1.0f / 60.0f);
        EXPECT_NEAR(row.expected, AxisAt(0).value, 1e-5f) << row.snap;
        EXPECT_EQ(-1, AxisAt(0).rawValue);
        // Releases "left", so the next row begins with a new press.
        input->ResetInputAxes();
    }
    AxisAt(0).snap = true;
    AxisAt(0).value = 0.3f;
    input->SetKeyState(StringToKey("right"), true);
    // "a" is the second negative key of this axis, so both directions are held and cancel out. The
    // raw value is 0, yet the value stays at 0.3: gravity does not act while keys are down.
    input->SetKeyState(StringToKey("a"), true);
    input->ProcessInput(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(0.3f, AxisAt(0).value);
    EXPECT_EQ(0, AxisAt(0).rawValue);
}

TEST_F(InputManagerTest, JoystickAxisClampsAndAppliesDeadZone)
{
    struct Row
    {
        float joystick;
        float horizontal;
        float vertical;
    };
    // The figures follow from a dead zone of 0.19 with the rest stretched to the full range:
    // (0.595 - 0.19) / (1 - 0.19) = 0.5. 0.1 lies inside the zone, and 1.5 is clamped to 1.
    const Row rows[] = {{0.1f, 0, 0}, {0.595f, 0.5f, -0.5f}, {1.5f, 1, -1}, {-0.595f, -0.5f, 0.5f}};
    for (const Row& row : rows)
    {
        input->SetJoystickAxis(3, 0, row.joystick);
        input->SetJoystickAxis(3, 1, row.joystick);
        input->ProcessInput(1.0f / 60.0f);
        EXPECT_NEAR(row.horizontal, AxisAt(9).value, 1e-5f) << row.joystick;
        EXPECT_NEAR(row.vertical, AxisAt(10).value, 1e-5f) << row.joystick;
        // The raw value is neither clamped nor cut by the dead zone, so 1.5 stays 1.5.
        EXPECT_FLOAT_EQ(row.joystick, AxisAt(9).rawValue);
        // Row 0 combines the numbered joysticks, and here only joystick 3 has moved.
        EXPECT_FLOAT_EQ(row.joystick, input->GetJoystickAxis(0, 0));
    }
}

TEST_F(InputManagerTest, JoystickRowZeroTakesTheLargestMagnitude)
{
    input->SetJoystickAxis(2, 4, -0.7f);
    // Same magnitude as joystick 2 with the opposite sign; in a tie the lower joystick keeps its
    // place.
    input->SetJoystickAxis(5, 4, 0.7f);
    input->SetJoystickAxis(7, 4, 0.2f);
    // The rows are combined even when no time has passed.
    input->ProcessInput(0);
    EXPECT_FLOAT_EQ(-0.7f, input->GetJoystickAxis(0, 4));
}

TEST_F(InputManagerTest, MouseAxisScalesMovement)
{
    input->SetMouseDelta(Vector2f(20, -5));
    input->ProcessInput(1.0f / 60.0f);
    // Movement is scaled by 0.1 and not by the frame time: 20 becomes 2, and the raw value stays
    // 20.
    EXPECT_FLOAT_EQ(2.0f, input->GetAxis("Mouse X"));
    EXPECT_FLOAT_EQ(20.0f, AxisAt(6).rawValue);
    EXPECT_FLOAT_EQ(-0.5f, input->GetAxis("Mouse Y"));
}

TEST_F(InputManagerTest, NamedButtonsAndAxesOverSharedNames)
{
    input->SetKeyState(StringToKey("joystick button 0"), true);
    // One button serves two names here, and a name is down as soon as one of its axes is.
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Submit"));
    EXPECT_FALSE(input->GetButtonDown("Fire2"));
    EXPECT_FALSE(input->GetButtonDown("No Such Axis"));

    input->SetKeyState(323, true);
    input->ProcessInput(1.0f / 60.0f);
    EXPECT_EQ(1, input->GetAxis("Fire1"));
    input->SetKeyState(323, false);
    input->SetKeyState(StringToKey("joystick button 0"), false);
    input->ResetThisFrame();
    input->ProcessInput(1.0f / 60.0f);
    EXPECT_EQ(0, input->GetAxis("Fire1"));

    input->SetKeyState(StringToKey("right"), true);
    input->SetJoystickAxis(1, 0, -0.595f);
    input->ProcessInput(1.0f / 60.0f);
    // Of the axes sharing a name, the one farthest from zero wins. After one frame the key axis is
    // at 0.05, so the joystick's -0.5 is returned; in raw values the key's 1 beats -0.595.
    EXPECT_NEAR(-0.5f, input->GetAxis("Horizontal"), 1e-5f);
    EXPECT_EQ(1, input->GetAxisRaw("Horizontal"));
    EXPECT_EQ(0, input->GetAxis("No Such Axis"));
}

/*
 * Scripted controllers get their control values set by hand, one frame is run, and the results are
 * read back from the input manager by axis number and by key name. A frame clears the input
 * manager's per-frame state and then polls the controllers, so a change to a controller shows only
 * after the next one. Joystick numbers follow the position in the controller list and start at 1,
 * which is why the tests count the controllers already listed before they connect their own.
 */
#include <gtest/gtest.h>

#include "Classes/Input/Gamepads.h"
#include "Platform/Gamepads/GCController.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/InputManager.h"

namespace
{
// Scripted controllers over a loaded input manager.
class GamepadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The class record outlives a single test, so registration happens just for the first test
        // of the process.
        if (Object::GetClassRecord(kInputManagerClassID) == nullptr)
            InputManager::RegisterClass();
        InputManager::InitializeClass();
        input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, input);
        SetGameManagerAt(kGameManagerSlotInputManager, input);
        ZolvaLoadGameControllerFramework();
        ResetGamepadPauseFlags();
    }
    void TearDown() override
    {
        // The next test counts the listed controllers to work out its joystick numbers, so this
        // test's controllers have to leave the list first.
        for (const auto& controller : scripted)
            GCController::DisconnectScripted(controller);
        // The slot is emptied before the object goes, so the game manager table does not point at
        // a destroyed input manager.
        SetGameManagerAt(kGameManagerSlotInputManager, nullptr);
        DestroySingleObject(input);
    }

    std::shared_ptr<GCController> Connect(bool extended)
    {
        scripted.push_back(GCController::ConnectScripted(extended));
        return scripted.back();
    }
    bool Button(int joystick, int button) const
    {
        return input->GetKey(StringToKey("joystick " + std::to_string(joystick) + " button " + std::to_string(button)));
    }
    float Axis(int joystick, int axis) const { return input->GetJoystickAxis(joystick, axis); }
    // One frame: the last one's presses are forgotten, then the poll.
    void Frame()
    {
        input->ResetThisFrame();
        ZolvaUpdateGamepads();
    }

    InputManager* input = nullptr;
    std::vector<std::shared_ptr<GCController>> scripted;
};

TEST_F(GamepadTest, ExtendedAndBasicControllersMapTheirControlsToAxesAndButtons)
{
    const int sdlCount = static_cast<int>(ZolvaGetGameControllers().size());
    GCController& extended = *Connect(true);
    GCController& basic = *Connect(false);
    // With no controller listed beforehand, the extended one is joystick 1 and the basic one
    // joystick 2.
    const int e = sdlCount + 1, b = sdlCount + 2;

    GCExtendedGamepad& pad = *extended.extendedGamepad();
    pad.leftThumbstick.xAxis.value = 0.5f;
    pad.leftThumbstick.yAxis.value = 0.25f;
    pad.rightThumbstick.xAxis.value = -0.75f;
    pad.rightThumbstick.yAxis.value = -1.0f;
    pad.leftTrigger = {true, 0.4f};
    pad.dpad.up = {true, 1};
    pad.rightShoulder = {true, 1};
    pad.buttonA = {true, 1};
    ASSERT_EQ(nullptr, basic.extendedGamepad());
    GCGamepad& simple = *basic.gamepad();
    simple.dpad.xAxis.value = -1;
    simple.dpad.yAxis.value = 1;
    simple.dpad.left = {true, 1};
    simple.buttonX = {true, 1};
    Frame();

    struct Row
    {
        int joystick, axis;
        float value;
        int button;
        bool pressed;
    };
    // Vertical axes come back negated: 0.25 on the left stick reads -0.25 on axis 1. A pressed
    // control reads 1 on the axis of its button number, so the trigger's 0.4 turns up in no row. A
    // button of -1 marks a row that checks the axis alone. The stick values are exact in binary,
    // which lets the loop compare floats for equality.
    const Row rows[] = {
        {e, 0, 0.5f, -1, false},
        {e, 1, -0.25f, -1, false},
        {e, 2, -0.75f, -1, false},
        {e, 3, 1.0f, -1, false},
        {e, 4, 1, 4, true},
        {e, 6, 0, 6, false},
        {e, 9, 1, 9, true},
        {e, 10, 1, 10, true},
        {e, 11, 0, 11, false},
        {e, 14, 1, 14, true},
        {e, 12, 0, 12, false},
        {b, 0, -1, -1, false},
        {b, 1, -1, -1, false},
        {b, 2, 0, -1, false},
        {b, 3, 0, -1, false},
        {b, 7, 1, 7, true},
        {b, 10, 0, 10, false},
        {b, 11, 0, 11, false},
        {b, 15, 1, 15, true},
        {b, 14, 0, 14, false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.value, Axis(row.joystick, row.axis)) << "joystick " << row.joystick << " axis " << row.axis;
        if (row.button >= 0)
            EXPECT_EQ(row.pressed, Button(row.joystick, row.button)) << "joystick " << row.joystick << " button " << row.button;
    }
    EXPECT_TRUE(input->GetKey(StringToKey("joystick button 14"))) << "any joystick's button";
}

TEST_F(GamepadTest, APausePressReadsAsButtonZeroForOneFrame)
{
    // The flag exists for the first four list positions, so the test needs its controller to land
    // on joystick 4 or lower.
    const int j = static_cast<int>(ZolvaGetGameControllers().size()) + 1;
    if (j > 4)
        GTEST_SKIP() << "SDL lists four controllers already";
    GCController& controller = *Connect(true);
    Frame();
    EXPECT_FALSE(Button(j, 0));

    controller.PressPauseButton();
    Frame();
    EXPECT_TRUE(Button(j, 0));
    EXPECT_TRUE(input->GetKey(StringToKey("joystick button 0")));
    Frame();
    EXPECT_FALSE(Button(j, 0)) << "the flag was cleared";

    controller.PressPauseButton();
    controller.PressPauseButton();
    Frame();
    EXPECT_FALSE(Button(j, 0)) << "two presses toggle the flag back";
}

TEST_F(GamepadTest, AFifthControllerHasNoPauseFlag)
{
    const int sdlCount = static_cast<int>(ZolvaGetGameControllers().size());
    // The list is filled up to five: with two controllers already there, i runs over 2, 3 and 4
    // and three are connected.
    for (int i = sdlCount; i < 5; ++i)
        Connect(false);
    const std::vector<std::shared_ptr<GCController>> list = ZolvaGetGameControllers();
    ASSERT_GE(list.size(), 5u);
    Frame();
    // Index 4 in the list is joystick 5, the first position past the flags.
    list[4]->PressPauseButton();
    Frame();
    EXPECT_FALSE(Button(5, 0));
    EXPECT_FALSE(input->GetKey(StringToKey("joystick button 0")));
}
} // namespace

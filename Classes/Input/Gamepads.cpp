/*
 * Polls the connected controllers and turns their state into joystick axes and named key states.
 * The framework has to load first: until that has succeeded the controller list is empty and an
 * update does nothing. Pause presses arrive through a callback instead of polling, so they wait in
 * a flag array, indexed by the controller's place in the list, until the next update reports them.
 */
#include "Classes/Input/Gamepads.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Gamepads/GCController.h"
#include "Runtime/Player/iOS/SensorInput.h"

namespace
{
enum
{
    kPauseFlagCount = 4
};

bool s_FrameworkTried = false;
bool s_FrameworkLoaded = false;
bool s_PauseFlags[kPauseFlagCount] = {};

// A button control: its pressed state as a button, 1 or 0 as the axis of the same number.
void ReportButton(int joystick, int number, const GCControllerButtonInput& button)
{
    ZolvaReportJoystickButton(joystick, number, button.pressed);
    // The axis has no steps between: a trigger value of 0.2 is written as 1.0, whatever the
    // pressed state says.
    ZolvaSetJoystickAxis(joystick, number, button.value != 0 ? 1.0f : 0.0f);
}

// Joysticks past the input manager's rows have no key names: their buttons are dropped.
void SetNamedKey(const char* name, bool pressed)
{
    if (const int code = ZolvaKeyCodeFromName(name))
        ZolvaSetKeyState(code, pressed);
}

void TogglePauseFlag(GCController& controller)
{
    const std::vector<std::shared_ptr<GCController>> list = ZolvaGetGameControllers();
    // The handler gets only the controller, so its flag is found by comparing addresses in the
    // current list. A controller that is not listed, or sits at index 4 or beyond, changes
    // nothing.
    const auto it = std::find_if(list.begin(), list.end(), [&controller](const auto& c) { return c.get() == &controller; });
    const long index = it - list.begin();
    if (it != list.end() && index < kPauseFlagCount)
        s_PauseFlags[index] = !s_PauseFlags[index];
}
} // namespace

void ZolvaLoadGameControllerFramework()
{
    if (s_FrameworkTried)
        return;
    // Set before the attempt, so a failed load is not tried again.
    s_FrameworkTried = true;
    s_FrameworkLoaded = GCController::LoadFramework();
}

std::vector<std::shared_ptr<GCController>> ZolvaGetGameControllers()
{
    if (!s_FrameworkLoaded)
        return {};
    return GCController::controllers();
}

void ZolvaReportJoystickButton(int joystick, int button, bool pressed)
{
    char name[64];
    snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetNamedKey(name, pressed);
    snprintf(name, sizeof(name), "joystick button %d", button);
    SetNamedKey(name, pressed);
}

void ZolvaUpdateGamepads()
{
    const std::vector<std::shared_ptr<GCController>> list = ZolvaGetGameControllers();
    for (size_t i = 0; i < list.size(); ++i)
    {
        GCController& controller = *list[i];
        const int j = static_cast<int>(i) + 1;
        // Checked on each update, so a controller that connects later gets its handler too.
        if (!controller.controllerPausedHandler)
            controller.controllerPausedHandler = &TogglePauseFlag;

        const GCGamepad& pad = *controller.gamepad();
        if (const GCExtendedGamepad* extended = controller.extendedGamepad())
        {
            ZolvaSetJoystickAxis(j, 0, extended->leftThumbstick.xAxis.value);
            // Vertical axes change sign: a stick value of 0.5 is reported as -0.5.
            ZolvaSetJoystickAxis(j, 1, -extended->leftThumbstick.yAxis.value);
            ZolvaSetJoystickAxis(j, 2, extended->rightThumbstick.xAxis.value);
            ZolvaSetJoystickAxis(j, 3, -extended->rightThumbstick.yAxis.value);
            ReportButton(j, 10, extended->leftTrigger);
            ReportButton(j, 11, extended->rightTrigger);
        }
        else
        {
            // Without the extended profile the d-pad drives axes 0 and 1, besides its buttons 4 to
            // 7 below.
            ZolvaSetJoystickAxis(j, 0, pad.dpad.xAxis.value);
            ZolvaSetJoystickAxis(j, 1, -pad.dpad.yAxis.value);
        }
        ReportButton(j, 4, pad.dpad.up);
        ReportButton(j, 5, pad.dpad.right);
        ReportButton(j, 6, pad.dpad.down);
        ReportButton(j, 7, pad.dpad.left);
        ReportButton(j, 8, pad.leftShoulder);
        ReportButton(j, 9, pad.rightShoulder);
        ReportButton(j, 12, pad.buttonY);
        ReportButton(j, 13, pad.buttonB);
        ReportButton(j, 14, pad.buttonA);
        ReportButton(j, 15, pad.buttonX);

        if (i < kPauseFlagCount)
        {
            ZolvaReportJoystickButton(j, 0, s_PauseFlags[i]);
            // Without this the next update would report the button as still held.
            s_PauseFlags[i] = false;
        }
    }
}

void ResetGamepadPauseFlags()
{
    std::fill(std::begin(s_PauseFlags), std::end(s_PauseFlags), false);
}

#pragma once

#include <functional>
#include <memory>
#include <vector>

class GCController;

// A pressable control: value 0..1 (1 while a digital button is held).
struct GCControllerButtonInput
{
    bool pressed = false;
    float value = 0;
};

// An axis: -1..1, up and right positive.
struct GCControllerAxisInput
{
    float value = 0;
};

// A stick or a direction pad: two axes and four directions as buttons.
struct GCControllerDirectionPad
{
    GCControllerAxisInput xAxis;
    GCControllerAxisInput yAxis;
    GCControllerButtonInput up, down, left, right;
};

// The basic profile: direction pad, four face buttons, two shoulders.
struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder;
};

// The extended profile adds two thumbsticks and two analog triggers.
struct GCExtendedGamepad : GCGamepad
{
    GCControllerDirectionPad leftThumbstick, rightThumbstick;
    GCControllerButtonInput leftTrigger, rightTrigger;
};

// A connected game controller. Controllers come from SDL's game-controller layer in SDL's order
// (then those a test connects); a controller has the extended profile when SDL maps both sticks
// and both triggers, and its Start button is the pause button. Values are read again each time
// the list is asked for. Main thread only.
class GCController
{
public:
    // Starts SDL's game-controller layer; false (and no controllers) when it cannot start.
    static bool LoadFramework();
    // The connected controllers, their states refreshed; pause handlers run for Start presses
    // seen since the last call.
    static std::vector<std::shared_ptr<GCController>> controllers();
    // A controller driven by a test, connected after SDL's until DisconnectScripted.
    static std::shared_ptr<GCController> ConnectScripted(bool extended);
    static void DisconnectScripted(const std::shared_ptr<GCController>& controller);

    explicit GCController(bool extended) : m_Extended(extended) {}
    GCGamepad* gamepad() { return &m_Pad; }
    // Null without the extended profile.
    GCExtendedGamepad* extendedGamepad() { return m_Extended ? &m_Pad : nullptr; }
    // Called with the controller on each press of its pause button; empty until set.
    std::function<void(GCController&)> controllerPausedHandler;
    // A press of the pause button.
    void PressPauseButton()
    {
        if (controllerPausedHandler)
            controllerPausedHandler(*this);
    }

private:
    GCExtendedGamepad m_Pad;
    bool m_Extended;
};

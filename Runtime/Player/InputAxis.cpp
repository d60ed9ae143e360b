/*
 * Turns one input source into value and rawValue each frame. Joystick and mouse axes are computed
 * afresh from the manager's state, while a key axis moves the value left by the previous frame, so
 * its result depends on earlier calls and on deltaTime.
 */
#include "Runtime/Player/InputAxis.h"

#include <algorithm>

#include "Runtime/Player/InputManager.h"

void InputAxis::ReturnToZero(float deltaTime)
{
    // Without gravity a released key axis holds its last value.
    if (gravity == 0)
        return;
    const float step = gravity * deltaTime;
    // Clamping at zero stops a large step from crossing to the other side: 0.05 with a step of
    // 0.06 ends at 0.
    if (value > 0)
        value = std::max(value - step, 0.0f);
    else if (value < 0)
        value = std::min(value + step, 0.0f);
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Between frames the value is kept in its reported form, so an inverted axis works on the
    // negation and flips back at the end.
    if (invert)
        value = -value;

    switch (type)
    {
        case kAxisJoystickAxis:
        {
            const float raw = input.GetJoystickAxis(joyNum, axis);
            rawValue = raw;
            // Sensitivity applies before the dead zone, and the rest is stretched so that output
            // starts from 0 at its edge. With sensitivity 1 and dead 0.2, a raw 0.6 gives (0.6 -
            // 0.2) / 0.8 = 0.5.
            float v = sensitivity * raw;
            if (v > 1)
                v = 1;
            else if (v < -1)
                v = -1;
            else if (-dead < v && v < dead)
                v = 0;
            else if (v > 0)
                v = (v - dead) / (1 - dead);
            else
                v = -((-v - dead) / (1 - dead));
            value = v;
            break;
        }
        case kAxisMouseMovement:
        {
            float movement;
            if (axis == 0)
                movement = input.GetMouseDelta().x;
            else if (axis == 1)
                movement = input.GetMouseDelta().y;
            else if (axis == 3)
                movement = input.GetMouseScrollDelta().x;
            else
                movement = input.GetMouseScrollDelta().y;
            rawValue = movement;
            // Movement is already a per-frame amount, so deltaTime plays no part, and the result
            // is not clamped.
            value = sensitivity * movement;
            break;
        }
        case kAxisKeyOrMouseButton:
        {
            const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
            const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
            rawValue = 0;
            // Opposite keys held together freeze the value; gravity does not act either.
            if (positive && negative)
                break;
            if (positive)
            {
                // Snapping spends this frame on reaching 0; the climb starts with the next one.
                if (snap && value < 0)
                    value = 0;
                else
                {
                    value += deltaTime * sensitivity;
                    // Still on the far side, the value gets gravity's help too. From -0.5 with
                    // sensitivity 3, gravity 3 and deltaTime 0.1, it goes to -0.2 and then to 0.1.
                    if (value < 0)
                        value += deltaTime * gravity;
                }
                value = std::min(value, 1.0f);
                rawValue = 1;
            }
            else if (negative)
            {
                if (snap && value > 0)
                    value = 0;
                else
                {
                    value -= deltaTime * sensitivity;
                    if (value > 0)
                        value -= deltaTime * gravity;
                }
                value = std::max(value, -1.0f);
                rawValue = -1;
            }
            else
                ReturnToZero(deltaTime);
            break;
        }
        default:
            break;
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

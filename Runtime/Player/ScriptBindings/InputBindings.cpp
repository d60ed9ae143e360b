/*
 * Answers script queries about keys, mouse buttons, axes, touches and text composition. Key,
 * button and touch numbers are checked first, and a bad one raises an argument exception. Most
 * entries then look up the input manager afresh and ask it, falling back to a neutral value when
 * there is none. Touches come from the touch tracker instead, so they do not depend on the
 * manager. AppendInputBindings links the functions to their managed names.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include <string>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/iOS/TouchTracking.h"

// Keys, mouse buttons, virtual axes and touches for scripts. The input manager is a project-wide
// manager every player has; without one every query reads as released and zero.
namespace
{
// The two limits are of different kinds: the key code is the last one accepted, so 569 passes and
// 570 is refused, while the button count is one past the last index, so 6 passes and 7 is refused.
enum
{
    kLastKeyCode = 569,
    kMouseButtonCount = 7
};

// Code 0 passes this check; the key queries themselves answer it with false.
void CheckKeyCode(int key)
{
    if (key < 0 || key > kLastKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
}

// Negative buttons compare as huge unsigned values and are refused too.
void CheckMouseButton(int button)
{
    // For example, -1 becomes 4294967295, which is not below 7, so one comparison covers both ends
    // of the range.
    if (static_cast<unsigned>(button) >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
}

// Held now, or pressed this frame: a key pressed and released between two frames reads as held
// during the frame in which both events arrived.
ScriptingBool Input_GetKeyInt(int key)
{
    // Checked before the manager is looked up, so an invalid code raises even when there is no
    // manager.
    CheckKeyCode(key);
    InputManager* input = GetInputManager();
    // Key 0 is a valid code that never reads as pressed: the && stops before the manager is asked.
    return ToScriptingBool(key != 0 && input != nullptr && input->GetKey(key));
}

// Same checks and same treatment of key 0 as Input_GetKeyInt, but asks the manager's GetKeyDown
// instead of its held state.
ScriptingBool Input_GetKeyDownInt(int key)
{
    CheckKeyCode(key);
    InputManager* input = GetInputManager();
    return ToScriptingBool(key != 0 && input != nullptr && input->GetKeyDown(key));
}

// The axis name is converted only when there is a manager to ask. No name is checked here, so an
// unknown axis is left to the manager.
float Input_GetAxis(ScriptingString* axisName)
{
    InputManager* input = GetInputManager();
    return input != nullptr ? input->GetAxis(ScriptingStringArgToStdString(axisName)) : 0.0f;
}

// Takes the same path as Input_GetAxis, including the 0 without a manager, and differs only in the
// manager call.
float Input_GetAxisRaw(ScriptingString* axisName)
{
    InputManager* input = GetInputManager();
    return input != nullptr ? input->GetAxisRaw(ScriptingStringArgToStdString(axisName)) : 0.0f;
}

// Buttons here are named, not numbered, so CheckMouseButton does not apply and the name goes to
// the manager as it is.
ScriptingBool Input_GetButtonDown(ScriptingString* buttonName)
{
    InputManager* input = GetInputManager();
    return ToScriptingBool(input != nullptr && input->GetButtonDown(ScriptingStringArgToStdString(buttonName)));
}

// The index is refused before the manager is consulted, so a wrong button is reported the same way
// with or without one. The two mouse button queries below keep this order.
ScriptingBool Input_GetMouseButton(int button)
{
    CheckMouseButton(button);
    InputManager* input = GetInputManager();
    return ToScriptingBool(input != nullptr && input->GetMouseButton(button));
}

ScriptingBool Input_GetMouseButtonDown(int button)
{
    CheckMouseButton(button);
    InputManager* input = GetInputManager();
    return ToScriptingBool(input != nullptr && input->GetMouseButtonDown(button));
}

ScriptingBool Input_GetMouseButtonUp(int button)
{
    CheckMouseButton(button);
    InputManager* input = GetInputManager();
    return ToScriptingBool(input != nullptr && input->GetMouseButtonUp(button));
}

// The result goes out through a pointer, which must be valid. The manager's position has two
// components and scripts expect three, so z is always 0: (120, 40) becomes (120, 40, 0).
void Input_INTERNAL_get_mousePosition(Vector3f* value)
{
    InputManager* input = GetInputManager();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *value = Vector3f(position.x, position.y, 0.0f);
}

// Stays two-dimensional, unlike the mouse position, and is written even without a manager, so the
// caller never reads an unset value.
void Input_INTERNAL_get_mouseScrollDelta(Vector2f* value)
{
    InputManager* input = GetInputManager();
    *value = input != nullptr ? input->GetMouseScrollDelta() : Vector2f(0.0f, 0.0f);
}

// Touch devices have no mouse; the mouse state scripts read is emulated from touches.
ScriptingBool Input_get_mousePresent()
{
    return 0;
}

// Valid indices run from 0 to one below the current touch count: with two touches, 0 and 1 pass
// and 2 raises. The count is read anew on each call, so an index is judged against the touches
// active now.
Touch Input_GetTouch(int index)
{
    if (index < 0 || static_cast<unsigned>(index) >= GetActiveTouchCount())
        RaiseArgumentException("Index out of bounds.");
    // Zeroed first, so no field is left uninitialised. Passing the index check does not guarantee
    // success: GetTouch can still refuse, and that raises a different exception instead of
    // returning an empty touch.
    Touch touch{};
    if (!GetTouch(static_cast<unsigned>(index), touch))
        RaiseZolvaException("Internal error.");
    return touch;
}

// Uses the same count that Input_GetTouch checks against, so a script can loop from 0 up to this
// value.
int Input_get_touchCount()
{
    return static_cast<int>(GetActiveTouchCount());
}

// The mode is passed on without a range check, and is dropped when there is no manager.
void Input_set_imeCompositionMode(int mode)
{
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}

ScriptingString* Input_get_compositionString()
{
    InputManager* input = GetInputManager();
    // Held in a local so the bytes stay alive until the managed string has been built from them.
    // Without a manager the script gets an empty string, not null.
    const std::string text = input != nullptr ? input->GetCompositionString() : std::string();
    return ScriptingStringNewLength(text.data(), static_cast<int>(text.size()));
}

// The pointer is read only when a manager exists; otherwise the position is dropped.
void Input_INTERNAL_set_compositionCursorPos(Vector2f* position)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPos(*position);
}
}

// An entry without a row here cannot be reached from scripts by name, so a new query needs both.
void AppendInputBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Input::GetKeyInt", ScriptingInternalCallEntry<&Input_GetKeyInt>()},
                                        {"ZolvaEngine.Input::GetKeyDownInt", ScriptingInternalCallEntry<&Input_GetKeyDownInt>()},
                                        {"ZolvaEngine.Input::GetAxis", ScriptingInternalCallEntry<&Input_GetAxis>()},
                                        {"ZolvaEngine.Input::GetAxisRaw", ScriptingInternalCallEntry<&Input_GetAxisRaw>()},
                                        {"ZolvaEngine.Input::GetButtonDown", ScriptingInternalCallEntry<&Input_GetButtonDown>()},
                                        {"ZolvaEngine.Input::GetMouseButton", ScriptingInternalCallEntry<&Input_GetMouseButton>()},
                                        {"ZolvaEngine.Input::GetMouseButtonDown", ScriptingInternalCallEntry<&Input_GetMouseButtonDown>()},
                                        {"ZolvaEngine.Input::GetMouseButtonUp", ScriptingInternalCallEntry<&Input_GetMouseButtonUp>()},
                                        {"ZolvaEngine.Input::INTERNAL_get_mousePosition", ScriptingInternalCallEntry<&Input_INTERNAL_get_mousePosition>()},
                                        {"ZolvaEngine.Input::INTERNAL_get_mouseScrollDelta", ScriptingInternalCallEntry<&Input_INTERNAL_get_mouseScrollDelta>()},
                                        {"ZolvaEngine.Input::get_mousePresent", ScriptingInternalCallEntry<&Input_get_mousePresent>()},
                                        {"ZolvaEngine.Input::GetTouch", ScriptingInternalCallEntry<&Input_GetTouch>()},
                                        {"ZolvaEngine.Input::get_touchCount", ScriptingInternalCallEntry<&Input_get_touchCount>()},
                                        {"ZolvaEngine.Input::set_imeCompositionMode", ScriptingInternalCallEntry<&Input_set_imeCompositionMode>()},
                                        {"ZolvaEngine.Input::get_compositionString", ScriptingInternalCallEntry<&Input_get_compositionString>()},
                                        {"ZolvaEngine.Input::INTERNAL_set_compositionCursorPos", ScriptingInternalCallEntry<&Input_INTERNAL_set_compositionCursorPos>()},
                                    });
}

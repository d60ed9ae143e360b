#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/CoreServices/Utilities/HashFunctions.h"

class InputManager;

int StringToKey(const std::string& name);
std::string KeyToString(int code);

enum InputAxisType
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystickAxis = 2
};

// A named source of input (two key groups, a mouse-movement component or a joystick axis) that
// turns its source into a value once per frame. Owned by value in the input manager's axis list.
class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name),
                                                  nameHash(HashString(name.c_str())) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Reads the source from the manager; deltaTime is the frame's delta time in seconds.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    // Buttons travel as key names: unknown and empty names read as code 0 and a code without a
    // name is written as the empty name.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;
    uint32_t nameHash = HashString("");
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kAxisKeyOrMouseButton;
    float value = 0;
    float rawValue = 0;
    int32_t axis = 0;
    float gravity = 0;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void ReturnToZero(float deltaTime);
    template<class TransferFunction>
    static void TransferButton(TransferFunction& transfer, int32_t& code, const char* name);
};

template<class TransferFunction>
void InputAxis::TransferButton(TransferFunction& transfer, int32_t& code, const char* name)
{
    std::string keyName;
    if (!transfer.IsReading())
        keyName = KeyToString(code);
    transfer.Transfer(keyName, name, 0x800);
    if (!transfer.IsReading())
        return;
    // The checked reader leaves a field the file lacks untouched; so must the code.
    if constexpr (requires { transfer.DidReadLastProperty(); })
    {
        if (!transfer.DidReadLastProperty())
            return;
    }
    code = StringToKey(keyName);
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, negativeButton, "negativeButton");
    TransferButton(transfer, positiveButton, "positiveButton");
    TransferButton(transfer, altNegativeButton, "altNegativeButton");
    TransferButton(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", 0x800);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", 0x800);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    nameHash = HashString(m_Name.c_str());
}

#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/InputAxis.h"

enum
{
    kInputManagerClassID = 13,
    kKeyCodeCount = 570,
    kFirstMouseButtonKey = 323,
    kMouseButtonCount = 7,
    kFirstJoystickButtonKey = 330,
    kJoystickRowCount = 12,
    kJoystickAxisCount = 20,
    kJoystickButtonCount = 20
};

// The project-wide store of input state: keys and buttons held, pressed and released this frame,
// the emulated mouse, joystick axes and the named virtual axes. Lives in game-manager slot 1;
// only the axis list is serialized. Main thread only.
class InputManager : public GlobalGameManager
{
public:
    explicit InputManager(MemLabelId label);
    ~InputManager() override;

    int GetClassIDVirtual() const override { return kInputManagerClassID; }
    // A freshly loaded manager starts from no input at all.
    void CheckConsistency() override { ResetInputAxes(); }
    void SetDefaults() override;
    ZOLVA_OBJECT_TRANSFER_SLOTS(InputManager)
    static const char* GetTypeString() { return "InputManager"; }

    // Version 2; files of version 1 or older predate the Submit and Cancel axes, which the
    // checked read appends.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Codes outside 0..569 are reported and ignored.
    void SetKeyState(int code, bool pressed);
    // Out-of-range codes read as not pressed.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const { return GetKey(kFirstMouseButtonKey + button); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(kFirstMouseButtonKey + button); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(kFirstMouseButtonKey + button); }

    // Indices outside 0..11 and 0..19 are not stored and read as 0.
    void SetJoystickAxis(int joystick, int axis, float value);
    float GetJoystickAxis(int joystick, int axis) const;

    // Unknown names give false and 0.
    bool GetButtonDown(const std::string& name) const;
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;

    // Start of frame while the world plays: merges the joysticks into row 0, then updates every
    // axis with the frame's delta time.
    void ProcessInput(float deltaTime);
    bool GetGUIRequestsInputReset() const { return guiRequestsInputReset; }
    void SetGUIRequestsInputReset(bool reset) { guiRequestsInputReset = reset; }
    // End of frame: forgets this frame's presses, releases and movement.
    void ResetThisFrame();
    // Forgets every key, axis value, joystick value and movement; the mouse position survives.
    void ResetInputAxes();

    void MakeDefaultInputAxes();
    void AddSubmitCancelAxes();

    const Vector2f& GetMousePosition() const { return mousePosition; }
    void SetMousePosition(const Vector2f& position) { mousePosition = position; }
    const Vector2f& GetMouseDelta() const { return mouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { mouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return mouseScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { mouseScrollDelta = delta; }
    bool GetSimulateMouseWithTouches() const { return simulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { simulateMouseWithTouches = simulate; }
    // Text composition of the input method: the text being composed, where its candidate window
    // goes and the mode scripts ask for (0 auto, 1 on, 2 off).
    const std::string& GetCompositionString() const { return compositionString; }
    void SetCompositionString(const std::string& text) { compositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return compositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { compositionCursorPos = position; }
    int GetIMECompositionMode() const { return imeCompositionMode; }
    void SetIMECompositionMode(int mode) { imeCompositionMode = mode; }
    bool GetQuitRequested() const { return quitRequested; }
    void SetQuitRequested(bool requested) { quitRequested = requested; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    static void RegisterClass();
    static void InstallClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

private:
    template<class Visit>
    void ForEachAxisNamed(const std::string& name, Visit visit) const;

    std::vector<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> keysHeld;
    std::bitset<kKeyCodeCount> keysDown;
    std::bitset<kKeyCodeCount> keysUp;
    Vector2f mouseDelta{0, 0};
    Vector2f mouseScrollDelta{0, 0};
    Vector2f mousePosition{0, 0};
    std::string compositionString;
    Vector2f compositionCursorPos{0, 0};
    int imeCompositionMode = 0;
    float joystickAxes[kJoystickRowCount][kJoystickAxisCount] = {};
    bool guiRequestsInputReset = false;
    bool quitRequested = false;
    bool simulateMouseWithTouches = true;
};

InputManager* GetInputManager();

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", 0x800);
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            AddSubmitCancelAxes();
    }
}

// Installs the six pass slots. The passes belong to the loading layer, so the layer that defines
// them instantiates this after including their headers (the argument defers the instantiation).
template<class Manager = InputManager>
void InstallInputManagerTransfers()
{
    using Hooks = ObjectTransferHooks<Manager>;
    Hooks::s_Write = [](Manager& object, NativeStreamWriter& transfer) { object.Transfer(transfer); };
    Hooks::s_Read = [](Manager& object, NativeStreamReader& transfer) { object.Transfer(transfer); };
    Hooks::s_Remap = [](Manager& object, PPtrRemapper& transfer) { object.Transfer(transfer); };
    Hooks::s_TypeTree = [](Manager& object, TypeTreeBuilder& transfer) { object.Transfer(transfer); };
    Hooks::s_ReadSwapped = [](Manager& object, SwappedStreamReader& transfer) { object.Transfer(transfer); };
    Hooks::s_Checked = [](Manager& object, CheckedReader& transfer) { object.Transfer(transfer); };
}

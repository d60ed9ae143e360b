/*
 * Records raw key and joystick state and derives named virtual axes from it that are queried by
 * string. SetKeyState and SetJoystickAxis store the input, ProcessInput computes the axis values
 * once per frame, and ResetThisFrame then drops the press and release marks. Several axes may
 * share a name, so the queries combine the matches. InitializeClass must fill the key name table
 * before a manager is constructed, because the default axes are written with key names.
 */
#include "Runtime/Player/InputManager.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
struct KeyNameTables
{
    std::map<int, std::string> names;
    std::map<std::string, int> codes;
};

KeyNameTables* s_KeyNames = nullptr;

void AddKeyName(int code, std::string name)
{
    s_KeyNames->names[code] = std::move(name);
}

void FillKeyNames()
{
    AddKeyName(8, "backspace");
    AddKeyName(9, "tab");
    AddKeyName(12, "clear");
    AddKeyName(13, "return");
    AddKeyName(19, "pause");
    AddKeyName(27, "escape");
    AddKeyName(32, "space");
    // Printable ASCII characters name themselves, so code 48 is called "0". Code 37, the percent
    // sign, gets no name, nor do the capitals 65 to 90, which lie between the two loops.
    for (int c = 33; c <= 64; ++c)
    {
        if (c != 37)
            AddKeyName(c, std::string(1, static_cast<char>(c)));
    }
    for (int c = 91; c <= 122; ++c)
        AddKeyName(c, std::string(1, static_cast<char>(c)));
    AddKeyName(127, "delete");
    for (int i = 0; i < 96; ++i)
        AddKeyName(160 + i, "world " + std::to_string(i));
    for (int i = 0; i < 10; ++i)
        AddKeyName(256 + i, "[" + std::to_string(i) + "]");
    static const char* const kNamed266[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up",
                                            "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    // Array order is code order: entry 7, "up", becomes 273 and the last, "page down", 281.
    for (int i = 0; i < 16; ++i)
        AddKeyName(266 + i, kNamed266[i]);
    for (int i = 0; i < 15; ++i)
        AddKeyName(282 + i, "f" + std::to_string(i + 1));
    static const char* const kNamed300[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift",
                                            "right ctrl", "left ctrl", "right alt", "left alt", "right cmd",
                                            "left cmd", "left super", "right super", "alt gr", "compose",
                                            "help", "print screen", "sys req", "break", "menu",
                                            "power", "euro", "undo"};
    for (int i = 0; i < 23; ++i)
        AddKeyName(300 + i, kNamed300[i]);
    for (int i = 0; i < kMouseButtonCount; ++i)
        AddKeyName(kFirstMouseButtonKey + i, "mouse " + std::to_string(i));
    char name[64];
    for (int j = 0; j < kJoystickRowCount; ++j)
    {
        for (int b = 0; b < kJoystickButtonCount; ++b)
        {
            if (j == 0)
                snprintf(name, sizeof(name), "joystick button %d", b);
            else
                snprintf(name, sizeof(name), "joystick %d button %d", j, b);
            // Row 0 carries the names without a joystick number. Joystick 2, button 3 gets 330 +
            // 20 * 2 + 3 = 373, and joystick 11, button 19 gets 569, the highest valid code.
            AddKeyName(kFirstJoystickButtonKey + kJoystickButtonCount * j + b, name);
        }
    }
    // Runs last, so that every name added above can also be looked up in reverse.
    for (const auto& [code, keyName] : s_KeyNames->names)
        s_KeyNames->codes[keyName] = code;
}

// Guards the bitsets, whose test, set and reset throw on an index past the end.
bool IsKeyCode(int code)
{
    return code >= 0 && code < kKeyCodeCount;
}
} // namespace

// An unknown name yields 0, as does a missing table. No name is registered for code 0, so the
// result can be read as no key.
int StringToKey(const std::string& name)
{
    if (s_KeyNames == nullptr)
        return 0;
    auto found = s_KeyNames->codes.find(name);
    return found != s_KeyNames->codes.end() ? found->second : 0;
}

std::string KeyToString(int code)
{
    if (s_KeyNames == nullptr)
        return std::string();
    auto found = s_KeyNames->names.find(code);
    return found != s_KeyNames->names.end() ? found->second : std::string();
}

// A second call keeps the existing table. If a manager were built before the first call,
// StringToKey would turn each of its default buttons into 0.
void InputManager::InitializeClass()
{
    if (s_KeyNames != nullptr)
        return;
    s_KeyNames = new KeyNameTables;
    FillKeyNames();
}

void InputManager::CleanupClass()
{
    delete s_KeyNames;
    // Lets a later InitializeClass build a fresh table instead of returning early.
    s_KeyNames = nullptr;
}

void InputManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kInputManagerClassID, kGlobalGameManagerClassID, "InputManager", sizeof(InputManager),
                          &Object::ProduceHelper<InputManager>, false);
}

void InputManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kInputManagerClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                                   nullptr, &InputManager::CleanupClass);
}

InputManager* GetInputManager()
{
    return static_cast<InputManager*>(GetGameManagerAt(kGameManagerSlotInputManager));
}

InputManager::InputManager(MemLabelId label) : GlobalGameManager(label)
{
    MakeDefaultInputAxes();
}

InputManager::~InputManager() = default;

void InputManager::SetDefaults()
{
    // MakeDefaultInputAxes appends, so without the clear the axes from the constructor would be
    // doubled.
    m_Axes.clear();
    MakeDefaultInputAxes();
}

// Sets a mark only when the key changes state, so repeated presses of a held key raise no further
// GetKeyDown. A press and release within one frame leave the key not held but marked both down and
// up until ResetThisFrame.
void InputManager::SetKeyState(int code, bool pressed)
{
    if (!IsKeyCode(code))
    {
        ErrorStringMsg("Key code out of range: %d", code);
        return;
    }
    if (pressed)
    {
        if (!keysHeld.test(code))
            keysDown.set(code);
        keysHeld.set(code);
    }
    else
    {
        if (keysHeld.test(code))
            keysUp.set(code);
        keysHeld.reset(code);
    }
}

// Includes keys pressed this frame, so a tap that was already released before the frame started is
// still seen.
bool InputManager::GetKey(int code) const
{
    return IsKeyCode(code) && (keysHeld.test(code) || keysDown.test(code));
}

bool InputManager::GetKeyDown(int code) const
{
    return IsKeyCode(code) && keysDown.test(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return IsKeyCode(code) && keysUp.test(code);
}

// Values belong in rows 1 to 11; ProcessInput recomputes row 0, so anything stored there lasts
// only until then.
void InputManager::SetJoystickAxis(int joystick, int axis, float value)
{
    if (joystick >= 0 && joystick < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount)
        joystickAxes[joystick][axis] = value;
}

float InputManager::GetJoystickAxis(int joystick, int axis) const
{
    if (joystick >= 0 && joystick < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount)
        return joystickAxes[joystick][axis];
    return 0;
}

template<class Visit>
void InputManager::ForEachAxisNamed(const std::string& name, Visit visit) const
{
    const uint32_t hash = HashString(name.c_str());
    for (const InputAxis& axis : m_Axes)
    {
        // The hash spares a string comparison for most other names; the name is still checked
        // because two names can share a hash.
        if (axis.nameHash == hash && axis.m_Name == name)
            visit(axis);
    }
}

// True if any of the four keys of a key axis with this name went down this frame. Axes of other
// types are passed over.
bool InputManager::GetButtonDown(const std::string& name) const
{
    bool down = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        if (axis.type != kAxisKeyOrMouseButton)
            return;
        down = down || GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
               GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton);
    });
    return down;
}

float InputManager::GetAxis(const std::string& name) const
{
    float result = 0;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        // The value farthest from zero wins and keeps its sign: 0.5 and -0.8 give -0.8. On a tie
        // the earlier axis stays.
        if (std::fabs(axis.value) > std::fabs(result))
            result = axis.value;
    });
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        const float v = axis.type == kAxisKeyOrMouseButton ? axis.rawValue : axis.value;
        if (std::fabs(v) > std::fabs(result))
            result = v;
    });
    return result;
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0 is emptied first, or last frame's maximum would survive after a stick returns to its
    // center.
    for (int a = 0; a < kJoystickAxisCount; ++a)
        joystickAxes[0][a] = 0;
    for (int j = 1; j < kJoystickRowCount; ++j)
    {
        for (int a = 0; a < kJoystickAxisCount; ++a)
        {
            // Keeps the strongest deflection: 0.3 on joystick 1 and -0.7 on joystick 2 merge to
            // -0.7.
            if (std::fabs(joystickAxes[j][a]) > std::fabs(joystickAxes[0][a]))
                joystickAxes[0][a] = joystickAxes[j][a];
        }
    }
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys stay held; only what describes a single frame is cleared.
void InputManager::ResetThisFrame()
{
    keysDown.reset();
    keysUp.reset();
    mouseDelta = Vector2f(0, 0);
    mouseScrollDelta = Vector2f(0, 0);
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0;
        axis.rawValue = 0;
    }
    // Dropping a held key sets no release mark, and its later release raises none either, because
    // SetKeyState no longer finds it held.
    keysHeld.reset();
    keysDown.reset();
    keysUp.reset();
    for (auto& row : joystickAxes)
    {
        for (float& v : row)
            v = 0;
    }
    mouseDelta = Vector2f(0, 0);
    mouseScrollDelta = Vector2f(0, 0);
}

namespace
{
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

void AppendAxes(std::vector<InputAxis>& axes, const DefaultAxis* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DefaultAxis& row = rows[i];
        InputAxis axis(row.name);
        axis.type = row.type;
        axis.positiveButton = StringToKey(row.positive);
        axis.negativeButton = StringToKey(row.negative);
        axis.altPositiveButton = StringToKey(row.altPositive);
        axis.altNegativeButton = StringToKey(row.altNegative);
        axis.axis = row.axis;
        axis.gravity = row.gravity;
        axis.dead = row.dead;
        axis.sensitivity = row.sensitivity;
        axis.snap = row.snap;
        axis.invert = row.invert;
        axes.push_back(axis);
    }
}
} // namespace

void InputManager::MakeDefaultInputAxes()
{
    // Names such as "Fire1" and "Horizontal" fill two rows with different sources; the queries
    // merge them, so either source works.
    static const DefaultAxis kRows[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 0, 3, 0.001f, 3, true, false},
        {"Vertical", 0, "up", "down", "w", "s", 0, 3, 0.001f, 3, true, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 0, 1000, 0.001f, 1000, false, false},
        {"Jump", 0, "space", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0, 0.1f, false, false},
        {"Mouse Y", 1, "", "", "", "", 1, 0, 0, 0.1f, false, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0, 0, 0.1f, false, false},
        {"Horizontal", 2, "", "", "", "", 0, 0, 0.19f, 1, false, false},
        {"Vertical", 2, "", "", "", "", 1, 0, 0.19f, 1, false, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Jump", 0, "joystick button 3", "", "", "", 0, 1000, 0.001f, 1000, false, false},
    };
    AppendAxes(m_Axes, kRows, std::size(kRows));
    AddSubmitCancelAxes();
}

// "Submit" takes two rows because one row has room for two positive keys and it uses four: return,
// joystick button 0, enter and space. Each call appends, so a second one would duplicate the rows.
void InputManager::AddSubmitCancelAxes()
{
    static const DefaultAxis kRows[] = {
        {"Submit", 0, "return", "", "joystick button 0", "", 0, 1000, 0.001f, 1000, false, false},
        {"Submit", 0, "enter", "", "space", "", 0, 1000, 0.001f, 1000, false, false},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 0, 1000, 0.001f, 1000, false, false},
    };
    AppendAxes(m_Axes, kRows, std::size(kRows));
}

/*
 * Turns script calls on styles, style states, offsets, events, the on-screen keyboard and the GUI
 * utilities into work on native records and the shared GUI state. A wrapper keeps the address of
 * its record in its first field: an init call allocates the record, the accessors reach it through
 * GetRef, and cleanup empties the field and has the record freed on the main thread. Several style
 * calls receive the record's address directly and go through StyleAt. A null record raises a
 * managed exception, except in the keyboard calls, which answer neutral values. The table near the
 * end pairs each managed name with its function.
 */
#include "Runtime/ImmediateGUI/ScriptBindings/GUIBindings.h"

#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Utilities/CopyBuffer.h"
#include "Runtime/ImmediateGUI/GUIResources.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"
#include "Runtime/ImmediateGUI/GUIWindows.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIContentConversion.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"

namespace
{
// The native record a wrapper holds in its first field.
template<class Record>
Record*& RecordSlot(ScriptingObject* self)
{
    // The first field starts right after the object header. The result is a reference to the
    // pointer itself, so callers can replace the record as well as read it. The cast checks
    // nothing: Record must be the type that this wrapper's class really holds.
    return *reinterpret_cast<Record**>(reinterpret_cast<uint8_t*>(self) + kScriptingObjectHeaderSize);
}

// Turns a null record into a managed exception at the point of use. The raise has to leave this
// function, since the line after it dereferences the pointer.
template<class Record>
Record& GetRef(Record* record)
{
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *record;
}

// The form for wrappers. A null wrapper and a wrapper whose slot is empty, for example after its
// cleanup, end in the same exception, so callers need no check of their own.
template<class Record>
Record& GetRef(ScriptingObject* self)
{
    return GetRef(self != nullptr ? RecordSlot<Record>(self) : nullptr);
}

// The calls that take the style's record itself, as the managed style passes its m_Ptr.
GUIStyle& StyleAt(void* style)
{
    // The address arrives untyped and the cast cannot verify it; only null is caught. Passing the
    // wrapper here instead of its record would read the object header as a style.
    return GetRef(static_cast<GUIStyle*>(style));
}

// Gives the typed delete a plain void* signature, so the release queue can hold any kind of record
// and still run the right destructor.
template<class Record>
void DeleteRecord(void* record)
{
    delete static_cast<Record*>(record);
}

// From the finalizer: the slot is cleared at once and the record freed on the main thread.
template<class Record>
void ReleaseRecord(ScriptingObject* self)
{
    if (self == nullptr)
        return;
    // The pointer is read before the slot is emptied. A second release then finds null and queues
    // nothing, so a record is freed once even when an explicit cleanup is followed by the
    // finalizer.
    Record* record = RecordSlot<Record>(self);
    RecordSlot<Record>(self) = nullptr;
    if (record != nullptr)
        ReleaseOnMainThread(&DeleteRecord<Record>, record);
}

// Gives a new wrapper its record, which the wrapper then owns until ReleaseRecord. The slot is
// expected to be empty: what it held before is not looked at here, unlike in the keyboard's
// constructor helper, which releases first.
template<class Record>
void InitRecord(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    RecordSlot<Record>(self) = new Record();
}

// Native text has no null, so a null managed string becomes an empty one. A style whose name is
// set to null reads back as an empty name.
std::string StringArgument(ScriptingString* text)
{
    return text != nullptr ? ScriptingStringToStdString(text) : std::string();
}

// GUI, layout and utility calls.

void GUI_set_changed(ScriptingBool changed)
{
    // Any nonzero script value is stored as exactly 1, so a 2 coming from the script side reads
    // back as 1.
    GetGUIState().m_Changed = changed != 0 ? 1 : 0;
}

void GUI_INTERNAL_CALL_DoLabel(const Rectf* position, ScriptingObject* content, void* style)
{
    // The style is resolved in a statement of its own so that a null style raises before the
    // content is converted. Inside the call below the language does not fix which argument is
    // evaluated first.
    const GUIStyle& record = StyleAt(style);
    DoGUIStyleLabel(record, *ThrowIfNullPointer(position), ConvertGUIContent(content));
}

Rectf GUILayoutUtility_Internal_GetWindowRect(int32_t windowID)
{
    // GUIWindows keeps no windows, so every ID gets the rect (0, 0, 0, 0).
    return GUIWindows::GetWindowRect(windowID);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, const Rectf* rect)
{
    // The rect is checked even though the move itself has no effect: a null rect still raises.
    GUIWindows::MoveWindow(windowID, *ThrowIfNullPointer(rect));
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focusType)
{
    return GetGUIState().GetControlID(hint, focusType);
}

ScriptingString* GUIUtility_get_systemCopyBuffer()
{
    // The characters stay valid until the end of this statement even if the buffer comes back as a
    // temporary string, which is long enough to make the managed string.
    return ScriptingStringNew(GetSystemCopyBuffer().c_str());
}

void GUIUtility_set_systemCopyBuffer(ScriptingString* text)
{
    SetSystemCopyBuffer(StringArgument(text));
}

// The engine passes skin mode 0, the one entry of the default-skin table that is filled.
ScriptingObject* GUIUtility_Internal_GetDefaultSkin(int32_t skinMode)
{
    return GetOrCreateScriptingWrapper(GetDefaultSkin(skinMode));
}

// Leaving a pass early is the managed exit exception's work; the engine has nothing to undo.
void GUIUtility_Internal_ExitGUI()
{
}

int32_t GUIUtility_Internal_GetGUIDepth()
{
    return GetGUIState().GetNestingDepth();
}

void GUIUtility_set_mouseUsed(ScriptingBool used)
{
    GetGUIState().m_MouseUsed = used != 0 ? 1 : 0;
}

void GUIClip_INTERNAL_CALL_Push(const Rectf* rect, const Vector2f* scrollOffset, const Vector2f* renderOffset, ScriptingBool resetOffset)
{
    // Needs a current event, because the clip stack takes it along with the rect and the offsets.
    // Call it only while the GUI state has one, and match every push with one GUIClip_Pop.
    GUIState& state = GetGUIState();
    state.GetClipState().Push(*state.GetCurrentEvent(), *ThrowIfNullPointer(rect), *ThrowIfNullPointer(scrollOffset),
                              *ThrowIfNullPointer(renderOffset), resetOffset != 0);
}

void GUIClip_Pop()
{
    // Needs a current event just as the push does, so the event must not be cleared between the
    // two.
    GUIState& state = GetGUIState();
    state.GetClipState().Pop(*state.GetCurrentEvent());
}

// Style states and offsets.

void GUIStyleState_Init(ScriptingObject* self)
{
    InitRecord<GUIStyleState>(self);
}

void GUIStyleState_Cleanup(ScriptingObject* self)
{
    // Meant for a state made by GUIStyleState_Init. A state obtained through
    // GUIStyle_GetStyleStatePtr lies inside its style's array and cannot be deleted on its own.
    ReleaseRecord<GUIStyleState>(self);
}

ScriptingObject* GUIStyleState_GetBackgroundInternal(ScriptingObject* self)
{
    // The record stores the texture as an instance ID, not as a pointer, so the object is looked
    // up again on each call.
    return InstanceIDToScriptingObject(GetRef<GUIStyleState>(self).m_Background.m_InstanceID);
}

void GUIStyleState_INTERNAL_set_textColor(ScriptingObject* self, const ColorRGBA* color)
{
    // The state is resolved first and the colour pointer next; the old colour stays in place if
    // either one is null.
    GUIStyleState& state = GetRef<GUIStyleState>(self);
    state.m_TextColor = *ThrowIfNullPointer(color);
}

// The edges are whole numbers read and written in place with no range check, so negative values
// are kept. When the wrapper views an offset inside a style, a setter changes that style directly.
int32_t RectOffset_get_left(ScriptingObject* self)
{
    return GetRef<RectOffset>(self).m_Left;
}

void RectOffset_set_left(ScriptingObject* self, int32_t value)
{
    GetRef<RectOffset>(self).m_Left = value;
}

int32_t RectOffset_get_right(ScriptingObject* self)
{
    return GetRef<RectOffset>(self).m_Right;
}

void RectOffset_set_right(ScriptingObject* self, int32_t value)
{
    GetRef<RectOffset>(self).m_Right = value;
}

int32_t RectOffset_get_top(ScriptingObject* self)
{
    return GetRef<RectOffset>(self).m_Top;
}

void RectOffset_set_top(ScriptingObject* self, int32_t value)
{
    GetRef<RectOffset>(self).m_Top = value;
}

int32_t RectOffset_get_bottom(ScriptingObject* self)
{
    return GetRef<RectOffset>(self).m_Bottom;
}

void RectOffset_set_bottom(ScriptingObject* self, int32_t value)
{
    GetRef<RectOffset>(self).m_Bottom = value;
}

int32_t RectOffset_get_horizontal(ScriptingObject* self)
{
    const RectOffset& offset = GetRef<RectOffset>(self);
    // The space taken from the width: left 4 and right 6 give 10. A negative edge lowers the sum.
    return offset.m_Left + offset.m_Right;
}

int32_t RectOffset_get_vertical(ScriptingObject* self)
{
    // The same sum for the height: top 2 and bottom 3 give 5.
    const RectOffset& offset = GetRef<RectOffset>(self);
    return offset.m_Top + offset.m_Bottom;
}

// Shrinks a rect by the offset, as when going from a control's outer rect to the area inside its
// padding. The rect passed in is left unchanged.
Rectf RectOffset_INTERNAL_CALL_Remove(ScriptingObject* self, const Rectf* rect)
{
    const RectOffset& offset = GetRef<RectOffset>(self);
    const Rectf& r = *ThrowIfNullPointer(rect);
    // The corner moves by left and top, while the size loses both edges of its axis. With left 4,
    // right 6, top 2 and bottom 3, the rect (10, 20, 100, 50) becomes (14, 22, 90, 45). Nothing is
    // clamped: a width of 8 would come out as -2, so callers must expect negative sizes.
    return Rectf(r.x + float(offset.m_Left), r.y + float(offset.m_Top), r.width - float(offset.m_Left + offset.m_Right),
                 r.height - float(offset.m_Top + offset.m_Bottom));
}

// Styles.

ScriptingString* GUIStyle_get_name(ScriptingObject* self)
{
    return ScriptingStringNew(GetRef<GUIStyle>(self).m_Name.c_str());
}

void GUIStyle_set_name(ScriptingObject* self, ScriptingString* name)
{
    // Resolved before the name is converted, so a null style raises before any string is made.
    GUIStyle& style = GetRef<GUIStyle>(self);
    style.m_Name = StringArgument(name);
}

// An index outside the record answers null, which the view then reports as "GetRef".
void* GUIStyle_GetStyleStatePtr(ScriptingObject* self, int32_t index)
{
    GUIStyle& style = GetRef<GUIStyle>(self);
    // The address points into the style's own array: it is good only while the style lives and
    // must never be freed separately. Valid indices run from 0 to kStateCount - 1.
    return index >= 0 && index < GUIStyle::kStateCount ? &style.m_States[index] : nullptr;
}

void* GUIStyle_GetRectOffsetPtr(ScriptingObject* self, int32_t index)
{
    GUIStyle& style = GetRef<GUIStyle>(self);
    // The order is a contract with the managed callers, who pass bare numbers: 0 is the border, 1
    // the margin, 2 the padding and 3 the overflow. Reordering the entries would silently hand out
    // the wrong offset.
    RectOffset* const offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    // The limit 4 is the length of the table above, so the two must change together. Indices -1
    // and 4 both answer null. As with the states, the address belongs to the style.
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

int32_t GUIStyle_get_imagePosition(ScriptingObject* self)
{
    return GetRef<GUIStyle>(self).m_ImagePosition;
}

ScriptingBool GUIStyle_get_wordWrap(ScriptingObject* self)
{
    return ToScriptingBool(GetRef<GUIStyle>(self).m_WordWrap);
}

float GUIStyle_get_fixedWidth(ScriptingObject* self)
{
    return GetRef<GUIStyle>(self).m_FixedWidth;
}

float GUIStyle_get_fixedHeight(ScriptingObject* self)
{
    return GetRef<GUIStyle>(self).m_FixedHeight;
}

ScriptingBool GUIStyle_get_stretchWidth(ScriptingObject* self)
{
    return ToScriptingBool(GetRef<GUIStyle>(self).m_StretchWidth);
}

void GUIStyle_set_stretchWidth(ScriptingObject* self, ScriptingBool value)
{
    // Compared with 0 instead of being cast, so any nonzero script value stores true.
    GetRef<GUIStyle>(self).m_StretchWidth = value != 0;
}

ScriptingBool GUIStyle_get_stretchHeight(ScriptingObject* self)
{
    return ToScriptingBool(GetRef<GUIStyle>(self).m_StretchHeight);
}

void GUIStyle_set_stretchHeight(ScriptingObject* self, ScriptingBool value)
{
    GetRef<GUIStyle>(self).m_StretchHeight = value != 0;
}

float GUIStyle_Internal_GetLineHeight(void* style)
{
    // Takes no content: the height depends on the style and its font alone, so one result serves
    // every line drawn with an unchanged style.
    return GetGUIStyleLineHeight(StyleAt(style));
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, ScriptingObject* content, int32_t controlID,
                                           ScriptingBool on)
{
    const GUIStyle& record = StyleAt(style);
    // The script decides only the on flag. Hover, active and focus are worked out from the GUI
    // state for controlID, so an ID that differs from the one used for input handling would show
    // the wrong look.
    DrawGUIStyleWithControlID(record, *ThrowIfNullPointer(position), ConvertGUIContent(content), controlID, on != 0);
}

void GUIStyle_SetDefaultFont(ScriptingObject* font)
{
    // A wrapper with no native font behind it clears the default by storing 0, the same value the
    // player's reset hook passes. The native pointer is tested first so that the ID of a destroyed
    // font is not stored.
    GUIStyle::SetDefaultFont(ScriptingObjectGetCachedPtr(font) != nullptr ? ScriptingObjectGetInstanceID(font) : 0);
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position, ScriptingObject* content,
                                                            int32_t index, Vector2f* result)
{
    // Style, rect and result are all checked before anything is measured, so the result is written
    // only once those checks have passed.
    const GUIStyle& record = StyleAt(style);
    const Rectf& rect = *ThrowIfNullPointer(position);
    Vector2f& output = *ThrowIfNullPointer(result);
    // The index is passed on as it came, without being compared with the length of the text here.
    output = GetGUIStyleCursorPixelPosition(record, rect, ConvertGUIContent(content), index);
}

void GUIStyle_Internal_CalcSize(void* style, ScriptingObject* content, Vector2f* result)
{
    const GUIStyle& record = StyleAt(style);
    // Bound before the measuring so that a null result pointer raises before the content is
    // converted and laid out.
    Vector2f& output = *ThrowIfNullPointer(result);
    output = CalcGUIStyleSize(record, ConvertGUIContent(content));
}

float GUIStyle_Internal_CalcHeight(void* style, ScriptingObject* content, float width)
{
    const GUIStyle& record = StyleAt(style);
    // The width goes through unchanged. It matters most for styles with word wrap, where a
    // narrower width can mean more lines.
    return CalcGUIStyleHeight(record, ConvertGUIContent(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, ScriptingObject* content, float* minWidth, float* maxWidth)
{
    const GUIStyle& record = StyleAt(style);
    // Both outputs are checked before either is written, so a null second pointer cannot leave the
    // caller with only the minimum filled in.
    float& minimum = *ThrowIfNullPointer(minWidth);
    float& maximum = *ThrowIfNullPointer(maxWidth);
    // The measuring may leave both outputs unwritten, when there is no text module and no fixed
    // width. The caller's own values then remain, so it should set them beforehand.
    CalcGUIStyleMinMaxWidth(record, ConvertGUIContent(content), minimum, maximum);
}

// The on-screen keyboard: without a wrapper or a native keyboard every call answers its neutral
// value, since scripts keep polling a keyboard after it is gone.

struct KeyboardArguments
{
    // The managed side fills this block and passes its address, so the order and the 32-bit size
    // of the fields are fixed: five words, 20 bytes. The flags are full words too, with any
    // nonzero value meaning on.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// The tolerant counterpart of GetRef: a null wrapper and an empty slot both give null instead of
// an exception. Keyboard calls should use this one, or polling a closed keyboard would start to
// raise.
TouchScreenKeyboard* KeyboardOf(ScriptingObject* self)
{
    return self != nullptr ? RecordSlot<TouchScreenKeyboard>(self) : nullptr;
}

void TouchScreenKeyboard_InternalConstructorHelper(ScriptingObject* self, const KeyboardArguments* arguments, ScriptingString* text,
                                                   ScriptingString* placeholder)
{
    // Returns quietly and leaves the slot as it was. A wrapper that never got a keyboard then
    // behaves like one whose keyboard was destroyed.
    if (self == nullptr || arguments == nullptr)
        return;
    // The helper may run again on the same wrapper. Releasing first keeps the earlier keyboard
    // from being lost when the slot is overwritten, and the slot stays null while the new one is
    // being constructed.
    ReleaseRecord<TouchScreenKeyboard>(self);
    // The order here differs from the block's: the text goes first, then the type and the four
    // flags, and the placeholder comes last. Several of these parameters share a type, so a swap
    // would still compile.
    RecordSlot<TouchScreenKeyboard>(self) =
        new TouchScreenKeyboard(StringArgument(text), int(arguments->keyboardType), arguments->autocorrection != 0,
                                arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0, StringArgument(placeholder));
}

void TouchScreenKeyboard_Destroy(ScriptingObject* self)
{
    // Destroying twice is harmless, because the first call empties the slot. Afterwards the text
    // reads as empty, and active, done and canceled all read false.
    ReleaseRecord<TouchScreenKeyboard>(self);
}

ScriptingString* TouchScreenKeyboard_get_text(ScriptingObject* self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    // Without a keyboard the script gets an empty string, never null, so it can use the length
    // without a check.
    return ScriptingStringNew(keyboard != nullptr ? keyboard->GetText().c_str() : "");
}

void TouchScreenKeyboard_set_text(ScriptingObject* self, ScriptingString* text)
{
    // Without a keyboard the text is dropped, not kept for a later one. A null string sets an
    // empty text.
    if (TouchScreenKeyboard* keyboard = KeyboardOf(self))
        keyboard->SetText(StringArgument(text));
}

void TouchScreenKeyboard_set_hideInput(ScriptingBool hidden)
{
    // The one keyboard call here that takes no wrapper: the setting is not tied to a particular
    // keyboard object.
    KeyboardSetInputHidden(hidden != 0);
}

ScriptingBool TouchScreenKeyboard_get_active(ScriptingObject* self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    return ToScriptingBool(keyboard != nullptr && keyboard->IsActive());
}

void TouchScreenKeyboard_set_active(ScriptingObject* self, ScriptingBool active)
{
    if (TouchScreenKeyboard* keyboard = KeyboardOf(self))
        keyboard->SetActive(active != 0);
}

ScriptingBool TouchScreenKeyboard_get_done(ScriptingObject* self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    // A missing keyboard is not reported as done. A script that waits for done alone would wait
    // forever after a destroy, so a loop should watch active as well.
    return ToScriptingBool(keyboard != nullptr && keyboard->IsDone());
}

ScriptingBool TouchScreenKeyboard_get_wasCanceled(ScriptingObject* self)
{
    const TouchScreenKeyboard* keyboard = KeyboardOf(self);
    return ToScriptingBool(keyboard != nullptr && keyboard->WasCanceled());
}

// Events.

void Event_Init(ScriptingObject* self)
{
    // Gives the wrapper a record of its own, which Event_PopEvent can later fill again and again.
    InitRecord<InputEvent>(self);
}

void Event_Cleanup(ScriptingObject* self)
{
    ReleaseRecord<InputEvent>(self);
}

int32_t Event_get_rawType(ScriptingObject* self)
{
    // The type as stored, with no filtering by the GUI state. Event_get_type may answer
    // differently for the same event.
    return int32_t(GetRef<InputEvent>(self).type);
}

// Outside the GUI's life there is no clip or enabled flag to filter by: the stored type.
int32_t Event_get_type(ScriptingObject* self)
{
    // Resolved before the state is looked up, so a null event raises even when there is no GUI
    // state. The state is then fetched through GetGUIStatePtr, whose null answer selects the
    // stored type.
    const InputEvent& event = GetRef<InputEvent>(self);
    const GUIState* state = GetGUIStatePtr();
    return state != nullptr ? state->GetEventType(event) : int32_t(event.type);
}

void Event_Internal_GetMousePosition(ScriptingObject* self, Vector2f* position)
{
    // The event is checked before the output pointer. The stored position is copied as it stands,
    // with no clip offset applied here.
    const InputEvent& event = GetRef<InputEvent>(self);
    *ThrowIfNullPointer(position) = event.mousePosition;
}

int32_t Event_get_modifiers(ScriptingObject* self)
{
    return GetRef<InputEvent>(self).modifiers;
}

uint16_t Event_get_character(ScriptingObject* self)
{
    // One 16-bit unit, the size of a managed char.
    return GetRef<InputEvent>(self).character;
}

int32_t Event_get_keyCode(ScriptingObject* self)
{
    return GetRef<InputEvent>(self).keyCode;
}

ScriptingString* Event_get_commandName(ScriptingObject* self)
{
    const char* name = GetRef<InputEvent>(self).GetCommandName();
    // An event without a command name answers an empty string, so scripts can compare it directly.
    return ScriptingStringNew(name != nullptr ? name : "");
}

void Event_Internal_SetNativeEvent(void* event)
{
    // With no GUI state the call does nothing, and even a null event passes unnoticed. With a
    // state, a null event raises before SetCurrentEvent runs, so the current event is left as it
    // was.
    if (GUIState* state = GetGUIStatePtr())
        state->SetCurrentEvent(&GetRef(static_cast<InputEvent*>(event)));
}

ScriptingBool Event_PopEvent(ScriptingObject* event)
{
    // The queue is given the wrapper's own record, so a script can drain it with a single event
    // object. Anything it wants to keep from one event must be copied before the next call.
    InputEvent& record = GetRef<InputEvent>(event);
    return ToScriptingBool(GUIEventManager::Get().PopEvent(record));
}

// Skins and script components stored under older field names still load.
void RegisterRenamedGUIFields()
{
    // Each entry ties two names of one field to the class that has it.
    RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");
    RegisterRenamedField("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}
} // namespace

void AppendImmediateGUIBindings(InternalCallBindingList& bindings)
{
    // Each name must match the managed declaration letter for letter, as it is only a string to
    // the compiler. The function is a template argument, so each entry is made for that function's
    // own signature. A new call needs both a function above and a row here. Names with
    // INTERNAL_CALL_ belong to functions that take a rect by pointer. The rows are added at the
    // end, leaving entries from other modules in place.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.GUI::set_changed", ScriptingInternalCallEntry<&GUI_set_changed>()},
                                        {"ZolvaEngine.GUI::INTERNAL_CALL_DoLabel", ScriptingInternalCallEntry<&GUI_INTERNAL_CALL_DoLabel>()},
                                        {"ZolvaEngine.GUILayoutUtility::Internal_GetWindowRect", ScriptingInternalCallEntry<&GUILayoutUtility_Internal_GetWindowRect>()},
                                        {"ZolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                                         ScriptingInternalCallEntry<&GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>()},
                                        {"ZolvaEngine.GUIUtility::GetControlID", ScriptingInternalCallEntry<&GUIUtility_GetControlID>()},
                                        {"ZolvaEngine.GUIUtility::get_systemCopyBuffer", ScriptingInternalCallEntry<&GUIUtility_get_systemCopyBuffer>()},
                                        {"ZolvaEngine.GUIUtility::set_systemCopyBuffer", ScriptingInternalCallEntry<&GUIUtility_set_systemCopyBuffer>()},
                                        {"ZolvaEngine.GUIUtility::Internal_GetDefaultSkin", ScriptingInternalCallEntry<&GUIUtility_Internal_GetDefaultSkin>()},
                                        {"ZolvaEngine.GUIUtility::Internal_ExitGUI", ScriptingInternalCallEntry<&GUIUtility_Internal_ExitGUI>()},
                                        {"ZolvaEngine.GUIUtility::Internal_GetGUIDepth", ScriptingInternalCallEntry<&GUIUtility_Internal_GetGUIDepth>()},
                                        {"ZolvaEngine.GUIUtility::set_mouseUsed", ScriptingInternalCallEntry<&GUIUtility_set_mouseUsed>()},
                                        {"ZolvaEngine.GUIClip::INTERNAL_CALL_Push", ScriptingInternalCallEntry<&GUIClip_INTERNAL_CALL_Push>()},
                                        {"ZolvaEngine.GUIClip::Pop", ScriptingInternalCallEntry<&GUIClip_Pop>()},
                                        {"ZolvaEngine.GUIStyleState::Init", ScriptingInternalCallEntry<&GUIStyleState_Init>()},
                                        {"ZolvaEngine.GUIStyleState::Cleanup", ScriptingInternalCallEntry<&GUIStyleState_Cleanup>()},
                                        {"ZolvaEngine.GUIStyleState::GetBackgroundInternal", ScriptingInternalCallEntry<&GUIStyleState_GetBackgroundInternal>()},
                                        {"ZolvaEngine.GUIStyleState::INTERNAL_set_textColor", ScriptingInternalCallEntry<&GUIStyleState_INTERNAL_set_textColor>()},
                                        {"ZolvaEngine.RectOffset::get_left", ScriptingInternalCallEntry<&RectOffset_get_left>()},
                                        {"ZolvaEngine.RectOffset::set_left", ScriptingInternalCallEntry<&RectOffset_set_left>()},
                                        {"ZolvaEngine.RectOffset::get_right", ScriptingInternalCallEntry<&RectOffset_get_right>()},
                                        {"ZolvaEngine.RectOffset::set_right", ScriptingInternalCallEntry<&RectOffset_set_right>()},
                                        {"ZolvaEngine.RectOffset::get_top", ScriptingInternalCallEntry<&RectOffset_get_top>()},
                                        {"ZolvaEngine.RectOffset::set_top", ScriptingInternalCallEntry<&RectOffset_set_top>()},
                                        {"ZolvaEngine.RectOffset::get_bottom", ScriptingInternalCallEntry<&RectOffset_get_bottom>()},
                                        {"ZolvaEngine.RectOffset::set_bottom", ScriptingInternalCallEntry<&RectOffset_set_bottom>()},
                                        {"ZolvaEngine.RectOffset::get_horizontal", ScriptingInternalCallEntry<&RectOffset_get_horizontal>()},
                                        {"ZolvaEngine.RectOffset::get_vertical", ScriptingInternalCallEntry<&RectOffset_get_vertical>()},
                                        {"ZolvaEngine.RectOffset::INTERNAL_CALL_Remove", ScriptingInternalCallEntry<&RectOffset_INTERNAL_CALL_Remove>()},
                                        {"ZolvaEngine.GUIStyle::get_name", ScriptingInternalCallEntry<&GUIStyle_get_name>()},
                                        {"ZolvaEngine.GUIStyle::set_name", ScriptingInternalCallEntry<&GUIStyle_set_name>()},
                                        {"ZolvaEngine.GUIStyle::GetStyleStatePtr", ScriptingInternalCallEntry<&GUIStyle_GetStyleStatePtr>()},
                                        {"ZolvaEngine.GUIStyle::GetRectOffsetPtr", ScriptingInternalCallEntry<&GUIStyle_GetRectOffsetPtr>()},
                                        {"ZolvaEngine.GUIStyle::get_imagePosition", ScriptingInternalCallEntry<&GUIStyle_get_imagePosition>()},
                                        {"ZolvaEngine.GUIStyle::get_wordWrap", ScriptingInternalCallEntry<&GUIStyle_get_wordWrap>()},
                                        {"ZolvaEngine.GUIStyle::get_fixedWidth", ScriptingInternalCallEntry<&GUIStyle_get_fixedWidth>()},
                                        {"ZolvaEngine.GUIStyle::get_fixedHeight", ScriptingInternalCallEntry<&GUIStyle_get_fixedHeight>()},
                                        {"ZolvaEngine.GUIStyle::get_stretchWidth", ScriptingInternalCallEntry<&GUIStyle_get_stretchWidth>()},
                                        {"ZolvaEngine.GUIStyle::set_stretchWidth", ScriptingInternalCallEntry<&GUIStyle_set_stretchWidth>()},
                                        {"ZolvaEngine.GUIStyle::get_stretchHeight", ScriptingInternalCallEntry<&GUIStyle_get_stretchHeight>()},
                                        {"ZolvaEngine.GUIStyle::set_stretchHeight", ScriptingInternalCallEntry<&GUIStyle_set_stretchHeight>()},
                                        {"ZolvaEngine.GUIStyle::Internal_GetLineHeight", ScriptingInternalCallEntry<&GUIStyle_Internal_GetLineHeight>()},
                                        {"ZolvaEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", ScriptingInternalCallEntry<&GUIStyle_INTERNAL_CALL_Internal_Draw2>()},
                                        {"ZolvaEngine.GUIStyle::SetDefaultFont", ScriptingInternalCallEntry<&GUIStyle_SetDefaultFont>()},
                                        {"ZolvaEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                                         ScriptingInternalCallEntry<&GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>()},
                                        {"ZolvaEngine.GUIStyle::Internal_CalcSize", ScriptingInternalCallEntry<&GUIStyle_Internal_CalcSize>()},
                                        {"ZolvaEngine.GUIStyle::Internal_CalcHeight", ScriptingInternalCallEntry<&GUIStyle_Internal_CalcHeight>()},
                                        {"ZolvaEngine.GUIStyle::Internal_CalcMinMaxWidth", ScriptingInternalCallEntry<&GUIStyle_Internal_CalcMinMaxWidth>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                                         ScriptingInternalCallEntry<&TouchScreenKeyboard_InternalConstructorHelper>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::Destroy", ScriptingInternalCallEntry<&TouchScreenKeyboard_Destroy>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::get_text", ScriptingInternalCallEntry<&TouchScreenKeyboard_get_text>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::set_text", ScriptingInternalCallEntry<&TouchScreenKeyboard_set_text>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::set_hideInput", ScriptingInternalCallEntry<&TouchScreenKeyboard_set_hideInput>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::get_active", ScriptingInternalCallEntry<&TouchScreenKeyboard_get_active>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::set_active", ScriptingInternalCallEntry<&TouchScreenKeyboard_set_active>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::get_done", ScriptingInternalCallEntry<&TouchScreenKeyboard_get_done>()},
                                        {"ZolvaEngine.TouchScreenKeyboard::get_wasCanceled", ScriptingInternalCallEntry<&TouchScreenKeyboard_get_wasCanceled>()},
                                        {"ZolvaEngine.Event::Init", ScriptingInternalCallEntry<&Event_Init>()},
                                        {"ZolvaEngine.Event::Cleanup", ScriptingInternalCallEntry<&Event_Cleanup>()},
                                        {"ZolvaEngine.Event::get_rawType", ScriptingInternalCallEntry<&Event_get_rawType>()},
                                        {"ZolvaEngine.Event::get_type", ScriptingInternalCallEntry<&Event_get_type>()},
                                        {"ZolvaEngine.Event::Internal_GetMousePosition", ScriptingInternalCallEntry<&Event_Internal_GetMousePosition>()},
                                        {"ZolvaEngine.Event::get_modifiers", ScriptingInternalCallEntry<&Event_get_modifiers>()},
                                        {"ZolvaEngine.Event::get_character", ScriptingInternalCallEntry<&Event_get_character>()},
                                        {"ZolvaEngine.Event::get_keyCode", ScriptingInternalCallEntry<&Event_get_keyCode>()},
                                        {"ZolvaEngine.Event::get_commandName", ScriptingInternalCallEntry<&Event_get_commandName>()},
                                        {"ZolvaEngine.Event::Internal_SetNativeEvent", ScriptingInternalCallEntry<&Event_Internal_SetNativeEvent>()},
                                        {"ZolvaEngine.Event::PopEvent", ScriptingInternalCallEntry<&Event_PopEvent>()},
                                    });
}

void RegisterImmediateGUIScriptingBindings()
{
    AddInternalCallFamilies<&AppendImmediateGUIBindings>();
    // The renames are handed over as a function, not run here, and travel with the GUI's script
    // registration, so they cannot be left out when the bindings are added.
    AddInternalCallRegistration(&RegisterRenamedGUIFields);
}

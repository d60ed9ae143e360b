/*
 * Drives the immediate-mode GUI's internal calls end to end: static managed helpers run through
 * Call or CallForString, and the tests check the value that comes back, the native record behind
 * the wrapper, or the engine's GUI state. Most tests build their own styles, skins or events, but
 * the GUI state, default font, line-height override, log hooks, event queue and scratch content
 * are shared by the whole process. Tests that touch these therefore reset them first, put them
 * back, or compare against values read at the start. Skin lookup and event equality are checked
 * through managed code, while content conversion and the event queue are also called directly from
 * C++.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/ImmediateGUI/GUIContent.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIBindings.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIContentConversion.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBindingsTestSupport.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Textures/Texture2D.h"

using namespace GUIBindingsHost;

namespace
{
// Points at the live recorder's list. It is null when no recorder exists, and RecordWarning then
// drops what it is given.
std::vector<std::string>* s_Warnings = nullptr;

// The mode is a bit set, so a message counts as a warning when that bit is present, whatever other
// bits come with it. Other messages are ignored and don't disturb the expected counts.
void RecordWarning(const char* text, int, const char*, int, int mode, int, int, void*)
{
    if (s_Warnings != nullptr && (mode & kLogModeWarning) != 0)
        s_Warnings->push_back(text);
}

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// The warnings logged while alive, with the console silenced.
struct WarningRecorder
{
    // The list is set before the hook, so the first warning the hook receives already has a place
    // to go. Keep one recorder alive at a time: a second takes over the list, and its destructor
    // clears the hooks for both.
    WarningRecorder()
    {
        s_Warnings = &warnings;
        SetPostLogHook(&RecordWarning);
        SetConsoleHook(&QuietConsole);
    }
    // Undoes the constructor in reverse: the hooks go first, then the pointer to the list that is
    // about to be destroyed.
    ~WarningRecorder()
    {
        SetConsoleHook(nullptr);
        SetPostLogHook(nullptr);
        s_Warnings = nullptr;
    }
    std::vector<std::string> warnings;
};

ScriptingString* Text(const char* text)
{
    return ScriptingStringNew(text);
}

// Cuts each 16-bit unit down to one char, so the result is right only for ASCII text. It goes by
// the length and needs no terminator; a borrowed empty text with null characters gives an empty
// string.
std::string Utf8(const UTF16String& text)
{
    std::string result;
    for (int i = 0; i < text.length; ++i)
        result += char(text.text[i]);
    return result;
}
} // namespace

TEST(GUIBindings, EveryCallIsRegisteredAndDeclaredByTheEngineAssembly)
{
    InternalCallBindingList bindings;
    AppendImmediateGUIBindings(bindings);
    // Pins the size of the table. Adding or removing a binding means changing this number too.
    ASSERT_EQ(bindings.size(), 67u);
    // The style's and offset's own records are made and freed by the serialized value types' family.
    for (const char* name : {"ZolvaEngine.RectOffset::Init", "ZolvaEngine.RectOffset::Cleanup", "ZolvaEngine.GUIStyle::Init",
                             "ZolvaEngine.GUIStyle::Cleanup"})
        EXPECT_TRUE(ScriptingIsInternalCallRegistered(name)) << name;
    for (const InternalCallBinding& binding : bindings)
    {
        EXPECT_TRUE(ScriptingIsInternalCallRegistered(binding.name)) << binding.name;
        const std::string name = binding.name;
        const size_t separator = name.find("::");
        // Splits a full name at the class and method. In "ZolvaEngine.GUIStyle::Init" the prefix
        // is 12 characters and the separator is at 20, so the class is the 8 characters "GUIStyle"
        // and the method starts at 22.
        const std::string klass = name.substr(strlen("ZolvaEngine."), separator - strlen("ZolvaEngine."));
        ScriptingClass* found = ScriptingClassFromName(EngineImage(), "ZolvaEngine", klass.c_str());
        ASSERT_NE(found, nullptr) << binding.name;
        EXPECT_NE(ScriptingClassFindMethod(found, name.substr(separator + 2).c_str(), -1), nullptr) << binding.name;
    }
    // The check above goes from table to assembly; this one goes the other way and catches a
    // managed declaration that has no native function.
    for (const std::string& missing : FindUnregisteredInternalCalls(EngineImage()))
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "ZolvaEngine.GUI" thereby also covers GUIUtility, GUIStyle and other classes whose
        // names begin that way.
        for (const char* klass : {"ZolvaEngine.GUI", "ZolvaEngine.RectOffset", "ZolvaEngine.Event", "ZolvaEngine.TouchScreenKeyboard"})
            EXPECT_NE(missing.rfind(klass, 0), 0u) << missing << " has no engine function";
    }
}

TEST(GUIBindings, ANullRecordRaisesGetRefAndTheKeyboardAnswersNeutrally)
{
    const struct
    {
        int which;
        const char* outcome;
    } cases[] = {
        {0, "NullReferenceException: GetRef"}, // RectOffset.left
        {1, "NullReferenceException: GetRef"}, // GUIStyle.name
        {2, "NullReferenceException: GetRef"}, // Event.type
        {3, "NullReferenceException: GetRef"}, // GUIStyleState.textColor
        {4, "NullReferenceException: GetRef"}, // RectOffset.Remove on a null offset
        {5, "NullReferenceException: GetRef"}, // Event.PopEvent into a null event
        {6, "none"}, // TouchScreenKeyboard.active
    };
    for (const auto& row : cases)
    {
        // Arguments are passed as untyped mutable pointers, so the const row's value is copied to
        // a local whose address can be handed over.
        int which = row.which;
        EXPECT_EQ(CallForString("NullRecordOutcome", {&which}), row.outcome) << "case " << row.which;
    }
}

TEST(GUIBindings, OffsetsRemoveFromRectsAndStylesHandOutTheirMarginAndPadding)
{
    int left = 2, right = 3, top = 4, bottom = 5;
    Rectf rect(10, 10, 100, 50);
    const Rectf removed = Unbox<Rectf>(Call("Remove", {&left, &right, &top, &bottom, &rect}));
    // The near edges move in and the size loses both sides: x 10+2=12, y 10+4=14, width
    // 100-2-3=95, height 50-4-5=41. Four different offsets make swapped sides show up.
    EXPECT_EQ(removed, Rectf(12, 14, 95, 41));

    ScriptingObject* style = Call("NewStyle");
    int margin = 7, padding = 9;
    Call("SetMarginAndPadding", {style, &margin, &padding});
    const GUIStyle* record = RecordOf<GUIStyle>(style);
    EXPECT_EQ(record->m_Margin.m_Left, 7);
    EXPECT_EQ(record->m_Padding.m_Left, 9);
    // Border and overflow were never set, so a value here would mean that a margin or padding
    // write had landed in the wrong offset.
    EXPECT_EQ(record->m_Border.m_Left, 0);
    EXPECT_EQ(record->m_Overflow.m_Left, 0);
}

TEST(GUIBindings, ADefaultEventIsIgnoredWithoutACommandName)
{
    ScriptingObject* event = Call("NewEvent");
    EXPECT_EQ(RecordOf<InputEvent>(event)->type, InputEvent::kIgnore);
    EXPECT_EQ(CallForString("CommandNameOf", {event}), "");
    RecordOf<InputEvent>(event)->SetCommandName("Copy");
    EXPECT_EQ(CallForString("CommandNameOf", {event}), "Copy");
}

TEST(GUIBindings, KeyboardCallsAreNeutralOnceItsNativeKeyboardIsGone)
{
    ScriptingObject* keyboard = Call("OpenKeyboard", {Text("draft")});
    ASSERT_NE(RecordOf<TouchScreenKeyboard>(keyboard), nullptr);
    EXPECT_EQ(KeyboardGetText(), "draft");
    EXPECT_EQ(CallForString("KeyboardAfterDestroy", {keyboard}), "'' False False False");
    // The managed wrapper outlives its keyboard with a null first field, and that null is what
    // makes the calls answer neutral values.
    EXPECT_EQ(RecordOf<TouchScreenKeyboard>(keyboard), nullptr);
    EXPECT_EQ(KeyboardIsActive(), 0) << "setting active on a destroyed keyboard shows nothing";
    EXPECT_TRUE(Unbox<bool>(Call("KeyboardSupported")));
    KeyboardDestroy();
}

TEST(GUIBindings, ExitGUIChangesNothingAndControlIDsCountUpOutsideAPass)
{
    // A reference to the live state, so the values are copied out below before the call and
    // compared with what it holds afterwards.
    GUIState& state = GetGUIState();
    const int32_t keyboardControl = state.m_KeyboardControl;
    const int32_t mouseUsed = state.m_MouseUsed;
    const int32_t depth = state.GetNestingDepth();
    const int32_t nextID = state.GetSharedControlIDs().nextControlID;
    Call("ExitGUI");
    EXPECT_EQ(state.m_KeyboardControl, keyboardControl);
    EXPECT_EQ(state.m_MouseUsed, mouseUsed);
    EXPECT_EQ(state.GetNestingDepth(), depth);
    EXPECT_EQ(state.GetSharedControlIDs().nextControlID, nextID);

    const int first = Unbox<int>(Call("ControlID"));
    const int second = Unbox<int>(Call("ControlID"));
    // The counter gives out its present value and then advances, so the first ID equals the value
    // read before.
    EXPECT_EQ(first, nextID);
    EXPECT_EQ(second, first + 1);
}

TEST(GUISkinLookup, IgnoresLetterCaseAndACustomStyleTakesTheNameButNotTheSlot)
{
    ScriptingObject* skin = Call("NewSkin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(CallForString("LookupReport", {skin}), "True True True");
}

TEST(GUISkinLookup, TheLaterOfTwoSameNamedCustomStylesWinsAndNullEntriesAreSkipped)
{
    ScriptingObject* skin = Call("NewSkin");
    // Twenty built-in styles and the one custom name left.
    EXPECT_EQ(CallForString("CustomStylesReport", {skin}), "True True 21");
}

TEST(GUISkinLookup, AnUnknownNameWarnsAndGivesTheOneRedStretchingErrorStyle)
{
    ScriptingObject* skin = Call("NewSkin");
    // Created after the skin, so that only warnings from the failed lookups are counted.
    WarningRecorder recorder;
    ScriptingObject* record = Call("ErrorStyleRecord", {skin});
    const GUIStyle* error = static_cast<const GUIStyle*>(Unbox<void*>(record));
    ASSERT_NE(error, nullptr) << "the same error style both times";
    EXPECT_TRUE(error->m_StretchHeight);
    EXPECT_EQ(error->m_States[0].m_TextColor, ColorRGBA(1, 0, 0, 1));
    ASSERT_EQ(recorder.warnings.size(), 2u);
    EXPECT_NE(recorder.warnings[0].find("no such style"), std::string::npos) << recorder.warnings[0];
}

TEST(GUISkinLookup, AFontSetOnASkinThatIsNotCurrentLeavesTheDefaultFontAlone)
{
    ScriptingObject* current = Call("NewSkin");
    ScriptingObject* other = Call("NewSkin");
    Call("MakeCurrent", {current});
    // Set after the skin is made current, so this marker stands whatever that call does to the
    // default. It also differs from 0, the result of a null font, so both outcomes can be told
    // apart.
    GUIStyle::SetDefaultFont(4242);
    Call("SetFont", {other, nullptr});
    EXPECT_EQ(GUIStyle::GetDefaultFontID(), 4242);
    Call("SetFont", {current, nullptr});
    EXPECT_EQ(GUIStyle::GetDefaultFontID(), 0) << "the current skin's font becomes the default";
}

TEST(GUIStyleBindings, LineHeightRoundsHalvesAwayFromZero)
{
    ScriptingObject* style = Call("NewStyle");
    // 12.5 is the telling row: rounding halves to even would give 12, while 11.5 gives 12 under
    // either rule.
    const struct
    {
        float native;
        float rounded;
    } cases[] = {{12.5f, 13.0f}, {11.5f, 12.0f}, {12.4f, 12.0f}, {0.0f, 0.0f}};
    for (const auto& row : cases)
    {
        OverrideLineHeight(&row.native);
        EXPECT_EQ(Unbox<float>(Call("LineHeight", {style})), row.rounded) << row.native;
    }
    // The override lasts until it is cleared, so later tests would otherwise get the last row's
    // height.
    OverrideLineHeight(nullptr);
}

TEST(GUIContentBindings, TempReusesOneContent)
{
    EXPECT_EQ(CallForString("TempReport"), "True second");
}

TEST(GUIContentBindings, ConversionBorrowsTheTextsAndKeepsOnlyALiveImage)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemTexture, kCreateObjectDefault));
    ScriptingObject* image = GetOrCreateScriptingWrapper(texture);
    ScriptingObject* withImage = Call("NewContent", {Text("first"), image});
    ScriptingObject* plain = Call("NewContent", {Text("second"), nullptr});

    // This refers to the shared scratch content, so everything about the first conversion has to
    // be checked before the next one overwrites it.
    const GUIContent& converted = ConvertGUIContent(withImage);
    EXPECT_EQ(Utf8(converted.text), "first");
    EXPECT_EQ(converted.image, texture->GetInstanceID());
    EXPECT_EQ(converted.tooltip.length, 0);
    const GUIContent& again = ConvertGUIContent(plain);
    EXPECT_EQ(&again, &converted) << "one scratch content";
    EXPECT_EQ(Utf8(converted.text), "second");
    EXPECT_EQ(converted.image, 0);

    // The managed content still refers to the image wrapper after this; only the native texture is
    // gone. Conversion must then find no live texture and give 0, not the old instance ID.
    DestroySingleObject(texture);
    EXPECT_EQ(ConvertGUIContent(withImage).image, 0) << "a destroyed image converts to none";

    WarningRecorder recorder;
    const GUIContent& none = ConvertGUIContent(nullptr);
    EXPECT_EQ(none.text.length, 0);
    EXPECT_EQ(none.image, 0);
    ASSERT_EQ(recorder.warnings.size(), 1u);
    EXPECT_EQ(recorder.warnings[0].rfind("GUIContent is null. Use GUIContent.none.", 0), 0u);
}

// Moves and drags: presses outside a clip read as ignored, and no clip is pushed here.
namespace
{
// Writes straight into the native record, bypassing the managed setters. Fields not set here keep
// the values of a new event.
ScriptingObject* MouseEvent(int type, float x, float y, int modifiers)
{
    ScriptingObject* event = Call("NewEvent");
    InputEvent* record = RecordOf<InputEvent>(event);
    record->type = type;
    record->mousePosition = Vector2f(x, y);
    record->modifiers = modifiers;
    return event;
}

ScriptingObject* KeyEvent(int type, int keyCode, int modifiers)
{
    ScriptingObject* event = MouseEvent(type, 0, 0, modifiers);
    // The record keeps 16 bits of the key code, so 0x10061 is stored as 0x61.
    RecordOf<InputEvent>(event)->keyCode = uint16_t(keyCode);
    return event;
}

bool Equal(ScriptingObject* a, ScriptingObject* b)
{
    return Unbox<bool>(Call("EventsEqual", {a, b}));
}

int Hash(ScriptingObject* event)
{
    return Unbox<int>(Call("EventHash", {event}));
}
} // namespace

TEST(EventBindings, EqualityAndHashFollowTheEventKind)
{
    // The first row's positions are adjacent but distinct floats, so it passes only if the
    // comparison has a tolerance. The second row bounds that tolerance from above.
    const struct
    {
        ScriptingObject* a;
        ScriptingObject* b;
        bool equal;
        const char* what;
    } cases[] = {
        {MouseEvent(2, 10, 20, 0), MouseEvent(2, 10.000001f, 20, 0), true, "mouse positions 1e-6 apart"},
        {MouseEvent(2, 10, 20, 0), MouseEvent(2, 10.0001f, 20, 0), false, "mouse positions 1e-4 apart"},
        {MouseEvent(2, 10, 20, 0), MouseEvent(3, 10, 20, 0), false, "different types"},
        {KeyEvent(4, 97, 1), KeyEvent(4, 97, 1 | 32), true, "modifier bit 32 ignored"},
        {KeyEvent(4, 97, 1), KeyEvent(4, 97, 2), false, "other modifiers"},
        {KeyEvent(4, 97, 0), KeyEvent(4, 98, 0), false, "other key codes"},
        {MouseEvent(7, 0, 0, 0), MouseEvent(7, 0, 0, 0), false, "repaints equal nothing"},
        {MouseEvent(2, 1, 1, 0), nullptr, false, "null"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Equal(row.a, row.b), row.equal) << row.what;

    ScriptingObject* repaint = MouseEvent(7, 0, 0, 0);
    // Two separate repaints are unequal, yet an event equals itself, so identity has to be decided
    // before the event kind is looked at.
    EXPECT_TRUE(Equal(repaint, repaint)) << "the same object";
    // Multiplication binds before the OR: 97 * 37 is 3589, and setting bit 2 gives 3591.
    EXPECT_EQ(Hash(KeyEvent(4, 0x10061, 2)), 0x61 * 37 | 2) << "the key code's low 16 bits";
    EXPECT_EQ(Hash(MouseEvent(11, 5, 5, 4)), 37 | 4);
    const float x = 1.5f, y = -2.0f;
    uint32_t xBits, yBits;
    // Copies the raw float bits, as a pointer cast would break the aliasing rules. Here x is
    // 0x3FC00000 and y is 0xC0000000, which shifted left by 2 loses its set bits and becomes 0.
    // The product 0x3FC00000 * 37 overflows and keeps its low 32 bits, 0x36C00000.
    memcpy(&xBits, &x, 4);
    memcpy(&yBits, &y, 4);
    // The managed hash wraps; unsigned arithmetic does the same here.
    EXPECT_EQ(Hash(MouseEvent(2, x, y, 0)), int(uint32_t(xBits ^ (yBits << 2)) * 37u));
}

TEST(EventBindings, TheCurrentEventIsNullUntilTheMasterEventIsMadeCurrentThenOneObject)
{
    // Read before the report, because the report itself makes the master event current. Nothing
    // here switches it back.
    InputEvent* previous = GetGUIState().GetCurrentEvent();
    EXPECT_EQ(CallForString("CurrentEventReport"), "null same");
    EXPECT_NE(GetGUIState().GetCurrentEvent(), previous) << "the engine's current event is the master event's record";
}

TEST(EventBindings, PopEventTakesTheOldestQueuedEvent)
{
    GUIEventManager& queue = GUIEventManager::Get();
    // The queue is shared by the process, so leftovers from earlier would be popped ahead of these
    // two events.
    queue.ClearEvents();
    InputEvent down;
    down.type = InputEvent::kMouseDown;
    down.mousePosition = Vector2f(3, 4);
    // A copy with the same position, so only the type tells which of the two events was popped.
    InputEvent up = down;
    up.type = InputEvent::kMouseUp;
    queue.QueueEvent(down);
    queue.QueueEvent(up);
    ScriptingObject* event = Call("NewEvent");
    ASSERT_TRUE(Unbox<bool>(Call("PopInto", {event})));
    EXPECT_EQ(RecordOf<InputEvent>(event)->type, InputEvent::kMouseDown);
    EXPECT_EQ(RecordOf<InputEvent>(event)->mousePosition, Vector2f(3, 4));
    EXPECT_EQ(queue.GetEventCount(), 1u);
    // Drops the remaining mouse-up, so the next pop meets an empty queue while the event still
    // holds the mouse-down. Any write by the failed pop to its type would show.
    queue.ClearEvents();
    EXPECT_FALSE(Unbox<bool>(Call("PopInto", {event})));
    EXPECT_EQ(RecordOf<InputEvent>(event)->type, InputEvent::kMouseDown) << "an empty queue leaves the event alone";
}

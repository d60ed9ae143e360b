#pragma once

#include <string>
#include <vector>

#include "Managed/UITests/TextTestFixture.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"

namespace UITest
{
// Input fields on an overlay canvas with an event system: the field's image holds a text child
// drawn with a font of fixed glyphs (5 pixels a character, lines 12 high, one pixel a unit) and a
// placeholder. The field's events land in the event log; the keyboard stand-in and the
// composition string are reset after each test.
class InputFieldTest : public TextTest
{
protected:
    struct MadeField
    {
        MadeGraphic image;
        MadeGraphic text;
        MadeGraphic placeholder;
        ScriptingObject* field;
    };

    void SetUp() override
    {
        TextTest::SetUp();
        m_Canvas = MakeCanvas("canvas");
        m_EventSystem = m_Scene.Make("EventSystem");
        CallOk("ControlScenarios", "AddEventSystem", {Wrap(m_EventSystem)});
        m_Font = StaticFont(12.0f);
    }

    void TearDown() override
    {
        // Ending the edit while the field and its text live clears the shared keyboard.
        GetInputManager()->SetCompositionString("");
        Do("Deselect", {});
        SetPlatform(-1);
        KeyboardDestroy();
        Events();
        TextTest::TearDown();
    }

    // A field centred on the canvas (the test's overlay canvas unless given) whose text box is
    // width x height units.
    MadeField Field(const char* text = "", float width = 100.0f, float height = 24.0f, Canvas* canvas = nullptr)
    {
        MadeField made;
        made.image = MakeGraphic("field", TransformOf(canvas != nullptr ? canvas : m_Canvas), "TargetImage", {}, width + 10.0f,
                                 height + 10.0f);
        made.text = MakeText("label", made.image.rect, m_Font, "", width, height);
        CallOk("TextScenarios", "SetFontSize", {made.text.graphic, &kFontSize});
        made.placeholder = MakeGraphic("placeholder", made.image.rect, "TestGraphic");
        made.field = AddScript(*made.image.gameObject, "TestInputField");
        CallOk("InputFieldScenarios", "Attach", {made.field, made.text.graphic, made.placeholder.graphic});
        if (text[0] != '\0')
            Field_SetText(made, text);
        Events();
        return made;
    }

    // A click requests editing; the next late update begins it.
    static void StartEditing(const MadeField& f)
    {
        Do("Click", {f.field});
        StepFrames(1);
    }

    // The fields' events since the last call ("-" for none).
    static std::string Events() { return CallText("InputFieldScenarios", "TakeEvents"); }

    static std::string Window(const MadeField& f) { return Say("Window", {f.field}); }

    static std::string CaretMesh(const MadeField& f) { return Say("CaretMesh", {f.field}); }

    static void SetCaret(const MadeField& f, int anchor, int focus) { Do("SetCaret", {f.field, &anchor, &focus}); }

    static void Field_SetText(const MadeField& f, const char* text) { Do("SetText", {f.field, Str(text)}); }

    static ScriptingObject* Do(const char* scenario, std::vector<void*> arguments)
    {
        return CallOk("InputFieldScenarios", scenario, std::move(arguments));
    }

    static std::string Say(const char* scenario, std::vector<void*> arguments)
    {
        return CallText("InputFieldScenarios", scenario, std::move(arguments));
    }

    static std::string Stored(const MadeField& f) { return Say("Stored", {f.field}); }

    static void SetStoredIndices(const MadeField& f, int anchor, int focus) { Do("SetStoredIndices", {f.field, &anchor, &focus}); }

    static int kFontSize;
    Canvas* m_Canvas = nullptr;
    GameObject* m_EventSystem = nullptr;
    TextRendering::Font* m_Font = nullptr;
};

inline int InputFieldTest::kFontSize = 12;
} // namespace UITest

#pragma once

#include <string>
#include <vector>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/ObjectModel/Transform.h"

namespace UITest
{
// The event system's move directions, as navigation events carry them.
enum MoveDirection
{
    kMoveLeft = 0,
    kMoveUp = 1,
    kMoveRight = 2,
    kMoveDown = 3
};

// Controls on plain images under an overlay canvas, with an event system for the selection; the
// scenarios drive their handlers directly and read the looks from the images' renderers.
class ControlTest : public GraphicTest
{
protected:
    struct MadeControl
    {
        MadeGraphic image;
        ScriptingObject* control; // the managed control
    };

    static constexpr const char* kNormal = "RGBA(1.000, 1.000, 1.000, 1.000)";
    static constexpr const char* kHighlighted = "RGBA(0.961, 0.961, 0.961, 1.000)";
    static constexpr const char* kPressed = "RGBA(0.784, 0.784, 0.784, 1.000)";
    static constexpr const char* kDisabled = "RGBA(0.784, 0.784, 0.784, 0.502)";

    void SetUp() override
    {
        GraphicTest::SetUp();
        m_Canvas = MakeCanvas("canvas");
        m_EventSystem = m_Scene.Make("EventSystem");
        Do("AddEventSystem", {Wrap(m_EventSystem)});
    }

    Transform* CanvasTransform() { return m_Canvas->GetGameObject().GetTransform(); }

    // A control of the UITests class given on a plain image, under parent (the canvas when null).
    MadeControl Control(const char* name, const char* controlClass = "TestSelectable", Transform* parent = nullptr)
    {
        MadeGraphic image = MakeGraphic(name, parent != nullptr ? parent : CanvasTransform(), "TargetImage");
        return {image, AddScript(*image.gameObject, controlClass)};
    }

    static ScriptingObject* Do(const char* scenario, std::vector<void*> arguments)
    {
        return CallOk("ControlScenarios", scenario, std::move(arguments));
    }

    static std::string Text(const char* scenario, std::vector<void*> arguments)
    {
        return CallText("ControlScenarios", scenario, std::move(arguments));
    }

    static std::string Look(const MadeControl& control) { return Text("Look", {control.image.graphic}); }

    static void SetFade(const MadeControl& control, float seconds) { Do("SetFade", {control.control, &seconds}); }

    static void SetInteractable(const MadeControl& control, bool interactable)
    {
        Do("SetInteractable", {control.control, &interactable});
    }

    // Frames of the given length; the event log.
    static std::string Frames(int count, double seconds = 1.0 / 60.0)
    {
        StepFrames(count, seconds);
        return Take();
    }

    Canvas* m_Canvas = nullptr;
    GameObject* m_EventSystem = nullptr;
};
} // namespace UITest

#pragma once

#include <set>
#include <string>
#include <vector>

#include "Managed/UITests/ControlTestFixture.h"
#include "Runtime/Player/InputManager.h"

namespace UITest
{
// Value controls on a 200 x 20 track centred on the 320 x 480 screen (x 60..260, y 230..250 in
// engine pixels) with a handle child, driven through the event system's real input modules:
// touches through the touch module, the wheel and keys through the standalone module.
class ValueControlTest : public ControlTest
{
protected:
    // The controls' direction enumerations.
    enum Direction
    {
        kLeftToRight = 0,
        kRightToLeft = 1,
        kBottomToTop = 2,
        kTopToBottom = 3
    };

    static constexpr int kUpArrow = 273;
    static constexpr int kDownArrow = 274;
    static constexpr int kRightArrow = 275;
    static constexpr int kLeftArrow = 276;
    static constexpr float kTrackY = 240.0f;

    struct Track
    {
        MadeControl control;
        MadeGraphic handle;
    };

    Track MakeTrack(const char* controlClass)
    {
        MadeControl control = Control("track", controlClass);
        control.image.rect->SetSizeDelta(Vector2f(200.0f, 20.0f));
        MadeGraphic handle = MakeGraphic("handle", control.image.rect, "TargetImage");
        return {control, handle};
    }

    // A scrollbar on the track driving the handle, which spans exactly its anchors.
    static void ConfigureBar(const Track& bar, int direction, float size = 0.2f, int steps = 0)
    {
        CallOk("ScrollbarScenarios", "Configure", {bar.control.control, Wrap(bar.handle.rect), &direction, &size, &steps});
    }

    // Touches (true) or the standalone module; the frames let the canvas give its graphics their
    // order and the module become current.
    void AddInput(bool touch)
    {
        CallOk("ValueControlScenarios", "AddInput", {Wrap(m_EventSystem), Wrap(&m_Canvas->GetGameObject()), &touch});
        Frames(3, 0.04);
    }

    // Touches in engine pixels; the pool takes points from the top left.
    void Begin(float x, float y = kTrackY)
    {
        m_Touching = true;
        TouchBegin(0, x, float(kScreenHeight) - y);
    }
    void Move(float x, float y = kTrackY) { TouchMove(0, x, float(kScreenHeight) - y); }
    void End(float x, float y = kTrackY)
    {
        m_Touching = false;
        TouchEnd(0, x, float(kScreenHeight) - y);
    }

    // A key held for one frame: the move it sends lands in that frame.
    std::string Key(int keyCode)
    {
        SetKey(keyCode, true);
        const std::string seen = Frames(1, 0.04);
        SetKey(keyCode, false);
        return seen + " " + Frames(1, 0.04);
    }

    // Nothing held survives into the next test.
    void TearDown() override
    {
        if (m_Touching)
            End(0, 0);
        GetInputManager()->ResetInputAxes();
        Frames(2);
        ControlTest::TearDown();
    }

    void Select(const MadeControl& control) { CallOk("ValueControlScenarios", "Select", {Wrap(control.image.gameObject)}); }
    static std::string Selected() { return Text("Selected", {}); }

private:
    bool m_Touching = false;
};
} // namespace UITest

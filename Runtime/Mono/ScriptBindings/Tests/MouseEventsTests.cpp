/*
 * Drives SendMouseEventsToScripts one simulated frame at a time and compares the ordered messages
 * it sends to game objects with an expected list. Frame sets the mouse state, runs the dispatcher
 * and keeps the recorded SendMessage calls; what the mouse can hit is planted in m_Physics as
 * spans of world x. Hover and press state carries over from frame to frame, so the expectations
 * within a test depend on the order of its Frame calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptBindings/SendMouseEvents.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/CallRecorders.h"
#include "Runtime/Mono/ScriptBindings/Tests/CameraTestScene.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/InputManager.h"

using namespace BindingsTest;

namespace
{
using Sent = std::vector<std::string>;

const int kMouseButton0 = 323;

// The dispatcher's view through cameras over a 200 x 100 window: an orthographic camera of size 5
// at the origin maps screen x to world x = (x - 100) / 10.
class MouseEventsTest : public CameraSceneTest
{
protected:
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        m_Input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotInputManager, m_Input);
    }

    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so the manager table never points at
        // a freed input manager.
        SetGameManagerAt(kGameManagerSlotInputManager, nullptr);
        DestroySingleObject(m_Input);
        CameraSceneTest::TearDown();
    }

    // One frame with the mouse at (x, 50) and button 0 held or not, as the player loop runs it:
    // the messages sent, as "<game object>.<message>".
    Sent Frame(float x, bool held, int mouseUsedByGui = 0)
    {
        // Key state is passed on only when it changes, so a button held over several frames makes
        // one SetKeyState call and counts as one press.
        if (held != m_Held)
            m_Input->SetKeyState(kMouseButton0, held);
        m_Held = held;
        m_Input->SetMousePosition(Vector2f(x, 50.0f));
        // Drops what the scene setup and earlier frames recorded, so the result holds this frame's
        // messages alone.
        ClearRecordedCalls();
        SendMouseEventsToScripts(mouseUsedByGui, 1);
        // Must follow the dispatch, which still needs this frame's press or release; the next
        // frame then starts without it.
        m_Input->ResetThisFrame();
        Sent sent;
        for (const RecordedCall& call : RecordedCalls())
        {
            if (call.name == "ZolvaEngine.GameObject::SendMessage")
                sent.push_back(call.text);
        }
        return sent;
    }

    // Targets for the 3D slot left and right of the middle of the screen.
    void MakeLeftAndRight()
    {
        // Mouse x 50 maps to world (50 - 100) / 10 = -5, inside A's span of -10 to 0; x 150 maps
        // to 5, inside B's span of 0 to 10.
        m_Physics.targets3D = {{MakeObject("A"), -10.0f, 0.0f}, {MakeObject("B"), 0.0f, 10.0f}};
    }

    InputManager* m_Input = nullptr;
    bool m_Held = false;
};
}

TEST_F(MouseEventsTest, PressAndReleaseOverOneObject)
{
    MakeCamera("Eye", 0.0f);
    MakeLeftAndRight();
    // Button messages precede hover messages within a frame, so a press on the very first frame
    // reports OnMouseDown ahead of OnMouseEnter.
    EXPECT_EQ(Frame(50.0f, true), (Sent{"A.OnMouseDown", "A.OnMouseEnter", "A.OnMouseOver"}));
    EXPECT_EQ(Frame(50.0f, true), (Sent{"A.OnMouseDrag", "A.OnMouseOver"}));
    // OnMouseUpAsButton needs the release to be over the object that was pressed, and it comes
    // before the plain OnMouseUp.
    EXPECT_EQ(Frame(50.0f, false), (Sent{"A.OnMouseUpAsButton", "A.OnMouseUp", "A.OnMouseOver"}));
    EXPECT_EQ(Frame(50.0f, false), (Sent{"A.OnMouseOver"}));
}

TEST_F(MouseEventsTest, PressOverOneObjectAndReleaseOverAnotherOrOverNothing)
{
    MakeCamera("Eye", 0.0f);
    MakeLeftAndRight();
    EXPECT_EQ(Frame(50.0f, true), (Sent{"A.OnMouseDown", "A.OnMouseEnter", "A.OnMouseOver"}));
    // The drag stays with A, where the press began, although the mouse is now over B; hover moves
    // to B independently.
    EXPECT_EQ(Frame(150.0f, true), (Sent{"A.OnMouseDrag", "A.OnMouseExit", "B.OnMouseEnter", "B.OnMouseOver"}));
    // A gets no OnMouseUpAsButton, because the release happens over B.
    EXPECT_EQ(Frame(150.0f, false), (Sent{"A.OnMouseUp", "B.OnMouseOver"}));
    EXPECT_EQ(Frame(150.0f, true), (Sent{"B.OnMouseDown", "B.OnMouseOver"}));
    // Outside the window no camera takes part.
    EXPECT_EQ(Frame(250.0f, false), (Sent{"B.OnMouseUp", "B.OnMouseExit"}));
}

TEST_F(MouseEventsTest, MovingFromOneObjectToAnotherInOneFrame)
{
    MakeCamera("Eye", 0.0f);
    MakeLeftAndRight();
    EXPECT_EQ(Frame(50.0f, false), (Sent{"A.OnMouseEnter", "A.OnMouseOver"}));
    EXPECT_EQ(Frame(150.0f, false), (Sent{"A.OnMouseExit", "B.OnMouseEnter", "B.OnMouseOver"}));
    EXPECT_EQ(Frame(150.0f, false), (Sent{"B.OnMouseOver"}));
}

TEST_F(MouseEventsTest, AFrameWhoseMouseTheGuiUsedHitsNothing)
{
    MakeCamera("Eye", 0.0f);
    MakeLeftAndRight();
    EXPECT_EQ(Frame(50.0f, true), (Sent{"A.OnMouseDown", "A.OnMouseEnter", "A.OnMouseOver"}));
    // With the mouse used by the GUI nothing is hit, so A loses its hover but stays the pressed
    // object and still gets the drag. That is why the release in the next frame counts as a button
    // click and A is entered again.
    EXPECT_EQ(Frame(50.0f, true, 1), (Sent{"A.OnMouseDrag", "A.OnMouseExit"}));
    EXPECT_EQ(Frame(50.0f, false), (Sent{"A.OnMouseUpAsButton", "A.OnMouseUp", "A.OnMouseEnter", "A.OnMouseOver"}));
}

TEST_F(MouseEventsTest, The3DSlotIsSentBeforeThe2DSlot)
{
    MakeCamera("Eye", 0.0f);
    GameObject* both = MakeObject("Both");
    m_Physics.targets3D = {{MakeObject("Box"), -10.0f, 0.0f}, {both, 0.0f, 10.0f}};
    m_Physics.targets2D = {{MakeObject("Sprite"), -10.0f, 0.0f}, {both, 0.0f, 10.0f}};
    // Each slot tracks its own press and hover, and all messages of the 3D slot go out before the
    // first of the 2D slot.
    EXPECT_EQ(Frame(50.0f, true), (Sent{"Box.OnMouseDown", "Box.OnMouseEnter", "Box.OnMouseOver", "Sprite.OnMouseDown",
                                        "Sprite.OnMouseEnter", "Sprite.OnMouseOver"}));
    // One object hit in both slots gets each message once per slot.
    EXPECT_EQ(Frame(150.0f, false), (Sent{"Box.OnMouseUp", "Box.OnMouseExit", "Both.OnMouseEnter", "Both.OnMouseOver",
                                          "Sprite.OnMouseUp", "Sprite.OnMouseExit", "Both.OnMouseEnter",
                                          "Both.OnMouseOver"}));
}

TEST_F(MouseEventsTest, TheCameraDrawnOnTopDecidesUnlessItTakesNoPart)
{
    // "Low" (depth 0) sees "Ground" everywhere; "High" (depth 1) looks from x = 1000, where "Roof"
    // lies under the right half of its view.
    struct Case
    {
        const char* name;
        unsigned highClearFlags;
        uint32_t highEventMask;
        bool highRendersIntoATexture;
        float highViewportWidth;
        float mouseX;
        Sent expected;
    };
    const Sent ground{"Ground.OnMouseEnter", "Ground.OnMouseOver"};
    const Sent roof{"Roof.OnMouseEnter", "Roof.OnMouseOver"};
    // For High, mouse x 50 is world 1000 - 5 = 995, a miss, and x 150 is 1005, inside Roof. An
    // empty list means High missed but its skybox or colour clear hides what Low sees, so Ground
    // gets nothing. With width 0.5 High's rect covers pixels 0 up to but not including 100: 99.5
    // still hits Roof, while 100 is left to Low, where it maps to world 0 inside Ground.
    const Case cases[] = {
        {"a skybox over a miss", Camera::kSkybox, ~0u, false, 1.0f, 50.0f, {}},
        {"a solid colour over a miss", Camera::kSolidColor, ~0u, false, 1.0f, 50.0f, {}},
        {"a depth clear over a miss", Camera::kDepthOnly, ~0u, false, 1.0f, 50.0f, ground},
        {"no clear over a miss", Camera::kDontClear, ~0u, false, 1.0f, 50.0f, ground},
        {"a hit on top", Camera::kSkybox, ~0u, false, 1.0f, 150.0f, roof},
        {"event mask 0", Camera::kSkybox, 0u, false, 1.0f, 150.0f, ground},
        {"a render-texture camera", Camera::kSkybox, ~0u, true, 1.0f, 150.0f, ground},
        {"inside the right edge of its rect", Camera::kSkybox, ~0u, false, 0.5f, 99.5f, roof},
        {"on the right edge of its rect", Camera::kSkybox, ~0u, false, 0.5f, 100.0f, ground},
    };
    for (const Case& row : cases)
    {
        MakeCamera("Low", 0.0f);
        Camera& high = MakeCamera("High", 1.0f, row.highClearFlags);
        high.GetGameObject().GetTransform()->SetPosition(Vector3f(1000.0f, 0.0f, 0.0f));
        high.SetEventMask(row.highEventMask);
        high.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, row.highViewportWidth, 1.0f));
        if (row.highRendersIntoATexture)
            high.SetTargetTexture(MakeTexture(200, 100));
        m_Physics.targets3D = {{MakeObject("Roof"), 1000.0f, 1010.0f}, {MakeObject("Ground"), -10.0f, 10.0f}};
        EXPECT_EQ(Frame(row.mouseX, false), row.expected) << row.name;
        // The next row starts without the objects the dispatcher remembers.
        DestroyMade();
    }
}

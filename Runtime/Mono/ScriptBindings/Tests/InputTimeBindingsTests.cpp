/*
 * Checks the input, touch, random and time values that scripts read against native state set up by
 * each test. The input and time tests put a manager of their own into its global slot and take it
 * out at the end. The touch test runs a headless application and sends touches through a real
 * view. The random tests set the generator's state directly, so that the result of the next step
 * is known beforehand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/iOS/TouchTracking.h"

using namespace BindingsTest;

namespace
{
const char* const kInvalidKey = "System.ArgumentException: Invalid KeyCode enum.";
const char* const kInvalidButton = "System.ArgumentException: Invalid mouse button index.";

// Makes a manager and registers it in the slot the bindings look it up in. The caller has to hand
// it to DropManager with the same slot.
template<class T>
T* MakeManager(int classID, int slot)
{
    auto* manager = static_cast<T*>(Object::Produce(classID, 0, kMemManager, kCreateObjectDefault));
    SetGameManagerAt(slot, manager);
    return manager;
}

// The slot is emptied first, so that it does not point to a destroyed manager.
void DropManager(Object* manager, int slot)
{
    SetGameManagerAt(slot, nullptr);
    DestroySingleObject(manager);
}

class InputBindingsTest : public testing::Test
{
protected:
    void SetUp() override { m_Input = MakeManager<InputManager>(kInputManagerClassID, kGameManagerSlotInputManager); }
    void TearDown() override { DropManager(m_Input, kGameManagerSlotInputManager); }

    // A managed bool is boxed as one byte, hence the unboxing as uint8_t.
    bool CallBool(const char* method, int value)
    {
        return Unbox<uint8_t>(CallOk("InputCalls", method, {&value})) != 0;
    }

    // Uses Call instead of CallOk because an exception is the expected outcome, and returns its
    // description.
    std::string Raised(const char* method, int value)
    {
        ScriptingException* exception = nullptr;
        Call("InputCalls", method, {&value}, &exception);
        return Describe(exception);
    }

    InputManager* m_Input = nullptr;
};
}

TEST_F(InputBindingsTest, KeyCodesAreRangeChecked)
{
    m_Input->SetKeyState(97, true);
    EXPECT_TRUE(CallBool("Key", 97));
    EXPECT_TRUE(CallBool("KeyDown", 97));
    EXPECT_FALSE(CallBool("Key", 0));
    // 0 and 569 are the ends of the accepted range: they answer false, while their outer
    // neighbours -1 and 570 raise.
    EXPECT_FALSE(CallBool("Key", 569));
    for (int code : {-1, 570})
    {
        EXPECT_EQ(Raised("Key", code), kInvalidKey) << code;
        EXPECT_EQ(Raised("KeyDown", code), kInvalidKey) << code;
    }
    // Pressed and released within one frame still reads as held in that frame.
    m_Input->SetKeyState(98, true);
    m_Input->SetKeyState(98, false);
    EXPECT_TRUE(CallBool("Key", 98));
    m_Input->SetKeyState(97, false);
}

TEST_F(InputBindingsTest, MouseButtonsMapOntoKeyCodes)
{
    // Mouse button 0 is read from key code 323.
    m_Input->SetKeyState(323, true);
    int first = 0;
    EXPECT_EQ(ToString(CallOk("InputCalls", "Mouse", {&first})), "held/down/-");
    // Ends the frame of the press. Without it the press would still count in this frame and the
    // text would not be "-/-/up".
    m_Input->ResetThisFrame();
    m_Input->SetKeyState(323, false);
    int button = 0;
    EXPECT_EQ(ToString(CallOk("InputCalls", "Mouse", {&button})), "-/-/up");
    for (int bad : {-1, 7})
        EXPECT_EQ(Raised("Mouse", bad), kInvalidButton) << bad;

    m_Input->SetMousePosition(Vector2f(12.0f, 34.0f));
    // The native position has two components; the managed one gets z = 0.
    const Vector3f position = Unbox<Vector3f>(CallOk("InputCalls", "MousePosition", {}));
    EXPECT_EQ(position.x, 12.0f);
    EXPECT_EQ(position.y, 34.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(Unbox<uint8_t>(CallOk("InputCalls", "MousePresent", {})), 0);
    // An unknown axis name answers 0 and raises nothing.
    EXPECT_EQ(Unbox<float>(CallOk("InputCalls", "Axis", {ScriptingStringNew("No Such Axis")})), 0.0f);
}

TEST_F(InputBindingsTest, TextCompositionState)
{
    // The last three bytes are one character in UTF-8, so the text survives only if it is
    // converted as UTF-8 in both directions.
    m_Input->SetCompositionString("ka\xe3\x81\x8b");
    int mode = 1;
    float x = 10.0f, y = 20.0f;
    EXPECT_EQ(ToString(CallOk("InputCalls", "Composition", {&mode, &x, &y})), "ka\xe3\x81\x8b");
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 1);
    EXPECT_EQ(m_Input->GetCompositionCursorPos().x, 10.0f);
    EXPECT_EQ(m_Input->GetCompositionCursorPos().y, 20.0f);
}

namespace
{
// Passes the changed touches and the event's whole set on to the touch tracking, for beginning and
// ending touches alike.
class PoolView : public UIView
{
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
};
// Static, so that the lambda below can return the view without a capture.
std::shared_ptr<PoolView> s_View;
}

TEST(InputTouchBindings, TouchesCrossInTheirRecordLayout)
{
    HeadlessBackend backend;
    backend.SetScreen({200, 400}, 1.0, 1);
    backend.SetActivateOnLaunch(false);
    ASSERT_TRUE(UIApplication::shared().Launch(std::make_unique<UIApplicationDelegate>(), &backend));
    auto window = std::make_shared<UIWindow>(CGRect{{0, 0}, {200, 400}});
    s_View = std::make_shared<PoolView>(CGRect{{0, 0}, {200, 400}});
    window->addSubview(s_View);
    window->makeKeyAndVisible();
    // The view is 200 by 400 points and the reported size is 400 by 800, so positions are scaled
    // by 2 on both axes.
    SetTouchEnvironment({[]() -> UIView* { return s_View.get(); }, [](int& w, int& h) {
                             w = 400;
                             h = 800; }});
    InputInit();

    EXPECT_EQ(Unbox<int>(CallOk("InputCalls", "TouchCount", {})), 0);
    UIApplication::shared().SendTouches({{1, UITouchPhaseBegan, {50, 100}}});
    AgeTouchesAndUpdateInput();
    EXPECT_EQ(Unbox<int>(CallOk("InputCalls", "TouchCount", {})), 1);
    int first = 0;
    // The native struct is read straight out of the box: the managed struct must have the same
    // fields in the same order and sizes.
    const Touch touch = Unbox<Touch>(CallOk("InputCalls", "GetTouch", {&first}));
    // The touch was sent with the number 1, yet scripts see finger 0.
    EXPECT_EQ(touch.fingerId, 0);
    // The point (50, 100) doubles to (100, 200), and y is then counted from the bottom: 800 - 200
    // = 600. The raw x stays at 50.
    EXPECT_FLOAT_EQ(touch.position.x, 100.0f);
    EXPECT_FLOAT_EQ(touch.position.y, 600.0f);
    EXPECT_FLOAT_EQ(touch.rawPosition.x, 50.0f);
    EXPECT_EQ(touch.phase, 0);
    // With one touch present, index 0 is the sole valid one.
    for (int index : {1, -1})
    {
        ScriptingException* exception = nullptr;
        Call("InputCalls", "GetTouch", {&index}, &exception);
        EXPECT_EQ(Describe(exception), "System.ArgumentException: Index out of bounds.") << index;
    }

    InputShutdown();
    UIApplication::shared().Terminate();
    // Dropped last, since the touch environment's function reads it.
    s_View.reset();
}

namespace
{
// A state whose next step outputs w ^ (w >> 19): with x, y and z zero the other terms vanish.
void SetNextOutputState(uint32_t w)
{
    Rand& random = GetGlobalRandom();
    random.x = random.y = random.z = 0;
    random.w = w;
}
}

TEST(RandomBindings, FloatFormulasAtTheEndsOfTheStep)
{
    // w = 0 steps to 0 (low bits all zero); w = 0x7FFFF0 steps to 0x7FFFFF (all ones).
    SetNextOutputState(0);
    EXPECT_EQ(Unbox<float>(CallOk("RandomCalls", "Value", {})), 0.0f);
    SetNextOutputState(0x7FFFF0u);
    EXPECT_EQ(Unbox<float>(CallOk("RandomCalls", "Value", {})), 1.0f);

    float min = 2.0f, max = 5.0f;
    SetNextOutputState(0);
    // The range runs backwards: a fraction of 0 gives max and a fraction of 1 gives min.
    EXPECT_EQ(Unbox<float>(CallOk("RandomCalls", "Range", {&min, &max})), 5.0f);
    SetNextOutputState(0x7FFFF0u);
    EXPECT_EQ(Unbox<float>(CallOk("RandomCalls", "Range", {&min, &max})), 2.0f);

    GetGlobalRandom().SetSeed(1234);
    // Copied after seeding, so its next step gives the same number as the one the script draws.
    Rand reference = GetGlobalRandom();
    EXPECT_EQ(Unbox<float>(CallOk("RandomCalls", "Value", {})), float(reference.Get() & 0x7FFFFF) * 1.1920930e-07f);
}

TEST(RandomBindings, IntegerRanges)
{
    Rand& random = GetGlobalRandom();
    random.SetSeed(99);
    const Rand before = random;
    int three = 3;
    // Equal bounds return the bound without taking a step, which the unchanged state below
    // confirms.
    EXPECT_EQ(Unbox<int>(CallOk("RandomCalls", "RangeInt", {&three, &three})), 3);
    EXPECT_EQ(random.w, before.w);
    EXPECT_EQ(random.x, before.x);

    for (int i = 0; i < 200; ++i)
    {
        // The first bound is included and the second is not, in either direction: 5 and 1 give 2
        // to 5, 48 and 110 give 48 to 109.
        int five = 5, one = 1, low = 48, high = 110;
        const int down = Unbox<int>(CallOk("RandomCalls", "RangeInt", {&five, &one}));
        EXPECT_TRUE(down >= 2 && down <= 5) << down;
        const int up = Unbox<int>(CallOk("RandomCalls", "RangeInt", {&low, &high}));
        EXPECT_TRUE(up >= 48 && up <= 109) << up;
    }
    // The whole int range: the difference is taken unsigned, without overflow.
    SetNextOutputState(0x7FFFF0u);
    int lowest = INT32_MIN, highest = INT32_MAX;
    // The step gives 0x7FFFFF, which is below the unsigned difference 0xFFFFFFFF and is therefore
    // added to the lower bound unchanged.
    EXPECT_EQ(Unbox<int>(CallOk("RandomCalls", "RangeInt", {&lowest, &highest})), INT32_MIN + 0x7FFFFF);
}

TEST(TimeBindings, FixedStepValuesInsideTheFixedLoop)
{
    static double s_Now = 0.0;
    TimeManager::SetRealtimeClock([]() { return s_Now; });
    auto* time = MakeManager<TimeManager>(kTimeManagerClassID, kGameManagerSlotTimeManager);
    time->ResetTime(true);
    // The clock has to move before Update for the frame to have a length.
    s_Now = 0.1;
    time->Update();
    const float frame = Unbox<float>(CallOk("RandomCalls", "Time", {}));
    // The script packs two values into one float: the time plus a thousand times the delta time.
    EXPECT_EQ(frame, float(time->GetCurTime()) + time->GetDeltaTime() * 1000.0f);
    EXPECT_EQ(Unbox<int>(CallOk("RandomCalls", "FrameCount", {})), time->GetFrameCount());
    ASSERT_TRUE(time->StepFixedTime());
    const float fixed = Unbox<float>(CallOk("RandomCalls", "Time", {}));
    // Within a fixed step the same script properties answer with the fixed time and the fixed
    // delta.
    EXPECT_EQ(fixed, float(time->GetFixedCurTime()) + time->GetFixedDeltaTime() * 1000.0f);
    DropManager(time, kGameManagerSlotTimeManager);
    // The clock is process-wide, so later tests must not inherit this one.
    TimeManager::SetRealtimeClock(nullptr);
}

#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/InputManager.h"

// Input modules driven through the real input paths: touches through the touch pool, the mouse,
// keys and sticks through the input manager. One game object holds the event system, its modules
// and a raycaster that hits the targets' screen rectangles; receivers record into the event log.
class InputModuleTest : public testing::Test
{
protected:
    static constexpr int kMouseLeft = 323;
    static constexpr int kRightArrow = 275;
    static constexpr int kReturn = 13;
    static constexpr int kEscape = 27;

    void SetUp() override { Take(); }

    // Nothing held survives into the next test.
    void TearDown() override
    {
        for (int finger : m_Fingers)
            UITest::TouchEnd(finger, 0, 0);
        GetInputManager()->ResetInputAxes();
        UITest::StepFrames(2);
        Take();
    }

    GameObject* Holder()
    {
        if (m_Holder == nullptr)
            m_Holder = m_Scene.Make("EventSystem");
        return m_Holder;
    }

    void AddStandalone(bool allowActivationOnMobileDevice = true)
    {
        UITest::CallOk("InputModuleScenarios", "AddStandalone", {UITest::Wrap(Holder()), &allowActivationOnMobileDevice});
    }

    void AddTouch() { UITest::CallOk("InputModuleScenarios", "AddTouch", {UITest::Wrap(Holder())}); }

    void AddRecordingModule(const char* label, bool wantsActivation)
    {
        UITest::CallOk("InputModuleScenarios", "AddRecordingModule", {UITest::Wrap(Holder()), UITest::Str(label), &wantsActivation});
    }

    // A game object with UITests recorders on it, hit inside the rectangle (engine pixels) unless
    // it is empty; targets made earlier lie in front.
    GameObject* Target(const char* name, std::initializer_list<const char*> recorders, float x = 0, float y = 0, float width = 0, float height = 0)
    {
        GameObject* target = m_Scene.Make(name);
        for (const char* recorder : recorders)
            m_Scene.AddScript(*target, recorder);
        if (width > 0 && height > 0)
            UITest::CallOk("InputModuleScenarios", "AddTarget", {UITest::Wrap(Holder()), UITest::Wrap(target), &x, &y, &width, &height});
        return target;
    }

    static void Parent(GameObject* child, GameObject* parent)
    {
        child->GetTransform()->SetParent(parent->GetTransform(), kWorldPositionStays);
    }

    // Touches in engine pixels (origin bottom left); the pool takes points from the top left.
    void Begin(int finger, float x, float y)
    {
        m_Fingers.insert(finger);
        UITest::TouchBegin(finger, x, float(UITest::kScreenHeight) - y);
    }

    void Move(int finger, float x, float y) { UITest::TouchMove(finger, x, float(UITest::kScreenHeight) - y); }

    void End(int finger, float x, float y)
    {
        m_Fingers.erase(finger);
        UITest::TouchEnd(finger, x, float(UITest::kScreenHeight) - y);
    }

    static std::string Take() { return UITest::CallText("EventSystemScenarios", "Take"); }

    // One frame and what the receivers and modules saw in it.
    static std::string Frame(double seconds = 1.0 / 60.0)
    {
        UITest::StepFrames(1, seconds);
        return Take();
    }

    std::string CurrentModule() { return UITest::CallText("InputModuleScenarios", "CurrentModule", {UITest::Wrap(Holder())}); }
    std::string Selected() { return UITest::CallText("InputModuleScenarios", "Selected", {UITest::Wrap(Holder())}); }
    void Select(GameObject* target) { UITest::CallOk("InputModuleScenarios", "Select", {UITest::Wrap(Holder()), UITest::Wrap(target)}); }

    // The standalone module's data of a mouse button (-1 left, -2 right, -3 middle).
    std::string MousePointer(int pointerId)
    {
        return UITest::CallText("InputModuleScenarios", "MousePointer", {UITest::Wrap(Holder()), &pointerId});
    }

    // The touch module's data of every live finger, " | " between them.
    std::string TouchPointers() { return UITest::CallText("InputModuleScenarios", "TouchPointers", {UITest::Wrap(Holder())}); }

    UITest::SceneFixture m_Scene;

private:
    GameObject* m_Holder = nullptr;
    std::set<int> m_Fingers;
};

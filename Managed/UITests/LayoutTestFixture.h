#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/RectTransform.h"

namespace UITest
{
// Rect transforms with UITests layout components on them, laid out by the frames the test steps;
// the layout calls the components saw land in the event log.
class LayoutTest : public testing::Test
{
protected:
    void SetUp() override { Frame(); }

    // A rect transform on a new game object, with the given UITests components on it.
    RectTransform* MakeRect(const char* name, RectTransform* parent = nullptr, std::initializer_list<const char*> scripts = {})
    {
        GameObject* holder = m_Scene.Make(name, "RectTransform");
        auto* rect = static_cast<RectTransform*>(holder->GetTransform());
        if (parent != nullptr)
            rect->SetParent(parent, kLocalPositionStays);
        for (const char* script : scripts)
            m_Scene.AddScript(*holder, script);
        return rect;
    }

    // One frame and the layout calls it made.
    static std::string Frame()
    {
        StepFrames(1);
        return CallText("EventLog", "Take");
    }

    // "width x height" of the rect.
    static std::string Size(RectTransform* rect) { return CallText("LayoutScenarios", "Size", {Wrap(rect)}); }

    // One of LayoutUtility's size queries, by name.
    static float Query(RectTransform* rect, const char* query)
    {
        return Unbox<float>(CallOk("LayoutScenarios", "Query", {Wrap(rect), Str(query)}));
    }

    SceneFixture m_Scene;
};
} // namespace UITest

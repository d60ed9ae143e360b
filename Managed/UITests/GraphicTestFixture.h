#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UITest
{
// Canvases and graphics on rect transforms, rebuilt by the frames the test steps; what the test
// graphics and recording modifiers see lands in the event log.
class GraphicTest : public testing::Test
{
protected:
    struct MadeGraphic
    {
        GameObject* gameObject;
        RectTransform* rect;
        CanvasRenderer* renderer;
        MonoBehaviour* behaviour;
        ScriptingObject* graphic; // the managed graphic
    };

    void SetUp() override { Frame(); }

    // One frame and what the event log saw in it. The host steps frames in batch mode, which
    // renders nothing, so the overlay canvases are updated here as drawing them would.
    std::string Frame()
    {
        StepFrames(1);
        for (Canvas* canvas : m_OverlayCanvases)
            canvas->UpdateCanvas();
        return Take();
    }

    static std::string Take() { return CallText("EventLog", "Take"); }

    RectTransform* MakeRect(const char* name, Transform* parent) { return m_Scene.MakeRect(name, parent); }

    // A canvas of the given render mode (0 overlay, 1 camera, 2 world).
    Canvas* MakeCanvas(const char* name, int renderMode = 0, Transform* parent = nullptr)
    {
        RectTransform* rect = MakeRect(name, parent);
        std::string error;
        auto* canvas = static_cast<Canvas*>(AddComponent(rect->GetGameObject(), Canvas::kClassID, nullptr, &error));
        EXPECT_NE(canvas, nullptr) << error;
        canvas->SetRenderMode(renderMode);
        if (renderMode == 0)
            m_OverlayCanvases.push_back(canvas);
        return canvas;
    }

    // A graphic of the UITests class given (a canvas renderer first, then the graphic, then the
    // other scripts) on a rect of size width x height centred on its parent.
    MadeGraphic MakeGraphic(const char* name, Transform* parent, const char* graphicClass = "TestGraphic",
                            std::initializer_list<const char*> scripts = {}, float width = 100.0f, float height = 50.0f)
    {
        RectTransform* rect = MakeRect(name, parent);
        rect->SetSizeDelta(Vector2f(width, height));
        GameObject& holder = rect->GetGameObject();
        std::string error;
        auto* renderer = static_cast<CanvasRenderer*>(AddComponent(holder, CanvasRenderer::kClassID, nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error;
        MonoBehaviour* behaviour = m_Scene.AddScript(holder, graphicClass);
        for (const char* script : scripts)
            m_Scene.AddScript(holder, script);
        return {&holder, rect, renderer, behaviour, behaviour->GetInstance()};
    }

    // The managed instance of a script added to the game object.
    ScriptingObject* AddScript(GameObject& holder, const char* className) { return m_Scene.AddScript(holder, className)->GetInstance(); }

    static ScriptingObject* Do(const char* scenario, std::vector<void*> arguments)
    {
        return CallOk("GraphicScenarios", scenario, std::move(arguments));
    }

    static std::string Text(const char* scenario, std::vector<void*> arguments)
    {
        return CallText("GraphicScenarios", scenario, std::move(arguments));
    }

    SceneFixture m_Scene;
    std::vector<Canvas*> m_OverlayCanvases;
};
} // namespace UITest

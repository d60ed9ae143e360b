#pragma once

#include <string>
#include <vector>

#include "Runtime/Text/Components/GUIElement.h"

// A GUI element with a fixed screen rectangle that logs its name when drawn.
class RecordingGUIElement : public TextRendering::GUIElement
{
public:
    // Below the derivation table's limit, unused by the engine.
    enum
    {
        kClassID = 296
    };

    explicit RecordingGUIElement(MemLabelId label) : GUIElement(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void RenderGUIElement(const Rectf&) override { Drawn().push_back(name); }
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, GUIElement::kClassID, "RecordingGUIElement", sizeof(RecordingGUIElement),
                              &Object::ProduceHelper<RecordingGUIElement>, false);
    }
    static void InstallClassCallbacks() { Object::RegisterClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    static std::vector<std::string>& Drawn()
    {
        static std::vector<std::string> drawn;
        return drawn;
    }

    std::string name;
    Rectf rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
};

#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Text/ITextRendering.h"
#include "Runtime/Text/TextMeshGenerator.h"

// A text module whose every text measures one fixed size, recording what each request asked for.
// Installed as the text module for the life of the object.
class FixedSizeTextModule : public TextRendering::ITextRendering
{
public:
    struct Request
    {
        float wrapWidth;
        int fontSize;
        int fontStyle;
        ColorRGBA32 color;
        int anchor;
    };

    FixedSizeTextModule(float width, float height);
    ~FixedSizeTextModule();
    FixedSizeTextModule(const FixedSizeTextModule&) = delete;
    FixedSizeTextModule& operator=(const FixedSizeTextModule&) = delete;

    TextRendering::TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, TextRendering::Font* font, int anchor,
                                                           int alignment, bool richText, bool pixelCorrect,
                                                           ColorRGBA32 color, int fontSize, float wrapWidth,
                                                           float tabSize, float lineSpacing, int fontStyle) override;
    // The caret stands (3, 4) from the rect's corner.
    Vector2f GetCursorPosition(TextRendering::TextMeshGenerator& generator, const Rectf& rect, int index) override;
    // The GUI asks none of these: they answer the neutral values.
    int GetCursorIndexAtPosition(TextRendering::TextMeshGenerator&, const Rectf&, const Vector2f&) override { return 0; }
    void ClearTextMeshGenerators() override {}
    int GetCharacterIndexAtWidth(TextRendering::Font&, const UTF16String&, int, int, float) override { return 0; }

    TextRendering::TextMeshGenerator generator;
    std::vector<Request> requests;
};

#include <functional>
#include <string>

#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/GUIState.h"

// A behaviour whose GUI call is a recording double: each call appends "<name>:<event type>:<layout
// mode>" to the shared log, runs onGUI inside the behaviour's GUI state (leaving its depth there
// for the dispatcher) and answers whether the current event ended used.
class GUITestBehaviour : public Behaviour
{
public:
    enum
    {
        kClassID = 1780
    };

    explicit GUITestBehaviour(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    // Logs "<name>:Update" while updateNode is in the behaviour manager.
    void Update() override;

    static void InstallClassCallbacks();
    // The calls the dispatcher reaches test behaviours through.
    static GUIBehaviourCalls Calls();
    static std::vector<std::string>& Log();

    std::string name;
    bool usesLayout = true;
    int32_t depth = 1;
    // Run inside the pass with the current event; may use it (type 12) or ask for control IDs.
    std::function<void(InputEvent& current)> onGUI;
    BehaviourListNode node{this};
    BehaviourListNode updateNode{this};
    GUIBehaviourState guiState;

private:
    static void RegisterClass();
};

// Takes a test's device away. The global shader sheet keeps pointers into the device's built-in
// values (the clip texture's texel size, for one), so the sheet is made anew with it: no later test
// writes through them into a device already gone.
void RemoveTestGfxDevice();

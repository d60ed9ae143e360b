#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

FixedSizeTextModule::FixedSizeTextModule(float width, float height)
{
    generator.rect = Rectf(0.0f, 0.0f, width, height);
    SetITextRendering(this);
}

FixedSizeTextModule::~FixedSizeTextModule()
{
    SetITextRendering(nullptr);
}

TextRendering::TextMeshGenerator* FixedSizeTextModule::GetTextMeshGenerator(const UTF16String&, TextRendering::Font*,
                                                                            int anchor, int, bool, bool pixelCorrect,
                                                                            ColorRGBA32 color, int fontSize,
                                                                            float wrapWidth, float, float, int fontStyle)
{
    requests.push_back({wrapWidth, fontSize, fontStyle, color, anchor});
    generator.anchor = anchor;
    generator.pixelCorrect = pixelCorrect;
    return &generator;
}

Vector2f FixedSizeTextModule::GetCursorPosition(TextRendering::TextMeshGenerator&, const Rectf& rect, int)
{
    return Vector2f(rect.x + 3.0f, rect.y + 4.0f);
}

#include "Runtime/ObjectModel/Object.h"

namespace
{
bool TestBehaviourDoGUI(Behaviour& behaviour, int layoutMode, int)
{
    auto& test = static_cast<GUITestBehaviour&>(behaviour);
    GUIState& state = GetGUIState();
    InputEvent& current = *state.GetCurrentEvent();
    GUITestBehaviour::Log().push_back(test.name + ":" + std::to_string(current.type) + ":" + std::to_string(layoutMode));
    state.EnterBehaviour(test.guiState);
    state.m_Depth = test.depth;
    if (test.onGUI)
        test.onGUI(current);
    state.LeaveBehaviour();
    return state.GetCurrentEvent()->type == InputEvent::kUsed;
}
} // namespace

void GUITestBehaviour::RegisterClass()
{
    Object::RegisterClass(kClassID, kBehaviourClassID, "GUITestBehaviour", sizeof(GUITestBehaviour),
                          &Object::ProduceHelper<GUITestBehaviour>, false);
}

void GUITestBehaviour::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

void GUITestBehaviour::Update()
{
    Log().push_back(name + ":Update");
}

GUIBehaviourCalls GUITestBehaviour::Calls()
{
    GUIBehaviourCalls calls;
    calls.usesLayout = [](Behaviour& behaviour) { return static_cast<GUITestBehaviour&>(behaviour).usesLayout; };
    calls.doGUI = &TestBehaviourDoGUI;
    calls.getGUIState = [](Behaviour& behaviour) -> GUIBehaviourState& { return static_cast<GUITestBehaviour&>(behaviour).guiState; };
    return calls;
}

std::vector<std::string>& GUITestBehaviour::Log()
{
    static std::vector<std::string> log;
    return log;
}

void RemoveTestGfxDevice()
{
    SetGfxDevice(nullptr);
    CleanupShaderGlobalState();
    InitializeShaderGlobalState();
}

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"

enum
{
    kCanvasGroupProbeClassID = 299
};

// Records every "OnCanvasGroupChanged" its game object receives, by game object name. On
// "OnRectTransformDimensionsChange" it destroys at once the game object DimensionsChangeVictim()
// names, once, as a script may.
class CanvasGroupProbe : public Component
{
public:
    explicit CanvasGroupProbe(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kCanvasGroupProbeClassID; }

    static void RegisterClass();
    static void InitializeClass();
};
std::vector<std::string>& CanvasGroupChangedReceivers();
GameObject*& DimensionsChangeVictim();

// The object model with the mesh, texture and canvas classes, as the engine's start-up registers
// and initialises them.
void StartUIClasses();
void StopUIClasses();
// Materials fall back on the built-in error shader: these make one (and the built-in resources
// it is found through) and destroy them again.
void StartBuiltinErrorShader();
void StopBuiltinErrorShader();

// Game objects made by a test and destroyed, with their components, when it ends.
class UIObjectsTest : public testing::Test
{
protected:
    void TearDown() override;

    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr);
    template<class T>
    T& Add(GameObject& gameObject, int classID)
    {
        std::string error;
        Component* component = AddComponent(gameObject, classID, error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

private:
    Component* AddComponent(GameObject& gameObject, int classID, std::string& error);

    std::vector<InstanceID> m_GameObjects;
};

// The fields an object's type tree lists under its root, as "name:type" (":metaFlags" added on
// request), in order.
std::vector<std::string> SerializedFields(Object& object, bool withMetaFlags);

class Canvas;
class CanvasRenderer;
class Material;
struct UIVertex;

// A GLES 3 shader that draws its "_MainTex" through the device matrices, ignoring the vertex
// colours; for canvases drawn on Mesa.
extern const char* const kCanvasTexturedShaderText;

// A shader of one pass of the light mode, whose programs the recording device accepts.
std::string CanvasTestShaderText(const char* name, const char* lightMode, const char* properties);

// A device with host-memory buffers that records its draws, with the red colour byte of the
// first vertex each draw reads, the GUI depth-test value and the property block texture at the
// time of the draw. Its programs bind nothing.
class CanvasRecordingDevice : public MemoryGfxDevice
{
public:
    struct CanvasDraw
    {
        uint8_t tag;
        float zTestMode;
        int textureEntries;
    };

    GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount, const uint32_t* values,
                                size_t valueCount) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;

    std::vector<CanvasDraw> canvasDraws;
    int projectionSets = 0;
    // Run at every draw, when set.
    std::function<void()> onDraw;

private:
    int m_PendingTextureEntries = 0;
};

// Canvases and their elements. Element quads carry their tag in the red byte of every vertex
// colour, so that a drawn vertex tells which element it came from.
class CanvasObjectsTest : public UIObjectsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Tags of the recorded draws, in order.
    std::vector<int> DrawnTags() const;

    // A game object with a rect transform and an enabled canvas in the given mode.
    Canvas& MakeCanvas(const char* name, GameObject* parent = nullptr, int renderMode = 0);
    // A game object with a canvas renderer holding one quad of the rectangle, tagged `tag`.
    CanvasRenderer& MakeElement(const char* name, GameObject& parent, float x, float y, float size, uint8_t tag,
                                Material* material);
    static std::vector<UIVertex> Quad(float x, float y, float size, uint8_t tag);

    // A material over a shader with one pass of the given light mode ("Always" draws in a canvas).
    Material& MakeMaterial(const char* lightMode = "Always", const char* properties = "");

    // The records of a canvas's element list as "kind:tag" (kind p plain, m mask, u unmask,
    // n nested placeholder), in list order.
    static std::vector<std::string> DescribeRecords(Canvas& canvas);

    CanvasRecordingDevice device;

private:
    std::vector<InstanceID> m_Assets;
};

// Canvas objects over a 640 x 1136 screen, the render manager's window covering it.
class CanvasScreenTest : public CanvasObjectsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Both the screen and the window.
    static void SetScreen(int width, int height);
};

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

enum
{
    kCameraMessageRecorderClassID = 290,
    kRenderObjectTestBehaviourClassID = 291
};

// "Camera:Message" lines of every camera message, in order, shared by all recorders.
inline std::vector<std::string>& CameraMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

// A component beside a camera that logs the camera messages its game object receives and runs
// an optional action on "OnPreCull", and another on every message (given its name).
class CameraMessageRecorder : public Component
{
public:
    explicit CameraMessageRecorder(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kCameraMessageRecorderClassID; }

    std::function<void()> onPreCull;
    std::function<void(const std::string& message)> onMessage;

    static void InstallClassCallbacks()
    {
        Object::RegisterClassCallbacks(kCameraMessageRecorderClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

private:
    static void RegisterClass()
    {
        Object::RegisterClass(kCameraMessageRecorderClassID, kComponentClassID, "CameraMessageRecorder",
                              sizeof(CameraMessageRecorder), &Object::ProduceHelper<CameraMessageRecorder>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageCallback(kCameraMessageRecorderClassID, kPreCull, &Record, 0);
        RegisterMessageCallback(kCameraMessageRecorderClassID, kPreRender, &Record, 0);
        RegisterMessageCallback(kCameraMessageRecorderClassID, kPostRender, &Record, 0);
    }
    static void Record(Object* receiver, int messageID, MessageArgument&)
    {
        auto& recorder = *static_cast<CameraMessageRecorder*>(receiver);
        const char* name = messageID == kPreCull.messageID     ? "OnPreCull"
                           : messageID == kPreRender.messageID ? "OnPreRender"
                                                               : "OnPostRender";
        CameraMessages().push_back(std::string(recorder.GetGameObject().GetName()) + ":" + name);
        if (messageID == kPreCull.messageID && recorder.onPreCull)
            recorder.onPreCull();
        if (recorder.onMessage)
            recorder.onMessage(name);
    }
};

// A behaviour in the render manager's "OnRenderObject" list while enabled; its call runs a test action.
class RenderObjectTestBehaviour : public Behaviour
{
public:
    explicit RenderObjectTestBehaviour(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kRenderObjectTestBehaviourClassID; }
    void AddToManager() override { GetRenderManager().AddRenderObjectBehaviour(m_Node); }
    void RemoveFromManager() override { m_Node.Unlink(); }

    static void Call(Behaviour& behaviour)
    {
        auto& self = static_cast<RenderObjectTestBehaviour&>(behaviour);
        CameraMessages().push_back(std::string(self.GetGameObject().GetName()) + ":OnRenderObject");
        if (self.onRenderObject)
            self.onRenderObject();
    }

    std::function<void()> onRenderObject;

    static void InstallClassCallbacks()
    {
        Object::RegisterClassCallbacks(kRenderObjectTestBehaviourClassID, &RegisterClass, nullptr, nullptr, nullptr);
    }

private:
    static void RegisterClass()
    {
        Object::RegisterClass(kRenderObjectTestBehaviourClassID, kBehaviourClassID, "RenderObjectTestBehaviour",
                              sizeof(RenderObjectTestBehaviour), &Object::ProduceHelper<RenderObjectTestBehaviour>, false);
    }

    BehaviourListNode m_Node{this};
};

// Makes cameras on game objects and destroys them at the end; the window is 200 x 100 pixels, a
// device that draws nothing is current and the capability record is put back afterwards.
class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        CameraMessages().clear();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(object, false);
        }
        m_Objects.clear();
        GetRenderManager().SetCurrentCameraID(0);
        // Pooled textures go while the device that made their surfaces is current.
        GetTempRenderTextureManager()->ReleaseAll();
        GetGraphicsCaps() = m_SavedCaps;
        SetDisplayQueries(nullptr);
        SetGfxDevice(nullptr);
    }

    // An active game object named name with a camera at depth; inactive cameras are not listed.
    Camera& MakeCamera(const char* name, float depth = 0.0f, bool active = true)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetActive(false);
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*gameObject, Camera::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, camera) << error;
        camera->SetDepth(depth);
        gameObject->SetActive(active);
        return *camera;
    }

    template<class T>
    T& AddTo(Camera& camera, int classID)
    {
        std::string error;
        auto* component = static_cast<T*>(AddComponent(camera.GetGameObject(), classID, nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return *component;
    }

    static std::vector<std::string> Names(const RenderManager::CameraList& list)
    {
        std::vector<std::string> names;
        for (InstanceID id : list)
        {
            Camera* camera = PPtr<Camera>(id).Resolve();
            names.push_back(camera != nullptr ? camera->GetGameObject().GetName() : "?");
        }
        return names;
    }

private:
    TestGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<InstanceID> m_Objects;
};

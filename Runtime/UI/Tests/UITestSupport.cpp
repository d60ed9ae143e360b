#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/UIModule.h"

namespace
{
void RecordCanvasGroupChanged(Object* receiver, int, MessageArgument&)
{
    CanvasGroupChangedReceivers().push_back(static_cast<Component*>(receiver)->GetGameObject().GetName());
}
} // namespace

void CanvasGroupProbe::RegisterClass()
{
    Object::RegisterClass(kCanvasGroupProbeClassID, kComponentClassID, "CanvasGroupProbe", sizeof(CanvasGroupProbe),
                          &Object::ProduceHelper<CanvasGroupProbe>, false);
}

void CanvasGroupProbe::InitializeClass()
{
    RegisterMessageCallback(kCanvasGroupProbeClassID, kCanvasGroupChanged, &RecordCanvasGroupChanged,
                            kMessageParameterNone);
}

std::vector<std::string>& CanvasGroupChangedReceivers()
{
    static std::vector<std::string> receivers;
    return receivers;
}

void StartUIClasses()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    UIModule::RegisterClasses();
    Object::RegisterClassCallbacks(kCanvasGroupProbeClassID, &CanvasGroupProbe::RegisterClass,
                                   &CanvasGroupProbe::InitializeClass, nullptr, nullptr);
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    InstallObjectModelTransfers();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    Object::CallPostInitializeClass();
}

void StopUIClasses()
{
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}

void UIObjectsTest::TearDown()
{
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it, 0))
            DestroyObjectImmediately(object, false);
    }
    m_GameObjects.clear();
    CanvasGroupChangedReceivers().clear();
}

GameObject& UIObjectsTest::MakeGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject = CreateGameObjectWithTransform(name);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform());
    return *gameObject;
}

Component* UIObjectsTest::AddComponent(GameObject& gameObject, int classID, std::string& error)
{
    return ::AddComponent(gameObject, classID, nullptr, &error);
}

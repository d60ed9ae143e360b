#include "Runtime/ObjectModel/Tests/BehaviourTestSupport.h"

#include "Runtime/ObjectModel/BehaviourManager.h"

namespace
{
// A concrete stand-in of an engine class of another subsystem.
template<int kClassID>
class StandInComponent : public Component
{
public:
    explicit StandInComponent(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    static ObjectFactory Factory() { return &Object::ProduceHelper<StandInComponent>; }
};

template<int kClassID>
class StandInBehaviour : public Behaviour
{
public:
    explicit StandInBehaviour(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_Node); }
    static ObjectFactory Factory() { return &Object::ProduceHelper<StandInBehaviour>; }

private:
    BehaviourListNode m_Node{this};
};

struct StandInClass
{
    int classID;
    int baseClassID;
    const char* name;
    ObjectFactory factory; // null: abstract
};

void RegisterAll()
{
    const StandInClass classes[] = {
        {kCameraClassID, kBehaviourClassID, "Camera", StandInBehaviour<kCameraClassID>::Factory()},
        {kLightClassID, kBehaviourClassID, "Light", StandInBehaviour<kLightClassID>::Factory()},
        {kRendererClassID, kComponentClassID, "Renderer", nullptr},
        {kMeshRendererClassID, kRendererClassID, "MeshRenderer", StandInComponent<kMeshRendererClassID>::Factory()},
        {kSpriteRendererClassID, kRendererClassID, "SpriteRenderer", StandInComponent<kSpriteRendererClassID>::Factory()},
        {kMeshFilterClassID, kComponentClassID, "MeshFilter", StandInComponent<kMeshFilterClassID>::Factory()},
        {kTextMeshClassID, kComponentClassID, "TextMesh", StandInComponent<kTextMeshClassID>::Factory()},
        {kRigidbody2DClassID, kComponentClassID, "Rigidbody2D", StandInComponent<kRigidbody2DClassID>::Factory()},
        {kCollider2DClassID, kBehaviourClassID, "Collider2D", nullptr},
        {kBoxCollider2DClassID, kCollider2DClassID, "BoxCollider2D", StandInBehaviour<kBoxCollider2DClassID>::Factory()},
        {kJoint2DClassID, kBehaviourClassID, "Joint2D", nullptr},
        {kHingeJoint2DClassID, kJoint2DClassID, "HingeJoint2D", StandInBehaviour<kHingeJoint2DClassID>::Factory()},
        {kAudioBehaviourClassID, kBehaviourClassID, "AudioBehaviour", nullptr},
        {kAudioListenerClassID, kAudioBehaviourClassID, "AudioListener", StandInBehaviour<kAudioListenerClassID>::Factory()},
        {kAudioSourceClassID, kAudioBehaviourClassID, "AudioSource", StandInBehaviour<kAudioSourceClassID>::Factory()},
        {kAudioLowPassFilterClassID, kBehaviourClassID, "AudioLowPassFilter", StandInBehaviour<kAudioLowPassFilterClassID>::Factory()},
        {kRigidbodyClassID, kComponentClassID, "Rigidbody", StandInComponent<kRigidbodyClassID>::Factory()},
        {kJointClassID, kComponentClassID, "Joint", nullptr},
        {kHingeJointClassID, kJointClassID, "HingeJoint", StandInComponent<kHingeJointClassID>::Factory()},
        {kColliderClassID, kComponentClassID, "Collider", nullptr},
        {kBoxColliderClassID, kColliderClassID, "BoxCollider", StandInComponent<kBoxColliderClassID>::Factory()},
        {kEffector2DClassID, kBehaviourClassID, "Effector2D", nullptr},
        {kAreaEffector2DClassID, kEffector2DClassID, "AreaEffector2D", StandInBehaviour<kAreaEffector2DClassID>::Factory()},
        {kPointEffector2DClassID, kEffector2DClassID, "PointEffector2D", StandInBehaviour<kPointEffector2DClassID>::Factory()},
        {kTickBehaviourClassID, kBehaviourClassID, "TickBehaviour", TickBehaviour::Factory()},
        {kRequiresPartnerClassID, kComponentClassID, "RequiresPartner", StandInComponent<kRequiresPartnerClassID>::Factory()},
        {kPartnerClassID, kComponentClassID, "Partner", StandInComponent<kPartnerClassID>::Factory()},
        {kHookComponentClassID, kComponentClassID, "HookComponent", HookComponent::Factory()},
    };
    for (const StandInClass& standIn : classes)
        Object::RegisterClass(standIn.classID, standIn.baseClassID, standIn.name, 0, standIn.factory, standIn.factory == nullptr);
}

void LogDeletion(void* userData, Object*, int eventKind)
{
    if (eventKind == kObjectEventDestroyed)
        TickLog().push_back(std::string("deleted:") + static_cast<const char*>(userData));
}
} // namespace

std::vector<std::string>& TickLog()
{
    static std::vector<std::string> log;
    return log;
}

void TickBehaviour::Update()
{
    TickLog().push_back("update:" + m_Label);
    if (m_OnUpdate)
        m_OnUpdate();
}

void TickBehaviour::FixedUpdate()
{
    TickLog().push_back("fixed:" + m_Label);
}

void TickBehaviour::LateUpdate()
{
    TickLog().push_back("late:" + m_Label);
}

void TickBehaviour::AddToManager()
{
    BaseBehaviourManager* managers[] = {&GetBehaviourManager(), &GetFixedBehaviourManager(), &GetLateBehaviourManager(), &GetUpdateManager()};
    BehaviourListNode* nodes[] = {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode, &m_UpdateManagerNode};
    for (int i = 0; i < 4; ++i)
    {
        if (m_OnlyManager < 0 || m_OnlyManager == i)
            managers[i]->AddBehaviour(*nodes[i], m_ExecutionOrder);
    }
}

void TickBehaviour::RemoveFromManager()
{
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
    GetUpdateManager().RemoveBehaviour(m_UpdateManagerNode);
}

ObjectFactory TickBehaviour::Factory()
{
    return &Object::ProduceHelper<TickBehaviour>;
}

void HookComponent::Deactivate(int)
{
    if (m_OnDeactivate)
        m_OnDeactivate();
}

void HookComponent::WillBeDestroyed()
{
    if (m_OnWillBeDestroyed)
        m_OnWillBeDestroyed();
}

ObjectFactory HookComponent::Factory()
{
    return &Object::ProduceHelper<HookComponent>;
}

void RegisterBehaviourTestClasses()
{
    Object::RegisterClassCallbacks(kTickBehaviourClassID, &RegisterAll, nullptr, nullptr, nullptr);
}

void WatchDeletion(Object& object, const char* name)
{
    object.AddEvent(&LogDeletion, const_cast<char*>(name));
}

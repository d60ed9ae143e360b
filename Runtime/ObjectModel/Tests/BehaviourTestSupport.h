#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"

// Test-only classes for behaviours, requirements and destruction.
enum
{
    kTickBehaviourClassID = 290,
    kRequiresPartnerClassID = 291,
    kPartnerClassID = 292,
    kHookComponentClassID = 293,
    kAreaEffector2DClassID = 249,
    kPointEffector2DClassID = 252
};

// Joins all four managers with its execution order and logs "<prefix><label>" per call.
class TickBehaviour : public Behaviour
{
public:
    explicit TickBehaviour(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kTickBehaviourClassID; }

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string m_Label;
    int m_ExecutionOrder = 0;
    // When set, Update runs it after logging.
    std::function<void()> m_OnUpdate;
    // When set, only this manager's node is joined (the others stay unlinked).
    int m_OnlyManager = -1;

    static ObjectFactory Factory();

private:
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
    BehaviourListNode m_UpdateManagerNode{this};
};

// A component whose deactivation and destruction callbacks run test code.
class HookComponent : public Component
{
public:
    explicit HookComponent(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kHookComponentClassID; }
    void Deactivate(int mode) override;
    void WillBeDestroyed() override;

    std::function<void()> m_OnDeactivate;
    std::function<void()> m_OnWillBeDestroyed;

    static ObjectFactory Factory();
};

// What TickBehaviour calls append, in order.
std::vector<std::string>& TickLog();

// Registers the test classes and stand-ins for the engine classes the requirement tables name.
void RegisterBehaviourTestClasses();

// Records each object's deletion ("deleted:<name or class>") into TickLog.
void WatchDeletion(Object& object, const char* name);

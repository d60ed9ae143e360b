#pragma once

#include <map>

#include "Runtime/ObjectModel/Behaviour.h"

// One update list: behaviours ticked by ascending execution order, and within one order in the
// order they were added. Behaviours may be added and removed while a tick runs: an added one is
// called from the next tick on, a removed one is not called again. Main thread only.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Moves the node from wherever it is linked to the end of the order's pending list.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node) { node.Unlink(); }
    // Moves every pending node, in order, to the end of its order's live list.
    void IntegrateLists();

protected:
    using Operation = void (Behaviour::*)();
    void CommonUpdate(Operation operation);

private:
    struct Lists
    {
        BehaviourListLink* live;
        BehaviourListLink* pending;
    };
    // Entries (and their heads) live as long as the manager, so iteration survives additions.
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::Update); }
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::FixedUpdate); }
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::LateUpdate); }
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate(&Behaviour::Update); }
};

// The four process-wide managers; they exist from Behaviour's class initialise callback to its
// clean-up callback.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

void CreateBehaviourManagers();
void DestroyBehaviourManagers();

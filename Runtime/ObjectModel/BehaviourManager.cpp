/*
 * Ticks registered behaviours, grouped by execution order in the order of the map's keys. Each
 * group has a live and a pending list: AddBehaviour links a node into pending, and CommonUpdate
 * moves pending to live before it calls the operation on the live nodes. The getters dereference
 * the global managers without a test, so they may be used only between CreateBehaviourManagers and
 * DestroyBehaviourManagers.
 */
#include "Runtime/ObjectModel/BehaviourManager.h"

namespace
{
BehaviourManager* g_BehaviourManager = nullptr;
FixedBehaviourManager* g_FixedBehaviourManager = nullptr;
LateBehaviourManager* g_LateBehaviourManager = nullptr;
UpdateManager* g_UpdateManager = nullptr;

// Moves every node of from, in order, to the end of to.
void SpliceToEnd(BehaviourListLink& from, BehaviourListLink& to)
{
    if (from.IsEmptyHead())
        return;
    BehaviourListLink* first = from.next;
    BehaviourListLink* last = from.previous;
    // Only the ends are relinked, so the cost does not grow with the length: X in to and A, B in
    // from give X, A, B. The old tail, to.previous, is still needed by the next line and so is
    // overwritten last.
    first->previous = to.previous;
    to.previous->next = first;
    last->next = &to;
    to.previous = last;
    from.MakeEmptyHead();
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        for (BehaviourListLink* head : {entry.second.live, entry.second.pending})
        {
            // The nodes belong to their behaviours, so they are unlinked rather than deleted;
            // otherwise they would keep pointing at a freed head.
            while (!head->IsEmptyHead())
                head->next->Unlink();
            delete head;
        }
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    auto found = m_Lists.find(executionOrder);
    if (found == m_Lists.end())
    {
        // The heads are allocated separately because nodes point at their addresses; copying Lists
        // into the map copies just the pointers.
        Lists lists{new BehaviourListLink, new BehaviourListLink};
        lists.live->MakeEmptyHead();
        lists.pending->MakeEmptyHead();
        found = m_Lists.emplace(executionOrder, lists).first;
    }
    // Unlinking first lets a node that is already registered move to another order without being
    // in two lists.
    node.Unlink();
    node.InsertBefore(*found->second.pending);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        SpliceToEnd(*entry.second.pending, *entry.second.live);
}

void BaseBehaviourManager::CommonUpdate(Operation operation)
{
    IntegrateLists();
    // std::map keeps iterators valid when an order is created during the tick; a later order
    // is then still visited in this tick.
    for (auto& entry : m_Lists)
    {
        BehaviourListLink& live = *entry.second.live;
        // The safe iterator: a removal unlinks the node from here, so it is not called.
        BehaviourListLink iterator;
        iterator.MakeEmptyHead();
        // A node added during the tick goes to pending, not to this list, so it waits for the next
        // IntegrateLists.
        SpliceToEnd(live, iterator);
        while (!iterator.IsEmptyHead())
        {
            BehaviourListNode* node = static_cast<BehaviourListNode*>(iterator.next);
            // The node returns to live before its call, since the call may unlink or destroy it;
            // afterwards the loop reads only the iterator's head. With A, B, C queued, if A's call
            // removes B, C comes next.
            node->Unlink();
            node->InsertBefore(live);
            (node->owner->*operation)();
        }
    }
}

BehaviourManager& GetBehaviourManager()
{
    return *g_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *g_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *g_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *g_UpdateManager;
}

void CreateBehaviourManagers()
{
    g_BehaviourManager = new BehaviourManager;
    g_FixedBehaviourManager = new FixedBehaviourManager;
    g_LateBehaviourManager = new LateBehaviourManager;
    g_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    delete g_BehaviourManager;
    delete g_FixedBehaviourManager;
    delete g_LateBehaviourManager;
    delete g_UpdateManager;
    // With the pointers null, a second call deletes nothing.
    g_BehaviourManager = nullptr;
    g_FixedBehaviourManager = nullptr;
    g_LateBehaviourManager = nullptr;
    g_UpdateManager = nullptr;
}

/*
 * Tracks enabled GUI elements by instance ID in one process-wide set. Enabling and disabling only
 * queue a change; ApplyPendingGUIElementChanges later replays the queue into the sorted list, so
 * the list stays put between those calls.
 */
#include "Runtime/Text/Components/GUIElement.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace TextRendering
{
namespace
{
struct GUIElementSet
{
    // Ascending.
    std::vector<InstanceID> elements;
    // (add, ID), applied in this order.
    std::vector<std::pair<bool, InstanceID>> pending;
};

GUIElementSet* s_ElementSet = nullptr;

void AppendChange(bool add, InstanceID id)
{
    // Without the set the change is dropped, not kept for a set created later.
    if (s_ElementSet != nullptr)
        s_ElementSet->pending.emplace_back(add, id);
}

const std::vector<InstanceID>& NoElements()
{
    // Static, so that callers can be handed a reference even when there is no set.
    static const std::vector<InstanceID> none;
    return none;
}
} // namespace

void GUIElement::AddToManager()
{
    AppendChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    AppendChange(false, GetInstanceID());
}

void GUIElement::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    // No factory is given, since the pure virtual methods rule out instances of this class itself.
    Object::RegisterClass(kClassID, kBehaviourClassID, "GUIElement", sizeof(GUIElement), nullptr, true);
}

void GUIElement::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &GUIElement::RegisterClass, nullptr, nullptr, nullptr);
}

void CreateGUIElementSet()
{
    if (s_ElementSet == nullptr)
        s_ElementSet = new GUIElementSet();
}

void DestroyGUIElementSet()
{
    delete s_ElementSet;
    s_ElementSet = nullptr;
}

const std::vector<InstanceID>& ApplyPendingGUIElementChanges()
{
    if (s_ElementSet == nullptr)
        return NoElements();
    std::vector<InstanceID>& elements = s_ElementSet->elements;
    for (const auto& [add, id] : s_ElementSet->pending)
    {
        // Finds the ID or the place that keeps the order. Repeated adds and removals of absent IDs
        // change nothing; add, remove, add leaves the ID in once.
        const auto at = std::lower_bound(elements.begin(), elements.end(), id);
        const bool present = at != elements.end() && *at == id;
        if (add && !present)
            elements.insert(at, id);
        else if (!add && present)
            elements.erase(at);
    }
    s_ElementSet->pending.clear();
    return elements;
}

const std::vector<InstanceID>& GetGUIElementIDs()
{
    return s_ElementSet != nullptr ? s_ElementSet->elements : NoElements();
}
} // namespace TextRendering

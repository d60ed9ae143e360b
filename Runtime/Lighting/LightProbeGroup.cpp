/*
 * Keeps the enabled probe groups in a process-wide circular list whose nodes live inside the
 * groups. Enabling and disabling only relink a group's own node, and GetLightProbeGroups copies
 * the owners out, so a caller may change the list while it goes through the result.
 */
#include "Runtime/Lighting/LightProbeGroup.h"

#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(LightProbeGroup)

namespace
{
// The list head, empty from static initialisation; whatever is still listed at exit is let go.
struct LightProbeGroupList : LightProbeGroupLink
{
    LightProbeGroupList() { MakeEmptyHead(); }
    ~LightProbeGroupList()
    {
        while (!IsEmptyHead())
            next->Unlink();
    }
};

LightProbeGroupList s_Groups;
} // namespace

LightProbeGroup::LightProbeGroup(MemLabelId label) : Behaviour(label) {}

LightProbeGroup::~LightProbeGroup() = default;

void LightProbeGroup::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "LightProbeGroup", sizeof(LightProbeGroup),
                          &Object::ProduceHelper<LightProbeGroup>, false);
}

void LightProbeGroup::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &LightProbeGroup::RegisterClass, nullptr, nullptr, nullptr);
}

void LightProbeGroup::AddToManager()
{
    // A group that is already listed must leave its old place before it can go to the front.
    m_Node.Unlink();
    m_Node.InsertAfter(s_Groups);
}

void LightProbeGroup::RemoveFromManager()
{
    m_Node.Unlink();
}

std::vector<LightProbeGroup*> GetLightProbeGroups()
{
    std::vector<LightProbeGroup*> groups;
    // The walk ends on the head itself, which has no owner and must not be cast to a node.
    for (LightProbeGroupLink* link = s_Groups.next; link != &s_Groups; link = link->next)
        groups.push_back(static_cast<LightProbeGroupNode*>(link)->owner);
    return groups;
}

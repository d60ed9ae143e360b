#pragma once

#include <vector>

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class LightProbeGroup;

enum
{
    kLightProbeGroupClassID = 220
};

struct LightProbeGroupLink : IntrusiveListLink<LightProbeGroupLink>
{
};

struct LightProbeGroupNode : LightProbeGroupLink
{
    explicit LightProbeGroupNode(LightProbeGroup* owner) : owner(owner) {}
    ~LightProbeGroupNode() { Unlink(); }
    LightProbeGroupNode(const LightProbeGroupNode&) = delete;
    LightProbeGroupNode& operator=(const LightProbeGroupNode&) = delete;

    LightProbeGroup* owner;
};

// Marks where a scene's light probes were placed; the probe data itself comes with the scene's
// light probes asset. While enabled in an active game object the group is listed, most recently
// enabled first, in the process-wide list of probe groups. Only the behaviour's fields are stored.
class LightProbeGroup : public Behaviour
{
public:
    enum
    {
        kClassID = kLightProbeGroupClassID
    };

    explicit LightProbeGroup(MemLabelId label);
    ~LightProbeGroup() override;

    // To the front of the list (out of it first when listed).
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "LightProbeGroup"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

    bool IsListed() const { return m_Node.IsLinked(); }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    LightProbeGroupNode m_Node{this};
};

// The listed groups, most recently enabled first.
std::vector<LightProbeGroup*> GetLightProbeGroups();

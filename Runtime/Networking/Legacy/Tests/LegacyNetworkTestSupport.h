#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Component.h"

// A component that notes every network engine message its game object receives, as
// "OnPlayerConnected 1" (the argument after a blank, none for a message without one).
enum
{
    kNetworkMessageProbeClassID = 299
};

class NetworkMessageProbe : public Component
{
public:
    explicit NetworkMessageProbe(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kNetworkMessageProbeClassID; }

    static void RegisterClass();
    static void InitializeClass();
};

std::vector<std::string>& NetworkMessages();

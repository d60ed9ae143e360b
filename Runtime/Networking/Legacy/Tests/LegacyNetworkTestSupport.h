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

// Stand-ins of the classes whose state the physics and animation modules exchange, under their
// class IDs.
class TestRigidbody : public Component
{
public:
    explicit TestRigidbody(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return 54; }
    static void RegisterClass();
};

class TestAnimation : public Component
{
public:
    explicit TestAnimation(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return 111; }
    static void RegisterClass();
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

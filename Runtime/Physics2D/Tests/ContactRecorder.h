#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Component.h"

enum
{
    kContactRecorderClassID = 299
};

// A test component that notes every 2D contact message its game object receives as
// "<message>:<label>:<other collider's game object>" into ContactMessages().
class ContactRecorder : public Component
{
public:
    explicit ContactRecorder(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kContactRecorderClassID; }

    std::string m_Label;
    // Runs after a message was noted.
    std::function<void()> m_Reaction;

    static void RegisterClass();
    static void InitializeClass();
};

std::vector<std::string>& ContactMessages();

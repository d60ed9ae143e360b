/*
 * Turns particle collision messages into lines of text that a test can compare.
 * InstallClassCallbacks gives the object system two functions: one registers the class, the other
 * binds Record to the collision message. Record then appends to a single list shared by all
 * recorders, so a test has to clear that list before it looks at its own messages.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"

enum
{
    kCollisionMessageRecorderClassID = 299
};

// A test component noting each "OnParticleCollision" its game object receives as
// "<receiver><-<argument>", the names of the two game objects; an optional reaction runs after.
class CollisionMessageRecorder : public Component
{
public:
    explicit CollisionMessageRecorder(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kCollisionMessageRecorderClassID; }

    std::function<void(const std::string&)> reaction;

    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }

    static void InstallClassCallbacks()
    {
        Object::RegisterClassCallbacks(kCollisionMessageRecorderClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

private:
    static void RegisterClass()
    {
        Object::RegisterClass(kCollisionMessageRecorderClassID, kComponentClassID, "CollisionMessageRecorder",
                              sizeof(CollisionMessageRecorder), &Object::ProduceHelper<CollisionMessageRecorder>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageCallback(kCollisionMessageRecorderClassID, kParticleCollision, &Record, kParticleCollision.parameterType);
    }
    static void Record(Object* receiver, int, MessageArgument& argument)
    {
        // The callback is registered under this class's ID, which is what makes the downcast
        // valid.
        auto& recorder = *static_cast<CollisionMessageRecorder*>(receiver);
        const auto* other = static_cast<const GameObject*>(argument.pointerValue);
        const std::string line = std::string(recorder.GetGameObject().GetName()) + "<-" + other->GetName();
        // Stored before the reaction runs, so a reaction that destroys game objects still finds
        // its message recorded, and the line is a copy that doesn't depend on their names.
        Messages().push_back(line);
        if (recorder.reaction)
            recorder.reaction(line);
    }
};

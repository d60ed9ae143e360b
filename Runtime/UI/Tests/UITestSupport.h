#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"

enum { kCanvasGroupProbeClassID = 299 };

// Records every "OnCanvasGroupChanged" its game object receives, by game object name.
class CanvasGroupProbe : public Component
{
public:
    explicit CanvasGroupProbe(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kCanvasGroupProbeClassID; }

    static void RegisterClass();
    static void InitializeClass();
};
std::vector<std::string>& CanvasGroupChangedReceivers();

// The object model with the mesh, texture and canvas classes, as the engine's start-up registers
// and initialises them.
void StartUIClasses();
void StopUIClasses();

// Game objects made by a test and destroyed, with their components, when it ends.
class UIObjectsTest : public testing::Test
{
protected:
    void TearDown() override;

    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr);
    template<class T>
    T& Add(GameObject& gameObject, int classID)
    {
        std::string error;
        Component* component = AddComponent(gameObject, classID, error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

private:
    Component* AddComponent(GameObject& gameObject, int classID, std::string& error);

    std::vector<InstanceID> m_GameObjects;
};

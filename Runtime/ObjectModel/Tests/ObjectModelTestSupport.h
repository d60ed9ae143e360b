#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"

// Test-only classes: an abstract component and a concrete one that records what happens to it.
enum
{
    kTestAbstractComponentClassID = 298,
    kRecorderComponentClassID = 299
};

// Class IDs 250 to 296 belong to classes that single suites register while they run (252 and 290 to
// 293 are taken by the behaviour suites for the whole run); registry
// queries that list classes leave them out with this.
void RemoveSuiteClassIDs(std::vector<int>& classIDs);

class TestAbstractComponent : public Component
{
public:
    explicit TestAbstractComponent(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kTestAbstractComponentClassID; }
    static void RegisterClass();
};

class RecorderComponent : public TestAbstractComponent
{
public:
    explicit RecorderComponent(MemLabelId label) : TestAbstractComponent(label) {}
    int GetClassIDVirtual() const override { return kRecorderComponentClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    uint32_t GetSupportedMessages() override { return m_SupportedMask; }
    void SupportedMessagesDidChange(uint32_t mask) override { m_ToldMask = mask; }

    std::string m_Label;
    uint32_t m_SupportedMask = 0;
    uint32_t m_ToldMask = 0;
    GameObject* m_ReactivateOnDeactivate = nullptr;

    static void RegisterClass();
};

// Registers the recorders for the component-list, layer, transform and rect-transform messages
// on the process-wide handler, before it is built.
void RegisterRecorderMessageCallbacks();

// Every recorder appends "awake:<label>:<mode>", "deactivate:<label>" or "message:<name>:<label>".
std::vector<std::string>& RecordedEvents();

// The run-time instance IDs of the first two objects the process created.
extern InstanceID g_FirstRunTimeIDs[2];
// The instance-ID table's bucket count right after start-up.
extern size_t g_InitialBucketCount;

// Builds a game object with the given components produced from their class IDs.
GameObject* MakeGameObject(const char* name, std::initializer_list<int> componentClassIDs);
// Destroys a game object and every component in its list.
void DestroyGameObjectAndComponents(GameObject* gameObject);
RecorderComponent* AddRecorder(GameObject& gameObject, const char* label);

// Captures the console while alive; the engine logs to standard output.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::string Take();

private:
    bool m_Taken = false;
};

#pragma once

#include <cstdint>
#include <string>

#include "Runtime/ObjectModel/PPtr.h"

class AnimationState;
class Component;
class Object;

// The animator's records an event carries while the animator fires it: the state it fires in (28
// bytes, copied to the managed event as they are) and the clip with its weight.
struct AnimatorStateInfo
{
    int32_t name;
    int32_t path;
    int32_t fullPath;
    float normalizedTime;
    float length;
    int32_t tag;
    int32_t loop;
};
static_assert(sizeof(AnimatorStateInfo) == 28);

struct AnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};

// A script method a clip calls when playback crosses its time. The three source pointers are set
// only while one of its methods runs.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfo* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// The bytes of a managed ZolvaEngine.AnimationEvent after its object header.
enum
{
    kManagedAnimationEventSize = 92
};

// Fills a zeroed buffer as the managed event's fields: copies of the event's values, new managed
// strings, the wrappers of the object parameter and of the state sender, and the animator records.
void FillManagedAnimationEvent(AnimationEvent& event, uint8_t (&buffer)[kManagedAnimationEventSize]);

// Calls the event's method on every script of the target's game object that defines it, with the
// argument its one parameter asks for; false only when that game object is not active.
bool FireAnimationEvent(AnimationEvent& event, Component& target, AnimationState* stateSender, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo);

#pragma once

#include <cstdint>

class Object;
struct ScriptingObject;

// One static record per engine message. Records link themselves into the global list while
// static initialisers run; MessageHandler::Create numbers them.
struct MessageIdentifier
{
    enum Options
    {
        kSendToScripts = 1,
        kNotNumbered = 2,
        kDontSendToDisabled = 4
    };

    MessageIdentifier(const char* name, int parameterType, int options, const char* scriptParameterName = nullptr);

    const char* messageName;
    const char* scriptParameterName;
    int32_t messageID;
    int32_t parameterType;
    int32_t options;
    MessageIdentifier* nextInList;

    static MessageIdentifier* GetFirstInList();
};

// Parameter type codes besides class IDs.
enum MessageParameterType
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002
};

// What a sender passes with a message.
struct MessageArgument
{
    int32_t parameterType = kMessageParameterNone;
    union
    {
        int32_t intValue;
        bool boolValue;
        float floatValue;
        void* pointerValue;
        uint64_t rawValue = 0;
    };
    ScriptingObject* scriptingObject = nullptr;

    MessageArgument() = default;
    MessageArgument(Object* object, int classID) : parameterType(classID) { pointerValue = object; }
};

extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kDidRemoveComponent;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kBeforeTransformParentChanged;
extern MessageIdentifier kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged;
extern MessageIdentifier kRectTransformRemoved;
extern MessageIdentifier kRectTransformDimensionsChange;

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;
struct ScriptingObject;

// One static record per engine message, never freed. A run-time initialisation entry collects
// the records into the global identifier list; MessageHandler::Create numbers them.
struct MessageIdentifier
{
    enum Options
    {
        kSendToScripts = 1,
        kNotNumbered = 2,
        kDontSendToDisabled = 4
    };

    constexpr MessageIdentifier(const char* name, int type, int opts, const char* scriptParameter = nullptr)
        : messageName(name),
          scriptParameterName(scriptParameter),
          messageID(-1),
          parameterType(type),
          options(opts)
    {
    }

    const char* messageName;
    // The scripting-side type of the parameter when it differs from the native one.
    const char* scriptParameterName;
    // -1 until numbering, and for ever for a record kept out of the table.
    int32_t messageID;
    // A MessageParameterType code or the class ID of the engine object carried.
    int32_t parameterType;
    int32_t options;

    using SortedMap = std::map<std::string, MessageIdentifier>;
    // Copies of the records of the global list whose kNotNumbered option equals the flag, keyed
    // by name in byte order. A later record of a name that disagrees with the first is logged
    // as a conflict; the first definition stays.
    static SortedMap GetSortedMessageIdentifiers(bool outsideTable);
};

// The global identifier list in definition order; null outside the runtime's initialised span.
std::vector<MessageIdentifier*>* GetMessageIdentifierList();

// Parameter type codes besides class IDs.
enum MessageParameterType
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterScriptingObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterVector3 = 100005,
    kMessageParameterRootMotion = 100006,
    kMessageParameterCollision2D = 100007,
    kMessageParameterAudioMixerFloatChange = 100008,
    kMessageParameterAudioMixerSwitchChange = 100009
};

// What a sender passes with a message, by reference.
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
    // Set only with kMessageParameterScriptingObject.
    ScriptingObject* scriptingObject = nullptr;

    MessageArgument() = default;
    MessageArgument(Object* object, int classID) : parameterType(classID) { pointerValue = object; }

    static MessageArgument Int(int32_t value)
    {
        MessageArgument argument;
        argument.parameterType = kMessageParameterInt;
        argument.intValue = value;
        return argument;
    }
    static MessageArgument Bool(bool value)
    {
        MessageArgument argument;
        argument.parameterType = kMessageParameterBool;
        argument.boolValue = value;
        return argument;
    }
};

// The engine's message vocabulary, in definition order.
extern MessageIdentifier kTriggerEnter;
extern MessageIdentifier kTriggerExit;
extern MessageIdentifier kTriggerStay;
extern MessageIdentifier kCollisionEnter;
extern MessageIdentifier kCollisionExit;
extern MessageIdentifier kCollisionStay;
extern MessageIdentifier kCollisionEnter2D;
extern MessageIdentifier kCollisionExit2D;
extern MessageIdentifier kCollisionStay2D;
extern MessageIdentifier kTriggerEnter2D;
extern MessageIdentifier kTriggerExit2D;
extern MessageIdentifier kTriggerStay2D;
extern MessageIdentifier kJointBreak;
// The int carries the transform's change bits.
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kBeforeTransformParentChanged;
extern MessageIdentifier kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged;
extern MessageIdentifier kParticleCollision;
extern MessageIdentifier kDidModifyMeshValidity;
extern MessageIdentifier kDidModifyMeshDelete;
extern MessageIdentifier kDidModifyMeshBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kLayersChanged;
// Kept out of the numbered table: it cannot be sent through the handler.
extern MessageIdentifier kDestroyedComponent;
// The argument is the component added or removed.
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kDidRemoveComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kAnimatorMove;
extern MessageIdentifier kAnimatorMoveBuiltin;
extern MessageIdentifier kAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kFailedToConnect;
extern MessageIdentifier kFailedToConnectToMasterServer;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kApplicationPause;
extern MessageIdentifier kApplicationFocus;
extern MessageIdentifier kApplicationQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidVelocityChange;
extern MessageIdentifier kDidModifyAvatar;
extern MessageIdentifier kRectTransformRemoved;
extern MessageIdentifier kDidModifyAudioMixer;
extern MessageIdentifier kChangeAudioMixerFloat;
extern MessageIdentifier kChangeAudioMixerMute;
extern MessageIdentifier kChangeAudioMixerSolo;
extern MessageIdentifier kChangeAudioMixerBypassGroupEffects;
extern MessageIdentifier kChangeAudioMixerBypassSingleEffect;
extern MessageIdentifier kRectTransformDimensionsChange;
extern MessageIdentifier kMovieEvent;
extern MessageIdentifier kCanvasGroupChanged;
extern MessageIdentifier kCanvasHierarchyChanged;

/*
 * Defines the engine's messages as global objects and gathers their addresses in one list, from
 * which tables sorted by name are built. The list is null until the start-up callback fills it,
 * and null again after the clean-up callback. GetSortedMessageIdentifiers walks it in order, keeps
 * the first definition of each name and reports later ones that disagree. A message therefore has
 * to be both defined here and entered in the registration list; a definition alone does not reach
 * the sorted tables.
 */
#include "Runtime/ObjectModel/EngineMessages.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/ClassIDs.h"

namespace
{
// Local to this file. The two collider names also exist in the global enum of
// ComponentRequirements.h, with the same values; including that header here would make their use
// below ambiguous.
enum
{
    kColliderClassID = 56,
    kCollider2DClassID = 53,
    kMeshClassID = 43
};

// The two usual option sets. Messages with options 0 carry neither bit, so they are not marked for
// scripts.
const int kScripts = MessageIdentifier::kSendToScripts;
const int kScriptsEnabledOnly = MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled;
} // namespace

// Definition order is the order of the global list; numbering sorts by name.
MessageIdentifier kTriggerEnter("OnTriggerEnter", kColliderClassID, kScripts);
MessageIdentifier kTriggerExit("OnTriggerExit", kColliderClassID, kScripts);
MessageIdentifier kTriggerStay("OnTriggerStay", kColliderClassID, kScripts);
// The second argument is the parameter type. Trigger messages give the class ID of the collider
// passed along, while collision messages give a kMessageParameter constant, as their payload is
// not named by a class ID.
MessageIdentifier kCollisionEnter("OnCollisionEnter", kMessageParameterCollision, kScripts);
MessageIdentifier kCollisionExit("OnCollisionExit", kMessageParameterCollision, kScripts);
MessageIdentifier kCollisionStay("OnCollisionStay", kMessageParameterCollision, kScripts);
MessageIdentifier kCollisionEnter2D("OnCollisionEnter2D", kMessageParameterCollision2D, kScripts);
MessageIdentifier kCollisionExit2D("OnCollisionExit2D", kMessageParameterCollision2D, kScripts);
MessageIdentifier kCollisionStay2D("OnCollisionStay2D", kMessageParameterCollision2D, kScripts);
MessageIdentifier kTriggerEnter2D("OnTriggerEnter2D", kCollider2DClassID, kScripts);
MessageIdentifier kTriggerExit2D("OnTriggerExit2D", kCollider2DClassID, kScripts);
MessageIdentifier kTriggerStay2D("OnTriggerStay2D", kCollider2DClassID, kScripts);
MessageIdentifier kJointBreak("OnJointBreak", kMessageParameterFloat, kScripts);
MessageIdentifier kTransformChanged("OnTransformChanged", kMessageParameterInt, 0);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageParameterNone, kScripts);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", kMessageParameterNone, kScripts);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", kMessageParameterNone, kScripts);
MessageIdentifier kParticleCollision("OnParticleCollision", kGameObjectClassID, kScripts);
MessageIdentifier kDidModifyMeshValidity("OnDidModifyMeshValidity", kMessageParameterNone, 0);
MessageIdentifier kDidModifyMeshDelete("OnDidModifyMeshDelete", kMeshClassID, 0);
MessageIdentifier kDidModifyMeshBounds("OnDidModifyMeshBounds", kMessageParameterNone, 0);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", kMessageParameterNone, 0);
MessageIdentifier kLayersChanged("OnLayersChanged", kMessageParameterNone, 0);
// The one message here with kNotNumbered: GetSortedMessageIdentifiers(false) leaves it out, and
// GetSortedMessageIdentifiers(true) returns it alone.
MessageIdentifier kDestroyedComponent("OnDestroyedComponent", kMessageParameterNone, MessageIdentifier::kNotNumbered);
MessageIdentifier kDidAddComponent("OnDidAddComponent", kComponentClassID, 0);
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", kComponentClassID, 0);
MessageIdentifier kBecameVisible("OnBecameVisible", kMessageParameterNone, kScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", kMessageParameterNone, kScripts);
MessageIdentifier kWillRenderObject("OnWillRenderObject", kMessageParameterNone, kScriptsEnabledOnly);
MessageIdentifier kPreCull("OnPreCull", kMessageParameterNone, kScriptsEnabledOnly);
MessageIdentifier kPostRender("OnPostRender", kMessageParameterNone, kScriptsEnabledOnly);
MessageIdentifier kPreRender("OnPreRender", kMessageParameterNone, kScriptsEnabledOnly);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", kMessageParameterScriptingObject, kScripts);
MessageIdentifier kAnimatorMove("OnAnimatorMove", kMessageParameterNone, kScriptsEnabledOnly);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageParameterRootMotion, 0);
MessageIdentifier kAnimatorIK("OnAnimatorIK", kMessageParameterInt, kScriptsEnabledOnly);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kMessageParameterNone, 0);
// The payload is declared as an int; the fourth argument names the type for the script side.
// Messages without it are plain ints there as far as this table says.
MessageIdentifier kServerInitialized("OnServerInitialized", kMessageParameterInt, kScripts, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", kMessageParameterInt, kScripts, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", kMessageParameterNone, kScripts);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", kMessageParameterInt, kScripts, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", kMessageParameterInt, kScripts, "NetworkDisconnection");
MessageIdentifier kFailedToConnect("OnFailedToConnect", kMessageParameterInt, kScripts, "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageParameterInt, kScripts,
                                                 "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageParameterInt, kScripts,
                                                "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", kMessageParameterInt, kScripts, "MasterServerEvent");
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", kMessageParameterInt, kScripts);
MessageIdentifier kApplicationPause("OnApplicationPause", kMessageParameterBool, kScripts);
MessageIdentifier kApplicationFocus("OnApplicationFocus", kMessageParameterBool, kScripts);
MessageIdentifier kApplicationQuit("OnApplicationQuit", kMessageParameterNone, kScripts);
MessageIdentifier kTerrainChanged("OnTerrainChanged", kMessageParameterInt, kScripts, "TerrainChangedFlags");
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", kMessageParameterNone, 0);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", kMessageParameterNone, 0);
// Combines the disabled filter with no script bit, which neither of the two constants above
// expresses.
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", kMessageParameterVector3, MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", kMessageParameterNone, 0);
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", kMessageParameterNone, kScripts);
MessageIdentifier kDidModifyAudioMixer("OnDidModifyAudioMixer", kMessageParameterNone, 0);
MessageIdentifier kChangeAudioMixerFloat("OnChangeAudioMixerFloat", kMessageParameterAudioMixerFloatChange, 0);
// Mute, solo and the two bypass messages share one switch-change parameter type; only the float
// message above has its own.
MessageIdentifier kChangeAudioMixerMute("OnChangeAudioMixerMute", kMessageParameterAudioMixerSwitchChange, 0);
MessageIdentifier kChangeAudioMixerSolo("OnChangeAudioMixerSolo", kMessageParameterAudioMixerSwitchChange, 0);
MessageIdentifier kChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects",
                                                      kMessageParameterAudioMixerSwitchChange, 0);
MessageIdentifier kChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect",
                                                      kMessageParameterAudioMixerSwitchChange, 0);
MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageParameterNone, kScripts);
MessageIdentifier kMovieEvent("OnMovieEvent", kMessageParameterInt, kScripts);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", kMessageParameterNone, kScripts);
MessageIdentifier kCanvasHierarchyChanged("OnCanvasHierarchyChanged", kMessageParameterNone, kScripts);

namespace
{
using IdentifierList = std::vector<MessageIdentifier*>;
// A plain pointer with a constant initial value, so it is already null before any dynamic
// initialisation runs and can be tested at any time.
IdentifierList* s_IdentifierList = nullptr;

// Stores the addresses of the globals, not copies, so users of the list reach the very objects
// that senders name. The order below matters: when a name is defined twice, the earlier entry is
// the one kept and compared against.
void RegisterMessageIdentifiers(void*)
{
    // A list that already exists is appended to, not replaced.
    if (s_IdentifierList == nullptr)
        s_IdentifierList = ZOLVA_NEW(IdentifierList, kMemBaseObject)();
    for (MessageIdentifier* message :
         {&kTriggerEnter, &kTriggerExit, &kTriggerStay, &kCollisionEnter, &kCollisionExit, &kCollisionStay,
          &kCollisionEnter2D, &kCollisionExit2D, &kCollisionStay2D, &kTriggerEnter2D, &kTriggerExit2D, &kTriggerStay2D,
          &kJointBreak, &kTransformChanged, &kBeforeTransformParentChanged, &kTransformParentChanged,
          &kTransformChildrenChanged, &kParticleCollision, &kDidModifyMeshValidity, &kDidModifyMeshDelete,
          &kDidModifyMeshBounds, &kDidModifyMesh, &kLayersChanged, &kDestroyedComponent, &kDidAddComponent,
          &kDidRemoveComponent, &kBecameVisible, &kBecameInvisible, &kWillRenderObject, &kPreCull, &kPostRender,
          &kPreRender, &kControllerColliderHit, &kAnimatorMove, &kAnimatorMoveBuiltin, &kAnimatorIK,
          &kForceRecreateCollider, &kServerInitialized, &kPlayerConnected, &kConnectedToServer, &kPlayerDisconnected,
          &kDisconnectedFromServer, &kFailedToConnect, &kFailedToConnectToMasterServer, &kDisconnectedFromMasterServer,
          &kMasterServerEvent, &kLevelWasLoaded, &kApplicationPause, &kApplicationFocus, &kApplicationQuit,
          &kTerrainChanged, &kDidModifyAnimatorController, &kDidModifyMotion, &kDidVelocityChange, &kDidModifyAvatar,
          &kRectTransformRemoved, &kDidModifyAudioMixer, &kChangeAudioMixerFloat, &kChangeAudioMixerMute,
          &kChangeAudioMixerSolo, &kChangeAudioMixerBypassGroupEffects, &kChangeAudioMixerBypassSingleEffect,
          &kRectTransformDimensionsChange, &kMovieEvent, &kCanvasGroupChanged, &kCanvasHierarchyChanged})
        s_IdentifierList->push_back(message);
}

// Frees only the list; the messages are globals and outlive it. Resetting the pointer makes later
// queries see no list and lets a new registration start from an empty one.
void CleanupMessageIdentifiers(void*)
{
    ZOLVA_DELETE(s_IdentifierList, kMemBaseObject);
    s_IdentifierList = nullptr;
}

// Defined after the messages in the same file, so they are constructed before this object is.
RuntimeInitCallbacks::Registration s_MessageIdentifiersInit(RegisterMessageIdentifiers, CleanupMessageIdentifiers, 0);
} // namespace

// The answer is null before start-up registration and after clean-up, so callers have to check it.
// The list stays owned by this file.
std::vector<MessageIdentifier*>* GetMessageIdentifierList()
{
    return s_IdentifierList;
}

// Builds a new map on each call and returns it by value, holding copies of the messages. Without a
// list the map is empty. Conflicts are reported as errors but do not stop the walk.
MessageIdentifier::SortedMap MessageIdentifier::GetSortedMessageIdentifiers(bool outsideTable)
{
    SortedMap sorted;
    if (s_IdentifierList == nullptr)
        return sorted;
    for (const MessageIdentifier* message : *s_IdentifierList)
    {
        // The comparison with 0 turns the masked bit into a bool that can be matched with
        // outsideTable. For kDestroyedComponent and outsideTable false it reads true != false, so
        // the message is skipped.
        if (((message->options & kNotNumbered) != 0) != outsideTable)
            continue;
        // Only messages that passed the filter are compared, so two definitions of one name that
        // differ in kNotNumbered land in separate maps and are not checked against each other.
        SortedMap::iterator found = sorted.find(message->messageName);
        if (found == sorted.end())
        {
            sorted.emplace(message->messageName, *message);
            continue;
        }
        // The reference is the first definition in list order. A third one is compared with it as
        // well, not with the second.
        const MessageIdentifier& first = found->second;
        const std::string conflict = std::string("There are conflicting definitions of the message: ") + message->messageName +
                                     ". The parameter of one message has to be the same across all definitions of that message.";
        // A mismatch is only reported; the map keeps the first definition's type. A definition
        // that differs in both type and script type name reports the same text twice.
        if (first.parameterType != message->parameterType)
            ErrorString(conflict.c_str());
        // Compared as pointers: every definition names the type through the same constant.
        if (first.scriptParameterName != message->scriptParameterName)
            ErrorString(conflict.c_str());
        // Both definitions passed the same filter and so agree on kNotNumbered; a difference here
        // lies in the other bits, such as one being sent to disabled receivers and the other not.
        if (first.options != message->options)
            ErrorString((std::string("There are conflicting options of the message: ") + message->messageName).c_str());
    }
    return sorted;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"

namespace NetKit
{
class BitStream;
}
class GameObject;
class MonoBehaviour;
class NetworkView;

// Runs a remote call on the first script of the game object whose method of that name carries
// the RPC attribute and runs without an exception; the arguments are read from payload, whose
// read position is at the first argument. False, logged, when no script ran it.
bool InvokeRPCOnGameObject(GameObject& gameObject, const std::string& name, NetKit::BitStream& payload, int sender,
                           const NetworkViewID& viewID, uint64_t timeStamp, NetworkView* view);
// Decodes the method's parameters from payload and calls it on the script's instance (a returned
// enumerator becomes a coroutine). False when a parameter type is not supported, the payload ran
// short, or the call threw.
bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethod* method, NetKit::BitStream& payload, int sender,
                     const NetworkViewID& viewID, uint64_t timeStamp, NetworkView* view);
// Appends the arguments a script passes to a remote call (bool, int, float, string, NetworkPlayer,
// NetworkViewID, Vector3, Quaternion, or a one-dimensional array of bool, byte, int, float,
// NetworkPlayer, NetworkViewID, Vector3 or Quaternion) in the encodings the receiver decodes.
// False, with an error naming the argument, for any other.
bool PackRPCArguments(ScriptingArray* arguments, NetKit::BitStream& payload);

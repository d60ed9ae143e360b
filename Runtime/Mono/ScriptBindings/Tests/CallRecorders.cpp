/*
 * Puts recording functions in place of five engine internal calls. Each notes its arguments in one
 * shared list and then runs the engine's function, found by the same name in a binding list built
 * separately from what the runtime has bound. Scripts therefore get real answers while tests read
 * what was passed. The list grows across tests until it is cleared.
 */
#include "Runtime/Mono/ScriptBindings/Tests/CallRecorders.h"

#include <cstring>

#include "Runtime/Animation/Tests/StandIns/AnimatorStandIns.h"
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/ScriptBindings/ManagedRaycastHit.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics3D/Tests/StandIns/Physics3DStandIns.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"

namespace BindingsTest
{
namespace
{
std::vector<RecordedCall> s_Recorded;

// Compares names exactly and takes the first match, or gives null when there is none. Forward
// calls the result without testing it, so a recorded name has to be present in the binding list.
const void* EngineFunction(const char* name)
{
    for (const InternalCallBinding& binding : EngineInternalCallBindings())
    {
        if (strcmp(binding.name, name) == 0)
            return binding.function;
    }
    return nullptr;
}

// Runs the engine's function for the call named. The recorder has its exact signature: a call
// through a pointer of another function type is undefined, even between pointer types.
template<class Result, class... Args>
Result Forward(const char* name, Args... arguments)
{
    // Args are deduced from what the recorder passes on, so the recorder's own parameter types
    // decide the function type used here. Changing one of them changes this call too.
    return reinterpret_cast<Result (*)(Args...)>(const_cast<void*>(EngineFunction(name)))(arguments...);
}

// Arguments of all types are kept as floats so that one record fits every call. A layer mask of -1
// becomes -1.0, but integers beyond 2^24 may be rounded.
void Record(const char* name, std::vector<float> arguments, std::string text = std::string())
{
    s_Recorded.push_back(RecordedCall{name, std::move(arguments), std::move(text)});
}

// Each name serves three times: to replace the binding, to label the record and to find the
// engine's function. It has to equal the engine's binding name exactly.
const char* const kRaycast = "ZolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast";
const char* const kCapsuleCast = "ZolvaEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast";
const char* const kSendMessage = "ZolvaEngine.GameObject::SendMessage";
const char* const kRelativeMouseAt = "ZolvaEngine.Display::RelativeMouseAtImpl";
const char* const kActivateDisplay = "ZolvaEngine.Display::ActivateDisplayImpl";

int RelativeMouseAtRecorder(int x, int y, int* relativeX, int* relativeY)
{
    // Recorded before forwarding, so the two output pointers hold no answer yet and are left out.
    Record(kRelativeMouseAt, {float(x), float(y)});
    return Forward<int>(kRelativeMouseAt, x, y, relativeX, relativeY);
}

void ActivateDisplayRecorder(void* display, int width, int height, int refreshRate)
{
    // The display handle is recorded as a plain number, 0 for a null handle.
    Record(kActivateDisplay, {float(reinterpret_cast<intptr_t>(display)), float(width), float(height), float(refreshRate)});
    Forward<void>(kActivateDisplay, display, width, height, refreshRate);
}

uint8_t RaycastRecorder(Vector3f* origin, Vector3f* direction, ManagedRaycastHit* hit, float maxDistance, int layerMask)
{
    // Origin at 0 to 2, direction at 3 to 5, distance at 6, mask at 7. The hit is output and is
    // not recorded.
    Record(kRaycast, {origin->x, origin->y, origin->z, direction->x, direction->y, direction->z, maxDistance, float(layerMask)});
    return Forward<uint8_t>(kRaycast, origin, direction, hit, maxDistance, layerMask);
}

uint8_t CapsuleCastRecorder(Vector3f* point1, Vector3f* point2, float radius, Vector3f* direction, ManagedRaycastHit* hit,
                            float maxDistance, int layerMask)
{
    // The points take 0 to 5, the radius 6, the direction 7 to 9, the distance 10 and the mask 11.
    Record(kCapsuleCast, {point1->x, point1->y, point1->z, point2->x, point2->y, point2->z, radius, direction->x,
                          direction->y, direction->z, maxDistance, float(layerMask)});
    return Forward<uint8_t>(kCapsuleCast, point1, point2, radius, direction, hit, maxDistance, layerMask);
}

void SendMessageRecorder(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int options)
{
    // The cached pointer is untyped, so it is read as an Object first and then narrowed. A wrapper
    // with no native object behind it is recorded as "null.<message>".
    const auto* target = static_cast<const GameObject*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(self)));
    Record(kSendMessage, {float(options)},
           std::string(target != nullptr ? target->GetName() : "null") + "." + ScriptingStringToStdString(methodName));
    Forward<void>(kSendMessage, self, methodName, value, options);
}

void RegisterRecorders()
{
    // The casts drop the function types, so the compiler can't notice a recorder whose signature
    // differs from the call it replaces.
    ScriptingReplaceInternalCall(kRelativeMouseAt, reinterpret_cast<const void*>(&RelativeMouseAtRecorder));
    ScriptingReplaceInternalCall(kActivateDisplay, reinterpret_cast<const void*>(&ActivateDisplayRecorder));
    ScriptingReplaceInternalCall(kSendMessage, reinterpret_cast<const void*>(&SendMessageRecorder));
    ScriptingReplaceInternalCall(kRaycast, reinterpret_cast<const void*>(&RaycastRecorder));
    ScriptingReplaceInternalCall(kCapsuleCast, reinterpret_cast<const void*>(&CapsuleCastRecorder));
}
} // namespace

const InternalCallBindingList& EngineInternalCallBindings()
{
    // Built once, on first use. The recorders are never added to it, which keeps Forward from
    // finding a recorder and calling it again without end.
    static const InternalCallBindingList s_Bindings = [] {
        InternalCallBindingList bindings = GetScriptingInternalCallBindings();
        AppendPhysics3DStandInBindings(bindings);
        AppendAnimatorStandInBindings(bindings);
        AppendApplicationBindings(bindings);
        AppendAsyncOperationBindings(bindings);
        AppendInputBindings(bindings);
        AppendObjectBindings(bindings);
        AppendTextureBindings(bindings);
        AppendMaterialBindings(bindings);
        AppendRendererBindings(bindings);
        AppendSpriteBindings(bindings);
        AppendCameraBindings(bindings);
        AppendWWWBindings(bindings);
        return bindings;
    }();
    return s_Bindings;
}

// Registered last, in place of the engine's entries of the same names.
void BindCallRecorders()
{
    AddInternalCallRegistration(&RegisterRecorders);
}

const std::vector<RecordedCall>& RecordedCalls()
{
    // A reference to the live list, not a copy: calls made later show up in it, and clearing
    // empties it for whoever still holds it.
    return s_Recorded;
}

void ClearRecordedCalls()
{
    s_Recorded.clear();
}
}

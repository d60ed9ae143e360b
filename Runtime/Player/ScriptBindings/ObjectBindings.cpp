/*
 * Lets scripts clone, destroy, find, name and print engine objects. The entries differ mainly in
 * how they treat a dead receiver: those that need a live object convert it to a reference, while
 * those that tolerate a null or destroyed one convert it to a pointer that may be null. The work
 * itself is done by the object model and cloning functions, and results go back as managed
 * wrappers, arrays or strings.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include <string>

#include "Runtime/Mono/ScriptObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/CloneObject.h"

namespace
{
// Needs a live source. The clone is a native object, so it gets its managed wrapper only on the
// way back to the script.
ScriptingObject* Object_Internal_CloneSingle(ScriptingObject* source)
{
    Object& original = ScriptingObjectToEngineObject<Object>(source);
    return GetOrCreateScriptingWrapper(InstantiateObject(&original));
}

// Passes on the instance ID and not a native pointer, so the wrapper is not resolved to an object
// here; the delay goes along unchanged.
void Object_Destroy(ScriptingObject* object, float delay)
{
    DestroyObjectFromScript(ScriptingObjectGetInstanceID(object), delay);
}

// The managed flag asks to allow destroying assets; scripts in the player never may, so it is unused.
void Object_DestroyImmediate(ScriptingObject* object, ScriptingBool)
{
    // A null or destroyed object arrives as a null pointer, so the function called has to accept
    // null.
    DestroyObjectImmediateFromScript(ScriptingObjectToEngineObjectOrNull<Object>(object));
}

ScriptingArray* Object_FindObjectsOfType(ScriptingObject* type)
{
    return FindObjectsOfType(type);
}

// A null or destroyed target has nothing to keep.
void Object_DontDestroyOnLoad(ScriptingObject* target)
{
    if (Object* object = ScriptingObjectToEngineObjectOrNull<Object>(target))
        MarkDontDestroyOnLoad(*object);
}

// Needs a live object, unlike Object_ToString, which also answers for a dead one.
ScriptingString* Object_get_name(ScriptingObject* self)
{
    return ScriptingStringNew(ScriptingObjectToEngineObject<Object>(self).GetName());
}

void Object_set_name(ScriptingObject* self, ScriptingString* name)
{
    // The receiver is resolved before the name is converted, so a dead object stops the call
    // first. The temporary string lasts only until the end of the SetName statement, so its
    // pointer must not be kept beyond that call.
    Object& object = ScriptingObjectToEngineObject<Object>(self);
    object.SetName(ScriptingStringArgToStdString(name).c_str());
}

// The flags go through as a plain integer; no bit is masked or checked here.
void Object_set_hideFlags(ScriptingObject* self, int flags)
{
    ScriptingObjectToEngineObject<Object>(self).SetHideFlags(flags);
}

// A null or destroyed receiver gives "null" rather than an exception.
ScriptingString* Object_ToString(ScriptingObject* self)
{
    // The local keeps the text alive while the managed string is built from its bytes and length.
    const std::string text = ObjectToString(ScriptingObjectToEngineObjectOrNull<Object>(self));
    return ScriptingStringNewLength(text.data(), static_cast<int>(text.size()));
}
}

void AppendObjectBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Object::Internal_CloneSingle", ScriptingInternalCallEntry<&Object_Internal_CloneSingle>()},
                                        {"ZolvaEngine.Object::Destroy", ScriptingInternalCallEntry<&Object_Destroy>()},
                                        {"ZolvaEngine.Object::DestroyImmediate", ScriptingInternalCallEntry<&Object_DestroyImmediate>()},
                                        {"ZolvaEngine.Object::FindObjectsOfType", ScriptingInternalCallEntry<&Object_FindObjectsOfType>()},
                                        {"ZolvaEngine.Object::DontDestroyOnLoad", ScriptingInternalCallEntry<&Object_DontDestroyOnLoad>()},
                                        {"ZolvaEngine.Object::get_name", ScriptingInternalCallEntry<&Object_get_name>()},
                                        {"ZolvaEngine.Object::set_name", ScriptingInternalCallEntry<&Object_set_name>()},
                                        {"ZolvaEngine.Object::set_hideFlags", ScriptingInternalCallEntry<&Object_set_hideFlags>()},
                                        {"ZolvaEngine.Object::ToString", ScriptingInternalCallEntry<&Object_ToString>()},
                                    });
}

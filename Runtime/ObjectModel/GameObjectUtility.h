#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"

struct ScriptingClass;
struct ScriptingObject;
class MonoScript;
class Behaviour;

// The object model's view of script components (class 114), installed by the scripting layer.
// Without it no script component exists, so these paths are never reached; a missing entry
// answers "none".
struct ScriptComponentHooks
{
    MonoScript* (*findScriptByClass)(ScriptingClass* klass) = nullptr;
    MonoScript* (*findScriptByClassName)(const char* name) = nullptr;
    ScriptingClass* (*getScriptClass)(MonoScript* script) = nullptr;
    // 0 for a valid script behaviour; see the add-component refusals for the others.
    int (*getScriptTypeCode)(MonoScript* script) = nullptr;
    bool (*isEditorScript)(MonoScript* script) = nullptr;
    std::string (*getScriptName)(MonoScript* script) = nullptr;
    // The managed attribute queries; null or an empty list when the class has none.
    ScriptingClass* (*getParentTypeDisallowingMultipleInclusion)(ScriptingClass* klass) = nullptr;
    void (*getRequiredComponents)(ScriptingClass* klass, std::vector<ScriptingClass*>& result) = nullptr;
    bool (*isSubclassOf)(ScriptingClass* klass, ScriptingClass* base) = nullptr;
    std::string (*getClassName)(ScriptingClass* klass) = nullptr;
    std::string (*getClassNamespace)(ScriptingClass* klass) = nullptr;
    // The managed class registered for an engine class.
    ScriptingClass* (*getClassForClassID)(int classID) = nullptr;
    // The managed class of a script component's instance; null when it has none.
    ScriptingClass* (*getComponentScriptClass)(Component* component) = nullptr;
    // Binds a new script component to script, or to klass directly when script is null. The
    // component's own start-up code may destroy it.
    void (*bindScript)(Component* component, MonoScript* script, ScriptingClass* klass) = nullptr;
    // The script component's being-destroyed mark.
    bool (*isBeingDestroyed)(Component* component) = nullptr;
    std::string (*getScriptClassName)(Component* component) = nullptr;
    std::string (*getScriptFullName)(Component* component) = nullptr;
    // Scripting API support: the class of a System.Type, whether it derives from the managed
    // MonoBehaviour, the script of a class (created when missing), the wrapper of an object.
    ScriptingClass* (*classFromSystemType)(ScriptingObject* type) = nullptr;
    bool (*isMonoBehaviourClass)(ScriptingClass* klass) = nullptr;
    MonoScript* (*getOrCreateScriptForClass)(ScriptingClass* klass) = nullptr;
    ScriptingObject* (*getOrCreateWrapper)(Object* object) = nullptr;
};

void SetScriptComponentHooks(const ScriptComponentHooks& hooks);
const ScriptComponentHooks& GetScriptComponentHooks();

// Whether a component of the class may join the game object: no component derived from it yet
// (or the class allows several) and nothing there conflicts with it.
bool CanAddComponentType(GameObject& gameObject, int classID);

// Adds the class's component with every component it requires (those first). Returns the
// requested component, or null with the reason in error (when given); a refusal changes
// nothing. Main thread only.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClass* scriptClass, std::string* error);
// An engine class name (optionally "ZolvaEngine."-prefixed) or a script class name.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error);
// The scripting API's AddComponent(System.Type): the managed wrapper of the new component, or
// null after logging why.
ScriptingObject* ScriptingAddComponent(GameObject& gameObject, ScriptingObject* systemType);

// New active game objects with the named components; the name list ends with null.
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activateNow, int hideFlags, const char* firstComponent, ...);
// A game object with just a Transform; a null name gives "New Game Object".
GameObject* CreateGameObjectWithTransform(const char* name);

/*
 * Adds components to game objects and creates game objects with a starting set of components. An
 * add has two phases: the checks walk the requirements recursively and fill a list without
 * changing the game object, then each listed entry is produced, attached, bound to its script if
 * it has one, and awoken. Requirements come before what needs them in that list, so the component
 * asked for is its last entry. Questions about scripts go through one shared hook table, which
 * SetScriptComponentHooks fills. Failures travel back as text in an optional string, which callers
 * may pass as null.
 */
#include "Runtime/ObjectModel/GameObjectUtility.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"

namespace
{
// constinit means the table needs no run-time constructor, so it can be filled from another file's
// static initialiser without being reset later.
constinit HookTable<ScriptComponentHooks> s_ScriptHooks;

// A component that passed the checks or is still being checked. Requirements found by class ID
// alone carry a null scriptClass.
struct ComponentToAdd
{
    int32_t classID;
    ScriptingClass* scriptClass;
};
using ComponentsToAdd = std::vector<ComponentToAdd, stl_allocator<ComponentToAdd, kMemDefaultId>>;

// Compared with a class's whole namespace, so it has no dot; the prefix below has one because it
// is cut from the front of a full type name.
const char kEngineNamespace[] = "ZolvaEngine";
const char kEngineNamespacePrefix[] = "ZolvaEngine.";

// Formats into error when the caller asked for the text, and answers false.
bool Fail(std::string* error, const char* format, ...) ZOLVA_PRINTF_FORMAT(2, 3);
// Returning false lets a check fail with a single return statement. The text replaces whatever the
// string held, so a caller gathering several messages needs a fresh string for each.
bool Fail(std::string* error, const char* format, ...)
{
    if (error == nullptr)
        return false;
    va_list args;
    va_start(args, format);
    *error = VFormat(format, args);
    va_end(args);
    return false;
}

const char* ClassName(int classID)
{
    return Object::ClassIDToString(classID);
}

// Null in gives null out, so entries for engine classes can be passed without a test.
MonoScript* FindScript(ScriptingClass* klass)
{
    return klass != nullptr ? s_ScriptHooks.Get().findScriptByClass(klass) : nullptr;
}

std::string ScriptingClassName(ScriptingClass* klass)
{
    return klass != nullptr ? s_ScriptHooks.Get().getClassName(klass) : std::string();
}

std::string ScriptName(MonoScript* script, ScriptingClass* klass)
{
    // Without the scripting layer a script has no name of its own.
    if (script != nullptr && s_ScriptHooks.IsSet(&ScriptComponentHooks::getScriptName))
        return s_ScriptHooks.Get().getScriptName(script);
    return ScriptingClassName(klass);
}

// Null on either side counts as no match, so a component whose managed class is unknown never
// satisfies a requirement.
bool IsSameOrSubclass(ScriptingClass* klass, ScriptingClass* base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    return klass == base || s_ScriptHooks.Get().isSubclassOf(klass, base);
}

// The managed class of an engine class, or the script class of a script component.
ScriptingClass* ManagedClassOf(int classID, ScriptingClass* scriptClass)
{
    if (scriptClass != nullptr)
        return scriptClass;
    return s_ScriptHooks.Get().getClassForClassID(classID);
}

// The class ID of a script component says only that it is a script, so the component itself must
// be asked for its class.
ScriptingClass* ManagedClassOfComponent(Component& component, int classID)
{
    if (Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
        return s_ScriptHooks.Get().getComponentScriptClass(&component);
    return ManagedClassOf(classID, nullptr);
}

// Fails only for an abstract class, which cannot be added automatically. It does not look at the
// game object's components; callers have already found that the requirement is not met. With
// concrete classes A and B the message offers 'A' or 'B', so the user can choose one.
bool CheckRequiredComponentsPresent(GameObject& gameObject, int classID, std::string* error)
{
    const ClassRecord* record = Object::GetClassRecord(classID);
    if (record == nullptr || !record->isAbstract)
        return true;
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(classID, concrete, true);
    std::string types;
    for (int derived : concrete)
    {
        if (!types.empty())
            types += " or ";
        types += Format("'%s'", ClassName(derived));
    }
    return Fail(error, "Adding component failed. Add required component of type %s to the game object '%s' first.",
                types.c_str(), gameObject.GetName());
}

// Declared ahead because the two check functions call each other: a script can require engine
// components or further scripts.
bool AddComponentChecks(GameObject& gameObject, int classID, ScriptingClass* scriptClass, ComponentsToAdd& addList,
                        ComponentsToAdd& pendingList, std::string* error);

// The script half of the checks: whether the script can be attached, whether a component already
// there forbids it, and whether its required components are present or can be added too.
bool CheckScriptRequirements(GameObject& gameObject, ScriptingClass* scriptClass, ComponentsToAdd& addList,
                             ComponentsToAdd& pendingList, std::string* error)
{
    MonoScript* script = FindScript(scriptClass);
    // A class without a script object gets code 0 and goes on to the remaining checks.
    int typeCode = script != nullptr ? s_ScriptHooks.Get().getScriptTypeCode(script) : 0;
    if (typeCode != 0)
    {
        std::string name = ScriptName(script, scriptClass);
        const char* n = name.c_str();
        if (typeCode == -3)
            return Fail(error, "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", n);
        // Comes before the codes below, so an editor script with code -5 is reported as an editor
        // script, not as an interface.
        if (s_ScriptHooks.Get().isEditorScript(script))
            return Fail(error, "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", n);
        if (typeCode == -5)
            return Fail(error, "Can't add script behaviour %s. The script can't be an interface!", n);
        if (typeCode == -4)
            return Fail(error, "Can't add script behaviour %s. The script class can't be abstract!", n);
        if (typeCode == -1)
            return Fail(error, "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", n);
        if (typeCode == -6)
            return Fail(error, "Can't add script behaviour %s. Generic MonoBehaviours are not supported!", n);
        return Fail(error, "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", n);
    }

    // The class that forbids a second copy may be a parent of the script. If Base forbids it, an
    // existing DerivedA blocks adding DerivedB, and the longer message below names Base as the
    // reason.
    ScriptingClass* disallowing = scriptClass != nullptr ? s_ScriptHooks.Get().getParentTypeDisallowingMultipleInclusion(scriptClass)
                                                         : nullptr;
    if (disallowing != nullptr)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
                continue;
            ScriptingClass* existing = ManagedClassOfComponent(gameObject.GetComponentAtIndex(i), kMonoBehaviourClassID);
            if (existing == nullptr || !s_ScriptHooks.Get().isSubclassOf(existing, disallowing))
                continue;
            std::string name = ScriptName(script, scriptClass);
            std::string existingName = ScriptingClassName(existing);
            if (existing == disallowing)
                return Fail(error, "Can't add '%s' to %s because a '%s' is already added to the game object!", name.c_str(),
                            gameObject.GetName(), existingName.c_str());
            return Fail(error, "Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component",
                        name.c_str(), gameObject.GetName(), existingName.c_str(), ScriptingClassName(disallowing).c_str());
        }
    }

    std::vector<ScriptingClass*> required;
    if (scriptClass != nullptr)
        s_ScriptHooks.Get().getRequiredComponents(scriptClass, required);
    // A type counts as present if a pending entry or an existing component is that type or derives
    // from it. Counting pending entries ends cycles: if A requires B and B requires A, A is
    // already pending when B is checked.
    for (ScriptingClass* type : required)
    {
        if (type == nullptr)
            continue;
        bool present = false;
        for (const ComponentToAdd& pending : pendingList)
            present = present || IsSameOrSubclass(ManagedClassOf(pending.classID, pending.scriptClass), type);
        for (int i = 0; i < gameObject.GetComponentCount() && !present; ++i)
            present = IsSameOrSubclass(ManagedClassOfComponent(gameObject.GetComponentAtIndex(i), gameObject.GetComponentClassIDAtIndex(i)), type);
        if (present)
            continue;

        // An engine type is matched to its class ID by name. If the name is unknown or is not a
        // component class, the type is treated as a script instead.
        int requiredClassID = -1;
        if (s_ScriptHooks.Get().getClassNamespace(type) == kEngineNamespace)
        {
            int engineClassID = Object::StringToClassID(ScriptingClassName(type).c_str());
            if (engineClassID != -1 && Object::IsDerivedFromClassID(engineClassID, kComponentClassID))
                requiredClassID = engineClassID;
        }
        ScriptingClass* requiredScriptClass = nullptr;
        if (requiredClassID == -1)
        {
            // A required type with neither an engine class nor a script is skipped and does not
            // fail the add.
            if (FindScript(type) == nullptr)
                continue;
            requiredClassID = kMonoBehaviourClassID;
            requiredScriptClass = type;
        }
        // The abstract test goes first because its message lists the concrete classes to choose
        // from, while the one inside AddComponentChecks names only the abstract class.
        if (!CheckRequiredComponentsPresent(gameObject, requiredClassID, error) ||
            !AddComponentChecks(gameObject, requiredClassID, requiredScriptClass, addList, pendingList, error))
            return false;
    }
    return true;
}

// Checks one class and, recursively, everything it requires. pendingList grows on the way down and
// addList on the way back: if A requires B and B requires C, they end as A, B, C and C, B, A.
// After a failure both lists may be partly filled and must not be used.
bool AddComponentChecks(GameObject& gameObject, int classID, ScriptingClass* scriptClass, ComponentsToAdd& addList,
                        ComponentsToAdd& pendingList, std::string* error)
{
    const char* className = ClassName(classID);
    if (gameObject.IsBeingDestroyed())
        return Fail(error, "Can't add component to object that is being destroyed.");
    if (!Object::IsDerivedFromClassID(classID, kComponentClassID))
        return Fail(error, "Can't add component because '%s' is not derived from Component.", className);
    if (Component* conflicting = gameObject.QueryComponentOfAnyType(classID))
        return Fail(error, "Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                    className, gameObject.GetName(), conflicting->GetClassName());
    // Entries in pendingList are not on the game object yet, so the query above cannot see them.
    // The reference is used only before the recursion, which may change the table.
    const ComponentRequirements::ClassList& conflicts = ComponentRequirements::GetConflicting(classID);
    for (const ComponentToAdd& pending : pendingList)
    {
        for (int conflict : conflicts)
        {
            if (Object::IsDerivedFromClassID(pending.classID, conflict))
                return Fail(error, "Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                            className, gameObject.GetName(), ClassName(conflict));
        }
    }
    // The conflict half of CanAddComponentType has already passed above, so false here means a
    // duplicate of a class that does not allow several.
    if (!CanAddComponentType(gameObject, classID))
        return Fail(error, "Can't add component '%s' to %s because such a component is already added to the game object!",
                    className, gameObject.GetName());
    // Hide flag 8 on a persistent game object: a generated prefab.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8) != 0)
        return Fail(error, "Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                    className, gameObject.GetName());
    const ClassRecord* record = Object::GetClassRecord(classID);
    if (record != nullptr && record->isAbstract)
        return Fail(error, "Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                    className, className);

    // Must come before the requirements are followed: a requirement that leads back to this class
    // then finds it pending and the recursion stops.
    pendingList.push_back(ComponentToAdd{classID, scriptClass});

    // Copied: the recursion below may add entries to the requirement table.
    const ComponentRequirements::ClassList required = ComponentRequirements::GetRequired(classID);
    for (int requiredClassID : required)
    {
        // A derived component satisfies the requirement as well, both here and among the pending
        // entries.
        if (gameObject.QueryComponentByType(requiredClassID) != nullptr)
            continue;
        bool pending = false;
        for (const ComponentToAdd& entry : pendingList)
            pending = pending || Object::IsDerivedFromClassID(entry.classID, requiredClassID);
        if (pending)
            continue;
        if (!CheckRequiredComponentsPresent(gameObject, requiredClassID, error) ||
            !AddComponentChecks(gameObject, requiredClassID, nullptr, addList, pendingList, error))
            return false;
    }

    // Added only after its requirements, so they are attached first. Script components have
    // further requirements, declared on the script class, to go through before that.
    if (classID != kMonoBehaviourClassID)
    {
        addList.push_back(ComponentToAdd{classID, scriptClass});
        return true;
    }
    if (!CheckScriptRequirements(gameObject, scriptClass, addList, pendingList, error))
        return false;
    addList.push_back(ComponentToAdd{kMonoBehaviourClassID, scriptClass});
    return true;
}

// Produces and attaches one component whose checks have passed. Null means it could not be added,
// and error may then still be empty.
Component* AddComponentInternalChecked(GameObject& gameObject, int classID, ScriptingClass* scriptClass, MonoScript* script,
                                       std::string* error)
{
    // Only an exact Transform is refused. A RectTransform does not match here, and EnsureTransform
    // below reduces the two to one.
    if (classID == kTransformClassID && gameObject.QueryComponentExactType(kTransformClassID) != nullptr)
    {
        Fail(error, "Can't add a %s component because one is already added.", ClassName(kTransformClassID));
        return nullptr;
    }
    Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        Fail(error, "Can't add component because the component '%s' can't be produced.", ClassName(classID));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // Taken now because binding a script may destroy the component, after which the pointer must
    // not be read.
    InstanceID componentID = component->GetInstanceID();
    component->SetDefaults();
    gameObject.AddComponentInternal(component);

    if (Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
    {
        // The class is passed only when there is no script object to bind.
        s_ScriptHooks.Get().bindScript(component, script, script != nullptr ? nullptr : scriptClass);
        // Looked up by ID, not through the pointer. No error text is set in this case.
        if (FindLiveObject(componentID) == nullptr)
            return nullptr;
    }

    component->SetDefaults();
    component->Reset();
    // The transform is settled before the awake call below. Only a plain Transform asks for the
    // later component to be preferred.
    if (IsTransformClassID(classID))
        gameObject.EnsureTransform(classID == kTransformClassID, true);
    component->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// Shared by the variadic functions, since one of those cannot pass its arguments on to another. A
// name that fails is logged and the rest are still tried. The list must end with null, or the loop
// reads past the arguments.
void AddComponentsByNameV(GameObject& gameObject, const char* first, va_list args)
{
    for (const char* name = first; name != nullptr; name = va_arg(args, const char*))
    {
        std::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            LogMessage(error.c_str(), 0, "", __LINE__, kLogModeError, 0);
    }
}

GameObject* ProduceGameObject()
{
    return static_cast<GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Everything of the set-up but the activation.
void SetUpInactive(GameObject& gameObject, const char* name)
{
    gameObject.SetDefaults();
    // A null name becomes an empty one.
    gameObject.SetName(name != nullptr ? name : "");
    gameObject.AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
} // namespace

void SetScriptComponentHooks(const ScriptComponentHooks& hooks)
{
    s_ScriptHooks.Set(hooks);
}

const ScriptComponentHooks& GetScriptComponentHooks()
{
    return s_ScriptHooks.Get();
}

// Two separate rules: an existing component of this class or a derived one blocks it unless
// several are allowed, while a conflicting component blocks it even then.
bool CanAddComponentType(GameObject& gameObject, int classID)
{
    if (gameObject.QueryComponentByType(classID) != nullptr && !ComponentRequirements::AllowsMultiple(classID))
        return false;
    return gameObject.QueryComponentOfAnyType(classID) == nullptr;
}

// If the checks fail, nothing is added. Once adding starts, a failed entry neither stops the loop
// nor removes the ones before it. With a list of a requirement and the requested class, null can
// therefore come back with the requirement attached, and error can hold text even when a component
// is returned.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClass* scriptClass, std::string* error)
{
    ComponentsToAdd pendingList;
    ComponentsToAdd addList;
    if (!AddComponentChecks(gameObject, classID, scriptClass, addList, pendingList, error))
        return nullptr;

    Component* last = nullptr;
    for (const ComponentToAdd& entry : addList)
    {
        // A string for each entry, because Fail overwrites its target; appending keeps the
        // messages of earlier entries.
        std::string entryError;
        MonoScript* script = FindScript(entry.scriptClass);
        last = AddComponentInternalChecked(gameObject, entry.classID, entry.scriptClass, script, &entryError);
        if (error != nullptr && !entryError.empty())
            *error += entryError;
    }
    return last;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    if (name == nullptr)
        name = "";
    // sizeof counts the terminating zero, so 12 characters are compared and skipped:
    // "ZolvaEngine.Transform" becomes "Transform".
    if (strncmp(name, kEngineNamespacePrefix, sizeof(kEngineNamespacePrefix) - 1) == 0)
        name += sizeof(kEngineNamespacePrefix) - 1;

    int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentClassID))
        return AddComponent(gameObject, classID, nullptr, error);

    // Also reached when the name belongs to an engine class that is not a component, so a script
    // of that name can still be found. classID is kept to choose the error text below.
    MonoScript* script = s_ScriptHooks.Get().findScriptByClassName(name);
    ScriptingClass* scriptClass = script != nullptr ? s_ScriptHooks.Get().getScriptClass(script) : nullptr;
    if (scriptClass != nullptr)
        return AddComponent(gameObject, kMonoBehaviourClassID, scriptClass, error);

    if (classID == -1)
        Fail(error, "Can't add component because class '%s' doesn't exist!", name);
    else
        Fail(error, "Can't add component because '%s' is not derived from Component.", name);
    return nullptr;
}

// The entry point for managed code: it turns a managed type into an engine class or a script, adds
// it, and returns the component's managed wrapper. Failures are logged and give null.
ScriptingObject* ScriptingAddComponent(GameObject& gameObject, ScriptingObject* systemType)
{
    ScriptingClass* klass = s_ScriptHooks.Get().classFromSystemType(systemType);
    if (klass == nullptr)
    {
        LogMessage("AddComponent asking for invalid type", 0, "", __LINE__, kLogModeWarning, 0);
        return nullptr;
    }

    // Kept because the game object may be gone after the add; the log call below then uses 0 as
    // its context object.
    InstanceID gameObjectID = gameObject.GetInstanceID();
    std::string error;
    Component* component = nullptr;
    if (s_ScriptHooks.Get().isMonoBehaviourClass(klass))
    {
        // The result is not kept, since the checks look the script up again by its class.
        s_ScriptHooks.Get().getOrCreateScriptForClass(klass);
        component = AddComponent(gameObject, kMonoBehaviourClassID, klass, &error);
    }
    else
    {
        std::string name = ScriptingClassName(klass);
        int classID = Object::StringToClassID(name.c_str());
        if (classID == -1)
        {
            std::string message = Format("AddComponent asking for \"%s\" which is not a Zolva engine type.", name.c_str());
            LogMessage(message.c_str(), 0, "", __LINE__, kLogModeWarning, 0);
            return nullptr;
        }
        // A known engine class that is not a component is turned down by the checks, which supply
        // the message.
        component = AddComponent(gameObject, classID, nullptr, &error);
    }

    if (component == nullptr)
    {
        LogMessage(error.c_str(), 0, "", __LINE__, kLogModeLog, FindLiveObject(gameObjectID) != nullptr ? gameObjectID : 0);
        return nullptr;
    }
    return s_ScriptHooks.Get().getOrCreateWrapper(component);
}

// Activation comes last, once the defaults and name are set and the awake call has run.
void GameObject::SetUpNewGameObject(const char* name)
{
    SetUpInactive(*this, name);
    Activate();
}

void GameObject::AddComponentsByName(GameObject& gameObject, const char* first, ...)
{
    va_list args;
    va_start(args, first);
    AddComponentsByNameV(gameObject, first, args);
    va_end(args);
}

// The game object is already active when its components are added. A component that fails is only
// logged, so the result may lack some of those named.
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...)
{
    GameObject* gameObject = ProduceGameObject();
    if (gameObject == nullptr)
        return nullptr;
    gameObject->SetUpNewGameObject(name);
    va_list args;
    va_start(args, firstComponent);
    AddComponentsByNameV(*gameObject, firstComponent, args);
    va_end(args);
    return gameObject;
}

// Hide flags are set before the rest of the set-up. Without activateNow, components are added with
// no activation having run here, and calling Activate is left to the caller.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activateNow, int hideFlags, const char* firstComponent, ...)
{
    GameObject* gameObject = ProduceGameObject();
    if (gameObject == nullptr)
        return nullptr;
    gameObject->SetHideFlags(hideFlags);
    if (activateNow)
        gameObject->SetUpNewGameObject(name);
    else
        SetUpInactive(*gameObject, name);
    va_list args;
    va_start(args, firstComponent);
    AddComponentsByNameV(*gameObject, firstComponent, args);
    va_end(args);
    return gameObject;
}

// Only a null name gets the default; an empty one is kept. The final nullptr ends the component
// list.
GameObject* CreateGameObjectWithTransform(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

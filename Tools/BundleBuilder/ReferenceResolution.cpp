#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// A script field stores its reference's managed class after a '$': an engine class goes by its
// own name, a script class is the behaviour that holds it, and no class at all is any object.
std::string EngineClassOfReference(const std::string& storedClass)
{
    if (storedClass.empty() || storedClass[0] != '$')
        return storedClass;
    const std::string managed = storedClass.substr(1);
    if (managed.empty())
        return "Object";
    return Object::StringToClassID(managed.c_str()) >= 0 ? managed : "MonoBehaviour";
}
} // namespace

bool Builder::ResolveReference(const BuiltObject& from, const SourceValue& reference, const std::string& storedClass, int32_t& instanceID,
                               std::string& message)
{
    const std::string targetClass = EngineClassOfReference(storedClass);
    const int targetClassID = Object::StringToClassID(targetClass.c_str());
    if (targetClassID < 0)
    {
        message = "references to " + targetClass + " cannot be given";
        return false;
    }
    const bool sceneTarget = targetClassID == kGameObjectClassID || Object::IsDerivedFromClassID(targetClassID, kComponentClassID) ||
                             targetClassID == kObjectClassID;
    // Names resolve among the objects of the scene or prefab the referring object belongs to,
    // then among the prefabs.
    Scene* own = from.scene >= 0 ? &m_Scenes[size_t(from.scene)] : from.prefab >= 0 ? &m_Prefabs[size_t(from.prefab)].objects
                                                                                    : nullptr;
    // A project-wide object (a manager's prefab list) names only prefabs; it preloads none.
    Scene projectWide;
    if (sceneTarget && own == nullptr)
    {
        if (const SceneGameObject* prefab = FindPrefabRoot(reference.text, projectWide);
            prefab != nullptr && reference.member.empty() && targetClassID == kGameObjectClassID)
        {
            instanceID = m_Objects[prefab->object].instanceID;
            return true;
        }
    }
    if (sceneTarget && own != nullptr)
    {
        const SceneGameObject* found = nullptr;
        std::map<std::string, SceneGameObject>::const_iterator named = own->gameObjects.find(reference.text);
        if (named != own->gameObjects.end())
            found = &named->second;
        else
            found = FindPrefabRoot(reference.text, *own);
        if (found != nullptr)
        {
            // A script class (the field's own, the one after the colon, or both) takes the first
            // behaviour whose script is of that class or derived from it.
            int wanted = targetClassID;
            std::vector<std::string> scriptClasses;
            if (storedClass != "$" + targetClass && storedClass.size() > 1 && storedClass[0] == '$')
                scriptClasses.push_back(storedClass.substr(1));
            if (!reference.member.empty())
            {
                wanted = Object::StringToClassID(reference.member.c_str());
                if (wanted < 0 && Object::IsDerivedFromClassID(MonoBehaviour::kClassID, targetClassID))
                {
                    wanted = MonoBehaviour::kClassID;
                    scriptClasses.push_back(reference.member);
                }
                else if (wanted < 0 || !Object::IsDerivedFromClassID(wanted, targetClassID))
                {
                    message = reference.member + " is not a " + (scriptClasses.empty() ? targetClass : scriptClasses.front());
                    return false;
                }
            }
            if (wanted == kGameObjectClassID || (wanted == kObjectClassID && reference.member.empty()))
            {
                instanceID = m_Objects[found->object].instanceID;
                return true;
            }
            for (size_t component : found->components)
            {
                if (Object::IsDerivedFromClassID(m_Objects[component].classID, wanted) && IsOfScriptClasses(component, scriptClasses))
                {
                    instanceID = m_Objects[component].instanceID;
                    return true;
                }
            }
            message = "the game object \"" + reference.text + "\" has no " +
                      (scriptClasses.empty() ? std::string(Object::ClassIDToString(wanted)) : scriptClasses.back());
            if (scriptClasses.size() > 1)
                message += " that is a " + scriptClasses.front();
            return false;
        }
        if (targetClassID != kObjectClassID)
        {
            message = "no game object named \"" + reference.text + "\" in this " + (from.prefab >= 0 ? "prefab" : "scene") + " and no prefab of that name";
            return false;
        }
    }
    // An asset's game-object field (a terrain's detail prototype) takes a prefab's root.
    if (own == nullptr && targetClassID == kGameObjectClassID && reference.member.empty())
    {
        for (const Prefab& prefab : m_Prefabs)
        {
            if (prefab.name == reference.text)
            {
                instanceID = m_Objects[prefab.objects.gameObjects.at(prefab.root).object].instanceID;
                return true;
            }
        }
    }
    for (size_t asset : m_Assets)
    {
        const BuiltObject& built = m_Objects[asset];
        if (built.name != reference.text || !Object::IsDerivedFromClassID(built.classID, targetClassID) ||
            (!reference.member.empty() && reference.member != Object::ClassIDToString(built.classID)))
            continue;
        instanceID = built.instanceID;
        if (own != nullptr)
        {
            std::vector<size_t>& used = own->usedAssets;
            if (std::find(used.begin(), used.end(), asset) == used.end())
                used.push_back(asset);
        }
        return true;
    }
    // The engine's built-in resources, by their row names ("Sprites-Default.mat").
    for (size_t builtin : m_Builtins)
    {
        const BuiltObject& built = m_Objects[builtin];
        if (built.name == reference.text && Object::IsDerivedFromClassID(built.classID, targetClassID))
        {
            instanceID = built.instanceID;
            return true;
        }
    }
    message = "no " + targetClass + " named \"" + reference.text + "\"";
    return false;
}

// The root of the prefab of that name, noted as used by the scene or prefab user; null when
// no prefab has the name.
const SceneGameObject* Builder::FindPrefabRoot(const std::string& name, Scene& user)
{
    for (size_t i = 0; i < m_Prefabs.size(); ++i)
    {
        if (m_Prefabs[i].name != name)
            continue;
        if (std::find(user.usedPrefabs.begin(), user.usedPrefabs.end(), int(i)) == user.usedPrefabs.end())
            user.usedPrefabs.push_back(int(i));
        return &m_Prefabs[i].objects.gameObjects.at(m_Prefabs[i].root);
    }
    return nullptr;
}

// Whether a component's script is of each of the classes named, itself or by derivation. The
// script is found through the component's source, since the component may not be filled yet;
// the project's script assets are filled and bound to their classes before any scene or prefab
// object.
bool Builder::IsOfScriptClasses(size_t component, const std::vector<std::string>& scriptClasses) const
{
    if (scriptClasses.empty())
        return true;
    const SourceField* scriptField = m_Objects[component].FindField("m_Script");
    if (scriptField == nullptr || scriptField->value.kind != SourceValue::kReference)
        return false;
    ScriptingClass* scriptClass = nullptr;
    for (size_t asset : m_Assets)
    {
        const BuiltObject& built = m_Objects[asset];
        if (built.name == scriptField->value.text && built.classID == MonoScript::kClassID)
            scriptClass = static_cast<MonoScript*>(built.object)->GetClass();
    }
    for (const std::string& wanted : scriptClasses)
    {
        ScriptingClass* klass = scriptClass;
        while (klass != nullptr && wanted != ScriptingClassGetName(klass))
            klass = ScriptingClassGetParent(klass);
        if (klass == nullptr)
            return false;
    }
    return true;
}

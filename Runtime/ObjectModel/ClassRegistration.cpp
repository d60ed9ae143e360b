/*
 * Holds the list of engine classes and runs their installers at start-up. The list is one mutable
 * static array: a row starts out with an installer or with null, SetClassInstaller fills in or
 * replaces the pointer, and RegisterAllClasses later walks the array and calls what it finds. An
 * installer such as Component::InstallClassCallbacks only files callbacks with
 * Object::RegisterClassCallbacks; the class record is made when Object::InitializeAllClasses runs
 * them. So the order is SetClassInstaller, then RegisterAllClasses, then
 * Object::InitializeAllClasses.
 */
#include "Runtime/ObjectModel/ClassRegistration.h"

#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// The class registry keys everything by class ID, so this order only decides which classes exist.
EngineClassEntry s_EngineClasses[] = {
    {1, "GameObject", &GameObject::InstallClassCallbacks},
    {2, "Component", &Component::InstallClassCallbacks},
    {3, "LevelGameManager", &LevelGameManager::InstallClassCallbacks},
    {4, "Transform", &Transform::InstallClassCallbacks},
    {224, "RectTransform", &RectTransform::InstallClassCallbacks},
    {5, "TimeManager", &TimeManager::InstallClassCallbacks},
    {6, "GlobalGameManager", &GlobalGameManager::InstallClassCallbacks},
    {8, "Behaviour", nullptr},
    {9, "GameManager", &GameManager::InstallClassCallbacks},
    {13, "InputManager", nullptr},
    {18, "EditorExtension", &EditorExtension::InstallClassCallbacks},
    {20, "Camera", nullptr},
    {21, "Material", nullptr},
    {43, "Mesh", nullptr},
    {23, "MeshRenderer", nullptr},
    {33, "MeshFilter", nullptr},
    {25, "Renderer", nullptr},
    {27, "Texture", nullptr},
    {28, "Texture2D", nullptr},
    {41, "OcclusionPortal", nullptr},
    {45, "Skybox", nullptr},
    {47, "QualitySettings", nullptr},
    {48, "Shader", nullptr},
    {49, "TextAsset", nullptr},
    {72, "ComputeShader", nullptr},
    {78, "TagManager", &TagManager::InstallClassCallbacks},
    {84, "RenderTexture", nullptr},
    {89, "Cubemap", nullptr},
    {92, "GUILayer", nullptr},
    {94, "ScriptMapper", nullptr},
    {96, "TrailRenderer", nullptr},
    {98, "DelayedCallManager", &DelayedCallManager::InstallClassCallbacks},
    {108, "Light", nullptr},
    {109, "CGProgram", nullptr},
    {200, "ShaderVariantCollection", nullptr},
    {147, "ResourceManager", nullptr},
    {117, "Texture3D", nullptr},
    {119, "Projector", nullptr},
    {120, "LineRenderer", nullptr},
    {121, "Flare", nullptr},
    {122, "Halo", nullptr},
    {123, "LensFlare", nullptr},
    {124, "FlareLayer", nullptr},
    {125, "HaloLayer", nullptr},
    {127, "HaloManager", nullptr},
    {150, "PreloadData", nullptr},
    {157, "LightmapSettings", nullptr},
    {104, "RenderSettings", nullptr},
    {130, "NamedObject", &NamedObject::InstallClassCallbacks},
    {131, "GUITexture", nullptr},
    {133, "GUIElement", nullptr},
    {137, "SkinnedMeshRenderer", nullptr},
    {141, "BuildSettings", nullptr},
    {142, "AssetBundle", nullptr},
    {290, "AssetBundleManifest", nullptr},
    {300, "RuntimeInitializeOnLoadManager", nullptr},
    {301, "CloudWebServicesManager", nullptr},
    {302, "CloudServiceHandlerBehaviour", nullptr},
    {192, "OcclusionArea", nullptr},
    {30, "GraphicsSettings", nullptr},
    {129, "PlayerSettings", nullptr},
    {184, "SubstanceArchive", nullptr},
    {185, "ProceduralMaterial", nullptr},
    {186, "ProceduralTexture", nullptr},
    {205, "LODGroup", nullptr},
    {220, "LightProbeGroup", nullptr},
    {182, "WindZone", nullptr},
    {215, "ReflectionProbe", nullptr},
    {228, "SpeedTreeWindAsset", nullptr},
    {226, "BillboardAsset", nullptr},
    {227, "BillboardRenderer", nullptr},
    {115, "MonoScript", nullptr},
    {116, "MonoManager", nullptr},
    {114, "MonoBehaviour", nullptr},
    {148, "NetworkView", nullptr},
    {149, "NetworkManager", nullptr},
    {155, "MasterServerInterface", nullptr},
    {212, "SpriteRenderer", nullptr},
    {213, "Sprite", nullptr},
    {171, "SparseTexture", nullptr},
    {258, "LightProbes", nullptr}};

const int kEngineClassCount = int(sizeof(s_EngineClasses) / sizeof(s_EngineClasses[0]));
// Stops the build when a row is added or dropped without changing the number here. The highest ID
// listed is 302, the last one the derived-from matrix covers, so a class with a larger ID also
// needs a larger kDerivedFromTableClassCount.
static_assert(sizeof(s_EngineClasses) / sizeof(s_EngineClasses[0]) == 81, "the engine registers 81 classes");
} // namespace

int GetEngineClassCount()
{
    return kEngineClassCount;
}

// The index counts rows, from 0 to 80, and is not a class ID: index 4 is RectTransform, class 224.
// The reference points into the static array, so a later SetClassInstaller shows through it.
const EngineClassEntry& GetEngineClassEntry(int index)
{
    return s_EngineClasses[index];
}

// Swaps only the pointer of the matching row, so a second call for a class replaces the first and
// null turns the class off again. Once RegisterAllClasses has run, a call here stores the
// installer but does not run it.
bool SetClassInstaller(int classID, ClassCallback installer)
{
    for (EngineClassEntry& entry : s_EngineClasses)
    {
        if (entry.classID == classID)
        {
            entry.installer = installer;
            return true;
        }
    }
    // Class 0, Object, has no row and ends up here too; its record comes from
    // Object::RegisterClassObject.
    return false;
}

void RegisterAllClasses()
{
    for (const EngineClassEntry& entry : s_EngineClasses)
    {
        // A null installer is normal, not an error: the class simply files no callbacks from this
        // list.
        if (entry.installer != nullptr)
            entry.installer();
    }
    RegisterModuleClasses();
}

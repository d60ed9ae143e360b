#include "Tools/BundleBuilder/BundleBuilder.h"

#include <cstdio>

#include "Classes/PlayerInterface/RegistrationLists.h"
#include "Runtime/Animation/AnimationModule/AnimationModule.h"
#include "Runtime/Cameras/Culling/UmbraModule.h"
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIBindings.h"
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Player/PlayerTransfers.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"
#include "Tools/BundleBuilder/Builder.h"

namespace
{
// Errors the engine logs while the builder fills or writes objects fail the build.
std::vector<std::string>* s_LoggedErrors = nullptr;

void RecordLoggedError(const char* text, int, const char*, int, int mode, int, int, void*)
{
    const bool isError = (mode & 0x20000) != 0 || (mode & 0x102951) != 0 || (mode & 0x200002) != 0;
    if (isError && s_LoggedErrors != nullptr)
        s_LoggedErrors->push_back(text);
}

class LoggedErrorScope
{
public:
    explicit LoggedErrorScope(std::vector<std::string>& errors)
    {
        s_LoggedErrors = &errors;
        SetPostLogHook(&RecordLoggedError);
    }
    ~LoggedErrorScope()
    {
        SetPostLogHook(nullptr);
        s_LoggedErrors = nullptr;
    }
};
} // namespace

Builder::~Builder()
{
    if (m_ScriptingManagerSeated)
        SetGameManagerAt(kGameManagerSlotMonoManager, nullptr);
    DestroyObjects();
}

bool Builder::Build(std::string& error)
{
    std::vector<std::string> loggedErrors;
    LoggedErrorScope scope(loggedErrors);
    m_LoggedErrors = &loggedErrors;
    if (!ReadProject() || !ReadScenes() || !MakeManagers() || !MakeResourceMap() || !MakeBuiltinResources() || !MakeMappedShaders() || !DressFonts() || !DressSprites() ||
        !PlaceObjects() || !FillObjects() || !BuildAvatars() || !BuildControllers() || !PlaceAssets() || !WriteFiles())
    {
        error = m_Error;
        return false;
    }
    return true;
}

bool Builder::Fail(const std::string& message)
{
    if (m_Error.empty())
        m_Error = message;
    return false;
}

bool Builder::CheckBlockShape(const std::string& path, const SourceBlock& block, bool needsClass, bool needsName)
{
    if (needsClass && block.className.empty())
        return FailAt(path, block.line, "'" + block.keyword + "' needs a class name");
    if (!needsClass && !block.className.empty())
        return FailAt(path, block.line, "'" + block.keyword + "' takes no class name");
    if (needsName && !block.hasName)
        return FailAt(path, block.line, "'" + block.keyword + "' needs a name in double quotes");
    if (!needsName && block.hasName)
        return FailAt(path, block.line, "'" + block.keyword + "' takes no name");
    if (block.keyword != "gameobject" && !block.children.empty())
        return FailAt(path, block.children[0].line, "'" + block.keyword + "' holds no blocks");
    return true;
}

// The class a block names, which must derive from base; -1 after failing.
int Builder::BlockClass(const std::string& path, const SourceBlock& block, int baseClassID, const char* what)
{
    const int classID = Object::StringToClassID(block.className.c_str());
    const ClassRecord* record = classID < 0 ? nullptr : Object::GetClassRecord(classID);
    if (record == nullptr)
    {
        FailAt(path, block.line, "no engine class is named " + block.className);
        return -1;
    }
    if (!Object::IsDerivedFromClassID(classID, baseClassID) || record->isAbstract || record->factory == nullptr)
    {
        FailAt(path, block.line, block.className + " is not " + what);
        return -1;
    }
    return classID;
}

size_t Builder::Produce(int classID, const std::string& path, int line, int scene)
{
    BuiltObject built;
    built.object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    built.object->SetDefaults();
    built.instanceID = built.object->GetInstanceID();
    built.classID = classID;
    built.path = path;
    built.line = line;
    built.scene = scene;
    m_Objects.push_back(std::move(built));
    return m_Objects.size() - 1;
}

// Fields of a block, refusing the ones the builder sets itself.
bool Builder::TakeFields(const std::string& path, const SourceBlock& block, std::initializer_list<const char*> reserved, BuiltObject& built)
{
    for (const SourceField& field : block.fields)
    {
        for (const char* name : reserved)
        {
            if (field.name == name)
                return FailAt(path, field.line, "'" + field.name + "' is set by the builder and cannot be given");
        }
        built.fields.push_back(field);
    }
    return true;
}

void Builder::Progress(const std::string& name, uint64_t size)
{
    if (m_Options.printProgress)
        printf("zolva-bundle-builder: %s (%llu bytes)\n", name.c_str(), static_cast<unsigned long long>(size));
}

// Scripts first (their cleanup looks at their game object's other components, a camera's filter
// list for one), then the other components, then the game objects, so no destruction reaches an
// object already gone.
void Builder::DestroyObjects()
{
    const auto passOf = [](int classID) { return classID == MonoBehaviour::kClassID ? 0 : classID == kGameObjectClassID ? 2
                                                                                                                        : 1; };
    for (int pass = 0; pass < 3; ++pass)
    {
        for (const BuiltObject& built : m_Objects)
        {
            if (passOf(built.classID) != pass)
                continue;
            if (Object* object = FindLiveObject(built.instanceID))
                DestroySingleObject(object);
        }
    }
    m_Objects.clear();
}

void StartBundleBuilderEngine()
{
    RuntimeInitCallbacks::ExecuteInitializations();
    Thread::InitMainThreadID();
    // The player's own lists, so the builder knows exactly the classes the player can load.
    RegisterProjectStage(RegistrationStage::kClasses);
    RegisterProjectStage(RegistrationStage::kModules);
    RegisterAllClasses();
    // The animation interface takes the custom curve bindings the classes register as they
    // initialise, which the clips' bindings are generated through.
    AnimationModule_Initialize(nullptr);
    // Scene settings store the occlusion data they loaded, which takes the occlusion module.
    UmbraModule_Initialize(nullptr);
    Object::InitializeAllClasses();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    InstallPlayerTransfers();
    // Empty: the builder writes the built-in resources and reads none (a new material finds no
    // default shader).
    CreateBuiltinResourceManager();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    // Script objects the builder fills run managed code: the default skin's styles make their
    // engine records, and a script object made by the engine binds to it.
    RegisterScriptingBindings();
    RegisterPlayerScriptingBindings();
    RegisterTextureScriptingBindings();
    RegisterMaterialScriptingBindings();
    RegisterRendererScriptingBindings();
    RegisterCameraScriptingBindings();
    RegisterWWWScriptingBindings();
    RegisterImmediateGUIScriptingBindings();
}

bool BuildBundle(const BundleBuildOptions& options, std::string& error)
{
    Builder builder(options);
    return builder.Build(error);
}

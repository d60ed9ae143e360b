/*
 * Resolves by name the managed classes and methods that engine code uses and stores their handles
 * in one record. The record is zeroed and then filled from top to bottom, mostly through four
 * small helpers: the required pair reports a miss, the optional pair stays quiet. A few entries
 * are derived from earlier ones, such as the engine image from the Object class and the float
 * array from Single, so they must come after their source. A failed lookup does not stop the fill;
 * it leaves null in that field.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"

#include <cstring>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"

namespace
{
const char* const kEngine = "ZolvaEngine.dll";
const char* const kEngineNamespace = "ZolvaEngine";
const char* const kCore = "mscorlib.dll";

// The name comes first and the rest defaults to the engine's namespace and assembly, so an engine
// class needs one argument. A core class has to pass all three: Required("Int32", "System", kCore)
// asks mscorlib.dll for System.Int32.
ScriptingClass* Required(const char* name, const char* nameSpace = kEngineNamespace, const char* assembly = kEngine)
{
    return RequireScriptingClass(assembly, nameSpace, name);
}

// For classes the engine can run without. Choosing this over Required changes only whether a miss
// is reported; the field is null either way.
ScriptingClass* Optional(const char* name, const char* nameSpace = kEngineNamespace, const char* assembly = kEngine)
{
    return GetScriptingClassByName(assembly, nameSpace, name);
}

// The method is found by class and method name alone, with no parameter list, so the lookup cannot
// tell overloads apart. Renaming the managed method breaks the entry at run time, not at compile
// time.
ScriptingMethod* RequiredMethod(const char* klass, const char* method, const char* nameSpace = kEngineNamespace, const char* assembly = kEngine)
{
    return RequireScriptingMethod(assembly, nameSpace, klass, method);
}

// Meant for callbacks whose class may itself be absent, as with the platform and networking
// entries below.
ScriptingMethod* OptionalMethod(const char* klass, const char* method, const char* nameSpace = kEngineNamespace, const char* assembly = kEngine)
{
    return FindScriptingMethod(assembly, nameSpace, klass, method);
}
}

void FillCommonScriptingClasses(CommonScriptingClasses& c, MonoManager& manager)
{
    // Clearing the bytes works because the record holds nothing but raw pointers; a member with a
    // constructor would be corrupted here. It also makes a field that has no lookup below read as
    // null instead of leftover memory.
    memset(&c, 0, sizeof(c));

    c.monoBehaviour = Required("MonoBehaviour");
    c.component = Required("Component");
    c.scriptableObject = Required("ScriptableObject");
    c.vector2 = Required("Vector2");
    c.vector3 = Required("Vector3");
    c.vector4 = Required("Vector4");
    c.rect = Required("Rect");
    c.rectOffset = Required("RectOffset");
    c.quaternion = Required("Quaternion");
    c.matrix4x4 = Required("Matrix4x4");
    c.bounds = Required("Bounds");
    c.resolution = Required("Resolution");
    c.particle = Required("Particle");
    c.color = Required("Color");
    c.color32 = Required("Color32");
    // Sits in the Rendering namespace, so the default namespace would miss it.
    c.sphericalHarmonicsL2 = Required("SphericalHarmonicsL2", "ZolvaEngine.Rendering");

    // The physics and legacy animation types are optional: an engine assembly without them starts
    // without a logged error.
    c.raycastHit = Optional("RaycastHit");
    c.raycastHit2D = Optional("RaycastHit2D");
    c.animationState = Optional("AnimationState");
    c.collider = Optional("Collider");

    c.camera = Required("Camera");
    c.renderTexture = Required("RenderTexture");
    c.layerMask = Required("LayerMask");
    c.waitForSeconds = Required("WaitForSeconds");
    c.waitForFixedUpdate = Required("WaitForFixedUpdate");
    c.waitForEndOfFrame = Required("WaitForEndOfFrame");
    c.characterInfo = Required("CharacterInfo");
    // The managed name carries an _Internal suffix that the field name drops; the string must
    // follow the managed source.
    c.fontInvokeTextureRebuilt = RequiredMethod("Font", "InvokeTextureRebuilt_Internal");

    c.www = Optional("WWW");
    c.mesh = Optional("Mesh");
    c.lod = Optional("LOD");
    // Required although its neighbours are optional, so it should not be folded into their group
    // when editing.
    c.coroutine = Required("Coroutine");
    c.collision = Optional("Collision");
    c.contactPoint = Optional("ContactPoint");
    c.controllerColliderHit = Optional("ControllerColliderHit");
    c.collision2D = Optional("Collision2D");
    c.contactPoint2D = Optional("ContactPoint2D");
    c.clothSphereColliderPair = Optional("ClothSphereColliderPair");

    // Must be resolved before the engine image below, which is read from this class.
    c.engineObject = Required("Object");
    c.event = Required("Event");
    c.serializeField = Required("SerializeField");

    // Asks the manager instead of the helpers; this is the only lookup here that uses the manager
    // argument.
    c.serializePrivateVariables = manager.GetEngineClass("SerializePrivateVariables", false);
    // Taking the image from the Object class avoids a second lookup of the assembly by name. If
    // Object is missing, the image is null and the attribute below is skipped as well.
    c.engineImage = c.engineObject != nullptr ? ScriptingClassGetImage(c.engineObject) : nullptr;
    // The attribute lives in the engine assembly's serialization namespace.
    c.formerlySerializedAsAttribute = c.engineImage != nullptr
                                          ? ScriptingClassFromName(c.engineImage, "ZolvaEngine.Serialization", "FormerlySerializedAsAttribute")
                                          : nullptr;

    c.serializationCallbackReceiver = Required("ISerializationCallbackReceiver");
    // Both callbacks are the interface's own method declarations, not those of a class
    // implementing it.
    c.onBeforeSerialize = RequiredMethod("ISerializationCallbackReceiver", "OnBeforeSerialize");
    c.onAfterDeserialize = RequiredMethod("ISerializationCallbackReceiver", "OnAfterDeserialize");

    // The legacy networking types may be missing as a group, so none of them is reported.
    c.rpc = Optional("RPC");
    c.hostData = Optional("HostData");
    c.bitStream = Optional("BitStream");
    c.networkPlayer = Optional("NetworkPlayer");
    c.networkViewID = Optional("NetworkViewID");
    c.networkMessageInfo = Optional("NetworkMessageInfo");

    c.guiStyle = Required("GUIStyle");
    c.textGenerator = Required("TextGenerator");
    c.animationCurve = Required("AnimationCurve");
    c.boneWeight = Required("BoneWeight");

    // Terrain types are optional in the same way, and code working with terrain data must test
    // each one it uses.
    c.terrain = Optional("Terrain");
    c.detailPrototype = Optional("DetailPrototype");
    c.treePrototype = Optional("TreePrototype");
    c.treeInstance = Optional("TreeInstance");
    c.splatPrototype = Optional("SplatPrototype");

    c.animationEvent = Required("AnimationEvent");
    c.assetBundleRequest = Required("AssetBundleRequest");
    // Application_LoadLevelAsync creates its result from this class and raises an exception when
    // it is null.
    c.asyncOperation = Required("AsyncOperation");
    c.resourceRequest = Required("ResourceRequest");
    c.assetBundleCreateRequest = Required("AssetBundleCreateRequest");
    c.cacheIndex = Required("CacheIndex");
    // Optional between required neighbours: CacheIndex has to exist, CachedFile need not.
    c.cachedFile = Optional("CachedFile");
    c.keyframe = Required("Keyframe");
    c.event = Required("Event");
    c.imageEffectOpaque = Optional("ImageEffectOpaque");
    // The two Rendering types pass their namespace explicitly but keep the default assembly,
    // because they live in ZolvaEngine.dll too.
    c.commandBuffer = Optional("CommandBuffer", "ZolvaEngine.Rendering");
    c.graphicsDeviceType = Optional("GraphicsDeviceType", "ZolvaEngine.Rendering");
    c.imageEffectTransformsToLDR = Optional("ImageEffectTransformsToLDR");

    c.iEnumerator = Required("IEnumerator", "System.Collections", kCore);
    // System.Object, not to be confused with ZolvaEngine.Object, which is stored in engineObject.
    // Passing only the name here would silently fetch the engine's class.
    c.systemObject = Required("Object", "System", kCore);
    c.systemString = Required("String", "System", kCore);
    c.int32 = Required("Int32", "System", kCore);
    c.single = Required("Single", "System", kCore);
    c.systemDouble = Required("Double", "System", kCore);
    c.systemByte = Required("Byte", "System", kCore);
    c.intPtr = Required("IntPtr", "System", kCore);
    c.uInt16 = Required("UInt16", "System", kCore);
    c.uInt32 = Required("UInt32", "System", kCore);
    c.int16 = Required("Int16", "System", kCore);
    c.int64 = Required("Int64", "System", kCore);
    c.boolean = Required("Boolean", "System", kCore);
    c.multicastDelegate = Required("MulticastDelegate", "System", kCore);
    c.hashtable = Required("Hashtable", "System.Collections", kCore);
    c.arrayList = Required("ArrayList", "System.Collections", kCore);
    c.iList = Required("IList", "System.Collections", kCore);
    c.iDictionary = Required("IDictionary", "System.Collections", kCore);
    c.dateTime = Required("DateTime", "System", kCore);

    // From here on come static helpers and callbacks that native code invokes on the managed side.
    // Each names its class again, so a method does not depend on a class field having been filled.
    c.getRequiredComponents = RequiredMethod("AttributeHelperEngine", "GetRequiredComponents");
    c.getParentTypeDisallowingMultipleInclusion = RequiredMethod("AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion");
    c.invokeMember = RequiredMethod("SetupCoroutine", "InvokeMember");
    c.invokeStatic = RequiredMethod("SetupCoroutine", "InvokeStatic");
    c.checkIsEditorScript = RequiredMethod("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = RequiredMethod("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = RequiredMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = RequiredMethod("StackTraceUtility", "PostprocessStacktrace");
    // The core interfaces need the namespace and assembly spelled out after the method name.
    c.enumeratorMoveNext = RequiredMethod("IEnumerator", "MoveNext", "System.Collections", kCore);
    c.callLogCallback = RequiredMethod("Application", "CallLogCallback");
    // A property getter is found by its accessor name, so Current is looked up as get_Current.
    c.enumeratorGetCurrent = RequiredMethod("IEnumerator", "get_Current", "System.Collections", kCore);
    c.disposableDispose = RequiredMethod("IDisposable", "Dispose", "System", kCore);
    c.beginGUI = RequiredMethod("GUIUtility", "BeginGUI");
    c.endGUI = RequiredMethod("GUIUtility", "EndGUI");
    c.callWindowDelegate = RequiredMethod("GUI", "CallWindowDelegate");
    // Another entry whose managed name differs from the field, this time by an Internal_ prefix.
    c.makeMasterEventCurrent = RequiredMethod("Event", "Internal_MakeMasterEventCurrent");
    c.doSendMouseEvents = RequiredMethod("SendMouseEvents", "DoSendMouseEvents");
    c.setProjectFolder = RequiredMethod("StackTraceUtility", "SetProjectFolder");

    c.systemEnum = Required("Enum", "System", kCore);
    // The class of float[]: an array class of rank 1 over Single. It is built rather than looked
    // up, so it relies on c.single from the core block above and stays null without it.
    c.floatArray = c.single != nullptr ? ScriptingArrayClassOf(c.single, 1) : nullptr;

    c.assemblyIsEditorAssembly = Required("AssemblyIsEditorAssembly");
    c.gradient = Required("Gradient");
    c.gradientColorKey = Required("GradientColorKey");
    c.gradientAlphaKey = Required("GradientAlphaKey");
    // The one optional class in this run of required ones.
    c.proceduralPropertyDescription = Optional("ProceduralPropertyDescription");
    c.animator = Required("Animator");
    c.animatorStateInfo = Required("AnimatorStateInfo");
    c.animatorTransitionInfo = Required("AnimatorTransitionInfo");
    c.animatorClipInfo = Required("AnimatorClipInfo");
    c.skeletonBone = Required("SkeletonBone");
    c.humanBone = Required("HumanBone");
    c.sharedBetweenAnimatorsAttribute = Required("SharedBetweenAnimatorsAttribute");
    c.stateMachineBehaviour = Required("StateMachineBehaviour");
    c.uiVertex = Required("UIVertex");
    c.uiCharInfo = Required("UICharInfo");
    c.uiLineInfo = Required("UILineInfo");

    // The only entry from a second engine assembly, ZolvaEngine.Networking.dll. Being optional, it
    // is simply null when that assembly or the method cannot be found.
    c.networkIdentityStaticUpdate = OptionalMethod("NetworkIdentity", "KVetStaticUpdate", "ZolvaEngine.Networking", "ZolvaEngine.Networking.dll");

    // Shared by the five lookups below; all of them are required, unlike the iOS entries further
    // down.
    const char* const kGameCenter = "ZolvaEngine.SocialPlatforms.GameCenter";
    c.gameCenterPlatform = Required("GameCenterPlatform", kGameCenter);
    c.gcAchievementData = Required("GcAchievementData", kGameCenter);
    c.gcAchievementDescriptionData = Required("GcAchievementDescriptionData", kGameCenter);
    c.gcScoreData = Required("GcScoreData", kGameCenter);
    c.gcUserProfileData = Required("GcUserProfileData", kGameCenter);

    c.webCamDevice = Optional("WebCamDevice");
    c.display = Required("Display");
    // Events raised from native code: the display pair and the three camera callbacks are
    // required, so a renamed managed method shows up in the log at startup.
    c.displayRecreateDisplayList = RequiredMethod("Display", "RecreateDisplayList");
    c.displayFireDisplaysUpdated = RequiredMethod("Display", "FireDisplaysUpdated");
    c.cameraFireOnPreCull = RequiredMethod("Camera", "FireOnPreCull");
    c.cameraFireOnPreRender = RequiredMethod("Camera", "FireOnPreRender");
    c.cameraFireOnPostRender = RequiredMethod("Camera", "FireOnPostRender");

    // Everything in this namespace is optional, methods included, so an assembly built without it
    // causes no messages.
    const char* const kPlatform = "ZolvaEngine.iOS";
    c.adBannerView = Optional("ADBannerView", kPlatform);
    c.adInterstitialAd = Optional("ADInterstitialAd", kPlatform);
    c.bannerWasClicked = OptionalMethod("ADBannerView", "FireBannerWasClicked", kPlatform);
    c.bannerWasLoaded = OptionalMethod("ADBannerView", "FireBannerWasLoaded", kPlatform);
    c.interstitialWasLoaded = OptionalMethod("ADInterstitialAd", "FireInterstitialWasLoaded", kPlatform);
    c.localNotification = Optional("LocalNotification", kPlatform);
    c.remoteNotification = Optional("RemoteNotification", kPlatform);

    c.reflectionProbeBlendInfo = Required("ReflectionProbeBlendInfo", "ZolvaEngine.Rendering");
    c.rectTransformSendReapplyDrivenProperties = RequiredMethod("RectTransform", "SendReapplyDrivenProperties");
}

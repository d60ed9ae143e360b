/*
 * Declares the shared record of managed class and method handles, and the function that fills it.
 * The fields are plain pointers without initialisers, so a record means nothing until
 * FillCommonScriptingClasses has zeroed and filled it. Native code then reads it through the
 * scripting manager; the level loading binding, for example, takes the class of its result from
 * GetCommonClasses.
 */
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// The managed classes and methods the engine needs by name, looked up once when the scripting
// manager starts. A missing entry stays null; every user tests for null.
struct CommonScriptingClasses
{
    // Engine value types and bases.
    ScriptingClass* monoBehaviour;
    // ZolvaEngine.Component as a managed class. Component searches with an untyped result get
    // their array element class from the manager by class ID instead of from this field.
    ScriptingClass* component;
    ScriptingClass* scriptableObject;
    ScriptingClass* vector2;
    ScriptingClass* vector3;
    ScriptingClass* vector4;
    ScriptingClass* rect;
    ScriptingClass* rectOffset;
    ScriptingClass* quaternion;
    ScriptingClass* matrix4x4;
    ScriptingClass* bounds;
    ScriptingClass* resolution;
    ScriptingClass* particle;
    ScriptingClass* color;
    ScriptingClass* color32;
    ScriptingClass* sphericalHarmonicsL2;
    // This and the next three are optional, so null here is a normal state that leaves no trace in
    // the log.
    ScriptingClass* raycastHit;
    ScriptingClass* raycastHit2D;
    ScriptingClass* animationState;
    ScriptingClass* collider;
    ScriptingClass* camera;
    ScriptingClass* renderTexture;
    ScriptingClass* layerMask;
    ScriptingClass* waitForSeconds;
    ScriptingClass* waitForFixedUpdate;
    ScriptingClass* waitForEndOfFrame;
    ScriptingClass* characterInfo;
    // Font.InvokeTextureRebuilt_Internal on the managed side.
    ScriptingMethod* fontInvokeTextureRebuilt;
    ScriptingClass* www;
    ScriptingClass* mesh;
    ScriptingClass* lod;
    // Required, while the classes around it from www to clothSphereColliderPair are optional.
    ScriptingClass* coroutine;
    ScriptingClass* collision;
    ScriptingClass* contactPoint;
    ScriptingClass* controllerColliderHit;
    ScriptingClass* collision2D;
    ScriptingClass* contactPoint2D;
    ScriptingClass* clothSphereColliderPair;
    // ZolvaEngine.Object, which bounds the class walks.
    ScriptingClass* engineObject;
    ScriptingClass* event;
    ScriptingClass* serializeField;
    // Optional in effect: it is fetched through the manager, without the reporting lookup.
    ScriptingClass* serializePrivateVariables;
    // Looked up in engineImage, so it is null whenever that is.
    ScriptingClass* formerlySerializedAsAttribute;
    // The image of ZolvaEngine.Object.
    ScriptingImage* engineImage;
    // An interface, and the next two are its methods. A call on a script object has to find that
    // object's implementation first.
    ScriptingClass* serializationCallbackReceiver;
    ScriptingMethod* onBeforeSerialize;
    ScriptingMethod* onAfterDeserialize;
    // Optional from here to networkMessageInfo.
    ScriptingClass* rpc;
    ScriptingClass* hostData;
    ScriptingClass* bitStream;
    ScriptingClass* networkPlayer;
    ScriptingClass* networkViewID;
    ScriptingClass* networkMessageInfo;
    ScriptingClass* guiStyle;
    ScriptingClass* textGenerator;
    ScriptingClass* animationCurve;
    ScriptingClass* boneWeight;
    // Optional from here to splatPrototype.
    ScriptingClass* terrain;
    ScriptingClass* detailPrototype;
    ScriptingClass* treePrototype;
    ScriptingClass* treeInstance;
    ScriptingClass* splatPrototype;
    ScriptingClass* animationEvent;
    ScriptingClass* assetBundleRequest;
    // Class of the object returned by an asynchronous level load. The binding writes the native
    // operation into its first field, so the managed class must keep that field first.
    ScriptingClass* asyncOperation;
    ScriptingClass* resourceRequest;
    ScriptingClass* assetBundleCreateRequest;
    ScriptingClass* cacheIndex;
    // Optional, though the cacheIndex it goes with is required.
    ScriptingClass* cachedFile;
    ScriptingClass* keyframe;
    // Optional, like the three fields after it.
    ScriptingClass* imageEffectOpaque;
    ScriptingClass* commandBuffer;
    ScriptingClass* graphicsDeviceType;
    ScriptingClass* imageEffectTransformsToLDR;

    // Core library.
    ScriptingClass* iEnumerator;
    // System.Object of the core library; the engine's own Object class is engineObject.
    ScriptingClass* systemObject;
    ScriptingClass* systemString;
    ScriptingClass* int32;
    // The class of float, from which floatArray is built.
    ScriptingClass* single;
    ScriptingClass* systemDouble;
    ScriptingClass* systemByte;
    ScriptingClass* intPtr;
    ScriptingClass* uInt16;
    ScriptingClass* uInt32;
    ScriptingClass* int16;
    ScriptingClass* int64;
    ScriptingClass* boolean;
    ScriptingClass* multicastDelegate;
    ScriptingClass* hashtable;
    ScriptingClass* arrayList;
    ScriptingClass* iList;
    ScriptingClass* iDictionary;
    ScriptingClass* dateTime;

    // Methods of AttributeHelperEngine, as is checkIsEditorScript below.
    ScriptingMethod* getRequiredComponents;
    ScriptingMethod* getParentTypeDisallowingMultipleInclusion;
    // Together with invokeStatic, a method of the managed SetupCoroutine class.
    ScriptingMethod* invokeMember;
    ScriptingMethod* invokeStatic;
    ScriptingMethod* checkIsEditorScript;
    // One of four StackTraceUtility methods here; setProjectFolder further down is the fourth.
    ScriptingMethod* extractStackTrace;
    ScriptingMethod* extractStringFromExceptionInternal;
    ScriptingMethod* postprocessStacktrace;
    // Declared by IEnumerator itself, like enumeratorGetCurrent, which is the getter get_Current.
    ScriptingMethod* enumeratorMoveNext;
    ScriptingMethod* callLogCallback;
    ScriptingMethod* enumeratorGetCurrent;
    ScriptingMethod* disposableDispose;
    ScriptingMethod* beginGUI;
    ScriptingMethod* endGUI;
    ScriptingMethod* callWindowDelegate;
    ScriptingMethod* makeMasterEventCurrent;
    ScriptingMethod* doSendMouseEvents;
    ScriptingMethod* setProjectFolder;

    ScriptingClass* systemEnum;
    // The class of float[], derived from single instead of being looked up by name.
    ScriptingClass* floatArray;

    ScriptingClass* assemblyIsEditorAssembly;
    ScriptingClass* gradient;
    ScriptingClass* gradientColorKey;
    ScriptingClass* gradientAlphaKey;
    // Optional among required neighbours.
    ScriptingClass* proceduralPropertyDescription;
    ScriptingClass* animator;
    ScriptingClass* animatorStateInfo;
    ScriptingClass* animatorTransitionInfo;
    ScriptingClass* animatorClipInfo;
    ScriptingClass* skeletonBone;
    ScriptingClass* humanBone;
    ScriptingClass* sharedBetweenAnimatorsAttribute;
    ScriptingClass* stateMachineBehaviour;
    ScriptingClass* uiVertex;
    ScriptingClass* uiCharInfo;
    ScriptingClass* uiLineInfo;
    // Comes from ZolvaEngine.Networking.dll and is null when that assembly does not provide it.
    ScriptingMethod* networkIdentityStaticUpdate;
    ScriptingClass* gameCenterPlatform;
    ScriptingClass* gcAchievementData;
    ScriptingClass* gcAchievementDescriptionData;
    ScriptingClass* gcScoreData;
    ScriptingClass* gcUserProfileData;
    ScriptingClass* webCamDevice;
    ScriptingClass* display;
    ScriptingMethod* displayRecreateDisplayList;
    ScriptingMethod* displayFireDisplaysUpdated;
    ScriptingMethod* cameraFireOnPreCull;
    ScriptingMethod* cameraFireOnPreRender;
    ScriptingMethod* cameraFireOnPostRender;
    // The iOS entries from here to remoteNotification are optional; elsewhere they can all be
    // null.
    ScriptingClass* adBannerView;
    ScriptingClass* adInterstitialAd;
    ScriptingMethod* bannerWasClicked;
    ScriptingMethod* bannerWasLoaded;
    ScriptingMethod* interstitialWasLoaded;
    ScriptingClass* localNotification;
    ScriptingClass* remoteNotification;
    ScriptingClass* reflectionProbeBlendInfo;
    ScriptingMethod* rectTransformSendReapplyDrivenProperties;
};

// A forward declaration is enough for the reference parameter and keeps the manager's header out
// of this one.
class MonoManager;

// Looks every entry up in its fixed order through the manager's assemblies; required entries
// that are missing are logged, optional ones are not. Resets the record first.
void FillCommonScriptingClasses(CommonScriptingClasses& classes, MonoManager& manager);

#pragma once

// Persistent class numbers of the core classes. They are stored in serialized files and
// must never change.
enum CoreClassID : int
{
    kObjectClassID = 0,
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kLevelGameManagerClassID = 3,
    kTransformClassID = 4,
    kGlobalGameManagerClassID = 6,
    kBehaviourClassID = 8,
    kGameManagerClassID = 9,
    kEditorExtensionClassID = 18,
    kTagManagerClassID = 78,
    kNamedObjectClassID = 130,
    kRectTransformClassID = 224
};

// Component classes of other subsystems that the component requirement tables name.
enum ComponentClassID : int
{
    kParticleAnimatorClassID = 12,
    kEllipsoidParticleEmitterClassID = 15,
    kCameraClassID = 20,
    kMeshRendererClassID = 23,
    kRendererClassID = 25,
    kMeshFilterClassID = 33,
    kSkyboxClassID = 45,
    kRigidbody2DClassID = 50,
    kCollider2DClassID = 53,
    kRigidbodyClassID = 54,
    kColliderClassID = 56,
    kJointClassID = 57,
    kCircleCollider2DClassID = 58,
    kHingeJointClassID = 59,
    kPolygonCollider2DClassID = 60,
    kBoxCollider2DClassID = 61,
    kMeshColliderClassID = 64,
    kBoxColliderClassID = 65,
    kEdgeCollider2DClassID = 68,
    kConstantForceClassID = 75,
    kWorldParticleColliderClassID = 76,
    kAudioListenerClassID = 81,
    kAudioSourceClassID = 82,
    kGUILayerClassID = 92,
    kTextMeshClassID = 102,
    kLightClassID = 108,
    kMonoBehaviourClassID = 114,
    kHaloClassID = 122,
    kFlareLayerClassID = 124,
    kGUIElementClassID = 133,
    kSphereColliderClassID = 135,
    kCapsuleColliderClassID = 136,
    kSkinnedMeshRendererClassID = 137,
    kFixedJointClassID = 138,
    kAssetBundleClassID = 142,
    kCharacterJointClassID = 144,
    kSpringJointClassID = 145,
    kNetworkViewClassID = 148,
    kConfigurableJointClassID = 153,
    kAudioReverbFilterClassID = 164,
    kAudioHighPassFilterClassID = 165,
    kAudioChorusFilterClassID = 166,
    kAudioReverbZoneClassID = 167,
    kAudioEchoFilterClassID = 168,
    kAudioLowPassFilterClassID = 169,
    kAudioDistortionFilterClassID = 170,
    kAudioBehaviourClassID = 180,
    kClothClassID = 183,
    kOffMeshLinkClassID = 191,
    kParticleSystemClassID = 198,
    kParticleSystemRendererClassID = 199,
    kSpriteRendererClassID = 212,
    kCanvasClassID = 223,
    kJoint2DClassID = 230,
    kSpringJoint2DClassID = 231,
    kDistanceJoint2DClassID = 232,
    kHingeJoint2DClassID = 233,
    kSliderJoint2DClassID = 234,
    kWheelJoint2DClassID = 235,
    kPhysicsUpdateBehaviour2DClassID = 246,
    kConstantForce2DClassID = 247,
    kEffector2DClassID = 248
};

// Class IDs from 0 up to this count are covered by the derived-from matrix.
enum { kDerivedFromTableClassCount = 303 };

#pragma once

#include <vector>

// Classes of other subsystems that the requirement tables (and the add, destroy and search
// paths) name by number.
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

// Which component classes require, exclude or may repeat which others. The tables are created
// by a start-up entry, filled on the first query (once every class is registered) and never
// change afterwards. Main thread only; no lock.
class ComponentRequirements
{
public:
    using ClassList = std::vector<int>;

    // Sorted class IDs; a class without an entry gets an empty one.
    static const ClassList& GetRequired(int classID);
    static const ClassList& GetConflicting(int classID);
    // Exact class IDs only: subclasses of an allowed class are not allowed by it.
    static bool AllowsMultiple(int classID);

    // Insert into the list of the class and of every registered class deriving from it.
    static void AddRequirement(int classID, int requiredClassID);
    // The same for conflicts; -1 on either side is ignored.
    static void AddConflict(int classID, int otherClassID);
};

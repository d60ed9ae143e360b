/*
 * Answers which component classes a class needs, which it conflicts with and whether a game object
 * may hold several of it. The constant lists below name mostly base classes; the first query
 * expands them over the registered subclasses into the tables behind s_Tables, and later queries
 * only look up. The class registry must therefore be filled before the first query, since a class
 * registered later gets no entries from its bases. GameObject::QueryComponentOfAnyType uses the
 * conflict lists to find a component that stands in the way of a new one.
 */
#include "Runtime/ObjectModel/ComponentRequirements.h"

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// The maps go from a class ID to a sorted list of class IDs without duplicates. The tables stay
// empty until the first query sets built.
struct RequirementTables
{
    std::map<int, ComponentRequirements::ClassList> required;
    std::map<int, ComponentRequirements::ClassList> conflicting;
    std::set<int> allowMultiple;
    bool built = false;
};

RequirementTables* s_Tables = nullptr;

void CreateTables(void*)
{
    s_Tables = ZOLVA_NEW(RequirementTables, kMemBaseObject)();
}

void DestroyTables(void*)
{
    ZOLVA_DELETE(s_Tables, kMemBaseObject);
    s_Tables = nullptr;
}

RuntimeInitCallbacks::Registration s_TablesInit(CreateTables, DestroyTables, 0);

// Keeps the list sorted and free of duplicates. A repeat is normal: a subclass can receive an
// entry through its base and again through a row of its own.
void InsertSorted(ComponentRequirements::ClassList& list, int classID)
{
    auto place = std::lower_bound(list.begin(), list.end(), classID);
    if (place == list.end() || *place != classID)
        list.insert(place, classID);
}

void InsertForClassAndSubclasses(std::map<int, ComponentRequirements::ClassList>& table, int classID, int entry)
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(classID, classes, false);
    // A class without a record yields no derived classes, not even itself. It is added by hand so
    // that its own entry is kept all the same.
    if (std::find(classes.begin(), classes.end(), classID) == classes.end())
        classes.push_back(classID);
    for (int derived : classes)
        InsertSorted(table[derived], entry);
}

struct ClassPair
{
    int classID;
    int otherClassID;
};

// The first class needs the second. Rows are not followed further: FlareLayer names Camera, and
// Camera's need for Transform stands only in Camera's own row. TextMesh has two rows, which end up
// in its list as Transform (4), then MeshRenderer (23).
const ClassPair kRequirements[] = {
    {kRendererClassID, kTransformClassID},
    {kMeshFilterClassID, kTransformClassID},
    {kParticleAnimatorClassID, kTransformClassID},
    {kEllipsoidParticleEmitterClassID, kTransformClassID},
    {kWorldParticleColliderClassID, kTransformClassID},
    {kParticleSystemClassID, kTransformClassID},
    {kParticleSystemRendererClassID, kTransformClassID},
    {kCameraClassID, kTransformClassID},
    {kLightClassID, kTransformClassID},
    {kSpriteRendererClassID, kTransformClassID},
    {kRigidbodyClassID, kTransformClassID},
    {kRigidbody2DClassID, kTransformClassID},
    {kCollider2DClassID, kTransformClassID},
    {kGUIElementClassID, kTransformClassID},
    {kAudioSourceClassID, kTransformClassID},
    {kAudioListenerClassID, kTransformClassID},
    {kAudioReverbZoneClassID, kTransformClassID},
    {kColliderClassID, kTransformClassID},
    {kHaloClassID, kTransformClassID},
    {kJoint2DClassID, kTransformClassID},
    {kJoint2DClassID, kRigidbody2DClassID},
    {kConstantForce2DClassID, kRigidbody2DClassID},
    {kAudioLowPassFilterClassID, kAudioBehaviourClassID},
    {kAudioEchoFilterClassID, kAudioBehaviourClassID},
    {kAudioDistortionFilterClassID, kAudioBehaviourClassID},
    {kAudioReverbFilterClassID, kAudioBehaviourClassID},
    {kAudioHighPassFilterClassID, kAudioBehaviourClassID},
    {kAudioChorusFilterClassID, kAudioBehaviourClassID},
    {kTextMeshClassID, kTransformClassID},
    {kTextMeshClassID, kMeshRendererClassID},
    {kJointClassID, kRigidbodyClassID},
    {kConstantForceClassID, kRigidbodyClassID},
    {kFlareLayerClassID, kCameraClassID},
    {kGUILayerClassID, kCameraClassID},
    {kCanvasClassID, kRectTransformClassID},
    {kClothClassID, kTransformClassID},
    {kClothClassID, kSkinnedMeshRendererClassID},
};

const int k3DPhysicsClasses[] = {kRigidbodyClassID, kColliderClassID, kJointClassID, kConstantForceClassID};
const int k2DPhysicsClasses[] = {kRigidbody2DClassID, kCollider2DClassID, kJoint2DClassID};

// Each pair works one way: only the first class gets the second in its list, so a mutual conflict
// takes two rows, as with MeshFilter and TextMesh. Effector2D paired with itself makes an effector
// already present conflict with another one.
const ClassPair kConflicts[] = {
    {kMeshFilterClassID, kTextMeshClassID},
    {kMeshFilterClassID, kSpriteRendererClassID},
    {kTextMeshClassID, kMeshFilterClassID},
    {kMeshRendererClassID, kSpriteRendererClassID},
    {kSpriteRendererClassID, kMeshFilterClassID},
    {kSpriteRendererClassID, kMeshRendererClassID},
    {kPhysicsUpdateBehaviour2DClassID, kRigidbodyClassID},
    {kPhysicsUpdateBehaviour2DClassID, kColliderClassID},
    {kPhysicsUpdateBehaviour2DClassID, kJointClassID},
    {kEffector2DClassID, kRigidbodyClassID},
    {kEffector2DClassID, kColliderClassID},
    {kEffector2DClassID, kEffector2DClassID},
};

// Matched by exact class ID and not expanded to subclasses, which is why the concrete joints and
// colliders are listed one by one.
const int kAllowMultiple[] = {
    kSpringJoint2DClassID,
    kDistanceJoint2DClassID,
    kHingeJoint2DClassID,
    kSliderJoint2DClassID,
    kWheelJoint2DClassID,
    kConstantForce2DClassID,
    kHingeJointClassID,
    kFixedJointClassID,
    kCharacterJointClassID,
    kConfigurableJointClassID,
    kSpringJointClassID,
    kAudioSourceClassID,
    kOffMeshLinkClassID,
    kSkyboxClassID,
    kMonoBehaviourClassID,
    kNetworkViewClassID,
    kBoxColliderClassID,
    kSphereColliderClassID,
    kCapsuleColliderClassID,
    kMeshColliderClassID,
    kCircleCollider2DClassID,
    kBoxCollider2DClassID,
    kEdgeCollider2DClassID,
    kPolygonCollider2DClassID,
};

RequirementTables& GetBuiltTables()
{
    if (s_Tables->built)
        return *s_Tables;
    s_Tables->built = true;
    // AddRequirement and AddConflict write to s_Tables directly and do not come back through this
    // function.
    for (const ClassPair& pair : kRequirements)
        ComponentRequirements::AddRequirement(pair.classID, pair.otherClassID);
    for (const ClassPair& pair : kConflicts)
        ComponentRequirements::AddConflict(pair.classID, pair.otherClassID);
    // Sets each of the four 3D classes against each of the three 2D ones in both directions, which
    // makes 24 calls.
    for (int physics3D : k3DPhysicsClasses)
    {
        for (int physics2D : k2DPhysicsClasses)
        {
            ComponentRequirements::AddConflict(physics3D, physics2D);
            ComponentRequirements::AddConflict(physics2D, physics3D);
        }
    }
    s_Tables->allowMultiple.insert(std::begin(kAllowMultiple), std::end(kAllowMultiple));
    return *s_Tables;
}
} // namespace

const ComponentRequirements::ClassList& ComponentRequirements::GetRequired(int classID)
{
    // A class without requirements gets an empty list created on the spot, so even this query can
    // change the map. The reference stays valid when other classes are added, because map nodes do
    // not move.
    return GetBuiltTables().required[classID];
}

const ComponentRequirements::ClassList& ComponentRequirements::GetConflicting(int classID)
{
    return GetBuiltTables().conflicting[classID];
}

bool ComponentRequirements::AllowsMultiple(int classID)
{
    return GetBuiltTables().allowMultiple.count(classID) != 0;
}

void ComponentRequirements::AddRequirement(int classID, int requiredClassID)
{
    InsertForClassAndSubclasses(s_Tables->required, classID, requiredClassID);
}

void ComponentRequirements::AddConflict(int classID, int otherClassID)
{
    // Object::StringToClassID gives -1 for an unknown name; a pair with such an ID is dropped
    // instead of being stored under -1.
    if (classID == -1 || otherClassID == -1)
        return;
    InsertForClassAndSubclasses(s_Tables->conflicting, classID, otherClassID);
}

// Returns the first attached component, in list order, that conflicts with the given class, or
// null when nothing does.
Component* GameObject::QueryComponentOfAnyType(int classID) const
{
    const ComponentRequirements::ClassList& conflicts = ComponentRequirements::GetConflicting(classID);
    if (conflicts.empty())
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        for (int conflict : conflicts)
        {
            // The conflict lists name the other class without its subclasses, so those are matched
            // here. For Rigidbody2D the list includes Collider, and an attached component of a
            // class derived from Collider is found through it.
            if (Object::IsDerivedFromClassID(pair.classID, conflict))
                return pair.component;
        }
    }
    return nullptr;
}

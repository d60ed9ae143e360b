/*
 * Registers a LOD group with the LOD group manager and stamps the group's slot and LOD bits on its
 * renderers' scene nodes. AwakeAfterLoad, Deactivate and SetLODs all work by removing the
 * registration, adding it, or both, while a transform change updates the existing record in place.
 * m_LODGroupIndex carries the state: -1 is unregistered, 0 is a disabled group that still claims
 * its renderers, and anything above 0 is a slot in the manager. m_CachedRenderers lists the
 * renderers this group has claimed, so that they can be released even after m_LODs has changed.
 */
#include "Runtime/Meshes/LOD/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
// The renderer's scene node, null while it is outside the scene.
SceneNode* FindSceneNode(const Renderer& renderer)
{
    if (renderer.GetSceneHandle() == -1)
        return nullptr;
    return GetRendererServices().getNode(renderer.GetSceneHandle());
}

// SetLODs stores a list of whatever length it is given, so the limit is applied here too; it keeps
// the LOD number used as a bit position below kMaximumLODLevels.
int RegisteredLODCount(const std::vector<LOD>& lods)
{
    return std::min(int(lods.size()), int(kMaximumLODLevels));
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(LODGroup)

LODGroup::LODGroup(MemLabelId label) : Component(label),
                                       m_CachedRenderers(label) {}

LODGroup::~LODGroup() = default;

void LODGroup::SetDefaults()
{
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::Reset()
{
    Component::Reset();
    // Three LODs without renderers, from finest to coarsest, with falling screen heights.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_LODs.size() > size_t(kMaximumLODLevels))
        m_LODs.resize(size_t(kMaximumLODLevels));
}

void LODGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    // Every registration rebuilds the record from the current fields, in a freshly appended slot.
    RemoveFromManager();
    // A group on an inactive object, or on none, stays at -1 after the removal above.
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && gameObject->IsActive())
        AddToManager();
}

void LODGroup::Deactivate(int mode)
{
    Component::Deactivate(mode);
    RemoveFromManager();
}

// Converts the old LOD records, each of which had its own fade mode, to the current form with one
// mode for the whole group, taken from the first record. An empty list leaves the group's LODs and
// fade mode untouched.
void LODGroup::UpgradeLegacyLODs(const std::vector<LODStruct50>& legacy)
{
    if (legacy.empty())
        return;
    m_LODs.clear();
    for (const LODStruct50& stored : legacy)
    {
        LOD lod;
        lod.screenRelativeHeight = stored.screenRelativeHeight;
        lod.fadeTransitionWidth = stored.fadeTransitionWidth;
        lod.renderers = stored.renderers;
        m_LODs.push_back(lod);
    }
    // Version 1 numbered the two fading modes the other way round.
    if (legacy[0].fadeMode == kLODFadeModeCrossFade)
        m_FadeMode = kLODFadeModePercentageFade;
    else if (legacy[0].fadeMode == kLODFadeModePercentageFade)
        m_FadeMode = kLODFadeModeCrossFade;
}

void LODGroup::SetLODs(const std::vector<LOD>& lods)
{
    // The list can be replaced before the old registration is undone, because ClearCachedRenderers
    // works from m_CachedRenderers and not from m_LODs.
    m_LODs = lods;
    UpdateInManager();
}

void LODGroup::UpdateInManager()
{
    // An unregistered group just keeps its new fields; AwakeAfterLoad registers with them later. A
    // disabled group, at 0, does go through, so that its claims follow the new list.
    if (m_LODGroupIndex == -1)
        return;
    RemoveFromManager();
    AddToManager();
}

// Registration.

float LODGroup::GetWorldSpaceScale() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return 1.0f;
    const Vector3f scale = transform->GetWorldScale();
    // The largest axis counts, without its sign, so a mirrored object keeps a positive size: a
    // scale of (-3, 1, 2) gives 3.
    return std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

// Expects the group to be unregistered. A disabled group skips the manager and takes index 0, yet
// still claims its renderers.
void LODGroup::AddToManager()
{
    int index = 0;
    if (m_Enabled)
        index = GetLODGroupManager().AddLODGroup(*this, GetWorldReferencePoint(), m_Size * GetWorldSpaceScale());
    // Must be set before the renderers are registered, since their nodes are stamped with this
    // index.
    m_LODGroupIndex = index;
    RegisterCachedRenderers();
}

// Claims each listed renderer on first sight and adds a bit for every further LOD it appears in. A
// renderer in LODs 0 and 2 is claimed with mask 1, then gets 4 added, which makes 5.
void LODGroup::RegisterCachedRenderers()
{
    const int count = RegisteredLODCount(m_LODs);
    for (int i = 0; i < count; ++i)
    {
        const uint32_t bit = 1u << i;
        for (const LODRenderer& entry : m_LODs[size_t(i)].renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = FindSceneNode(*renderer))
                {
                    node->lodDataIndex = 0;
                    node->lodGroupIndex = uint16_t(m_LODGroupIndex);
                    // Assigned, not combined, so that bits left from an earlier registration are
                    // dropped.
                    node->lodMask = bit;
                }
                // Reached just on the first claim, so a renderer listed in several LODs is cached
                // once.
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner == this)
            {
                if (SceneNode* node = FindSceneNode(*renderer))
                    node->lodMask |= bit;
            }
            else
            {
                // The group that claimed the renderer first keeps it; this one warns and leaves
                // the node alone.
                const std::string message = Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                                   renderer->GetName(), GetName(), owner->GetName());
                WarningStringObject(message.c_str(), renderer->GetInstanceID());
            }
        }
    }
}

// Undoes AddToManager and may be called at any time, as an unregistered group returns at once.
void LODGroup::RemoveFromManager()
{
    if (m_LODGroupIndex == -1)
        return;
    ClearCachedRenderers();
    if (m_LODGroupIndex > 0)
    {
        // The pointer form is used because the manager may be absent here; the renderers have been
        // released by then either way.
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->RemoveLODGroup(m_LODGroupIndex);
    }
    // Reset last, as the removal above still needs the slot number.
    m_LODGroupIndex = -1;
}

// Returns the claimed renderers to the ungrouped state, with node fields 0. The cache holds plain
// pointers that are dereferenced here, so a renderer has to be taken out with
// RemoveFromCachedRenderers before it is destroyed.
void LODGroup::ClearCachedRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = FindSceneNode(*renderer))
        {
            node->lodDataIndex = 0;
            node->lodGroupIndex = 0;
            node->lodMask = 0;
        }
    }
    m_CachedRenderers.clear();
}

// Moves the group to another slot without registering again: the claimed renderers' nodes get the
// new index and keep their LOD masks, which do not depend on the slot.
void LODGroup::SetLODGroupIndex(int index)
{
    m_LODGroupIndex = index;
    for (Renderer* renderer : m_CachedRenderers)
    {
        if (SceneNode* node = FindSceneNode(*renderer))
        {
            node->lodDataIndex = 0;
            node->lodGroupIndex = uint16_t(index);
        }
    }
}

// Works out from m_LODs what a renderer's node should hold, for instance mask 3 for one listed in
// LODs 0 and 1, or 0 for one not listed. The group should be registered, as an index of -1 would
// come out as 4294967295.
void LODGroup::GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t& index, uint32_t& mask) const
{
    index = uint32_t(m_LODGroupIndex);
    mask = 0;
    const InstanceID id = renderer.GetInstanceID();
    const int count = RegisteredLODCount(m_LODs);
    for (int i = 0; i < count; ++i)
    {
        for (const LODRenderer& entry : m_LODs[size_t(i)].renderers)
        {
            // Comparing instance IDs avoids resolving each stored reference to an object.
            if (entry.renderer.GetInstanceID() == id)
            {
                mask |= 1u << i;
                // One match settles this LOD; the outer loop goes on, since later LODs may list
                // the renderer too.
                break;
            }
        }
    }
}

// Forgets a renderer without touching its group pointer or its scene node, which are left to the
// caller.
void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] == renderer)
        {
            // The last entry fills the gap, so removal does not shift the rest, but the order of
            // the cache is not kept.
            m_CachedRenderers[i] = m_CachedRenderers.back();
            m_CachedRenderers.pop_back();
            return;
        }
    }
}

void LODGroup::OnTransformChanged(int changeMask)
{
    // Slot 0 (a disabled group) has no record of its own.
    if (m_LODGroupIndex <= 0)
        return;
    LODGroupManager& manager = GetLODGroupManager();
    const Vector3f point = GetWorldReferencePoint();
    // The world size depends on scale, so a scale change rewrites the whole record; after a move
    // or rotation the reference point is enough.
    if ((changeMask & kScaleChanged) != 0)
        manager.UpdateLODGroup(m_LODGroupIndex, *this, point, m_Size * GetWorldSpaceScale());
    else
        manager.SetWorldReferencePoint(m_LODGroupIndex, point);
}

void LODGroup::OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    // The cast holds because InitializeClass registers this callback for the LODGroup class, with
    // an int parameter that carries the change mask.
    static_cast<LODGroup*>(receiver)->OnTransformChanged(argument.intValue);
}

// Bounds.

void LODGroup::CalculateLocalBounds(MinMaxAABB& bounds) const
{
    const float infinity = std::numeric_limits<float>::infinity();
    // An inside-out box, which the first point encapsulated turns into a real one. If no renderer
    // contributes, or the group has no transform, the caller gets it back as it is and must be
    // ready for infinite corners.
    bounds = MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* groupTransform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (groupTransform == nullptr)
        return;
    const Matrix4x4f worldToLocal = groupTransform->GetWorldToLocalMatrix();
    // Goes through the full list, whether or not the group is registered; a renderer listed in two
    // LODs is measured twice with the same result.
    for (const LOD& lod : m_LODs)
    {
        for (const LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = entry.renderer;
            GameObject* rendererObject = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
            AABB local;
            if (rendererObject == nullptr || !CalculateLocalAABBOfRenderer(*rendererObject, local))
                continue;
            const Transform* boundsTransform = renderer->GetTransformForBounds();
            if (boundsTransform == nullptr)
                continue;
            Matrix4x4f toGroup = worldToLocal;
            // Applied right to left: from the renderer's bounds space to the world, then into the
            // group's space.
            toGroup *= boundsTransform->GetLocalToWorldMatrix();
            AABB transformed;
            TransformAABBSlow(local, toGroup, transformed);
            bounds.Encapsulate(transformed.m_Center - transformed.m_Extent);
            bounds.Encapsulate(transformed.m_Center + transformed.m_Extent);
        }
    }
}

// Class set-up.

void LODGroup::RegisterClass()
{
    // The base class record must exist before a class derived from it is registered, and the test
    // keeps it from being registered twice.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kLODGroupClassID, kComponentClassID, "LODGroup", sizeof(LODGroup),
                          &Object::ProduceHelper<LODGroup>, false);
}

// Hooks up the transform message, without which a moved group would keep its old reference point
// in the manager.
void LODGroup::InitializeClass()
{
    RegisterMessageCallback(kLODGroupClassID, kTransformChanged, &LODGroup::OnTransformChangedMessage, kMessageParameterInt);
}

// Just hands over the two functions above; the class is registered and initialised when the object
// system calls them.
void LODGroup::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kLODGroupClassID, &LODGroup::RegisterClass, &LODGroup::InitializeClass, nullptr, nullptr);
}

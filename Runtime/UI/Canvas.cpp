/*
 * Fits a UI canvas to the screen or to a camera, keeps it in its place in the canvas tree and
 * connects the CanvasManager to the player loop. An added canvas is listed either with the manager
 * or in its parent's m_NestedCanvases, and parent changes and consistency checks move it between
 * the two. Render mode, camera and scale factor are read from the root, reached by following
 * m_ParentCanvas, so that pointer has to be right before any of them is used. Tree and transform
 * changes mostly just set dirty flags, which later updates and GetBounds act on.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// Floor applied by the setters. It keeps the scale factor above zero, which
// UpdateCanvasRectTransform relies on when it divides by it.
const float kMinimumSetScale = 0.0001f;
// Higher floor applied by CheckConsistency: a scale of 0.0005 passes SetScaleFactor unchanged but
// becomes 0.001 at the next consistency check.
const float kMinimumLoadedScale = 0.001f;
const float kOverlayDepthRange = 1000.0f;

void Union(MinMaxAABB& bounds, const Vector3f& min, const Vector3f& max)
{
    bounds.m_Min = Min(bounds.m_Min, min);
    bounds.m_Max = Max(bounds.m_Max, max);
}

// Compares bit patterns instead of float values: 0.0 and -0.0 count as different, while a NaN
// equals a NaN with the same bits, so a matrix holding one does not force a new projection on
// every call.
bool SameBits(const float* a, const float* b, size_t count)
{
    uint32_t difference = 0;
    for (size_t i = 0; i < count; ++i)
        difference |= std::bit_cast<uint32_t>(a[i]) ^ std::bit_cast<uint32_t>(b[i]);
    return difference == 0;
}

// Without a screen manager both sizes are 0, and callers go on with an empty screen.
void GetScreenSize(float& width, float& height)
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(Canvas)

Canvas::Canvas(MemLabelId label) : Behaviour(label),
                                   m_Bounds(MakeEmptyCanvasBounds()) {}

Canvas::~Canvas() = default;

void Canvas::RegisterClass()
{
    // The base class record has to exist before a class naming it as its base is registered; the
    // test keeps Behaviour from being registered twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Canvas", sizeof(Canvas), &Object::ProduceHelper<Canvas>, false);
}

void Canvas::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Canvas::RegisterClass, &Canvas::InitializeClass, nullptr,
                                   &Canvas::CleanupClass);
}

void Canvas::InitializeClass()
{
    // The declared parameter kind has to match what the handler reads: this one takes the change
    // mask from argument.intValue.
    RegisterMessageCallback(kClassID, kTransformChanged, &Canvas::OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kClassID, kCanvasHierarchyChanged, &Canvas::OnCanvasHierarchyChangedMessage,
                            kMessageParameterNone);
    CreateCanvasManager();
    // The whole callback table is read, changed and written back, so entries set by other systems
    // survive.
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.canvasBatchesRenderModeTwo = &CanvasManager::SubmitWorldCanvases;
    loop.canvasBatchesRenderModeOne = &CanvasManager::SubmitCameraCanvases;
    loop.canvasRenderOverlays = &CanvasManager::RenderOverlays;
    loop.canvasPreUpdate = &CanvasManager::PreUpdate;
    loop.canvasUpdateRenderModeOne = &CanvasManager::UpdateCameraCanvases;
    loop.canvasSendWillRender = &CanvasManager::SendWillRenderCanvases;
    SetPlayerLoopCallbacks(loop);
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::updateOverlayCanvases,
                                     &CanvasManager::UpdateOverlays));
    GetGlobalCallbacks().beforeStandaloneCameraRender.Register(&CanvasManager::SubmitCanvasesForCamera);
}

void Canvas::CleanupClass()
{
    // Every hook into the manager is taken out before DestroyCanvasManager, so the loop and the
    // camera callbacks cannot call into a manager that is gone.
    GetGlobalCallbacks().beforeStandaloneCameraRender.Unregister(&CanvasManager::SubmitCanvasesForCamera);
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.canvasBatchesRenderModeTwo = nullptr;
    loop.canvasBatchesRenderModeOne = nullptr;
    loop.canvasRenderOverlays = nullptr;
    loop.canvasPreUpdate = nullptr;
    loop.canvasUpdateRenderModeOne = nullptr;
    loop.canvasSendWillRender = nullptr;
    SetPlayerLoopCallbacks(loop);
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::updateOverlayCanvases, nullptr));
    DestroyCanvasManager();
}

void Canvas::OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(argument.intValue);
}

void Canvas::OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageArgument&)
{
    Canvas& canvas = *static_cast<Canvas*>(receiver);
    // A canvas that is not added holds no place in the tree, so there is nothing to move.
    if (canvas.IsAddedToManager())
        canvas.UpdateParentCanvas();
}

// ---- Values of the root ----

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// Resolved from the root's reference on each call. A camera stored on a nested canvas has no
// effect while it is nested.
Camera* Canvas::GetCamera() const
{
    return GetRootCanvas().m_Camera.Resolve();
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
}

int Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    // Callers that see kRenderModeCamera can therefore count on GetCamera returning a camera at
    // that moment; it may still vanish once scripts run.
    if (root.m_RenderMode == kRenderModeCamera && root.GetCamera() == nullptr)
        return kRenderModeOverlay;
    return root.m_RenderMode;
}

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    // std::max returns its first argument when the comparison fails, so a NaN comes through here
    // unchanged and is caught by the test below. A value of 0 or less becomes 0.0001.
    value = std::max(value, kMinimumSetScale);
    if (std::isnan(value) || value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // The rect is refitted before the broadcast, so receivers already see the new size and scale.
    root.UpdateCanvasRectTransform(true);
    root.BroadcastDimensionsChange();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    value = std::max(value, kMinimumSetScale);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.BroadcastDimensionsChange();
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    // The nearest canvas that overrides the setting decides, otherwise the root. With root A,
    // child B overriding and grandchild C not overriding, C takes B's value.
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

void Canvas::SetSortingLayerID(int id)
{
    m_SortingLayerID = id;
    // Sorting compares the layer's index, not its ID, so the index is cached here. Without a tag
    // manager the previous index stays.
    if (TagManager* tags = GetTagManager())
        m_CachedSortingLayerValue = int16_t(tags->GetSortingLayerIndexFromUniqueID(uint32_t(id)));
}

void Canvas::BroadcastDimensionsChange()
{
    MessageArgument argument;
    GetGameObject().GetTransform()->BroadcastMessageAny(kRectTransformDimensionsChange, argument);
}

// ---- Life cycle ----

void Canvas::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    m_ElementList.MarkDirty();
    // The members have just been replaced by loaded values, so a canvas already in the tree has to
    // be fitted again.
    if (IsAddedToManager() && mode == kDefaultAwakeFromLoad)
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChange();
    }
    const int kSortingLayerRefreshModes = 1 | 4 | 8;
    // Transfer carries the layer ID but not the cached index, so the index is looked up again by
    // storing the same ID.
    if ((mode & kSortingLayerRefreshModes) != 0)
        SetSortingLayerID(m_SortingLayerID);
}

void Canvas::AddToManager()
{
    // m_ParentCanvas is still null for a canvas newly added, so it starts in the manager's list.
    // If UpdateParentCanvas then finds a parent, LeavePlace takes it out of that list again.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddCanvas(*this);
    MessageArgument argument;
    GetGameObject().GetTransform()->BroadcastMessageAny(kCanvasHierarchyChanged, argument);
    // Read after the broadcast, which may have given this canvas another parent and with it
    // another root.
    m_ElementList.rootWorldToLocal = GetRootWorldToLocal();
    m_ElementList.MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_ElementList.MarkDirty();
}

void Canvas::RemoveFromManager()
{
    // Has to come before m_ParentCanvas is cleared, since the parent pointer tells which list
    // holds this canvas.
    LeavePlace();
    MessageArgument argument;
    // Added canvases below answer by searching for their parent again; one that finds another
    // leaves this canvas's nested list by itself.
    GetGameObject().GetTransform()->BroadcastMessageAny(kCanvasHierarchyChanged, argument);
    m_ParentCanvas = nullptr;
    // Frees the meshes and property blocks but keeps the map entries, whose mesh is then null.
    CanvasBatchBuilder::ClearBatchMeshes(m_BatchMeshes);
    ClearElementList();
}

void Canvas::CleanupBeforeDestroy()
{
    // Normally done when the canvas left the managers; a canvas destroyed while never added
    // still owns its records and pending syncs.
    ClearElementList();
    Behaviour::CleanupBeforeDestroy();
}

void Canvas::ClearElementList()
{
    m_ElementList.Free();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetDirtyRenderers(*this);
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Only a root's stored mode counts, so a nested canvas with an odd value gives no warning.
    if (m_ParentCanvas == nullptr && (m_RenderMode < kRenderModeOverlay || m_RenderMode > kRenderModeWorld))
    {
        const GameObject* owner = GetGameObjectPtr();
        WarningStringObject(Format("Canvas '%s' has the unknown render mode %d and is not drawn",
                                   owner != nullptr ? owner->GetName() : "", m_RenderMode)
                                .c_str(),
                            GetInstanceID());
    }
    if (m_ScaleFactor < kMinimumLoadedScale)
        m_ScaleFactor = kMinimumLoadedScale;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        // Whether the canvas is found tells where it is now, and m_OverrideSorting tells where it
        // belongs. SetOverrideSorting only stores the flag; the move happens here. When the two
        // agree, neither list is touched.
        auto found = std::find(nested.begin(), nested.end(), this);
        if (found != nested.end() && m_OverrideSorting)
        {
            nested.erase(found);
            m_ParentCanvas->m_ElementList.hierarchyDirty = 1;
            manager->AddCanvas(*this);
        }
        else if (found == nested.end() && !m_OverrideSorting)
        {
            manager->RemoveCanvas(*this);
            nested.push_back(this);
            m_ParentCanvas->m_ElementList.hierarchyDirty = 1;
        }
    }
    // Done after the move above, so a canvas that has just joined the manager's list is sorted
    // with the others.
    if (manager != nullptr && GetRenderMode() == kRenderModeOverlay)
        manager->SortCanvases();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->QueryComponentExactType(kRectTransformClassID) == nullptr)
    {
        std::string error;
        // On failure the canvas stays usable without a rect transform: GetRectTransform returns
        // null and UpdateCanvasRectTransform does nothing.
        if (AddComponent(*gameObject, kRectTransformClassID, nullptr, &error) == nullptr)
            ErrorStringObject(error.c_str(), GetInstanceID());
    }
}

// ---- Place in the canvas tree ----

void Canvas::LeavePlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveCanvas(*this);
        return;
    }
    std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
    auto found = std::find(nested.begin(), nested.end(), this);
    if (found != nested.end())
        nested.erase(found);
    m_ParentCanvas->m_ElementList.hierarchyDirty = 1;
}

// Counterpart of LeavePlace, choosing the list by the same test. The nested list is not searched
// for an existing entry, so LeavePlace has to run first or the canvas would be listed twice.
void Canvas::TakePlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddCanvas(*this);
        return;
    }
    m_ParentCanvas->m_NestedCanvases.push_back(this);
    m_ParentCanvas->m_ElementList.hierarchyDirty = 1;
}

void Canvas::MarkBoundsDirtyUpward()
{
    // GetBounds on a clean canvas returns its stored box without asking the nested ones, so a
    // change below is only seen if every ancestor is flagged too.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = 1;
}

void Canvas::UpdateParentCanvas()
{
    Canvas* parent = nullptr;
    // Finds the nearest added canvas above. With A added, B below it not added and C below B, C's
    // search meets B, goes on from B's parent and settles on A. Running out of transforms or
    // canvases leaves parent null, which makes this canvas a root.
    for (Transform* t = GetGameObject().GetTransform()->GetParent(); t != nullptr;)
    {
        Canvas* found = CanvasRenderer::FindNearestCanvas(t->GetGameObject());
        if (found == nullptr || found->IsAddedToManager())
        {
            parent = found;
            break;
        }
        t = found->GetGameObject().GetTransform()->GetParent();
    }
    if (parent == m_ParentCanvas)
        return;
    if (m_ParentCanvas != nullptr)
    {
        // The old parent chain loses this canvas's box and the new chain gains it, so both are
        // flagged, the old one while m_ParentCanvas still leads to it.
        m_BoundsDirty = 1;
        m_ParentCanvas->MarkBoundsDirtyUpward();
    }
    if (parent != nullptr)
        parent->MarkBoundsDirtyUpward();
    // The order matters: LeavePlace needs the old parent and TakePlace the new one.
    LeavePlace();
    m_ParentCanvas = parent;
    TakePlace();
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsAddedToManager())
        return;
    // Handled first, because the parent decides which list the sibling change marks and which root
    // supplies the matrix below.
    if ((mask & kParentChanged) != 0)
        UpdateParentCanvas();
    if ((mask & kSiblingOrderChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_ElementList.hierarchyDirty = 1;
    m_ElementList.rootWorldToLocal = GetRootWorldToLocal();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_ElementList.batchesDirty = 1;
}

bool Canvas::NestedCanvasLess(const Canvas* a, const Canvas* b)
{
    // Overlay canvases ignore sorting layers. Canvases under one root share its mode, so asking
    // only a is enough.
    if (a->GetRenderMode() != kRenderModeOverlay && a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
        return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
    if (a->m_SortingOrder != b->m_SortingOrder)
        return a->m_SortingOrder < b->m_SortingOrder;
    // An order of -1 sorts last: 2, -1, 0 becomes 0, 2, -1. Two canvases at -1 compare as equal in
    // both directions, which the sort needs for a consistent ordering.
    if (a->m_NestedOrder == -1.0f)
        return false;
    if (b->m_NestedOrder == -1.0f)
        return true;
    return a->m_NestedOrder < b->m_NestedOrder;
}

// ---- Rect transform placement ----

RectTransform* Canvas::GetRectTransform() const
{
    Transform* transform = GetGameObject().GetTransform();
    return transform != nullptr && transform->GetClassID() == kRectTransformClassID ? static_cast<RectTransform*>(transform)
                                                                                    : nullptr;
}

void Canvas::UpdateCanvasRectTransform(bool placeInFrontOfCamera)
{
    const int mode = GetRenderMode();
    RectTransform* rect = GetRectTransform();
    // A camera-mode root whose camera does not resolve counts as an overlay; a stored mode that
    // is none of the three is placed nowhere, as it is drawn nowhere.
    const Camera* camera = mode == kRenderModeCamera ? GetCamera() : nullptr;
    // World canvases keep the transform they were given, and so do nested ones, whose rect is not
    // driven from here.
    if ((mode != kRenderModeOverlay && camera == nullptr) || m_ParentCanvas != nullptr || rect == nullptr)
        return;
    // The rect's setters tell its scripts ("OnRectTransformDimensionsChange"), which may destroy
    // this canvas or its camera at once: after each, a canvas that is gone stops, and the camera
    // is looked up again.
    const InstanceID self = GetInstanceID();
    const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
    // The change count is a cheap first test: the lookup by ID runs only if some object was made
    // or destroyed since the start. The ID is copied beforehand so that it can be used without
    // touching a destroyed canvas.
    const auto destroyed = [&] { return InstanceIDMap::GetChangeCount() != tableChanges && FindLiveObject(self) != this; };
    rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    if (destroyed())
        return;
    rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    if (destroyed())
        return;
    rect->SetPivot(Vector2f(0.5f, 0.5f));
    if (destroyed())
        return;
    if (camera != nullptr && (camera = GetCamera()) == nullptr)
        return;

    float width = 0.0f;
    float height = 0.0f;
    float scale = m_ScaleFactor;
    if (mode == kRenderModeOverlay)
        GetScreenSize(width, height);
    else
    {
        const Rectf target = camera->GetRenderTargetRect(true);
        width = target.width;
        height = target.height;
        const float kDegreesToRadians = 0.017453292f;
        // Height of the camera's view at the canvas plane, in world units. In perspective with
        // distance 100 and a 60 degree field of view it is 2 * 100 * tan(30°), about 115.47.
        const float planeHeight = camera->GetOrthographic()
                                      ? 2.0f * camera->GetOrthographicSize()
                                      : 2.0f * m_PlaneDistance * std::tan(camera->GetFieldOfView() * 0.5f * kDegreesToRadians);
        // World units per pixel times the scale factor. With the 115.47 above, a target 1080 high
        // and a factor of 1, the scale is about 0.107. An empty target uses a ratio of 1 instead
        // of dividing by zero.
        scale = (height == 0.0f || std::isnan(height) ? 1.0f : planeHeight / height) * m_ScaleFactor;
    }

    int changes = 0;
    // The size is divided by the factor that the scale is multiplied by, so the covered area stays
    // the same: a 1920x1080 overlay with factor 2 gets a size of 960x540 at scale 2.
    const Vector2f sizeDelta(width / m_ScaleFactor, height / m_ScaleFactor);
    // Setting an equal size is skipped, which spares scripts a notification when nothing changed.
    if (!(rect->GetSizeDelta() == sizeDelta))
    {
        rect->SetSizeDelta(sizeDelta);
        if (destroyed())
            return;
    }
    const Vector3f localScale(scale, scale, scale);
    if (!(rect->GetLocalScale() == localScale))
    {
        // Scale, rotation and camera placement are stored quietly and their bits gathered, so
        // listeners get one message below, once all of them are in place.
        rect->SetLocalScaleDeferred(localScale);
        changes |= kScaleChanged;
    }
    if (mode == kRenderModeOverlay)
    {
        // With the anchors at the corner and the pivot in the middle, half the screen size centres
        // the rect: 1920x1080 gives (960, 540).
        rect->SetAnchoredPosition(Vector2f(width * 0.5f, height * 0.5f));
        if (destroyed())
            return;
        if (!(rect->GetRotation() == Quaternionf::identity()))
        {
            rect->SetRotationWithoutNotification(Quaternionf::identity());
            changes |= kRotationChanged;
        }
    }
    else if (placeInFrontOfCamera)
        changes |= PlaceInFrontOfCamera();
    if (changes != 0)
    {
        rect->SendTransformChanged(changes);
        if (destroyed())
            return;
    }

    // A nested canvas's scripts may destroy nested canvases, which leave the list.
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
    {
        m_NestedCanvases[i]->UpdateCanvasRectTransform(true);
        if (destroyed())
            return;
    }
}

// Sends no message itself: the caller has to pass the returned bits to SendTransformChanged, or
// listeners miss the move. Returns 0 when nothing moved.
int Canvas::PlaceInFrontOfCamera()
{
    Camera* camera = GetCamera();
    if (camera == nullptr || m_ParentCanvas != nullptr)
        return 0;
    Transform& own = *GetGameObject().GetTransform();
    const Transform& cameraTransform = *camera->GetGameObject().GetTransform();
    // A camera at or below the canvas would be carried along by the move, so the canvas would
    // chase it further on each update.
    if (Transform::IsChildOrSameTransform(&cameraTransform, &own))
        return 0;
    const Quaternionf rotation = cameraTransform.GetRotation();
    // The camera's forward axis scaled by the plane distance: an unrotated camera at (0, 0, -10)
    // with distance 100 puts the canvas at (0, 0, 90).
    const Vector3f position =
        cameraTransform.GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f)) * m_PlaneDistance;
    int changes = 0;
    if (!(own.GetPosition() == position))
    {
        own.SetPositionWithoutNotification(position);
        changes |= kPositionChanged;
    }
    if (!(own.GetRotation() == rotation))
    {
        own.SetRotationWithoutNotification(rotation);
        changes |= kRotationChanged;
    }
    return changes;
}

Matrix4x4f Canvas::GetOverlayProjection() const
{
    // Made again only when the screen size or the root's matrix is not the one it was made from
    // (compared bit for bit): an unchanged overlay draws every frame with the same one.
    float screen[2];
    GetScreenSize(screen[0], screen[1]);
    const Matrix4x4f root = GetRootLocalToWorld();
    OverlayProjection& cached = m_OverlayProjection;
    if (!cached.valid || !SameBits(screen, cached.screen, 2) || !SameBits(root.m_Data, cached.rootLocalToWorld.m_Data, 16))
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, screen[0], 0.0f, screen[1], -kOverlayDepthRange, kOverlayDepthRange);
        // Batch vertices are stored in root-canvas space, so the root's matrix is applied first
        // and the pixel projection after it. On a screen 1920 wide, x = 960 lands at 0 in clip
        // space.
        MultiplyMatrices4x4(ortho, root, cached.projection);
        std::memcpy(cached.screen, screen, sizeof(screen));
        cached.rootLocalToWorld = root;
        cached.valid = true;
    }
    return cached.projection;
}

Matrix4x4f Canvas::GetRootLocalToWorld() const
{
    return GetRootCanvas().GetGameObject().GetTransform()->GetLocalToWorldMatrix();
}

Matrix4x4f Canvas::GetRootWorldToLocal() const
{
    return GetRootCanvas().GetGameObject().GetTransform()->GetWorldToLocalMatrix();
}

const MinMaxAABB& Canvas::GetBounds()
{
    // The result refers to the member, so its contents change when a later call recomputes the
    // box.
    if (m_BoundsDirty == 0)
        return m_Bounds;
    m_Bounds = MakeEmptyCanvasBounds();
    for (const auto& entry : m_BatchMeshes)
    {
        // Entries remain in the map after ClearBatchMeshes with a null mesh, and those add
        // nothing.
        if (entry.second.mesh != nullptr)
            Union(m_Bounds, entry.second.mesh->GetBounds().GetMin(), entry.second.mesh->GetBounds().GetMax());
    }
    // Canvases that override sorting are listed with the manager instead, so their boxes are not
    // part of this one. Asking a nested canvas also refreshes its own box and clears its flag.
    for (Canvas* nested : m_NestedCanvases)
    {
        const MinMaxAABB& bounds = nested->GetBounds();
        Union(m_Bounds, bounds.m_Min, bounds.m_Max);
    }
    m_BoundsDirty = 0;
    return m_Bounds;
}

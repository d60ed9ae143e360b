/*
 * Holds one object's vertices, colour, material and mask state and copies them into its records in
 * a canvas's element list. Setters and messages change the fields, set dirty bits and queue the
 * renderer with the CanvasManager; SyncDirtyState later writes just the marked parts into the
 * primary record and, where one is placed, the unmask record. PlaceInCanvas allocates those
 * records, while changes of hierarchy only flag the list. The records borrow the vertex memory, so
 * code that frees or replaces it must call PointRecordsAtVertices.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
const int kStencilMaterialHideFlags = 61;
const int kCanvasStencilReplace = 2;
const int kCanvasStencilZero = 1;
// Vertices and local bounds are left out: they are in the object's own space, so a move only needs
// a new matrix and the rect derived from it.
const uint16_t kTransformDirtyBits = CanvasRenderer::kDirtyOrder | CanvasRenderer::kDirtyAlpha |
                                     CanvasRenderer::kDirtyMaskKind | CanvasRenderer::kDirtyMatrix |
                                     CanvasRenderer::kDirtyRect;
// kDirtyForce is no step of its own and is absent from kSyncOrder; it lets SyncDirtyState go ahead
// while the game object is inactive, so a clear still reaches the records.
const uint16_t kClearDirtyBits = CanvasRenderer::kDirtyForce | CanvasRenderer::kDirtyColor |
                                 CanvasRenderer::kDirtyVertices | CanvasRenderer::kDirtyMaterial |
                                 CanvasRenderer::kDirtyBounds | CanvasRenderer::kDirtyRect;
// The order in which a sync applies the bits: the rect reads the matrix and bounds of the same
// sync, the material choice its mask kind.
const uint16_t kSyncOrder[] = {CanvasRenderer::kDirtyOrder, CanvasRenderer::kDirtyMatrix,
                               CanvasRenderer::kDirtyVertices, CanvasRenderer::kDirtyBounds,
                               CanvasRenderer::kDirtyRect, CanvasRenderer::kDirtyMaskKind,
                               CanvasRenderer::kDirtyColor, CanvasRenderer::kDirtyAlpha,
                               CanvasRenderer::kDirtyMaterial};

void OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(argument.intValue);
}

void OnCanvasGroupChangedMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(CanvasRenderer)

CanvasRenderer::~CanvasRenderer()
{
    FreeVertices();
}

void CanvasRenderer::RegisterClass()
{
    Object::RegisterClass(kClassID, kComponentClassID, "CanvasRenderer", sizeof(CanvasRenderer),
                          &Object::ProduceHelper<CanvasRenderer>, false);
}

void CanvasRenderer::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kClassID, kCanvasGroupChanged, &OnCanvasGroupChangedMessage, kMessageParameterNone);
}

void CanvasRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &CanvasRenderer::RegisterClass, &CanvasRenderer::InitializeClass, nullptr,
                                   nullptr);
}

Canvas* CanvasRenderer::FindNearestCanvas(const GameObject& gameObject)
{
    // Starts at the object itself, so a canvas on the same object wins over one above. Whether the
    // canvas is enabled is not looked at.
    for (const Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
    {
        const GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Component* canvas = owner->QueryComponentExactType(Canvas::kClassID))
            return static_cast<Canvas*>(canvas);
    }
    return nullptr;
}

Canvas* CanvasRenderer::GetCanvas() const
{
    return m_Canvas != 0 ? static_cast<Canvas*>(Object::IDToPointer(m_Canvas, 0)) : nullptr;
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    m_Canvas = canvas != nullptr ? canvas->GetInstanceID() : 0;
}

void CanvasRenderer::MarkDirty(uint16_t bits)
{
    m_DirtyFlags = uint16_t(m_DirtyFlags | bits);
}

// Queues under the canvas that m_Canvas names now, so call it after SetCanvas. Without a canvas or
// a manager nothing is queued, but the dirty bits stay set.
void CanvasRenderer::RegisterDirty()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddDirtyRenderer(GetCanvas(), *this);
}

void CanvasRenderer::UnregisterDirty()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveDirtyRenderer(GetCanvas(), *this);
}

void CanvasRenderer::MarkCanvasHierarchyDirty(Canvas& canvas)
{
    canvas.GetElementList().hierarchyDirty = 1;
    // Climbs through parents without records and stops after the first that has some: for C in an
    // empty B in a filled A, all three are flagged and nothing above A is.
    for (Canvas* parent = canvas.GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->GetElementList().hierarchyDirty = 1;
        if (!parent->GetElementList().records.empty())
            break;
    }
}

void CanvasRenderer::FreeVertices()
{
    if (m_Vertices != nullptr)
        ZOLVA_FREE(GetMemoryLabel(), m_Vertices);
    m_Vertices = nullptr;
    m_VertexCount = 0;
    // Runs after the fields are reset, so that the records lose the freed pointer at once and not
    // at the next sync.
    PointRecordsAtVertices();
}

void CanvasRenderer::PointRecordsAtVertices()
{
    for (CanvasElementHandle* handle : {&m_Primary, &m_Unmask})
    {
        if (!handle->IsPlaced())
            continue;
        CanvasElementRecord& record = handle->elementList->GetRecord(*handle);
        record.vertices = m_Vertices;
        record.vertexCount = m_VertexCount;
        handle->elementList->batchesDirty = 1;
    }
}

void CanvasRenderer::SetVertices(const UIVertex* vertices, int count)
{
    if (count < 0)
        count = 0;
    // An equal count reuses the block, and the pointers in the records stay valid. Going from 4 to
    // 6 vertices frees the old block before the copy, so the caller's array must not lie inside
    // it.
    if (count != m_VertexCount)
    {
        FreeVertices();
        if (count > 0)
            m_Vertices = static_cast<UIVertex*>(ZOLVA_MALLOC_ALIGNED(GetMemoryLabel(), sizeof(UIVertex) * size_t(count), 16));
        m_VertexCount = count;
        PointRecordsAtVertices();
    }
    if (count > 0)
        memcpy(m_Vertices, vertices, sizeof(UIVertex) * size_t(count));
    MarkDirty(kDirtyVertices | kDirtyBounds | kDirtyRect);
    RegisterDirty();
}

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    if (!(color == m_Color))
        m_Color = color;
    MarkDirty(kDirtyColor);
    RegisterDirty();
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    const InstanceID materialID = material != nullptr ? material->GetInstanceID() : 0;
    const InstanceID textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    const bool materialChanged = materialID != m_Material;
    const bool textureChanged = textureID != m_Texture;
    m_Material = materialID;
    m_Texture = textureID;
    if (materialChanged)
    {
        // The copies derive from the old material and must go with it; a change of texture alone
        // keeps them. m_Material is already the new ID, which CreateStencilMaterials resolves as
        // its source.
        DestroyStencilMaterials();
        if (m_IsMask)
            CreateStencilMaterials();
    }
    if (!materialChanged && !textureChanged)
        return;
    MarkDirty(kDirtyMaterial);
    RegisterDirty();
}

void CanvasRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    m_IsMask = isMask;
    if (isMask)
        CreateStencilMaterials();
    else
        DestroyStencilMaterials();
    if (m_Primary.IsPlaced())
        m_Primary.elementList->hierarchyDirty = 1;
    MarkDirty(kDirtyMaterial);
    RegisterDirty();
}

// m_IsMask survives. The material ID becomes 0, so the next SetMaterial with a material counts as
// a change and builds the stencil copies again for a mask.
void CanvasRenderer::Clear()
{
    FreeVertices();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    DestroyStencilMaterials();
    m_Material = 0;
    m_Texture = 0;
    MarkDirty(kClearDirtyBits);
    RegisterDirty();
}

// Expects both stencil IDs to be 0, since it overwrites them without destroying what they name:
// SetMaterial destroys the old copies first, and SetIsMask calls this only on the step from plain
// to mask. Without a live source material both IDs stay 0.
void CanvasRenderer::CreateStencilMaterials()
{
    Material* source = ResolveCanvasMaterial(m_Material);
    if (source == nullptr)
        return;
    const FastPropertyName stencil("_Stencil");
    const FastPropertyName stencilOp("_StencilOp");
    const FastPropertyName readMask("_StencilReadMask");
    const FastPropertyName writeMask("_StencilWriteMask");
    const bool hasStencil = source->HasProperty(stencil);
    // The sums below rely on s being a run of low bits (0, 1, 3, 7), so that s + 1 is the next
    // free bit. For s = 1 the mask copy gets read mask 1, write mask 2 and reference 3: it
    // compares the outer bit and writes only its own.
    const int s = int(source->GetFloat(stencil));
    // Only properties the source material declares are written; a copy gains nothing else.
    auto writeIfDeclared = [&](Material& copy, const FastPropertyName& name, int value) {
        if (hasStencil && source->HasProperty(name))
            copy.SetFloat(name, float(value));
    };

    Material* mask = Material::CreateMaterialCopy(*source, kStencilMaterialHideFlags);
    writeIfDeclared(*mask, stencilOp, kCanvasStencilReplace);
    writeIfDeclared(*mask, readMask, s);
    writeIfDeclared(*mask, writeMask, s + 1);
    writeIfDeclared(*mask, stencil, (s + 1) | s);
    m_MaskMaterial = mask->GetInstanceID();

    Material* unmask = Material::CreateMaterialCopy(*source, kStencilMaterialHideFlags);
    unmask->SetFloat(stencilOp, float(kCanvasStencilZero));
    unmask->SetFloat(FastPropertyName("_ColorMask"), 0.0f);
    // For s = 1 this copy gets read mask 3, write mask 2 and reference 3, so the zero operation
    // clears bit 2 and leaves the outer bit 1.
    writeIfDeclared(*unmask, readMask, (s + 1) | s);
    writeIfDeclared(*unmask, writeMask, s + 1);
    writeIfDeclared(*unmask, stencil, (s + 1) | s);
    m_UnmaskMaterial = unmask->GetInstanceID();
}

void CanvasRenderer::DestroyStencilMaterials()
{
    for (InstanceID* id : {&m_MaskMaterial, &m_UnmaskMaterial})
    {
        if (Material* material = ResolveCanvasMaterial(*id))
            DestroyObjectImmediately(material, false);
        *id = 0;
    }
}

// Places the renderer only when canvas is its nearest one. The nearest canvas, or null, is
// returned either way, so the caller can see whether it matched.
Canvas* CanvasRenderer::PlaceInCanvas(Canvas& canvas, int which)
{
    GameObject* gameObject = GetGameObjectPtr();
    Canvas* nearest = gameObject != nullptr ? FindNearestCanvas(*gameObject) : nullptr;
    SetCanvas(nearest);
    if (nearest != &canvas)
        return nearest;
    CanvasElementHandle& handle = which == kPlaceUnmask ? m_Unmask : m_Primary;
    // The old slot must be cleared before Allocate overwrites the handle; otherwise the old list
    // would still point at it and could release its new placement.
    if (handle.IsPlaced())
        handle.elementList->Release(handle);
    canvas.GetElementList().Allocate(handle);
    MarkDirty(kDirtyAll);
    RegisterDirty();
    return nearest;
}

void CanvasRenderer::SyncDirtyState()
{
    if (m_DirtyFlags == 0 || (!m_Primary.IsPlaced() && !m_Unmask.IsPlaced()))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if ((gameObject == nullptr || !gameObject->IsActive()) && (m_DirtyFlags & kDirtyForce) == 0)
        return;
    if (m_Primary.IsPlaced())
        SyncHandle(m_Primary, false, m_DirtyFlags);
    if (m_Unmask.IsPlaced())
        SyncHandle(m_Unmask, true, m_DirtyFlags);
    // Cleared after both handles, since the primary and unmask records need the same bits.
    m_DirtyFlags = 0;
}

void CanvasRenderer::SyncHandle(CanvasElementHandle& handle, bool isUnmask, uint16_t bits)
{
    CanvasElementList& list = *handle.elementList;
    CanvasElementRecord& record = list.GetRecord(handle);
    for (uint16_t bit : kSyncOrder)
    {
        if ((bits & bit) == 0)
            continue;
        switch (bit)
        {
            case kDirtyOrder:
                // The unmask record shares the order index of its primary: with the primary at 3
                // and the unmask at 7, both store 3. It is -1 when no primary is placed.
                record.orderIndex = !isUnmask ? handle.recordIndex : m_Primary.IsPlaced() ? m_Primary.recordIndex
                                                                                          : -1;
                break;
            case kDirtyMatrix:
            {
                const Transform* transform = GetGameObject().GetTransform();
                // Takes object space to world and then to the root's space, which the records of
                // one list share.
                MultiplyMatrices4x4(list.rootWorldToLocal, transform->GetLocalToWorldMatrix(), record.matrix);
                break;
            }
            case kDirtyVertices:
                record.vertices = m_Vertices;
                record.vertexCount = m_VertexCount;
                break;
            case kDirtyBounds:
                // Rebuilt from empty so that the box can shrink. Without vertices it stays empty,
                // and the rect made from it is zero.
                record.localBounds = MakeEmptyCanvasBounds();
                for (int i = 0; i < m_VertexCount; ++i)
                    record.localBounds.Encapsulate(m_Vertices[i].position);
                break;
            case kDirtyRect:
                // Uses the bounds stored in the record, so a move alone does not walk the vertices
                // again.
                record.canvasRect = CanvasRectOfBounds(record.localBounds, record.matrix);
                break;
            case kDirtyMaskKind:
                record.maskKind = isUnmask ? kCanvasElementUnmask : m_IsMask ? kCanvasElementMask
                                                                             : kCanvasElementPlain;
                break;
            case kDirtyColor:
                record.color = m_Color;
                break;
            case kDirtyAlpha:
            {
                Canvas* canvas = GetCanvas();
                // The walk stops below the canvas, so a group on the canvas object or above it is
                // not in this product.
                record.alpha = GetGroupAlpha(GetGameObject().GetTransform(),
                                             canvas != nullptr ? canvas->GetGameObject().GetTransform() : nullptr, 1.0f);
                break;
            }
            case kDirtyMaterial:
                // Reads the kind from the record, which is why kDirtyMaskKind comes earlier in the
                // order. A mask without stencil copies stores ID 0.
                record.material = record.maskKind == kCanvasElementUnmask ? m_UnmaskMaterial
                                  : record.maskKind == kCanvasElementMask ? m_MaskMaterial
                                                                          : m_Material;
                record.texture = m_Texture;
                break;
        }
        list.batchesDirty = 1;
    }
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    if ((mask & kParentChanged) != 0)
    {
        // Must precede SetCanvas: the queue entry is found through the old canvas in m_Canvas.
        UnregisterDirty();
        Canvas* nearest = FindNearestCanvas(GetGameObject());
        SetCanvas(nearest);
        if (nearest != nullptr)
        {
            // The record still sits in the former canvas's list, so that list is flagged as well
            // as the new one.
            if (m_Primary.IsPlaced() && m_Primary.elementList != &nearest->GetElementList())
                m_Primary.elementList->hierarchyDirty = 1;
            MarkCanvasHierarchyDirty(*nearest);
        }
        else if (m_Primary.IsPlaced())
            m_Primary.elementList->hierarchyDirty = 1;
    }
    if ((mask & kSiblingOrderChanged) != 0 && m_Primary.IsPlaced())
        m_Primary.elementList->hierarchyDirty = 1;
    if ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0)
    {
        Canvas* canvas = GetCanvas();
        // On a pixel-perfect canvas outside world mode, even a plain move is reported as a change
        // of dimensions.
        if (canvas != nullptr && canvas->GetRenderMode() != Canvas::kRenderModeWorld && canvas->GetPixelPerfect())
        {
            MessageArgument argument;
            GetGameObject().SendMessageAny(kRectTransformDimensionsChange, argument);
        }
    }
    // Nothing is queued for a flagged list, because PlaceInCanvas sets every bit and registers
    // when it places the record again. An unplaced renderer goes on and queues its bits.
    if (m_Primary.IsPlaced() && m_Primary.elementList->hierarchyDirty != 0)
        return;
    MarkDirty(kTransformDirtyBits);
    RegisterDirty();
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    MarkDirty(kDirtyAlpha);
    RegisterDirty();
}

void CanvasRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const int kAwakeModeBit1 = 2;
    // A renderer that is already placed needs no new flag. An inactive one, or a load with mode
    // bit 2, leaves the canvas untouched.
    if (gameObject == nullptr || !gameObject->IsActive() || m_Primary.IsPlaced() || (mode & kAwakeModeBit1) != 0)
        return;
    Canvas* nearest = FindNearestCanvas(*gameObject);
    SetCanvas(nearest);
    if (nearest != nullptr)
        MarkCanvasHierarchyDirty(*nearest);
}

void CanvasRenderer::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_Primary.IsPlaced())
        m_Primary.elementList->hierarchyDirty = 1;
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    // Released first, so that Clear frees the vertices with no record pointing at them, and so
    // that the list keeps no pointer to a handle about to die.
    if (m_Primary.IsPlaced())
        m_Primary.elementList->Release(m_Primary);
    if (m_Unmask.IsPlaced())
        m_Unmask.elementList->Release(m_Unmask);
    Clear();
    // Comes after Clear, which queues the renderer again; the other order would leave a dangling
    // pointer in the manager's set.
    UnregisterDirty();
    Component::CleanupBeforeDestroy();
}

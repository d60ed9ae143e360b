/*
 * Brings a canvas up to date in three ordered stages: a changed hierarchy gives the renderers new
 * records, the canvas manager has dirty renderers copy their state into them, and changed records
 * are turned into batch meshes. The hierarchyDirty and batchesDirty fields of m_ElementList decide
 * which stages run. The rebuild walks the transforms depth first, so records lie in hierarchy
 * order, with a nested canvas standing as one placeholder among them. A final pass numbers depths
 * with one counter that runs through nested canvases too.
 */
#include <algorithm>

#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

// Bringing a canvas up to date before it draws: the element list follows the hierarchy, renderers
// copy what changed, and the batch meshes are rebuilt only when a record changed.

namespace
{
// Every canvas renderer of the game object and its descendants, inactive ones included: a game
// object's own components in order, then each child in order.
void CollectRenderers(const Transform& transform, dynamic_array<CanvasRenderer*>& out)
{
    const GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) == CanvasRenderer::kClassID)
            out.push_back(static_cast<CanvasRenderer*>(&gameObject.GetComponentAtIndex(i)));
    }
    for (const Transform* child : transform.GetChildren())
        CollectRenderers(*child, out);
}
} // namespace

float Canvas::GetCanvasAlpha() const
{
    const Transform* own = GetGameObject().GetTransform();
    if (m_ParentCanvas == nullptr)
        return GetGroupAlpha(own, nullptr, 1.0f);
    // The recursion climbs to the outermost canvas, which passes 1 as the last argument; a nested
    // canvas passes its parent's result there instead.
    return GetGroupAlpha(own, m_ParentCanvas->GetGameObject().GetTransform(), m_ParentCanvas->GetCanvasAlpha());
}

bool Canvas::UpdateCanvas()
{
    // The rebuild precedes the sync because the sync copies into the records that the rebuild
    // hands out.
    if (m_ElementList.hierarchyDirty != 0)
        RebuildElementList();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(*this);
    if (m_ElementList.batchesDirty != 0)
    {
        // The groups' alpha matters only to a rebuild.
        const float alpha = GetCanvasAlpha();
        // At zero alpha the builder is given no records, but the list keeps them, so a later
        // rebuild with visible alpha has them at hand.
        const int recordCount = alpha > 0.0f ? int(m_ElementList.records.size()) : 0;
        CanvasBatchBuilder::BuildBatches(m_ElementList.records.data(), recordCount, m_BatchMeshes, alpha);
        m_ElementList.batchesDirty = 0;
        MarkBoundsDirtyUpward();
    }
    // Counted outside the branch: a canvas with nothing dirty still reports the batches of its
    // last build.
    size_t batches = 0;
    for (const auto& entry : m_BatchMeshes)
        batches += entry.second.GetBatchCount();
    return batches > 0;
}

void Canvas::RebuildElementList()
{
    dynamic_array<CanvasRenderer*> renderers(kMemTempAlloc);
    CollectRenderers(*GetGameObject().GetTransform(), renderers);
    m_ElementList.ReleaseAll();
    // -1 means "no placeholder yet"; real orders start at 0, so the two cannot be confused.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedOrder = -1.0f;

    dynamic_array<CanvasRenderer*> openMasks(kMemTempAlloc);
    int placeholders = 0;
    for (CanvasRenderer* renderer : renderers)
    {
        // A mask's unmask record follows its last descendant.
        while (!openMasks.empty() && openMasks.back() != renderer)
        {
            CanvasRenderer* mask = openMasks.back();
            if (Transform::IsChildOrSameTransform(renderer->GetGameObject().GetTransform(),
                                                  mask->GetGameObject().GetTransform()))
                break;
            mask->PlaceInCanvas(*this, CanvasRenderer::kPlaceUnmask);
            openMasks.pop_back();
        }
        if (renderer->GetIsMask())
            openMasks.push_back(renderer);
        // Renderers below nested canvases come through here as well; they get no record in this
        // list, and the canvas returned tells whose they are.
        Canvas* nearest = renderer->PlaceInCanvas(
            *this, renderer->GetIsMask() ? CanvasRenderer::kPlacePrimaryMask : CanvasRenderer::kPlacePrimary);
        if (nearest == nullptr || nearest == this)
            continue;
        // A nested canvas is one placeholder, at the position of its first element.
        Canvas* nested = nearest;
        // Climbs to the direct child of this canvas: for a renderer in B, nested in A, nested
        // here, the placeholder belongs to A.
        while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this)
            nested = nested->m_ParentCanvas;
        if (nested->m_NestedOrder == -1.0f)
        {
            MakeNestedCanvasRecord(*nested, m_ElementList.AppendRecord());
            nested->m_NestedOrder = float(placeholders++);
        }
    }
    // Masks whose descendants ended the walk had no later renderer to close them.
    while (!openMasks.empty())
    {
        openMasks.back()->PlaceInCanvas(*this, CanvasRenderer::kPlaceUnmask);
        openMasks.pop_back();
    }
    // The sort comes before the depths are assigned, since that pass takes m_NestedCanvases
    // strictly from front to back.
    std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &Canvas::NestedCanvasLess);
    AssignAbsoluteDepths();
    m_ElementList.batchesDirty = 1;
    m_ElementList.hierarchyDirty = 0;
}

void Canvas::MakeNestedCanvasRecord(Canvas& nested, CanvasElementRecord& record)
{
    record = CanvasElementRecord();
    record.isNestedCanvas = true;
    const Transform& transform = *nested.GetGameObject().GetTransform();
    MultiplyMatrices4x4(nested.m_ElementList.rootWorldToLocal, transform.GetLocalToWorldMatrix(), record.matrix);
    Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
    if (RectTransform* rectTransform = nested.GetRectTransform())
        rect = rectTransform->GetRect();
    // Without a rect transform the bounds shrink to a point at the nested canvas's origin.
    record.localBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0.0f), Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f));
    record.canvasRect = CanvasRectOfBounds(record.localBounds, record.matrix);
}

void Canvas::AssignAbsoluteDepths()
{
    Canvas* root = this;
    // Numbering restarts at 0 from the outermost canvas, or from the first one on the way up that
    // overrides sorting, so rebuilding a nested canvas renumbers its neighbours too.
    while (root->m_ParentCanvas != nullptr && !root->m_OverrideSorting)
        root = root->m_ParentCanvas;
    int counter = 0;
    root->AssignAbsoluteDepths(counter);
}

void Canvas::AssignAbsoluteDepths(int& counter)
{
    int position = 0;
    size_t next = 0;
    for (CanvasElementHandle* handle : m_ElementList.handles)
    {
        if (handle != nullptr)
        {
            // A recordIndex ahead of position is a gap filled by nested canvases, which take their
            // numbers first. For two successive handles with recordIndex 0 and 2, position is 1 at
            // the second, so one nested canvas is numbered between them.
            while (position < handle->recordIndex && next < m_NestedCanvases.size())
            {
                m_NestedCanvases[next++]->AssignAbsoluteDepths(counter);
                ++position;
            }
            handle->absoluteDepth = counter++;
        }
        ++position;
    }
    // Nested canvases not reached in the loop are numbered after this canvas's own elements.
    while (next < m_NestedCanvases.size())
        m_NestedCanvases[next++]->AssignAbsoluteDepths(counter);
}

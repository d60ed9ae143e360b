/*
 * Draws a material over the renderers that lie inside a projector's volume. While registered with
 * the render manager, the projector is called through RenderRenderable, which derives its matrices
 * from the transform and clip settings, filters the camera's visible nodes and redraws the
 * remaining ones with its own shader passes. CheckConsistency keeps the settings usable for the
 * divisions in those matrices. The device's world and view matrices are shared state, so they are
 * saved before drawing and put back afterwards.
 */
#include "Runtime/Lighting/Projector.h"

#include <cmath>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Projector)

namespace
{
const float kMinimumClipDistance = 0.01f;
// A zero field of view, aspect or orthographic size would give the projection no extent to divide
// by.
const float kMinimumMagnitude = 1e-8f;

// At least 1e-8 in magnitude; -0 counts as positive.
float KeepAwayFromZero(float value)
{
    // 0 becomes 1e-8 and -1e-9 becomes -1e-8. NaN fails both comparisons and also becomes 1e-8.
    if (std::fabs(value) >= kMinimumMagnitude)
        return value;
    return value < 0.0f ? -kMinimumMagnitude : kMinimumMagnitude;
}

int BuiltinMatrixIndex(const char* name)
{
    int index = -1;
    FindBuiltinMatrixParam(name, index);
    return index;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(x, y, z));
    return matrix;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, y, z));
    return matrix;
}

// Takes left by value, so the caller's matrix is unchanged. The right factor applies to a point
// first, so the chains below read from right to left.
Matrix4x4f Product(Matrix4x4f left, const Matrix4x4f& right)
{
    left *= right;
    return left;
}

// The identity with the depth moved into the first coordinate.
Matrix4x4f DepthToX()
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = 0.0f;
    matrix.Get(0, 2) = 1.0f;
    return matrix;
}

// Asks the renderer's own material in that slot, not the projector's. A missing material, shader
// or runtime shader counts as not ignoring, so that slot is drawn.
bool IgnoresProjectors(const BaseRenderer& renderer, int materialIndex)
{
    const PPtr<Material> reference = renderer.GetMaterial(materialIndex);
    const Material* material = reference.GetInstanceID() != 0 ? reference.Resolve() : nullptr;
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->ignoreProjector;
}
} // namespace

Projector::Projector(MemLabelId label) : Behaviour(label) {}

Projector::~Projector() = default;

void Projector::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Projector", sizeof(Projector), &Object::ProduceHelper<Projector>,
                          false);
}

void Projector::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Projector::RegisterClass, &Projector::InitializeClass, nullptr, nullptr);
}

void Projector::InitializeClass()
{
    // The second name of each pair is the one Transfer uses; the first is the spelling it
    // replaces.
    RegisterRenamedField("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterRenamedField("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::SetDefaults()
{
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0u;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic volume may run backwards, so only the gap is enforced, on the side where
        // far already lies. With near 5, a far of 5 becomes 5.01 and a far of 4.995 becomes 4.99.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < kMinimumClipDistance)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - kMinimumClipDistance
                                                              : m_NearClipPlane + kMinimumClipDistance;
    }
    else
    {
        // Near is corrected first because far is measured against it: near 0 and far 0 become 0.01
        // and 0.02.
        if (m_NearClipPlane < kMinimumClipDistance)
            m_NearClipPlane = kMinimumClipDistance;
        if (m_FarClipPlane < m_NearClipPlane + kMinimumClipDistance)
            m_FarClipPlane = m_NearClipPlane + kMinimumClipDistance;
    }
    m_FieldOfView = KeepAwayFromZero(m_FieldOfView);
    m_AspectRatio = KeepAwayFromZero(m_AspectRatio);
    m_OrthographicSize = KeepAwayFromZero(m_OrthographicSize);
}

// Queue 2000 and a null material give 2501; another queue, such as 3000, is returned unchanged.
int Projector::GetRenderQueueFor(const Material* material)
{
    if (material == nullptr)
        return kDefaultQueue;
    const int queue = material->GetActualRenderQueue();
    return queue == kOpaqueQueue ? kDefaultQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    // Removing first keeps the projector from being listed twice and lets a repeated call pick up
    // the material's present queue. SetMaterial alone does not move it.
    manager.RemoveRenderable(this);
    manager.AddRenderable(this, GetRenderQueueFor(GetMaterial()));
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

Material* Projector::GetMaterial() const
{
    return m_Material.GetInstanceID() != 0 ? m_Material.Resolve() : nullptr;
}

void Projector::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The orthographic size is half the height: size 10 with aspect 1.5 spans -15 to 15 across
        // and -10 to 10 up.
        const float halfWidth = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

void Projector::ComputeMatrices(ProjectorMatrices& matrices) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Matrix4x4f worldToProjector;
    if (transform != nullptr)
        worldToProjector = transform->GetWorldToLocalMatrixNoScale();
    else
        worldToProjector.SetIdentity();
    const Matrix4x4f projection = GetProjectionMatrix();
    // Projector space looks along +z; the projection expects -z.
    const Matrix4x4f view = Product(Scale(1.0f, 1.0f, -1.0f), worldToProjector);

    // Maps the volume's cross-section to texture coordinates 0 to 1. Halving x and y before the
    // projection turns its -1 to 1 into -0.5 to 0.5, and the translation adds 0.5. In perspective
    // that shift is multiplied by w, so it is still 0.5 after the divide.
    matrices.projection = Product(Product(Product(Translation(0.5f, 0.5f, 0.0f), projection), Scale(1.0f, 1.0f, -1.0f)),
                                  Product(Scale(0.5f, 0.5f, 1.0f), worldToProjector));
    const float inverseFar = 1.0f / m_FarClipPlane;
    // The first coordinate becomes depth over far: with far 100, a point 25 units ahead gets 0.25.
    matrices.distance = Product(Product(DepthToX(), Scale(inverseFar, inverseFar, inverseFar)), worldToProjector);
    // The first coordinate becomes (depth - near) / (far - near): with near 0.1 and far 100, depth
    // 50.05 gives 0.5. Far and near must differ, which is the gap CheckConsistency puts between
    // them.
    const float inverseRange = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    matrices.clip = Product(Product(Product(DepthToX(), Scale(inverseRange, inverseRange, inverseRange)),
                                    Translation(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane)),
                            worldToProjector);
    matrices.frustum = Product(projection, view);
}

void Projector::RenderRenderable(const CameraCullData& cullData, ShaderGlobalState& passState)
{
    Material* material = GetMaterial();
    if (material == nullptr || cullData.replacementShader != nullptr)
        return;
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    const GameObject* gameObject = GetGameObjectPtr();
    if (camera == nullptr || gameObject == nullptr || (camera->GetCullingMask() & (1u << gameObject->GetLayer())) == 0)
        return;
    Shader* shader = material->GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return;

    // Looked up once, on the first draw that gets this far, and reused by all projectors.
    static const int s_ProjectorMatrix = BuiltinMatrixIndex("_Projector");
    static const int s_DistanceMatrix = BuiltinMatrixIndex("_ProjectorDistance");
    static const int s_ClipMatrix = BuiltinMatrixIndex("_ProjectorClip");
    GfxDevice& device = GetGfxDevice();
    // Copied by value, because the draws below overwrite the device's world matrix.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    ProjectorMatrices matrices;
    ComputeMatrices(matrices);
    // Draws the passes of the first subshader; the check for an empty list above makes this index
    // valid.
    const int passCount = runtime->subShaders[0]->passCount;
    Plane planes[6];
    // The frustum matrix starts from world space, so the planes are in world space too and can be
    // tested against each node's world bounds directly.
    ExtractProjectionPlanes(matrices.frustum, planes);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();

    for (const VisibleNode& node : cullData.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || !IntersectAABBPlaneBounds(node.worldAABB, planes, 6))
            continue;
        // Each bit stands for one layer: a renderer on layer 3 is skipped when the mask contains
        // 8.
        if ((m_IgnoreLayers.m_Bits & (1u << renderer->GetLayer())) != 0)
            continue;
        // Refreshes stale transform information (and clears its dirty flags) before the matrix is read.
        AABB worldBounds;
        renderer->GetWorldAABB(worldBounds);
        const Matrix4x4f& world = renderer->GetWorldMatrix();
        // The projector matrices start from world space while the mesh's vertices are in object
        // space, so the renderer's world matrix is multiplied in for each renderer.
        builtins.SetMatrix(s_ProjectorMatrix, Product(matrices.projection, world));
        builtins.SetMatrix(s_DistanceMatrix, Product(matrices.distance, world));
        builtins.SetMatrix(s_ClipMatrix, Product(matrices.clip, world));
        device.SetWorldMatrixAndType(world, uint32_t(renderer->GetTransformType()));
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels = material->SetPassWithShader(pass, shader, passState, 0);
            // Without channel assignments there is nothing to draw this pass with, so the next one
            // is tried.
            if (channels == nullptr)
                continue;
            // The projector's pass stays bound for all slots; the renderer's own materials decide
            // just which subsets are left out.
            for (int k = 0; k < renderer->GetMaterialCount(); ++k)
            {
                if (!IgnoresProjectors(*renderer, k))
                    renderer->Render(renderer->GetSubsetIndex(k), *channels);
            }
        }
    }

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

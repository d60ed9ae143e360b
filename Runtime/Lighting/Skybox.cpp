/*
 * Draws the sky around a camera with a material's passes: a subshader of exactly six passes goes
 * on the faces of a box, any other on a sphere. RenderCameraSkybox picks the material,
 * RenderSkybox sets the matrices and the sun constants, and DrawSkyboxMaterial chooses the mesh
 * and issues the draws. Both meshes are built on first use and kept in file-level statics until
 * ReleaseSkyboxMeshes, which has to run while the device that made them is still current. A second
 * shared static, the probe depth, blacks out the sun colour while a reflection probe renders.
 */
#include "Runtime/Lighting/Skybox.h"

#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/VertexData/VertexData.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace
{
// Position, colour and the first texture coordinates.
const uint32_t kSkyChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
const uint32_t kWhite = 0xFFFFFFFFu;

struct BoxVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
// Upload copies stride × count bytes straight out of an array of these, so the struct must match
// the layout's stride without padding: 12 + 4 + 8 = 24.
static_assert(sizeof(BoxVertex) == 24);

struct SphereVertex
{
    Vector3f position;
    uint32_t color;
    Vector3f direction;
};
// Same rule as for the box, with a three-float coordinate: 12 + 4 + 12 = 28.
static_assert(sizeof(SphereVertex) == 28);

// Corners a, b, c, d of each face, drawn as (a, b, c) and (a, c, d).
const Vector3f kFaces[6][4] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}};

// A vertexCount of 0 marks a mesh as not built yet; GetBox and GetSphere test that and not the
// buffer.
struct SkyMesh
{
    VertexBuffer* buffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    uint32_t stride = 0;
    int vertexCount = 0;
};

SkyMesh s_Box;
SkyMesh s_Sphere;
// A count and not a flag, so that nested probe scopes end correctly.
int s_ProbeRenderDepth = 0;

// Only the channels in kSkyChannels enter the layout. The two meshes differ just in
// texCoordDimension, 2 for the box and 3 for the sphere. The stride is set even when there is no
// format manager and the result is null.
VertexDeclaration* DeclarationFor(int texCoordDimension, uint32_t& stride)
{
    VertexChannelFormatAndDimension formats[kShaderChannelCount] = {
        {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, uint8_t(texCoordDimension)}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}};
    VertexChannelsLayout layout;
    stride = VertexData::GetDefaultChannelLayout(kSkyChannels, formats, layout.channels);
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    return manager != nullptr ? manager->GetVertexFormatForLayout(layout)->GetVertexDeclaration(kSkyChannels) : nullptr;
}

// Needs mesh.stride, so DeclarationFor has to have run on the mesh first. Setting vertexCount is
// what marks the mesh as built.
void Upload(GfxDevice& device, SkyMesh& mesh, const void* data, int vertexCount)
{
    mesh.buffer = device.CreateVertexBuffer();
    if (mesh.buffer != nullptr)
        device.UpdateVertexBuffer(mesh.buffer, 0, 0, int(mesh.stride) * vertexCount, data);
    mesh.vertexCount = vertexCount;
}

// Face f takes vertices f * 6 to f * 6 + 5, in the order of kFaces; the drawing code relies on
// this to pick one face by its first vertex.
const SkyMesh& GetBox(GfxDevice& device)
{
    if (s_Box.vertexCount == 0)
    {
        s_Box.declaration = DeclarationFor(2, s_Box.stride);
        BoxVertex vertices[36];
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int face = 0; face < 6; ++face)
        {
            for (int i = 0; i < 6; ++i)
            {
                const int c = corners[i];
                // For example face 1 with i = 4 has c = 2, so vertex 10 is (-1, -1, -1) with
                // coordinates (1, 0). On the four side faces v is 1 along the upper edge.
                vertices[face * 6 + i] = BoxVertex{kFaces[face][c], kWhite, uv[c][0], uv[c][1]};
            }
        }
        Upload(device, s_Box, vertices, 36);
    }
    return s_Box;
}

const SkyMesh& GetSphere(GfxDevice& device)
{
    if (s_Sphere.vertexCount == 0)
    {
        s_Sphere.declaration = DeclarationFor(3, s_Sphere.stride);
        std::vector<Vector3f> directions;
        BuildSkySphere(directions);
        std::vector<SphereVertex> vertices;
        vertices.reserve(directions.size());
        // The points lie on the unit sphere, so a position is also the view direction, which goes
        // into the texture coordinates.
        for (const Vector3f& d : directions)
            vertices.push_back(SphereVertex{d, kWhite, d});
        Upload(device, s_Sphere, vertices.data(), int(vertices.size()));
    }
    return s_Sphere;
}

void Draw(GfxDevice& device, const SkyMesh& mesh, int firstVertex, int vertexCount, const ChannelAssigns& channels)
{
    VertexStreamSource stream;
    stream.buffer = mesh.buffer;
    stream.stride = mesh.stride;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = uint32_t(firstVertex);
    range.vertexCount = uint32_t(vertexCount);
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, mesh.declaration, channels);
}

// Normalizing lifts the midpoint of the chord back onto the unit sphere. It needs a and b not to
// be opposite; the coarsest edges here join perpendicular axes, so the sum is not zero.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize(a + b);
}

void Emit(std::vector<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Splits triangles with no vertex far from the horizon along their flattest edge.
void RefineNearHorizon(std::vector<Vector3f>& triangles, float threshold)
{
    std::vector<Vector3f> out;
    out.reserve(triangles.size() * 2);
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        // v, and p, q and r below, point into triangles, which stays untouched until the swap at
        // the end; new vertices go to out only.
        const Vector3f* v = &triangles[t];
        const float highest = std::max({std::fabs(v[0].y), std::fabs(v[1].y), std::fabs(v[2].y)});
        if (highest > threshold)
        {
            Emit(out, v[0], v[1], v[2]);
            continue;
        }
        // The edge (p, q) with the smallest height change; r opposite, winding kept as (r, p, q).
        int flattest = 0;
        // Ties keep the earlier edge because the comparison below is strict. With heights 0, 0 and
        // 0.38 the edge from v[0] to v[1] wins with a change of 0, and the new vertices land at a
        // height of about 0.2.
        float smallest = std::fabs(v[1].y - v[0].y);
        for (int e = 1; e < 3; ++e)
        {
            const float dy = std::fabs(v[(e + 1) % 3].y - v[e].y);
            if (dy < smallest)
            {
                smallest = dy;
                flattest = e;
            }
        }
        const Vector3f& p = v[flattest];
        const Vector3f& q = v[(flattest + 1) % 3];
        const Vector3f& r = v[(flattest + 2) % 3];
        // The edges rp and rq are halved and pq stays whole, so one triangle becomes three: the
        // tip at r and a quad p, q, mrq, mrp cut in two.
        const Vector3f mrp = Midpoint(r, p);
        const Vector3f mrq = Midpoint(r, q);
        Emit(out, r, mrp, mrq);
        // Cuts the quad along its shorter diagonal, which avoids slivers. Both branches keep the
        // winding of (r, p, q).
        if (SqrMagnitude(mrq - p) > SqrMagnitude(mrp - q))
        {
            Emit(out, mrp, p, q);
            Emit(out, mrq, mrp, q);
        }
        else
        {
            Emit(out, mrq, mrp, p);
            Emit(out, mrq, p, q);
        }
    }
    triangles.swap(out);
}
} // namespace

Skybox::Skybox(MemLabelId label) : Behaviour(label) {}

Skybox::~Skybox() = default;

// All six hand over to Transfer, so the serialized fields are described in one place for every
// stream type.
void Skybox::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void Skybox::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void Skybox::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void Skybox::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void Skybox::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void Skybox::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

// An instance ID of 0 means no material was assigned; GetCameraSkyboxMaterial then falls back to
// the render settings.
Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.GetInstanceID() != 0 ? m_CustomSkybox.Resolve() : nullptr;
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

void Skybox::RegisterClass()
{
    // The base class must be known before a class that names it as parent, whichever order the
    // classes are registered in.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Skybox", sizeof(Skybox), &Object::ProduceHelper<Skybox>, false);
}

void Skybox::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Skybox::RegisterClass, nullptr, nullptr, nullptr);
}

void BuildSkySphere(std::vector<Vector3f>& triangles)
{
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    // An octahedron of 8 triangles, one per octant. Each pass below turns a triangle into four
    // with the same winding: 8, 32, then 128.
    triangles = {py, nz, px, py, px, pz, py, pz, nx, py, nx, nz, ny, px, nz, ny, pz, px, ny, nx, pz, ny, nz, nx};
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<Vector3f> out;
        out.reserve(triangles.size() * 4);
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            const Vector3f ab = Midpoint(a, b), ac = Midpoint(a, c), bc = Midpoint(b, c);
            Emit(out, a, ab, ac);
            Emit(out, ab, b, bc);
            Emit(out, bc, ac, ab);
            Emit(out, c, ac, bc);
        }
        triangles.swap(out);
    }
    // Adds detail in a band around the horizon. The first call splits 7 of the 16 triangles in
    // each octant, giving 72 + 56 * 3 = 240; the second works on that result, so triangles within
    // a height of 0.25 are split again.
    RefineNearHorizon(triangles, 0.5f);
    RefineNearHorizon(triangles, 0.25f);
}

void SetupSkyboxSunParams(GfxDevice& device)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    Vector3f direction(0.0f, 0.0f, -1.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun != nullptr)
    {
        // Points from the scene towards the sun, against the light's travel. The w of 0 below
        // marks it as a direction and not a position.
        direction = -sun->GetWorldForward();
        const ColorRGBA& final = sun->GetFinalColor();
        // A probe render keeps the sun's direction but gets a black colour, the same colour as
        // with no sun at all.
        if (s_ProbeRenderDepth == 0)
            color = Vector4f(final.r, final.g, final.b, final.a);
    }
    SetBuiltinVector("_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    SetBuiltinVector("_LightColor0", color);
    device.DisableLights(0);
    BatchRenderer batch;
    SHTracker harmonics(batch);
    batch.ApplyProperties();
}

// In stereo the projection is left as the caller passed it, so the box has to fit inside the real
// far plane: far 1000 gives a half size of about 571.6 and corners at a distance of 990. Otherwise
// the scale is ten times the far distance, which works only because the projection is rewritten
// below.
void CalculateSkyboxMatrices(const Camera& camera, bool stereo, Matrix4x4f& world, Matrix4x4f& projection)
{
    // 1/sqrt(3) keeps the box's corners inside the far plane as well.
    const float scale = stereo ? camera.GetProjectionFar() * 0.99f * 0.57735026f : camera.GetProjectionFar() * 10.0f;
    world.SetTranslate(camera.GetPosition());
    Matrix4x4f scaling;
    scaling.SetScale(Vector3f(scale, scale, scale));
    world *= scaling;
    if (stereo)
        return;
    // Depth pinned just inside the far plane whatever the distance, with a near plane close enough
    // that the scaled sky is never clipped.
    const float nearPlane = camera.GetProjectionNear() * 0.01f;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetSkyboxProjectionMatrix(nearPlane);
    // With a perspective matrix, depth at distance d becomes 0.999999 - 1.999999 * nearPlane / d:
    // -1 at the near plane and never quite 1 however far away. For a camera near of 1, nearPlane
    // is 0.01 and d = 1000 gives about 0.99998.
    projection.m_Data[10] = -0.999999f;
    projection.m_Data[11] = -1.0f;
    projection.m_Data[14] = -1.999999f * nearPlane;
}

void RenderSkybox(Material* material, Camera& camera)
{
    // RenderCameraSkybox passes its lookup result on unchecked, so a camera without a sky material
    // ends here.
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState saved(device);
    Matrix4x4f world;
    // Starts from the device's current projection because the stereo path does not write one.
    Matrix4x4f projection = device.GetProjectionMatrix();
    CalculateSkyboxMatrices(camera, camera.IsStereoEnabled(), world, projection);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);

    SetupSkyboxSunParams(device);
    DrawSkyboxMaterial(*material, device);
}

// Expects the matrices and sun constants to be set already, as RenderSkybox does.
void DrawSkyboxMaterial(Material& material, GfxDevice& device)
{
    Shader* shader = material.GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int subShaderIndex = runtime != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= runtime->subShaders.size())
        return;
    ShaderGlobalState& state = GetShaderGlobalState();
    const Quorvel::SubShader& subShader = *runtime->subShaders[size_t(subShaderIndex)];
    // The pass count alone selects the box: pass i draws face i, and its light mode is not looked
    // at. A face whose pass is a grab or cannot be set is left undrawn.
    if (subShader.passCount == 6)
    {
        const SkyMesh& box = GetBox(device);
        for (int face = 0; face < 6; ++face)
        {
            if (subShader.passes[size_t(face)]->kind == Quorvel::Pass::kKindGrab)
                continue;
            if (const ChannelAssigns* channels = material.SetPassWithShader(face, shader, state, subShaderIndex))
                Draw(device, box, face * 6, 6, *channels);
        }
        return;
    }
    const SkyMesh& sphere = GetSphere(device);
    for (int p = 0; p < subShader.passCount; ++p)
    {
        const Quorvel::Pass& pass = *subShader.passes[size_t(p)];
        // On the sphere, passes are drawn over one another in order, and only those whose light
        // mode makes sense without per-object lighting.
        const int mode = pass.state.lightMode;
        if (pass.kind == Quorvel::Pass::kKindGrab ||
            (mode != Quorvel::kLightModeAlways && mode != Quorvel::kLightModeVertex && mode != Quorvel::kLightModeForwardBase))
            continue;
        if (const ChannelAssigns* channels = material.SetPassWithShader(p, shader, state, subShaderIndex))
            Draw(device, sphere, 0, sphere.vertexCount, *channels);
    }
}

// Draws one box face for callers that set up their own matrices. False means the material has no
// usable six-pass subshader or pass is out of range; true does not promise a draw, since a grab
// pass or one that cannot be set also returns true.
bool DrawSkyboxMaterialFace(Material& material, GfxDevice& device, int pass)
{
    Shader* shader = material.GetShader();
    const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int subShaderIndex = runtime != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= runtime->subShaders.size())
        return false;
    const Quorvel::SubShader& subShader = *runtime->subShaders[size_t(subShaderIndex)];
    if (subShader.passCount != 6 || pass < 0 || pass >= 6)
        return false;
    if (subShader.passes[size_t(pass)]->kind == Quorvel::Pass::kKindGrab)
        return true;
    if (const ChannelAssigns* channels = material.SetPassWithShader(pass, shader, GetShaderGlobalState(), subShaderIndex))
        Draw(device, GetBox(device), pass * 6, 6, *channels);
    return true;
}

Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObjectPtr();
    const auto* own =
        gameObject != nullptr ? static_cast<const Skybox*>(gameObject->QueryComponentExactType(Skybox::kClassID)) : nullptr;
    if (own != nullptr && own->GetEnabled())
    {
        // A disabled component, or one whose material is missing, does not hide the sky of the
        // render settings; the search goes on there.
        if (Material* material = own->GetMaterial())
            return material;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const PPtr<MaterialTypeName>& sky = settings->GetData().m_SkyboxMaterial;
    // The settings hold the reference under another pointer type, so it is rebuilt from its
    // instance ID as a Material reference.
    return sky.GetInstanceID() != 0 ? PPtr<Material>(sky.GetInstanceID()).Resolve() : nullptr;
}

void RenderCameraSkybox(Camera& camera)
{
    if (camera.GetClearFlags() == Camera::kSkybox)
        RenderSkybox(GetCameraSkyboxMaterial(camera), camera);
}

ReflectionProbeRenderScope::ReflectionProbeRenderScope()
{
    // Two nested scopes count 1, 2, 1, 0, so leaving the inner one does not end the outer one's
    // probe render.
    ++s_ProbeRenderDepth;
}

ReflectionProbeRenderScope::~ReflectionProbeRenderScope()
{
    --s_ProbeRenderDepth;
}

bool IsRenderingReflectionProbe()
{
    return s_ProbeRenderDepth != 0;
}

void ReleaseSkyboxMeshes()
{
    // Without a device nothing is deleted and the statics keep their values.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (SkyMesh* mesh : {&s_Box, &s_Sphere})
    {
        if (mesh->buffer != nullptr)
            device.DeleteVertexBuffer(mesh->buffer);
        *mesh = SkyMesh();
    }
}

/*
 * Draws the same three billboards in two ways on a real GLES device and requires identical pixels.
 * The first picture draws the entry mesh once per billboard, with the size in the world matrix;
 * the second passes position and size to the batch manager as instances and draws them as one run.
 * Both use the pass applied once at the start, so a difference comes from the geometry or instance
 * values and not from the shader.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"

namespace
{
// Expands a billboard vertex as billboard shaders do, facing the screen: the instance values come
// from "_InstanceData" for a billboard drawn alone and from uv1 for a batched one (the other is
// zero), the size from the world matrix's scale times the instance's width and height.
const char* const kBillboardProgram =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "in highp vec4 _glesMultiTexCoord0;\n"
    "in highp vec4 _glesMultiTexCoord1;\n"
    "uniform highp mat4 _Object2World;\n"
    "uniform highp vec4 _InstanceData;\n"
    "void main() {\n"
    "  highp vec4 instance = _InstanceData + _glesMultiTexCoord1;\n"
    "  highp vec3 centre = (_Object2World * vec4(_glesVertex.xyz, 1.0)).xyz;\n"
    "  highp vec2 scale = vec2(length(_Object2World[0].xyz), length(_Object2World[1].xyz)) * instance.xy;\n"
    "  gl_Position = vec4(centre.xy + _glesMultiTexCoord0.xy * scale, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n"
    "#endif\n";

using BillboardMesaTest = MesaCurrentDeviceTest;
} // namespace

TEST_F(BillboardMesaTest, ABatchedRunMatchesTheSameBillboardsDrawnSingly)
{
    // Without a display there is no device, so the test is skipped instead of failing.
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    using namespace Quorvel;
    Program* vertex = ZOLVA_NEW(Program, kMemShader)(1, kShaderStageVertex);
    vertex->AddSubProgram(ZOLVA_NEW(SubProgram, kMemShader)(kBillboardProgram, nullptr));
    Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    pass->state.AddProgram(kShaderStageVertex, vertex);
    // Gives up the test's own reference; the pass state keeps the program alive from here on.
    vertex->Release();
    // With culling off, the winding of the triangles cannot hide a billboard.
    pass->state.cull = BoundFloat(kCullOff);
    PropertySheet* sheet = ZOLVA_NEW(PropertySheet, kMemShader)();
    ShaderGlobalState global;
    dynamic_array<int32_t> shaderProperties;
    // The order matters: the collected properties determine the key, the device states are created
    // under that key, and ApplyPass then uses the same key.
    pass->state.CollectStateProperties(*sheet, shaderProperties);
    const int32_t key = ShaderState::ComputeStateKey(shaderProperties, sheet, global);
    pass->state.GetOrCreateDeviceStates(key, sheet, global);
    const ChannelAssigns* channels = pass->ApplyPass(key, sheet, global, nullptr, 0);
    ASSERT_NE(nullptr, channels);

    Material* material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    auto* asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector4f image(0.0f, 0.0f, 1.0f, 1.0f);
    asset->SetImages(&image, nullptr, 1);
    const Vector2f corners[4] = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(0.5f, 1.0f), Vector2f(-0.5f, 1.0f)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    asset->SetGeometry(corners, 4, indices, 6);
    asset->SetMaterial(PPtr<Material>(material));
    // This is the shared manager and it outlives the test, so the registration must be undone at
    // the end.
    BillboardBatchManager& manager = GetBillboardBatchManager();
    const int32_t id = asset->GetInstanceID();
    manager.AddBillboardAsset(id);
    Mesh* mesh = manager.GetEntryMesh(id);
    Material* batchMaterial = manager.GetRendererBatchMaterial(id);
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, batchMaterial);

    // Sizes and places in powers of two, so both paths compute the same corners exactly.
    struct Billboard
    {
        Vector3f position;
        float width;
        float height;
    } billboards[] = {
        {Vector3f(-0.5f, -0.75f, 0.0f), 0.5f, 0.75f},
        {Vector3f(0.375f, -0.5f, 0.0f), 0.25f, 1.0f},
        {Vector3f(0.0f, 0.25f, 0.0f), 1.0f, 0.5f},
    };
    const FastPropertyName instanceData("_InstanceData");
    // Sets the x and y of "_InstanceData", which the shader adds to the values from uv1. One
    // source has to be zero whenever the other is in use.
    const auto applyInstance = [&](float x, float y) {
        ShaderPropertyBlock block;
        const float values[4] = {x, y, 0.0f, 0.0f};
        block.AddVector(instanceData, values);
        device->SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(), block.GetValues().data(),
                                       block.GetValues().size());
    };

    for (const Billboard& billboard : billboards)
    {
        Matrix4x4f world;
        // The scale carries the size. The first billboard is 0.5 wide and 0.75 high at (-0.5,
        // -0.75), so it covers x from -0.75 to -0.25 and y from -0.75 to 0.
        world.SetTRS(billboard.position, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                     Vector3f(billboard.width, billboard.height, billboard.width));
        device->SetWorldMatrixAndType(world, 0);
        // A factor of one leaves the size to the world matrix alone.
        applyInstance(1.0f, 1.0f);
        DrawMeshRaw(*channels, *mesh, 0, nullptr);
    }
    // Read before the target is cleared for the second picture.
    const std::vector<uint8_t> singles = AllPixels();
    // Counts pixels whose red byte is 255, stepping over four bytes per pixel. Two empty or
    // completely filled pictures would also be equal, so the bounds below rule both out.
    size_t covered = 0;
    for (size_t i = 0; i < singles.size(); i += 4)
        covered += singles[i] == 255 ? 1 : 0;
    EXPECT_GT(covered, 20u) << "the billboards cover part of the target";
    EXPECT_LT(covered, size_t(kSize * kSize));

    // Without this, the first picture would remain and could hide a batched draw that produces
    // nothing.
    ClearTarget();
    // The size now comes from uv1. Leaving the ones in place would add to it and make a width of
    // 0.5 into 1.5.
    applyInstance(0.0f, 0.0f);
    // Must come before AddInstance, because it selects the batch that the run belongs to.
    ASSERT_TRUE(manager.FindBatch(batchMaterial, *channels));
    for (const Billboard& billboard : billboards)
        manager.AddInstance(id, billboard.position, billboard.width, billboard.height, 0.0f, 0.0f);
    manager.DrawRun();
    // Compared byte for byte, without a tolerance.
    EXPECT_EQ(singles, AllPixels());
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    // Unregisters while the asset still exists, then destroys the asset before the material it
    // refers to.
    manager.RemoveBillboardAsset(id);
    DestroySingleObject(asset);
    DestroySingleObject(material);
    pass->Release();
    sheet->Release();
}

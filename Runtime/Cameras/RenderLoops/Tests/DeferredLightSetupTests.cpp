/*
 * Tests the pure calculations that prepare a deferred light: layer stencil bits, stencil passes,
 * mesh choice, light matrix and fade values. None of them needs a device or a camera, so each test
 * feeds in plain numbers and compares the results, often from a table of cases. Two of them chain:
 * the layer table is built from a mask of excluded layers and then consulted with a light's
 * culling mask, and the lightmapping kind selects the stencil passes.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"

namespace
{
// Multiplies a column vector by the full matrix and keeps w undivided, because the spot light
// checks divide by it themselves.
Vector4f DeferredLightTransform4(const Matrix4x4f& m, const Vector4f& v)
{
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3) * v.w;
    return Vector4f(r[0], r[1], r[2], r[3]);
}

// Bits are handed out from 3 down to 0 as the layer number rises. Once the four are used up,
// further excluded layers get -1, the same value as a layer that no light excludes.
TEST(DeferredLightSetup, TheFourLowestExcludedLayersGetStencilBitsThreeToZero)
{
    LayerStencilTable table;
    // Layers 2, 5, 9, 20 and 31 are excluded by some light: five layers for four bits.
    table.Build((1u << 2) | (1u << 5) | (1u << 9) | (1u << 20) | (1u << 31));
    // Counts all the excluded layers, including the one that got no bit, so it can exceed four.
    EXPECT_EQ(5, table.excludedCount);
    EXPECT_EQ(3, table.stencilBits[2]);
    EXPECT_EQ(2, table.stencilBits[5]);
    EXPECT_EQ(1, table.stencilBits[9]);
    EXPECT_EQ(0, table.stencilBits[20]);
    EXPECT_EQ(-1, table.stencilBits[31]) << "the fifth layer cannot be told apart";
    EXPECT_EQ(-1, table.stencilBits[0]);

    struct Case
    {
        uint32_t cullingMask;
        uint32_t expected;
    };
    // A light's excluded layers are the zero bits of its culling mask, each looked up in the
    // table. In the last case layer 2 gives bit 3 (8) and layer 20 gives bit 0 (1), which makes 9,
    // while layer 7 has -1 and adds nothing.
    const Case cases[] = {
        {0xFFFFFFFFu, 0u}, // lights everything
        {~(1u << 31), 0u}, // excludes only a layer without a bit
        {~(1u << 5), 1u << 2}, // the second excluded layer
        {~((1u << 2) | (1u << 20) | (1u << 7)), 0x9u}, // bits 3 and 0; layer 7 is not in the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetLightExcludedStencilBits(c.cullingMask, table)) << std::hex << c.cullingMask;
}

TEST(DeferredLightSetup, TheExcludedMaskIsWhatSomeLightLeavesOut)
{
    const uint32_t none[] = {0u};
    EXPECT_EQ(0u, ComputeExcludedLayerMask(nullptr, 0));
    EXPECT_EQ(0u, ComputeExcludedLayerMask(none, 1)) << "a zero mask is skipped";
    // The result gathers the zero bits of each mask that is not zero: layer 3 from the first and
    // layer 8 from the third. Taken at face value, the zero mask would exclude all 32 layers.
    const uint32_t masks[] = {~(1u << 3), 0u, ~(1u << 8), 0xFFFFFFFFu};
    EXPECT_EQ((1u << 3) | (1u << 8), ComputeExcludedLayerMask(masks, 4));
}

// The layer bits passed in, 0x3 here, are added to the read mask but not to the references. In the
// two-pass kind the read mask leaves out 0x40, so 0xC0 and 0x80 both compare as 0x80 against the
// stencil. The area light gets that kind even though it is not lightmapped and its mode is 0.
TEST(DeferredLightSetup, StencilPassesFollowTheLightmappingKind)
{
    struct Case
    {
        int lightType;
        bool lightmapped;
        int mode;
        int kind;
        int passCount;
        uint32_t first, second, readMask;
    };
    const Case cases[] = {
        {kDeferredPointLight, false, 1, 0, 1, 0x80, 0, 0x80 | 0x3},
        {kDeferredSpotLight, true, 1, 1, 1, 0xC0, 0, 0xC0 | 0x3},
        {kDeferredDirectionalLight, true, 2, 2, 2, 0xC0, 0x80, 0x80 | 0x3},
        {kDeferredAreaLight, false, 0, 2, 2, 0xC0, 0x80, 0x80 | 0x3},
    };
    for (const Case& c : cases)
    {
        const int kind = GetDeferredLightmappingKind(c.lightType, c.lightmapped, c.mode);
        EXPECT_EQ(c.kind, kind) << c.lightType;
        const DeferredLightStencilPasses passes = GetDeferredLightStencilPasses(kind, 0x3);
        EXPECT_EQ(c.passCount, passes.passCount) << kind;
        EXPECT_EQ(c.first, passes.references[0]) << kind;
        // With a single pass, the second reference is not part of the result and is left
        // unchecked.
        if (c.passCount == 2)
            EXPECT_EQ(c.second, passes.references[1]) << kind;
        EXPECT_EQ(c.readMask, passes.readMask) << kind;
    }
}

// The flags say whether the near plane is inside the volume and whether the far plane cuts it.
// Marking needs kind 0, a point or spot light and neither flag. The near flag alone switches to
// drawing from inside, and both together fall back to a quad, as neither side of the volume would
// be complete on screen.
TEST(DeferredLightSetup, VolumeMarkingQuadsAndInsideDrawing)
{
    struct Case
    {
        int kind, type;
        bool nearInside, farAcross;
        bool marks, quad, inside;
    };
    const Case cases[] = {
        {0, kDeferredPointLight, false, false, true, false, false},
        {0, kDeferredSpotLight, false, false, true, false, false},
        {1, kDeferredPointLight, false, false, false, false, false}, // lightmapped: no marking
        {0, kDeferredDirectionalLight, false, false, false, true, false},
        {0, kDeferredPointLight, true, false, false, false, true}, // inside, in front of the far plane
        {0, kDeferredSpotLight, false, true, false, false, false},
        {0, kDeferredPointLight, true, true, false, true, false}, // both planes: a screen quad
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.marks, NeedsLightVolumeMarking(c.kind, c.type, c.nearInside, c.farAcross)) << c.kind << c.type;
        EXPECT_EQ(c.quad, IsDeferredLightDrawnAsQuad(c.type, c.nearInside, c.farAcross)) << c.type;
        EXPECT_EQ(c.inside, DrawsLightVolumeFromInside(c.type, c.nearInside, c.farAcross)) << c.type;
    }
}

// The limit is strict: a height of exactly 0.25 still takes the icosahedron. Being drawn as a quad
// overrides the light type, and a directional light takes the quad even when that flag is false.
TEST(DeferredLightSetup, PointLightsTallerThanAQuarterOfTheViewportUseTheIcosphere)
{
    EXPECT_EQ(kLightMeshIcosphere, ChooseDeferredLightMesh(kDeferredPointLight, false, 0.3f));
    EXPECT_EQ(kLightMeshIcosahedron, ChooseDeferredLightMesh(kDeferredPointLight, false, 0.25f));
    EXPECT_EQ(kLightMeshPyramid, ChooseDeferredLightMesh(kDeferredSpotLight, false, 0.9f));
    EXPECT_EQ(kLightMeshQuad, ChooseDeferredLightMesh(kDeferredPointLight, true, 0.9f));
    EXPECT_EQ(kLightMeshQuad, ChooseDeferredLightMesh(kDeferredDirectionalLight, false, 0.1f));
}

TEST(DeferredLightSetup, LightMatrixPerLightType)
{
    Matrix4x4f worldToLight;
    worldToLight.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    Matrix4x4f out;
    ASSERT_TRUE(CalculateDeferredLightMatrix(kDeferredPointLight, worldToLight, 4.0f, 1.0f, 10.0f, out));
    EXPECT_TRUE(out.Equals(worldToLight, 1e-6f));

    // Directional: the cookie tiles every cookie size, centred at 0.5.
    ASSERT_TRUE(CalculateDeferredLightMatrix(kDeferredDirectionalLight, worldToLight, 4.0f, 1.0f, 10.0f, out));
    // The world point (3, 2, 3) becomes (2, 0, 0) in light space. With a cookie size of 4, x is 2
    // / 4 + 0.5 = 1 and y is 0 + 0.5.
    const Vector3f cookie = out.MultiplyPoint3(Vector3f(3.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(0.5f + 2.0f / 4.0f, cookie.x);
    EXPECT_FLOAT_EQ(0.5f, cookie.y);
    EXPECT_FLOAT_EQ(0.0f, cookie.z);

    // Spot: a point on the light's axis projects to the cookie's centre.
    Matrix4x4f identity;
    identity.SetIdentity();
    ASSERT_TRUE(CalculateDeferredLightMatrix(kDeferredSpotLight, identity, 4.0f, 2.0f, 10.0f, out));
    const Vector4f axis = DeferredLightTransform4(out, Vector4f(0.0f, 0.0f, 5.0f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, axis.x / axis.w);
    EXPECT_FLOAT_EQ(0.5f, axis.y / axis.w);
    // At depth 5 a cotangent of 2 gives the cone a half-width of 5 / 2 = 2.5, so this point is on
    // its edge: 2.5 * 2 / 5 = 1, which 0.5 * 1 + 0.5 maps to 1.
    const Vector4f edge = DeferredLightTransform4(out, Vector4f(2.5f, 0.0f, 5.0f, 1.0f));
    EXPECT_FLOAT_EQ(1.0f, edge.x / edge.w) << "the cone's edge (cotangent 2) at the cookie's edge";

    // An area light has no such matrix, so callers have to check the result before using the
    // output.
    EXPECT_FALSE(CalculateDeferredLightMatrix(kDeferredAreaLight, worldToLight, 4.0f, 1.0f, 10.0f, out));
}

// The z and w of the fade sit in one output at a time, with zeros in the other. They move to the
// lightmap fade when the kind is 2 and the pass is not the first; kind 0 keeps them in the shadow
// data even on pass 1. The x of the shadow data is one minus the second argument, here 1 - 0.25 =
// 0.75, while the lightmap fade keeps the original x.
TEST(DeferredLightSetup, FadeValuesMoveFromTheShadowDataToTheLightmapFadeOnALaterPass)
{
    const Vector4f fade(1.0f, 2.0f, 3.0f, 4.0f);
    Vector4f lightmapFade, shadowData;
    CalculateDeferredLightFades(fade, 0.25f, 2, 0, lightmapFade, shadowData);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 0.0f, 0.0f), lightmapFade);
    EXPECT_EQ(Vector4f(0.75f, 2.0f, 3.0f, 4.0f), shadowData);
    CalculateDeferredLightFades(fade, 0.25f, 2, 1, lightmapFade, shadowData);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 4.0f), lightmapFade);
    EXPECT_EQ(Vector4f(0.75f, 2.0f, 0.0f, 0.0f), shadowData);
    CalculateDeferredLightFades(fade, 1.0f, 0, 1, lightmapFade, shadowData);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 0.0f, 0.0f), lightmapFade) << "a real-time light keeps it in the shadow data";
    EXPECT_EQ(Vector4f(0.0f, 2.0f, 3.0f, 4.0f), shadowData);
}
} // namespace

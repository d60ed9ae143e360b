/*
 * Checks what the per-object trackers and the LOD fade setter send to the device as built-in
 * shader vectors, and when they send it. A tracker is built over the fixture's BatchRenderer and
 * fed values or a renderer; the tests then read the vectors back from the device, look into the
 * batch's property entries or compare the draw log. What a tracker sends depends on what it sent
 * before, so the order of calls within a test is part of what is checked. The reflection tests
 * install global lighting hooks and put empty ones back at their end.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using testing::ElementsAre;

namespace
{
// The device's index of a built-in vector, by its name.
int BuiltinIndex(const char* name)
{
    // Stays -1 if the lookup writes nothing, so an unknown name is not mistaken for vector 0.
    int index = -1;
    FindBuiltinVectorParam(name, index);
    return index;
}

class PerObjectParamsTest : public DrawLogTest
{
protected:
    const Vector4f& Builtin(int index) { return device.GetBuiltinParamValues().GetVector(index); }
    // Queues a draw of the renderer and applies what the trackers wrote, as the next draw would.
    void Draw(LoggingRenderer& renderer)
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        batch.Add(renderer, renderer.GetWorldMatrix(), 0, 0, channels);
    }

    // Constructed after the base class's device, which makes itself current in its constructor,
    // and destroyed before it, so the batch lives wholly within the device's lifetime.
    BatchRenderer batch;
    // First of seven vectors that the harmonics test addresses as kSHAr + 0 to kSHAr + 6, which
    // relies on the device numbering them in a row.
    const int kSHAr = BuiltinIndex("zolva_SHAr");
    const int kDynamicLightmapST = BuiltinIndex("zolva_DynamicLightmapST");
};
} // namespace

TEST_F(PerObjectParamsTest, LODFadeSetsTheKeywordOfItsSignAndSendsTheMagnitude)
{
    // A negative fade selects the percentage keyword, a positive one the crossfade keyword and
    // zero neither. The keyword alone carries the sign: -0.3 is sent as 0.3.
    const struct
    {
        float fade;
        bool percentage;
        bool crossfade;
        float sent;
    } cases[] = {{0.0f, false, false, 0.0f}, {-0.3f, true, false, 0.3f}, {0.5f, false, true, 0.5f}};
    ShaderGlobalState passState;
    for (const auto& c : cases)
    {
        // Both keywords are on before each call, so the call has to switch off what does not apply
        // as well as leave the right one on.
        passState.keywords.Enable(kKeywordLODFadePercentage);
        passState.keywords.Enable(kKeywordLODFadeCrossfade);
        SetLODFadeParams(device, passState, c.fade);
        EXPECT_EQ(c.percentage, passState.keywords.IsEnabled(kKeywordLODFadePercentage)) << c.fade;
        EXPECT_EQ(c.crossfade, passState.keywords.IsEnabled(kKeywordLODFadeCrossfade)) << c.fade;
        EXPECT_FLOAT_EQ(c.sent, Builtin(kShaderVecLODFade).x) << c.fade;
    }
}

TEST_F(PerObjectParamsTest, SphericalHarmonicsArePackedIntoTheSevenVectors)
{
    SHTracker sh(batch);
    EXPECT_EQ(7u, batch.GetProperties().GetEntries().size()) << "the zero set is sent at once";
    // Distinct values from 1 to 27, so that a coefficient in the wrong place shows up.
    float c[kSHCoefficientCount];
    for (int i = 0; i < kSHCoefficientCount; ++i)
        c[i] = float(i + 1);
    sh.Set(c);
    // Red holds 1..9, green 10..18, blue 19..27.
    const Vector4f expected[7] = {{4, 2, 3, 1 - 7}, {13, 11, 12, 10 - 16}, {22, 20, 21, 19 - 25}, {5, 6, 21, 8}, {14, 15, 48, 17}, {23, 24, 75, 26}, {9, 18, 27, 1}};
    // Red's first vector is c[3], c[1], c[2] and c[0] - c[6], giving 4, 2, 3, -6. Its second is
    // c[4], c[5], 3 * c[6] and c[7], giving 5, 6, 21, 8. The last vector gathers the ninth
    // coefficient of each colour, 9, 18 and 27, with 1 in w.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], Builtin(kSHAr + i)) << "vector " << i;
    EXPECT_EQ(kSHAr + 6, BuiltinIndex("zolva_SHC"));
    EXPECT_EQ(7u, batch.GetProperties().GetEntries().size()) << "values replace, never repeat, a name";
    // A property entry names a built-in vector by its device index with kBuiltinVectorBit set.
    // Component 2 of this one is blue's ninth coefficient, c[26].
    const float* sent = batch.GetProperties().GetVector(FastPropertyName::FromIndex(int32_t(kBuiltinVectorBit | uint32_t(kSHAr + 6))));
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(27.0f, sent[2]);
}

TEST_F(PerObjectParamsTest, SphericalHarmonicsGoBackToTheZeroSetAfterOthers)
{
    SHTracker sh(batch);
    float c[kSHCoefficientCount] = {};
    // The w that is sent is c[0] - c[6], here 2 - 0, so one nonzero coefficient is enough to tell
    // the two sets apart.
    c[0] = 2.0f;
    // Equal in value to the tracker's own zero set but at another address. The rows return to zero
    // through either array, and then go from one to the other.
    const float zero[kSHCoefficientCount] = {};
    // Rows: the coefficients set, then the constant term of zolva_SHAr that is sent.
    const struct
    {
        const float* coefficients;
        float shArW;
    } rows[] = {{sh.GetZero(), 0.0f}, {c, 2.0f}, {sh.GetZero(), 0.0f}, {c, 2.0f}, {zero, 0.0f}, {sh.GetZero(), 0.0f}};
    int row = 0;
    for (const auto& r : rows)
    {
        sh.Set(r.coefficients);
        EXPECT_EQ(r.shArW, Builtin(kSHAr).w) << "row " << row++;
    }
}

TEST_F(PerObjectParamsTest, RenderersWithoutProbesAskForTheDefaultReflectionOncePerRun)
{
    // The hooks capture nothing, so their count has to be a static. It is reset below because a
    // static outlives one run of the test.
    static int s_DefaultRequests;
    LightingHooks hooks;
    // The two hooks mark their answers with different hdr.x values, 2 for found probes and 1 for
    // the default, so the vector read back tells which of them supplied it.
    hooks.findReflectionProbes = [](const AABB&, const Transform*, int, ReflectionProbeBlendInfo& out) {
        out = ReflectionProbeBlendInfo();
        out.probes[0].hdr = Vector4f(2.0f, 0.0f, 0.0f, 0.0f);
    };
    hooks.getDefaultReflectionData = [](ReflectionProbeBlendInfo& out) {
        ++s_DefaultRequests;
        out = ReflectionProbeBlendInfo();
        out.probes[0].hdr = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    };
    SetLightingHooks(hooks);
    // Reset before the tracker is constructed, so a request made by its constructor would be
    // counted too.
    s_DefaultRequests = 0;
    ReflectionProbeTracker reflections(batch);
    LoggingRenderer plain("p"), probed("q");
    probed.SetReflectionProbeUsage(1);
    const AABB bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const int hdr = BuiltinIndex("zolva_SpecCube0_HDR");

    // Rows: the renderer drawn, the default requests so far, the decode vector then in place.
    const struct
    {
        LoggingRenderer* renderer;
        int requests;
        float hdrX;
    } rows[] = {{&plain, 1, 1.0f}, {&plain, 1, 1.0f}, {&plain, 1, 1.0f}, {&probed, 1, 2.0f}, {&plain, 2, 1.0f}, {&plain, 2, 1.0f}};
    int row = 0;
    for (const auto& r : rows)
    {
        // The first three rows share one request. Drawing probed puts 2 in place without a default
        // request, so the next plain renderer has to ask again and the count reaches 2, which the
        // last row reuses.
        reflections.SetForRenderer(*r.renderer, bounds);
        EXPECT_EQ(r.requests, s_DefaultRequests) << "row " << row;
        EXPECT_EQ(r.hdrX, Builtin(hdr).x) << "row " << row++;
    }
    // A reflection set directly replaces the default one, which the next renderer without probes
    // then sends again.
    ReflectionProbeBlendInfo other;
    other.probes[0].hdr = Vector4f(3.0f, 0.0f, 0.0f, 0.0f);
    reflections.Set(other);
    EXPECT_EQ(3.0f, Builtin(hdr).x);
    reflections.SetForRenderer(plain, bounds);
    EXPECT_EQ(1.0f, Builtin(hdr).x);
    EXPECT_EQ(3, s_DefaultRequests);
    // The hooks are global: left in place, they would feed these values to later tests.
    SetLightingHooks(LightingHooks());
}

TEST_F(PerObjectParamsTest, StaticallyBatchedLightmappedRendererSendsTheDefaultScaleOffset)
{
    LightmapSTTracker lightmapST(batch);
    LoggingRenderer lightmapped("l");
    lightmapped.SetLightmap(0, Vector4f(0.5f, 0.25f, 0.1f, 0.2f));

    lightmapST.SetForRenderer(lightmapped, false);
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), Builtin(kShaderVecLightmapST));
    // Same renderer, same lightmap: the flag alone replaces its own scale-offset with scale 1 and
    // offset 0.
    lightmapST.SetForRenderer(lightmapped, true);
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), Builtin(kShaderVecLightmapST));
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), Builtin(kDynamicLightmapST));
}

TEST_F(PerObjectParamsTest, EqualNeighboursSendNothingAndKeepTheirBatch)
{
    SHTracker sh(batch);
    LightmapSTTracker lightmapST(batch);
    LoggingRenderer a("a"), b("b"), c("c");
    a.SetLightmap(1, Vector4f(0.5f, 0.5f, 0.0f, 0.0f));
    b.SetLightmap(1, Vector4f(0.5f, 0.5f, 0.0f, 0.0f));
    // Differs from a and b in one offset component only, with the same lightmap index, which is
    // enough to end their batch.
    c.SetLightmap(1, Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    float coefficients[kSHCoefficientCount] = {0.25f};

    for (LoggingRenderer* renderer : {&a, &b, &c})
    {
        // The trackers run before the draw is queued, since a changed value has to flush the draws
        // still waiting with the old one.
        lightmapST.SetForRenderer(*renderer, false);
        sh.Set(coefficients);
        Draw(*renderer);
    }
    batch.Flush();
    // The trackers' start values and a's values go with a's draw; b sends nothing; c's other
    // scale-offset flushes a and b, then goes with c's draw.
    EXPECT_THAT(DrawLog(), ElementsAre("Properties 9", "a:Batch a b allow=1", "Properties 2", "c:Render 0"));
}

TEST_F(PerObjectParamsTest, ReflectionProbesGoToTheSpecCubeVectorsByTheRenderersUsage)
{
    static int s_LastUsage;
    LightingHooks hooks;
    hooks.findReflectionProbes = [](const AABB& bounds, const Transform*, int usage, ReflectionProbeBlendInfo& out) {
        s_LastUsage = usage;
        out = ReflectionProbeBlendInfo();
        // Taken from the bounds passed in, so the box vectors checked below also show that the
        // renderer's bounds reached the hook.
        out.probes[0].boxCenter = bounds.m_Center;
        out.probes[0].boxExtent = Vector3f(1.0f, 2.0f, 3.0f);
        out.probes[0].hdr = Vector4f(2.0f, 0.5f, 0.0f, 0.0f);
        out.probes[0].position = Vector3f(4.0f, 5.0f, 6.0f);
        out.probes[0].boxProjection = 1.0f;
        out.probes[1].hdr = Vector4f(3.0f, 0.0f, 0.0f, 0.0f);
        out.weight = 0.75f;
    };
    hooks.getDefaultReflectionData = [](ReflectionProbeBlendInfo& out) {
        s_LastUsage = 0;
        out = ReflectionProbeBlendInfo();
        out.probes[0].hdr = out.probes[1].hdr = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.weight = 1.0f;
    };
    SetLightingHooks(hooks);
    ReflectionProbeTracker reflections(batch);
    LoggingRenderer renderer("r");

    // Set after the tracker is constructed, to a value that no usage here has, so the check below
    // depends on a hook being called by SetForRenderer.
    s_LastUsage = -1;
    reflections.SetForRenderer(renderer, AABB(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(0, s_LastUsage) << "usage 0 takes the default reflection";
    // A recorded usage of 0 could come from either hook; an x of 1 instead of 2 shows that the
    // default one answered.
    EXPECT_EQ(Vector4f(1, 0, 0, 0), Builtin(BuiltinIndex("zolva_SpecCube0_HDR")));
    EXPECT_EQ(1.0f, Builtin(BuiltinIndex("zolva_SpecCube0_BoxMin")).w);

    renderer.SetReflectionProbeUsage(2);
    reflections.SetForRenderer(renderer, AABB(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(2, s_LastUsage);
    EXPECT_EQ(Vector4f(2, 0.5f, 0, 0), Builtin(BuiltinIndex("zolva_SpecCube0_HDR")));
    // The corners are centre plus and minus extent: 10 + 1, 0 + 2, 0 + 3 for the maximum and 10 -
    // 1, 0 - 2, 0 - 3 for the minimum. The minimum's w holds the blend weight, 0.75.
    EXPECT_EQ(Vector4f(11, 2, 3, 1), Builtin(BuiltinIndex("zolva_SpecCube0_BoxMax")));
    EXPECT_EQ(Vector4f(9, -2, -3, 0.75f), Builtin(BuiltinIndex("zolva_SpecCube0_BoxMin")));
    EXPECT_EQ(Vector4f(4, 5, 6, 1), Builtin(BuiltinIndex("zolva_SpecCube0_ProbePosition")));
    EXPECT_EQ(Vector4f(3, 0, 0, 0), Builtin(BuiltinIndex("zolva_SpecCube1_HDR")));
    EXPECT_EQ(1.0f, Builtin(BuiltinIndex("zolva_SpecCube1_BoxMin")).w) << "only the first probe carries the weight";
    EXPECT_EQ(1.0f, Builtin(BuiltinIndex("zolva_SpecCube1_BoxMax")).w);
    SetLightingHooks(LightingHooks());
}

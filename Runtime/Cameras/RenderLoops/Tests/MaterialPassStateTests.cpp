/*
 * Checks when two material pass states count as different: identity fields by plain comparison,
 * the LOD fade with a tolerance that depends on its sign.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"

TEST(MaterialPassState, DiffersByIdentityFadeSignAndSixteenthsThenLightmaps)
{
    // Made-up addresses serve because the states are only compared by pointer; nothing may
    // dereference them.
    const Material* material = reinterpret_cast<const Material*>(0x10);
    const Shader* shader = reinterpret_cast<const Shader*>(0x20);
    MaterialPassState base;
    base.material = material;
    base.shader = shader;
    base.subShaderIndex = 0;
    // Positive fades compare by whole sixteenths: 0.5 * 16 is 8, 0.55 * 16 is 8.8 and still counts
    // as 8, while 0.5625 * 16 reaches 9 and differs.
    base.lodFade = 0.5f;
    const struct
    {
        const char* what;
        void (*change)(MaterialPassState&);
        bool differs;
    } cases[] = {
        {"nothing", [](MaterialPassState&) {}, false},
        {"material", [](MaterialPassState& s) { s.material = nullptr; }, true},
        {"shader", [](MaterialPassState& s) { s.shader = nullptr; }, true},
        {"subshader", [](MaterialPassState& s) { s.subShaderIndex = 1; }, true},
        {"property block", [](MaterialPassState& s) { s.propertyBlockID = 7; }, true},
        {"negative scale", [](MaterialPassState& s) { s.oddNegativeScale = true; }, true},
        {"fade in the same sixteenth", [](MaterialPassState& s) { s.lodFade = 0.55f; }, false},
        {"fade in the next sixteenth", [](MaterialPassState& s) { s.lodFade = 0.5625f; }, true},
        {"fade of zero", [](MaterialPassState& s) { s.lodFade = 0.0f; }, true},
        {"negative fade", [](MaterialPassState& s) { s.lodFade = -0.5f; }, true},
        {"lightmap indices", [](MaterialPassState& s) { s.lightmapIndices = 0xFFFF0001u; }, true},
    };
    for (const auto& c : cases)
    {
        MaterialPassState changed = base;
        c.change(changed);
        EXPECT_EQ(c.differs, MaterialPassStatesDiffer(base, changed)) << c.what;
        // The answer must not depend on which state comes first.
        EXPECT_EQ(c.differs, MaterialPassStatesDiffer(changed, base)) << c.what;
    }
}

TEST(MaterialPassState, NegativeFadesCompareWithinAMillionth)
{
    MaterialPassState a, b;
    a.lodFade = -0.3f;
    // Half a millionth apart, yet many float steps at this size, so the two values really are
    // unequal and the tolerance is what makes them match.
    b.lodFade = -0.3f - 5e-7f;
    EXPECT_FALSE(MaterialPassStatesDiffer(a, b));
    b.lodFade = -0.3001f;
    EXPECT_TRUE(MaterialPassStatesDiffer(a, b)) << "the same sixteenth, yet more than 1e-6 apart";
}

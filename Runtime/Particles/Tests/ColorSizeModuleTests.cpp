/*
 * Checks how the colour and size modules change what is drawn without changing the particles. Most
 * tests copy the particles' colours or sizes into a separate array, which a module multiplies in
 * place, and then compare the array with values worked out by hand. Sampled gradients and curves
 * are compared with a tolerance. One test goes through UpdateRenderBuffers instead, to see both
 * colour modules applied in turn, and others check range ordering and the stored fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// Particles with the given ages (of 4-second lives) and speeds along x, white, of size 2.
ParticleSystemParticles MakeAppearanceParticles(const std::vector<float>& ages, const std::vector<float>& speeds)
{
    ParticleSystemParticles particles;
    // The longer list sets the number of particles, and values missing from the shorter one count
    // as 0, so a test can pass {} for the list it doesn't care about.
    const size_t count = std::max(ages.size(), speeds.size());
    particles.array_resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.velocity[i] = Vector3f(i < speeds.size() ? speeds[i] : 0.0f, 0.0f, 0.0f);
        particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.rotation[i] = 0.0f;
        particles.size[i] = 2.0f;
        particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        // Seeds differ between particles but are the same in each run, so random draws vary from
        // particle to particle and can still be repeated.
        particles.randomSeed[i] = uint32_t(1000 + 7 * i);
        particles.startLifetime[i] = 4.0f;
        // Lifetime counts down: a particle of age 3 has 1 of its 4 seconds left.
        particles.lifetime[i] = 4.0f - (i < ages.size() ? ages[i] : 0.0f);
    }
    return particles;
}

// White to transparent black.
Gradient FadeOut()
{
    Gradient gradient;
    // Only the key colours are set. The tests count on the default key times spanning the whole
    // range, so that the middle comes out near 128.
    gradient.m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    gradient.m_Keys[1] = ColorRGBA32(0, 0, 0, 0);
    return gradient;
}

void ExpectColorNear(ColorRGBA32 expected, ColorRGBA32 actual, int tolerance, const char* what)
{
    // The casts to int also make a failure print the channel as a number instead of a character.
    EXPECT_LE(std::abs(int(expected.r) - int(actual.r)), tolerance) << what << " red " << int(actual.r);
    EXPECT_LE(std::abs(int(expected.g) - int(actual.g)), tolerance) << what << " green " << int(actual.g);
    EXPECT_LE(std::abs(int(expected.b) - int(actual.b)), tolerance) << what << " blue " << int(actual.b);
    EXPECT_LE(std::abs(int(expected.a) - int(actual.a)), tolerance) << what << " alpha " << int(actual.a);
}

void SetLinearCurve(MinMaxCurve& curve, float from, float to)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    const float slope = to - from;
    // Giving both keys the slope of the line as their tangents makes the cubic between them
    // straight, so from 1 to 0 the curve is 0.25 at time 0.75.
    SetKeys(curve.maxCurve, {Key(0.0f, from, slope, slope), Key(1.0f, to, slope, slope)});
    // Has to come after the keys are set, since the curves are built from them.
    curve.BuildCurves();
}

std::vector<ColorRGBA32> Colors(const ParticleSystemParticles& particles)
{
    return std::vector<ColorRGBA32>(particles.color.begin(), particles.color.end());
}
} // namespace

TEST(ColorModules, AGradientOverLifetimeFadesByAgeAndLeavesTheParticleColour)
{
    // Ages 0, 2 and 4 of 4 seconds sample the gradient at 0, 0.5 and 1.
    ParticleSystemParticles particles = MakeAppearanceParticles({0.0f, 2.0f, 4.0f}, {});
    ColorModule module;
    module.gradient.minMaxState = kMinMaxGradientGradient;
    module.gradient.maxGradient = FadeOut();
    std::vector<ColorRGBA32> colors = Colors(particles);
    module.Update(particles, colors.data(), 0, 3);
    ExpectColorNear(ColorRGBA32(255, 255, 255, 255), colors[0], 1, "newborn");
    ExpectColorNear(ColorRGBA32(128, 128, 128, 128), colors[1], 2, "half its life");
    ExpectColorNear(ColorRGBA32(0, 0, 0, 0), colors[2], 1, "at its end");
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), particles.color[1]);
}

TEST(ColorModules, ColourBySpeedMapsTheRangeOntoTheGradient)
{
    ParticleSystemParticles particles = MakeAppearanceParticles({}, {0.0f, 5.0f, 20.0f});
    ColorBySpeedModule module;
    // Speed 5 falls in the middle of the range, at 0.5, and 20 is held at its upper end.
    module.range = Vector2f(0.0f, 10.0f);
    module.gradient.minMaxState = kMinMaxGradientGradient;
    module.gradient.maxGradient = FadeOut();
    std::vector<ColorRGBA32> colors = Colors(particles);
    module.Update(particles, colors.data(), 0, 3);
    ExpectColorNear(ColorRGBA32(255, 255, 255, 255), colors[0], 1, "at rest");
    ExpectColorNear(ColorRGBA32(128, 128, 128, 128), colors[1], 2, "middle speed");
    ExpectColorNear(ColorRGBA32(0, 0, 0, 0), colors[2], 1, "past the range");
}

TEST(ColorModules, TwoColoursGiveEachParticleOneGreyForItsWholeLife)
{
    ParticleSystemParticles particles = MakeAppearanceParticles({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {});
    ColorModule module;
    module.gradient.minMaxState = kMinMaxGradientTwoColors;
    module.gradient.minColor = ColorRGBA32(0, 0, 0, 0);
    module.gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    std::vector<ColorRGBA32> young = Colors(particles);
    module.Update(particles, young.data(), 0, particles.array_size());
    // Takes the particles from age 0 to 3.5 seconds, or 0.875 of their lives. Equal colours
    // afterwards show that the grey depends on the particle's seed and not on its age.
    for (size_t i = 0; i < particles.array_size(); ++i)
        particles.lifetime[i] = 0.5f;
    // A fresh copy is needed, because the first update has already multiplied its array.
    std::vector<ColorRGBA32> old = Colors(particles);
    module.Update(particles, old.data(), 0, particles.array_size());
    std::set<int> greys;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        EXPECT_EQ(young[i], old[i]) << "particle " << i;
        EXPECT_EQ(young[i].r, young[i].g);
        EXPECT_EQ(young[i].r, young[i].b);
        greys.insert(young[i].r);
    }
    // Greys have only 256 levels, so two of the six particles may happen to share one; the test
    // asks for at least four different values.
    EXPECT_GT(greys.size(), 3u) << "each particle draws its own grey";
}

TEST(ColorModules, BothModulesMultiplyTheParticleColourInTurn)
{
    ParticleSystem& system =
        *static_cast<ParticleSystem*>(Object::Produce(kParticleSystemClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ParticleSystemParticles particles = MakeAppearanceParticles({2.0f}, {5.0f});
    // Red is 200 × 128 >> 8 = 100, and the second module's 255 leaves it alone, since × 256 >> 8
    // changes nothing. Green passes the first module unchanged and then becomes 100 × 128 >> 8 =
    // 50. Alpha is 255 × 64 >> 8 = 63, rounded down.
    particles.color[0] = ColorRGBA32(200, 100, 255, 255);
    system.colorModule->SetEnabled(true);
    system.colorModule->gradient.maxColor = ColorRGBA32(127, 255, 255, 255);
    system.colorBySpeedModule->SetEnabled(true);
    system.colorBySpeedModule->gradient.maxColor = ColorRGBA32(255, 127, 255, 63);
    ParticleRenderBuffers buffers;
    // The buffers are given room for the particle before the call, which then fills them.
    buffers.colors.resize(1);
    buffers.sizes.resize(1);
    system.UpdateRenderBuffers(particles, buffers, 0, 1);
    // (c × (g + 1)) >> 8 for each module.
    EXPECT_EQ(ColorRGBA32(100, 50, 255, 63), buffers.colors[0]);
    // No size module is enabled, so the particle's own size comes through.
    EXPECT_FLOAT_EQ(2.0f, buffers.sizes[0]);
    // The system was produced directly in this test, which has no fixture to clean up after it.
    DestroySingleObject(&system);
}

TEST(ColorModules, ColourBySpeedKeepsItsRangeOrdered)
{
    ColorBySpeedModule module;
    // The lower end is brought to 0.001 below the upper one, whether it was above it (3 becomes
    // 1.999) or equal to it (1 becomes 0.999). The range therefore keeps a width above 0 when
    // speeds are mapped onto it.
    module.range = Vector2f(3.0f, 2.0f);
    module.CheckConsistency();
    EXPECT_FLOAT_EQ(1.999f, module.range.x);
    EXPECT_FLOAT_EQ(2.0f, module.range.y);
    SizeBySpeedModule sizes;
    sizes.range = Vector2f(1.0f, 1.0f);
    sizes.CheckConsistency();
    EXPECT_FLOAT_EQ(0.999f, sizes.range.x);
}

TEST(ColorModules, StoredFormsCarryTheGradientAndTheRange)
{
    ColorBySpeedModule module;
    module.range = Vector2f(1.0f, 6.0f);
    module.gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    StoredValue<ColorBySpeedModule> stored(module);
    // The names, types and order of the fields make up the stored layout, so renaming or moving
    // one fails here.
    EXPECT_EQ((std::vector<std::string>{"enabled:bool", "gradient:MinMaxGradient", "range:Vector2f"}), stored.FieldNames());
    ColorBySpeedModule read;
    stored.ReadChecked(read);
    EXPECT_FLOAT_EQ(6.0f, read.range.y);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), read.gradient.maxColor);
    SizeModule size;
    StoredValue<SizeModule> storedSize(size);
    EXPECT_EQ((std::vector<std::string>{"enabled:bool", "curve:MinMaxCurve"}), storedSize.FieldNames());
}

TEST(SizeModules, CurvesScaleByAgeAndSpeedAndNegativeValuesDrawNothing)
{
    struct Case
    {
        const char* name;
        bool bySpeed;
        float from, to;
        float age, speed;
        float expected;
    };
    // Each result is the size 2 times the curve's value. At age 3 of 4 a curve from 1 to 0 gives
    // 0.25, hence 0.5. Halfway from −1 to −3 it gives −2, which counts as 0. Speeds 0 and 4 give
    // 0.5 and 1, and 9 is held at the end of the range.
    const Case cases[] = {
        {"three quarters of life on 1 to 0", false, 1.0f, 0.0f, 3.0f, 0.0f, 0.5f},
        {"newborn on 1 to 0", false, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f},
        {"below zero counts as zero", false, -1.0f, -3.0f, 2.0f, 0.0f, 0.0f},
        {"at rest by speed", true, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f},
        {"at the end of the speed range", true, 0.5f, 1.0f, 0.0f, 4.0f, 2.0f},
        {"past the speed range", true, 0.5f, 1.0f, 0.0f, 9.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystemParticles particles = MakeAppearanceParticles({c.age}, {c.speed});
        float size = particles.size[0];
        if (c.bySpeed)
        {
            SizeBySpeedModule module;
            module.range = Vector2f(0.0f, 4.0f);
            SetLinearCurve(module.curve, c.from, c.to);
            module.Update(particles, &size, 0, 1);
        }
        else
        {
            SizeModule module;
            SetLinearCurve(module.curve, c.from, c.to);
            module.Update(particles, &size, 0, 1);
        }
        EXPECT_NEAR(c.expected, size, 0.01f) << c.name;
        EXPECT_FLOAT_EQ(2.0f, particles.size[0]) << c.name;
    }
}

TEST(SizeModules, ANegativeScalarDrawsEveryParticleAtZero)
{
    ParticleSystemParticles particles = MakeAppearanceParticles({0.0f, 1.0f, 3.0f}, {});
    SizeModule module;
    // A plain scalar needs no BuildCurves. The factor is held at 0, so the sizes become 0 rather
    // than −4.
    module.curve.scalar = -2.0f;
    std::vector<float> sizes(particles.size.begin(), particles.size.end());
    module.Update(particles, sizes.data(), 0, 3);
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), sizes);
}

TEST(SizeModules, TwoCurvesGiveEachParticleItsOwnFixedFactor)
{
    ParticleSystemParticles particles = MakeAppearanceParticles({0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {});
    SizeModule module;
    module.curve.minMaxState = kMinMaxCurveTwoCurves;
    module.curve.scalar = 1.0f;
    // The two curves are flat at 0 and 1, so the factor is just the particle's random draw between
    // them. Ageing can't change it, and the size stays between 0 and 2.
    SetKeys(module.curve.minCurve, {Key(0.0f, 0.0f), Key(1.0f, 0.0f)});
    SetKeys(module.curve.maxCurve, {Key(0.0f, 1.0f), Key(1.0f, 1.0f)});
    module.curve.BuildCurves();
    std::vector<float> young(particles.size.begin(), particles.size.end());
    module.Update(particles, young.data(), 0, particles.array_size());
    for (size_t i = 0; i < particles.array_size(); ++i)
        particles.lifetime[i] = 1.0f;
    std::vector<float> old(particles.size.begin(), particles.size.end());
    module.Update(particles, old.data(), 0, particles.array_size());
    std::set<float> factors;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        EXPECT_NEAR(young[i], old[i], 1e-5f) << "particle " << i;
        EXPECT_GE(young[i], 0.0f);
        EXPECT_LE(young[i], 2.0f);
        factors.insert(young[i]);
    }
    // Unlike the 8-bit greys, these sizes are floats, so all five are expected to differ.
    EXPECT_EQ(particles.array_size(), factors.size());
}

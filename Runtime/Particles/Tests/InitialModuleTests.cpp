/*
 * Checks how an InitialModule gives new particles their starting values and applies gravity to
 * living ones. ResetSeed seeds the module's generator, and Start and StartFromReplay then draw
 * from it, so results depend on the seed and on every draw made before. Several tests run a second
 * generator alongside and compare number by number, which pins the order and count of draws.
 * Gravity comes from a process-wide physics interface that is installed per test. Behaviour that
 * happens once per process is tested in a child process, and the remaining tests cover clamping
 * and the stored layout.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// Start values that depend on the draw: random constants, random colours.
InitialModule RandomizedModule()
{
    InitialModule initial;
    // Minimum and maximum differ for each of these properties, so a changed draw shows up in the
    // started particles.
    initial.startLifetime.minMaxState = kMinMaxCurveTwoScalars;
    SetKeys(initial.startLifetime.minCurve, {Key(0.0f, 1.0f)});
    SetKeys(initial.startLifetime.maxCurve, {Key(0.0f, 3.0f)});
    initial.startSize.minMaxState = kMinMaxCurveTwoCurves;
    SetKeys(initial.startSize.minCurve, {Key(0.0f, 0.1f), Key(1.0f, 0.2f)});
    SetKeys(initial.startSize.maxCurve, {Key(0.0f, 1.0f), Key(1.0f, 2.0f)});
    initial.startRotation.minMaxState = kMinMaxCurveTwoScalars;
    SetKeys(initial.startRotation.maxCurve, {Key(0.0f, 6.0f)});
    initial.startColor.minMaxState = kMinMaxGradientTwoColors;
    initial.startColor.minColor = ColorRGBA32(0, 0, 0, 0);
    initial.startColor.maxColor = ColorRGBA32(255, 128, 64, 255);
    initial.CheckConsistency();
    return initial;
}

// Copies of the per-particle values that two runs are compared by. Equality is exact, with no
// tolerance, because equal seeds must give identical bits.
struct StartedParticles
{
    std::vector<float> lifetimes, sizes, rotations;
    std::vector<uint32_t> colors, seeds;
    bool operator==(const StartedParticles& o) const
    {
        return lifetimes == o.lifetimes && sizes == o.sizes && rotations == o.rotations && colors == o.colors && seeds == o.seeds;
    }
};

// Starts count particles at system time t and copies out the results. The array is sized first
// because Start fills slots that already exist, here from index 0. The module's generator moves
// on, so a second call without ResetSeed continues the sequence instead of repeating it.
StartedParticles StartParticles(InitialModule& initial, const ParticleSystemSettings& settings, size_t count, float t)
{
    ParticleSystemParticles particles;
    particles.array_resize(count);
    Matrix4x4f identity;
    identity.SetIdentity();
    initial.Start(settings, particles, identity, 0, t);
    StartedParticles out;
    for (size_t i = 0; i < count; ++i)
    {
        out.lifetimes.push_back(particles.lifetime[i]);
        out.sizes.push_back(particles.size[i]);
        out.rotations.push_back(particles.rotation[i]);
        out.colors.push_back(particles.color[i].AsWord());
        out.seeds.push_back(particles.randomSeed[i]);
    }
    return out;
}

// Stands in for the physics module with a gravity that tests can overwrite and a rigidbody
// velocity of zero.
class FixedGravityPhysics : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(const Component&) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return gravity; }
    Vector3f gravity = Vector3f(1.0f, -2.0f, 3.0f);
};

// The physics module present for one scope.
class PhysicsPresent
{
public:
    PhysicsPresent() { SetIPhysics(&physics); }
    // The interface is a global pointer to the member below, so it has to be cleared before that
    // member is destroyed. It is set to null rather than to an earlier value, so these scopes must
    // not be nested.
    ~PhysicsPresent() { SetIPhysics(nullptr); }
    FixedGravityPhysics physics;
};

// Searched for in the captured log, so it has to match the logged message character for character.
const char kStrippedGravityWarning[] =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
    "Disable stripping in Player Settings to fix this.";
} // namespace

TEST(InitialModule, EqualSeedsDrawEqualStartValues)
{
    ParticleSystemSettings settings;
    settings.randomSeed = 77;
    InitialModule a = RandomizedModule(), b = RandomizedModule();
    a.ResetSeed(settings);
    b.ResetSeed(settings);
    const StartedParticles first = StartParticles(a, settings, 6, 1.0f);
    EXPECT_TRUE(first == StartParticles(b, settings, 6, 1.0f));
    // Guards against a module that ignores the draw: the equality above would hold for constant
    // values too.
    EXPECT_NE(first.lifetimes[0], first.lifetimes[1]);

    settings.randomSeed = 78;
    InitialModule c = RandomizedModule();
    c.ResetSeed(settings);
    EXPECT_FALSE(first == StartParticles(c, settings, 6, 1.0f));
}

TEST(InitialModule, SeedZeroTakesTheNextCounterValueOnEachRestart)
{
    ParticleSystemSettings settings;
    InitialModule initial = RandomizedModule();
    // NextParticleSeed hands out a value and advances the shared counter, so the reset below must
    // take the one after it. Reading the counter first keeps the test independent of how many
    // seeds earlier tests used.
    const uint32_t next = NextParticleSeed() + 1;
    initial.ResetSeed(settings);
    // The generator's x equals the seed only until the first draw, so it is checked before any
    // particles start.
    EXPECT_EQ(initial.random.x, next);
    const StartedParticles first = StartParticles(initial, settings, 4, 0.0f);
    initial.ResetSeed(settings);
    EXPECT_EQ(initial.random.x, next + 1);
    EXPECT_FALSE(first == StartParticles(initial, settings, 4, 0.0f));
}

TEST(InitialModule, FirstAutomaticSeedOfAProcessIs4920)
{
    // In this style the child process runs the test binary afresh, so the seed counter has not
    // been advanced by other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child would not reach the parent, so the outcome travels as the
    // exit code: 0 when the seed and the derived generator state both match.
    EXPECT_EXIT(
        {
            ParticleSystemSettings settings;
            InitialModule initial;
            initial.ResetSeed(settings);
            exit(initial.random.x == 4920u && XorShiftRandom(4920u).w == initial.random.w ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(InitialModule, StartDrawsOnceForTheValuesAndOnceForTheSeed)
{
    ParticleSystemSettings settings;
    settings.randomSeed = 5;
    settings.lengthInSec = 4.0f;
    InitialModule initial = RandomizedModule();
    initial.ResetSeed(settings);

    // Seeded like the module, this generator replays the words Start should have drawn. The second
    // module only evaluates curves and never draws.
    XorShiftRandom reference(5u);
    InitialModule curves = RandomizedModule();
    ParticleSystemParticles particles;
    // The optional arrays are switched on before the resize so that they get their three elements
    // too.
    particles.SetUsesAxisOfRotation();
    particles.SetUsesRotationalSpeed();
    particles.SetUsesEmitAccumulator(1);
    particles.array_resize(3);
    particles.axisOfRotation[0] = Vector3f(7, 7, 7);
    Matrix4x4f matrix;
    // A quarter turn about y, so the emission direction differs from the untransformed z axis and
    // a matrix that was ignored would be noticed.
    matrix.SetTR(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)));
    // Starting at index 1 leaves particle 0 untouched. Time 3 of a length of 4 puts the curves at
    // 0.75.
    initial.Start(settings, particles, matrix, 1, 3.0f);

    for (size_t i = 1; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // One word per particle feeds lifetime, size, rotation and colour together, so these
        // values vary in step with each other. The seed takes the next word, and swapping the two
        // draws would change every particle.
        const uint32_t word = reference.Get();
        const float r = XorShiftRandom::GetFloatFromWord(word);
        EXPECT_EQ(particles.lifetime[i], curves.startLifetime.Evaluate(0.75f, r));
        EXPECT_EQ(particles.startLifetime[i], particles.lifetime[i]);
        EXPECT_EQ(particles.size[i], curves.startSize.Evaluate(0.75f, r));
        EXPECT_EQ(particles.rotation[i], curves.startRotation.Evaluate(0.75f, r));
        // The colour takes its position as an integer: 0.75 · 65535 = 49151.25, with the fraction
        // dropped.
        EXPECT_EQ(particles.color[i], curves.startColor.EvaluateFixed(49151, RandomColorByte(word)));
        EXPECT_EQ(particles.randomSeed[i], reference.Get());
        EXPECT_EQ(particles.position[i], Vector3f(1, 2, 3));
        EXPECT_TRUE(Magnitude(particles.velocity[i] - matrix.GetAxisZ()) < 1e-6f);
        EXPECT_EQ(particles.animatedVelocity[i], Vector3f(0, 0, 0));
        EXPECT_EQ(particles.axisOfRotation[i], Vector3f(0, 0, 1));
        EXPECT_EQ(particles.rotationalSpeed[i], 0.0f);
        EXPECT_EQ(particles.emitAccumulator[0][i], 0.0f);
    }
    // Particle 0 was left alone.
    EXPECT_EQ(particles.axisOfRotation[0], Vector3f(7, 7, 7));
}

TEST(InitialModule, StartClampsLifetimeAndSize)
{
    ParticleSystemSettings settings;
    InitialModule initial;
    initial.startLifetime.minMaxState = kMinMaxCurveCurve;
    // Negative curve keys, unlike a negative scalar, are still there when the particles start, so
    // Start has to clamp the evaluated result. Lifetime stops just above 0, while size may be
    // exactly 0.
    SetKeys(initial.startLifetime.maxCurve, {Key(0.0f, -2.0f), Key(1.0f, -2.0f)});
    initial.startSize.minMaxState = kMinMaxCurveCurve;
    SetKeys(initial.startSize.maxCurve, {Key(0.0f, -1.0f), Key(1.0f, -1.0f)});
    initial.CheckConsistency();
    const StartedParticles started = StartParticles(initial, settings, 2, 0.5f);
    EXPECT_EQ(started.lifetimes, (std::vector<float>{0.00001f, 0.00001f}));
    EXPECT_EQ(started.sizes, (std::vector<float>{0.0f, 0.0f}));
}

TEST(InitialModule, ReadClampsLifetimeScalarAndParticleCap)
{
    struct Case
    {
        float lifetimeScalar, sizeScalar;
        int cap;
        float lifetimeRead, sizeRead;
        int capRead;
    };
    // Reading limits the lifetime scalar to 0.05 through 100000, the size to at least 0 and the
    // cap to 0 through kMaxParticlesPerSystem. The third row lies within the limits and must come
    // back unchanged.
    const Case cases[] = {{0.01f, -1.0f, -5, 0.05f, 0.0f, 0}, {200000.0f, 2.0f, 30, 100000.0f, 2.0f, 30}, {3.0f, 0.0f, 0, 3.0f, 0.0f, 0}, {3.0f, 0.0f, 2000000000, 3.0f, 0.0f, kMaxParticlesPerSystem}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifetimeScalar);
        InitialModule initial;
        initial.startLifetime.scalar = c.lifetimeScalar;
        initial.startSize.scalar = c.sizeScalar;
        initial.maxNumParticles = c.cap;
        initial.enabled = false;
        StoredValue<InitialModule> stored(initial);
        InitialModule back;
        back.enabled = false;
        // The write pass streams the values before its consistency step: the read gets them raw.
        stored.ReadNative(back);
        // Both the stored module and the target were disabled, so reading switches this module on
        // whatever was stored.
        EXPECT_TRUE(back.enabled);
        EXPECT_EQ(back.startLifetime.scalar, c.lifetimeRead);
        EXPECT_EQ(back.startSize.scalar, c.sizeRead);
        EXPECT_EQ(back.maxNumParticles, c.capRead);
        EXPECT_TRUE(back.startLifetime.isOptimized);
        // Evaluating proves that the optimized form was built from the clamped scalar and not from
        // the raw one.
        EXPECT_EQ(back.startLifetime.Evaluate(0.5f, 0.5f), c.lifetimeRead);
    }
}

TEST(InitialModule, StoredFields)
{
    InitialModule initial;
    StoredValue<InitialModule> stored(initial);
    // Names, types and order are the stored layout, so renaming, moving or inserting a field shows
    // up here.
    EXPECT_EQ(stored.FieldNames(),
              (std::vector<std::string>{"enabled:bool", "startLifetime:MinMaxCurve", "startSpeed:MinMaxCurve",
                                        "startColor:MinMaxGradient", "startSize:MinMaxCurve", "startRotation:MinMaxCurve",
                                        "gravityModifier:float", "inheritVelocity:float", "maxNumParticles:int"}));
}

TEST(InitialModule, ReplayedParticlesConsumeOneDrawDeadAndTwoAlive)
{
    ParticleSystemSettings settings;
    settings.randomSeed = 9;
    InitialModule initial;
    // A constant lifetime keeps the expected remaining lives independent of the draws.
    initial.startLifetime.scalar = 2.0f;
    initial.CheckConsistency();
    initial.ResetSeed(settings);

    // Four rate-emitted particles 0.5 s apart, the step 1.2 s ago, then two bursts.
    ParticleSystemEmitReplay record{2.5f, 1.2f, 0.5f, 0.5f, 6, 4};
    ParticleSystemParticles particles;
    // One particle already exists. Replayed ones are appended behind it, which is why the checks
    // below read index i + 1.
    particles.array_resize(1);
    initial.StartFromReplay(settings, particles, record);

    // Remaining lives: 2 - 1.2 - (k + 0.5)·0.5 = 0.55, 0.05, -0.45, -0.95; the bursts 0.8.
    ASSERT_EQ(particles.array_size(), 5u);
    const float expected[] = {0.55f, 0.05f, 0.8f, 0.8f};
    XorShiftRandom reference(9u);
    // Draws per replayed particle in emission order. The first draw gives the lifetime that
    // decides whether the particle is still alive; only survivors take a second one for their
    // seed.
    const int draws[] = {2, 2, 1, 1, 2, 2};
    uint32_t seeds[4];
    int appended = 0;
    for (int count : draws)
    {
        reference.Get();
        if (count == 2)
            seeds[appended++] = reference.Get();
    }
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(particles.lifetime[i + 1], expected[i], 1e-5f);
        // The full lifetime is kept next to the remaining one, so the particle's age is still
        // known.
        EXPECT_EQ(particles.startLifetime[i + 1], 2.0f);
        EXPECT_EQ(particles.randomSeed[i + 1], seeds[i]);
        // Position and velocity are the plain start values: the replay shortens the life but does
        // not move the particle along.
        EXPECT_EQ(particles.position[i + 1], Vector3f(0, 0, 0));
        EXPECT_EQ(particles.velocity[i + 1], Vector3f(0, 0, 1));
    }
    // Equal state after ten draws shows that the skipped particles left the sequence in step for
    // whatever starts next.
    EXPECT_EQ(initial.random.w, reference.w);
}

TEST(InitialModule, GravityFromThePhysicsModuleScaledAndRotatedIntoLocalSpace)
{
    PhysicsPresent present;
    present.physics.gravity = Vector3f(0.0f, -10.0f, 0.0f);
    InitialModule initial;
    initial.gravityModifier = 0.5f;
    ParticleSystemSettings settings;
    ParticleSystemState state;

    EXPECT_EQ(initial.GetGravity(settings, state), Vector3f(0.0f, -5.0f, 0.0f));

    // Turned 90 degrees about z: the system's x axis points up the world, so gravity runs along -x.
    state.localToWorld.SetTR(Vector3f(4, 5, 6), EulerToQuaternion(Vector3f(0.0f, 0.0f, 1.5707964f)));
    const Vector3f local = initial.GetGravity(settings, state);
    EXPECT_NEAR(local.x, -5.0f, 1e-5f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);

    // Simulating in world space, the transform plays no part.
    settings.moveWithTransform = false;
    // The state still holds the turned transform, so this result can only come from the setting.
    EXPECT_EQ(initial.GetGravity(settings, state), Vector3f(0.0f, -5.0f, 0.0f));
}

TEST(InitialModule, WithoutPhysicsDefaultGravityWarnsOncePerProcess)
{
    // The warning is issued once per process, so an earlier test could already have used it up. A
    // fresh child also has no physics interface installed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child first checks that a modifier of 0 gives zero gravity and logs nothing. Three calls
    // on two modules with a modifier then have to produce a single warning between them. The
    // default of 9.81 downwards times 2 gives the expected -19.62.
    EXPECT_EXIT(
        {
            LogCapture capture;
            InitialModule initial;
            ParticleSystemSettings settings;
            ParticleSystemState state;
            const Vector3f unscaled = initial.GetGravity(settings, state);
            const bool silentWithoutModifier = LogCapture::Text().empty() && unscaled == Vector3f(0, 0, 0);
            initial.gravityModifier = 2.0f;
            const Vector3f g = initial.GetGravity(settings, state);
            initial.GetGravity(settings, state);
            InitialModule other;
            other.gravityModifier = 1.0f;
            other.GetGravity(settings, state);
            const std::string text = LogCapture::Text();
            size_t warnings = 0;
            for (size_t at = text.find(kStrippedGravityWarning); at != std::string::npos; at = text.find(kStrippedGravityWarning, at + 1))
                ++warnings;
            exit(silentWithoutModifier && g == Vector3f(0.0f, -19.62f, 0.0f) && warnings == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(InitialModule, UpdateAddsGravityAndClearsTheStepContributions)
{
    PhysicsPresent present;
    present.physics.gravity = Vector3f(0.0f, -10.0f, 0.0f);
    ParticleSystemSettings settings;
    ParticleSystemState state;
    InitialModule initial;
    initial.gravityModifier = 1.0f;

    ParticleSystemParticles particles;
    // Rotational speed is optional, so it has to be enabled before its elements are written.
    particles.SetUsesRotationalSpeed();
    particles.array_resize(4);
    for (size_t i = 0; i < 4; ++i)
    {
        particles.velocity[i] = Vector3f(1, 0, 0);
        particles.animatedVelocity[i] = Vector3f(2, 2, 2);
        particles.rotationalSpeed[i] = 3.0f;
    }
    // The range is half-open: particles 1 and 2 are updated, 0 and 3 must keep their values.
    initial.Update(settings, state, particles, 1, 3, 0.1f);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const bool inRange = i >= 1 && i < 3;
        // Gravity adds -10 · 0.1 s = -1 to the y velocity.
        EXPECT_EQ(particles.velocity[i], inRange ? Vector3f(1.0f, -1.0f, 0.0f) : Vector3f(1, 0, 0));
        // Animated velocity and rotational speed hold contributions of a single step. They are
        // cleared here, or the previous step's values would pile up.
        EXPECT_EQ(particles.animatedVelocity[i], inRange ? Vector3f(0, 0, 0) : Vector3f(2, 2, 2));
        EXPECT_EQ(particles.rotationalSpeed[i], inRange ? 0.0f : 3.0f);
    }

    // A step too small to matter leaves the velocity alone.
    initial.gravityModifier = 0.0f;
    initial.Update(settings, state, particles, 0, 4, 0.1f);
    EXPECT_EQ(particles.velocity[0], Vector3f(1, 0, 0));
}

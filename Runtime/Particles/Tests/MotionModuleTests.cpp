/*
 * Drives the velocity, force, wind and speed-limit modules directly on small hand-made particle
 * arrays, mostly without a whole particle system. In a step, velocity.Update writes
 * animatedVelocity, force.Update and the wind add to velocity, and the limit looks at the sum of
 * the two. Expected values come from repeating the random draws from each particle's seed, from a
 * transform turned a quarter, or from fine stepping set against the closed forms. The last case
 * runs a full system and checks that its bounds take in the travel from both modules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Particles/ExternalForcesModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// Added to a particle's randomSeed to start the reference generators below. Each must equal the
// offset its module uses, or the expected picks belong to another sequence.
constexpr uint32_t kVelocityStream = 0xE0FBD834u;
constexpr uint32_t kForceStream = 0x12460F3Bu;

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// count still particles at the origin, each of its own seed, aged age of a 4-second life.
ParticleSystemParticles Particles(size_t count, float age = 1.0f)
{
    // lifetime holds the time left, not the age, so age 1.5 of 4 is stored as 2.5. The velocities
    // are zeroed because force adds to velocity, and the tests read the result as the change
    // itself.
    ParticleSystemParticles particles;
    particles.array_resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.rotation[i] = 0.0f;
        // Distinct seeds give the particles distinct random picks, and fixed ones make every run
        // repeat.
        particles.randomSeed[i] = uint32_t(1000 + 77 * i);
        particles.startLifetime[i] = 4.0f;
        particles.lifetime[i] = 4.0f - age;
    }
    return particles;
}

// Four curve states, one per row: a scalar, a curve, two curves and two scalars.
void SetState(MinMaxCurve& curve, int16_t state, float scale)
{
    // Builds come last, after the keys, the state and the scalar are final. For two scalars the
    // curves are cut down to one key each, 5 and -5, so a pick can fall on either side of zero.
    curve.minMaxState = state;
    curve.scalar = scale;
    SetKeys(curve.maxCurve, {Key(0.0f, 1.0f, 2.0f, 2.0f), Key(1.0f, 3.0f, 2.0f, 2.0f)});
    SetKeys(curve.minCurve, {Key(0.0f, -2.0f), Key(1.0f, -1.0f)});
    if (state == kMinMaxCurveTwoScalars)
    {
        SetKeys(curve.maxCurve, {Key(0.0f, 5.0f)});
        SetKeys(curve.minCurve, {Key(0.0f, -5.0f)});
    }
    curve.BuildCurves();
}

// A system frame whose transform turns a quarter about y: local x points along world −z.
ParticleSystemState TurnedState()
{
    ParticleSystemState state;
    // The offset of 3 is there on purpose: velocities and forces are directions, and if one were
    // carried over as a point the 3 would appear in the result.
    state.localToWorld.SetTR(Vector3f(3.0f, 0.0f, 0.0f), EulerToQuaternion(Vector3f(0.0f, kPI * 0.5f, 0.0f)));
    // worldToLocal is kept as a separate matrix, so it has to be recomputed whenever localToWorld
    // is set.
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
    return state;
}

ParticleSystemSettings Simulating(bool inWorld)
{
    ParticleSystemSettings settings;
    // A system that moves with its transform simulates in local space, hence the inversion.
    settings.moveWithTransform = !inWorld;
    return settings;
}
} // namespace

TEST(MotionModules, VelocityAndForceEvaluateEachAxisByItsOwnStateAndDraw)
{
    const int16_t states[] = {kMinMaxCurveScalar, kMinMaxCurveCurve, kMinMaxCurveTwoCurves, kMinMaxCurveTwoScalars};
    for (int16_t stateX : states)
    {
        VelocityModule velocity;
        ForceModule force;
        // x takes the row's state, y and z the next ones round: every state meets every axis.
        const int16_t axisStates[3] = {stateX, int16_t((stateX + 1) % 4), int16_t((stateX + 2) % 4)};
        MinMaxCurve* velocityAxes[3] = {&velocity.x, &velocity.y, &velocity.z};
        MinMaxCurve* forceAxes[3] = {&force.x, &force.y, &force.z};
        for (int k = 0; k < 3; ++k)
        {
            // Each axis gets its own scale, 1, 2, 3 for velocity and 2, 1, 0 for force, so values
            // landing on the wrong axis would not match.
            SetState(*velocityAxes[k], axisStates[k], 1.0f + float(k));
            SetState(*forceAxes[k], axisStates[k], 2.0f - float(k));
        }
        ParticleSystemParticles particles = Particles(8, 1.5f);
        const ParticleSystemSettings settings;
        const ParticleSystemState state;
        velocity.Update(settings, state, particles, 0, 8);
        // The last argument is the time step. Force is an acceleration, so velocity gains the
        // curve's value times 0.5, while the velocity module's value goes into animatedVelocity
        // with no step applied.
        force.Update(settings, state, particles, 0, 8, 0.5f);
        for (size_t i = 0; i < 8; ++i)
        {
            XorShiftRandom velocityDraws(particles.randomSeed[i] + kVelocityStream);
            XorShiftRandom forceDraws(particles.randomSeed[i] + kForceStream);
            for (int k = 0; k < 3; ++k)
            {
                // One number is drawn for each axis in the order x, y, z, even where the axis
                // state ignores it. Skipping the draw for a scalar axis would shift the picks of
                // the axes after it.
                const float rv = velocityDraws.GetFloat();
                const float rf = forceDraws.GetFloat();
                // The curve time is age over full lifetime, 1.5 / 4 = 0.375.
                EXPECT_NEAR(velocityAxes[k]->Evaluate(1.5f / 4.0f, rv), particles.animatedVelocity[i][k], 1e-5f)
                    << "state " << axisStates[k] << " axis " << k;
                EXPECT_NEAR(forceAxes[k]->Evaluate(1.5f / 4.0f, rf) * 0.5f, particles.velocity[i][k], 1e-5f)
                    << "state " << axisStates[k] << " axis " << k;
            }
        }
    }
}

TEST(MotionModules, WorldAndLocalValuesAreCarriedIntoTheSimulationSpace)
{
    struct Row
    {
        bool simulateInWorld;
        bool valuesInWorld;
        Vector3f expected;
    };
    // The module's vector is (1, 0, 0): local x is world −z, world x is local +z.
    const Row rows[] = {{true, false, Vector3f(0, 0, -1)},
                        {false, true, Vector3f(0, 0, 1)},
                        {true, true, Vector3f(1, 0, 0)},
                        {false, false, Vector3f(1, 0, 0)}};
    const ParticleSystemState state = TurnedState();
    for (const Row& row : rows)
    {
        VelocityModule velocity;
        ForceModule force;
        velocity.x.scalar = force.x.scalar = 1.0f;
        // Scalars are set one by one so that only x contributes and the expected vector is a plain
        // axis.
        velocity.y.scalar = velocity.z.scalar = force.y.scalar = force.z.scalar = 0.0f;
        velocity.inWorldSpace = force.inWorldSpace = row.valuesInWorld;
        ParticleSystemParticles particles = Particles(3);
        velocity.Update(Simulating(row.simulateInWorld), state, particles, 0, 3);
        force.Update(Simulating(row.simulateInWorld), state, particles, 0, 3, 2.0f);
        const std::string what = std::string(row.simulateInWorld ? "world" : "local") + " system, values in " +
                                 (row.valuesInWorld ? "world" : "local");
        for (size_t i = 0; i < 3; ++i)
        {
            ExpectNear(row.expected, particles.animatedVelocity[i], 1e-6f, what);
            // A step of 2 doubles the force's effect on velocity; animatedVelocity above has no
            // such factor.
            ExpectNear(row.expected * 2.0f, particles.velocity[i], 1e-6f, what);
        }
    }
}

TEST(MotionModules, ParticleDrawsRepeatAndPerFrameDrawsDoNot)
{
    for (bool perFrame : {false, true})
    {
        ForceModule force;
        force.randomizePerFrame = perFrame;
        SetState(force.x, kMinMaxCurveTwoScalars, 1.0f);
        ParticleSystemParticles particles = Particles(4);
        const ParticleSystemSettings settings;
        const ParticleSystemState state;
        force.Update(settings, state, particles, 0, 4, 1.0f);
        // Velocity started at zero, so this is the first step's gain alone; the second gain is
        // found by subtraction. Neither call ages the particles, so only the random pick can
        // differ between them.
        const float first = particles.velocity[2].x;
        force.Update(settings, state, particles, 0, 4, 1.0f);
        const float second = particles.velocity[2].x - first;
        if (perFrame)
            EXPECT_NE(first, second);
        else
            EXPECT_EQ(first, second);
        // Different particles take different picks either way.
        EXPECT_NE(particles.velocity[0].x, particles.velocity[1].x);
    }
}

namespace
{
// The query is installed as a plain function that receives just the output array, so the zones
// have to reach it through this shared variable.
std::vector<ParticleWindZone> g_Zones;

void FakeWindZones(dynamic_array<ParticleWindZone>& zones)
{
    // Appends copies and leaves what is already in the array alone.
    for (const ParticleWindZone& zone : g_Zones)
        zones.push_back(zone);
}

// The fake wind subsystem's zones for one scope.
class WindZonesPresent
{
public:
    // Fills the zones before installing the query, and the destructor removes the query before
    // emptying them. Leaving it installed would let one test's wind reach the next, including the
    // part that expects no query at all.
    explicit WindZonesPresent(std::vector<ParticleWindZone> zones)
    {
        g_Zones = std::move(zones);
        SetParticleWindZoneQuery(&FakeWindZones);
    }
    ~WindZonesPresent()
    {
        SetParticleWindZoneQuery(nullptr);
        g_Zones.clear();
    }
};

ParticleWindZone Zone(int mode, const Vector3f& position, const Vector3f& direction, float radius, float pulseMagnitude = 0.0f)
{
    // The fixed 2 is the zone's base strength and the trailing 0.5 its pulse frequency. With a
    // pulse magnitude of 0 the frequency has no effect.
    return ParticleWindZone{position, direction, mode, radius, 2.0f, pulseMagnitude, 0.5f};
}
} // namespace

TEST(MotionModules, WindZonesPushThroughTheQueryTheWindSubsystemFills)
{
    ExternalForcesModule wind;
    wind.multiplier = 0.5f;
    const ParticleSystemSettings settings = Simulating(true);
    ParticleSystemState state;
    // The bounds decide which spheres act. The one at x 10 with radius 5 reaches down to x 5,
    // while this box ends at x 1.
    state.minMaxAABB = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));

    // No query: no zones, nothing happens.
    wind.PrepareWindZones(settings, state);
    EXPECT_TRUE(state.windZones.empty());

    // One zone for each case: a directional one that works at any distance despite its radius of
    // 1, a sphere that touches the bounds, a sphere that misses them, and a mode that is neither
    // and pushes nothing.
    WindZonesPresent present({Zone(0, Vector3f(50, 50, 50), Vector3f(0, 0, 3), 1.0f),
                              Zone(1, Vector3f(0.5f, 0, 0), Vector3f(0, 0, 1), 2.0f),
                              Zone(1, Vector3f(10, 0, 0), Vector3f(0, 0, 1), 5.0f),
                              Zone(7, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 5.0f)});
    wind.PrepareWindZones(settings, state);
    // Zones that will have no effect are still kept in the list, so all four are present, in the
    // order they were supplied.
    ASSERT_EQ(4u, state.windZones.size());
    EXPECT_EQ(2.0f, state.windZones[0].strength) << "no pulse";

    ParticleSystemParticles particles = Particles(3);
    particles.position[0] = Vector3f(0.5f, 0.0f, 0.0f); // at the spherical zone's centre
    particles.position[1] = Vector3f(-0.5f, 0.0f, 0.0f); // half its radius away
    // Inside the far zone's radius, but its sphere misses the system's bounds: not pulled.
    particles.position[2] = Vector3f(6.0f, 0.0f, 0.0f);
    wind.Update(settings, state, particles, 0, 3, 0.1f);
    // Strength 2 times multiplier 0.5 times step 0.1 gives 0.1, so the directional zone with its z
    // of 3 adds 0.3.
    const float s = 2.0f * 0.5f * 0.1f;
    // The directional zone pushes along its unnormalised z axis; the near sphere pulls towards its centre.
    ExpectNear(Vector3f(0.0f, 0.0f, 3.0f * s), particles.velocity[0], 1e-6f, "at the centre");
    // The distance is 1 of a radius of 2, and the factor 0.75 is 1 - 0.5 * 0.5. The pull is
    // towards +x with 0.1 * 0.75 = 0.075.
    ExpectNear(Vector3f(s * 0.75f, 0.0f, 3.0f * s), particles.velocity[1], 1e-6f, "half the radius away");
    ExpectNear(Vector3f(0.0f, 0.0f, 3.0f * s), particles.velocity[2], 1e-6f, "the far sphere misses the bounds");

    ExternalForcesModule::FreeWindZones(state);
    EXPECT_TRUE(state.windZones.empty());
}

TEST(MotionModules, TheWindPulsesWithTheTimeSinceTheSceneLoaded)
{
    ExternalForcesModule wind;
    ParticleSystemState state;
    WindZonesPresent present({Zone(0, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1.0f, 0.5f)});
    // The pulse is worked into the strength here, once for the frame, so the stored zone can be
    // checked without running Update.
    wind.PrepareWindZones(Simulating(true), state);
    // Relies on the clock standing still between the call above and this read.
    const float t = float(GetTimeManager()->GetTimeSinceLevelLoad());
    const float theta = t * kPI * 0.5f;
    // At time 0 all three cosines are 1 and the result is 2 * (1 + 0.5 * 3 * 0.333) = 2.999. The
    // slower second and third waves keep the pulse from being a plain sine.
    const float expected = 2.0f * (1.0f + 0.5f * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f);
    ASSERT_EQ(1u, state.windZones.size());
    EXPECT_NEAR(expected, state.windZones[0].strength, 1e-5f);
}

TEST(MotionModules, TheLimitPullsTheTotalSpeedDownByDampenEachStep)
{
    // By magnitude: dampen 0.5, limit 2, total speed 6 gives 4, then 3; the animated share stays.
    ClampVelocityModule limit;
    limit.dampen = 0.5f;
    limit.magnitude.scalar = 2.0f;
    ParticleSystemParticles particles = Particles(1);
    particles.velocity[0] = Vector3f(0.0f, 0.0f, 4.0f);
    particles.animatedVelocity[0] = Vector3f(0.0f, 0.0f, 2.0f);
    const ParticleSystemSettings local;
    const ParticleSystemState identity;
    // The excess over the limit is 6 - 2 = 4, and dampen 0.5 removes half of it. Only velocity
    // changes: it goes from 4 to 2, while animatedVelocity keeps its 2.
    limit.Update(local, identity, particles, 0, 1);
    EXPECT_NEAR(4.0f, particles.velocity[0].z + particles.animatedVelocity[0].z, 1e-5f);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 2.0f), particles.animatedVelocity[0]);
    limit.Update(local, identity, particles, 0, 1);
    // The excess is now 2, so half of it leaves a total of 3. Repeated steps approach the limit
    // without passing it.
    EXPECT_NEAR(3.0f, particles.velocity[0].z + 2.0f, 1e-5f);
    // A resting particle stays at rest.
    particles.velocity[0] = Vector3f(0.0f, 0.0f, -2.0f);
    limit.Update(local, identity, particles, 0, 1);
    EXPECT_NEAR(0.0f, Magnitude(particles.velocity[0] + particles.animatedVelocity[0]), 1e-6f);

    // Per axis: (-5, 1, 0) against limits 2 with dampen 1 becomes (-2, 1, 0).
    ClampVelocityModule axes;
    axes.separateAxis = true;
    axes.x.scalar = axes.y.scalar = axes.z.scalar = 2.0f;
    ParticleSystemParticles perAxis = Particles(1);
    perAxis.velocity[0] = Vector3f(-5.0f, 1.0f, 0.0f);
    axes.Update(local, identity, perAxis, 0, 1);
    // The sign survives the clamp, and y, already under its limit, is untouched.
    ExpectNear(Vector3f(-2.0f, 1.0f, 0.0f), perAxis.velocity[0], 1e-6f, "per axis");

    // World limits on a local system turned a quarter about y: local x runs along world −z, whose limit is 2.
    axes.inWorldSpace = true;
    // z keeps its limit of 2 from the case above. Local (5, 0, 0) is (0, 0, -5) in world space, is
    // cut to -2 there and comes back as local x 2. Limits applied in local space would leave the 5
    // alone.
    axes.x.scalar = axes.y.scalar = 100.0f;
    const ParticleSystemState turned = TurnedState();
    perAxis.velocity[0] = Vector3f(5.0f, 0.0f, 0.0f);
    axes.Update(local, turned, perAxis, 0, 1);
    ExpectNear(Vector3f(2.0f, 0.0f, 0.0f), perAxis.velocity[0], 1e-5f, "world limits");

    // dampen 0 changes nothing.
    axes.dampen = 0.0f;
    perAxis.velocity[0] = Vector3f(5.0f, 0.0f, 0.0f);
    axes.Update(local, turned, perAxis, 0, 1);
    ExpectNear(Vector3f(5.0f, 0.0f, 0.0f), perAxis.velocity[0], 1e-5f, "dampen 0");
}

TEST(MotionModules, LimitConsistencyClampsDampenAndTheLimits)
{
    ClampVelocityModule limit;
    limit.dampen = 3.0f;
    limit.magnitude.scalar = -1.0f;
    limit.y.scalar = -0.5f;
    limit.CheckConsistency();
    EXPECT_EQ(1.0f, limit.dampen);
    EXPECT_EQ(0.0f, limit.magnitude.scalar);
    EXPECT_EQ(0.0f, limit.y.scalar);
    // The first call covers the upper end of dampen, this one the lower end, so the accepted range
    // is 0 to 1.
    limit.dampen = -1.0f;
    limit.CheckConsistency();
    EXPECT_EQ(0.0f, limit.dampen);
}

TEST(MotionModules, ClosedFormVelocityAndForceMatchFineSteps)
{
    // Curves in polynomial form on every axis, then one axis only segmented (five keys).
    for (bool segmented : {false, true})
    {
        VelocityModule velocity;
        ForceModule force;
        MinMaxCurve* axes[6] = {&velocity.x, &velocity.y, &velocity.z, &force.x, &force.y, &force.z};
        // States alternate along the six axes, so velocity has two curves on x and z, and force
        // has them on y. Axes set to a single curve read maxCurve alone.
        for (int k = 0; k < 6; ++k)
            SetState(*axes[k], k % 2 == 0 ? kMinMaxCurveTwoCurves : kMinMaxCurveCurve, 0.5f + 0.25f * float(k));
        if (segmented)
        {
            // velocity.y and force.z are both in the one-curve state, so replacing maxCurve
            // changes everything they read. The other axes keep their polynomial form, which mixes
            // both forms within one module.
            SetKeys(velocity.y.maxCurve, {Key(0.0f, 1.0f), Key(0.2f, 3.0f), Key(0.5f, -2.0f), Key(0.7f, 0.0f), Key(1.0f, 2.0f)});
            SetKeys(force.z.maxCurve, {Key(0.0f, 1.0f), Key(0.3f, -3.0f), Key(0.5f, 2.0f), Key(0.8f, 0.0f), Key(1.0f, 1.0f)});
            // SetState already built the old keys, so new keys need another build.
            velocity.y.BuildCurves();
            force.z.BuildCurves();
        }
        const ParticleSystemSettings settings; // local simulation, as closed forms require
        const ParticleSystemState state = TurnedState();
        // The second pass also sends velocity through the turned transform; force keeps local
        // values in both.
        velocity.inWorldSpace = segmented;

        const float age = 3.0f;
        // The closed forms start from still particles at the origin that are already 3 seconds
        // old, and must supply the whole path from birth at once.
        ParticleSystemParticles closed = Particles(5, age);
        velocity.UpdateProcedural(settings, state, closed);
        force.UpdateProcedural(settings, state, closed);

        // Same seeds but age 0, so both sets make the same random picks. 6000 steps of 0.0005
        // bring this one to age 3 as well.
        ParticleSystemParticles stepped = Particles(5, 0.0f);
        const float dt = 0.0005f;
        for (int step = 0; step < 6000; ++step)
        {
            InitialModule::Update(stepped, 0, 5, dt, Vector3f(0.0f, 0.0f, 0.0f));
            velocity.Update(settings, state, stepped, 0, 5);
            force.Update(settings, state, stepped, 0, 5, dt);
            for (size_t i = 0; i < 5; ++i)
            {
                // Both velocities are updated before the position moves, and lifetime drops last,
                // so each step reads the curves at the age it began with.
                stepped.position[i] += (stepped.velocity[i] + stepped.animatedVelocity[i]) * dt;
                stepped.lifetime[i] -= dt;
            }
        }
        // The closed form's animated velocity is that of the particle's age.
        InitialModule::Update(stepped, 0, 5, dt, Vector3f(0.0f, 0.0f, 0.0f));
        // The loop's last values belong to age 2.9995, so animatedVelocity is refreshed once at
        // age 3. Force is left out, as another call would add a step too many to velocity.
        velocity.Update(settings, state, stepped, 0, 5);
        for (size_t i = 0; i < 5; ++i)
        {
            const std::string what = std::string(segmented ? "segmented" : "polynomial") + " particle " + std::to_string(i);
            // The position tolerance is the widest because the stepping error of both velocities
            // adds up in it over 6000 steps.
            ExpectNear(stepped.position[i], closed.position[i], 0.05f, what + " position");
            ExpectNear(stepped.velocity[i], closed.velocity[i], 0.01f, what + " velocity");
            ExpectNear(stepped.animatedVelocity[i], closed.animatedVelocity[i], 1e-3f, what + " animated velocity");
        }
    }
}

TEST(MotionModules, BoundsGrowByTheIntegratedCurvesAndWorldBoxesTurnIntoTheSystem)
{
    // Velocity x constant 2 over a 3-second life travels 6; a force of constant 4 on y covers 4 × 9 / 2.
    VelocityModule velocity;
    velocity.x.scalar = 2.0f;
    velocity.y.scalar = velocity.z.scalar = 0.0f;
    ForceModule force;
    force.y.scalar = 4.0f;
    force.x.scalar = force.z.scalar = 0.0f;
    for (MinMaxCurve* curve : {&velocity.x, &velocity.y, &velocity.z, &force.x, &force.y, &force.z})
        curve->BuildCurves();
    const ParticleSystemState turned = TurnedState();
    const MinMaxAABB moved = velocity.GetProceduralBounds(turned.localToWorld, 3.0f);
    // Values are local, so the turned transform passed in must leave the box along x. The minimum
    // stays at 0 because the start of the path belongs to the box.
    ExpectNear(Vector3f(0, 0, 0), moved.m_Min, 1e-5f, "velocity min");
    ExpectNear(Vector3f(6, 0, 0), moved.m_Max, 1e-5f, "velocity max");
    const MinMaxAABB pushed = force.GetProceduralBounds(turned.localToWorld, 3.0f);
    ExpectNear(Vector3f(0, 18, 0), pushed.m_Max, 1e-4f, "force max");

    // World x is the turned system's +z.
    velocity.inWorldSpace = true;
    // The box is turned but not moved: the transform's offset of 3 must not appear, since this is
    // travel and not a place.
    const MinMaxAABB carried = velocity.GetProceduralBounds(turned.localToWorld, 3.0f);
    ExpectNear(Vector3f(0, 0, 0), carried.m_Min, 1e-5f, "world min");
    ExpectNear(Vector3f(0, 0, 6), carried.m_Max, 1e-5f, "world max");
}

TEST_F(ParticleSystemTest, AClosedFormSystemsBoundsIncludeTheVelocityAndForceTravel)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    // Each module has to be enabled to count, and the axes not under test are zeroed so that each
    // direction has one source.
    system.velocityModule->SetEnabled(true);
    system.velocityModule->x.scalar = 2.0f;
    system.velocityModule->y.scalar = system.velocityModule->z.scalar = 0.0f;
    system.forceModule->SetEnabled(true);
    system.forceModule->x.scalar = system.forceModule->z.scalar = 0.0f;
    system.forceModule->y.scalar = -1.0f;
    system.Play();
    // The bounds are read from the state after a frame has run, so Play and one update come first.
    system.UpdateFrame(system.GetParticles(), false, false, 0, 0.1f);
    const MinMaxAABB& box = system.GetState().minMaxAABB;
    // Lifetime 5: velocity 2 reaches x 10, the force −1 reaches y −12.5; the margin is 0.71.
    EXPECT_NEAR(10.71f, box.m_Max.x, 1e-4f);
    EXPECT_NEAR(-13.21f, box.m_Min.y, 1e-4f);
    // Neither module moves anything along z, so the 5 beyond the margin is there without them.
    EXPECT_NEAR(5.71f, box.m_Max.z, 1e-4f);
    Stop(system);
}

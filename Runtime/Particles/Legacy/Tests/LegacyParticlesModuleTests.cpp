/*
 * Checks the legacy particle step as a whole: what start-up registers, which emitters a frame
 * visits and in which order, and when a frame must change nothing. The frame tests build emitters
 * through the fixture, call RunFrame, which sets the clock and runs UpdateLegacyParticleSystems,
 * and then read the emitters' particle arrays. The update list, the callback tables and the random
 * generators are global, so whatever a test changes there has to be put back. The fixture reseeds
 * the generators before each test and expects an empty update list after it.
 */
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/Legacy/Tests/FakeRaySurfaces.h"
#include "Runtime/Particles/Legacy/Tests/LegacyParticleTestSupport.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
using LegacyParticlesModuleTest = LegacyParticleTest;

std::vector<ParticleEmitter*> UpdateOrder()
{
    // The first call passes no buffer and serves only for the count it returns, which sizes the
    // vector; the second call fills it. No emitter may join or leave in between, or the size would
    // not fit.
    std::vector<ParticleEmitter*> emitters(GetLegacyParticleUpdateList(nullptr, 0));
    GetLegacyParticleUpdateList(emitters.data(), emitters.size());
    return emitters;
}

template<class T>
bool SlotsHold(const T& list, typename T::Function function)
{
    // T supplies both the slot count and the function type, so one search serves levelIntegrate as
    // well as levelLoaded.
    for (size_t i = 0; i < T::kSlotCount; ++i)
    {
        if (list.GetSlot(i) == function)
            return true;
    }
    return false;
}

TEST_F(LegacyParticlesModuleTest, StartUpRegistersTheClassesTheStepAndTheReseeds)
{
    struct Row
    {
        int classID;
        int baseClassID;
        const char* name;
        bool isAbstract;
    };
    // Each row names the direct base: for the ellipsoid emitter GetSuperClassID must give
    // ParticleEmitter, not Component.
    const Row rows[] = {
        {kParticleAnimatorClassID, kComponentClassID, "ParticleAnimator", false},
        {kEllipsoidParticleEmitterClassID, kParticleEmitterClassID, "EllipsoidParticleEmitter", false},
        {kParticleRendererClassID, kRendererClassID, "ParticleRenderer", false},
        {kWorldParticleColliderClassID, kComponentClassID, "WorldParticleCollider", false},
        {kMeshParticleEmitterClassID, kParticleEmitterClassID, "MeshParticleEmitter", false},
        {kParticleEmitterClassID, kComponentClassID, "ParticleEmitter", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(nullptr, Object::GetClassRecord(row.classID));
        EXPECT_STREQ(row.name, Object::ClassIDToString(row.classID));
        EXPECT_EQ(row.baseClassID, Object::GetSuperClassID(row.classID));
        Object* produced = Object::Produce(row.classID, 0, kMemBaseObject, kCreateObjectDefault);
        // Producing an abstract class yields null, so both sides must agree: true and true for
        // ParticleEmitter, false and false for the rest.
        EXPECT_EQ(row.isAbstract, produced == nullptr);
        if (produced != nullptr)
        {
            EXPECT_EQ(row.classID, produced->GetClassIDVirtual());
            // No game object owns the produced object, so the fixture would not destroy it.
            DestroySingleObject(produced);
        }
    }

    const ModuleCallbackTables& tables = GetModuleCallbackTables();
    EXPECT_NE(std::end(tables.initialize),
              std::find(std::begin(tables.initialize), std::end(tables.initialize), &ParticlesLegacyModule_Initialize));
    // The same step function is registered in two places: in the player loop, and in the
    // levelIntegrate callbacks checked next.
    EXPECT_EQ(&UpdateLegacyParticleSystems, GetPlayerLoopCallbacks().legacyParticlesUpdate);
    EXPECT_TRUE(SlotsHold(GetGlobalCallbacks().levelIntegrate, &UpdateLegacyParticleSystems));

    // The reseeds sit in the level-load list in the classes' initialisation order.
    std::vector<void (*)()> reseeds;
    const std::vector<void (*)()> expected = {
        &ResetLegacyParticleRandom<kParticleAnimatorRandom>, &ResetLegacyParticleRandom<kEllipsoidParticleEmitterRandom>,
        &ResetLegacyParticleRandom<kMeshParticleEmitterRandom>, &ResetLegacyParticleRandom<kParticleEmitterRandom>};
    for (size_t i = 0; i < CallbackArray<>::kSlotCount; ++i)
    {
        // Collects the four reseeds in slot order and passes over slots used by others, so a
        // missing, doubled or swapped reseed makes the two vectors differ.
        auto slot = GetGlobalCallbacks().levelLoaded.GetSlot(i);
        if (std::find(expected.begin(), expected.end(), slot) != expected.end())
            reseeds.push_back(slot);
    }
    EXPECT_EQ(expected, reseeds);
}

TEST_F(LegacyParticlesModuleTest, ACleanedUpClassLeavesTheLevelLoadList)
{
    // Saved by value and put back at the end: registering again need not reuse the old slot, and
    // the order of the reseeds is itself under test above.
    CallbackArray<> list = GetGlobalCallbacks().levelLoaded;
    ParticleAnimator::CleanupClass();
    EXPECT_FALSE(SlotsHold(GetGlobalCallbacks().levelLoaded, &ResetLegacyParticleRandom<kParticleAnimatorRandom>));
    ParticleAnimator::InitializeClass();
    EXPECT_TRUE(SlotsHold(GetGlobalCallbacks().levelLoaded, &ResetLegacyParticleRandom<kParticleAnimatorRandom>));
    GetGlobalCallbacks().levelLoaded = list;
}

TEST_F(LegacyParticlesModuleTest, EmittersStepInJoiningOrderAndAReactivatedOneMovesToTheEnd)
{
    ParticleEmitter* first = MakeEmitter();
    ParticleEmitter* second = MakeEmitter();
    ParticleEmitter* third = MakeEmitter();
    EXPECT_EQ((std::vector<ParticleEmitter*>{first, second, third}), UpdateOrder());

    first->GetGameObject().Deactivate(0);
    EXPECT_FALSE(first->IsInUpdateList());
    EXPECT_EQ((std::vector<ParticleEmitter*>{second, third}), UpdateOrder());
    first->GetGameObject().Activate();
    EXPECT_EQ((std::vector<ParticleEmitter*>{second, third, first}), UpdateOrder());

    // The step follows the list: the first emitter to draw its rate takes the generator's first word.
    XorShiftRandom expected(5);
    // The wide range makes the count reveal which random word was used: r = 0.25 gives a rate of
    // 750 and 75 particles in 0.1 s. The other two emitters draw from the same generator, but
    // later in the list.
    second->minEmission = 0.0f;
    second->maxEmission = 1000.0f;
    RunFrame(0.1f);
    const float r = expected.GetFloat();
    EXPECT_NEAR(1000.0f * (1.0f - r) * 0.1f, float(second->GetParticles().size()), 1.0f);

    // A destroyed emitter leaves the list.
    DestroyObjectImmediately(&third->GetGameObject(), false);
    EXPECT_EQ((std::vector<ParticleEmitter*>{second, first}), UpdateOrder());
}

TEST_F(LegacyParticlesModuleTest, ADeltaBelowTheThresholdChangesNothing)
{
    ParticleEmitter* stream = MakeEmitter(50.0f, 1.0f);
    ParticleEmitter* oneShot = MakeEmitter(10.0f, 1.0f);
    oneShot->m_OneShot = true;
    AddAnimator(*stream);
    AddAnimator(*oneShot);
    RunFrame(0.1f);
    ASSERT_EQ(5u, stream->GetParticles().size());
    const Particle before = stream->GetParticles()[0];
    // A copy of the generator's state; an equal w afterwards shows that the short frame took no
    // word from it.
    const XorShiftRandom emitterRandom = GetLegacyParticleRandom(kParticleEmitterRandom);
    // Empty the one-shot emitter: a frame with time would burst again.
    oneShot->GetParticles().clear();

    RunFrame(0.00009f);
    EXPECT_EQ(5u, stream->GetParticles().size());
    EXPECT_EQ(0, std::memcmp(&before, &stream->GetParticles()[0], sizeof(Particle)));
    EXPECT_EQ(0u, oneShot->GetParticles().size());
    EXPECT_EQ(emitterRandom.w, GetLegacyParticleRandom(kParticleEmitterRandom).w) << "no rate drawn";

    // With the frame above, this places the threshold over 0.00009 s and no higher than 0.001 s.
    // The burst is ten particles even in so short a frame, because a one-shot emitter takes its
    // emission as a count.
    RunFrame(0.001f);
    EXPECT_EQ(10u, oneShot->GetParticles().size());
}

TEST_F(LegacyParticlesModuleTest, ADisabledEmitterRunsNeitherItselfNorItsAnimatorNorItsCollider)
{
    FakeRaySurfaces rays;
    ParticleEmitter* emitter = MakeEmitter(50.0f, 1.0f);
    // Gives the collider moving particles to cast for. No surface is added, so each cast misses
    // and only the counter matters.
    emitter->worldVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    AddAnimator(*emitter);
    Add<WorldParticleCollider>(emitter->GetGameObject(), kWorldParticleColliderClassID);
    RunFrame(0.1f);
    EXPECT_EQ(5, rays.casts) << "one ray per moving particle";
    ASSERT_EQ(5u, emitter->GetParticles().size());
    const float energy = emitter->GetParticles()[0].energy;
    emitter->m_Enabled = false;
    RunFrame(0.1f);
    EXPECT_EQ(5u, emitter->GetParticles().size());
    EXPECT_EQ(energy, emitter->GetParticles()[0].energy);
    EXPECT_EQ(5, rays.casts);
    emitter->m_Enabled = true;
    RunFrame(0.1f);
    EXPECT_EQ(10u, emitter->GetParticles().size());
    // The disabled frame cost no energy: just the last frame's 0.1 s is missing.
    EXPECT_FLOAT_EQ(energy - 0.1f, emitter->GetParticles()[0].energy);
}

TEST_F(LegacyParticlesModuleTest, WithoutAnAnimatorParticlesFillTheCapacityAndStay)
{
    // Room for 50 x 0.21 = 10.5, rounded up.
    ParticleEmitter* emitter = MakeEmitter(50.0f, 0.21f);
    // At 5 particles a frame the count runs 5, 10, 11 and then stays, because the array is full.
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(0.1f);
    ASSERT_EQ(11u, emitter->GetParticles().size());
    // Without an animator nothing ages the particle, so it keeps its energy from emission: the
    // life of 0.21, the frame's 0.1 and 0.001 more.
    EXPECT_FLOAT_EQ(0.21f + 0.1f + 0.001f, emitter->GetParticles()[0].energy);
}

TEST_F(LegacyParticlesModuleTest, ALevelLoadedTwiceWithTheSameDeltasMakesTheSameParticles)
{
    auto run = [this] {
        GetGlobalCallbacks().levelLoaded.Invoke();
        EllipsoidParticleEmitter* emitter = MakeEmitter(40.0f, 0.5f);
        emitter->m_Ellipsoid = Vector3f(1.0f, 2.0f, 3.0f);
        emitter->rndVelocity = Vector3f(1.0f, 1.0f, 1.0f);
        emitter->minEmission = 10.0f;
        emitter->minEnergy = 0.2f;
        ParticleAnimator* animator = AddAnimator(*emitter);
        animator->rndForce = Vector3f(3.0f, 3.0f, 3.0f);
        for (float dt : {0.1f, 0.05f, 0.2f, 0.1f})
            RunFrame(dt);
        // Copied out first, since the particle array goes away with the emitter.
        std::vector<Particle> particles(emitter->GetParticles().begin(), emitter->GetParticles().end());
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
        return particles;
    };
    const std::vector<Particle> first = run();
    // Moves every generator on by one word, so the second run can match only if the level-load
    // callbacks restore the seeds.
    for (int generator = 0; generator < kLegacyParticleGeneratorCount; ++generator)
        GetLegacyParticleRandom(LegacyParticleGenerator(generator)).Get();
    const std::vector<Particle> second = run();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(Particle)));
}
} // namespace

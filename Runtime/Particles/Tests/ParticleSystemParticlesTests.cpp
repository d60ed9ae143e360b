/*
 * Checks the particle store, which keeps one array per property, along with the render buffers,
 * the space conversion matrices and the vector loops that move particles. Most store tests give
 * each particle a number with Mark, run an operation, and then use ExpectLengths and ExpectCarries
 * to see that the arrays in use kept one length and which particle went where. The loop tests run
 * a plain reference beside the fast version on the same input and compare the memory bit for bit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Every array the store may use, with its length.
std::vector<size_t> ArrayLengths(const ParticleSystemParticles& p)
{
    // ExpectLengths compares this list by position, so both lists must keep the same order.
    return {p.position.size(), p.velocity.size(), p.animatedVelocity.size(), p.axisOfRotation.size(),
            p.rotation.size(), p.rotationalSpeed.size(), p.size.size(), p.color.size(), p.randomSeed.size(),
            p.lifetime.size(), p.startLifetime.size(), p.emitAccumulator[0].size(), p.emitAccumulator[1].size()};
}

// Every array in use has n elements, every other one none.
void ExpectLengths(const ParticleSystemParticles& p, size_t n)
{
    const std::vector<size_t> lengths = ArrayLengths(p);
    // For five particles with only the axis on, this is 5 everywhere except 0 for the rotational
    // speed and the two accumulators.
    const std::vector<size_t> expected = {n, n, n, p.usesAxisOfRotation ? n : 0, n, p.usesRotationalSpeed ? n : 0, n, n, n, n, n,
                                          p.numEmitAccumulators > 0 ? n : 0, p.numEmitAccumulators > 1 ? n : 0};
    EXPECT_EQ(lengths, expected);
    EXPECT_EQ(p.array_size(), n);
}

// Particle i carries i in every field, so moves can be traced.
void Mark(ParticleSystemParticles& p, size_t i, float base = 0.0f)
{
    // The base tells particles of two stores apart: index 1 with base 10 carries 11. Values must
    // be whole and at most 255, because the colour and seed checks cast them.
    const float v = base + float(i);
    // The three vectors carry the value in different components, so mixing up two of these arrays
    // does not go unnoticed.
    p.position[i] = Vector3f(v, 0.0f, 0.0f);
    p.velocity[i] = Vector3f(0.0f, v, 0.0f);
    p.animatedVelocity[i] = Vector3f(0.0f, 0.0f, v);
    p.rotation[i] = v;
    p.size[i] = v;
    p.color[i] = ColorRGBA32(uint8_t(v), 0, 0, 255);
    p.randomSeed[i] = uint32_t(v);
    p.lifetime[i] = v;
    p.startLifetime[i] = v + 1.0f;
    if (p.usesAxisOfRotation)
        p.axisOfRotation[i] = Vector3f(v, v, v);
    if (p.usesRotationalSpeed)
        p.rotationalSpeed[i] = v;
    // The half step sets the accumulators apart: particle 4 has 4 in the first and 4.5 in the
    // second.
    for (int k = 0; k < p.numEmitAccumulators; ++k)
        p.emitAccumulator[k][i] = v + 0.5f * float(k);
}

// Particle i carries value v in every field (as Mark gave it).
void ExpectCarries(const ParticleSystemParticles& p, size_t i, float v)
{
    SCOPED_TRACE(testing::Message() << "particle " << i);
    EXPECT_EQ(p.position[i].x, v);
    EXPECT_EQ(p.velocity[i].y, v);
    EXPECT_EQ(p.animatedVelocity[i].z, v);
    EXPECT_EQ(p.rotation[i], v);
    EXPECT_EQ(p.size[i], v);
    EXPECT_EQ(p.color[i].r, uint8_t(v));
    EXPECT_EQ(p.randomSeed[i], uint32_t(v));
    EXPECT_EQ(p.lifetime[i], v);
    EXPECT_EQ(p.startLifetime[i], v + 1.0f);
    // Optional arrays are checked only when on, since they are empty otherwise. That lets one
    // helper serve every combination.
    if (p.usesAxisOfRotation)
    {
        EXPECT_EQ(p.axisOfRotation[i], Vector3f(v, v, v));
    }
    if (p.usesRotationalSpeed)
    {
        EXPECT_EQ(p.rotationalSpeed[i], v);
    }
    for (int k = 0; k < p.numEmitAccumulators; ++k)
        EXPECT_EQ(p.emitAccumulator[k][i], v + 0.5f * float(k));
}

// Switches on every optional array before sizing the store, so the resize gives them all n
// elements and Mark can write to each.
void MakeFull(ParticleSystemParticles& p, size_t n)
{
    p.SetUsesAxisOfRotation();
    p.SetUsesRotationalSpeed();
    p.SetUsesEmitAccumulator(2);
    p.array_resize(n);
    for (size_t i = 0; i < n; ++i)
        Mark(p, i);
}

// An event hitting the component collider, all on one body.
ParticleCollisionEvent Event(int32_t collider, float x)
{
    // The x of the intersection serves as a label by which a test recognises the event after
    // sorting.
    return ParticleCollisionEvent{Vector3f(x, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0), collider, 7};
}
} // namespace

TEST(ParticleSystemParticles, StartsEmptyWithEveryOptionalArrayOff)
{
    ParticleSystemParticles p;
    ExpectLengths(p, 0);
    EXPECT_FALSE(p.usesAxisOfRotation);
    EXPECT_FALSE(p.usesRotationalSpeed);
    EXPECT_FALSE(p.GetUsesCollisionEvents());
    EXPECT_EQ(p.numEmitAccumulators, 0);
    EXPECT_EQ(p.position.get_memory_label(), kMemDynamicArray);
}

TEST(ParticleSystemParticles, ArraysInUseKeepOneLengthThroughEveryOperation)
{
    // Each optional array alone, then all of them.
    for (int variant = 0; variant < 5; ++variant)
    {
        SCOPED_TRACE(variant);
        // Variant 0 has no optional array, 1 the axis, 2 the rotational speed, 3 one accumulator,
        // and 4 everything with both accumulators.
        ParticleSystemParticles p;
        if (variant == 1 || variant == 4)
            p.SetUsesAxisOfRotation();
        if (variant == 2 || variant == 4)
            p.SetUsesRotationalSpeed();
        if (variant == 3 || variant == 4)
            p.SetUsesEmitAccumulator(variant == 3 ? 1 : 2);
        p.array_resize(5);
        ExpectLengths(p, 5);
        for (size_t i = 0; i < 5; ++i)
            Mark(p, i);

        // Copies the last particle over the first, so two particles carry 4 from here on: 4, 1, 2,
        // 3, 4.
        p.element_assign(0, 4);
        ExpectCarries(p, 0, 4.0f);
        // The store now carries 4, 3, 2, 1, 4.
        p.element_swap(1, 3);
        ExpectCarries(p, 1, 3.0f);
        ExpectCarries(p, 3, 1.0f);
        ExpectLengths(p, 5);

        // The last particle (carrying 4) takes the killed one's place.
        p.KillParticle(2);
        ExpectLengths(p, 4);
        ExpectCarries(p, 2, 4.0f);

        // The source has every optional array, while the target may lack some. The merge must
        // leave those empty, which the length check afterwards shows.
        ParticleSystemParticles other;
        other.SetUsesAxisOfRotation();
        other.SetUsesRotationalSpeed();
        other.SetUsesEmitAccumulator(2);
        other.array_resize(2);
        Mark(other, 0, 10.0f);
        Mark(other, 1, 10.0f);
        // The merge writes into existing elements and does not grow the store, so room for the two
        // new particles is made first.
        p.array_resize(6);
        // The offset is where the source's first particle goes: source 0 and 1 land at 4 and 5.
        p.array_merge_preallocated(other, 4, true, true);
        ExpectLengths(p, 6);
        ExpectCarries(p, 4, 10.0f);
        ExpectCarries(p, 5, 11.0f);
    }
}

// Here the particle that would fill the gap is the killed one itself, so the others must stay as
// they were.
TEST(ParticleSystemParticles, KillingTheLastParticleOnlyShrinks)
{
    ParticleSystemParticles p;
    MakeFull(p, 3);
    p.KillParticle(2);
    ExpectLengths(p, 2);
    ExpectCarries(p, 0, 0.0f);
    ExpectCarries(p, 1, 1.0f);
}

// Particles that lived before an array was switched on need sensible values in it: the up axis, no
// rotational speed, and accumulators at zero.
TEST(ParticleSystemParticles, OptionalArraysSwitchedOnLaterAreSizedAndFilled)
{
    ParticleSystemParticles p;
    p.array_resize(3);
    ExpectLengths(p, 3);

    p.SetUsesAxisOfRotation();
    p.SetUsesRotationalSpeed();
    p.SetUsesEmitAccumulator(2);
    ExpectLengths(p, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p.axisOfRotation[i], Vector3f(0, 1, 0));
        EXPECT_EQ(p.rotationalSpeed[i], 0.0f);
        EXPECT_EQ(p.emitAccumulator[0][i], 0.0f);
        EXPECT_EQ(p.emitAccumulator[1][i], 0.0f);
    }
}

TEST(ParticleSystemParticles, AccumulatorCountSurvivesAnEmptyStoreAndCanDrop)
{
    ParticleSystemParticles p;
    p.SetUsesEmitAccumulator(2);
    p.array_resize(4);
    // Emptying the store leaves the accumulator arrays at length 0, so their number cannot be read
    // from their lengths and must survive by itself.
    p.array_resize(0);
    EXPECT_EQ(p.numEmitAccumulators, 2);

    p.array_resize(2);
    p.emitAccumulator[0][0] = 0.25f;
    // Dropping the second accumulator must not move or rewrite the first, so its address is
    // compared as well as its value.
    const float* before = p.emitAccumulator[0].data();
    p.SetUsesEmitAccumulator(1);
    EXPECT_EQ(p.numEmitAccumulators, 1);
    EXPECT_EQ(p.emitAccumulator[0].data(), before);
    EXPECT_EQ(p.emitAccumulator[0][0], 0.25f);
    // Never more than the two birth sub-emitters the store holds.
    p.SetUsesEmitAccumulator(5);
    EXPECT_EQ(p.numEmitAccumulators, 2);
    ExpectLengths(p, 2);
}

TEST(ParticleSystemParticles, MergeFillsOptionalArraysTheSourceLacks)
{
    ParticleSystemParticles target;
    MakeFull(target, 1);
    ParticleSystemParticles source;
    source.array_resize(2);
    Mark(source, 0, 5.0f);
    Mark(source, 1, 5.0f);

    // The first particle stays, and places 1 and 2 are made for the source's two.
    target.array_resize(3);
    target.array_merge_preallocated(source, 1, true, true);
    ExpectCarries(target, 0, 0.0f);
    for (size_t i = 1; i < 3; ++i)
    {
        // The source's particles carry 5 and 6 and land at 1 and 2, hence 4 + i.
        EXPECT_EQ(target.position[i].x, 4.0f + float(i));
        // Without a source array these get the same defaults as when the array is switched on
        // late, instead of whatever the resize left.
        EXPECT_EQ(target.rotationalSpeed[i], 0.0f);
        EXPECT_EQ(target.axisOfRotation[i], Vector3f(0, 1, 0));
        EXPECT_EQ(target.emitAccumulator[0][i], 0.0f);
        EXPECT_EQ(target.emitAccumulator[1][i], 0.0f);
    }
}

TEST(ParticleSystemParticles, MergeWithoutAxisOrAccumulatorsLeavesThemAlone)
{
    ParticleSystemParticles target;
    MakeFull(target, 2);
    ParticleSystemParticles source;
    MakeFull(source, 1);
    Mark(source, 0, 9.0f);
    // The two flags cover the axis and the accumulators only; the rotational speed is still
    // copied, as the 9 below shows.
    target.array_merge_preallocated(source, 1, false, false);
    EXPECT_EQ(target.position[1].x, 9.0f);
    EXPECT_EQ(target.rotationalSpeed[1], 9.0f);
    // These are the values Mark gave the target's own particle 1.
    EXPECT_EQ(target.axisOfRotation[1], Vector3f(1, 1, 1));
    EXPECT_EQ(target.emitAccumulator[0][1], 1.0f);
}

TEST(ParticleSystemParticles, ExternalViewsFollowTheBlockLayout)
{
    // 21 words of 4 bytes, the layout with every optional array on.
    EXPECT_EQ(ParticleSystemParticles::GetMaxParticleSizeInBytes(), 84u);

    struct Case
    {
        bool axis, speed;
        int accumulators;
        size_t words;
    };
    const size_t n = 3;
    // The arrays always in use take 15 words a particle: three vectors of 3 and six single values.
    // The axis adds 3, the rotational speed 1 and each accumulator 1, so the axis with one
    // accumulator makes 19.
    const Case cases[] = {{false, false, 0, 15}, {true, true, 2, 21}, {true, false, 1, 19}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        ParticleSystemParticles p;
        if (c.axis)
            p.SetUsesAxisOfRotation();
        if (c.speed)
            p.SetUsesRotationalSpeed();
        p.SetUsesEmitAccumulator(c.accumulators);
        // Sized for the largest layout, so smaller ones leave its end unused.
        std::vector<uint32_t> block(21 * n, 0xdeadbeef);
        // The flags must be set before this call, because they decide which arrays get a place in
        // the block and so where the later ones start.
        p.array_assign_external(block.data(), n);
        ExpectLengths(p, n);
        EXPECT_FALSE(p.position.owns_data());

        uint32_t* at = block.data();
        // Each call checks one array's start and then steps over its n elements, so the order of
        // the calls below is the layout itself.
        auto expectAt = [&](const void* data, size_t words) {
            EXPECT_EQ(data, at);
            at += words * n;
        };
        expectAt(p.position.data(), 3);
        expectAt(p.velocity.data(), 3);
        expectAt(p.animatedVelocity.data(), 3);
        expectAt(p.rotation.data(), 1);
        // When on, the rotational speed sits between rotation and size and shifts all that
        // follows. The axis and the accumulators come last and shift nothing before them.
        if (c.speed)
            expectAt(p.rotationalSpeed.data(), 1);
        expectAt(p.size.data(), 1);
        expectAt(p.color.data(), 1);
        expectAt(p.randomSeed.data(), 1);
        expectAt(p.lifetime.data(), 1);
        expectAt(p.startLifetime.data(), 1);
        if (c.axis)
            expectAt(p.axisOfRotation.data(), 3);
        for (int k = 0; k < c.accumulators; ++k)
            expectAt(p.emitAccumulator[k].data(), 1);
        EXPECT_EQ(size_t(at - block.data()), c.words * n);

        // Writing through the store lands in the block, which the store never frees.
        p.size[1] = 2.5f;
        float stored;
        // Sizes follow ten words a particle (three vectors and the rotation), or eleven with
        // rotational speed. For three particles, size 1 is word 31 or 34. Copying the bytes reads
        // the float without accessing a word through the wrong type.
        std::memcpy(&stored, block.data() + 10 * n + (c.speed ? n : 0) + 1, sizeof(stored));
        EXPECT_EQ(stored, 2.5f);
    }
}

TEST(ParticleSystemParticles, CollisionEventsAreDoubleBufferedAndSorted)
{
    ParticleSystemParticles p;
    p.SetUsesCollisionEvents(true);
    EXPECT_TRUE(p.GetUsesCollisionEvents());
    p.AddCollisionEvent(Event(30, 0));
    p.AddCollisionEvent(Event(10, 1));
    p.AddCollisionEvent(Event(20, 2));
    p.AddCollisionEvent(Event(10, 3));
    p.SortCollisionEvents();
    std::vector<std::pair<int32_t, float>> order;
    for (const ParticleCollisionEvent& e : p.GetCollisionEvents())
        order.push_back({e.colliderInstanceID, e.intersection.x});
    // Events are grouped by rising collider ID, and the two on collider 10 are expected in the
    // order they were added.
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, float>>{{10, 1}, {10, 3}, {20, 2}, {30, 0}}));

    // The previous update's events stay for delivery while the new list fills.
    p.SwapCollisionEventBuffers();
    EXPECT_TRUE(p.GetCollisionEvents().empty());
    EXPECT_EQ(p.GetPreviousCollisionEvents().size(), 4u);
    p.AddCollisionEvent(Event(5, 9));
    // The second swap drops the four older events, so only the one just added is left to deliver.
    p.SwapCollisionEventBuffers();
    EXPECT_TRUE(p.GetCollisionEvents().empty());
    ASSERT_EQ(p.GetPreviousCollisionEvents().size(), 1u);
    EXPECT_EQ(p.GetPreviousCollisionEvents()[0].colliderInstanceID, 5);

    // Leaves one event in each list, so switching the feature off has to clear both.
    p.AddCollisionEvent(Event(6, 0));
    p.SetUsesCollisionEvents(false);
    EXPECT_TRUE(p.GetCollisionEvents().empty());
    EXPECT_TRUE(p.GetPreviousCollisionEvents().empty());
}

TEST(ParticleSystemParticles, TransformationMatricesByTheTwoSpaceFlags)
{
    Matrix4x4f localToWorld;
    localToWorld.SetTR(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 1.0f, 0.0f)));
    Matrix4x4f worldToLocal;
    // The inverse is worked out separately here, to compare with the one the function returns.
    Matrix4x4f::Invert_Full(localToWorld, worldToLocal);
    Matrix4x4f identity;
    identity.SetIdentity();

    struct Case
    {
        bool particlesInWorld, valuesInWorld, converts;
        const Matrix4x4f* matrix;
        const Matrix4x4f* inverse;
    };
    // The matrix takes values from their own space into the particles' space. Particles in world
    // space with local values need local to world; equal flags need no conversion and give
    // identities, with false as the result.
    const Case cases[] = {{false, false, false, &identity, &identity},
                          {true, true, false, &identity, &identity},
                          {true, false, true, &localToWorld, &worldToLocal},
                          {false, true, true, &worldToLocal, &localToWorld}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.particlesInWorld << c.valuesInWorld);
        Matrix4x4f matrix, inverse, single;
        EXPECT_EQ(GetTransformationMatrices(c.particlesInWorld, c.valuesInWorld, localToWorld, matrix, inverse), c.converts);
        EXPECT_TRUE(matrix.Equals(*c.matrix, 1e-6f));
        EXPECT_TRUE(inverse.Equals(*c.inverse, 1e-6f));
        // The variant without an inverse must agree with the one above in both its result and its
        // matrix.
        EXPECT_EQ(GetTransformationMatrix(c.particlesInWorld, c.valuesInWorld, localToWorld, single), c.converts);
        EXPECT_TRUE(single.Equals(*c.matrix, 1e-6f));
    }
}

TEST(ParticleRenderBuffers, SwapExchangesSheetIndexOnlyOnceAllocated)
{
    ParticleRenderBuffers buffers;
    buffers.colors.push_back(ColorRGBA32(1, 0, 0, 0));
    buffers.colors.push_back(ColorRGBA32(2, 0, 0, 0));
    buffers.sizes.push_back(1.0f);
    buffers.sizes.push_back(2.0f);
    // The count is a field of its own that adding elements does not change, so it is set by hand.
    buffers.count = 2;
    // The sheet index is still empty here, so the swap must not touch its elements.
    buffers.Swap(0, 1);
    EXPECT_EQ(buffers.colors[0].r, 2);
    EXPECT_EQ(buffers.sizes[0], 2.0f);
    EXPECT_TRUE(buffers.sheetIndex.empty());

    buffers.sheetIndex.push_back(3.0f);
    buffers.sheetIndex.push_back(4.0f);
    buffers.Swap(0, 1);
    EXPECT_EQ(buffers.sheetIndex[0], 4.0f);
    // The second swap brought the first colour back.
    EXPECT_EQ(buffers.colors[0].r, 1);

    buffers.Reset();
    EXPECT_EQ(buffers.count, 0u);
    EXPECT_TRUE(buffers.colors.empty() && buffers.sizes.empty() && buffers.sheetIndex.empty());
}

// The flat-float loops give bit for bit what one vector at a time gives, for every count around
// their four-vector blocks.
TEST(ParticleSystemParticles, VectorLoopsMatchTheOneVectorAtATimeLoops)
{
    const Vector3f step(0.1f, -0.37f, 2.5f);
    const float dt = 0.0167f;
    // Covers no vectors at all, less than one block, whole blocks, and blocks with a remainder.
    for (size_t count = 0; count <= 9; ++count)
    {
        // The extra element shows a write past the end, and it keeps the vectors from being empty
        // when the count is 0.
        std::vector<Vector3f> position(count + 1), velocity(count + 1), animated(count + 1);
        for (size_t i = 0; i <= count; ++i)
        {
            position[i] = Vector3f(float(i) * 0.3f, -float(i), 1.0f / float(i + 1));
            velocity[i] = Vector3f(float(i) * 1.7f, 0.25f, -float(i) * 0.01f);
            animated[i] = Vector3f(0.5f, float(i) * -0.2f, 3.0f);
        }
        std::vector<Vector3f> expectedVelocity = velocity, expectedPosition = position;
        for (size_t i = 0; i < count; ++i)
        {
            // The velocity is stepped first and the position then uses the new one. The two calls
            // below must run in that order to match.
            expectedVelocity[i] += step;
            expectedPosition[i] += (expectedVelocity[i] + animated[i]) * dt;
        }
        AddToEachVector(velocity.data(), count, step);
        IntegrateParticlePositions(position.data(), velocity.data(), animated.data(), count, dt);
        // The element past the count stays untouched.
        EXPECT_EQ(0, memcmp(expectedVelocity.data(), velocity.data(), (count + 1) * sizeof(Vector3f))) << count;
        EXPECT_EQ(0, memcmp(expectedPosition.data(), position.data(), (count + 1) * sizeof(Vector3f))) << count;
    }
}

// For every count around the four- and eight-particle blocks, with animated velocities set, all
// cleared already, or cleared but for one -0 (which the pass clears to +0 like any other value).
TEST(ParticleSystemParticles, TheFusedGravityPassMatchesTheSeparatePasses)
{
    const float dt = 0.0167f;
    enum Animated
    {
        kSet,
        kCleared,
        kClearedButOneNegativeZero
    };
    for (const Animated filled : {kSet, kCleared, kClearedButOneNegativeZero})
    {
        // The zero step selects the variant that leaves velocities alone, the other one the
        // variant that adds.
        for (const Vector3f step : {Vector3f(0.1f, -0.37f, 2.5f), Vector3f(0.0f, 0.0f, 0.0f)})
        {
            // 27 is three blocks of eight and three more, so every possible remainder occurs after
            // zero, one and two full blocks.
            for (size_t count = 0; count <= 27; ++count)
            {
                std::vector<Vector3f> position(count + 1), velocity(count + 1), animated(count + 1);
                for (size_t i = 0; i <= count; ++i)
                {
                    position[i] = Vector3f(float(i) * 0.3f, i == 2 ? -0.0f : -float(i), 1.0f / float(i + 1));
                    // Adding +0 to -0 gives +0. With the zero step the reference skips the
                    // addition, so a pass that added anyway would change the sign bit here.
                    velocity[i] = Vector3f(float(i) * 1.7f, i == 3 ? -0.0f : 0.25f, -float(i) * 0.01f);
                    animated[i] = filled == kSet ? Vector3f(0.5f, float(i) * -0.2f, 3.0f) : Vector3f(0.0f, 0.0f, 0.0f);
                }
                // For counts up to 10 the -0 falls on the element past the end, which must keep
                // it. From 11 on it is at index 10, inside the range, and must become +0.
                if (filled == kClearedButOneNegativeZero)
                    animated[std::min<size_t>(count, 10)].z = -0.0f;
                std::vector<Vector3f> expectedPosition = position, expectedVelocity = velocity, expectedAnimated = animated;
                const bool applyStep = SqrMagnitude(step) > 0.0f;
                if (applyStep)
                    AddToEachVector(expectedVelocity.data(), count, step);
                // The reference clears the animated velocities before it integrates, so even
                // values that were set have no effect on the positions. The element past the count
                // is left out.
                std::fill(expectedAnimated.begin(), expectedAnimated.begin() + std::ptrdiff_t(count), Vector3f(0.0f, 0.0f, 0.0f));
                IntegrateParticlePositions(expectedPosition.data(), expectedVelocity.data(), expectedAnimated.data(), count, dt);
                // The choice is a template argument, so it must be made from the same test that
                // decided whether the reference adds the step.
                if (applyStep)
                    AccelerateAndIntegrateParticles<true>(position.data(), velocity.data(), animated.data(), count, step, dt);
                else
                    AccelerateAndIntegrateParticles<false>(position.data(), velocity.data(), animated.data(), count, step, dt);
                // Bit for bit, zero signs included; the element past the count stays untouched.
                const size_t bytes = (count + 1) * sizeof(Vector3f);
                EXPECT_EQ(0, memcmp(expectedPosition.data(), position.data(), bytes)) << count << " animated " << filled;
                EXPECT_EQ(0, memcmp(expectedVelocity.data(), velocity.data(), bytes)) << count << " animated " << filled;
                EXPECT_EQ(0, memcmp(expectedAnimated.data(), animated.data(), bytes)) << count << " animated " << filled;
            }
        }
    }
}

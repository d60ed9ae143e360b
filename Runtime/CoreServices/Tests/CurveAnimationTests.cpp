/*
 * Checks keyframe curves of floats, vectors and quaternions: key editing, segment search, cubic
 * and stepped segments, wrap modes and key storage. A curve can be sampled in three ways, which
 * are compared with each other: Evaluate applies the wrap modes and keeps a cache, EvaluateClamp
 * ignores them and has a cache of its own, and EvaluateWrapped applies them uncached. A cache
 * whose time is kInfinity is empty. Editing the keys has to empty it, or later samples would come
 * from a segment that no longer exists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/CoreServices/Math/MathConstants.h"

namespace
{
// With the default slopes of 0 the curve is flat at the key, so a segment between two such keys
// eases in and out.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys at 0 and 2 with values 0 and 2 and slope 1: the value equals the time on [0, 2].
AnimationCurve MakeLine(int32_t pre, int32_t post)
{
    AnimationCurve curve;
    // The slopes equal the rise between the keys, which turns the cubic into a straight line.
    curve.AddKey(Key(0, 0, 1, 1));
    curve.AddKey(Key(2, 2, 1, 1));
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}
} // namespace

TEST(CurveAnimation, NewCurveAndKeyEditing)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve.GetPostInfinity(), kCurveWrapClamp);
    // The range of an empty curve is inverted, start above end, so it cannot be used as an
    // interval without a check.
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInfinity, -kInfinity));
    EXPECT_EQ(curve.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(3.0f), 0.0f);

    // AddKey returns the index at which the key lands in time order: 3 goes after 1, then 2 goes
    // between them at index 1, then 0 goes to the front. A second key at time 2 is refused with
    // -1, and the value 20 stays.
    EXPECT_EQ(curve.AddKey(Key(1, 10)), 0);
    EXPECT_EQ(curve.AddKey(Key(3, 30)), 1);
    EXPECT_EQ(curve.AddKey(Key(2, 20)), 1);
    EXPECT_EQ(curve.AddKey(Key(0, 0)), 0);
    EXPECT_EQ(curve.AddKey(Key(2, 99)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(2).value, 20.0f);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 3.0f));

    curve.Evaluate(1.5f);
    EXPECT_NE(curve.GetCache().time, kInfinity);
    // The range is half-open: keys 1 and 2 go, leaving times 0 and 3. The cache filled just above
    // must be emptied by this.
    curve.RemoveKeys(1, 3);
    EXPECT_EQ(curve.GetCache().time, kInfinity);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);

    AnimationCurve scaled = MakeLine(kCurveWrapClamp, kCurveWrapClamp);
    // Stretching time by 2 moves the last key from 2 to 4 and halves the slopes, so the shape is
    // kept: the value at 3 is what it was at 1.5.
    scaled.ScaleTime(2.0f);
    EXPECT_EQ(scaled.GetKey(1).time, 4.0f);
    EXPECT_EQ(scaled.GetKey(1).inSlope, 0.5f);
    EXPECT_NEAR(scaled.Evaluate(3.0f), 1.5f, 1e-5f);
}

TEST(CurveAnimation, OneKeyNeverTouchesCaches)
{
    AnimationCurve curve;
    curve.AddKey(Key(5, 7));
    // A single key gives its value at any time, before, at or after it, and returns before a cache
    // is filled.
    for (float t : {-100.0f, 5.0f, 1e6f})
    {
        EXPECT_EQ(curve.Evaluate(t), 7.0f);
        EXPECT_EQ(curve.EvaluateClamp(t), 7.0f);
        EXPECT_EQ(curve.EvaluateWrapped(t), 7.0f);
    }
    EXPECT_EQ(curve.GetCache().time, kInfinity);
    EXPECT_EQ(curve.GetClampCache().time, kInfinity);
}

TEST(CurveAnimation, HermiteAndSteppedSegments)
{
    AnimationCurve smooth;
    smooth.AddKey(Key(0, 0, 1, 1));
    smooth.AddKey(Key(1, 1, 1, 1));
    EXPECT_NEAR(smooth.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(smooth.EvaluateWrapped(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(smooth.EvaluateClamp(0.5f), 0.5f, 1e-6f);

    AnimationCurve eased;
    eased.AddKey(Key(0, 0));
    eased.AddKey(Key(2, 4));
    // Flat tangents: value·(3s² − 2s³) with s = t/2.
    for (float t : {0.25f, 0.5f, 1.0f, 1.5f})
    {
        // At t = 0.5, s is 0.25 and the value 4 × (0.1875 − 0.03125) = 0.625, well below the 1.0
        // of a straight line.
        const float s = t / 2;
        EXPECT_NEAR(eased.Evaluate(t), 4 * (3 * s * s - 2 * s * s * s), 1e-5f) << t;
        EXPECT_NEAR(eased.EvaluateWrapped(t), 4 * (3 * s * s - 2 * s * s * s), 1e-5f) << t;
    }

    AnimationCurve stepped;
    // An infinite slope leaving a key holds its value up to the next key, so 0.99 still gives 0
    // although the next value is 1.
    stepped.AddKey(Key(0, 0, 1, kInfinity));
    stepped.AddKey(Key(1, 1, 1, 1));
    for (float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_EQ(stepped.Evaluate(t), 0.0f) << t;
        EXPECT_EQ(stepped.EvaluateWrapped(t), 0.0f) << t;
    }
    // Only positive infinity marks a step. A negative one enters the cubic and the result is not
    // finite, so stepped keys have to use +kInfinity.
    AnimationCurve negativeInfinity;
    negativeInfinity.AddKey(Key(0, 0, 0, -kInfinity));
    negativeInfinity.AddKey(Key(1, 1));
    EXPECT_FALSE(std::isfinite(negativeInfinity.Evaluate(0.5f)));
}

TEST(CurveAnimation, WrapModesTable)
{
    struct Case
    {
        const char* name;
        // The first mode applies to times before the first key, the second to times after the
        // last.
        int32_t pre, post;
        float t;
        float expected; // on the line value = time
    };
    // The period is 2. Repeat takes off whole periods: 5.5 − 4 = 1.5, and −0.5 + 2 = 1.5.
    // Ping-pong runs every second period backwards: 3 lies 1 into the second period and gives 2 −
    // 1 = 1, while 5.5 lies in the third, which runs forwards again. A number that names no mode,
    // such as 7, acts as repeat.
    const Case cases[] = {
        {"repeat at last key", kCurveWrapClamp, kCurveWrapRepeat, 2.0f, 0.0f},
        {"repeat after", kCurveWrapClamp, kCurveWrapRepeat, 2.5f, 0.5f},
        {"repeat two periods", kCurveWrapClamp, kCurveWrapRepeat, 5.5f, 1.5f},
        {"repeat before", kCurveWrapRepeat, kCurveWrapClamp, -0.5f, 1.5f},
        {"unknown mode repeats", 7, 7, 2.5f, 0.5f},
        {"ping-pong 3", kCurveWrapPingPong, kCurveWrapPingPong, 3.0f, 1.0f},
        {"ping-pong -1", kCurveWrapPingPong, kCurveWrapPingPong, -1.0f, 1.0f},
        {"ping-pong 4", kCurveWrapPingPong, kCurveWrapPingPong, 4.0f, 0.0f},
        {"ping-pong 5.5", kCurveWrapPingPong, kCurveWrapPingPong, 5.5f, 1.5f},
        {"clamp before", kCurveWrapClamp, kCurveWrapClamp, -5.0f, 0.0f},
        {"clamp after", kCurveWrapClamp, kCurveWrapClamp, 100.0f, 2.0f},
        {"inside", kCurveWrapRepeat, kCurveWrapRepeat, 1.25f, 1.25f},
    };
    for (const Case& c : cases)
    {
        // A new curve for each case makes the first Evaluate start with an empty cache; the second
        // then uses what the first left there.
        AnimationCurve curve = MakeLine(c.pre, c.post);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.name;
        // Through the warm cache the same again.
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.name << " cached";
        // Uncached, a repeat curve at its last key time keeps the last value.
        const float wrapped = c.post == kCurveWrapRepeat && c.t == 2.0f ? 2.0f : c.expected;
        EXPECT_NEAR(curve.EvaluateWrapped(c.t), wrapped, 1e-5f) << c.name << " wrapped";
    }
}

TEST(CurveAnimation, CacheIntervalsTable)
{
    struct Case
    {
        const char* name;
        int32_t pre, post;
        float t;
        // The span of times for which the cached cubic may be reused without a new search.
        float cacheTime, cacheEnd;
    };
    // Before the first key, clamp caches a span from 1000 below the sampled time up to that key:
    // −5 − 1000 = −1005. After the last key it has no end. Repeat caches the segment moved to the
    // period sampled, so 2.5 gives 2 to 4 and −0.5 gives −2 to 0. Ping-pong leaves the cache as it
    // was when new.
    const Case cases[] = {
        {"clamp before", kCurveWrapClamp, kCurveWrapClamp, -5.0f, -1005.0f, 0.0f},
        {"clamp after", kCurveWrapClamp, kCurveWrapClamp, 100.0f, 2.0f, kInfinity},
        {"repeat after", kCurveWrapClamp, kCurveWrapRepeat, 2.5f, 2.0f, 4.0f},
        {"repeat before", kCurveWrapRepeat, kCurveWrapClamp, -0.5f, -2.0f, 0.0f},
        {"inside", kCurveWrapClamp, kCurveWrapClamp, 1.0f, 0.0f, 2.0f},
        {"ping-pong leaves the cache", kCurveWrapPingPong, kCurveWrapPingPong, 3.0f, kInfinity, 0.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeLine(c.pre, c.post);
        curve.Evaluate(c.t);
        EXPECT_EQ(curve.GetCache().time, c.cacheTime) << c.name;
        EXPECT_EQ(curve.GetCache().timeEnd, c.cacheEnd) << c.name;
    }

    // The curve is set to repeat, yet EvaluateClamp holds the end values 0 and 2, so the wrap
    // modes play no part in it.
    AnimationCurve clamp = MakeLine(kCurveWrapRepeat, kCurveWrapRepeat);
    EXPECT_EQ(clamp.EvaluateClamp(-5.0f), 0.0f);
    EXPECT_EQ(clamp.GetClampCache().time, -1005.0f);
    EXPECT_EQ(clamp.EvaluateClamp(100.0f), 2.0f);
    EXPECT_EQ(clamp.GetClampCache().timeEnd, kInfinity);
}

TEST(CurveAnimation, SegmentSearchStepsAndJumps)
{
    AnimationCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey(Key(float(i), float(i * i)));
    // A copy, so that changing its index as a starting hint does not disturb the curve's own
    // cache.
    AnimationCurve::Cache cache = curve.GetCache();
    struct Case
    {
        int cacheIndex;
        float t;
        int lhs, rhs;
    };
    // The left key is the last one at or before the time, so exactly 4.0 gives 4 and 5. The hint
    // may be near, far off on either side or −1 for none, and must not change the result. At the
    // last key there is no segment to the right, and both indices are 9.
    const Case cases[] = {{0, 0.5f, 0, 1}, {3, 5.5f, 5, 6}, {3, 8.5f, 8, 9}, {6, 4.0f, 4, 5}, {6, 1.5f, 1, 2}, {-1, 7.2f, 7, 8}, {0, 9.0f, 9, 9}, {9, 0.0f, 0, 1}};
    for (const Case& c : cases)
    {
        cache.index = c.cacheIndex;
        // −5 is no valid index, so an output that the search leaves unset shows up as a failure.
        int lhs = -5, rhs = -5;
        curve.FindIndexForSampling(cache, c.t, lhs, rhs);
        EXPECT_EQ(lhs, c.lhs) << c.t << " from " << c.cacheIndex;
        EXPECT_EQ(rhs, c.rhs) << c.t << " from " << c.cacheIndex;
    }
    // Advancing time keeps giving the cubic of each segment.
    for (float t = 0.0f; t <= 9.0f; t += 0.125f)
        EXPECT_NEAR(curve.Evaluate(t), curve.EvaluateWrapped(t), 1e-3f) << t;
}

TEST(CurveAnimation, VectorAndQuaternionCurves)
{
    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> a(0, Vector3f(0, 10, 0));
    KeyframeTpl<Vector3f> b(1, Vector3f(1, 20, 5));
    // Each vector component steps on its own: y holds 10 up to the next key, while x and z, whose
    // slopes match their rise, are halfway at 0.5 and 2.5.
    a.outSlope = Vector3f(1, kInfinity, 5);
    b.inSlope = Vector3f(1, 0, 5);
    vec.AddKey(a);
    vec.AddKey(b);
    const Vector3f mid = vec.EvaluateClamp(0.5f);
    EXPECT_NEAR(mid.x, 0.5f, 1e-5f);
    EXPECT_EQ(mid.y, 10.0f); // stepped component only
    EXPECT_NEAR(mid.z, 2.5f, 1e-5f);
    EXPECT_EQ(vec.EvaluateClamp(7.0f), Vector3f(1, 20, 5));

    AnimationCurveQuat quat;
    KeyframeTpl<Quaternionf> q0(0, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> q1(1, Quaternionf(1, 0, 0, 0));
    quat.AddKey(q0);
    quat.AddKey(q1);
    // The length at this point is about 0.707, so a caller that needs a rotation has to normalise
    // the result.
    const Quaternionf half = quat.EvaluateClamp(0.5f);
    EXPECT_NEAR(half.x, 0.5f, 1e-5f); // raw cubic, not normalised
    EXPECT_NEAR(half.w, 0.5f, 1e-5f);

    AnimationCurveQuat steppedQuat;
    // One infinite component is enough to hold the whole quaternion, unlike a vector, where the
    // others go on interpolating.
    q0.outSlope = Quaternionf(0, 0, kInfinity, 0);
    steppedQuat.AddKey(q0);
    steppedQuat.AddKey(q1);
    EXPECT_EQ(steppedQuat.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1)); // all four held
    // Without keys the result is all zeros, not the identity rotation, so it cannot be normalised.
    AnimationCurveQuat empty;
    EXPECT_EQ(empty.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 0));
}

// Vector and quaternion curves evaluate by time with the wrap handling of float curves, each
// component as a float curve of its own would.
TEST(CurveAnimation, VectorAndQuaternionCurvesWrapAsFloatCurvesDo)
{
    struct Case
    {
        int32_t pre, post;
        float t;
    };
    const Case cases[] = {{kCurveWrapClamp, kCurveWrapRepeat, 2.5f}, {kCurveWrapRepeat, kCurveWrapClamp, -0.5f}, {kCurveWrapPingPong, kCurveWrapPingPong, 3.0f}, {kCurveWrapPingPong, kCurveWrapPingPong, 5.5f}, {kCurveWrapClamp, kCurveWrapClamp, 100.0f}, {kCurveWrapClamp, kCurveWrapClamp, -5.0f}, {kCurveWrapRepeat, kCurveWrapRepeat, 1.25f}};
    for (const Case& c : cases)
    {
        AnimationCurve line = MakeLine(c.pre, c.post);
        AnimationCurveVec3 vec;
        AnimationCurveQuat quat;
        // Each component is the float line times a fixed factor, 1, −1 or 2, in values and slopes
        // alike, so the same factor must link the results at any time and in any wrap mode.
        for (const Keyframe& key : line.GetKeys())
        {
            KeyframeTpl<Vector3f> v(key.time, Vector3f(key.value, -key.value, 2.0f * key.value));
            v.inSlope = Vector3f(key.inSlope, -key.inSlope, 2.0f * key.inSlope);
            v.outSlope = Vector3f(key.outSlope, -key.outSlope, 2.0f * key.outSlope);
            // Appending directly skips the ordering done by AddKey, so the keys have to arrive in
            // time order, as those of the line do. Nothing has been evaluated yet, so no cache can
            // be out of date.
            vec.GetKeys().push_back(v);
            KeyframeTpl<Quaternionf> q(key.time, Quaternionf(key.value, 0, 0, -key.value));
            q.inSlope = Quaternionf(key.inSlope, 0, 0, -key.inSlope);
            q.outSlope = Quaternionf(key.outSlope, 0, 0, -key.outSlope);
            quat.GetKeys().push_back(q);
        }
        vec.SetPreInfinity(c.pre);
        vec.SetPostInfinity(c.post);
        quat.SetPreInfinity(c.pre);
        quat.SetPostInfinity(c.post);
        const float expected = line.Evaluate(c.t);
        // The first pass starts with an empty cache; the second may be answered from it and must
        // agree.
        for (int pass = 0; pass < 2; ++pass)
        {
            const Vector3f v = vec.Evaluate(c.t);
            EXPECT_NEAR(expected, v.x, 1e-5f) << c.t;
            EXPECT_NEAR(-expected, v.y, 1e-5f) << c.t;
            EXPECT_NEAR(2.0f * expected, v.z, 1e-5f) << c.t;
            const Quaternionf q = quat.Evaluate(c.t);
            EXPECT_NEAR(expected, q.x, 1e-5f) << c.t;
            EXPECT_NEAR(-expected, q.w, 1e-5f) << c.t;
        }
        EXPECT_NEAR(line.EvaluateWrapped(c.t), vec.EvaluateWrapped(c.t).x, 1e-5f) << c.t;
    }
    AnimationCurveVec3 empty;
    EXPECT_EQ(Vector3f(0, 0, 0), empty.Evaluate(1.0f));
}

TEST(CurveAnimation, KeyStorageGrowsAndCopies)
{
    AnimationCurve curve(kMemDynamicArray);
    // Times go in as 10, 9, 8, 7, 6, so each key lands at the front and shifts the rest; in the
    // end they read 6 to 10.
    for (int i = 0; i < 5; ++i)
        curve.AddKey(Key(float(10 - i), float(i)));
    EXPECT_EQ(curve.GetKeys().get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(curve.GetKeys().capacity(), 8u); // 1, 2, 4, 8
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(curve.GetKey(i).time, float(6 + i));

    dynamic_array<Keyframe> keys(kMemAnimation);
    const Keyframe many[3] = {Key(1, 1), Key(2, 2), Key(3, 3)};
    keys.insert(keys.end(), many, many + 1);
    // The array itself does not sort: the new keys go in front and the times read 2, 3, 1. The
    // insert outgrows the capacity of 1 and moves the storage, so pointers taken before it are
    // stale and the returned one has to be used.
    Keyframe* inserted = keys.insert(keys.begin(), many + 1, many + 3);
    EXPECT_EQ(inserted, keys.begin());
    EXPECT_EQ(keys.capacity(), 3u); // max(2 × 1, 3)
    EXPECT_EQ(keys[2].time, 1.0f);

    // The copy has its own keys: adding one to it leaves the original at five.
    AnimationCurve copy = curve;
    copy.AddKey(Key(0, 0));
    EXPECT_EQ(curve.GetKeyCount(), 5);
    EXPECT_EQ(copy.GetKeyCount(), 6);
}

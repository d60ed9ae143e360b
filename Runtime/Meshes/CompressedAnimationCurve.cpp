/*
 * Packs a rotation curve into bit vectors and rebuilds its keys from them, losing some precision.
 * Compressing splits the keys into parallel lists of time steps, values and slopes. Decompressing
 * first asks HoldsItsKeys whether the stored counts can be relied on, then joins the lists again.
 * No flag records whether out-slopes were stored: the number of slope floats per key, 4 or 8,
 * tells the reader.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <algorithm>
#include <cstring>

namespace
{
bool SameQuaternion(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

void CompressedAnimationCurve::CompressQuaternionCurve(const std::string& path, const AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    // Starting at 0 means only negative times shift the curve: a first key at -0.5 comes back at
    // 0, while one at 2 stays at 2. It also keeps the unsigned conversion below from meeting a
    // negative number.
    float origin = 0.0f;
    for (int i = 0; i < count; ++i)
        origin = std::min(origin, curve.GetKey(i).time);

    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<Quaternionf> slopes(kMemTempAlloc);
    times.resize(size_t(count), 0);
    values.resize(size_t(count), Quaternionf());
    slopes.resize(size_t(count) * 2, Quaternionf());
    uint32_t previous = 0;
    bool slopesEqual = true;
    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        // Times are cut down to whole hundredths and stored as steps, which need fewer bits: keys
        // at 0.25 and 0.75 store 25 and 50. Keys must ascend, or the unsigned difference wraps.
        const uint32_t hundredths = uint32_t((key.time - origin) * 100.0f);
        times[size_t(i)] = hundredths - previous;
        previous = hundredths;
        values[size_t(i)] = key.value;
        slopes[size_t(i)] = key.inSlope;
        // In-slopes fill the first half of the list and out-slopes the second, so packing only the
        // first half leaves the out-slopes out.
        slopes[size_t(count + i)] = key.outSlope;
        // One key whose slopes differ in any component makes the out-slopes of the whole curve
        // stored.
        slopesEqual = slopesEqual && SameQuaternion(key.inSlope, key.outSlope);
    }
    m_Times.PackInts(times.data(), count);
    m_Values.Pack(values.data(), count);
    // Three keys give 12 floats when the slopes match and 24 when they do not.
    const int slopeFloats = (slopesEqual ? 4 : 8) * count;
    m_Slopes.PackFloats(reinterpret_cast<const float*>(slopes.data()), 1, sizeof(float), slopeFloats, 6, false);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = path;
}

bool CompressedAnimationCurve::HoldsItsKeys() const
{
    // Key times of 0 bits store nothing, so the values (32 bits each) bound the key count.
    return PackedBitVectorHoldsItems(m_Times.m_NumItems, m_Times.m_BitSize, m_Times.m_Data.size()) &&
           PackedBitVectorHoldsItems(m_Values.m_NumItems, 32, m_Values.m_Data.size()) && m_Values.m_NumItems >= m_Times.m_NumItems &&
           PackedBitVectorHoldsItems(m_Slopes.m_NumItems, m_Slopes.m_BitSize, m_Slopes.m_Data.size());
}

bool CompressedAnimationCurve::DecompressQuaternionCurve(std::string& path, AnimationCurveQuat& curve) const
{
    path = m_Path;
    curve.SetPreInfinity(m_PreInfinity);
    curve.SetPostInfinity(m_PostInfinity);
    if (!HoldsItsKeys())
    {
        curve.GetKeys().clear();
        curve.InvalidateCache();
        return false;
    }
    const uint32_t count = m_Times.m_NumItems;
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<Quaternionf> slopes(kMemTempAlloc);
    times.resize(count, 0);
    // Sized by its own count, which may exceed the number of keys, because Unpack writes every
    // stored value.
    values.resize(m_Values.m_NumItems, Quaternionf());
    slopes.resize(size_t(count) * 2, Quaternionf());
    m_Times.UnpackInts(times.data());
    m_Values.Unpack(values.data());
    // Compared in 64 bits so that 8 * count cannot wrap and match by accident.
    const bool separateOutSlopes = uint64_t(m_Slopes.m_NumItems) == 8ull * count;
    // When fewer floats are stored than the keys need, the remaining slopes keep their default
    // value.
    const uint32_t slopeFloats = std::min(m_Slopes.m_NumItems, count * (separateOutSlopes ? 8u : 4u));
    m_Slopes.UnpackFloats(reinterpret_cast<float*>(slopes.data()), 1, sizeof(float), 0, int(slopeFloats));

    AnimationCurveQuat::KeyArray& keys = curve.GetKeys();
    keys.resize(count, KeyframeTpl<Quaternionf>());
    // Summing whole hundredths keeps rounding from building up along the curve; steps 25 and 50
    // give 0.25 and 0.75.
    uint64_t hundredths = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        hundredths += times[i];
        KeyframeTpl<Quaternionf>& key = keys[i];
        key.time = float(0.01 * double(hundredths));
        key.value = values[i];
        key.inSlope = slopes[i];
        key.outSlope = separateOutSlopes ? slopes[count + i] : slopes[i];
    }
    // The keys were rewritten through a reference, so the curve has to be told that its cached
    // state is stale.
    curve.InvalidateCache();
    return true;
}

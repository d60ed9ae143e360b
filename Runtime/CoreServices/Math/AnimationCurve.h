#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <utility>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

// +infinity in a slope marks a stepped segment: the value holds at the left key.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue) : time(inTime),
                                                  value(inValue),
                                                  inSlope(),
                                                  outSlope() {}

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

using Keyframe = KeyframeTpl<float>;

// Values of m_PreInfinity and m_PostInfinity; any other value behaves as repeat.
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2
};

// A keyframed function of time: cubic Hermite segments between keys sorted by time, with one
// cached segment for each of Evaluate and EvaluateClamp. Evaluation writes the caches, so one
// curve is evaluated by one thread at a time. Whoever changes the keys through GetKeys calls
// InvalidateCache.
template<class T>
class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using KeyArray = dynamic_array<KeyframeType>;

    // One cached segment: value = ((coeff0·x + coeff1)·x + coeff2)·x + coeff3 with x = t - time,
    // valid on [time, timeEnd). time = +infinity means empty.
    struct Cache
    {
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4];

        void Invalidate();
    };

    explicit AnimationCurveTpl(MemLabelId label = kMemAnimation);

    T Evaluate(float t);
    T EvaluateClamp(float t);
    T EvaluateWrapped(float t) const;
    float WrapTime(float t) const;

    // The key pair around t, which lies within the key range.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // (first, last) key times; (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;
    // Index of the new key, or -1 when a key with exactly that time exists.
    int AddKey(const KeyframeType& key);
    void RemoveKeys(int first, int last);
    // Key times × s, slopes ÷ s. A factor of 0 is not refused.
    void ScaleTime(float s);
    void InvalidateCache();

    int GetKeyCount() const { return int(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    KeyArray& GetKeys() { return m_Curve; }
    const KeyArray& GetKeys() const { return m_Curve; }

    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; }
    void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; }

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // The keys travel through a standard vector, the form the passes know; a read replaces the
    // keys and empties both caches.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        if (transfer.IsReading())
            InvalidateCache();
    }

private:
    T EvaluateCache(const Cache& cache, float t) const;
    void SetConstantCache(Cache& cache, int index, float start, float end) const;
    float ClampIntoRange(float t) const;

    Cache m_Cache;
    Cache m_ClampCache;
    KeyArray m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};

// Time scaling exists for float curves only.
template<>
float AnimationCurveTpl<float>::EvaluateWrapped(float t) const;
template<>
void AnimationCurveTpl<float>::ScaleTime(float s);

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

static_assert(sizeof(Keyframe) == 16 && sizeof(KeyframeTpl<Vector3f>) == 40 && sizeof(KeyframeTpl<Quaternionf>) == 52);
static_assert(sizeof(AnimationCurve::Cache) == 28);

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

#include "Runtime/CoreServices/Math/AnimationCurve.h"

#include <cmath>

#include "Runtime/CoreServices/Math/MathConstants.h"

namespace
{
template<class T>
constexpr int kComponentCount = int(sizeof(T) / sizeof(float));

template<class T>
float& Component(T& value, int i)
{
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return value[i];
}

template<class T>
float Component(const T& value, int i)
{
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return value[i];
}
} // namespace

template<class T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    index = 0;
    time = kInfinity;
    timeEnd = 0.0f;
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label),
      m_PreInfinity(kCurveWrapClamp),
      m_PostInfinity(kCurveWrapClamp)
{
    for (Cache* cache : {&m_Cache, &m_ClampCache})
    {
        cache->Invalidate();
        for (T& c : cache->coeff)
            c = T();
    }
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve.back().time};
}

template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = int(m_Curve.size());
    const int i = cache.index;
    if (i != -1 && i < n)
    {
        if (t > m_Curve[i].time)
        {
            for (int c = i + 1; c <= i + 3; ++c)
            {
                if (c < n && t < m_Curve[c].time)
                {
                    lhs = c - 1;
                    rhs = c < n - 1 ? c : n - 1;
                    return;
                }
            }
        }
        else
        {
            for (int c = i; c >= i - 2; --c)
            {
                if (c >= 0 && t >= m_Curve[c].time)
                {
                    lhs = c;
                    rhs = c + 1 < n - 1 ? c + 1 : n - 1;
                    return;
                }
            }
        }
    }

    // Upper bound: the number of keys whose time is <= t.
    int first = 0;
    int count = n;
    while (count > 0)
    {
        int half = count / 2;
        int middle = first + half;
        if (!(t < m_Curve[middle].time))
        {
            first = middle + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    lhs = first - 1;
    rhs = first < n - 1 ? first : n - 1;
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    float dx = right.time - left.time;
    if (dx < 0.0001f)
        dx = 0.0001f;
    const float k = 1.0f / (dx * dx);

    bool quaternionStepped = false;
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        for (int c = 0; c < 4; ++c)
            quaternionStepped |= Component(left.outSlope, c) == kInfinity || Component(right.inSlope, c) == kInfinity;
    }

    for (int c = 0; c < kComponentCount<T>; ++c)
    {
        const float m1 = Component(left.outSlope, c);
        const float m2 = Component(right.inSlope, c);
        const float p0 = Component(left.value, c);
        const bool stepped = std::is_same_v<T, Quaternionf> ? quaternionStepped : (m1 == kInfinity || m2 == kInfinity);
        if (stepped)
        {
            Component(cache.coeff[0], c) = 0.0f;
            Component(cache.coeff[1], c) = 0.0f;
            Component(cache.coeff[2], c) = 0.0f;
            Component(cache.coeff[3], c) = p0;
            continue;
        }
        const float dy = Component(right.value, c) - p0;
        Component(cache.coeff[0], c) = k * (dx * m1 + dx * m2 - dy - dy) / dx;
        Component(cache.coeff[1], c) = k * (dy + 2.0f * dy - dx * m1 - dx * m1 - dx * m2);
        Component(cache.coeff[2], c) = m1;
        Component(cache.coeff[3], c) = p0;
    }
}

template<class T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float t) const
{
    const float x = t - cache.time;
    T result;
    for (int c = 0; c < kComponentCount<T>; ++c)
    {
        Component(result, c) = ((Component(cache.coeff[0], c) * x + Component(cache.coeff[1], c)) * x + Component(cache.coeff[2], c)) * x + Component(cache.coeff[3], c);
    }
    return result;
}

template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, int index, float start, float end) const
{
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = T();
    cache.coeff[3] = m_Curve[index].value;
}

template<class T>
float AnimationCurveTpl<T>::ClampIntoRange(float t) const
{
    // Written so that a NaN (a zero-length range divided by itself) lands on the first key.
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    if (!(t >= first))
        return first;
    return t > last ? last : t;
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    int32_t mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;

    const float length = last - first;
    const float w = t - first;
    if (mode == kCurveWrapClamp)
        return t < first ? first : last;
    if (mode == kCurveWrapPingPong)
    {
        const float r = w - 2.0f * length * std::floor(w / (2.0f * length)) - length;
        return first + (length - std::fabs(r));
    }
    return first + (w - length * std::floor(w / length));
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    const int n = int(m_Curve.size());
    if (n == 1)
        return m_Curve[0].value;
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    if (n == 0)
        return T();

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    const bool post = t >= last;
    if (post || t < first)
    {
        const int32_t mode = post ? m_PostInfinity : m_PreInfinity;
        if (mode == kCurveWrapClamp)
        {
            if (post)
                SetConstantCache(m_Cache, n - 1, last, kInfinity);
            else
                SetConstantCache(m_Cache, 0, t - 1000.0f, first);
            return post ? m_Curve[n - 1].value : m_Curve[0].value;
        }
        if (mode == kCurveWrapPingPong)
            return EvaluateWrapped(t);

        const float length = last - first;
        const float w = t - first;
        const float wrapped = ClampIntoRange(first + (w - length * std::floor(w / length)));
        int lhs, rhs;
        FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - wrapped);
        return EvaluateCache(m_Cache, t);
    }

    int lhs, rhs;
    FindIndexForSampling(m_Cache, t, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    return EvaluateCache(m_Cache, t);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    const int n = int(m_Curve.size());
    if (n == 0)
        return T();
    if (n == 1)
        return m_Curve[0].value;
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, t);

    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    if (t > last)
    {
        SetConstantCache(m_ClampCache, n - 1, last, kInfinity);
        return m_Curve[n - 1].value;
    }
    if (t < first)
    {
        SetConstantCache(m_ClampCache, 0, t - 1000.0f, first);
        return m_Curve[0].value;
    }
    int lhs, rhs;
    FindIndexForSampling(m_ClampCache, t, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCache(m_ClampCache, t);
}

template<>
float AnimationCurveTpl<float>::EvaluateWrapped(float t) const
{
    const int n = int(m_Curve.size());
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_Curve[0].value;

    const float wrapped = ClampIntoRange(WrapTime(t));
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];
    const float dx = right.time - left.time;
    if (dx == 0.0f || left.outSlope == kInfinity || right.inSlope == kInfinity)
        return left.value;

    const float s = (wrapped - left.time) / dx;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float m1 = left.outSlope * dx;
    const float m2 = right.inSlope * dx;
    return left.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + m1 * (s3 - 2.0f * s2 + s) + right.value * (3.0f * s2 - 2.0f * s3) + m2 * (s3 - s2);
}

// The vector curves' segment, computed aside so that the evaluation cache stays as it is.
template<class T>
T AnimationCurveTpl<T>::EvaluateWrapped(float t) const
{
    const int n = int(m_Curve.size());
    if (n == 0)
        return T();
    if (n == 1)
        return m_Curve[0].value;
    const float wrapped = ClampIntoRange(WrapTime(t));
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    Cache segment;
    CalculateCacheData(segment, lhs, rhs, 0.0f);
    return EvaluateCache(segment, wrapped);
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    KeyframeType* position = m_Curve.begin();
    size_t count = m_Curve.size();
    while (count > 0)
    {
        size_t half = count / 2;
        if (position[half].time < key.time)
        {
            position += half + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    return int(m_Curve.insert(position, key) - m_Curve.begin());
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template<>
void AnimationCurveTpl<float>::ScaleTime(float s)
{
    for (KeyframeType& key : m_Curve)
    {
        key.time *= s;
        key.inSlope /= s;
        key.outSlope /= s;
    }
    InvalidateCache();
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

/*
 * Accumulates lighting as nine spherical harmonic coefficients per colour channel and applies a
 * tone curve to the sum. Lights, ambient and weighted sets are added linearly, so their order
 * matters only through rounding. ConvertLinearToGamma is non-linear and rewrites the coefficients
 * in place, so converting before adding gives a different result from adding first. It relies on a
 * table of basis products that is built once and then only read.
 */
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"

#include <cmath>
#include <cstring>

namespace
{
enum
{
    kCount = SphericalHarmonicsL2::kCoefficients
};

// Signs match those in EvaluateBasis, so they cancel in AddDirectionalLight: the stored
// coefficient 1 grows with +y. ConvertLinearToGamma divides these factors out and multiplies them
// back, so both must use the same table.
const float kConvolution[kCount] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f,
                                    -0.27313709f, 0.07884789f, -0.27313709f, 0.13656855f};
const float kDirectionalScale = 2.956793f;

// (x, y, z) must be a unit vector, as the z² - 1/3 term assumes it. Lights evaluate in float, the
// quadrature in double.
template<class F>
void EvaluateBasis(F x, F y, F z, F out[kCount])
{
    out[0] = F(0.282094806);
    out[1] = F(-0.48860252) * y;
    out[2] = F(0.48860252) * z;
    out[3] = F(-0.48860252) * x;
    out[4] = F(1.0925485) * x * y;
    out[5] = F(-1.0925485) * y * z;
    out[6] = F(0.94617468) * (z * z - F(0.33333334));
    out[7] = F(-1.0925485) * x * z;
    out[8] = F(0.54627424) * (x * x - y * y);
}

// Integrals over the sphere of products of three basis functions, by a quadrature exact for the
// degree-6 integrands: Gauss-Legendre in z, evenly spaced in azimuth.
struct TripleProductTable
{
    float c[kCount][kCount][kCount];

    TripleProductTable()
    {
        // Eight Gauss nodes are exact up to degree 15 in z, and sixteen steps integrate azimuth
        // frequencies below 16 exactly; the products here reach only 6.
        constexpr int kZNodes = 8;
        constexpr int kAzimuthSteps = 16;
        double nodes[kZNodes];
        double weights[kZNodes];
        for (int i = 0; i < kZNodes; ++i)
        {
            // Starting guess for the i-th root of the Legendre polynomial P8, refined by Newton's
            // method. The inner loop leaves P8(x) in p1 and P7(x) in p0, which also yield the
            // derivative.
            double x = std::cos(M_PI * (i + 0.75) / (kZNodes + 0.5));
            double derivative = 0.0;
            for (int iteration = 0; iteration < 100; ++iteration)
            {
                double p0 = 1.0, p1 = x;
                for (int n = 2; n <= kZNodes; ++n)
                {
                    double p2 = ((2.0 * n - 1.0) * x * p1 - (n - 1.0) * p0) / n;
                    p0 = p1;
                    p1 = p2;
                }
                derivative = kZNodes * (x * p1 - p0) / (x * x - 1.0);
                double step = p1 / derivative;
                x -= step;
                if (std::fabs(step) < 1e-15)
                    break;
            }
            nodes[i] = x;
            weights[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }

        double sums[kCount][kCount][kCount] = {};
        for (int i = 0; i < kZNodes; ++i)
        {
            const double z = nodes[i];
            const double r = std::sqrt(1.0 - z * z);
            for (int a = 0; a < kAzimuthSteps; ++a)
            {
                const double phi = 2.0 * M_PI * a / kAzimuthSteps;
                // The z weights sum to 2, so all sample weights together make 4π, the area of the
                // unit sphere.
                const double weight = weights[i] * 2.0 * M_PI / kAzimuthSteps;
                double basis[kCount];
                EvaluateBasis(r * std::cos(phi), r * std::sin(phi), z, basis);
                for (int p = 0; p < kCount; ++p)
                    for (int q = 0; q < kCount; ++q)
                        for (int s = 0; s < kCount; ++s)
                            sums[p][q][s] += weight * basis[p] * basis[q] * basis[s];
            }
        }
        // Entries that vanish by symmetry come out as rounding residue and are snapped to exact
        // zero.
        for (int p = 0; p < kCount; ++p)
            for (int q = 0; q < kCount; ++q)
                for (int s = 0; s < kCount; ++s)
                    c[p][q][s] = std::fabs(sums[p][q][s]) < 1e-9 ? 0.0f : float(sums[p][q][s]);
    }

    // out = a ⊗ b: the product of two functions projected back to these nine coefficients.
    void Multiply(const float a[kCount], const float b[kCount], float out[kCount]) const
    {
        // out is written while a and b are still being read, so it must not alias either. Parts of
        // the product above degree 2 are lost.
        for (int s = 0; s < kCount; ++s)
        {
            float sum = 0.0f;
            for (int p = 0; p < kCount; ++p)
                for (int q = 0; q < kCount; ++q)
                    sum += a[p] * b[q] * c[p][q][s];
            out[s] = sum;
        }
    }
};

const TripleProductTable& GetTripleProductTable()
{
    // Built on the first call, which pays for the whole quadrature; C++ makes this initialisation
    // thread-safe.
    static const TripleProductTable s_Table;
    return s_Table;
}
} // namespace

void SphericalHarmonicsL2::SetZero()
{
    std::memset(sh, 0, sizeof(sh));
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kColorChannels * kCoefficients; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kColorChannels * kCoefficients; ++i)
        sh[i] += other.sh[i] * weight;
}

SphericalHarmonicsL2 SphericalHarmonicsL2::FromL1(const Vector4f l1[3])
{
    SphericalHarmonicsL2 result;
    // l1 fills four coefficients per channel, so the other five must be cleared first.
    result.SetZero();
    for (int ch = 0; ch < kColorChannels; ++ch)
    {
        // l1 holds the constant, then x, y, z, while the basis order is constant, y, z, x; hence
        // indices 0, 3, 1, 2.
        result.Get(ch, 0) = l1[ch].x;
        result.Get(ch, 3) = l1[ch].y;
        result.Get(ch, 1) = l1[ch].z;
        result.Get(ch, 2) = l1[ch].w;
    }
    return result;
}

void SphericalHarmonicsL2::AddWeightedL1(const Vector4f l1[3], float weight)
{
    AddWeighted(FromL1(l1), weight);
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBA& color)
{
    // A constant has no directional part, so only coefficient 0 changes, and the colour is added
    // unscaled.
    for (int ch = 0; ch < kColorChannels; ++ch)
        Get(ch, 0) += color[ch];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBA& color)
{
    // d is not normalised here. For d = (0, 0, 1) and a channel value of 1, coefficient 0 gains
    // about 0.2353, coefficient 2 about 0.4706, and 1 and 3 gain nothing.
    float b[kCount];
    EvaluateBasis(d.x, d.y, d.z, b);
    for (int ch = 0; ch < kColorChannels; ++ch)
    {
        const float scaled = color[ch] * kDirectionalScale;
        for (int i = 0; i < kCount; ++i)
            Get(ch, i) += scaled * b[i] * kConvolution[i];
    }
}

void SphericalHarmonicsL2::ConvertLinearToGamma()
{
    const TripleProductTable& table = GetTripleProductTable();
    for (int ch = 0; ch < kColorChannels; ++ch)
    {
        float f[kCount];
        // Undoes the storage scale to get plain basis coefficients. The factors used when writing
        // back are the reciprocals, so the scaling alone changes nothing beyond rounding.
        for (int i = 0; i < kCount; ++i)
            f[i] = Get(ch, i) * (i == 0 ? 0.28209479f : 0.33820426f) / kConvolution[i];
        float g[kCount];
        float h[kCount];
        // g is the square of f and h its cube, taken as functions over the sphere rather than per
        // coefficient. Separate buffers are needed because Multiply reads its inputs throughout.
        table.Multiply(f, f, g);
        table.Multiply(f, g, h);
        for (int i = 0; i < kCount; ++i)
        {
            // Evaluates the cubic 0.754545f³ - 2.05455f² + 2.3f; being linear in f, g and h, it
            // can be applied to each coefficient separately.
            const float out = 0.754545f * h[i] + 2.3f * f[i] - 2.05455f * g[i];
            Get(ch, i) = out * kConvolution[i] * (i == 0 ? 3.5449078f : kDirectionalScale);
        }
    }
}

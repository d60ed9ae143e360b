#pragma once

// The value types of blobs and runtime records: a four-lane vector and a transform of
// translation, rotation quaternion (x, y, z, w) and scale.

namespace torvane
{
struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    float4() = default;
    constexpr float4(float xValue, float yValue, float zValue, float wValue) : x(xValue),
                                                                               y(yValue),
                                                                               z(zValue),
                                                                               w(wValue) {}

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// A new xform is the identity; only x, y, z of the translation carry meaning.
struct alignas(16) xform
{
    float4 t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 s = float4(1.0f, 1.0f, 1.0f, 1.0f);

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

static_assert(sizeof(float4) == 16 && sizeof(xform) == 48, "blob value layouts");

// Parent ∘ child: translation P.t + rotate(P.q, P.s ⊙ C.t), rotation normalise(P.q ⊗ C.q), scale P.s ⊙ C.s.
xform Compose(const xform& parent, const xform& child);
} // namespace torvane

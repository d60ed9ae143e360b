/*
 * A four-float vector that offers storage, indexing, exact comparison and a Transfer passing x, y,
 * z, w in memory order, but no arithmetic.
 */
#pragma once

#include "Runtime/CoreServices/Math/ValueTransfer.h"

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX),
                                                                     y(inY),
                                                                     z(inZ),
                                                                     w(inW) {}

    /* Indexes from x through adjacent fields, so i must be 0 to 3; no check is made. */
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }

    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        /* Runs before the fields are passed, since they inherit the flag from the node that is
           open now. */
        AddValueMetaFlag(transfer, kVectorValueMetaFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

static_assert(sizeof(Vector4f) == 16, "Vector4f is serialized and passed to scripts by layout");

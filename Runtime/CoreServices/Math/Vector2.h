/*
 * A two-float vector whose operators return new values, with free functions for dot product and
 * length, and a Transfer template that passes x then y to whatever pass it is given.
 */
#pragma once

#include <cmath>

#include "Runtime/CoreServices/Math/ValueTransfer.h"

struct Vector2f
{
    float x, y;

    /* A plain local declared this way has indeterminate fields, so assign both before reading. */
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX),
                                               y(inY) {}

    /* Treats the fields as an array starting at x, so i must be 0 or 1; nothing checks it. */
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f operator+(const Vector2f& v) const { return Vector2f(x + v.x, y + v.y); }
    Vector2f operator-(const Vector2f& v) const { return Vector2f(x - v.x, y - v.y); }
    Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }

    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AddValueMetaFlag(transfer, kVectorValueMetaFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

static_assert(sizeof(Vector2f) == 8, "Vector2f is serialized and passed to scripts by layout");

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }

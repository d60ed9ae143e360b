#pragma once

// Typed value records shaped by a ValueArrayConstant: the parameters of a controller, the default
// values, and the values animation writes. Value types: 1 float, 3 integer, 4 bool and 9 trigger
// (both kept as bools), 6 position, 7 quaternion, 8 scale; other types take no value. Every record
// comes from the allocator passed in and is freed with its Destroy function.

#include <cstdint>

#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/Memory.h"

namespace torvane
{
// A ValueArray's shape with one byte per value (1: written); the bool array of a mask stays empty.
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
};

// count records (0, 0, type, i); null array for 0. Null when the allocator refuses.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
// Copies of the first count records of constant (count at most its count).
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, memory::Allocator& allocator);
// Null is ignored.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The position of the first record with the ID; -1 for none, an empty or a null constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// Bools false, integers and floats 0, positions (0, 0, 0, 0), quaternions (0, 0, 0, 1), scales (1, 1, 1, 1).
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
// Null is ignored.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
// Per kind, min(source, destination) values.
void CopyValueArray(const ValueArray& source, ValueArray& destination);

// Every byte 0.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
// Null is ignored.
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
} // namespace torvane

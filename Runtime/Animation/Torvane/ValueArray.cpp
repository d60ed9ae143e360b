/*
 * Builds, copies, searches and frees the value records, whose arrays are sized by counting the
 * types in a ValueArrayConstant. CountValues turns the constant into six counts, Fill allocates
 * one array per count, and the create functions stop at the first refusal. The matching destroy
 * function then cleans up the half-built record, which works because arrays not reached are still
 * null. A record and its arrays are separate blocks from one allocator, and the destroy function
 * has to be given that same allocator.
 */
#include "Runtime/Animation/Torvane/ValueArray.h"

#include <algorithm>
#include <type_traits>

namespace torvane
{
namespace
{
// How many values of each kind the constant shapes: bools, integers, floats, positions,
// quaternions, scales.
struct ValueCounts
{
    uint32_t kinds[6] = {0, 0, 0, 0, 0, 0};
};

// One pass over the records, by type alone; m_Index and m_ID play no part. Types 1, 3, 4, 9, 6, 7,
// 8, 10, 3 give {2, 2, 1, 1, 1, 1}: types 4 and 9 share the first count and type 10 falls to the
// default case.
ValueCounts CountValues(const ValueArrayConstant& constant)
{
    ValueCounts counts;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        switch (constant.m_ValueArray[i].m_Type)
        {
            case kBoolType:
            case kTriggerType:
                ++counts.kinds[0];
                break;
            case kInt32Type:
                ++counts.kinds[1];
                break;
            case kFloatType:
                ++counts.kinds[2];
                break;
            case kPositionType:
                ++counts.kinds[3];
                break;
            case kQuaternionType:
                ++counts.kinds[4];
                break;
            case kScaleType:
                ++counts.kinds[5];
                break;
            default:
                break;
        }
    }
    return counts;
}

// Vector arrays and the arrays' record start on a cache line, so that a rig's few positions or
// rotations, written and read every frame, and the counts and pointers that find them take the
// fewest lines.
constexpr size_t kLine = 64;
template<class T>
constexpr size_t kValuesAlignment = std::is_same_v<T, float4> ? kLine : alignof(T);

template<class T>
bool Fill(uint32_t& count, OffsetPtr<T>& array, uint32_t wanted, memory::Allocator& allocator)
{
    // The count is set before the request, so after a refusal it can be nonzero beside a null
    // array. Such a record is fit for destroying, not for reading.
    count = wanted;
    array.Set(memory::NewArray<T>(allocator, wanted, kValuesAlignment<T>));
    // A null array is the expected result for no values, so it counts as a failure just when
    // something was wanted.
    return wanted == 0 || !array.IsNull();
}

template<class T>
void Free(OffsetPtr<T>& array, memory::Allocator& allocator)
{
    // The pointer and the count are left as they were, so the record holding them must be
    // deallocated next and not used again.
    if (!array.IsNull())
        allocator.Deallocate(array.Get());
}

template<class T>
void CopyValues(const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination, uint32_t destinationCount)
{
    // With 2 source and 3 destination values, the third destination value is kept. A count of 0
    // also keeps a null array from being indexed.
    const uint32_t count = std::min(sourceCount, destinationCount);
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = source[i];
}
} // namespace

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    auto* constant = memory::NewArray<ValueArrayConstant>(allocator, 1);
    if (constant == nullptr)
        return nullptr;
    // The record is already allocated here and has to be given back, or a refused array would leak
    // it.
    if (!Fill(constant->m_Count, constant->m_ValueArray, count, allocator))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        constant->m_ValueArray[i].m_Type = type;
        // With a single type in the list, the position is also the index within that type's value
        // array, which is how WriteCurveDrivenParameters uses m_Index.
        constant->m_ValueArray[i].m_Index = i;
    }
    return constant;
}

ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, memory::Allocator& allocator)
{
    // The type given here is overwritten: whole records are copied below, with their type, index
    // and ID.
    ValueArrayConstant* clone = CreateValueArrayConstant(kLastType, std::min(count, constant.m_Count), allocator);
    if (clone != nullptr)
        std::copy(constant.m_ValueArray.Get(), constant.m_ValueArray.Get() + clone->m_Count, clone->m_ValueArray.Get());
    return clone;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    Free(constant->m_ValueArray, allocator);
    allocator.Deallocate(constant);
}

// A linear scan, whose result is the record's position in the list and not its m_Index. With
// duplicate IDs the later records can't be found.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    return -1;
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    const ValueCounts counts = CountValues(constant);
    auto* values = memory::NewArray<ValueArray>(allocator, 1, kLine);
    if (values == nullptr)
        return nullptr;
    // The order is that of ValueCounts. The first refusal ends the chain, which leaves the later
    // arrays null for DestroyValueArray to skip.
    const bool made = Fill(values->m_BoolCount, values->m_BoolValues, counts.kinds[0], allocator) &&
                      Fill(values->m_IntCount, values->m_IntValues, counts.kinds[1], allocator) &&
                      Fill(values->m_FloatCount, values->m_FloatValues, counts.kinds[2], allocator) &&
                      Fill(values->m_PositionCount, values->m_PositionValues, counts.kinds[3], allocator) &&
                      Fill(values->m_QuaternionCount, values->m_QuaternionValues, counts.kinds[4], allocator) &&
                      Fill(values->m_ScaleCount, values->m_ScaleValues, counts.kinds[5], allocator);
    if (!made)
    {
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    // The fresh arrays are zero, which is no valid rotation for a quaternion and would collapse a
    // scale, so both get their neutral values.
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        values->m_QuaternionValues[i] = float4(0.0f, 0.0f, 0.0f, 1.0f);
    for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
        values->m_ScaleValues[i] = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    Free(values->m_BoolValues, allocator);
    Free(values->m_IntValues, allocator);
    Free(values->m_FloatValues, allocator);
    Free(values->m_PositionValues, allocator);
    Free(values->m_QuaternionValues, allocator);
    Free(values->m_ScaleValues, allocator);
    allocator.Deallocate(values);
}

void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyValues(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
    CopyValues(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyValues(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyValues(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyValues(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues, destination.m_QuaternionCount);
    CopyValues(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    const ValueCounts counts = CountValues(constant);
    auto* mask = memory::NewArray<ValueArrayMask>(allocator, 1);
    if (mask == nullptr)
        return nullptr;
    // kinds[0] is left out, so the bool count stays 0 and its array null.
    const bool made = Fill(mask->m_IntCount, mask->m_IntValues, counts.kinds[1], allocator) &&
                      Fill(mask->m_FloatCount, mask->m_FloatValues, counts.kinds[2], allocator) &&
                      Fill(mask->m_PositionCount, mask->m_PositionValues, counts.kinds[3], allocator) &&
                      Fill(mask->m_QuaternionCount, mask->m_QuaternionValues, counts.kinds[4], allocator) &&
                      Fill(mask->m_ScaleCount, mask->m_ScaleValues, counts.kinds[5], allocator);
    if (!made)
    {
        DestroyValueArrayMask(mask, allocator);
        return nullptr;
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    Free(mask->m_BoolValues, allocator);
    Free(mask->m_IntValues, allocator);
    Free(mask->m_FloatValues, allocator);
    Free(mask->m_PositionValues, allocator);
    Free(mask->m_QuaternionValues, allocator);
    Free(mask->m_ScaleValues, allocator);
    allocator.Deallocate(mask);
}
} // namespace torvane

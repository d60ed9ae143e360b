#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"

struct Vector3f;
struct Quaternionf;

// Writes typed values to a kit bit stream or reads them back, the same sequence of calls in
// both directions. With a delta kept (a new-state vector given) every value is compared with the
// one recorded in the previous state and an unchanged value costs one bit; the values of this
// pass are recorded into the new state, which becomes the previous state of the next pass. The
// stream, the previous state and the new state are borrowed for the packer's one pass.
class DeltaStatePacker
{
public:
    // previous may be null (no earlier pass); newState null keeps no delta. The two are different
    // vectors.
    DeltaStatePacker(bool reading, NetKit::BitStream* stream, const std::vector<uint8_t>* previous,
                     std::vector<uint8_t>* newState)
        : m_Stream(stream),
          m_Previous(previous),
          m_NewState(newState),
          m_Reading(reading)
    {
    }

    void SerializeBool(bool& value);
    void SerializeByte(uint8_t& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value, float epsilon);
    // Floats one after the other, each with its epsilon, as that many SerializeFloat calls. Inline,
    // so that a serializer's run compiles into its packing.
    template<size_t Count>
    [[gnu::always_inline]] void SerializeFloats(float (&values)[Count], const float (&epsilons)[Count]);
    void SerializeVector3(Vector3f& value, float epsilon);
    void SerializeQuaternion(Quaternionf& value, float epsilon);
    // A view ID the encoding cannot hold is not written: ok is cleared with an error, and the
    // state or call carrying it must not be sent.
    void SerializeViewID(NetworkViewID& value);
    void SerializeBytes(uint8_t* data, size_t length);

    bool IsReading() const { return m_Reading; }
    // Something was written that the receiver must apply.
    bool HasWritten() const { return m_Written; }
    // Cleared when a read ran past the end of the stream or a value could not be written.
    bool IsOk() const { return m_Ok; }
    NetKit::BitStream* GetStream() const { return m_Stream; }

private:
    // The widest value SerializeDelta writes: an int, a float or a view ID.
    static constexpr size_t kMaximumValueBits = 32;
    bool KeepsDelta() const { return m_NewState != nullptr; }
    // The next size bytes of the previous state, zero past its end.
    void TakePrevious(void* out, size_t size);
    // The next count values of elementSize bytes, each zero past the previous state's end.
    void TakePreviousRun(void* out, size_t count, size_t elementSize);
    void Record(const void* data, size_t size);
    // Count floats written against the previous state at once.
    template<size_t Count>
    [[gnu::always_inline]] void WriteFloatRun(const float* values, const float* epsilons);
    // Which of count values moved past their epsilons from the previous ones (bit i for value i),
    // with the record: the previous values, the moved ones replaced.
    template<size_t Count>
    [[gnu::always_inline]] static uint32_t CompareFloatRun(const float* values, const uint8_t* previous, const float* epsilons,
                                                           float* record);
    template<class T, class Equal, class WriteValue, class ReadValue>
    void SerializeDelta(T& value, Equal equal, WriteValue write, ReadValue read);

    NetKit::BitStream* m_Stream;
    const std::vector<uint8_t>* m_Previous;
    size_t m_PreviousCursor = 0;
    std::vector<uint8_t>* m_NewState;
    bool m_Reading;
    bool m_Written = false;
    bool m_Ok = true;
};

template<size_t Count>
inline uint32_t DeltaStatePacker::CompareFloatRun(const float* values, const uint8_t* previous, const float* epsilons, float* record)
{
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int32_t __attribute__((vector_size(16)));
    // Four values a step, with the scalar test's arithmetic (a float difference, its magnitude, a
    // comparison a NaN fails); lanes past the run compare zeros and are masked off.
    Int4 keptBits{};
    for (size_t at = 0; at < Count; at += 4)
    {
        const size_t bytes = (Count - at < 4 ? Count - at : 4) * sizeof(float);
        Float4 value{}, last{}, epsilon{};
        std::memcpy(&value, values + at, bytes);
        std::memcpy(&last, previous + at * sizeof(float), bytes);
        std::memcpy(&epsilon, epsilons + at, bytes);
        const Int4 magnitude = std::bit_cast<Int4>(value - last) & 0x7FFFFFFF;
        const Int4 kept = std::bit_cast<Float4>(magnitude) <= epsilon;
        const Int4 recorded = (std::bit_cast<Int4>(last) & kept) | (std::bit_cast<Int4>(value) & ~kept);
        std::memcpy(record + at, &recorded, bytes);
        keptBits |= kept & (Int4{1, 2, 4, 8} * int32_t(1u << at));
    }
    const uint32_t kept = uint32_t(keptBits[0] | keptBits[1] | keptBits[2] | keptBits[3]);
    return ~kept & uint32_t((uint64_t{1} << Count) - 1);
}

template<size_t Count>
inline void DeltaStatePacker::WriteFloatRun(const float* values, const float* epsilons)
{
    static_assert(Count <= 32, "a run's zero bits go as one field");
    // The same bits and record as one SerializeFloat per value, with one bounds check each for the
    // previous values, the stream and the record. The previous values are read where they are
    // (copied only when the previous state ends early).
    constexpr size_t kBytes = Count * sizeof(float);
    float zeroExtended[Count];
    const uint8_t* previous = reinterpret_cast<const uint8_t*>(zeroExtended);
    if (m_Previous != nullptr && m_PreviousCursor + kBytes <= m_Previous->size())
    {
        previous = m_Previous->data() + m_PreviousCursor;
        m_PreviousCursor += kBytes;
    }
    else
        TakePreviousRun(zeroExtended, Count, sizeof(float));
    // A changed value replaces its previous one in the record, as each value's own pass would:
    // every value is compared with its previous one only.
    float record[Count];
    const uint32_t changed = CompareFloatRun<Count>(values, previous, epsilons, record);
    const uint8_t* recordBytes = reinterpret_cast<const uint8_t*>(record);
    // A serializer's one run fills an empty record: assigning compiles to a copy, where the
    // general insert is a call.
    if (m_NewState->empty())
        m_NewState->assign(recordBytes, recordBytes + kBytes);
    else
        m_NewState->insert(m_NewState->end(), recordBytes, recordBytes + kBytes);
    if (changed == 0)
    {
        // A zero bit per value.
        NetKit::BitStream::WriteRun(*m_Stream, Count).WriteField(0, unsigned(Count));
        return;
    }
    NetKit::BitStream::WriteRun run(*m_Stream, Count * (1 + 32));
    // Each value in turn, unrolled: a changed one's flag and the value go as one field, an
    // unchanged one as a zero bit.
    [&]<size_t... Index>(std::index_sequence<Index...>) __attribute__((always_inline))
    {
        const auto write = [&](size_t i) __attribute__((always_inline))
        {
            if ((changed >> i) & 1)
                run.WriteField((uint64_t{1} << 32) | std::bit_cast<uint32_t>(values[i]), 33);
            else
                run.Write(false);
        };
        (write(Index), ...);
    }
    (std::make_index_sequence<Count>{});
    m_Written = true;
}

template<size_t Count>
inline void DeltaStatePacker::SerializeFloats(float (&values)[Count], const float (&epsilons)[Count])
{
    if (KeepsDelta() && !m_Reading)
    {
        WriteFloatRun<Count>(values, epsilons);
        return;
    }
    for (size_t i = 0; i < Count; ++i)
        SerializeFloat(values[i], epsilons[i]);
}

#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
        : m_Stream(stream), m_Previous(previous), m_NewState(newState), m_Reading(reading)
    {
        // A pass records about as much as the previous one did.
        if (m_NewState != nullptr && m_Previous != nullptr)
            m_NewState->reserve(m_NewState->size() + m_Previous->size());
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
inline void DeltaStatePacker::WriteFloatRun(const float* values, const float* epsilons)
{
    static_assert(Count <= 32, "a run's zero bits go as one field");
    // The same bits and record as one SerializeFloat per value, with one bounds check each for the
    // previous values, the stream and the record. The previous values are read where they are
    // (copied only when the previous state ends early) and recorded from there, then patched:
    // a wide copy of floats just stored one by one would stall on the stores.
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
    const auto changed = [&](const uint8_t* last, size_t i) {
        float value;
        std::memcpy(&value, last + i * sizeof(float), sizeof(float));
        return !(std::fabs(values[i] - value) <= epsilons[i]);
    };
    size_t first = 0;
    while (first < Count && !changed(previous, first))
        ++first;
    const size_t at = m_NewState->size();
    // A serializer's one run fills an empty record: assigning compiles to a copy, where the
    // general insert is a call.
    if (at == 0)
        m_NewState->assign(previous, previous + kBytes);
    else
        m_NewState->insert(m_NewState->end(), previous, previous + kBytes);
    NetKit::BitStream::WriteRun run(*m_Stream, Count * (1 + 32));
    if (first == Count)
    {
        // A zero bit per value, and the record stays the previous state.
        run.WriteField(0, unsigned(Count));
        return;
    }
    if (first != 0)
        run.WriteField(0, unsigned(first));
    // The record holds the previous values until a changed one replaces its own.
    uint8_t* record = m_NewState->data() + at;
    const auto send = [&](size_t i) {
        // The flag and the value as one field.
        run.WriteField((uint64_t{1} << 32) | std::bit_cast<uint32_t>(values[i]), 33);
        std::memcpy(record + i * sizeof(float), &values[i], sizeof(float));
    };
    send(first);
    for (size_t i = first + 1; i < Count; ++i)
    {
        if (changed(record, i))
            send(i);
        else
            run.Write(false);
    }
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

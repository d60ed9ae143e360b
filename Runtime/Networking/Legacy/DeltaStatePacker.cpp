#include "Runtime/Networking/Legacy/DeltaStatePacker.h"

#include <cmath>
#include <cstring>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

DeltaStatePacker::DeltaStatePacker(bool reading, NetKit::BitStream* stream, const std::vector<uint8_t>* previous,
                                   std::vector<uint8_t>* newState)
    : m_Stream(stream), m_Previous(previous), m_NewState(newState), m_Reading(reading)
{
    // A pass records about as much as the previous one did.
    if (m_NewState != nullptr && m_Previous != nullptr)
        m_NewState->reserve(m_NewState->size() + m_Previous->size());
}

void DeltaStatePacker::TakePrevious(void* out, size_t size)
{
    if (size == 0)
        return;
    if (m_Previous != nullptr && m_PreviousCursor + size <= m_Previous->size())
        std::memcpy(out, m_Previous->data() + m_PreviousCursor, size);
    else
        std::memset(out, 0, size);
    m_PreviousCursor += size;
}

void DeltaStatePacker::Record(const void* data, size_t size)
{
    if (size == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_NewState->insert(m_NewState->end(), bytes, bytes + size);
}

namespace
{
// A fixed-size value appended byte by byte into reserved space: packing records a few bytes per
// value, where a general insert or resize costs more than the copy.
template<class T>
inline void RecordValue(std::vector<uint8_t>& state, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i)
        state.push_back(bytes[i]);
}
} // namespace

template<class T, class Equal, class WriteValue, class ReadValue>
void DeltaStatePacker::SerializeDelta(T& value, Equal equal, WriteValue write, ReadValue read)
{
    if (!KeepsDelta())
    {
        if (m_Reading)
            m_Ok = read(value) && m_Ok;
        else
        {
            write(value);
            m_Written = true;
        }
        return;
    }
    T previous;
    TakePrevious(&previous, sizeof(T));
    if (m_Reading)
    {
        T used = previous;
        bool changed = false;
        if (!m_Stream->Read(changed))
            m_Ok = false;
        else if (changed && !read(used))
        {
            used = previous;
            m_Ok = false;
        }
        value = used;
        RecordValue(*m_NewState, value);
        return;
    }
    if (equal(value, previous))
    {
        // The reference stays the last value actually sent, so small drifts add up.
        m_Stream->Write(false);
        RecordValue(*m_NewState, previous);
        return;
    }
    m_Stream->Write(true);
    write(value);
    RecordValue(*m_NewState, value);
    m_Written = true;
}

void DeltaStatePacker::SerializeBool(bool& value)
{
    if (!KeepsDelta())
    {
        if (m_Reading)
            m_Ok = m_Stream->Read(value) && m_Ok;
        else
        {
            m_Stream->Write(value);
            m_Written = true;
        }
        return;
    }
    uint8_t previous = 0;
    TakePrevious(&previous, 1);
    if (m_Reading)
        m_Ok = m_Stream->Read(value) && m_Ok;
    else
    {
        m_Stream->Write(value);
        if (value != (previous != 0))
            m_Written = true;
    }
    m_NewState->push_back(value ? 1 : 0);
}

void DeltaStatePacker::SerializeByte(uint8_t& value)
{
    SerializeDelta(
        value, [](uint8_t a, uint8_t b) { return a == b; }, [this](uint8_t v) { m_Stream->WriteU8(v); },
        [this](uint8_t& v) { return m_Stream->ReadU8(v); });
}

void DeltaStatePacker::SerializeInt(int32_t& value)
{
    SerializeDelta(
        value, [](int32_t a, int32_t b) { return a == b; }, [this](int32_t v) { m_Stream->WriteU32(uint32_t(v)); },
        [this](int32_t& v) {
            uint32_t read = 0;
            if (!m_Stream->ReadU32(read))
                return false;
            v = int32_t(read);
            return true;
        });
}

void DeltaStatePacker::SerializeFloat(float& value, float epsilon)
{
    SerializeDelta(
        value, [epsilon](float a, float b) { return std::fabs(a - b) <= epsilon; },
        [this](float v) { m_Stream->WriteFloat(v); }, [this](float& v) { return m_Stream->ReadFloat(v); });
}

void DeltaStatePacker::SerializeFloats(float* values, const float* epsilons, size_t count)
{
    if (!KeepsDelta() || m_Reading || count > kMaximumFloatRun)
    {
        for (size_t i = 0; i < count; ++i)
            SerializeFloat(values[i], epsilons[i]);
        return;
    }
    // The same bits and record as one SerializeFloat per value, with one append for the run.
    float recorded[kMaximumFloatRun];
    for (size_t i = 0; i < count; ++i)
    {
        float previous = 0.0f;
        TakePrevious(&previous, sizeof(float));
        if (std::fabs(values[i] - previous) <= epsilons[i])
        {
            m_Stream->Write(false);
            recorded[i] = previous;
            continue;
        }
        m_Stream->Write(true);
        m_Stream->WriteFloat(values[i]);
        recorded[i] = values[i];
        m_Written = true;
    }
    Record(recorded, count * sizeof(float));
}

void DeltaStatePacker::SerializeVector3(Vector3f& value, float epsilon)
{
    float values[3] = {value[0], value[1], value[2]};
    const float epsilons[3] = {epsilon, epsilon, epsilon};
    SerializeFloats(values, epsilons, 3);
    value = Vector3f(values[0], values[1], values[2]);
}

void DeltaStatePacker::SerializeQuaternion(Quaternionf& value, float epsilon)
{
    float values[4] = {value[0], value[1], value[2], value[3]};
    const float epsilons[4] = {epsilon, epsilon, epsilon, epsilon};
    SerializeFloats(values, epsilons, 4);
    value = Quaternionf(values[0], values[1], values[2], values[3]);
}

void DeltaStatePacker::SerializeViewID(NetworkViewID& value)
{
    if (!m_Reading)
    {
        NetKit::BitStream probe;
        if (!WriteViewID(value, probe))
        {
            // A receiver would read the following bits as the view ID: nothing goes out instead.
            ErrorStringMsg("View ID %s is too large for the network encoding and cannot be sent", value.ToString().c_str());
            m_Ok = false;
            return;
        }
    }
    SerializeDelta(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [this](const NetworkViewID& v) { WriteViewID(v, *m_Stream); },
        [this](NetworkViewID& v) { return ReadViewID(v, *m_Stream); });
}

void DeltaStatePacker::SerializeBytes(uint8_t* data, size_t length)
{
    if (!KeepsDelta())
    {
        if (m_Reading)
            m_Ok = m_Stream->ReadBytes(data, length) && m_Ok;
        else
        {
            m_Stream->WriteBytes(data, length);
            m_Written = true;
        }
        return;
    }
    std::vector<uint8_t> previous(length);
    TakePrevious(previous.data(), length);
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream->Read(changed))
        {
            m_Ok = false;
            changed = false;
        }
        if (!changed || !m_Stream->ReadBytes(data, length))
        {
            m_Ok = m_Ok && !changed;
            if (length != 0)
                std::memcpy(data, previous.data(), length);
        }
        Record(data, length);
        return;
    }
    if (length == 0 || std::memcmp(data, previous.data(), length) == 0)
    {
        m_Stream->Write(false);
        Record(previous.data(), length);
        return;
    }
    m_Stream->Write(true);
    m_Stream->WriteBytes(data, length);
    Record(data, length);
    m_Written = true;
}

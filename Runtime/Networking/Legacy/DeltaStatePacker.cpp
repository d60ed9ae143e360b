/*
 * Packs values by comparing each with the bytes recorded at the same position of the previous
 * state. TakePrevious moves a cursor through that state while Record appends to the new one, so
 * both passes must make the same calls in the same order and sizes. SerializeDelta holds the
 * common scheme, a changed bit followed by the value if set; bools and byte blocks have their own
 * variants. Without a new state, values go out plain and nothing is compared or recorded. A failed
 * read clears the ok flag but the pass carries on.
 */
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

void DeltaStatePacker::TakePrevious(void* out, size_t size)
{
    // An empty block may come with a null pointer, which memcpy and memset must not be given even
    // for zero bytes.
    if (size == 0)
        return;
    if (m_Previous != nullptr && m_PreviousCursor + size <= m_Previous->size())
        std::memcpy(out, m_Previous->data() + m_PreviousCursor, size);
    else
        std::memset(out, 0, size);
    // The cursor advances even when zeros were supplied, so later values keep their offsets. With
    // 6 bytes recorded and the cursor at 4, a 4-byte value reads as zero, not as the 2 bytes left,
    // and the cursor moves to 8.
    m_PreviousCursor += size;
}

void DeltaStatePacker::TakePreviousRun(void* out, size_t count, size_t elementSize)
{
    // Each element as TakePrevious would take it alone: those past the previous state's end are zero.
    const size_t size = m_Previous != nullptr ? m_Previous->size() : 0;
    // Only whole elements count: with 10 bytes left and 4-byte elements, 2 are copied and a third
    // is zeroed. The size test keeps the unsigned subtraction from wrapping once the cursor is
    // past the end.
    const size_t available = size > m_PreviousCursor ? (size - m_PreviousCursor) / elementSize : 0;
    const size_t taken = std::min(count, available) * elementSize;
    if (taken != 0)
        std::memcpy(out, m_Previous->data() + m_PreviousCursor, taken);
    if (taken < count * elementSize)
        std::memset(static_cast<uint8_t*>(out) + taken, 0, count * elementSize - taken);
    m_PreviousCursor += count * elementSize;
}

void DeltaStatePacker::Record(const void* data, size_t size)
{
    if (size == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_NewState->insert(m_NewState->end(), bytes, bytes + size);
}

// T is copied to and from the states as raw bytes, so it must be trivially copyable. The states
// therefore hold the in-memory layout, while the stream holds whatever the write function encodes.
template<class T, class Equal, class WriteValue, class ReadValue>
void DeltaStatePacker::SerializeDelta(T& value, Equal equal, WriteValue write, ReadValue read)
{
    if (!KeepsDelta())
    {
        // The read comes first in the expression so that it still runs after an earlier failure;
        // the same holds for the other reads combined with the flag.
        if (m_Reading)
            m_Ok = read(value) && m_Ok;
        else
        {
            NetKit::BitStream::WriteRun run(*m_Stream, kMaximumValueBits);
            write(run, value);
            m_Written = true;
        }
        return;
    }
    T previous;
    TakePrevious(&previous, sizeof(T));
    if (m_Reading)
    {
        // The read goes into a copy, so one that fails half-way cannot leave a partial value: the
        // previous one is restored, handed out and recorded.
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
        Record(&value, sizeof(T));
        return;
    }
    NetKit::BitStream::WriteRun run(*m_Stream, 1 + kMaximumValueBits);
    // With an epsilon of 0.1 and 1.0 recorded, 1.06 costs one zero bit and 1.0 is recorded again;
    // a later 1.12 differs by 0.12 and is sent.
    if (equal(value, previous))
    {
        // The reference stays the last value actually sent, so small drifts add up.
        run.Write(false);
        Record(&previous, sizeof(T));
        return;
    }
    run.Write(true);
    write(run, value);
    Record(&value, sizeof(T));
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
    // A bool gets no changed bit, as that would cost as much as the value itself. The previous
    // value only decides whether this pass counts as having written something.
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
    const uint8_t recorded = value ? 1 : 0;
    Record(&recorded, 1);
}

void DeltaStatePacker::SerializeByte(uint8_t& value)
{
    SerializeDelta(
        value, [](uint8_t a, uint8_t b) { return a == b; }, [](NetKit::BitStream::WriteRun& run, uint8_t v) { run.WriteU8(v); },
        [this](uint8_t& v) { return m_Stream->ReadU8(v); });
}

void DeltaStatePacker::SerializeInt(int32_t& value)
{
    // The bit pattern travels as unsigned: -1 goes out as 0xFFFFFFFF and is cast back on reading.
    SerializeDelta(
        value, [](int32_t a, int32_t b) { return a == b; }, [](NetKit::BitStream::WriteRun& run, int32_t v) { run.WriteU32(uint32_t(v)); },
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
        [](NetKit::BitStream::WriteRun& run, float v) { run.WriteFloat(v); }, [this](float& v) { return m_Stream->ReadFloat(v); });
}

void DeltaStatePacker::SerializeVector3(Vector3f& value, float epsilon)
{
    float values[3] = {value[0], value[1], value[2]};
    const float epsilons[3] = {epsilon, epsilon, epsilon};
    // Each component has its own changed bit: a vector with one moved component takes 33 + 1 + 1 =
    // 35 bits, a still one 3.
    SerializeFloats(values, epsilons);
    value = Vector3f(values[0], values[1], values[2]);
}

void DeltaStatePacker::SerializeQuaternion(Quaternionf& value, float epsilon)
{
    float values[4] = {value[0], value[1], value[2], value[3]};
    const float epsilons[4] = {epsilon, epsilon, epsilon, epsilon};
    SerializeFloats(values, epsilons);
    value = Quaternionf(values[0], values[1], values[2], values[3]);
}

void DeltaStatePacker::SerializeViewID(NetworkViewID& value)
{
    ViewIDCode code;
    // Encoding comes before SerializeDelta, so a failure leaves the stream, the cursor and the new
    // state untouched. When reading, the code stays unused.
    if (!m_Reading && !EncodeViewID(value, code))
    {
        // A receiver would read the following bits as the view ID: nothing goes out instead.
        ErrorStringMsg("View ID %s is too large for the network encoding and cannot be sent", value.ToString().c_str());
        m_Ok = false;
        return;
    }
    SerializeDelta(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [&code](NetKit::BitStream::WriteRun& run, const NetworkViewID&) { run.WriteField(code.bits, code.bitCount); },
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
    // The block is compared as a whole with a single changed bit: one differing byte in 100
    // resends all 100, while an equal block costs one bit.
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
        // Two cases meet here: an unchanged block, which leaves the ok flag as it was, and a
        // changed one whose read failed, which clears it. Both fall back to the previous bytes,
        // overwriting anything partly read.
        if (!changed || !m_Stream->ReadBytes(data, length))
        {
            m_Ok = m_Ok && !changed;
            if (length != 0)
                std::memcpy(data, previous.data(), length);
        }
        Record(data, length);
        return;
    }
    // The length is tested first because memcmp must not be given the null pointers an empty block
    // may have.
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

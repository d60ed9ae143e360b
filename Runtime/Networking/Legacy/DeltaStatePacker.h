#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Networking/Legacy/NetworkViewID.h"

namespace NetKit
{
class BitStream;
}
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
    // previous may be null (no earlier pass); newState null keeps no delta.
    DeltaStatePacker(bool reading, NetKit::BitStream* stream, const std::vector<uint8_t>* previous,
                     std::vector<uint8_t>* newState);

    void SerializeBool(bool& value);
    void SerializeByte(uint8_t& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value, float epsilon);
    // Floats one after the other, each with its epsilon, as that many SerializeFloat calls.
    void SerializeFloats(float* values, const float* epsilons, size_t count);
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
    static constexpr size_t kMaximumFloatRun = 10;
    bool KeepsDelta() const { return m_NewState != nullptr; }
    // The next size bytes of the previous state, zero past its end.
    void TakePrevious(void* out, size_t size);
    void Record(const void* data, size_t size);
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

#pragma once

// NetKit bit streams: the message format of the legacy multiplayer kit. Bits are written from the
// most significant bit of each byte down, so a byte-aligned stream reads as plain bytes; integers
// and floats go in network byte order. Every read fails (returns false and leaves its output
// alone) when it would pass the end of the written data.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace NetKit
{
// IPv4 address in network byte order, as sockets give it; port in host order.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d|port"; with withPort false only the dotted address.
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 address; false leaves the address alone.
    bool SetBinaryAddress(const char* dotted);
    bool operator==(const SystemAddress& other) const = default;
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

inline constexpr SystemAddress kUnassignedSystemAddress{};

inline constexpr uint8_t kTimeStampIdentifier = 27;
inline constexpr size_t kMaximumCompressedStringCharacters = 4096;

class BitStream
{
public:
    class WriteRun;

    BitStream() = default;
    // A stream holding a copy of the given bytes, ready to be read from the start.
    BitStream(const uint8_t* data, size_t byteCount);

    // Empties the stream; its room stays for the next message.
    void Reset()
    {
        m_WriteBit = 0;
        m_ReadBit = 0;
    }
    void ResetReadPointer() { m_ReadBit = 0; }

    void Write(bool bit);
    // The low bitCount bits of the bytes; a partial last byte is taken from its high bits.
    void WriteBits(const uint8_t* data, size_t bitCount);
    void WriteBytes(const void* data, size_t byteCount) { WriteBits(static_cast<const uint8_t*>(data), byteCount * 8); }
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteFloat(float value) { WriteU32(std::bit_cast<uint32_t>(value)); }
    // Byte 27 and the time in milliseconds.
    void WriteTimeStamp(uint64_t milliseconds);
    // The address with every bit inverted (not byte-swapped), then the port.
    void WriteSystemAddress(const SystemAddress& address);
    // A u16 byte count and the UTF-8 bytes; false (nothing written) past 4096 characters or
    // 65535 bytes.
    bool WriteCompressedString(const std::string& utf8);

    bool Read(bool& bit);
    bool ReadBits(uint8_t* out, size_t bitCount);
    bool ReadBytes(void* out, size_t byteCount) { return ReadBits(static_cast<uint8_t*>(out), byteCount * 8); }
    bool ReadU8(uint8_t& value) { return ReadBits(&value, 8); }
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadU64(uint64_t& value);
    bool ReadFloat(float& value);
    // Reads byte 27 and the time; false when the next byte is not 27.
    bool ReadTimeStamp(uint64_t& milliseconds);
    bool ReadSystemAddress(SystemAddress& address);
    // At most maximumCharacters UTF-8 characters; a longer or truncated string fails.
    bool ReadCompressedString(std::string& utf8, size_t maximumCharacters = kMaximumCompressedStringCharacters);
    bool IgnoreBits(size_t bitCount);

    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBit; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }
    // Moves the read position; false past the written bits.
    bool SetReadOffset(size_t bit);

private:
    // A write run stores whole 8-byte words at its position; this much room stays past its bits.
    static constexpr size_t kWordSlack = 8;

    // Room for bitCount more bits and the slack, growing the buffer (by doubling) when short.
    void MakeRoom(size_t bitCount)
    {
        if ((m_WriteBit + bitCount) / 8 + kWordSlack + 1 > m_Data.size())
            Grow(bitCount);
    }
    void Grow(size_t bitCount);

    // The buffer, every byte of it room for writing: the bytes past the written bits are scratch,
    // but the unwritten low bits of a partly written last byte are always clear.
    std::vector<uint8_t> m_Data;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};

// Writes to a stream without a bounds check per value: room for the run's maximum is made once
// when it starts, and its bits gather in a register word stored eight bytes at a time. Writing past
// the maximum stays safe (the room is checked again at each store and grows), only slower. The
// stream takes the bits when the run ends; nothing else may touch the stream while a run is open.
class BitStream::WriteRun
{
public:
    WriteRun(BitStream& stream, size_t maximumBits) : m_Stream(stream)
    {
        // Read before the room is made, so that a position known here stays known.
        const size_t writeBit = stream.m_WriteBit;
        stream.MakeRoom(maximumBits);
        Attach(writeBit);
    }
    ~WriteRun() { Finish(); }
    WriteRun(const WriteRun&) = delete;
    WriteRun& operator=(const WriteRun&) = delete;

    // The writes stay inline: state packing calls them in loops where a call costs more than they do.
    [[gnu::always_inline]] void Write(bool bit) { WriteField(bit ? 1u : 0u, 1); }
    // The low bitCount bits of value (1 to 33, so that a flag and a 32-bit value go as one
    // field), the most significant first.
    [[gnu::always_inline]] void WriteField(uint64_t value, unsigned bitCount)
    {
        const uint64_t field = value & ((uint64_t{1} << bitCount) - 1);
        if (bitCount < m_Free)
        {
            m_Free -= bitCount;
            m_Pending |= field << m_Free;
            return;
        }
        // The word fills with the field's first bits and goes out; the rest start the next word
        // (shifted in two steps: a field that just fills the word leaves nothing).
        const unsigned rest = bitCount - m_Free;
        m_Pending |= field >> rest;
        Store();
        m_Free = 64 - rest;
        m_Pending = (field << (m_Free - 1)) << 1;
    }
    [[gnu::always_inline]] void WriteU8(uint8_t value) { WriteField(value, 8); }
    [[gnu::always_inline]] void WriteU16(uint16_t value) { WriteField(value, 16); }
    [[gnu::always_inline]] void WriteU32(uint32_t value) { WriteField(value, 32); }
    [[gnu::always_inline]] void WriteU64(uint64_t value)
    {
        WriteField(value >> 32, 32);
        WriteField(value & 0xFFFFFFFFu, 32);
    }
    [[gnu::always_inline]] void WriteFloat(float value) { WriteU32(std::bit_cast<uint32_t>(value)); }

private:
    // The stream's partly written last byte becomes the start of the word.
    void Attach(size_t writeBit)
    {
        m_Base = m_Stream.m_Data.data();
        m_Out = m_Base + writeBit / 8;
        m_End = m_Base + m_Stream.m_Data.size();
        const unsigned used = unsigned(writeBit % 8);
        m_Free = 64 - used;
        m_Pending = uint64_t(*m_Out & uint8_t(0xFF00u >> used)) << 56;
    }
    void StoreWord() const
    {
        uint64_t word = m_Pending;
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        std::memcpy(m_Out, &word, 8);
    }
    // A full word goes out; the room for the next one is checked here.
    void Store()
    {
        StoreWord();
        m_Out += 8;
        if (m_Out + kWordSlack > m_End) [[unlikely]]
        {
            const size_t written = size_t(m_Out - m_Base);
            m_Base = Regrow(m_Stream, written);
            m_Out = m_Base + written;
            m_End = m_Base + m_Stream.m_Data.size();
        }
    }
    // Grows the stream's room past the run's written bytes; answers the buffer's new start.
    static uint8_t* Regrow(BitStream& stream, size_t writtenBytes);
    void Finish()
    {
        StoreWord();
        m_Stream.m_WriteBit = size_t(m_Out - m_Base) * 8 + (64 - m_Free);
    }

    BitStream& m_Stream;
    uint8_t* m_Base = nullptr;
    uint8_t* m_Out = nullptr;
    uint8_t* m_End = nullptr;
    // The word's bits from the most significant down; m_Free of its low bits are still free
    // (1 to 64).
    uint64_t m_Pending = 0;
    unsigned m_Free = 64;
};

// The identifier that matters in a packet: the byte after a time-stamp prefix when the packet is
// long enough to carry one, else the first byte (0 for an empty packet).
uint8_t GetPacketIdentifier(const uint8_t* data, size_t length);
} // namespace NetKit

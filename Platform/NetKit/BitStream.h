#pragma once

// NetKit bit streams: the message format of the legacy multiplayer kit. Bits are written from the
// most significant bit of each byte down, so a byte-aligned stream reads as plain bytes; integers
// and floats go in network byte order. Every read fails (returns false and leaves its output
// alone) when it would pass the end of the written data.

#include <bit>
#include <cstddef>
#include <cstdint>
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
    BitStream() = default;
    // A stream holding a copy of the given bytes, ready to be read from the start.
    BitStream(const uint8_t* data, size_t byteCount);

    void Reset();
    void ResetReadPointer() { m_ReadBit = 0; }

    void Write(bool bit)
    {
        if (m_WriteBit % 8 == 0)
            m_Data.push_back(0);
        if (bit)
            m_Data[m_WriteBit / 8] |= static_cast<uint8_t>(0x80u >> (m_WriteBit % 8));
        ++m_WriteBit;
    }
    // The low bitCount bits of the bytes; a partial last byte is taken from its high bits.
    void WriteBits(const uint8_t* data, size_t bitCount);
    void WriteBytes(const void* data, size_t byteCount) { WriteBits(static_cast<const uint8_t*>(data), byteCount * 8); }
    void WriteU8(uint8_t value) { WriteBigEndian(value, 1); }
    void WriteU16(uint16_t value) { WriteBigEndian(value, 2); }
    void WriteU32(uint32_t value) { WriteBigEndian(value, 4); }
    void WriteU64(uint64_t value) { WriteBigEndian(value, 8); }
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
    // The low byteCount bytes of value, the most significant first. State packing writes many
    // small values behind single bits, so this stays inline.
    void WriteBigEndian(uint64_t value, unsigned byteCount)
    {
        const unsigned shift = m_WriteBit % 8;
        if (shift == 0 && byteCount >= 4)
        {
            // Aligned, as a header's time stamp is: one append.
            uint8_t bytes[8];
            for (unsigned i = 0; i < byteCount; ++i)
                bytes[i] = static_cast<uint8_t>(value >> (8 * (byteCount - 1 - i)));
            m_Data.insert(m_Data.end(), bytes, bytes + byteCount);
            m_WriteBit += 8 * size_t(byteCount);
            return;
        }
        for (unsigned i = byteCount; i-- > 0;)
        {
            const auto byte = static_cast<uint8_t>(value >> (8 * i));
            if (shift == 0)
                m_Data.push_back(byte);
            else
            {
                m_Data.back() |= static_cast<uint8_t>(byte >> shift);
                m_Data.push_back(static_cast<uint8_t>(byte << (8 - shift)));
            }
        }
        m_WriteBit += 8 * size_t(byteCount);
    }

    std::vector<uint8_t> m_Data;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};

// The identifier that matters in a packet: the byte after a time-stamp prefix when the packet is
// long enough to carry one, else the first byte (0 for an empty packet).
uint8_t GetPacketIdentifier(const uint8_t* data, size_t length);
} // namespace NetKit

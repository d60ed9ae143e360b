/*
 * Packs values into a bit stream and unpacks them again. Writes pass through a WriteRun, which
 * gathers bits in a 64-bit word and advances m_WriteBit when it ends; reads advance m_ReadBit and
 * stop at m_WriteBit. Time stamps, addresses and strings are built from these basic calls. Plain
 * values carry no type or width, so a reader must ask for the same fields in the same order as
 * they were written.
 */
#include "Platform/NetKit/BitStream.h"

#include <arpa/inet.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace NetKit
{
std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    in_addr address;
    address.s_addr = binaryAddress;
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, dotted, sizeof(dotted));
    if (withPort)
        std::snprintf(text, sizeof(text), "%s|%u", dotted, static_cast<unsigned>(port));
    else
        std::snprintf(text, sizeof(text), "%s", dotted);
    return text;
}

bool SystemAddress::SetBinaryAddress(const char* dotted)
{
    // Parsed into a local, so a failure changes nothing. The port is not touched either way.
    in_addr address;
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &address) != 1)
        return false;
    binaryAddress = address.s_addr;
    return true;
}

// All the copied bytes count as written, so later writes append after them.
BitStream::BitStream(const uint8_t* data, size_t byteCount) : m_Data(data, data + byteCount),
                                                              m_WriteBit(byteCount * 8)
{
}

void BitStream::Grow(size_t bitCount)
{
    // One bit in an empty stream needs 0 + 8 + 1 = 9 bytes, and the minimum makes that 64.
    // Doubling keeps many small appends from each copying the buffer.
    const size_t needed = (m_WriteBit + bitCount) / 8 + kWordSlack + 1;
    m_Data.resize(std::max({needed, m_Data.size() * 2, size_t{64}}));
}

// MakeRoom measures from m_WriteBit, so that is brought up to date first. Resizing may move the
// buffer, hence the returned start.
uint8_t* BitStream::WriteRun::Regrow(BitStream& stream, size_t writtenBytes)
{
    // The bytes before the run's word are written; the word itself stays in the run.
    stream.m_WriteBit = writtenBytes * 8;
    stream.MakeRoom(64);
    return stream.m_Data.data();
}

void BitStream::Write(bool bit)
{
    WriteRun run(*this, 1);
    run.Write(bit);
}

void BitStream::WriteU8(uint8_t value)
{
    WriteRun run(*this, 8);
    run.WriteU8(value);
}

// Fields go out most significant bit first, which gives network order on any machine: 0x1234
// becomes 0x12, 0x34.
void BitStream::WriteU16(uint16_t value)
{
    WriteRun run(*this, 16);
    run.WriteU16(value);
}

void BitStream::WriteU32(uint32_t value)
{
    WriteRun run(*this, 32);
    run.WriteU32(value);
}

void BitStream::WriteU64(uint64_t value)
{
    WriteRun run(*this, 64);
    run.WriteU64(value);
}

// For 12 bits of {0xAB, 0xC0} on an aligned stream, 0xAB is copied and 0xC0 >> 4 = 0xC follows as
// a 4-bit field.
void BitStream::WriteBits(const uint8_t* data, size_t bitCount)
{
    if (bitCount == 0)
        return;
    const size_t wholeBytes = bitCount / 8;
    const unsigned rest = unsigned(bitCount % 8);
    size_t first = 0;
    if (m_WriteBit % 8 == 0)
    {
        // Aligned, the whole bytes go in one copy.
        MakeRoom(wholeBytes * 8);
        std::memcpy(m_Data.data() + m_WriteBit / 8, data, wholeBytes);
        m_WriteBit += wholeBytes * 8;
        first = wholeBytes;
        if (rest == 0)
            return;
    }
    // After the aligned copy only the partial byte is left; otherwise the run covers all the bits.
    WriteRun run(*this, (wholeBytes - first) * 8 + rest);
    // Otherwise each whole byte straddles two stream bytes.
    for (size_t i = first; i < wholeBytes; ++i)
        run.WriteU8(data[i]);
    // The test also keeps data[wholeBytes], which lies past the input when there is no partial
    // byte, from being read.
    if (rest != 0)
        run.WriteField(uint32_t(data[wholeBytes] >> (8 - rest)), rest);
}

void BitStream::WriteTimeStamp(uint64_t milliseconds)
{
    WriteU8(kTimeStampIdentifier);
    WriteU64(milliseconds);
}

void BitStream::WriteSystemAddress(const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    WriteBytes(&inverted, 4);
    WriteU16(address.port);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so 0xC3 0xA9 is one
// character. Exactly the maximum passes; the encoding itself is not validated.
static bool CountCharacters(const std::string& utf8, size_t maximumCharacters)
{
    size_t characters = 0;
    for (unsigned char byte : utf8)
        if ((byte & 0xC0u) != 0x80u && ++characters > maximumCharacters)
            return false;
    return true;
}

bool BitStream::WriteCompressedString(const std::string& utf8)
{
    if (utf8.size() > 0xFFFF || !CountCharacters(utf8, kMaximumCompressedStringCharacters))
        return false;
    WriteU16(static_cast<uint16_t>(utf8.size()));
    WriteBytes(utf8.data(), utf8.size());
    return true;
}

bool BitStream::Read(bool& bit)
{
    if (m_ReadBit >= m_WriteBit)
        return false;
    // Bit 10 is in byte 1 under mask 0x80 >> 2 = 0x20.
    bit = (m_Data[m_ReadBit / 8] & (0x80u >> (m_ReadBit % 8))) != 0;
    ++m_ReadBit;
    return true;
}

bool BitStream::ReadBits(uint8_t* out, size_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    // Nothing to read: out may be an empty buffer's null.
    if (bitCount == 0)
        return true;
    if (m_ReadBit % 8 == 0 && bitCount % 8 == 0)
    {
        std::memcpy(out, m_Data.data() + m_ReadBit / 8, bitCount / 8);
        m_ReadBit += bitCount;
        return true;
    }
    // The loop only sets bits, so the output is cleared first. A partial last byte fills from its
    // high end: four bits 1100 give 0xC0.
    std::memset(out, 0, (bitCount + 7) / 8);
    for (size_t i = 0; i < bitCount; ++i)
    {
        bool bit = false;
        Read(bit);
        if (bit)
            out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    }
    return true;
}

bool BitStream::ReadU16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBits(bytes, 16))
        return false;
    value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
}

bool BitStream::ReadU32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBits(bytes, 32))
        return false;
    // Widening before the shift keeps a first byte of 0x80 or more from overflowing a signed int.
    value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    return true;
}

bool BitStream::ReadU64(uint64_t& value)
{
    // Checked for both halves at once, so a short stream doesn't lose its first 32 bits to a
    // failed read.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0;
    uint32_t low = 0;
    ReadU32(high);
    ReadU32(low);
    value = (uint64_t{high} << 32) | low;
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits = 0;
    if (!ReadU32(bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool BitStream::ReadTimeStamp(uint64_t& milliseconds)
{
    const size_t start = m_ReadBit;
    uint8_t identifier = 0;
    // 72 bits are the identifier and the 64-bit time. On a mismatch the identifier has been
    // consumed, so the position is put back for the caller to read something else.
    if (GetNumberOfUnreadBits() < 72 || !ReadU8(identifier) || identifier != kTimeStampIdentifier)
    {
        m_ReadBit = start;
        return false;
    }
    return ReadU64(milliseconds);
}

bool BitStream::ReadSystemAddress(SystemAddress& address)
{
    // Checking all 48 bits first means the address and port are filled together or not at all.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t inverted = 0;
    ReadBytes(&inverted, 4);
    ReadU16(address.port);
    address.binaryAddress = ~inverted;
    return true;
}

bool BitStream::ReadCompressedString(std::string& utf8, size_t maximumCharacters)
{
    const size_t start = m_ReadBit;
    uint16_t byteCount = 0;
    // The count is compared with what remains before the string is allocated, so a false length
    // can't claim more memory than the stream has data.
    if (!ReadU16(byteCount) || size_t{byteCount} * 8 > GetNumberOfUnreadBits())
    {
        m_ReadBit = start;
        return false;
    }
    std::string text(byteCount, '\0');
    ReadBytes(text.data(), byteCount);
    if (!CountCharacters(text, maximumCharacters))
    {
        m_ReadBit = start;
        return false;
    }
    utf8 = std::move(text);
    return true;
}

bool BitStream::IgnoreBits(size_t bitCount)
{
    // Comparing with the unread count avoids a sum that a huge bitCount could wrap.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadBit += bitCount;
    return true;
}

bool BitStream::SetReadOffset(size_t bit)
{
    // The end itself is allowed and leaves nothing to read.
    if (bit > m_WriteBit)
        return false;
    m_ReadBit = bit;
    return true;
}

uint8_t GetPacketIdentifier(const uint8_t* data, size_t length)
{
    if (length == 0)
        return 0;
    // A stamp takes 9 bytes, so the real identifier is at index 9 and needs a length of 10. A
    // shorter packet starting with 27 answers 27.
    if (data[0] == kTimeStampIdentifier && length >= 10)
        return data[9];
    return data[0];
}
} // namespace NetKit

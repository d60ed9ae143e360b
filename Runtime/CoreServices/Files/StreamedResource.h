#pragma once

#include <cstdint>
#include <string>

// Where bulk data of a serialized object lives: m_Size bytes at m_Offset of the file m_Source.
// The transfer functions are templates over the serialized-file passes, so this header needs
// nothing from the serialization layer. What each pass must provide:
//   writer / reader:   TransferString(std::string&) (int32 length + bytes), Align(),
//                      TransferUInt64(uint64_t&); a swapped reader reverses the bytes itself.
//   checked reader:    int BeginTransfer(name, type, ConversionFunction*, bool complex)
//                      (0 missing, 1 or 2 same type, -1 other type), EndTransfer(),
//                      TransferString(std::string&), TransferUInt64(uint64_t&); a conversion
//                      routine is called as routine(void* destination, reader).
//   type-tree builder: BeginTransfer(name, type, void* data, int metaFlags), EndTransfer(),
//                      BeginArrayTransfer(name, type, void* size, int metaFlags),
//                      EndArrayTransfer(), SetByteSize(int), Align().
struct StreamedResource
{
    std::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    template<class Writer>
    void TransferWrite(Writer& writer)
    {
        writer.TransferString(m_Source);
        writer.Align();
        writer.TransferUInt64(m_Offset);
        writer.TransferUInt64(m_Size);
    }

    template<class Reader>
    void TransferRead(Reader& reader)
    {
        reader.TransferString(m_Source);
        reader.Align();
        reader.TransferUInt64(m_Offset);
        reader.TransferUInt64(m_Size);
    }

    // The reader of a file of the other byte order reverses the length and both u64 values.
    template<class SwappedReader>
    void TransferReadSwapped(SwappedReader& reader)
    {
        TransferRead(reader);
    }

    template<class CheckedReader>
    void TransferChecked(CheckedReader& reader)
    {
        TransferCheckedField(reader, "m_Source", "string", m_Source, true);
        TransferCheckedField(reader, "m_Offset", "UInt64", m_Offset, false);
        TransferCheckedField(reader, "m_Size", "UInt64", m_Size, false);
    }

    template<class Builder>
    void TransferTypeTree(Builder& builder)
    {
        const int kFlags = 1;
        int32_t sourceLength = 0;
        char sourceChar = 0;
        builder.BeginTransfer("m_Source", "string", &m_Source, kFlags);
        builder.BeginArrayTransfer("Array", "Array", &sourceLength, kFlags);
        builder.BeginTransfer("data", "char", &sourceChar, 0);
        builder.SetByteSize(1);
        builder.EndTransfer();
        builder.EndArrayTransfer();
        builder.Align();
        builder.EndTransfer();
        builder.BeginTransfer("m_Offset", "UInt64", &m_Offset, kFlags);
        builder.SetByteSize(8);
        builder.EndTransfer();
        builder.BeginTransfer("m_Size", "UInt64", &m_Size, kFlags);
        builder.SetByteSize(8);
        builder.EndTransfer();
    }

    // Holds no object references.
    template<class Remapper>
    void TransferRemap(Remapper&) {}

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

private:
    template<class CheckedReader, class T>
    static void TransferCheckedField(CheckedReader& reader, const char* name, const char* type, T& field, bool complex)
    {
        typename CheckedReader::ConversionFunction conversion = nullptr;
        int match = reader.BeginTransfer(name, type, &conversion, complex);
        if (match == 0)
            return;
        if (match > 0)
            TransferValue(reader, field);
        else if (conversion != nullptr)
            conversion(&field, reader);
        reader.EndTransfer();
    }

    template<class Reader>
    static void TransferValue(Reader& reader, std::string& value) { reader.TransferString(value); }
    template<class Reader>
    static void TransferValue(Reader& reader, uint64_t& value) { reader.TransferUInt64(value); }
};

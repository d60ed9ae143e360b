/*
 * Supplies what the serialization tests share: file services for the whole run, builders for raw
 * bytes, block storage and temporary files to read them from, log capture, and small serialized
 * types. Bytes usually start in a FixtureBytes, then go either through MemoryBlocks to a block
 * reader or through a TempFile to the file system. Several helpers hand out pointers or install
 * global state, so their lifetime is part of their contract.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/SerializedLocation.h"

// Serialized files are read through the file system and the asynchronous reader, as in the
// player: both exist for the whole test binary.
class FileServicesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        CreateFileSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        // Reverse order of the setup: the reader goes before the file system.
        DestroyAsyncReadManager();
        DestroyFileSystem();
    }
};
// Being inline, this is one variable for all sources that include the header, so the environment
// is registered once. GoogleTest takes ownership of the object.
inline testing::Environment* const g_FileServicesEnvironment = testing::AddGlobalTestEnvironment(new FileServicesEnvironment);

// Bytes assembled by hand in either byte order, independent of the engine's writer.
class FixtureBytes
{
public:
    explicit FixtureBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    // The type of the argument decides how many bytes are written, hence the casts at the call
    // sites. Values are copied in host order and swapped for big-endian output, so plain output is
    // little-endian on a little-endian host.
    template<class T>
    FixtureBytes& Put(T value)
    {
        if (m_BigEndian)
            value = SwapEndianBytes(value);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // Writes the closing zero byte too; an empty text is thus one byte.
    FixtureBytes& PutCString(const char* text)
    {
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        return *this;
    }
    FixtureBytes& PutRaw(const std::vector<uint8_t>& raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    // Counts from the start of this buffer. Metadata built separately is therefore aligned
    // relative to itself, not to the file it ends up in.
    FixtureBytes& Align4()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }

    std::vector<uint8_t> bytes;

private:
    bool m_BigEndian;
};

// Splits bytes into blocks for MemoryCacherReadBlocks; owns them.
class MemoryBlocks
{
public:
    // The last block is filled up with 0xEE, while m_Length keeps the real size: 100 bytes in
    // blocks of 64 give a second block with 36 bytes of data and 28 of filler. A read past the end
    // thus meets values that are not zero.
    MemoryBlocks(const std::vector<uint8_t>& bytes, size_t blockSize) : m_BlockSize(blockSize)
    {
        for (size_t offset = 0; offset < bytes.size(); offset += blockSize)
        {
            m_Storage.emplace_back(bytes.begin() + offset, bytes.begin() + std::min(bytes.size(), offset + blockSize));
            m_Storage.back().resize(blockSize, 0xEE);
        }
        // Pointers are collected after the blocks are filled, because resize may move a block's
        // storage.
        for (auto& block : m_Storage)
            m_Pointers.push_back(block.data());
        m_Length = bytes.size();
    }
    // The reader receives raw pointers into this object, which must outlive it.
    MemoryCacherReadBlocks MakeCacher() const { return MemoryCacherReadBlocks(m_Pointers.data(), m_Length, m_BlockSize); }

private:
    size_t m_BlockSize;
    size_t m_Length;
    std::vector<std::vector<uint8_t>> m_Storage;
    std::vector<uint8_t*> m_Pointers;
};

// A file under the temp folder, removed with the fixture.
class TempFile
{
public:
    explicit TempFile(const std::vector<uint8_t>& bytes)
    {
        std::string pattern = ScratchPath("zolva-serial-XXXXXX");
        // mkstemp replaces the X characters in place, so the path is copied afterwards, and before
        // Write, which opens the file by that path.
        int fd = mkstemp(pattern.data());
        path = pattern;
        Write(bytes);
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        // Opening with "wb" empties the file, so a second Write replaces the content.
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    std::string path;
};

// Everything the engine logs while it lives.
class StdoutCapture
{
public:
    // GoogleTest supports one stdout capture at a time: this one must be taken or destroyed before
    // another starts.
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture()
    {
        // A capture that was never taken still has to be ended, or the next one could not start.
        if (!m_Taken)
            testing::internal::GetCapturedStdout();
    }
    // Ends the capture, so it may be called once; output after it is no longer collected.
    std::string Take()
    {
        m_Taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_Taken = false;
};

inline size_t CountOccurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Test-only serialized classes.
struct TestPoint
{
    int32_t m_X = 0;
    float m_Y = 0;
    static const char* GetTypeString() { return "TestPoint"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Y, "m_Y");
    }
};

struct TestReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferObjectReference(m_InstanceID);
    }
};

struct TestRecord
{
    std::string m_Name;
    bool m_Enabled = false;
    uint8_t m_Byte = 0;
    std::vector<int16_t> m_Values;
    std::vector<std::string> m_Tags;
    std::map<std::string, int32_t> m_Table;
    std::vector<TestPoint> m_Points;
    TestReference m_Reference;
    int64_t m_Big = 0;
    double m_Ratio = 0;
    static const char* GetTypeString() { return "TestRecord"; }

    // Align follows the two single-byte fields and the 16-bit values, which can leave the stream
    // off a 4-byte boundary: three values take 6 bytes. The order of these calls is the stored
    // layout.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Align();
        transfer.Transfer(m_Values, "m_Values");
        transfer.Align();
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Reference, "m_Reference");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Ratio, "m_Ratio");
    }
};

// A file's view of references for tests: instance ID n lives at (file, path n * 2^32 + pathBase).
class OffsetLocationConverter : public SerializedLocationConverter
{
public:
    OffsetLocationConverter(int32_t fileID, int64_t pathBase) : m_FileID(fileID),
                                                                m_PathBase(pathBase) {}

    void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = m_FileID;
        // With a base of 5, instance 3 gets path ID 3 * 2^32 + 5, which does not fit in 32 bits.
        pathID = int64_t(instanceID) * 0x100000000LL + m_PathBase;
    }
    int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) override
    {
        // Undoes the mapping above; a location in any other file gives 0.
        return fileID == m_FileID ? int32_t((pathID - m_PathBase) / 0x100000000LL) : 0;
    }

private:
    int32_t m_FileID;
    int64_t m_PathBase;
};

// Installs a converter for the life of the scope.
class ScopedLocationConverter
{
public:
    explicit ScopedLocationConverter(SerializedLocationConverter* converter) { SetSerializedLocationConverter(converter); }
    // Sets the converter to null instead of the one installed before, so these scopes are not
    // meant to nest.
    ~ScopedLocationConverter() { SetSerializedLocationConverter(nullptr); }
    ScopedLocationConverter(const ScopedLocationConverter&) = delete;
    ScopedLocationConverter& operator=(const ScopedLocationConverter&) = delete;
};

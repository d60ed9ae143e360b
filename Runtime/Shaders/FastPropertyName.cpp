/*
 * Turns shader property names into 32-bit indices and back. Requests made before start-up are
 * queued with the address to fill; InitializeFastPropertyNames builds the registry and replays
 * them, and from then on Init registers directly. Register tries the device's built-in tables
 * first and otherwise hands out the next user index, and GetName undoes this by reading the same
 * tag bits. s_Names owns the text of registered names, while s_UserNames points into it.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include <zlib.h>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"

namespace
{
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using NameMap = std::map<const char*, int32_t, NameLess>;

// Both pointers are kept as given, so the target index must neither move nor be destroyed before
// start-up writes through it.
struct PendingRequest
{
    int32_t* target;
    const char* name;
};

// Static objects ask for names before the memory manager exists, so the queue is a
// constant-initialised array; the rare overflow grows with the C heap rather than
// stopping the program or writing past the array.
enum
{
    kStartupQueueSize = 500
};
PendingRequest s_Queue[kStartupQueueSize];
int32_t s_QueueCount = 0;
PendingRequest* s_Overflow = nullptr;
int32_t s_OverflowCount = 0;
int32_t s_OverflowCapacity = 0;

// Null means the registry does not exist, which is what sends Init to the queue.
NameMap* s_Names = nullptr;
dynamic_array<const char*>* s_UserNames = nullptr;
int32_t s_NextUserIndex = 0;

void QueueRequest(int32_t* target, const char* name)
{
    if (s_QueueCount < kStartupQueueSize)
    {
        s_Queue[s_QueueCount++] = {target, name};
        return;
    }
    if (s_OverflowCount == s_OverflowCapacity)
    {
        // Request 501 is the first to overflow and allocates 64 entries; request 565 doubles that
        // to 128.
        int32_t capacity = s_OverflowCapacity == 0 ? 64 : s_OverflowCapacity * 2;
        void* grown = std::realloc(s_Overflow, sizeof(PendingRequest) * size_t(capacity));
        if (grown == nullptr)
            std::abort();
        s_Overflow = static_cast<PendingRequest*>(grown);
        s_OverflowCapacity = capacity;
    }
    s_Overflow[s_OverflowCount++] = {target, name};
}

int32_t Register(const char* name)
{
    NameMap::iterator it = s_Names->find(name);
    if (it != s_Names->end())
        return it->second;

    // The map compares through stored pointers, so it needs a copy that outlives the caller's
    // text.
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ZOLVA_MALLOC_ALIGNED(kMemShader, length, 16));
    std::memcpy(copy, name, length);

    int32_t index = -1;
    int position = 0;
    // Position 3 among the vectors becomes 0x40000003. The OR is done unsigned because the matrix
    // tag is the sign bit; matrix and texture indices come out negative.
    if (FindBuiltinVectorParam(copy, position))
        index = int32_t(uint32_t(position) | kBuiltinVectorBit);
    else if (FindBuiltinMatrixParam(copy, position))
        index = int32_t(uint32_t(position) | kBuiltinMatrixBit);
    else if (FindBuiltinTexEnvParam(copy, position))
        index = int32_t(uint32_t(position) | kBuiltinTexEnvBits);
    else
    {
        // Counter and list advance together, so GetName can use the index as a list position.
        index = s_NextUserIndex++;
        s_UserNames->push_back(copy);
    }
    s_Names->emplace(copy, index);
    return index;
}

RuntimeInitCallbacks::Registration s_Registration(
    [](void*) { InitializeFastPropertyNames(); },
    [](void*) { CleanupFastPropertyNames(); },
    0);
}

void FastPropertyName::Init(const char* name)
{
    if (s_Names == nullptr)
    {
        QueueRequest(&index, name);
        return;
    }
    index = Register(name);
}

int32_t FastPropertyName::FindOrInit(const char* name)
{
    // A queued request would keep the address of this local after it is gone, hence the need for a
    // live registry.
    FastPropertyName result;
    result.Init(name);
    return result.index;
}

int32_t FastPropertyName::Find(const char* name)
{
    if (s_Names == nullptr)
        return -1;
    NameMap::const_iterator it = s_Names->find(name);
    if (it != s_Names->end())
        return it->second;
    // A built-in not registered yet is missing from the map; asking the tables in Register's order
    // gives the index registration would assign.
    int position = 0;
    if (FindBuiltinVectorParam(name, position))
        return int32_t(uint32_t(position) | kBuiltinVectorBit);
    if (FindBuiltinMatrixParam(name, position))
        return int32_t(uint32_t(position) | kBuiltinMatrixBit);
    if (FindBuiltinTexEnvParam(name, position))
        return int32_t(uint32_t(position) | kBuiltinTexEnvBits);
    return -1;
}

void FastPropertyName::InitFromHash(uint32_t hash)
{
    index = -1;
    if (s_Names == nullptr)
        return;
    // Hashes are not stored, so a call computes a CRC for every registered name. Built-ins that
    // were never registered are not found.
    for (const NameMap::value_type& entry : *s_Names)
    {
        if (ComputePropertyNameHash(entry.first) == hash)
            index = entry.second;
    }
}

const char* FastPropertyName::GetName() const
{
    static const char kNoName[] = "<noninit>";
    if (index == -1)
        return kNoName;
    // Scripts hand property IDs over as plain integers, so positions are checked against
    // the device's tables before they are used.
    uint32_t position = uint32_t(index) & kBuiltinIndexMask;
    // The mask covers both tag bits: 0x80000002 selects the matrix case with position 2, while a
    // user index has neither bit and reaches the default.
    switch (uint32_t(index) & kBuiltinTexEnvBits)
    {
        case kBuiltinVectorBit:
            return position < kBuiltinVectorCount ? GetBuiltinVectorParamName(int(position)) : kNoName;
        case kBuiltinMatrixBit:
            return position < kBuiltinMatrixCount ? GetBuiltinMatrixParamName(int(position)) : kNoName;
        case kBuiltinTexEnvBits:
            return position < kBuiltinTexEnvCount ? GetBuiltinTexEnvParamName(int(position)) : kNoName;
        default:
            break;
    }
    if (s_UserNames != nullptr && size_t(index) < s_UserNames->size())
        return (*s_UserNames)[size_t(index)];
    return kNoName;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    // The terminator is not hashed. For "123456789" the CRC is 0xCBF43926 and the result
    // 0x0BF43926.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name)));
    return uint32_t(crc) & 0x0FFFFFFFu;
}

void InitializeFastPropertyNames()
{
    // Register searches these tables, so they must be ready before the queue is replayed.
    InitBuiltinShaderParamMaps();
    s_Names = ZOLVA_NEW(NameMap, kMemShader)();
    s_UserNames = ZOLVA_NEW(dynamic_array<const char*>, kMemShader)(kMemDynamicArray);
    s_NextUserIndex = 0;

    for (int32_t i = 0; i < s_QueueCount; ++i)
        *s_Queue[i].target = Register(s_Queue[i].name);
    for (int32_t i = 0; i < s_OverflowCount; ++i)
        *s_Overflow[i].target = Register(s_Overflow[i].name);
    s_QueueCount = 0;
    s_OverflowCount = 0;
    s_OverflowCapacity = 0;
    std::free(s_Overflow);
    s_Overflow = nullptr;
    // Program parameters name their properties through the registry from now on.
    SetShaderPropertyNameInterner(&FastPropertyName::FindOrInit);
}

void CleanupFastPropertyNames()
{
    SetShaderPropertyNameInterner(nullptr);
    if (s_Names != nullptr)
    {
        // Destroying the map compares no keys, so their text can be freed while they are still in
        // it.
        for (const NameMap::value_type& entry : *s_Names)
            ZOLVA_FREE(kMemShader, const_cast<char*>(entry.first));
        ZOLVA_DELETE(s_Names, kMemShader);
        s_Names = nullptr;
    }
    if (s_UserNames != nullptr)
    {
        ZOLVA_DELETE(s_UserNames, kMemShader);
        s_UserNames = nullptr;
    }
    s_NextUserIndex = 0;
    CleanupBuiltinShaderParamMaps();
}

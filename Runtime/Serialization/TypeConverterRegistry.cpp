#include "Runtime/Serialization/TypeConverterRegistry.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
using Key = std::pair<const char*, const char*>;
struct KeyLess
{
    bool operator()(const Key& a, const Key& b) const
    {
        int first = strcmp(a.first, b.first);
        return first < 0 || (first == 0 && strcmp(a.second, b.second) < 0);
    }
};
using ConverterMap = std::map<Key, CheckedReader::ConversionFunction, KeyLess,
                              stl_allocator<std::pair<const Key, CheckedReader::ConversionFunction>, kMemSerializationId>>;

ConverterMap* g_TypeConverters = nullptr;

void CreateTypeConverters(void*)
{
    g_TypeConverters = ZOLVA_NEW(ConverterMap, kMemSerialization)();
}

void DestroyTypeConverters(void*)
{
    ZOLVA_DELETE(g_TypeConverters, kMemSerialization);
    g_TypeConverters = nullptr;
}

RuntimeInitCallbacks::Registration s_TypeConvertersInit(CreateTypeConverters, DestroyTypeConverters, 0);

// A stored "bool" is its raw byte: it widens unchanged (a stored 2 gives 2).
struct BoolByte
{
    uint8_t value;
};

template<class T>
struct StoredRepresentation
{
    using Type = T;
};
template<>
struct StoredRepresentation<BoolByte>
{
    using Type = uint8_t;
};

// Round to the nearest float; beyond the largest float by half a unit or more gives infinity, as
// the hardware conversion does, without the undefined out-of-range cast.
float DoubleToNearestFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
    {
        const double kHalfUnitAboveMax = double(FLT_MAX) + std::ldexp(1.0, 103);
        float magnitude = std::fabs(value) >= kHalfUnitAboveMax ? INFINITY : FLT_MAX;
        return value < 0 ? -magnitude : magnitude;
    }
    return float(value);
}

template<class Stored, class Expected>
bool Convert(void* destination, CheckedReader& reader)
{
    typename StoredRepresentation<Stored>::Type stored;
    reader.ReadStoredValue(stored);
    if constexpr (std::is_same_v<Expected, BoolByte>)
    {
        // "bool" to "bool" copies the byte; every other source is normalised to 0 or 1.
        uint8_t byte = std::is_same_v<Stored, BoolByte> ? uint8_t(stored) : uint8_t(stored != 0);
        memcpy(destination, &byte, 1);
    }
    else
    {
        Expected converted;
        if constexpr (std::is_same_v<Stored, double> && std::is_same_v<Expected, float>)
            converted = DoubleToNearestFloat(stored);
        else
            // Integer casts sign- or zero-extend by the stored type's signedness and keep the low
            // bytes when narrowing.
            converted = static_cast<Expected>(stored);
        memcpy(destination, &converted, sizeof(converted));
    }
    return true;
}

template<class Stored, class... Expected>
void RegisterRow(const char* storedName, const char* const* expectedNames)
{
    size_t column = 0;
    (RegisterTypeConverter(storedName, expectedNames[column++], &Convert<Stored, Expected>), ...);
}

// One row of the integer table: the stored type to each integer type and "bool", left to right.
template<class Stored>
void RegisterIntegerRow(const char* storedName)
{
    static const char* const kColumns[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    RegisterRow<Stored, uint64_t, int64_t, int32_t, uint32_t, uint16_t, int16_t, uint8_t, int8_t, BoolByte>(storedName, kColumns);
}
} // namespace

CheckedReader::ConversionFunction FindTypeConverter(const char* storedTypeName, const char* expectedTypeName)
{
    if (g_TypeConverters == nullptr || storedTypeName == nullptr || expectedTypeName == nullptr)
        return nullptr;
    auto found = g_TypeConverters->find(Key(storedTypeName, expectedTypeName));
    return found != g_TypeConverters->end() ? found->second : nullptr;
}

void RegisterTypeConverter(const char* storedTypeName, const char* expectedTypeName, CheckedReader::ConversionFunction converter)
{
    if (g_TypeConverters == nullptr)
    {
        ErrorString("Type converters can only be registered after the runtime has started");
        return;
    }
    (*g_TypeConverters)[Key(storedTypeName, expectedTypeName)] = converter;
}

void ClearTypeConverters()
{
    if (g_TypeConverters != nullptr)
        g_TypeConverters->clear();
}

void RegisterDefaultTypeConverters()
{
    RegisterTypeConverter("float", "double", &Convert<float, double>);
    RegisterTypeConverter("double", "float", &Convert<double, float>);
    RegisterTypeConverter("int", "float", &Convert<int32_t, float>);

    RegisterIntegerRow<uint64_t>("UInt64");
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    RegisterIntegerRow<BoolByte>("bool");
}

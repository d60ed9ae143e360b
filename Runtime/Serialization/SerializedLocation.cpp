/*
 * Keeps the one installed converter in a global pointer that starts null; setting replaces it and
 * deletes nothing.
 */
#include "Runtime/Serialization/SerializedLocation.h"

namespace
{
SerializedLocationConverter* g_SerializedLocationConverter = nullptr;
}

void SetSerializedLocationConverter(SerializedLocationConverter* converter)
{
    g_SerializedLocationConverter = converter;
}

SerializedLocationConverter* GetSerializedLocationConverter()
{
    return g_SerializedLocationConverter;
}

/*
 * Supplies the logging fallback for sinks that have no single memory block.
 */
#include "Runtime/Serialization/CacheWriterBase.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

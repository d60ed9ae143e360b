/*
 * Turns a type's name text, terminator excluded, into its CRC-32 type tag.
 */
#include "Runtime/Audio/sound/SoundUserData.h"

#include <cstring>

#include "Runtime/CoreServices/Utilities/CRC32.h"

uint32_t SoundUserDataGeneric::ComputeTag(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

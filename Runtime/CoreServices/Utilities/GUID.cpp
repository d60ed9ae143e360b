/*
 * Makes random identifiers and formats identifiers and hashes as hexadecimal text. The two formats
 * differ: a GUID is written by words with their nibbles reversed, a hash by bytes in order.
 */
#include "Runtime/CoreServices/Utilities/GUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

GUID GenerateGUID()
{
    GUID guid;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(guid.data);
    size_t filled = 0;
    while (filled < sizeof(guid.data))
    {
        // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
        // filled.
        ssize_t got = getrandom(bytes + filled, sizeof(guid.data) - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            ErrorStringMsg("GenerateGUID: no random bytes available (errno %d).", errno);
            // A fresh GUID, so that partly filled bytes are not returned.
            return GUID();
        }
        filled += size_t(got);
    }
    return guid;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // The word 0x12345678 becomes "87654321".
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kDigits[(guid.data[word] >> (4 * nibble)) & 0xF];
    }
    return text;
}

void Hash128::Reset()
{
    memset(bytes, 0, sizeof(bytes));
}

std::string Hash128ToHexString(const Hash128& hash)
{
    return BytesToHexString(hash.bytes, sizeof(hash.bytes));
}

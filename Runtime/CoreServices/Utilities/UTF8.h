#pragma once

#include <cstdint>

using UTF8 = uint8_t;
using UTF16 = uint16_t;

enum ConversionResult
{
    kConversionOK = 0,
    // The input ends inside a multi-byte sequence.
    kSourceExhausted = 1,
    // No room for the next character.
    kTargetExhausted = 2,
    kSourceIllegal = 3
};

enum ConversionFlags
{
    kStrictConversion = 0,
    // Encoded surrogates and out-of-range code points become U+FFFD; lone UTF-16 surrogates
    // are encoded as they stand.
    kLenientConversion = 1
};

// Stepping converters over caller-supplied buffers. Both pointers advance past what was
// converted; when the conversion stops early the source pointer stays at the start of the
// sequence that stopped it.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
// Never answers kSourceExhausted: a high surrogate that ends the input is encoded alone.
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);

// Lenient whole-buffer forms. output must hold byteCount units; an incomplete sequence at the
// end is dropped. False, with unitCount 0, only for malformed UTF-8.
bool UTF8ToUTF16(const char* text, int byteCount, UTF16* output, int& unitCount);
// output must hold 4 * unitCount bytes.
bool UTF16ToUTF8(const UTF16* text, int unitCount, char* output, int& byteCount);

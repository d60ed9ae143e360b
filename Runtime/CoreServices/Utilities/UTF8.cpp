/*
 * Converts between UTF-8 and UTF-16 over buffers the caller owns. The two stepping converters
 * decode one character at a time into a 32-bit code point, check it, make sure the target has room
 * and only then write it, so a stop never leaves half a character behind. The two whole-buffer
 * functions run them in lenient mode with a target sized for the worst case and turn the moved
 * target pointer into a count. Nothing is allocated and no state is kept between calls.
 */
#include "Runtime/CoreServices/Utilities/UTF8.h"

namespace
{
const uint32_t kReplacementCharacter = 0xFFFD;
const uint32_t kMaxBMP = 0xFFFF;
const uint32_t kMaxLegalUTF32 = 0x10FFFF;
const uint32_t kSurrogateHighStart = 0xD800;
const uint32_t kSurrogateHighEnd = 0xDBFF;
const uint32_t kSurrogateLowStart = 0xDC00;
const uint32_t kSurrogateLowEnd = 0xDFFF;

// Bytes that follow a first byte; 0xF8 and up announce the five- and six-byte forms.
int TrailingBytes(UTF8 first)
{
    if (first < 0xC0)
        return 0;
    if (first < 0xE0)
        return 1;
    if (first < 0xF0)
        return 2;
    if (first < 0xF8)
        return 3;
    if (first < 0xFC)
        return 4;
    return 5;
}

// Indexed by the number of trailing bytes. Each entry is the sum of the marker bits that pile up
// when whole bytes are shifted together, taken off in one subtraction. For 0xC3 0xA9: (0xC3 << 6)
// + 0xA9 = 0x3169, less 0x3080 leaves 0xE9.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
// Indexed by the sequence length in bytes, so entry 0 is never used and entry 1 leaves ASCII as it
// is.
const UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsContinuation(UTF8 byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// After 0xED a second byte of 0xA0 and up encodes a surrogate. Strict conversion rejects it
// here; lenient conversion lets it through so that it becomes U+FFFD.
bool IsLegalUTF8(const UTF8* source, int trailing, ConversionFlags flags)
{
    // Five- and six-byte forms lie beyond Unicode. Turning them away first also keeps the checks
    // below within four bytes.
    if (trailing > 3)
        return false;
    if (trailing >= 3 && !IsContinuation(source[3]))
        return false;
    if (trailing >= 2 && !IsContinuation(source[2]))
        return false;
    const UTF8 first = source[0];
    if (trailing >= 1)
    {
        const UTF8 second = source[1];
        if (!IsContinuation(second))
            return false;
        // These first bytes narrow the range of the second. After 0xE0 and 0xF0 a low second byte
        // would spell a character that fits a shorter form; after 0xF4 a high one would pass
        // U+10FFFF.
        switch (first)
        {
            case 0xE0:
                if (second < 0xA0)
                    return false;
                break;
            case 0xED:
                if (second > 0x9F && flags == kStrictConversion)
                    return false;
                break;
            case 0xF0:
                if (second < 0x90)
                    return false;
                break;
            case 0xF4:
                if (second > 0x8F)
                    return false;
                break;
            default:
                break;
        }
    }
    // 0x80 to 0xBF are continuation bytes with no first byte before them, and 0xC0 and 0xC1 could
    // only spell ASCII in two bytes.
    if (first >= 0x80 && first < 0xC2)
        return false;
    return first <= 0xF4;
}
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        // Most text is ASCII, which needs none of the sequence checks.
        if (*source < 0x80 && target < targetEnd)
        {
            *target++ = static_cast<UTF16>(*source++);
            continue;
        }
        // An ASCII byte also gets here when the target is full; it then passes the checks and ends
        // as kTargetExhausted below.
        const int trailing = TrailingBytes(*source);
        // Tested before legality, since IsLegalUTF8 reads the trailing bytes. With two bytes left,
        // a first byte of 0xE2 (trailing 2) stops here, as it needs three.
        if (trailing >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, trailing, flags))
        {
            result = kSourceIllegal;
            break;
        }
        // Kept so that every later stop can hand back the whole sequence, to be converted again
        // from its start.
        const UTF8* sequenceStart = source;
        uint32_t ch = *source++;
        for (int i = 0; i < trailing; ++i)
            ch = (ch << 6) + *source++;
        ch -= kOffsetsFromUTF8[trailing];

        const bool isSurrogate = ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd;
        if ((isSurrogate || ch > kMaxLegalUTF32) && flags == kStrictConversion)
        {
            source = sequenceStart;
            result = kSourceIllegal;
            break;
        }
        if (isSurrogate || ch > kMaxLegalUTF32)
            ch = kReplacementCharacter;

        if (ch <= kMaxBMP)
        {
            if (target >= targetEnd)
            {
                source = sequenceStart;
                result = kTargetExhausted;
                break;
            }
            *target++ = static_cast<UTF16>(ch);
        }
        else
        {
            // A pair needs two free units; with only one left neither half is written.
            if (target + 1 >= targetEnd)
            {
                source = sequenceStart;
                result = kTargetExhausted;
                break;
            }
            // The 20 bits left after the subtraction are split ten and ten. U+1F600 leaves 0xF600,
            // giving 0xD83D and 0xDE00.
            ch -= 0x10000;
            *target++ = static_cast<UTF16>((ch >> 10) + kSurrogateHighStart);
            *target++ = static_cast<UTF16>((ch & 0x3FF) + kSurrogateLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = kConversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF16* characterStart = source;
        uint32_t ch = *source++;
        // With no unit after it, a high surrogate skips the pairing and also fails the
        // low-surrogate test below, so it is encoded alone even in strict mode.
        if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd && source < sourceEnd)
        {
            const uint32_t low = *source;
            if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
            {
                // Undoes the split of the other converter: 0xD83D and 0xDE00 give (0x3D << 10) +
                // 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - kSurrogateHighStart) << 10) + (low - kSurrogateLowStart) + 0x10000;
                ++source;
            }
            else if (flags == kStrictConversion)
            {
                source = characterStart;
                result = kSourceIllegal;
                break;
            }
        }
        else if (ch >= kSurrogateLowStart && ch <= kSurrogateLowEnd && flags == kStrictConversion)
        {
            source = characterStart;
            result = kSourceIllegal;
            break;
        }

        int length;
        if (ch < 0x80)
            length = 1;
        else if (ch < 0x800)
            length = 2;
        else if (ch < 0x10000)
            length = 3;
        else
            length = 4;
        // The full length is checked before any byte is written, and the source goes back to the
        // start of the character, including both halves of a pair.
        if (targetEnd - target < length)
        {
            source = characterStart;
            result = kTargetExhausted;
            break;
        }
        // The bytes are filled in from last to first, so each step takes the lowest six bits and
        // the first byte gets what remains. U+20AC writes 0xAC, 0x82, then 0xE2.
        target += length;
        UTF8* cursor = target;
        for (int i = 1; i < length; ++i)
        {
            *--cursor = static_cast<UTF8>(0x80 | (ch & 0x3F));
            ch >>= 6;
        }
        *--cursor = static_cast<UTF8>(kFirstByteMark[length] | ch);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* text, int byteCount, UTF16* output, int& unitCount)
{
    const UTF8* source = reinterpret_cast<const UTF8*>(text);
    const UTF8* const sourceEnd = source + byteCount;
    UTF16* target = output;
    // Most texts are ASCII, and an ASCII byte is its own unit: the converter takes over at the
    // first byte that is not.
    while (source != sourceEnd && *source < 0x80)
        *target++ = UTF16(*source++);
    // byteCount units are always enough: one to three bytes make one unit and four bytes make two.
    // What the loop above has written already is part of that room.
    ConversionResult result = ConvertUTF8toUTF16(&source, sourceEnd, &target, output + byteCount, kLenientConversion);
    // kSourceExhausted is let through on purpose: it marks only a cut-off last sequence, and the
    // units before it count.
    if (result == kSourceIllegal)
    {
        unitCount = 0;
        return false;
    }
    unitCount = int(target - output);
    return true;
}

bool UTF16ToUTF8(const UTF16* text, int unitCount, char* output, int& byteCount)
{
    const UTF16* source = text;
    UTF8* begin = reinterpret_cast<UTF8*>(output);
    UTF8* target = begin;
    // Four bytes per unit is more than the converter can need, since one unit takes at most three
    // bytes and a pair takes four.
    ConversionResult result = ConvertUTF16toUTF8(&source, text + unitCount, &target, begin + 4 * unitCount, kLenientConversion);
    if (result == kSourceIllegal)
    {
        byteCount = 0;
        return false;
    }
    byteCount = int(target - begin);
    return true;
}

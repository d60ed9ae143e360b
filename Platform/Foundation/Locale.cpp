/*
 * Turns POSIX locale names into language tags and writes numbers with a locale's separators and
 * currency sign. preferredLanguages passes the entries of LANGUAGE and then LANG through
 * LanguageTagFromPosixName and collects the results without repeats. stringFromNumber picks a row
 * of conventions, settles the sign, and lets FormatDigits round and group the magnitude.
 */
#include "Platform/Foundation/Locale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
struct CurrencyConventions
{
    const char* locale;
    // A symbol written after the digits carries its own leading blank, since the two are joined
    // without one.
    const char* symbol;
    bool symbolFirst;
    char decimal;
    const char* grouping;
    int fractionDigits;
};

// The generic sign stands in for a currency this table does not know.
const CurrencyConventions kCurrencies[] = {
    {"en_US", "$", true, '.', ",", 2},
    {"en_GB", "\xC2\xA3", true, '.', ",", 2},
    {"de_DE", " \xE2\x82\xAC", false, ',', ".", 2},
    {"fr_FR", " \xE2\x82\xAC", false, ',', " ", 2},
    {"ja_JP", "\xC2\xA5", true, '.', ",", 0},
};
const CurrencyConventions kUnknownCurrency = {"", "\xC2\xA4", true, '.', ",", 2};

// Matches the whole identifier, so "de" or "de-DE" gets the unknown-currency row, whose separators
// then serve plain decimals as well.
const CurrencyConventions& ConventionsFor(const std::string& locale)
{
    for (const CurrencyConventions& conventions : kCurrencies)
    {
        if (locale == conventions.locale)
            return conventions;
    }
    return kUnknownCurrency;
}

// The digits of the magnitude rounded to fractionDigits (halves to even), grouped by thousands.
std::string FormatDigits(double magnitude, int fractionDigits, bool trimFraction, char decimal, const char* grouping)
{
    const double scale = std::pow(10.0, fractionDigits);
    // Rounding before the split lets a carry reach the whole part: 0.9996 with three digits gives
    // 1000 units, so whole 1 and fraction "000".
    const double units = std::nearbyint(magnitude * scale);
    const double whole = std::floor(units / scale);
    std::string fraction;
    if (fractionDigits > 0)
    {
        char buffer[32];
        // Zero padding keeps the place value: 1.05 with two digits leaves 5 units, written "05".
        snprintf(buffer, sizeof(buffer), "%0*.0f", fractionDigits, units - whole * scale);
        fraction = buffer;
        // For a fraction of zeros the search gives npos, which wraps to 0 when 1 is added; the
        // text is then erased whole and no decimal separator is written.
        if (trimFraction)
            fraction.erase(fraction.find_last_not_of('0') + 1);
    }
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.0f", whole);
    const std::string digits = buffer;
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 at i = 1 and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += grouping;
        text += digits[i];
    }
    if (!fraction.empty())
        text += decimal + fraction;
    return text;
}

void AddUnique(std::vector<std::string>& list, const std::string& tag)
{
    if (!tag.empty() && std::find(list.begin(), list.end(), tag) == list.end())
        list.push_back(tag);
}
}

std::string Locale::LanguageTagFromPosixName(const std::string& name)
{
    const std::string base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return std::string();
    std::string tag;
    bool partStart = true;
    for (char c : base)
    {
        if (c == '_' || c == '-')
        {
            // An empty part, as in "_US" or "en__US", rejects the name; a trailing separator is
            // caught by the final return.
            if (partStart)
                return std::string();
            tag += '-';
            partStart = true;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::string();
        tag += c;
        partStart = false;
    }
    return partStart ? std::string() : tag;
}

std::vector<std::string> Locale::preferredLanguages()
{
    std::vector<std::string> languages;
    if (const char* list = getenv("LANGUAGE"))
    {
        const std::string text = list;
        size_t start = 0;
        // After the last entry start is one past the size, which ends the loop: "de:fr" has
        // entries ending at 2 and 5, then start is 6. AddUnique drops empty entries.
        while (start <= text.size())
        {
            const size_t end = std::min(text.find(':', start), text.size());
            AddUnique(languages, LanguageTagFromPosixName(text.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (const char* lang = getenv("LANG"))
    {
        const std::string tag = LanguageTagFromPosixName(lang);
        AddUnique(languages, tag.substr(0, tag.find('-')));
    }
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

std::string NumberFormatter::stringFromNumber(double number) const
{
    if (!std::isfinite(number))
        return std::isnan(number) ? "NaN" : (number > 0 ? "\xE2\x88\x9E" : "-\xE2\x88\x9E");
    const CurrencyConventions& conventions = ConventionsFor(m_Locale.localeIdentifier());
    const bool currency = m_Style == NumberFormatterCurrencyStyle;
    const int fractionDigits = currency ? conventions.fractionDigits : 3;
    const double magnitude = std::fabs(number);
    // A negative number that rounds to zero is written without its sign.
    const char* sign = number < 0.0 && std::nearbyint(magnitude * std::pow(10.0, fractionDigits)) != 0.0 ? "-" : "";
    const std::string digits = FormatDigits(magnitude, fractionDigits, !currency, conventions.decimal, conventions.grouping);
    if (!currency)
        return sign + digits;
    // The sign goes before the symbol: -5 in en_US gives "-$5.00".
    if (conventions.symbolFirst)
        return sign + std::string(conventions.symbol) + digits;
    return sign + digits + conventions.symbol;
}

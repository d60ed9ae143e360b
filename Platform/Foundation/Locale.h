#pragma once

#include <string>
#include <vector>

// A locale named by its identifier ("en_US", "de_DE"): the language and region whose
// conventions a formatter follows. Copied by value.
class Locale
{
public:
    explicit Locale(std::string identifier = "en_US") : m_Identifier(std::move(identifier)) {}
    const std::string& localeIdentifier() const { return m_Identifier; }

    // The user's languages, most preferred first, as the platform lists them: the entries of
    // LANGUAGE (a colon-separated list of chosen languages, "de" or "en-GB"), then the language
    // of LANG alone ("en_US.UTF-8" gives "en": LANG names the region's conventions, not a chosen
    // dialect), each named once. Never empty: "en" when neither names a language.
    static std::vector<std::string> preferredLanguages();
    // The tag of a POSIX locale name ("en_GB.UTF-8" gives "en-GB"); empty for "C", "POSIX" and
    // names that are not letters and digits joined by '_' or '-'.
    static std::string LanguageTagFromPosixName(const std::string& name);

private:
    std::string m_Identifier;
};

enum : int
{
    NumberFormatterBehavior10_4 = 1040,
};

enum : int
{
    NumberFormatterDecimalStyle = 1,
    NumberFormatterCurrencyStyle = 2,
};

// Writes numbers as a locale writes them. Only the 10.4 behaviour exists here. The currency style
// knows the symbols and separators of en_US, en_GB, de_DE, fr_FR and ja_JP (yen without fraction
// digits); another locale gets the generic currency sign and en_US separators. Any other style
// writes a plain decimal number with the locale's separators and at most three fraction digits.
class NumberFormatter
{
public:
    void setFormatterBehavior(int behavior) { m_Behavior = behavior; }
    int formatterBehavior() const { return m_Behavior; }
    void setNumberStyle(int style) { m_Style = style; }
    void setLocale(const Locale& locale) { m_Locale = locale; }
    std::string stringFromNumber(double number) const;

private:
    int m_Behavior = NumberFormatterBehavior10_4;
    int m_Style = 0;
    Locale m_Locale;
};

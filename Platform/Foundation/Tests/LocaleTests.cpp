/*
 * Pins down how the preferred languages, number texts and bundle strings follow from a locale or
 * the environment. The language and bundle cases change environment variables through a guard that
 * restores them at the end of each round, so one row can't influence the next. The bundle test
 * also writes real .lproj folders into a scratch directory and removes them at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Locale.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

namespace
{
// Sets (or, for null, removes) an environment variable for its scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = getenv(name))
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // A variable that was set but empty comes back as empty, not as unset: m_Old is without a
        // value only if getenv found nothing.
        if (m_Old)
            setenv(m_Name, m_Old->c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    // Kept as a pointer and read again in the destructor, so the name must outlive the guard;
    // string literals do.
    const char* m_Name;
    std::optional<std::string> m_Old;
};
}

TEST(Locale, PreferredLanguagesComeFromLanguageThenLang)
{
    struct Case
    {
        const char* language;
        const char* lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE entries come first and keep their region, then LANG reduced to its language:
    // "de_AT:de" with "en_US.UTF-8" gives de-AT, de, en. Empty entries and duplicates drop out, so
    // "fr::fr:" with "fr_FR@euro" gives a single fr. Malformed names such as "../x" and "en_US_"
    // are skipped, and "en" stands in when nothing usable is left.
    const Case cases[] = {
        {nullptr, "en_US.UTF-8", {"en"}},
        {nullptr, "en_GB.UTF-8", {"en"}},
        {nullptr, "de_DE", {"de"}},
        {"de", "en_US.UTF-8", {"de", "en"}},
        {"de_AT:de", "en_US.UTF-8", {"de-AT", "de", "en"}},
        {"en_GB:de", nullptr, {"en-GB", "de"}},
        {"fr::fr:", "fr_FR@euro", {"fr"}},
        {nullptr, "zh_Hant_TW.UTF-8", {"zh"}},
        {nullptr, "C", {"en"}},
        {"", "POSIX", {"en"}},
        {nullptr, nullptr, {"en"}},
        {"../x:ja", "en_US_", {"ja"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.language ? c.language : "<unset>") + " / " + (c.lang ? c.lang : "<unset>"));
        ScopedEnvironment language("LANGUAGE", c.language);
        ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(c.expected, Locale::preferredLanguages());
    }
}

TEST(NumberFormatter, CurrencyFollowsThePriceLocale)
{
    struct Case
    {
        const char* locale;
        double number;
        int style;
        const char* expected;
    };
    // The locale decides the symbol's side, the separators and the number of decimals: 1234567.891
    // in de_DE becomes 1.234.567,89 before its symbol, while 1200.4 in ja_JP rounds to 1,200. A
    // value that rounds to zero loses its minus sign. Some literals are split after the symbol's
    // bytes because a hex escape swallows the hex digits that follow it, here the amount's first
    // digit.
    const Case cases[] = {
        {"en_US", 0.99, NumberFormatterCurrencyStyle, "$0.99"},
        {"en_US", 1234.5, NumberFormatterCurrencyStyle, "$1,234.50"},
        {"en_GB", 2.0, NumberFormatterCurrencyStyle, "\xC2\xA3"
                                                     "2.00"},
        {"de_DE", 1.99, NumberFormatterCurrencyStyle, "1,99 \xE2\x82\xAC"},
        {"de_DE", 1234567.891, NumberFormatterCurrencyStyle, "1.234.567,89 \xE2\x82\xAC"},
        {"fr_FR", 10.0, NumberFormatterCurrencyStyle, "10,00 \xE2\x82\xAC"},
        {"ja_JP", 120.0, NumberFormatterCurrencyStyle, "\xC2\xA5"
                                                       "120"},
        {"ja_JP", 1200.4, NumberFormatterCurrencyStyle, "\xC2\xA5"
                                                        "1,200"},
        {"xx_YY", 0.5, NumberFormatterCurrencyStyle, "\xC2\xA4"
                                                     "0.50"},
        {"en_US", -3.256, NumberFormatterCurrencyStyle, "-$3.26"},
        {"en_US", -0.001, NumberFormatterCurrencyStyle, "$0.00"},
        {"de_DE", 1.5, NumberFormatterDecimalStyle, "1,5"},
        {"en_US", 2.0, NumberFormatterDecimalStyle, "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.number));
        NumberFormatter formatter;
        formatter.setFormatterBehavior(NumberFormatterBehavior10_4);
        formatter.setNumberStyle(c.style);
        formatter.setLocale(Locale(c.locale));
        EXPECT_EQ(c.expected, formatter.stringFromNumber(c.number));
    }
}

TEST(Bundle, LocalizedStringsFollowThePreferredLanguagesThenFallBack)
{
    // mkdtemp fills in the X characters in place, so it needs a writable string, and root can be
    // copied only after the call.
    std::string folder = ScratchPath("zolva-bundle-strings-XXXXXX");
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    const std::string root = folder;
    auto write = [&root](const std::string& language, const char* text) {
        mkdir((root + "/" + language + ".lproj").c_str(), 0755);
        FILE* file = fopen((root + "/" + language + ".lproj/Localizable.strings").c_str(), "w");
        // A failed ASSERT returns from the lambda alone, not from the test, and requires the
        // lambda to return void.
        ASSERT_NE(nullptr, file);
        fputs(text, file);
        fclose(file);
    };
    write("de", "Close = Schließen\n# comment\nOK = Gut\n");
    // This folder has no OK on purpose: with "en_GB:de" that key has to be found in the second
    // language.
    write("en-GB", "Close = Shut\n");
    Bundle bundle;
    ASSERT_TRUE(bundle.Open(root));

    struct Case
    {
        const char* languages;
        const char* key;
        const char* value;
        const char* expected;
    };
    // Lookup goes key by key through the languages: "en_GB:de" takes Close from en-GB but OK from
    // de. For fr there is no folder, so the passed value is the answer, or the key itself when
    // that value is empty.
    const Case cases[] = {
        {"de_DE", "Close", "", "Schließen"},
        {"en_GB:de", "Close", "", "Shut"},
        {"en_GB:de", "OK", "", "Gut"},
        {"fr", "Close", "", "Close"},
        {"fr", "Close", "Fermer", "Fermer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.languages) + " " + c.key);
        ScopedEnvironment language("LANGUAGE", c.languages);
        EXPECT_EQ(c.expected, bundle.localizedStringForKey(c.key, c.value, ""));
    }
    // Files go before their folders, since rmdir removes only empty directories.
    for (const char* language : {"de", "en-GB"})
    {
        unlink((root + "/" + language + ".lproj/Localizable.strings").c_str());
        rmdir((root + "/" + language + ".lproj").c_str());
    }
    rmdir(folder.c_str());
}

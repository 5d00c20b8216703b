/*
 * Checks how a language text is split into language and country, joined again and compared. Texts
 * go in through get or vAssign, and the combined form must match the input letter for letter,
 * although comparison ignores case. The first tests use fixed texts; the last collects the lang
 * attributes of the definition files and sends them through the same round trip.
 */
#include "Platform/QelLocale.h"

#include "Support/Corpus.h"
#include "Support/XmlShape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qel::locale::Locale;

// The split is at the first hyphen and needs text on both sides: zh-Hans-CN gives zh and Hans-CN,
// while en- and -US stay whole as the language with an empty country.
TEST(QelLocale, GetSplitsCombinedTextsAndWritesThemBackUnchanged) {
    struct Case {
        const char* text;
        const char* language;
        const char* country;
    };
    // Every "lang" form of the definition files, plus texts that must not be split.
    const Case cases[] = {
        {"en", "en", ""},      {"de", "de", ""},      {"ja-JP", "ja", "JP"},           {"ko-KR", "ko", "KR"},
        {"zh-CN", "zh", "CN"}, {"fr-FR", "fr", "FR"}, {"de-DE", "de", "DE"},           {"en-", "en-", ""},
        {"-US", "-US", ""},    {"", "", ""},          {"zh-Hans-CN", "zh", "Hans-CN"}, {"EN-us", "EN", "us"},
    };
    // vAssign over a locale that already holds a language and a country gives what get gives.
    Locale reused = Locale::get("zh-Hans-CN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Locale locale = Locale::get(c.text);
        EXPECT_EQ(locale.getLanguage(), c.language);
        EXPECT_EQ(locale.getCountry(), c.country);
        EXPECT_EQ(locale.getCombined(), c.text);
        reused.vAssign(c.text);
        EXPECT_EQ(reused.getLanguage(), c.language);
        EXPECT_EQ(reused.getCountry(), c.country);
    }
    reused.vAssign("en", "US");
    EXPECT_EQ(reused.getCombined(), "en-US");
    // With two arguments the language is taken as it stands, so the hyphen in ja-JP does not split
    // it.
    reused.vAssign("ja-JP", "x");
    EXPECT_EQ(reused.getLanguage(), "ja-JP");
    EXPECT_EQ(reused.getCountry(), "x");
}

TEST(QelLocale, GetWithCountry) {
    const Locale locale = Locale::get("en", "US");
    EXPECT_EQ(locale.getLanguage(), "en");
    EXPECT_EQ(locale.getCountry(), "US");
    EXPECT_EQ(locale.getCombined(), "en-US");
    EXPECT_EQ(locale, Locale::get("en-US"));
}

TEST(QelLocale, EqualityIgnoresLetterCaseOnly) {
    EXPECT_EQ(Locale::get("en", "US"), Locale::get("EN", "us"));
    EXPECT_NE(Locale::get("en", "US"), Locale::get("en"));
    EXPECT_NE(Locale::get("en", "US"), Locale::get("en", "GB"));
    EXPECT_NE(Locale::get("en"), Locale::get("de"));
    EXPECT_EQ(Locale(), Locale::get(""));
}

TEST(QelLocale, CopyAndMoveKeepTheValue) {
    Locale original = Locale::get("ja-JP");
    Locale copy = original;
    EXPECT_EQ(copy, original);
    // The copy is compared before this move, because the value of original cannot be relied on
    // afterwards.
    Locale moved = std::move(original);
    EXPECT_EQ(moved.getCombined(), "ja-JP");
    copy = Locale::get("fr");
    EXPECT_EQ(copy.getCombined(), "fr");
}

TEST(QelLocale, EveryLanguageOfTheDefinitionFilesIsWrittenBackAsRead) {
    IFC_REQUIRE_CORPUS();
    std::set<std::string> seen;
    for (const auto& path : ifctest::filesUnder(ifctest::dataDir() / "psd", ".xml")) {
        const std::string text = ifctest::readFile(path);
        for (std::string& value : ifctest::attributeValues(text, " lang=\""))
            seen.insert(std::move(value));
    }
    // Compared as an exact set, so a lang form that is new to the files, or gone from them, fails
    // here.
    EXPECT_EQ(seen,
              (std::set<std::string>{"de", "de-DE", "en", "fr", "fr-FR", "ja", "ja-JP", "ko-KR", "zh-CN"}));
    for (const std::string& lang : seen) {
        SCOPED_TRACE(lang);
        EXPECT_EQ(Locale::get(lang).getCombined(), lang);
    }
}

} // namespace

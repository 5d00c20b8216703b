#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <string>
#include <string_view>

namespace qel::locale {

/// A language with an optional country, as written in the "lang" attributes of definition files
/// ("en", "ja-JP"). Letter case is kept as given, so a text read with get() is written back by
/// getCombined() exactly as it was.
class IFCSCHEMAPSET_EXPORT Locale {
public:
    /// The empty locale: no language, no country.
    Locale() = default;

    /// The locale of `language` and `country`. With an empty `country`, a `language` of the combined
    /// form "ja-JP" (a non-empty part on each side of the first "-") is split into language "ja" and
    /// country "JP"; any other text ("en", "en-", "-US") is kept whole as the language.
    static Locale get(std::string_view language, std::string_view country = {});
    /// Makes this locale what get(language, country) gives, reusing its own texts' room.
    void vAssign(std::string_view language, std::string_view country = {});

    /// The language, then "-" and the country when the country is not empty.
    std::string getCombined() const;
    const std::string& getLanguage() const noexcept { return language_; }
    const std::string& getCountry() const noexcept { return country_; }

    /// Same language and same country, ignoring ASCII letter case (language tags are case-insensitive).
    friend IFCSCHEMAPSET_EXPORT bool operator==(const Locale& a, const Locale& b) noexcept;

private:
    std::string language_;
    std::string country_;
};

} // namespace qel::locale

/*
 * Splits a tag at its first dash when no separate country is given, and joins the two parts again
 * with a dash; letter case matters to neither step and is ignored only in comparison.
 */
#include "Platform/QelLocale.h"

#include "Platform/QelText.h"

namespace qel::locale {

Locale Locale::get(std::string_view language, std::string_view country) {
    Locale locale;
    locale.vAssign(language, country);
    return locale;
}

void Locale::vAssign(std::string_view language, std::string_view country) {
    if (country.empty()) {
        // A tag is a few letters: looked for in place rather than through memchr.
        std::size_t dash = 0;
        while (dash < language.size() && language[dash] != '-')
            ++dash;
        // "zh-Hant-TW" has dash 2 and gives "zh" and "Hant-TW"; "en-" fails because 2 + 1 is not
        // below 3.
        if (dash > 0 && dash + 1 < language.size()) {
            language_.assign(language.data(), dash);
            country_.assign(language.data() + dash + 1, language.size() - dash - 1);
            return;
        }
        language_.assign(language);
        // The object may be reused, and an earlier country would otherwise reappear in
        // getCombined().
        country_.clear();
        return;
    }
    language_.assign(language);
    country_.assign(country);
}

std::string Locale::getCombined() const {
    if (country_.empty())
        return language_;
    std::string combined;
    combined.reserve(language_.size() + 1 + country_.size());
    combined.append(language_).append(1, '-').append(country_);
    return combined;
}

bool operator==(const Locale& a, const Locale& b) noexcept {
    return qel::equalsIgnoreCase(a.language_, b.language_) && qel::equalsIgnoreCase(a.country_, b.country_);
}

} // namespace qel::locale

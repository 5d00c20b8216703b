/*
 * Folds ASCII case and trims blanks byte by byte through upperChar, so UTF-8 multibyte sequences
 * pass unchanged.
 */
#include "Platform/QelText.h"

namespace qel {

void toUpperInPlace(std::string& text) noexcept {
    for (char& c : text)
        c = upperChar(c);
}

std::string toUpper(std::string_view text) {
    std::string out(text);
    toUpperInPlace(out);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    // Equal sizes let the loop index b by a's length.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i]))
            return false;
    return true;
}

std::string_view trimWhiteSpace(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank exists here, so this search succeeds: "  ab " gives 2 and 3, hence two
    // characters.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace qel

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
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i]))
            return false;
    return true;
}

} // namespace qel

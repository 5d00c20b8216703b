#pragma once

// Inside the library only: what the writers of definition files share.

#include "Platform/QelXml.h"

#include <string_view>

namespace qel::ifc::def::xml {

/// Appends <tag>text</tag> to `parent`; an empty text gives an empty element.
inline void textElementAppend(qel::xml::Element& parent, std::string_view tag, std::string_view text) {
    auto element = parent.ElementNodeAppend(tag);
    if (!text.empty())
        element.boTextNodeAppend(text);
}

} // namespace qel::ifc::def::xml

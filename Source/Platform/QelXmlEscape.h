#pragma once

// Inside the library only: the escaping of the XML layer's serializer, for writers of XML text.

#include <string>
#include <string_view>

namespace qel::xml {

/// Appends `text` to `out` escaped so that reading it back gives every byte: the markup characters,
/// a carriage return, and in attribute values also line feed, tab and the double quote.
void appendEscaped(std::string& out, std::string_view text, bool attribute);

} // namespace qel::xml

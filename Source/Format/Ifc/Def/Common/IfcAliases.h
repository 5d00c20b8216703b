#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelLocale.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::xml {

/// Texts by language (translated names or definitions), in the order read; duplicates are kept.
class IFCSCHEMAPSET_EXPORT Aliases {
public:
    struct Entry {
        qel::locale::Locale locale;
        std::string value;
    };

    /// Appends one entry per child of `container` whose tag is exactly `itemTag` and that has both a
    /// "lang" attribute and a first child node; other children are skipped silently.
    void vAliasAdd(const qel::xml::const_Element& container, std::string_view itemTag);
    /// The first entry of exactly `wanted`; else, when `wanted` has a country, the first entry of its
    /// language alone; else the empty text. A language alone never matches an entry with a country.
    std::string sValueFromLanguage(const qel::locale::Locale& wanted) const;
    /// Nothing when empty; else a `containerTag` element under `parent` holding one `itemTag` element
    /// per entry, with "lang" (the combined locale) and the value as text.
    void vExport(qel::xml::Element& parent, std::string_view containerTag, std::string_view itemTag) const;

    bool empty() const noexcept { return entries.empty(); }
    std::size_t size() const noexcept { return entries.size(); }

    std::vector<Entry> entries;
};

} // namespace qel::ifc::def::xml

#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::ifc::def::xml {

/// A copy of a set's element as it was read: every element, attribute and text under it, held
/// independently of the document it came from. An export merges it into what the model writes, so
/// that what the model does not hold (unknown elements, ignored ones, attributes it does not read)
/// is written back where it stood.
class IFCSCHEMAPSET_EXPORT SourceElement {
public:
    /// Tags of containers whose reader takes every child element as an item, whatever its tag.
    using ItemContainers = std::span<const std::string_view>;

    /// Keeps `element` and everything under it as XML text, read back only when the set is exported:
    /// the bytes it was parsed from when it is the unchanged top-level element of a parsed document
    /// (from its "<" to the end of the text), else its tree written as compact XML text.
    explicit SourceElement(const qel::xml::const_Element& element);

    /// Rearranges `written` (the element the model wrote for the kept element) and adds to it:
    /// its children are paired with the kept ones by tag (same texts and attributes first, then in
    /// order); paired children take the kept order and are merged in turn, kept children without
    /// a partner are written in their place, written ones without a partner stay after the written
    /// sibling they followed. Children pair when the kept one has the written one's text (also its
    /// first text, or that text trimmed, which is what readers take) and its attributes, whatever
    /// others it has. Attributes and texts the model wrote win; kept attributes it did not write are
    /// added, and kept texts are added to an element the model left without text, or, where the kept
    /// element began with a text, after the first; texts the file had side by side stay apart. Inside
    /// an element named in `itemContainers`, children are paired whatever their tags.
    void vMergeInto(qel::xml::Element& written, ItemContainers itemContainers = {}) const;

    /// The kept element as XML text.
    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

} // namespace qel::ifc::def::xml

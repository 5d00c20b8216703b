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
    struct Node {
        /// The tag; empty for a text node.
        std::string name;
        /// The text of a text node.
        std::string value;
        std::vector<std::pair<std::string, std::string>> attributes;
        /// The children are nodes [firstChild, firstChild + childCount) of the same SourceElement.
        std::size_t firstChild = 0;
        std::size_t childCount = 0;
        bool isText() const noexcept { return name.empty(); }
    };

    /// Tags of containers whose reader takes every child element as an item, whatever its tag.
    using ItemContainers = std::span<const std::string_view>;

    /// Copies `element` and everything under it, without recursion (deep trees cannot exhaust the stack).
    explicit SourceElement(const qel::xml::const_Element& element);

    /// Rearranges `written` (the element the model wrote for the copied element) and adds to it:
    /// its children are paired with the copied ones by tag (same texts and attributes first, then in
    /// order); paired children take the copied order and are merged in turn, copied children without
    /// a partner are written in their place, written ones without a partner stay after the written
    /// sibling they followed. Attributes and texts the model wrote win; copied attributes it did not
    /// write are added, and copied texts are added to an element the model left without text. Inside
    /// an element named in `itemContainers`, children are paired whatever their tags.
    void vMergeInto(qel::xml::Element& written, ItemContainers itemContainers = {}) const;

    /// The copied element itself; its children follow as the Node comments say.
    const Node& root() const noexcept { return nodes_.front(); }
    /// The nodes below `node`, in document order.
    std::pair<const Node*, const Node*> children(const Node& node) const noexcept {
        return {nodes_.data() + node.firstChild, nodes_.data() + node.firstChild + node.childCount};
    }

private:
    void vMerge(qel::xml::Element& written, const Node& source, ItemContainers itemContainers) const;
    // Where the model gathered the items of several source containers of one tag (PropertyDefs,
    // NameAliases, ...) into one, spreads them over as many containers again, each item into the one
    // it came from, so that reading the export does not find the items of the later ones twice.
    void vSplitContainers(qel::xml::Element& written, const Node& source,
                          ItemContainers itemContainers) const;
    std::string sourceKey(const Node& node) const;
    void vCopy(qel::xml::Element& parent, const Node& source) const;

    std::vector<Node> nodes_;
};

} // namespace qel::ifc::def::xml

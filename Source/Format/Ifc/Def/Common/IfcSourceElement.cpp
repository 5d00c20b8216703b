#include "Format/Ifc/Def/Common/IfcSourceElement.h"

#include "Platform/QelText.h"
#include "Platform/QelXmlEscape.h"

#include <algorithm>
#include <map>

namespace qel::ifc::def::xml {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

Attributes attributesOf(const qel::xml::const_Node& node) {
    Attributes attributes;
    if (const auto map = node.AttributesGet()) {
        attributes.reserve(map->LengthGet());
        for (std::size_t index = 0; index < map->LengthGet(); ++index)
            if (const auto attribute = qel::xml::const_Attr::toWrapper(map->ItemGet(index)))
                attributes.emplace_back(attribute->getNodeName(), attribute->getValue());
    }
    return attributes;
}

// What tells two elements of one tag apart: their own text and their attributes, in any order.
struct Signature {
    std::string text;
    Attributes attributes;
};

Signature signature(Attributes attributes, std::string text) {
    std::sort(attributes.begin(), attributes.end());
    return {std::move(text), std::move(attributes)};
}

// An element with children is told by the text of its first child (the Name of a definition), not by
// its own text, which beside elements is noise that the writer does not write again.
Signature writtenSignature(const qel::xml::const_Node& element) {
    std::string text;
    qel::xml::const_Node told = element;
    if (const auto first = qel::xml::const_Element::toWrapper(element)->FirstElementChildGet()) {
        told = *first;
        text.append(1, '<');
    }
    for (const auto child : told.ChildNodesGet())
        if (child.isText())
            text.append(child.getNodeValue());
    return signature(attributesOf(element), std::move(text));
}

// How a kept element may be told: by its text as a written one is; where a text comes before its first
// child element, also by that text, which is all a reader of a text element takes (an alias that holds
// elements beside its text is written back as the text alone); and by that text trimmed, as some
// readers take it. The model writes only the attributes it holds: those must be the file's, whose
// others (a namespace declaration, an attribute nothing reads) do not part the two.
struct SourceKey {
    std::string text;
    std::string firstText;
    std::string trimmed;
    Attributes attributes;
    bool operator==(const Signature& written) const {
        if (written.text != text && written.text != firstText && written.text != trimmed)
            return false;
        return std::includes(attributes.begin(), attributes.end(), written.attributes.begin(),
                             written.attributes.end());
    }
};

// Beyond this many comparisons the pairing of one tag goes by order alone.
constexpr std::size_t maxAlignmentCells = 1u << 20;

// Pairs the positions of `written` with those of `source` (both of one tag): in order when both have
// as many; else a longest common subsequence of equal signatures first, then, between two such
// pairs, the rest in order.
std::vector<std::size_t> align(const std::vector<Signature>& written, const std::vector<SourceKey>& source) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t n = written.size(), m = source.size();
    std::vector<std::size_t> pairOf(m, none);
    std::vector<std::pair<std::size_t, std::size_t>> anchors;
    // As many on either side: the writer wrote one for each, in order, whatever their texts say.
    if (n != m && n * m <= maxAlignmentCells) {
        std::vector<std::size_t> table((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return table[i * (m + 1) + j]; };
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) =
                    source[j] == written[i] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            if (source[j] == written[i]) {
                anchors.emplace_back(i, j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    anchors.emplace_back(n, m);
    std::size_t i = 0, j = 0;
    for (const auto& [ai, aj] : anchors) {
        for (; i < ai && j < aj; ++i, ++j)
            pairOf[j] = i;
        if (aj < m)
            pairOf[aj] = ai;
        i = ai + 1;
        j = aj + 1;
    }
    return pairOf;
}

bool holds(SourceElement::ItemContainers tags, std::string_view tag) noexcept {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

/// The kept element read back into nodes of its own, and the merge of those into what a set wrote.
class Merger {
public:
    struct Node {
        /// The tag; empty for a text node.
        std::string name;
        /// The text of a text node.
        std::string value;
        Attributes attributes;
        /// The children are nodes [firstChild, firstChild + childCount).
        std::size_t firstChild = 0;
        std::size_t childCount = 0;
        bool isText() const noexcept { return name.empty(); }
    };

    Merger(const qel::xml::const_Element& element, SourceElement::ItemContainers containers);

    const Node& root() const noexcept { return nodes_.front(); }
    void vMerge(qel::xml::Element& written, const Node& source) const;

private:
    std::pair<const Node*, const Node*> children(const Node& node) const noexcept {
        return {nodes_.data() + node.firstChild, nodes_.data() + node.firstChild + node.childCount};
    }
    // Where the model gathered the items of several source containers of one tag (PropertyDefs,
    // NameAliases, ...) into one, spreads them over as many containers again, each item into the one
    // it came from, so that reading the export does not find the items of the later ones twice.
    void vSplitContainers(qel::xml::Element& written, const Node& source) const;
    void vCopy(qel::xml::Element& parent, const Node& source) const;
    static void vTextAppend(qel::xml::Element& element, std::string_view text, bool afterText);
    SourceKey sourceKey(const Node& node) const;

    SourceElement::ItemContainers itemContainers;
    std::vector<Node> nodes_;
};

SourceKey Merger::sourceKey(const Node& node) const {
    std::string text;
    const Node* told = &node;
    auto [first, last] = children(node);
    for (const Node* child = first; child != last; ++child)
        if (!child->isText()) {
            told = child;
            text.append(1, '<');
            break;
        }
    const auto [from, to] = children(*told);
    for (const Node* child = from; child != to; ++child)
        if (child->isText())
            text.append(child->value);
    const bool textFirst = first != last && first->isText() && (told != &node || first + 1 != last);
    SourceKey key;
    key.firstText = textFirst ? first->value : text;
    key.trimmed = std::string(qel::trimWhiteSpace(key.firstText));
    key.text = std::move(text);
    key.attributes = node.attributes;
    std::sort(key.attributes.begin(), key.attributes.end());
    return key;
}

void Merger::vSplitContainers(qel::xml::Element& written, const Node& source) const {
    std::map<std::string_view, std::vector<qel::xml::const_Node>> writtenByTag;
    for (const auto child : written.ChildNodesGet())
        if (child.isElement())
            writtenByTag[child.getNodeName()].push_back(child);
    std::map<std::string_view, std::vector<const Node*>> sourceByTag;
    const auto [begin, end] = children(source);
    for (const Node* child = begin; child != end; ++child)
        if (!child->isText())
            sourceByTag[child->name].push_back(child);

    for (const auto& [tag, containers] : sourceByTag) {
        const auto found = writtenByTag.find(tag);
        if (containers.size() < 2 || found == writtenByTag.end() || found->second.size() != 1)
            continue;
        auto container = written.ChildElementGet(found->second.front());
        if (!container || !container->FirstElementChildGet())
            continue;
        // Per item tag, the items of all source containers side by side, each knowing its container.
        struct Items {
            std::vector<SourceKey> sourceKeys;
            std::vector<std::size_t> sourceContainer;
            std::vector<Signature> writtenKeys;
            std::vector<std::size_t> writtenIndex;
        };
        const bool anyTag = holds(itemContainers, tag);
        std::map<std::string_view, Items> byTag;
        for (std::size_t index = 0; index < containers.size(); ++index) {
            const auto [first, last] = children(*containers[index]);
            for (const Node* item = first; item != last; ++item)
                if (!item->isText()) {
                    auto& side = byTag[anyTag ? std::string_view() : std::string_view(item->name)];
                    side.sourceKeys.push_back(sourceKey(*item));
                    side.sourceContainer.push_back(index);
                }
        }
        std::vector<qel::xml::const_Node> items;
        for (const auto item : container->ChildNodesGet()) {
            if (item.isElement()) {
                auto& side = byTag[anyTag ? std::string_view() : item.getNodeName()];
                side.writtenKeys.push_back(writtenSignature(item));
                side.writtenIndex.push_back(items.size());
            }
            items.push_back(item);
        }
        std::vector<std::size_t> target(items.size(), 0);
        for (const auto& [itemTag, side] : byTag) {
            const auto pairOf = align(side.writtenKeys, side.sourceKeys);
            for (std::size_t j = 0; j < pairOf.size(); ++j)
                if (pairOf[j] != static_cast<std::size_t>(-1))
                    target[side.writtenIndex[pairOf[j]]] = side.sourceContainer[j];
        }
        for (std::size_t index = 1; index < items.size(); ++index)
            if (target[index] < target[index - 1])
                target[index] = target[index - 1];
        // One written container per source container, each after the one before it.
        std::vector<qel::xml::Element> split{*container};
        for (std::size_t index = 1; index < containers.size(); ++index)
            split.push_back(written.ElementNodeAppend(tag));
        for (std::size_t index = 0; index < items.size(); ++index)
            if (target[index] > 0)
                split[target[index]].boChildMoveToEnd(items[index]);
    }
}

Merger::Merger(const qel::xml::const_Element& element, SourceElement::ItemContainers containers)
    : itemContainers(containers) {
    // Breadth first, so that the children of each node lie side by side.
    std::vector<qel::xml::const_Node> handles;
    nodes_.push_back(Node{std::string(element.tagName()), {}, attributesOf(element), 0, 0});
    handles.push_back(element);
    for (std::size_t index = 0; index < handles.size(); ++index) {
        const qel::xml::const_Node handle = handles[index];
        const std::size_t first = nodes_.size();
        for (const auto child : handle.ChildNodesGet()) {
            if (child.isElement()) {
                nodes_.push_back(Node{std::string(child.getNodeName()), {}, attributesOf(child), 0, 0});
                handles.push_back(child);
            } else if (child.isText()) {
                nodes_.push_back(Node{{}, std::string(child.getNodeValue()), {}, 0, 0});
                handles.push_back(qel::xml::const_Node());
            }
        }
        nodes_[index].firstChild = first;
        nodes_[index].childCount = nodes_.size() - first;
    }
}

void Merger::vMerge(qel::xml::Element& written, const Node& source) const {
    vSplitContainers(written, source);
    for (const auto& [name, value] : source.attributes)
        if (!written.AttributeNodeGet(name))
            written.vAttributeSet(name, value);

    std::string writtenText;
    bool hasWrittenText = false;
    for (const auto child : written.ChildNodesGet())
        if (child.isText()) {
            writtenText.append(child.getNodeValue());
            hasWrittenText = true;
        }
    const auto [begin, end] = children(source);
    // The reader trims some texts (enumeration items, class names); the file's blanks are kept then.
    // A reader takes the first text, and only where the element begins with it.
    if (hasWrittenText && begin != end && begin->isText()) {
        const std::string& sourceText = begin->value;
        if (sourceText != writtenText && qel::trimWhiteSpace(sourceText) == writtenText)
            written.vTextSet(sourceText);
    }
    std::vector<qel::xml::const_Node> writtenChildren;
    for (const auto child : written.ChildNodesGet())
        writtenChildren.push_back(child);
    const std::size_t sourceCount = static_cast<std::size_t>(end - begin);

    // Per tag, the positions on either side and their signatures.
    struct Side {
        std::vector<std::size_t> written, source;
        std::vector<Signature> writtenKeys;
        std::vector<SourceKey> sourceKeys;
    };
    // In a container whose every child element is an item, whatever its tag, the tags do not part them.
    const bool anyTag = holds(itemContainers, source.name);
    std::map<std::string_view, Side> byTag;
    for (std::size_t index = 0; index < writtenChildren.size(); ++index)
        if (writtenChildren[index].isElement()) {
            auto& side = byTag[anyTag ? std::string_view() : writtenChildren[index].getNodeName()];
            side.written.push_back(index);
            side.writtenKeys.push_back(writtenSignature(writtenChildren[index]));
        }
    for (std::size_t index = 0; index < sourceCount; ++index) {
        const Node& child = begin[index];
        if (child.isText())
            continue;
        auto& side = byTag[anyTag ? std::string_view() : std::string_view(child.name)];
        side.source.push_back(index);
        side.sourceKeys.push_back(sourceKey(child));
    }
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> partner(sourceCount, none);
    std::vector<bool> paired(writtenChildren.size(), false);
    for (const auto& [tag, side] : byTag) {
        if (side.written.empty() || side.source.empty())
            continue;
        const auto pairOf = align(side.writtenKeys, side.sourceKeys);
        for (std::size_t j = 0; j < pairOf.size(); ++j)
            if (pairOf[j] != none) {
                partner[side.source[j]] = side.written[pairOf[j]];
                paired[side.written[pairOf[j]]] = true;
            }
    }

    // Every child is moved to the end in the order wanted, so that the element ends up in that order.
    std::size_t unpairedPlaced = 0;
    auto placeUnpairedBefore = [&](std::size_t limit) {
        for (; unpairedPlaced < limit; ++unpairedPlaced)
            if (!paired[unpairedPlaced])
                written.boChildMoveToEnd(writtenChildren[unpairedPlaced]);
    };
    // Where the file's element began with a text, that text is what the reader took, and every later
    // text is none it took, so it is written back as it stood. Where it began with an element, the text
    // the model wrote may be any of them, and stands for all.
    const bool textFirst = sourceCount > 0 && begin->isText();
    for (std::size_t index = 0; index < sourceCount; ++index) {
        const Node& child = begin[index];
        if (child.isText()) {
            if (!hasWrittenText || (textFirst && index > 0)) {
                vTextAppend(written, child.value, index > 0 && begin[index - 1].isText());
                continue;
            }
            // The text the model wrote stands where the file's text began, so that it stays the
            // element's first child when elements followed it in the file.
            for (std::size_t at = 0; at < writtenChildren.size(); ++at)
                if (writtenChildren[at].isText() && !paired[at]) {
                    written.boChildMoveToEnd(writtenChildren[at]);
                    paired[at] = true;
                }
            continue;
        }
        const std::size_t mate = partner[index];
        if (mate == none) {
            vCopy(written, child);
            continue;
        }
        placeUnpairedBefore(mate);
        written.boChildMoveToEnd(writtenChildren[mate]);
        if (auto element = written.ChildElementGet(writtenChildren[mate]))
            vMerge(*element, child);
    }
    placeUnpairedBefore(writtenChildren.size());
}

// Two texts side by side were parted in the file by something the reading leaves out (a comment, a
// processing instruction) or keeps apart (a CDATA section): an empty comment parts them again, so that
// the first stays what a reader takes.
void Merger::vTextAppend(qel::xml::Element& element, std::string_view text, bool afterText) {
    if (afterText)
        element.boCommentNodeAppend({});
    element.boTextNodeAppend(text);
}

void Merger::vCopy(qel::xml::Element& parent, const Node& source) const {
    struct Pending {
        const Node* node;
        qel::xml::Element element;
    };
    auto open = [](qel::xml::Element& under, const Node& node) {
        auto element = under.ElementNodeAppend(node.name);
        for (const auto& [name, value] : node.attributes)
            element.vAttributeSet(name, value);
        return element;
    };
    std::vector<Pending> stack{{&source, open(parent, source)}};
    while (!stack.empty()) {
        Pending pending = stack.back();
        stack.pop_back();
        const auto [first, last] = children(*pending.node);
        for (const Node* child = first; child != last; ++child) {
            if (child->isText())
                vTextAppend(pending.element, child->value, child != first && child[-1].isText());
            else
                stack.push_back({child, open(pending.element, *child)});
        }
    }
}

} // namespace

SourceElement::SourceElement(const qel::xml::const_Element& element) {
    // The bytes the element was read from, where the document still has them, parse back to it.
    if (const auto text = element.SourceTextGet()) {
        text_.assign(*text);
        return;
    }
    // Written without recursion, so that deep trees cannot exhaust the stack.
    struct Pending {
        qel::xml::const_Node node;
        bool closing;
        bool afterText = false;
    };
    std::vector<Pending> stack{{element, false}};
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        if (pending.closing) {
            text_.append("</").append(pending.node.getNodeName()).append(1, '>');
            continue;
        }
        if (pending.node.isText()) {
            // Texts side by side stay apart when the kept text is read again, as they were.
            if (pending.afterText)
                text_.append("<!---->");
            qel::xml::appendEscaped(text_, pending.node.getNodeValue(), false);
            continue;
        }
        text_.append(1, '<').append(pending.node.getNodeName());
        if (const auto map = pending.node.AttributesGet())
            for (std::size_t index = 0; index < map->LengthGet(); ++index) {
                const auto attribute = map->ItemGet(index);
                text_.append(1, ' ').append(attribute.getNodeName()).append("=\"");
                qel::xml::appendEscaped(text_, attribute.getNodeValue(), true);
                text_.append(1, '"');
            }
        text_.append(1, '>');
        stack.push_back({pending.node, true});
        const std::size_t first = stack.size();
        bool textBefore = false;
        for (const auto child : pending.node.ChildNodesGet())
            if (child.isElement() || child.isText()) {
                stack.push_back({child, false, textBefore && child.isText()});
                textBefore = child.isText();
            }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
}

void SourceElement::vMergeInto(qel::xml::Element& written, ItemContainers itemContainers) const {
    qel::xml::Document document;
    if (!document.loadString(text_) || !document.documentElement())
        return;
    const Merger merger(*document.documentElement(), itemContainers);
    merger.vMerge(written, merger.root());
}

} // namespace qel::ifc::def::xml

#include "Platform/QelXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

namespace qel::xml {
namespace {

pugi::xml_node nodeOf(void* p) noexcept { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
pugi::xml_attribute attrOf(void* p) noexcept {
    return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p));
}
void* raw(pugi::xml_node n) noexcept { return n.internal_object(); }
void* raw(pugi::xml_attribute a) noexcept { return a.internal_object(); }

std::string_view view(const char* text) noexcept { return text ? std::string_view(text) : std::string_view(); }

bool isTextType(pugi::xml_node_type t) noexcept { return t == pugi::node_pcdata || t == pugi::node_cdata; }

pugi::xml_node firstElement(pugi::xml_node n) noexcept {
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

// Whitespace-only text is kept when it is an element's only content, so that "<Name> </Name>" reads
// back as written.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

ParseResult resultFrom(const pugi::xml_parse_result& r, std::string_view text) {
    ParseResult out;
    out.ok = static_cast<bool>(r);
    if (out.ok)
        return out;
    out.description = r.description();
    out.offset = r.offset < 0 ? 0 : static_cast<std::size_t>(r.offset);
    const std::size_t end = std::min(out.offset, text.size());
    out.line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++out.line;
            lineStart = i + 1;
        }
    out.column = end - lineStart + 1;
    return out;
}

} // namespace

// ---- const_Node -------------------------------------------------------------------------------

std::string_view const_Node::getNodeName() const noexcept {
    if (attr_)
        return view(attrOf(attr_).name());
    auto n = nodeOf(node_);
    return n.type() == pugi::node_element ? view(n.name()) : std::string_view();
}

std::string_view const_Node::getNodeValue() const noexcept {
    if (attr_)
        return view(attrOf(attr_).value());
    auto n = nodeOf(node_);
    return isTextType(n.type()) ? view(n.value()) : std::string_view();
}

std::optional<const_Node> const_Node::FirstChildGet() const noexcept {
    if (attr_)
        return std::nullopt;
    auto c = nodeOf(node_).first_child();
    return c ? std::optional<const_Node>(const_Node(raw(c), nullptr)) : std::nullopt;
}

std::optional<const_Node> const_Node::NextSiblingGet() const noexcept {
    if (attr_)
        return std::nullopt;
    auto s = nodeOf(node_).next_sibling();
    return s ? std::optional<const_Node>(const_Node(raw(s), nullptr)) : std::nullopt;
}

const_NodeList const_Node::ChildNodesGet() const noexcept { return const_NodeList(attr_ ? const_Node() : *this); }

std::optional<const_NamedNodeMap> const_Node::AttributesGet() const {
    if (attr_ || nodeOf(node_).type() != pugi::node_element)
        return std::nullopt;
    std::vector<void*> attrs;
    for (auto a = nodeOf(node_).first_attribute(); a; a = a.next_attribute())
        attrs.push_back(raw(a));
    return const_NamedNodeMap(node_, std::move(attrs));
}

bool const_Node::isElement() const noexcept { return !attr_ && nodeOf(node_).type() == pugi::node_element; }
bool const_Node::isText() const noexcept { return !attr_ && isTextType(nodeOf(node_).type()); }

template <> std::optional<bool> const_Node::from_string<bool>(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    auto is = [&](std::string_view word) {
        if (word.size() != text.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if ((text[i] | 0x20) != word[i])
                return false;
        return true;
    };
    if (text == "1" || is("true"))
        return true;
    if (text == "0" || is("false"))
        return false;
    return std::nullopt;
}

// ---- const_NodeList, const_NamedNodeMap --------------------------------------------------------

const_NodeList::iterator& const_NodeList::iterator::operator++() noexcept {
    auto next = nodeOf(current_.node_).next_sibling();
    current_ = const_Node(raw(next), nullptr);
    return *this;
}

const_NodeList::iterator const_NodeList::begin() const noexcept {
    return iterator(const_Node(raw(nodeOf(parent_.node_).first_child()), nullptr));
}

std::size_t const_NodeList::LengthGet() const noexcept {
    return static_cast<std::size_t>(std::distance(begin(), end()));
}

const_Node const_NamedNodeMap::ItemGet(std::size_t index) const noexcept {
    return index < attrs_.size() ? const_Node(node_, attrs_[index]) : const_Node();
}

// ---- const_Attr, const_Element ----------------------------------------------------------------

std::optional<const_Attr> const_Attr::toWrapper(const const_Node& node) noexcept {
    if (!node.attr_)
        return std::nullopt;
    return const_Attr(node.node_, node.attr_);
}

std::optional<const_Element> const_Element::FirstElementChildGet() const noexcept {
    if (attr_)
        return std::nullopt;
    auto c = firstElement(nodeOf(node_).first_child());
    return c ? std::optional<const_Element>(const_Element(raw(c), nullptr)) : std::nullopt;
}

std::optional<const_Element> const_Element::NextElementSiblingGet() const noexcept {
    if (attr_)
        return std::nullopt;
    auto s = firstElement(nodeOf(node_).next_sibling());
    return s ? std::optional<const_Element>(const_Element(raw(s), nullptr)) : std::nullopt;
}

std::optional<const_Attr> const_Element::AttributeNodeGet(std::string_view name) const noexcept {
    if (attr_)
        return std::nullopt;
    for (auto a = nodeOf(node_).first_attribute(); a; a = a.next_attribute())
        if (view(a.name()) == name)
            return const_Attr(node_, raw(a));
    return std::nullopt;
}

std::optional<const_Element> const_Element::toWrapper(const const_Node& node) noexcept {
    if (!node.isElement())
        return std::nullopt;
    return const_Element(node.node_, nullptr);
}

// ---- Node, Element ----------------------------------------------------------------------------

Element Node::ElementNodeAppend(std::string_view name) {
    auto n = nodeOf(node_);
    if (attr_ || !n)
        return Element();
    auto child = n.append_child(pugi::node_element);
    child.set_name(std::string(name).c_str());
    return Element(raw(child));
}

bool Node::boTextNodeAppend(std::string_view text) {
    auto n = nodeOf(node_);
    if (attr_ || !n)
        return false;
    auto child = n.append_child(pugi::node_pcdata);
    return child && child.set_value(text.data(), text.size());
}

void Element::vAttributeSet(std::string_view name, std::string_view value) {
    auto n = nodeOf(node_);
    if (!n)
        return;
    for (auto a = n.first_attribute(); a; a = a.next_attribute())
        if (view(a.name()) == name) {
            a.set_value(value.data(), value.size());
            return;
        }
    auto a = n.append_attribute(std::string(name).c_str());
    a.set_value(value.data(), value.size());
}

// ---- Document ---------------------------------------------------------------------------------

struct Document::Impl {
    pugi::xml_document doc;
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

ParseResult Document::loadString(std::string_view text) {
    auto r = impl_->doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!r)
        impl_->doc.reset();
    return resultFrom(r, text);
}

ParseResult Document::loadStream(std::istream& stream) {
    // Read through the buffer directly: inserting rdbuf() into another stream would swallow an
    // exception of the stream (or an allocation failure) and make it look like bad XML.
    std::string text;
    if (std::streambuf* buffer = stream.rdbuf()) {
        char chunk[16384];
        for (std::streamsize got; (got = buffer->sgetn(chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<std::size_t>(got));
    }
    return loadString(text);
}

ParseResult Document::loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        impl_->doc.reset();
        ParseResult failed;
        failed.description = "cannot open " + path.string();
        return failed;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        impl_->doc.reset();
        ParseResult failed;
        failed.description = "cannot read " + path.string();
        return failed;
    }
    return loadString(text);
}

std::optional<Element> Document::documentElement() const noexcept {
    auto root = impl_->doc.document_element();
    return root ? std::optional<Element>(Element(raw(root))) : std::nullopt;
}

Element Document::rootCreate(std::string_view name) {
    impl_->doc.reset();
    auto decl = impl_->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    auto root = impl_->doc.append_child(pugi::node_element);
    root.set_name(std::string(name).c_str());
    return Element(raw(root));
}

std::string Document::toString(std::string_view indent) const {
    std::ostringstream out;
    const unsigned flags = indent.empty() ? pugi::format_raw : pugi::format_indent;
    impl_->doc.save(out, std::string(indent).c_str(), flags, pugi::encoding_utf8);
    return std::move(out).str();
}

// ---- File ---------------------------------------------------------------------------------------

namespace errorhandler {
ExceptionInterface::~ExceptionInterface() = default;
ParseInterface::~ParseInterface() = default;
} // namespace errorhandler

File::File(errorhandler::ExceptionInterface*, VerboseLevel, ValidateLevel) {}
File::~File() = default;

std::optional<Element> File::parse(std::istream& stream, std::string_view, errorhandler::ParseInterface* diagnostics) {
    result_ = document_.loadStream(stream);
    if (!result_.ok) {
        if (diagnostics)
            diagnostics->error(result_);
        return std::nullopt;
    }
    return document_.documentElement();
}

} // namespace qel::xml

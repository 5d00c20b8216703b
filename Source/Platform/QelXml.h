#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A thin DOM-style layer over the XML library. Handles are small non-owning values, valid while the
// Document (or File) that owns their nodes lives. Names and texts are UTF-8 byte strings passed on
// unchanged; the views returned stay valid until the node is changed or its document destroyed.
namespace qel::xml {

class const_Attr;
class const_Element;
class const_NamedNodeMap;
class const_NodeList;
class Element;

/// Any node: element, text, attribute (as an item of an attribute map) or document. A default-made
/// node is null; every operation on a null node yields the empty result.
class IFCSCHEMAPSET_EXPORT const_Node {
public:
    const_Node() = default;

    /// The element's tag or the attribute's name as written (with any prefix); empty for text nodes.
    std::string_view getNodeName() const noexcept;
    /// True when getNodeName() equals `name` byte for byte.
    bool boNodeNameIs(std::string_view name) const noexcept { return getNodeName() == name; }
    /// The text of a text or CDATA node, or the value of an attribute; empty for elements.
    std::string_view getNodeValue() const noexcept;
    /// The first child node of any kind; absent when there is none.
    std::optional<const_Node> FirstChildGet() const noexcept;
    /// The next sibling node of any kind; absent at the end.
    std::optional<const_Node> NextSiblingGet() const noexcept;
    /// Every child node, in document order.
    const_NodeList ChildNodesGet() const noexcept;
    /// The attributes of an element; absent for any other node.
    std::optional<const_NamedNodeMap> AttributesGet() const;
    /// True for element nodes.
    bool isElement() const noexcept;
    /// True for text and CDATA nodes.
    bool isText() const noexcept;
    explicit operator bool() const noexcept { return node_ != nullptr || attr_ != nullptr; }

    /// A boolean from "true"/"false"/"1"/"0" (surrounding blanks ignored, letter case too); absent
    /// for any other text.
    template <typename T> static std::optional<T> from_string(std::string_view text);

    friend bool operator==(const const_Node& a, const const_Node& b) noexcept {
        return a.node_ == b.node_ && a.attr_ == b.attr_;
    }

protected:
    const_Node(void* node, void* attr) noexcept : node_(node), attr_(attr) {}
    void* node_ = nullptr;
    void* attr_ = nullptr;

    friend class const_NodeList;
    friend class const_NamedNodeMap;
    friend class const_Element;
    friend class const_Attr;
    friend class Node;
    friend class Element;
    friend class Document;
};

template <> IFCSCHEMAPSET_EXPORT std::optional<bool> const_Node::from_string<bool>(std::string_view text);

/// The child nodes of one node, iterated in document order.
class IFCSCHEMAPSET_EXPORT const_NodeList {
public:
    class iterator {
    public:
        using value_type = const_Node;
        using difference_type = std::ptrdiff_t;
        const_Node operator*() const noexcept { return current_; }
        iterator& operator++() noexcept;
        iterator operator++(int) noexcept {
            iterator copy = *this;
            ++*this;
            return copy;
        }
        friend bool operator==(const iterator& a, const iterator& b) noexcept {
            return a.current_ == b.current_;
        }

    private:
        friend class const_NodeList;
        explicit iterator(const_Node node) noexcept : current_(node) {}
        const_Node current_;
    };

    iterator begin() const noexcept;
    iterator end() const noexcept { return iterator(const_Node()); }
    /// The number of child nodes (walks the list).
    std::size_t LengthGet() const noexcept;

private:
    friend class const_Node;
    explicit const_NodeList(const_Node parent) noexcept : parent_(parent) {}
    const_Node parent_;
};

/// The attributes of one element, by index in document order.
class IFCSCHEMAPSET_EXPORT const_NamedNodeMap {
public:
    std::size_t LengthGet() const noexcept { return attrs_.size(); }
    /// The attribute at `index` as a node; a null node when the index is out of range.
    const_Node ItemGet(std::size_t index) const noexcept;

private:
    friend class const_Node;
    const_NamedNodeMap(void* node, std::vector<void*> attrs) : node_(node), attrs_(std::move(attrs)) {}
    void* node_ = nullptr;
    std::vector<void*> attrs_;
};

/// An attribute of an element.
class IFCSCHEMAPSET_EXPORT const_Attr : public const_Node {
public:
    const_Attr() = default;
    /// The attribute's value text (entities decoded).
    std::string_view getValue() const noexcept { return getNodeValue(); }
    /// The attribute behind `node`; absent when the node is not an attribute.
    static std::optional<const_Attr> toWrapper(const const_Node& node) noexcept;

private:
    friend class const_Element;
    using const_Node::const_Node;
};

/// A read-only element.
class IFCSCHEMAPSET_EXPORT const_Element : public const_Node {
public:
    const_Element() = default;
    /// The tag as written, with any prefix.
    std::string_view tagName() const noexcept { return getNodeName(); }
    /// The first child that is an element; absent when there is none.
    std::optional<const_Element> FirstElementChildGet() const noexcept;
    /// The next sibling that is an element; absent at the end.
    std::optional<const_Element> NextElementSiblingGet() const noexcept;
    /// The attribute of that exact name; absent when the element has none.
    std::optional<const_Attr> AttributeNodeGet(std::string_view name) const noexcept;
    /// The element behind `node`; absent when the node is not an element.
    static std::optional<const_Element> toWrapper(const const_Node& node) noexcept;
    /// The bytes this element was parsed from, from its "<" to the end of the text, which parse back
    /// to the same element: only for a top-level element of a document parsed from a text and not
    /// changed since through any handle; absent for any other element.
    std::optional<std::string_view> SourceTextGet() const noexcept;

protected:
    using const_Node::const_Node;
};

/// A node that can take new children.
class IFCSCHEMAPSET_EXPORT Node : public const_Node {
public:
    Node() = default;
    /// Appends a new last child element named `name` and returns it.
    Element ElementNodeAppend(std::string_view name);
    /// Appends a text node holding `text` as last child; false when the node cannot take one.
    bool boTextNodeAppend(std::string_view text);
    /// Appends a comment holding `text` as last child; false when the node cannot take one. Documents
    /// are read without their comments, but two texts a comment parts stay two texts.
    bool boCommentNodeAppend(std::string_view text);
    /// Moves `child`, a node of the same document outside this node's ancestors, to be the last
    /// child; handles to it stay valid. False (nothing moved) otherwise.
    bool boChildMoveToEnd(const const_Node& child);

protected:
    using const_Node::const_Node;
    friend class Element;
    friend class Document;
};

/// An element that can be changed.
class IFCSCHEMAPSET_EXPORT Element : public const_Element {
public:
    Element() = default;
    /// Appends a new last child element named `name` and returns it.
    Element ElementNodeAppend(std::string_view name) { return asNode().ElementNodeAppend(name); }
    /// Appends a text node holding `text` as last child.
    bool boTextNodeAppend(std::string_view text) { return asNode().boTextNodeAppend(text); }
    /// Appends a comment holding `text` as last child.
    bool boCommentNodeAppend(std::string_view text) { return asNode().boCommentNodeAppend(text); }
    /// `child` as a changeable element when it is a child element of this one; absent otherwise.
    std::optional<Element> ChildElementGet(const const_Node& child) const noexcept;
    /// Moves `child` to be the last child, as Node::boChildMoveToEnd does.
    bool boChildMoveToEnd(const const_Node& child) { return asNode().boChildMoveToEnd(child); }
    /// Replaces every text child by one text node holding `text`, where the first text child stood
    /// (at the end when there was none).
    void vTextSet(std::string_view text);
    /// Adds the attribute, or replaces its value when it exists.
    void vAttributeSet(std::string_view name, std::string_view value);
    /// This element as a Node.
    Node asNode() const noexcept { return Node(node_, nullptr); }
    operator Node() const noexcept { return asNode(); }

private:
    friend class Node;
    friend class Document;
    friend class File;
    explicit Element(void* node) noexcept : const_Element(node, nullptr) {}
};

/// Why the text of a file could not be had.
enum class ReadProblem {
    eNone,
    /// The file does not exist or may not be opened; errno tells why.
    eCannotOpen,
    /// A FIFO, device, socket or folder: reading it could block or never end, so it is not read.
    eNotAFile,
    /// Larger than Document::kMaxFileBytes.
    eTooLarge,
    /// Reading failed part way; errno tells why.
    eCannotRead,
};

/// Where a parse stopped when it failed: a description, the byte offset and the 1-based line and column,
/// counted as TextPosition counts them.
struct IFCSCHEMAPSET_EXPORT ParseResult {
    bool ok = false;
    /// False when the text itself could not be had: a file that cannot be opened or read.
    bool readable = true;
    /// Why, when not readable.
    ReadProblem readProblem = ReadProblem::eNone;
    std::string description;
    std::size_t offset = 0;
    std::size_t line = 0;
    std::size_t column = 0;
    explicit operator bool() const noexcept { return ok; }
};

/// Where a node starts in the text its document was parsed from.
struct IFCSCHEMAPSET_EXPORT TextPosition {
    /// Bytes from the start of the text.
    std::size_t offset = 0;
    /// 1-based; 0 when the node has no place in a text.
    std::size_t line = 0;
    /// 1-based, in characters: a UTF-8 sequence counts once.
    std::size_t column = 0;
    explicit operator bool() const noexcept { return line != 0; }
};

/// Owns one XML document.
class IFCSCHEMAPSET_EXPORT Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    /// Parses `text`, replacing any earlier content; on failure the document is empty.
    ParseResult loadString(std::string_view text);
    /// The most bytes loadFile and loadStream take, a thousand times a large definition file.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    /// Reads and parses the stream; a stream that cannot be read, or that holds more than
    /// kMaxFileBytes, gives a failed result.
    ParseResult loadStream(std::istream& stream);
    /// Reads and parses the regular file `path`. A file that cannot be opened or read, that is no
    /// regular file (never waited for) or that is larger than kMaxFileBytes gives a failed result
    /// that is not readable and says why. Text in UTF-16 fails with a description saying so.
    ParseResult loadFile(const std::filesystem::path& path);

    /// The root element; absent when the document is empty.
    std::optional<Element> documentElement() const noexcept;
    /// Makes a new root element named `name`, dropping any earlier content.
    Element rootCreate(std::string_view name);
    /// The document as text: an XML declaration, then the elements indented by `indent` per level.
    std::string toString(std::string_view indent = "  ") const;
    /// Where `node` starts in the text last parsed: an element at its "<", a text at its first
    /// character, an attribute at the first character of its value. No position (line 0) for a node
    /// made in code or one of another document.
    TextPosition positionOf(const const_Node& node) const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace errorhandler {
/// Receives exceptions raised while parsing (unused by the library, which passes none).
class IFCSCHEMAPSET_EXPORT ExceptionInterface {
public:
    virtual ~ExceptionInterface();
};
/// Receives parse diagnostics (unused by the library, which passes none).
class IFCSCHEMAPSET_EXPORT ParseInterface {
public:
    virtual ~ParseInterface();
    virtual void error(const ParseResult& result) = 0;
};
} // namespace errorhandler

enum class VerboseLevel : int {};
enum class ValidateLevel : int {};

/// A parser that owns the document it parses; the element it returns lives as long as the File.
class IFCSCHEMAPSET_EXPORT File {
public:
    File(errorhandler::ExceptionInterface* exceptions, VerboseLevel verbose, ValidateLevel validate);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Parses the stream; the document element, or absent when nothing could be parsed (the
    /// diagnostics go to `diagnostics` when given).
    std::optional<Element> parse(std::istream& stream, std::string_view name,
                                 errorhandler::ParseInterface* diagnostics);
    /// The result of the last parse.
    const ParseResult& resultGet() const noexcept { return result_; }

private:
    Document document_;
    ParseResult result_;
};

} // namespace qel::xml

#include "Platform/QelXml.h"

#include "Platform/QelXmlEscape.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

namespace qel::xml {
namespace {

pugi::xml_node nodeOf(void* p) noexcept {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p));
}
pugi::xml_attribute attrOf(void* p) noexcept {
    return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p));
}
void* raw(pugi::xml_node n) noexcept {
    return n.internal_object();
}
void* raw(pugi::xml_attribute a) noexcept {
    return a.internal_object();
}

std::string_view view(const char* text) noexcept {
    return text ? std::string_view(text) : std::string_view();
}

bool isTextType(pugi::xml_node_type t) noexcept {
    return t == pugi::node_pcdata || t == pugi::node_cdata;
}

pugi::xml_node firstElement(pugi::xml_node n) noexcept {
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

// The head of the block a document parses: the length of its text, and whether the document was
// changed since it was parsed (its kept text then no longer tells what it holds).
struct TextHead {
    std::size_t size = 0;
    bool changed = false;
};
constexpr std::size_t kHeadBytes = sizeof(TextHead);

// The head of the block that `element`, an element of a parsed document, was parsed from; null for
// an element made in code or a document made in code. The name of an element parsed in place lies in
// the parsed bytes, which follow the head.
TextHead* headOf(pugi::xml_node element) noexcept {
    const std::ptrdiff_t offset = element.offset_debug();
    if (offset <= 0)
        return nullptr;
    return std::launder(reinterpret_cast<TextHead*>(const_cast<char*>(element.name()) - offset - kHeadBytes));
}

// Marks the document of `node` changed. Its top-level elements all lie in the one block.
void vChanged(pugi::xml_node node) noexcept {
    for (auto top = node.root().first_child(); top; top = top.next_sibling())
        if (top.type() == pugi::node_element) {
            if (TextHead* head = headOf(top))
                head->changed = true;
            return;
        }
}

// Whitespace-only text is kept when it is an element's only content, so that "<Name> </Name>" reads
// back as written.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// The LF of a CR LF is the place of its CR: the two are one line end. A parse error at the end of the
// text is placed at its last byte.
std::size_t lineEndStart(std::string_view text, std::size_t offset) noexcept {
    return offset > 0 && offset < text.size() && text[offset] == '\n' && text[offset - 1] == '\r' ? offset - 1
                                                                                                  : offset;
}

// A UTF-8 byte order mark is no character of line 1: editors show none, and a column after it would be
// one too many.
std::size_t bomAt(std::string_view text, std::size_t lineStart, std::size_t offset) noexcept {
    return lineStart == 0 && offset >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF" ? 1 : 0;
}

// Where `offset` lies in `text` without an index, counted as the index counts.
TextPosition positionScanned(std::string_view text, std::size_t offset) noexcept {
    TextPosition position;
    position.offset = offset;
    position.line = 1;
    offset = lineEndStart(text, offset);
    std::size_t lineStart = 0, wide = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++position.line;
            lineStart = i + 1;
            wide = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
            ++wide;
        }
    }
    position.column = offset - lineStart - wide - bomAt(text, lineStart, offset) + 1;
    return position;
}

// Line and column as positionOf gives them for a node, so that an error and a finding at the same
// place read alike: in characters, a line ending at LF, CR or CR LF.
ParseResult resultFrom(const pugi::xml_parse_result& r, std::string_view text) {
    ParseResult out;
    out.ok = static_cast<bool>(r);
    if (out.ok)
        return out;
    out.description = r.description();
    out.offset = r.offset < 0 ? 0 : static_cast<std::size_t>(r.offset);
    const TextPosition position = positionScanned(text, std::min(out.offset, text.size()));
    out.line = position.line;
    out.column = position.column;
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

const_NodeList const_Node::ChildNodesGet() const noexcept {
    return const_NodeList(attr_ ? const_Node() : *this);
}

std::optional<const_NamedNodeMap> const_Node::AttributesGet() const {
    if (attr_ || nodeOf(node_).type() != pugi::node_element)
        return std::nullopt;
    std::vector<void*> attrs;
    for (auto a = nodeOf(node_).first_attribute(); a; a = a.next_attribute())
        attrs.push_back(raw(a));
    return const_NamedNodeMap(node_, std::move(attrs));
}

bool const_Node::isElement() const noexcept {
    return !attr_ && nodeOf(node_).type() == pugi::node_element;
}
bool const_Node::isText() const noexcept {
    return !attr_ && isTextType(nodeOf(node_).type());
}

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

std::optional<std::string_view> const_Element::SourceTextGet() const noexcept {
    const auto n = nodeOf(node_);
    if (attr_ || n.type() != pugi::node_element || n.parent().type() != pugi::node_document)
        return std::nullopt;
    const TextHead* head = headOf(n);
    if (!head || head->changed)
        return std::nullopt;
    // The kept copy follows the parsed bytes; the element starts at its "<", one before its name.
    const auto start = static_cast<std::size_t>(n.offset_debug() - 1);
    const char* kept = reinterpret_cast<const char*>(head) + kHeadBytes + head->size;
    return std::string_view(kept + start, head->size - start);
}

// ---- Node, Element ----------------------------------------------------------------------------

Element Node::ElementNodeAppend(std::string_view name) {
    auto n = nodeOf(node_);
    if (attr_ || !n)
        return Element();
    vChanged(n);
    auto child = n.append_child(pugi::node_element);
    child.set_name(std::string(name).c_str());
    return Element(raw(child));
}

bool Node::boTextNodeAppend(std::string_view text) {
    auto n = nodeOf(node_);
    if (attr_ || !n)
        return false;
    vChanged(n);
    auto child = n.append_child(pugi::node_pcdata);
    return child && child.set_value(text.data(), text.size());
}

bool Node::boCommentNodeAppend(std::string_view text) {
    auto n = nodeOf(node_);
    if (attr_ || !n)
        return false;
    vChanged(n);
    auto child = n.append_child(pugi::node_comment);
    return child && child.set_value(text.data(), text.size());
}

bool Node::boChildMoveToEnd(const const_Node& child) {
    auto n = nodeOf(node_);
    if (attr_ || child.attr_ || !n || !child.node_)
        return false;
    vChanged(n);
    return static_cast<bool>(n.append_move(nodeOf(child.node_)));
}

std::optional<Element> Element::ChildElementGet(const const_Node& child) const noexcept {
    if (attr_ || child.attr_ || !child.isElement() || nodeOf(child.node_).parent() != nodeOf(node_))
        return std::nullopt;
    return Element(child.node_);
}

void Element::vTextSet(std::string_view text) {
    auto n = nodeOf(node_);
    if (!n)
        return;
    vChanged(n);
    pugi::xml_node kept;
    for (auto c = n.first_child(); c;) {
        const auto next = c.next_sibling();
        if (isTextType(c.type())) {
            if (kept)
                n.remove_child(c);
            else
                kept = c;
        }
        c = next;
    }
    if (kept && kept.type() != pugi::node_pcdata) {
        kept = n.insert_child_before(pugi::node_pcdata, kept);
        n.remove_child(kept.next_sibling());
    }
    if (!kept)
        kept = n.append_child(pugi::node_pcdata);
    kept.set_value(text.data(), text.size());
}

void Element::vAttributeSet(std::string_view name, std::string_view value) {
    auto n = nodeOf(node_);
    if (!n)
        return;
    vChanged(n);
    for (auto a = n.first_attribute(); a; a = a.next_attribute())
        if (view(a.name()) == name) {
            a.set_value(value.data(), value.size());
            return;
        }
    auto a = n.append_attribute(std::string(name).c_str());
    a.set_value(value.data(), value.size());
}

// ---- Document ---------------------------------------------------------------------------------

namespace {

// What a document parses: the head, the bytes pugixml parses in place (and overwrites), then the
// same bytes as they were, for positions and for the text of a top-level element. Not zeroed first:
// every byte handed on is one of the text.
struct TextBlock {
    std::unique_ptr<char[]> data;
    // Room for the text in either copy.
    std::size_t capacity = 0;

    void vAllocate(std::size_t textCapacity) {
        data.reset(new char[kHeadBytes + 2 * textCapacity]);
        new (data.get()) TextHead{};
        capacity = textCapacity;
    }
    TextHead& head() const noexcept { return *std::launder(reinterpret_cast<TextHead*>(data.get())); }
    char* parsed() const noexcept { return data.get() + kHeadBytes; }
    std::size_t size() const noexcept { return data ? head().size : 0; }
    std::string_view original() const noexcept {
        return data ? std::string_view(parsed() + head().size, head().size) : std::string_view();
    }
    // The `size` bytes at parsed() copied beside them, before the parse overwrites them.
    void vKeep(std::size_t size) noexcept {
        head().size = size;
        std::memcpy(parsed() + size, parsed(), size);
    }
};

// UTF-16 parses as nonsense ("Could not determine tag type"): told by its byte order mark, or by the
// zero byte beside each ASCII character of markup.
bool looksUtf16(std::string_view text) {
    if (text.size() >= 2 &&
        ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff')))
        return true;
    const std::string_view head = text.substr(0, 64);
    return head.size() >= 2 && head.find('\0') != std::string_view::npos;
}

void vUtf16Describe(ParseResult& result, std::string_view text) {
    if (!result.ok && looksUtf16(text))
        result.description = "the text is UTF-16; UTF-8 is expected (" + result.description + ")";
}

} // namespace

struct Document::Impl {
    pugi::xml_document doc;
    // The text parsed in place; the nodes of `doc` point into it.
    TextBlock bytes;
    // Taken from the kept text when a position is first asked for, which most documents never are:
    // the offset of each line's start, and of each byte that continues a UTF-8 sequence.
    mutable std::vector<std::size_t> lineStarts;
    mutable std::vector<std::size_t> continuationBytes;
    mutable std::atomic<bool> indexed{false};
    mutable std::mutex indexing;

    void vTextIndex(std::string_view text) const;
    // False when the index could not be had (no memory for it).
    bool boIndexed() const noexcept;
    void vTextForget() noexcept {
        lineStarts.clear();
        continuationBytes.clear();
        indexed.store(false, std::memory_order_relaxed);
    }
};

bool Document::Impl::boIndexed() const noexcept {
    if (indexed.load(std::memory_order_acquire))
        return true;
    try {
        const std::lock_guard lock(indexing);
        if (!indexed.load(std::memory_order_relaxed)) {
            vTextIndex(bytes.original());
            indexed.store(true, std::memory_order_release);
        }
        return true;
    } catch (...) {
        lineStarts.clear();
        continuationBytes.clear();
        return false;
    }
}

// A line ends at a line feed, a carriage return, or both together, as XML reads them.
void Document::Impl::vTextIndex(std::string_view text) const {
    lineStarts.clear();
    continuationBytes.clear();
    lineStarts.push_back(0);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const bool carriageReturns = std::memchr(begin, '\r', text.size()) != nullptr;
    for (const char* at = begin; at < end;) {
        const auto* next = static_cast<const char*>(
            std::memchr(at, carriageReturns ? '\r' : '\n', static_cast<std::size_t>(end - at)));
        if (carriageReturns) {
            // Rare enough to be walked byte by byte.
            for (const char* c = at; c < end; ++c)
                if (*c == '\n' || (*c == '\r' && (c + 1 == end || c[1] != '\n')))
                    lineStarts.push_back(static_cast<std::size_t>(c + 1 - begin));
            break;
        }
        if (!next)
            break;
        lineStarts.push_back(static_cast<std::size_t>(next + 1 - begin));
        at = next + 1;
    }
    // Most files are ASCII: blocks without a high bit are passed over whole.
    constexpr std::size_t block = 256;
    for (std::size_t start = 0; start < text.size(); start += block) {
        const std::size_t stop = std::min(text.size(), start + block);
        unsigned char any = 0;
        for (std::size_t i = start; i < stop; ++i)
            any |= static_cast<unsigned char>(text[i]);
        if (!(any & 0x80))
            continue;
        for (std::size_t i = start; i < stop; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                continuationBytes.push_back(i);
    }
}

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

namespace {

// Parses the text copied into `bytes`; on failure the document is left empty.
ParseResult parsed(pugi::xml_document& doc, TextBlock& bytes, std::size_t size) {
    bytes.vKeep(size);
    const std::string_view text = bytes.original();
    auto r = doc.load_buffer_inplace(bytes.parsed(), size, kParseOptions, pugi::encoding_utf8);
    if (r)
        return resultFrom(r, text);
    // Parsed again from a copy of pugixml's own, which places an error at the end of the text one
    // byte later than a parse in place does.
    const auto again = doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    ParseResult result = resultFrom(again ? r : again, text);
    vUtf16Describe(result, text);
    doc.reset();
    bytes = {};
    return result;
}

} // namespace

ParseResult Document::loadString(std::string_view text) {
    // Copied before the document lets go of its bytes, in which `text` may lie.
    TextBlock bytes;
    bytes.vAllocate(text.size());
    if (!text.empty())
        std::memcpy(bytes.parsed(), text.data(), text.size());
    impl_->doc.reset();
    impl_->bytes = std::move(bytes);
    impl_->vTextForget();
    return parsed(impl_->doc, impl_->bytes, text.size());
}

ParseResult Document::loadStream(std::istream& stream) {
    // Read through the buffer directly: inserting rdbuf() into another stream would swallow an
    // exception of the stream (or an allocation failure) and make it look like bad XML.
    std::string text;
    if (std::streambuf* buffer = stream.rdbuf()) {
        char chunk[16384];
        for (std::streamsize got; (got = buffer->sgetn(chunk, sizeof chunk)) > 0;) {
            if (text.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
                impl_->doc.reset();
                impl_->bytes = {};
                ParseResult failed;
                failed.readable = false;
                failed.readProblem = ReadProblem::eTooLarge;
                failed.description = "stream holds more than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
                return failed;
            }
            text.append(chunk, static_cast<std::size_t>(got));
        }
    }
    return loadString(text);
}

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

const char* fileKind(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The whole of a regular file, in one open, fstat and (for a file that does not change meanwhile)
// one read. Opened without waiting, so that a FIFO without a writer is refused rather than waited for.
ReadProblem fileRead(const std::filesystem::path& path, TextBlock& out, std::size_t& read, std::string& why) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        why = std::strerror(errno);
        return ReadProblem::eCannotOpen;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        why = std::strerror(errno);
        return ReadProblem::eCannotRead;
    }
    if (!S_ISREG(status.st_mode)) {
        why = fileKind(status.st_mode);
        return ReadProblem::eNotAFile;
    }
    const auto tooLarge = [&](std::size_t size) {
        why = std::to_string(size) + " bytes, more than " + std::to_string(Document::kMaxFileBytes >> 20) +
              " MiB";
        return ReadProblem::eTooLarge;
    };
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > Document::kMaxFileBytes)
        return tooLarge(size);
    // One byte more than the size, so that a file that grew meanwhile is seen growing.
    out.vAllocate(size + 1);
    read = 0;
    for (;;) {
        if (read == out.capacity) {
            if (out.capacity > Document::kMaxFileBytes)
                return tooLarge(read);
            TextBlock larger;
            larger.vAllocate(std::min(out.capacity * 2, Document::kMaxFileBytes + 1));
            std::memcpy(larger.parsed(), out.parsed(), read);
            out = std::move(larger);
        }
        const ssize_t got = ::read(fd.get(), out.parsed() + read, out.capacity - read);
        if (got == 0)
            return ReadProblem::eNone;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            return ReadProblem::eCannotRead;
        }
        read += static_cast<std::size_t>(got);
    }
}

std::string problemText(ReadProblem problem, const std::filesystem::path& path, const std::string& why) {
    switch (problem) {
    case ReadProblem::eCannotOpen:
        return "cannot open " + path.string() + ": " + why;
    case ReadProblem::eNotAFile:
        return path.string() + " is " + why + ", not a regular file";
    case ReadProblem::eTooLarge:
        return path.string() + " is too large: " + why;
    case ReadProblem::eCannotRead:
    case ReadProblem::eNone:
        break;
    }
    return "cannot read " + path.string() + ": " + why;
}

} // namespace

ParseResult Document::loadFile(const std::filesystem::path& path) {
    std::string why;
    impl_->doc.reset();
    impl_->bytes = {};
    impl_->vTextForget();
    TextBlock& bytes = impl_->bytes;
    std::size_t size = 0;
    if (const ReadProblem problem = fileRead(path, bytes, size, why); problem != ReadProblem::eNone) {
        bytes = {};
        ParseResult failed;
        failed.readable = false;
        failed.readProblem = problem;
        failed.description = problemText(problem, path, why);
        return failed;
    }
    // Parsed where the bytes lie, as pugixml's own file loading does; the kept copy beside them
    // gives line and column of an error as written.
    return parsed(impl_->doc, bytes, size);
}

TextPosition Document::positionOf(const const_Node& node) const noexcept {
    const auto root = impl_->doc.document_element();
    const auto owner = nodeOf(node.node_);
    if (!root || !owner || !impl_->bytes.data || owner.root() != impl_->doc)
        return {};
    // Element names, texts and attribute values all point into the one buffer pugixml parsed, whose
    // start the root's offset gives.
    const std::ptrdiff_t rootOffset = root.offset_debug();
    if (rootOffset < 0)
        return {};
    // As integers: a value outside the buffer (a shared empty text) is then no undefined behaviour.
    const auto base = reinterpret_cast<std::uintptr_t>(root.name()) - static_cast<std::uintptr_t>(rootOffset);
    std::ptrdiff_t offset = -1;
    if (node.attr_) {
        const auto value = reinterpret_cast<std::uintptr_t>(attrOf(node.attr_).value());
        if (value >= base)
            offset = static_cast<std::ptrdiff_t>(value - base);
    } else {
        offset = owner.offset_debug();
        if (offset > 0 && owner.type() == pugi::node_element)
            --offset;
    }
    if (offset < 0 || static_cast<std::size_t>(offset) > impl_->bytes.size())
        return {};
    if (!impl_->boIndexed())
        return positionScanned(impl_->bytes.original(), static_cast<std::size_t>(offset));
    TextPosition position;
    position.offset = static_cast<std::size_t>(offset);
    const std::size_t at = lineEndStart(impl_->bytes.original(), position.offset);
    const auto& starts = impl_->lineStarts;
    const auto line = std::upper_bound(starts.begin(), starts.end(), at);
    position.line = static_cast<std::size_t>(line - starts.begin());
    const std::size_t lineStart = *(line - 1);
    const auto& wide = impl_->continuationBytes;
    const auto wideCount = std::lower_bound(wide.begin(), wide.end(), at) -
                           std::lower_bound(wide.begin(), wide.end(), lineStart);
    position.column = at - lineStart - static_cast<std::size_t>(wideCount) -
                      bomAt(impl_->bytes.original(), lineStart, at) + 1;
    return position;
}

std::optional<Element> Document::documentElement() const noexcept {
    auto root = impl_->doc.document_element();
    return root ? std::optional<Element>(Element(raw(root))) : std::nullopt;
}

Element Document::rootCreate(std::string_view name) {
    impl_->doc.reset();
    impl_->bytes = {};
    impl_->vTextForget();
    auto decl = impl_->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    auto root = impl_->doc.append_child(pugi::node_element);
    root.set_name(std::string(name).c_str());
    return Element(raw(root));
}

// Texts are escaped so that reading the output gives back every byte: besides the markup
// characters, a carriage return (which a reader turns into a line feed) is written as a reference,
// and in attribute values also the line feed and tab (which a reader turns into spaces).
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '"':
            attribute ? out += "&quot;" : out += c;
            break;
        case '\n':
            attribute ? out += "&#10;" : out += c;
            break;
        case '\t':
            attribute ? out += "&#9;" : out += c;
            break;
        default:
            out += c;
        }
    }
}

namespace {

void appendAttributes(std::string& out, pugi::xml_node node) {
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        appendEscaped(out, view(a.value()), true);
        out += '"';
    }
}

bool hasText(pugi::xml_node node) {
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (isTextType(c.type()))
            return true;
    return false;
}

bool hasOnlyText(pugi::xml_node node) {
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (!isTextType(c.type()))
            return false;
    return true;
}

// Writes `root` and everything under it without recursion, so that deep trees cannot exhaust the stack.
// Inside an element that mixes text and elements nothing is indented: the blanks would become part of
// its text, and grow with every round trip. Below kMaxIndentDepth levels nothing is indented either,
// so that the indentation of a deep tree cannot grow with the square of its depth.
constexpr std::size_t kMaxIndentDepth = 64;

void appendNode(std::string& out, pugi::xml_node root, std::string_view indent) {
    auto pad = [&](std::size_t depth) {
        for (std::size_t i = 0; i < depth; ++i)
            out += indent;
    };
    struct Frame {
        pugi::xml_node node;
        std::size_t depth;
        bool closing;
        /// Laid out on lines of its own (false inside mixed content).
        bool pretty;
        /// The closing tag of an element whose content is not on lines of its own.
        bool inline_ = false;
    };
    std::vector<Frame> stack{{root, 0, false, !indent.empty()}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const pugi::xml_node n = frame.node;
        const bool pretty = frame.pretty;
        if (frame.closing) {
            if (pretty && !frame.inline_)
                pad(frame.depth);
            out += "</";
            out += n.name();
            out += '>';
            if (pretty)
                out += '\n';
            continue;
        }
        if (pretty)
            pad(frame.depth);
        switch (n.type()) {
        case pugi::node_element:
            out += '<';
            out += n.name();
            appendAttributes(out, n);
            if (!n.first_child()) {
                out += pretty ? " />" : "/>";
            } else if (hasOnlyText(n)) {
                out += '>';
                for (auto c = n.first_child(); c; c = c.next_sibling())
                    if (c.type() == pugi::node_cdata) {
                        out += "<![CDATA[";
                        out += c.value();
                        out += "]]>";
                    } else
                        appendEscaped(out, view(c.value()), false);
                out += "</";
                out += n.name();
                out += '>';
            } else {
                out += '>';
                const bool inline_ = hasText(n) || frame.depth + 1 >= kMaxIndentDepth;
                if (pretty && !inline_)
                    out += '\n';
                stack.push_back({n, frame.depth, true, pretty, inline_});
                std::vector<pugi::xml_node> children;
                for (auto c = n.first_child(); c; c = c.next_sibling())
                    children.push_back(c);
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    stack.push_back({*it, frame.depth + 1, false, pretty && !inline_});
                continue;
            }
            break;
        case pugi::node_pcdata:
            appendEscaped(out, view(n.value()), false);
            break;
        case pugi::node_cdata:
            out += "<![CDATA[";
            out += n.value();
            out += "]]>";
            break;
        case pugi::node_comment:
            out += "<!--";
            out += n.value();
            out += "-->";
            break;
        case pugi::node_declaration:
            out += "<?";
            out += n.name();
            appendAttributes(out, n);
            out += "?>";
            break;
        case pugi::node_pi:
            out += "<?";
            out += n.name();
            if (*n.value()) {
                out += ' ';
                out += n.value();
            }
            out += "?>";
            break;
        default:
            break;
        }
        if (pretty)
            out += '\n';
    }
}

} // namespace

std::string Document::toString(std::string_view indent) const {
    std::string out;
    if (impl_->doc.first_child().type() != pugi::node_declaration)
        out += indent.empty() ? "<?xml version=\"1.0\"?>" : "<?xml version=\"1.0\"?>\n";
    for (auto n = impl_->doc.first_child(); n; n = n.next_sibling())
        appendNode(out, n, indent);
    return out;
}

// ---- File ---------------------------------------------------------------------------------------

namespace errorhandler {
ExceptionInterface::~ExceptionInterface() = default;
ParseInterface::~ParseInterface() = default;
} // namespace errorhandler

File::File(errorhandler::ExceptionInterface*, VerboseLevel, ValidateLevel) {}
File::~File() = default;

std::optional<Element> File::parse(std::istream& stream, std::string_view,
                                   errorhandler::ParseInterface* diagnostics) {
    result_ = document_.loadStream(stream);
    if (!result_.ok) {
        if (diagnostics)
            diagnostics->error(result_);
        return std::nullopt;
    }
    return document_.documentElement();
}

} // namespace qel::xml

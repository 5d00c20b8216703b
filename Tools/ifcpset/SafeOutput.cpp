/*
 * Writes output files whole or not at all, and checks paths and texts before they are used. Both
 * ways of writing rest on createNew, which makes a file that did not exist: writeFileSafely calls
 * it on the target first and, if something stands there and may be replaced, on a random name in
 * the same folder that is then renamed over the target. The XML checks work on two levels:
 * xmlUnfitReason judges one string, and xmlUnfitField walks an element tree with it and names the
 * place.
 */
#include "SafeOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace ifcpset {

namespace fs = std::filesystem;

namespace {

// The whole text into `fd`; errno is left set on failure.
bool writeAll(int fd, std::string_view text) {
    // write may take less than it was given: if 4 of 10 bytes are taken, the next round offers the
    // other 6. An interrupted call has taken nothing and is repeated with the same text.
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// Creates `path` new and fills it; on any failure nothing of it is left behind.
WriteResult createNew(const fs::path& path, std::string_view text) {
    // O_EXCL makes the check for an existing entry and the creation one step, and a link at the
    // path counts as existing even if its target does not. The mode 0666 is narrowed by the
    // process's umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Kept apart from other errors because the callers act on it: writeFileSafely goes on to
        // replace, or tries another temporary name.
        if (errno == EEXIST)
            return {WriteOutcome::eExists, "exists"};
        return {WriteOutcome::eFailed, std::strerror(errno)};
    }
    const bool written = writeAll(fd, text);
    // Saved at once, since close may overwrite errno.
    const int writeError = errno;
    // Some file systems report a failed write only on closing, so its result decides success as
    // well.
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return {WriteOutcome::eCreated, {}};
    // The first failure is the one reported. It is picked before unlink, which could change errno.
    // The file removed is the one made above, as O_EXCL let no other be opened.
    const int error = written ? errno : writeError;
    ::unlink(path.c_str());
    return {WriteOutcome::eFailed, std::strerror(error)};
}

fs::path besideName(const fs::path& path) {
    // One generator per thread, seeded on first use, so threads share no state here.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix;
    // Twelve hex digits from the low 48 bits, lowest four bits first: bits 0x1a2 give
    // "2a1000000000".
    for (std::uint64_t bits = random(), i = 0; i < 12; ++i, bits >>= 4)
        suffix += digits[bits & 15u];
    // Independent of the file's name, which may already be as long as a name can be.
    return path.parent_path() / ("." + suffix + ".tmp");
}

} // namespace

WriteResult writeFileSafely(const fs::path& path, std::string_view text, bool replace) {
    WriteResult first = createNew(path, text);
    // Leaves with success, with a real failure, or with eExists when replacing was not asked; only
    // an existing entry that may be replaced goes on.
    if (first.outcome != WriteOutcome::eExists || !replace)
        return first;
    struct stat status {};
    // lstat looks at the entry itself, so a link to a folder is not taken for a folder and is
    // replaced as a link.
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return {WriteOutcome::eFailed, "is a folder"};
    // Another round is made just for a name already taken; any other failure ends the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path temporary = besideName(path);
        const WriteResult beside = createNew(temporary, text);
        if (beside.outcome == WriteOutcome::eExists)
            continue;
        if (beside.outcome == WriteOutcome::eFailed)
            return beside;
        // rename replaces the directory entry: a link is replaced, not followed, a FIFO is not opened.
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            // Saved before unlink can change it; the old file is still in place at this point.
            const int error = errno;
            ::unlink(temporary.c_str());
            return {WriteOutcome::eFailed, std::strerror(error)};
        }
        return {WriteOutcome::eReplaced, {}};
    }
    return {WriteOutcome::eFailed, "no free name for a temporary file beside it"};
}

bool isInsideOrEqual(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
    const fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
    if (ec)
        return false;
    // Compares whole path components, not characters, so /a/bc does not lie inside /a/b.
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        // A path with a trailing slash ends in an empty component, which must not count as a
        // folder of its own.
        if (bi->empty() && std::next(bi) == b.end())
            break;
        // The inner path ran out first or took another turn, so it is not inside.
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

std::string xmlUnfitReason(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    auto hex = [](unsigned value, int width) {
        std::string out;
        for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
            out += digits[(value >> shift) & 15u];
        return out;
    };
    // Read as unsigned, so that bytes from 0x80 up do not turn negative in the comparisons.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return "U+" + hex(lead, 4);
            ++i;
            continue;
        }
        // A continuation byte (0x80 to 0xBF) in the place of a lead byte gives length 0 and is
        // refused below.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        unsigned code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
        // The length is tested against the end of the text before any further byte is read.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0u) == 0x80u;
            // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        }
        // Smallest code that needs each length; it refuses overlong forms such as C0 80, which
        // would spell U+0000 in two bytes.
        static constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return "byte 0x" + hex(lead, 2) + " is no UTF-8";
        if (code == 0xFFFE || code == 0xFFFF)
            return "U+" + hex(code, 4);
        i += length;
    }
    return {};
}

std::string xmlUnfitField(const qel::xml::const_Element& root) {
    // A definition is named by its Name, so that the field can be found in the file.
    auto step = [](const qel::xml::const_Element& element) {
        std::string text(element.tagName());
        for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
            if (child->tagName() == "Name") {
                // A name that is itself unfit is left out, so that the message does not carry the
                // bad characters on.
                if (const auto name = child->FirstChildGet();
                    name && xmlUnfitReason(name->getNodeValue()).empty())
                    text += " '" + std::string(name->getNodeValue()) + "'";
                break;
            }
        return text;
    };
    struct Item {
        qel::xml::const_Element element;
        std::string path;
    };
    // An explicit stack instead of recursion, so the depth of the document does not use up the
    // call stack. An empty path marks the root, whose tag is left out of its descendants' paths.
    std::vector<Item> stack{{root, std::string()}};
    while (!stack.empty()) {
        // Copied, because pop_back destroys the entry.
        const Item item = stack.back();
        stack.pop_back();
        const std::string here = item.path.empty() ? std::string(item.element.tagName()) : item.path;
        if (const auto attributes = item.element.AttributesGet())
            for (std::size_t index = 0; index < attributes->LengthGet(); ++index) {
                const auto attribute = attributes->ItemGet(index);
                if (auto reason = xmlUnfitReason(attribute.getNodeValue()); !reason.empty())
                    return here + " @" + std::string(attribute.getNodeName()) + ": " + reason;
            }
        std::vector<Item> children;
        for (const auto node : item.element.ChildNodesGet()) {
            if (node.isText()) {
                if (auto reason = xmlUnfitReason(node.getNodeValue()); !reason.empty())
                    return here + ": " + reason;
            } else if (const auto child = qel::xml::const_Element::toWrapper(node)) {
                const std::string childStep = step(*child);
                children.push_back({*child, item.path.empty() ? childStep : item.path + "/" + childStep});
            }
        }
        // Pushed in reverse, so that the first child is on top and elements are visited in
        // document order.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return {};
}

} // namespace ifcpset

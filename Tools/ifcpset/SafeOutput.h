#pragma once

#include <IfcSchemaPset.h>

#include <filesystem>
#include <string>
#include <string_view>

// Writing output files so that a run cannot hurt what already stands: files are created new, never
// through a link and never by opening a FIFO or a device, and a replacement is written beside the old
// file and renamed over it, so that a reader sees the old text or the new one and never half of it.
namespace ifcpset {

/// What became of one output file.
enum class WriteOutcome {
    /// A new file holds the text.
    eCreated,
    /// The file (or link, FIFO, device) that stood there was replaced by one holding the text.
    eReplaced,
    /// Something already stands at the path; it is left as it was.
    eExists,
    /// The text could not be written; nothing is left at the path that was not there before.
    eFailed,
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::eFailed;
    /// Why, for eExists and eFailed ("exists", "No space left on device", ...).
    std::string reason;
};

/// Writes `text` to `path` as a file of its own. Without `replace`, anything already at `path` (a file,
/// a link, a FIFO, a folder) is kept and eExists returned; with it, a file or link is replaced by
/// a rename, a folder is not (eFailed).
WriteResult writeFileSafely(const std::filesystem::path& path, std::string_view text, bool replace);

/// True when `inner` is `outer` or lies inside it, links and ".." resolved as far as they exist.
bool isInsideOrEqual(const std::filesystem::path& inner, const std::filesystem::path& outer);

/// Why `text` cannot stand in an XML document ("U+0001", "byte 0xE9 is no UTF-8"), or empty when it
/// can: control characters other than tab, line feed and carriage return, U+FFFE and U+FFFF,
/// surrogates and bytes that are no UTF-8 cannot.
std::string xmlUnfitReason(std::string_view text);

/// The first text or attribute value under `root` that XML cannot hold, as "field: reason"
/// (PropertyDefs/PropertyDef 'Width'/Definition: U+0001); empty when there is none.
std::string xmlUnfitField(const qel::xml::const_Element& root);

} // namespace ifcpset
